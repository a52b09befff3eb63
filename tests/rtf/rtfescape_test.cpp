// The RTF escaper: text (cell values, captions) and raw RTF (Header, Footer, font names).
#include <gtest/gtest.h>

#include "mzexport/rtf/rtfescape.h"

namespace {

// Checks the two escapers against one table, so that their differences show side by side: text
// escapes backslashes and braces and turns line breaks into \line, while raw RTF leaves these
// alone. Both treat bytes above 127 alike. Further tests check that output stays below 0x80 and
// that the Append functions keep what the string already holds.
struct Case {
    const char* Name;
    std::string In;
    std::string Text;  // RTFText
    std::string Raw;   // RTFRaw
};

const Case Cases[] = {
    {"plain ASCII", "Smith & Co. #1 ~^", "Smith & Co. #1 ~^", "Smith & Co. #1 ~^"},
    {"backslash", "C:\\temp", "C:\\\\temp", "C:\\temp"},
    {"braces", "{x}", "\\{x\\}", "{x}"},
    {"control word lookalike", "\\par{}", "\\\\par\\{\\}", "\\par{}"},
    {"CR LF", "a\r\nb", "a\\line b", "a\r\nb"},
    {"LF", "a\nb", "a\\line b", "a\nb"},
    {"CR", "a\rb", "a\\line b", "a\rb"},
    {"two breaks", "a\n\nb", "a\\line \\line b", "a\n\nb"},
    {"break before digits", "x\r\n12", "x\\line 12", "x\r\n12"},
    {"tab and other control bytes", std::string("a\tb\x01") + '\0' + "c", std::string("a\tb\x01") + '\0' + "c",
     std::string("a\tb\x01") + '\0' + "c"},
    {"Latin-1 letter", "M\xC3\xBCller", "M\\u252\\'fcller", "M\\u252\\'fcller"},
    {"Windows-1252 only character",
     "\xE2\x82\xAC"
     "5",
     "\\u8364\\'805", "\\u8364\\'805"},
    {"no Windows-1252 byte", "\xCE\xA9", "\\u937?", "\\u937?"},
    {"negative 16-bit number", "\xEF\xBC\xA1", "\\u-223?", "\\u-223?"},
    {"beyond U+FFFF: surrogate pair", "\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?", "\\u-10179?\\u-8704?"},
    {"invalid byte keeps its byte", "a\xE9z", "a\\'e9z", "a\\'e9z"},
    {"truncated sequence", "\xC3", "\\'c3", "\\'c3"},
    {"overlong form", "\xC0\xAF", "\\'c0\\'af", "\\'c0\\'af"},
    {"encoded surrogate", "\xED\xA0\x80", "\\'ed\\'a0\\'80", "\\'ed\\'a0\\'80"},
    {"escape next to non-ASCII", "{\xC3\xA9}", "\\{\\u233\\'e9\\}", "{\\u233\\'e9}"},
    {"empty", "", "", ""},
};

TEST(RTFEscape, TableOfSpecialCharacters) {
    for (const Case& c : Cases) {
        EXPECT_EQ(mz::RTFText(c.In), c.Text) << c.Name;
        EXPECT_EQ(mz::RTFRaw(c.In), c.Raw) << c.Name;
    }
}

TEST(RTFEscape, OutputIsSevenBit) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    // The loop's bytes, in rising order, never form a valid multi-byte sequence, so sequences of
    // two, three and four bytes are added here.
    all += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    for (const std::string& out : {mz::RTFText(all), mz::RTFRaw(all)})
        for (unsigned char c : out) ASSERT_LT(c, 0x80);
}

TEST(RTFEscape, AppendsToWhatIsThere) {
    std::string s = "{\\b ";
    mz::AppendRTFText(s, "a}");
    mz::AppendRTFRaw(s, "\\b0 ");
    EXPECT_EQ(s, "{\\b a\\}\\b0 ");
}

}  // namespace
