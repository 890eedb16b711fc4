/*
 * Checks the number helpers against tables of inputs and expected results: reading a leading
 * number from text, half-to-even rounding and integer rounding that checks the range, fixed,
 * integer and shortest text forms, truth words, and twip-pixel conversion. Each table loop streams
 * the input into the failure message, so a failing row names itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/Numbers.h"

namespace tolvane {
namespace {

// Reading stops at the first character that cannot continue a number: "-1.5e2x" gives -150, while
// "2e" and "2e+" give 2 because an exponent without digits is dropped. A comma, a space, "0x" and
// full-width digits end the number early or leave 0.
TEST(ReadLeadingNumber, ReadsTheNumberAtTheStartOfATextAndZeroWithout) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"", 0},       {"abc", 0},   {"12abc", 12}, {"  42", 42},      {"\t-7", -7},
        {"+3", 3},     {"1.5", 1.5}, {".5", 0.5},   {"5.", 5},         {"-1.5e2x", -150},
        {"2E3", 2000}, {"2e", 2},    {"2e+", 2},    {"1e-2", 0.01},    {"-", 0},
        {"- 5", 0},    {"1,000", 1}, {"0x10", 0},   {"29.970", 29.97}, {"１２", 0},
        {"1 2", 1},    {".", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReadLeadingNumber(c.text), c.expected) << c.text;
}

TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbourInEachWidth) {
    struct Case {
        double value;
        double expected;
    } cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4},     {-2.5, -2},
                 {-3.5, -4}, {2.4999, 2}, {2.5001, 3}, {-0.4, -0.0}, {1e15 + 0.5, 1e15}};
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;

    EXPECT_EQ(RoundToInt16(32767.4), 32767);
    EXPECT_EQ(RoundToInt16(32767.5), std::nullopt);  // 32768 does not fit
    EXPECT_EQ(RoundToInt16(-32768.5), -32768);       // halves to even stay inside
    // 2147483648.0 and 9223372036854775808.0 each lie one past the largest int32 and int64, so
    // both give nullopt, as does NaN.
    EXPECT_EQ(RoundToInt32(2147483647.0), 2147483647);
    EXPECT_EQ(RoundToInt32(2147483648.0), std::nullopt);
    EXPECT_EQ(RoundToInt32(std::nan("")), std::nullopt);
    EXPECT_EQ(RoundToInt64(9223372036854775808.0), std::nullopt);
    EXPECT_EQ(RoundToInt32(9801.0), 9801);
}

TEST(FormatNumbers, FixedDecimalsIntegerAndShortestForms) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    } fixed[] = {
        {737.4321, 2, "737.43"},
        {0.125, 2, "0.13"},
        {2.675, 2, "2.68"},
        {1807.8, 2, "1807.80"},
        {0, 2, "0.00"},
        {-0.001, 2, "0.00"},
        {-1.005, 2, "-1.01"},
        {99999.994, 2, "99999.99"},
        {99999.995, 2, "100000.00"},
        {0.5, 0, "1"},
        {1.5, 0, "2"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0, 0, "0"},
        {0.4, 0, "0"},
        {123456789, 0, "123456789"},
        {1e-9, 2, "0.00"},
    };
    for (const Case& c : fixed)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;

    EXPECT_EQ(Format0_00(4448.51), "4448.51");
    EXPECT_EQ(FormatInteger(703.4), "703");

    // The shortest form switches to an exponent with a sign and two digits for 1e16 and 1e-5. It
    // prints 0.1 + 0.2 as "0.3", so it keeps fewer digits than an exact round trip would need.
    struct Shortest {
        double value;
        const char* expected;
    } shortest[] = {{4482.27, "4482.27"}, {1200, "1200"},  {-0.5, "-0.5"},     {0, "0"},
                    {1e16, "1E+16"},      {1e-5, "1E-05"}, {0.1 + 0.2, "0.3"}, {332800, "332800"}};
    for (const Shortest& c : shortest) EXPECT_EQ(FormatShortest(c.value), c.expected);
}

// Unlike ReadLeadingNumber, ParseTruth needs the whole trimmed text to be a word or a number, so
// "1x" gives nullopt; any nonzero number is true.
TEST(TruthValues, WrittenAsWordsAndReadInAnyCaseOrAsNumbers) {
    EXPECT_STREQ(FormatTruth(true), "True");
    EXPECT_STREQ(FormatTruth(false), "False");
    struct Case {
        const char* text;
        std::optional<bool> expected;
    } cases[] = {{"True", true},      {"TRUE", true}, {"true", true},        {" False ", false},
                 {"fAlSe", false},    {"1", true},    {"-1", true},          {"0", false},
                 {"0.0", false},      {"2.5", true},  {"yes", std::nullopt}, {"", std::nullopt},
                 {"1x", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(ParseTruth(c.text), c.expected) << c.text;
}

TEST(Twips, FifteenTwipsAPixelAt96Dpi) {
    // At 96 dpi a pixel is 15 twips, so 7080 / 15 = 472; at 120 dpi it is 12 twips, so 7080 / 12 =
    // 590.
    EXPECT_EQ(TwipsToPixels(7080, 96), 472);
    EXPECT_EQ(TwipsToPixels(5040, 96), 336);
    EXPECT_EQ(TwipsToPixels(7080, 120), 590);
    EXPECT_DOUBLE_EQ(PixelsToTwips(472, 96), 7080);
    EXPECT_DOUBLE_EQ(PixelsToTwips(80, 96), 1200);
}

}  // namespace
}  // namespace tolvane
