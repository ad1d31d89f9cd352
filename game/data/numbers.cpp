#include "game/data/numbers.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

template <class Int, class F>
Int Saturate(F v) {
    if (std::isnan(v)) return 0;
    // The limits as floating values: the lower one is exact, the upper one is 2^31 (or 2^63),
    // the first value beyond the range.
    constexpr F lo = static_cast<F>(std::numeric_limits<Int>::min());
    constexpr F hiExclusive = -lo;
    if (v <= lo) return std::numeric_limits<Int>::min();
    if (v >= hiExclusive) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Scientific part of the shortest form: "1e+20" -> "1E+20", "1e-07" stays two-digit.
std::string ShortestText(const char* first, const char* last) {
    std::string s(first, last);
    auto e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    char sign = '+';
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
        sign = exp[0];
        exp.erase(0, 1);
    }
    while (exp.size() < 2) exp.insert(exp.begin(), '0');
    return mant + "E" + sign + exp;
}

template <class F>
std::string Shortest(F v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char buf[64];
    // Plain digits for everyday magnitudes, scientific beyond them.
    const F a = std::fabs(v);
    const bool plain = a >= static_cast<F>(1e-5) && a < static_cast<F>(1e15);
    auto r = std::to_chars(buf, buf + sizeof buf, v,
                           plain ? std::chars_format::fixed : std::chars_format::scientific);
    if (plain) return std::string(buf, r.ptr);
    return ShortestText(buf, r.ptr);
}

// The exact value of a (finite, not negative) has exactly decimals + 1 fraction digits, the
// last a 5: a * 2 * 10^decimals is an odd integer, that is a = odd * 2^-(decimals + 1).
bool ExactHalf(double a, int decimals) {
    const auto bits = std::bit_cast<uint64_t>(a);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    const int biased = static_cast<int>(bits >> 52);
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    if (mantissa == 0) return false;
    return exponent + std::countr_zero(mantissa) == -(decimals + 1);
}

}  // namespace

int TruncToInt(float v) { return Saturate<int>(v); }
int TruncToInt(double v) { return Saturate<int>(v); }
int64_t TruncToInt64(double v) { return Saturate<int64_t>(v); }

int CeilToInt(float v) { return Saturate<int>(std::ceil(v)); }
int FloorToInt(float v) { return Saturate<int>(std::floor(v)); }
int CeilToInt(double v) { return Saturate<int>(std::ceil(v)); }
int FloorToInt(double v) { return Saturate<int>(std::floor(v)); }

int64_t RoundHalfEvenToInt64(double v) {
    if (std::isnan(v)) return 0;
    double f = std::floor(v);
    double diff = v - f;  // exact for every finite double
    double r = f;
    if (diff > 0.5) {
        r = f + 1;
    } else if (diff == 0.5) {
        r = std::fmod(f, 2.0) == 0 ? f : f + 1;
    }
    return Saturate<int64_t>(r);
}

std::string FormatFixed(double v, int decimals) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (decimals < 0) decimals = 0;
    if (decimals > 99) decimals = 99;
    // Correctly rounded digits; only an exact half (the digits end in 5 right after the last
    // one kept) is rounded by hand, away from zero, whatever the C library's tie rule.
    const double a = std::fabs(v);
    char buf[512];  // 309 integer digits, the point, 100 decimals
    char* end = nullptr;
    if (ExactHalf(a, decimals)) {
        end = std::to_chars(buf + 1, buf + sizeof buf, a, std::chars_format::fixed, decimals + 1).ptr;
        --end;  // drop the 5, then carry one into the kept digits
        if (decimals == 0) --end;  // and the point before it
        char* i = end - 1;
        for (; i > buf; --i) {
            if (*i == '.') continue;
            if (*i != '9') break;
            *i = '0';
        }
        if (i == buf) *i = '1';
        else ++*i;
        if (i != buf) buf[0] = '0';
    } else {
        buf[0] = '0';
        end = std::to_chars(buf + 1, buf + sizeof buf, a, std::chars_format::fixed, decimals).ptr;
    }
    const char* first = buf[0] == '1' ? buf : buf + 1;
    std::string out;
    bool zero = true;
    for (const char* c = first; c < end; ++c)
        if (*c != '0' && *c != '.') zero = false;
    if (std::signbit(v) && !zero) out += '-';
    out.append(first, static_cast<size_t>(end - first));
    return out;
}

std::string IntToText(int64_t v) { return std::to_string(v); }

std::string FloatToText(float v) { return Shortest(v); }
std::string DoubleToText(double v) { return Shortest(v); }

std::optional<int32_t> ParseInt32(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b])) ++b;
    while (e > b && IsSpace(text[e - 1])) --e;
    // The library takes a '-' but no '+'; after a '+' only digits may follow.
    if (b < e && text[b] == '+' && ++b < e && text[b] == '-') return std::nullopt;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + b, text.data() + e, value);
    if (error != std::errc{} || end != text.data() + e) return std::nullopt;
    return value;
}
