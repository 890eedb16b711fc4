#include <gtest/gtest.h>

#include "common/Sjis.h"

namespace tolvane {
namespace {

TEST(Sjis, ConvertsBothWaysWithCodePage932Bytes) {
    struct Case {
        const char* utf8;
        std::string sjis;
    } cases[] = {
        {"abc", "abc"},
        {"送信に失敗しました。",
         "\x91\x97\x90\x4D\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42"},
        {"ﾒﾃﾞｨｱ", "\xD2\xC3\xDE\xA8\xB1"},  // half-width katakana: one byte each
        {"①", "\x87\x40"},                  // an NEC extension that only CP932 has
        {"～", "\x81\x60"},                 // FULLWIDTH TILDE, CP932's 0x8160
        {"\\e", "\\e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToSjis(c.utf8), c.sjis) << c.utf8;
        EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << c.utf8;
    }
}

TEST(Sjis, UnconvertibleCharactersAndBytesBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToSjis("a\xF0\x9F\x98\x80"
                         "b"),
              "a?b");  // an emoji
    EXPECT_EQ(Utf8ToSjis("\xC3"
                         "x"),
              "?x");                       // a broken UTF-8 sequence
    EXPECT_EQ(SjisToUtf8("a\x82"), "a?");  // a lead byte at the end
}

TEST(Sjis, Utf16RoundTrip) {
    const std::string text = "ファイル名が不正です。😀";
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
    EXPECT_EQ(Utf8ToUtf16("ａ").size(), 1u);
    EXPECT_EQ(Utf8ToUtf16("😀").size(), 2u);
    EXPECT_EQ(SjisToUtf16("\x83\x74"), u"フ");
    EXPECT_EQ(Utf16ToSjis(u"フ"), "\x83\x74");
}

}  // namespace
}  // namespace tolvane
