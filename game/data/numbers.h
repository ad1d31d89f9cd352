#pragma once
// The one place where numbers change kind: float to int, number to text, text to int.
// Every float->int conversion in the game goes through these helpers, so none of them is
// undefined behaviour: values beyond the 32-bit range stop at its edges and NaN becomes 0.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Toward zero, saturating at the edges of the int range; NaN gives 0.
int TruncToInt(float v);
int TruncToInt(double v);
int64_t TruncToInt64(double v);

// Ceiling and floor into an int, saturating the same way.
int CeilToInt(float v);
int FloorToInt(float v);
int CeilToInt(double v);
int FloorToInt(double v);

// Nearest whole number, halves to the even neighbour (1.5 -> 2, 0.5 -> 0, -2.5 -> -2);
// saturating at the int64 edges, NaN gives 0.
int64_t RoundHalfEvenToInt64(double v);

// Fixed-point text with the given number of decimals ("f2" is 2): '.' always, whatever the
// locale; the exact binary value is rounded, halves away from zero. A value that rounds to
// zero carries no minus sign. NaN and infinities are written "NaN", "Infinity", "-Infinity".
std::string FormatFixed(double v, int decimals);
inline std::string F0(double v) { return FormatFixed(v, 0); }
inline std::string F2(double v) { return FormatFixed(v, 2); }
inline std::string F5(double v) { return FormatFixed(v, 5); }

// Whole numbers in plain decimal, as the game writes them into texts ("-12", "0").
std::string IntToText(int64_t v);

// The shortest text that reads back as the same float: "0.05", "1", "-2.5", "1E+20", "1E-07".
std::string FloatToText(float v);
std::string DoubleToText(double v);

// Strict whole-number reading: optional surrounding whitespace, an optional sign, decimal
// digits, within the int32 range. Anything else is not a number (nullopt).
std::optional<int32_t> ParseInt32(std::string_view text);
