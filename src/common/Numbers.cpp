/*
 * Reads, rounds and formats numbers as text by fixed rules that do not depend on the locale's
 * decimal mark. A hand-written scanner (SkipBlanks, then NumberLength) finds how far a number
 * runs, and ReadLeadingNumber, IsWholeNumber and ParseTruth build on it. RoundHalfEven feeds the
 * checked integer conversions and the twip-to-pixel rounding. FormatFixed rounds in decimal on the
 * 15 significant digits that printf gives, so a value such as 2.675 rounds the way it is written.
 */
#include "common/Numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/AsciiCase.h"

namespace tolvane {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the number at the start of text (after blanks at `start`); 0 when there is none.
std::size_t NumberLength(std::string_view text, std::size_t start) {
    // The scan covers a sign, digits, an optional fraction and an optional exponent; the text
    // after the number is never looked at.
    std::size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    // A point counts only with a digit on at least one side: "1." and ".5" keep it, while a lone
    // "." is no number and gives length 0.
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        std::size_t fraction = 0;
        while (j < text.size() && IsDigit(text[j])) {
            ++j;
            ++fraction;
        }
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0) return 0;
    // An exponent marker without digits after it stays outside the number, so "2e" and "2e+" both
    // give length 1.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        std::size_t exponent = 0;
        while (j < text.size() && IsDigit(text[j])) {
            ++j;
            ++exponent;
        }
        if (exponent > 0) i = j;
    }
    return i - start;
}

// Blanks are only spaces and tabs; a line break ends the skip.
std::size_t SkipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return i;
}

template <typename T>
std::optional<T> RoundTo(double value) {
    // NaN would pass both range tests below, because every comparison with it is false, so it is
    // turned away first.
    if (std::isnan(value)) return std::nullopt;
    // Rounding comes before the range test: 32767.4 becomes 32767 and fits an int16, while 32767.5
    // becomes 32768 and gives nothing.
    const double r = RoundHalfEven(value);
    if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max()))
        return std::nullopt;
    // 2^63 itself is representable as a double but not as int64.
    if (sizeof(T) == 8 && r >= 9223372036854775808.0) return std::nullopt;
    return static_cast<T>(r);
}

}  // namespace

double ReadLeadingNumber(std::string_view text) {
    const std::size_t start = SkipBlanks(text);
    const std::size_t length = NumberLength(text, start);
    if (length == 0) return 0.0;
    // strtod needs a terminated string, which a string_view does not promise, so only the scanned
    // characters are copied.
    const std::string number(text.substr(start, length));
    // strtod reads the decimal point of the current locale; the number has only '.'.
    char* end = nullptr;
    double value = std::strtod(number.c_str(), &end);
    // strtod stopping before the end means it did not take '.' as the decimal point; the same
    // characters are then read with ',' instead, and that result is returned as it comes.
    if (end != number.c_str() + number.size()) {
        // A locale with a decimal comma: read the parts by hand.
        std::string alt = number;
        for (char& c : alt)
            if (c == '.') c = ',';
        value = std::strtod(alt.c_str(), nullptr);
    }
    return value;
}

bool IsWholeNumber(std::string_view text) {
    std::size_t start = SkipBlanks(text);
    std::size_t length = NumberLength(text, start);
    if (length == 0) return false;
    // Blanks may follow the number, but anything else makes the text not whole: " 12 " is true and
    // "12abc" is false.
    std::size_t i = start + length;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return i == text.size();
}

double RoundHalfEven(double value) {
    // Infinities and NaN come back unchanged.
    if (!std::isfinite(value)) return value;
    return std::nearbyint(value);  // the default rounding mode is to nearest, ties to even
}

std::optional<std::int16_t> RoundToInt16(double value) { return RoundTo<std::int16_t>(value); }
std::optional<std::int32_t> RoundToInt32(double value) { return RoundTo<std::int32_t>(value); }
std::optional<std::int64_t> RoundToInt64(double value) { return RoundTo<std::int64_t>(value); }

