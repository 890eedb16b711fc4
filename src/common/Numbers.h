// Number reading, rounding and formatting as the program's fields and files use them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// The number at the start of a text: leading blanks (spaces, tabs) skipped, an optional sign,
// digits, an optional fraction and an optional exponent. A text that does not start with a
// number gives 0. "12abc" gives 12, " -1.5e2x" gives -150, ".5" gives 0.5, "abc" gives 0.
double ReadLeadingNumber(std::string_view text);

// True when the whole text (blanks around it allowed) is one number as above.
bool IsWholeNumber(std::string_view text);

// Round to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double value);

// Rounded conversions into the widths the record and the windows use. Values that do not fit
// (or NaN) give nothing, so the caller decides what an overflow means.
std::optional<std::int16_t> RoundToInt16(double value);
std::optional<std::int32_t> RoundToInt32(double value);
std::optional<std::int64_t> RoundToInt64(double value);

// "0.00": two decimals; "#0": no decimals, at least one digit. The value is first taken to 15
// significant digits, as a double is shown, then rounded half away from zero in decimal, so
// 0.125 gives "0.13" and 2.675 gives "2.68". Zero results carry no minus sign.
std::string FormatFixed(double value, int decimals);
inline std::string Format0_00(double value) { return FormatFixed(value, 2); }
inline std::string FormatInteger(double value) { return FormatFixed(value, 0); }

// The shortest decimal form of a number, at most 15 significant digits: 4482.27, 1200, -0.5,
// 1E+16, 1E-05.
std::string FormatShortest(double value);

// Truth values in files: written "True" / "False"; read in any letter case, and a number is true
// when it is not 0. Anything else gives nothing.
const char* FormatTruth(bool value);
std::optional<bool> ParseTruth(std::string_view text);

// Window geometry: 1440 twips per inch.
int TwipsToPixels(double twips, double dotsPerInch);
double PixelsToTwips(int pixels, double dotsPerInch);

}  // namespace tolvane
