/*
 * Fixes the edge behaviour of the number helpers: float to integer conversion, rounding, fixed and
 * shortest text, and strict parsing of integers. Most tests walk a table of inputs and print the
 * failing input with the message. Two rounding rules live side by side and must not be mixed up:
 * RoundHalfEvenToInt64 sends ties to the even neighbour, FormatFixed sends them away from zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/data/numbers.h"

namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// In C++ a plain cast of NaN or an out-of-range float to int is undefined, so the helpers clamp
// first. The upper edge is delicate: kMax has no exact float form and becomes 2^31, which is
// already out of range.
TEST(DataNumbers, TruncationSaturatesAtTheIntEdgesAndNaNIsZero) {
    struct Case {
        float in;
        int out;
    };
    const Case cases[] = {
        {2.9f, 2},
        {-2.9f, -2},
        {0.999f, 0},
        {-0.0f, 0},
        {2147483520.0f, 2147483520},  // the largest float below 2^31
        {2147483648.0f, kMax},        // 2^31: one past the range
        {3e9f, kMax},
        {-2147483648.0f, kMin},  // exactly the lowest int
        {-3e9f, kMin},
        {std::numeric_limits<float>::infinity(), kMax},
        {-std::numeric_limits<float>::infinity(), kMin},
        {std::nanf(""), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TruncToInt(c.in), c.out) << c.in;

    // A double holds these fractions exactly, and dropping them lands on the edges themselves.
    EXPECT_EQ(TruncToInt(2147483647.9), kMax);
    EXPECT_EQ(TruncToInt(-2147483648.9), kMin);
    EXPECT_EQ(TruncToInt64(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(TruncToInt64(std::nan("")), 0);
}

TEST(DataNumbers, CeilAndFloorSaturate) {
    EXPECT_EQ(CeilToInt(2.1f), 3);
    EXPECT_EQ(CeilToInt(-2.9f), -2);
    EXPECT_EQ(FloorToInt(-2.1f), -3);
    EXPECT_EQ(FloorToInt(2.9f), 2);
    EXPECT_EQ(CeilToInt(3e9f), kMax);
    EXPECT_EQ(FloorToInt(-3e9f), kMin);
    EXPECT_EQ(CeilToInt(std::nanf("")), 0);
    // The tier of a hidden enemy: ceiling of level / 5 in single precision.
    EXPECT_EQ(CeilToInt(11 / 5.0f), 3);
    // An exact quotient must not be pushed up a tier: 10 / 5 stays 2, while 11 / 5 is 2.2 and
    // gives 3.
    EXPECT_EQ(CeilToInt(10 / 5.0f), 2);
}

TEST(DataNumbers, RoundHalfEven) {
    EXPECT_EQ(RoundHalfEvenToInt64(0.5), 0);
    EXPECT_EQ(RoundHalfEvenToInt64(1.5), 2);
    EXPECT_EQ(RoundHalfEvenToInt64(2.5), 2);
    EXPECT_EQ(RoundHalfEvenToInt64(-0.5), 0);
    EXPECT_EQ(RoundHalfEvenToInt64(-1.5), -2);
    // Just past the half is no tie, so the nearest integer wins and not the even one.
    EXPECT_EQ(RoundHalfEvenToInt64(2.5000001), 3);
    EXPECT_EQ(RoundHalfEvenToInt64(std::nan("")), 0);
}

// Rounding looks at the exact binary value and not at the decimal as written: 0.125 is a true half
// and gives 0.13, while 1.005 is stored slightly lower and gives 1.00. A negative result that
// rounds to zero loses its sign.
TEST(DataNumbers, FixedFormats) {
    struct Case {
        double in;
        int decimals;
        const char* out;
    };
    const Case cases[] = {
        {100 / 100.0f, 2, "1.00"},  // fight speed 100
        {125 / 100.0f, 2, "1.25"},
        {150 / 100.0f, 2, "1.50"},
        {1.005, 2, "1.00"},  // the binary value lies below 1.005
        {0.125, 2, "0.13"},  // exact half: away from zero
        {-0.125, 2, "-0.13"},
        {9.999, 2, "10.00"},
        {-0.001, 2, "0.00"},    // no "-0.00"
        {0.3f * 100, 0, "30"},  // the weapon bonus
        {2.5, 0, "3"},
        {1 * 100.0 / 6400, 5, "0.01563"},  // 0.015625, an exact half
        {7 * 100.0 / 30, 5, "23.33333"},
        {0, 5, "0.00000"},
        {2147483647.0, 2, "2147483647.00"},
        {9.5, 0, "10"},  // an exact half that carries into a new digit
        {-99.5, 0, "-100"},
        {0.375, 2, "0.38"},
        {0.95, 1, "0.9"},  // the binary value lies below 0.95
        {1e20, 1, "100000000000000000000.0"},
        {0.0000152587890625, 16, "0.0000152587890625"},  // 2^-16, exact
        {0.0000152587890625, 15, "0.000015258789063"},   // and its half rounded away
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.in, c.decimals), c.out) << c.in;
    EXPECT_EQ(F2(1.0), "1.00");
    EXPECT_EQ(F0(30.4), "30");
    EXPECT_EQ(F5(50.0), "50.00000");
    EXPECT_EQ(F2(std::nan("")), "NaN");
}

// Floats are written with the fewest digits that identify them, so 0.1f gives "0.1" and a whole
// number has no decimal point. Very large and very small values switch to an exponent of at least
// two digits.
TEST(DataNumbers, NumbersAsText) {
    EXPECT_EQ(IntToText(-12), "-12");
    EXPECT_EQ(IntToText(0), "0");
    // The lowest int has no positive counterpart, so a conversion that negates first would
    // overflow here.
    EXPECT_EQ(IntToText(kMin), "-2147483648");
    EXPECT_EQ(FloatToText(100 / 100.0f * 0.05f), "0.05");
    EXPECT_EQ(FloatToText(1.0f), "1");
    EXPECT_EQ(FloatToText(-2.5f), "-2.5");
    EXPECT_EQ(FloatToText(0.1f), "0.1");
    EXPECT_EQ(FloatToText(1e20f), "1E+20");
    EXPECT_EQ(FloatToText(1e-7f), "1E-07");
    EXPECT_EQ(FloatToText(1700000000.0f), "1700000000");
    EXPECT_EQ(DoubleToText(0.1), "0.1");
}

// The whole text must be one decimal number: blanks around it and a single sign are accepted, a
// leading zero does not mean octal, and anything left over gives nullopt. Out-of-range values are
// refused and not clamped, unlike in TruncToInt.
TEST(DataNumbers, StrictIntParser) {
    struct Case {
        const char* in;
        std::optional<int32_t> out;
    };
    const Case cases[] = {
        {"0", 0},
        {"07", 7},
        {"  42\t", 42},
        {"+5", 5},
        {"-5", -5},
        {"-0", 0},
        {"2147483647", kMax},
        {"-2147483648", kMin},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"- 1", std::nullopt},
        {"1 2", std::nullopt},
        {"12a", std::nullopt},
        {"abc", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
        {"\xef\xbc\x91", std::nullopt},  // a full-width digit
    };
    // The quotes make empty and blank inputs visible in a failure message.
    for (const auto& c : cases) EXPECT_EQ(ParseInt32(c.in), c.out) << '"' << c.in << '"';
}

}  // namespace