std::string FormatFixed(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // Fifteen significant digits in exponent form: d.dddddddddddddde±X.
    char buffer[64];
    // fabs sets the sign aside until the end; the %.14e form always has one digit before the point
    // and fourteen after it.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = buffer;
    // Collecting the digits up to 'e' drops the point and leaves 15 digits; p then rests on 'e',
    // so the exponent is read from the text after it.
    for (; *p && *p != 'e'; ++p)
        if (IsDigit(*p)) digits.push_back(*p);
    const int exponent = std::atoi(p + 1);
    // digits[0] is at 10^exponent. Keep those at or above 10^-decimals.
    int keep = exponent + 1 + decimals;  // how many digits of `digits` lie in the result
    std::string kept;
    bool roundUp = false;
    // keep below 0 means the first digit lies more than one place below the last decimal, so the
    // value rounds to 0: 0.0004 with 2 decimals gives "0.00".
    if (keep < 0) {
        kept = "";
    } else if (keep >= static_cast<int>(digits.size())) {
        kept = digits + std::string(static_cast<std::size_t>(keep) - digits.size(), '0');
    } else {
        // With keep 0, as for 0.006 and 2 decimals, nothing is kept and only the next digit
        // decides: 6 rounds the empty result, made "0", up to "1", which gives "0.01".
        kept = digits.substr(0, static_cast<std::size_t>(keep));
        roundUp = digits[static_cast<std::size_t>(keep)] >= '5';
    }
    // kept holds the integer  round(|value| * 10^decimals) before the carry.
    if (kept.empty()) kept = "0";
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        // The carry turns trailing nines into zeros, and a carry out of the first digit adds a
        // leading 1: 9.995 with 2 decimals turns "999" into "1000", which gives "10.00".
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') {
            kept[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<std::size_t>(i)];
    }
    // Leading zeros pad kept so that at least one integer digit is left once the decimals are
    // split off.
    if (static_cast<int>(kept.size()) <= decimals)
        kept.insert(0, static_cast<std::size_t>(decimals) + 1 - kept.size(), '0');
    std::string integerPart = kept.substr(0, kept.size() - static_cast<std::size_t>(decimals));
    std::size_t firstNonZero = integerPart.find_first_not_of('0');
    // Zeros before the first significant digit are dropped, and an integer part that is all zeros
    // becomes "0".
    integerPart = firstNonZero == std::string::npos ? "0" : integerPart.substr(firstNonZero);
    std::string result = integerPart;
    if (decimals > 0) result += "." + kept.substr(kept.size() - static_cast<std::size_t>(decimals));
    // The sign follows the rounded digits rather than the input, so -0.001 with 2 decimals gives
    // "0.00".
    const bool allZero = kept.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !allZero) result.insert(result.begin(), '-');
    return result;
}

std::string FormatShortest(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // Both zeros give "0", so -0.0 carries no sign.
    if (value == 0) return "0";
    char buffer[64];
    // %.15g drops trailing zeros and uses exponent form when the exponent is below -4 or at least
    // 15, so 1e16 prints as 1e+16 and 0.00001 as 1e-05.
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text = buffer;
    const std::size_t e = text.find('e');
    if (e != std::string::npos) {
        // "1e+16" -> "1E+16"; the exponent keeps at least two digits as printf gives it.
        text[e] = 'E';
    }
    // A locale whose decimal mark is a comma makes printf write one; it is turned back into a
    // point.
    for (char& c : text)
        if (c == ',') c = '.';
    return text;
}

const char* FormatTruth(bool value) { return value ? "True" : "False"; }

std::optional<bool> ParseTruth(std::string_view text) {
    std::size_t start = SkipBlanks(text);
    std::size_t end = text.size();
    while (end > start && IsBlank(text[end - 1])) --end;
    // Blanks around the word are cut and its letter case is folded, so " TRUE\t" reads as true.
    const std::string word = AsciiLower(std::string(text.substr(start, end - start)));
    if (word == "true") return true;
    if (word == "false") return false;
    // A number is true when it is not zero: "2" and "-0.5" are true and "0.0" is false. "1x" is
    // neither a word nor a whole number, so it gives nothing.
    if (IsWholeNumber(word)) return ReadLeadingNumber(word) != 0.0;
    return std::nullopt;
}

int TwipsToPixels(double twips, double dotsPerInch) {
    // The quotient is rounded half to even: 1440 twips at 96 dpi give 96 pixels.
    return static_cast<int>(RoundHalfEven(twips * dotsPerInch / 1440.0));
}

double PixelsToTwips(int pixels, double dotsPerInch) {
    // There is no rounding here: 96 pixels at 96 dpi give 1440.0 twips.
    return static_cast<double>(pixels) * 1440.0 / dotsPerInch;
}

}  // namespace tolvane
