#include "engine/wire.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace eng {

namespace {

// Valid UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool ValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t len = 0;
        unsigned lo = 0x80, hi = 0xBF;  // bounds of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        const auto second = static_cast<unsigned char>(s[i + 1]);
        if (second < lo || second > hi) return false;
        for (size_t k = 2; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// What a text byte needs: kEscaped ones are written as escapes, kHigh ones are copied once the
// text is known to be UTF-8, the rest are copied as they are.
constexpr uint8_t kEscaped = 1, kHigh = 2;
constexpr std::array<uint8_t, 256> kByteKinds = [] {
    std::array<uint8_t, 256> k{};
    for (int c = 0; c < 0x20; ++c) k[c] = kEscaped;
    k['"'] = k['\\'] = kEscaped;
    for (int c = 0x80; c < 0x100; ++c) k[c] = kHigh;
    return k;
}();

// Most keys and texts are short and plain: written with one append from a small buffer.
constexpr size_t kShortText = 120;

bool PlainAscii(std::string_view s) {
    for (char ch : s)
        if (kByteKinds[static_cast<unsigned char>(ch)] != 0) return false;
    return true;
}

// '"', the text, '"', then the tail (":" after a key).
void AppendQuoted(std::string& out, std::string_view s, std::string_view tail) {
    char buf[kShortText + 4];
    buf[0] = '"';
    // An empty view may have no data at all: nothing is copied from it.
    if (!s.empty()) std::memcpy(buf + 1, s.data(), s.size());
    buf[s.size() + 1] = '"';
    if (!tail.empty()) std::memcpy(buf + s.size() + 2, tail.data(), tail.size());
    out.append(buf, s.size() + 2 + tail.size());
}

}  // namespace

WireWriter& WireWriter::Key(std::string_view key) {
    if (key.size() <= kShortText && PlainAscii(key)) {
        Separate();
        AppendQuoted(out_, key, ":");
    } else {
        String(key);
        out_ += ':';
    }
    comma_ = false;
    return *this;
}

void WireWriter::BeginObject() {
    Separate();
    out_ += '{';
    comma_ = false;
}

void WireWriter::EndObject() {
    out_ += '}';
    comma_ = true;
}

void WireWriter::BeginArray() {
    Separate();
    out_ += '[';
    comma_ = false;
}

void WireWriter::EndArray() {
    out_ += ']';
    comma_ = true;
}

void WireWriter::String(std::string_view s) {
    Separate();
    comma_ = true;
    if (s.size() <= kShortText && PlainAscii(s)) {
        AppendQuoted(out_, s, {});
        return;
    }
    const size_t start = out_.size();
    out_ += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t run = 0;  // start of the bytes copied as they are
    uint8_t stopAt = kEscaped | kHigh;
    for (size_t i = 0;; ++i) {
        while (i < n && (kByteKinds[p[i]] & stopAt) == 0) ++i;
        if (i == n) break;
        const unsigned char c = p[i];
        if (kByteKinds[c] == kHigh) {
            // Everything before is ASCII, so the rest alone decides.
            if (!ValidUtf8(s.substr(i))) {
                // Not UTF-8: the library says why, as it always did for such a text.
                out_.resize(start);
                out_ += nlohmann::json(std::string(s)).dump();
                return;
            }
            stopAt = kEscaped;
            continue;
        }
        out_.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\b': out_ += "\\b"; break;
            case '\t': out_ += "\\t"; break;
            case '\n': out_ += "\\n"; break;
            case '\f': out_ += "\\f"; break;
            case '\r': out_ += "\\r"; break;
            default: {
                static const char kHex[] = "0123456789abcdef";
                out_ += "\\u00";
                out_ += kHex[c >> 4];
                out_ += kHex[c & 0xF];
            }
        }
    }
    out_.append(s.data() + run, n - run);
    out_ += '"';
}

void WireWriter::Int(int64_t v) {
    Separate();
    comma_ = true;
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void WireWriter::Bool(bool v) {
    Separate();
    comma_ = true;
    out_ += v ? "true" : "false";
}

void WireWriter::Float(double v) {
    Separate();
    comma_ = true;
    if (!std::isfinite(v)) {
        out_ += "null";
        return;
    }
    // Scenes repeat a few numbers (0, 1, the same positions): the texts made last are kept,
    // by the number's bits, per thread.
    struct Made {
        uint64_t bits = 0;
        uint8_t size = 0;  // 0: nothing kept here
        char text[31];
    };
    thread_local std::array<Made, 64> made{};
    const auto bits = std::bit_cast<uint64_t>(v);
    Made& m = made[(bits * 0x9E3779B97F4A7C15ull) >> 58];
    if (m.size != 0 && m.bits == bits) {
        out_.append(m.text, m.size);
        return;
    }
    char buf[64];
    char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
    const auto size = static_cast<size_t>(end - buf);
    out_.append(buf, size);
    if (size <= sizeof m.text) {
        m.bits = bits;
        m.size = static_cast<uint8_t>(size);
        std::memcpy(m.text, buf, size);
    }
}

void WireWriter::Null() {
    Separate();
    comma_ = true;
    out_ += "null";
}

void WireWriter::Json(const nlohmann::json& v) {
    Separate();
    comma_ = true;
    out_ += v.dump();
}

void WireWriter::Raw(std::string_view json) {
    Separate();
    comma_ = true;
    out_ += json;
}

}  // namespace eng
