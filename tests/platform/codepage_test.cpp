// Code pages: the table of code pages text can be written in, the checks that refuse
// the others, counting what a conversion replaced, and cutting converted text to a size.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <vector>

#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/formatting/codepage.h"

using namespace mz;

namespace {

// Tests the lookup, checking and conversion of code pages, with expected bytes written out by hand
// or taken from the system's iconv. Message turns the outcome of CheckCodePage into text, an empty
// string meaning that the code page was accepted, so refusals can be listed as table rows. The
// conversion tests compare both the bytes and the count of replaced characters. That count often
// starts at 99, a value no case expects, so a call that fails to set it is noticed.
std::string Message(int CodePage, const std::string& Format, bool AllowUtf8) {
    try {
        CheckCodePage(CodePage, Format, AllowUtf8);
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return "";
}

}  // namespace

TEST(CodePages, EveryCodePageOfTheTableLoadsAndKeepsAscii) {
    std::string ascii;
    for (char c = 0x20; c < 0x7F; ++c) ascii += c;
    ascii += "\r\n\t";
    const int numbers[] = {437,   737,   775,   850,   852,   855,   857,   858,   860,   861,   862,   863,
                           865,   866,   869,   874,   932,   936,   949,   950,   1250,  1251,  1252,  1253,
                           1254,  1255,  1256,  1257,  1258,  10000, 10007, 10029, 20127, 20866, 21866, 28591,
                           28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605, 65001};
    for (int cp : numbers) {
        const TCodePageInfo* info = FindCodePage(cp);
        ASSERT_NE(info, nullptr) << cp;
        EXPECT_EQ(info->CodePage, cp);
        EXPECT_NO_THROW(CheckCodePage(cp, "a test", true)) << cp;
        // Through the converter, not the shortcut for ASCII-only text: "é" goes with it.
        std::size_t replaced = 99;
        std::string out = Utf8ToCodePage(ascii + "\xC3\xA9", cp, '?', &replaced);
        EXPECT_EQ(out.substr(0, ascii.size()), ascii) << cp;
        // Some of these code pages have é and others do not, so zero or one replacement is right.
        // In a single-byte page either result takes one byte, which the size check below relies
        // on.
        EXPECT_LE(replaced, 1u) << cp;
        if (info->Kind == TCodePageKind::ckSingleByte) {
            EXPECT_EQ(out.size(), ascii.size() + 1) << info->Name;
        }
    }
    // UTF-16 is in the table although CheckCodePage refuses it, which lets the refusal name it.
    // Numbers outside the table give null, so a caller has to test the pointer first.
    EXPECT_EQ(FindCodePage(1200)->Kind, TCodePageKind::ckUtf16);
    EXPECT_EQ(FindCodePage(932)->Kind, TCodePageKind::ckDoubleByte);
    for (int unknown : {0, -1, 1, 1234, 1259, 37, 500, 864, 65000, 99999}) EXPECT_EQ(FindCodePage(unknown), nullptr);
}

// The single-byte code pages are converted through a table of their own; every code point
// of the Basic Multilingual Plane must come out as the system's converter gives it.
TEST(CodePages, SingleByteCodePagesAgreeWithTheConverterOnEveryCodePoint) {
    // Encodes U+0080 to U+FFFF in two or three bytes, which is all the loop below needs. U+00E9
    // gives C3 A9, and U+20AC gives E2 82 AC.
    auto utf8 = [](std::uint32_t cp) {
        std::string s;
        if (cp < 0x800) {
            s += static_cast<char>(0xC0 | cp >> 6);
        } else {
            s += static_cast<char>(0xE0 | cp >> 12);
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        s += static_cast<char>(0x80 | (cp & 0x3F));
        return s;
    };
    std::string all;
    std::vector<std::uint32_t> points;
    std::vector<std::string> chars;
    for (std::uint32_t cp = 0x80; cp < 0x10000; ++cp) {
        // Surrogates are not characters and have no valid UTF-8 form. Without them 65536 - 128 -
        // 2048 = 63360 code points remain.
        if (cp >= 0xD800 && cp < 0xE000) continue;
        points.push_back(cp);
        chars.push_back(utf8(cp));
        all += chars.back();
    }
    int tables = 0;
    // Trying every number finds the single-byte pages without a second list, so a page added to
    // the table in this range is tested too.
    for (int cp = 1; cp < 70000; ++cp) {
        const TCodePageInfo* info = FindCodePage(cp);
        // 1255 and 1258 may write a letter and a combining mark: they keep the converter.
        if (!info || info->Kind != TCodePageKind::ckSingleByte || info->Combining) continue;
        ++tables;
        std::size_t replaced = 0;
        const std::string out = Utf8ToCodePage(all, cp, '?', &replaced);
        // One byte per character is what lets out[i] be compared with chars[i] below, so a wrong
        // size has to end the test here.
        ASSERT_EQ(out.size(), chars.size()) << cp;
        iconv_t cd = iconv_open(info->Name, "UTF-8");
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << info->Name;
        std::size_t lacking = 0, differ = 0;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            char* in = chars[i].data();
            std::size_t inLeft = chars[i].size();
            char buf[8];
            char* o = buf;
            std::size_t oLeft = sizeof buf;
            // Puts the converter back in its initial state, so a character that failed cannot
            // influence the next one. The second call in the condition below flushes what the
            // converter may still hold back.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            bool ok = iconv(cd, &in, &inLeft, &o, &oLeft) != static_cast<std::size_t>(-1) &&
                      iconv(cd, nullptr, nullptr, &o, &oLeft) != static_cast<std::size_t>(-1);
            std::string expected = ok ? std::string(buf, o) : std::string("?");
            if (!ok) ++lacking;
            // The counter moves only on a mismatch, so a wrong table reports three characters per
            // code page and not thousands.
            if (std::string(1, out[i]) != expected && differ++ < 3)
                ADD_FAILURE() << info->Name << " U+" << std::hex << points[i] << ": the converter gives byte "
                              << (ok ? static_cast<unsigned>(static_cast<unsigned char>(buf[0])) : 0x3Fu)
                              << ", the table " << static_cast<unsigned>(static_cast<unsigned char>(out[i]));
        }
        iconv_close(cd);
        EXPECT_EQ(replaced, lacking) << info->Name;
    }
    // Guards against a loop that skipped nearly everything and so passed without testing.
    EXPECT_GE(tables, 40);
}

TEST(CodePages, ABrokenSequenceIsOneReplacementInEveryConverter) {
    struct Case {
        std::string Utf8, Expected;
        std::size_t Replaced;
    };
    // A sequence that breaks off counts once, and the byte that broke it is kept: in a C3 ( b the
    // bracket survives. Bytes that cannot start a character count one by one. The first literal is
    // split because b is a hex digit and would join the escape before it.
    const Case cases[] = {
        {"a\x80\x80"
         "b",
         "a??b", 2},                     // stray continuation bytes, each alone
        {"a\xC3(b", "a?(b", 1},          // a lead byte without its continuation
        {"a\xE6\x97", "a?", 1},          // cut off at the end
        {"\xC0\xAF/", "?/", 1},          // an overlong "/"
        {"\xED\xA0\x80x", "?x", 1},      // a surrogate
        {"\xF4\x90\x80\x80x", "?x", 1},  // beyond U+10FFFF
        {"\xF0\x9F\x98\x80!", "?!", 1},  // a character no code page here has
        {"\xFF\xFEz", "??z", 2},
    };
    // Table (1252, 866), converter (932, 1258): the same replacements.
    for (int cp : {1252, 866, 932, 1258}) {
        for (const auto& c : cases) {
            std::size_t replaced = 99;
            EXPECT_EQ(Utf8ToCodePage(c.Utf8, cp, '?', &replaced), c.Expected) << cp << " case " << &c - cases;
            EXPECT_EQ(replaced, c.Replaced) << cp << " case " << &c - cases;
        }
    }
}

TEST(CodePages, ChecksNameTheCodePageAndTheFormat) {
    struct Case {
        int CodePage;
        bool AllowUtf8;
        std::string Message;
    };
    // UTF-8 is refused only where the caller does not allow it, while UTF-16 is refused under
    // either setting. The format's name is placed in the message as given.
    const Case cases[] = {
        {1251, false, ""},
        {932, false, ""},
        {65001, true, ""},
        {1234, true, "Unknown code page 1234: give a Windows code page number such as 1252, 1250, 1251, 1253 or 866"},
        {0, true, "Unknown code page 0: give a Windows code page number such as 1252, 1250, 1251, 1253 or 866"},
        {-5, true, "Unknown code page -5: give a Windows code page number such as 1252, 1250, 1251, 1253 or 866"},
        {65001, false,
         "Code page 65001 (UTF-8) cannot be used for a test file, which holds single- or double-byte text: "
         "give a Windows code page such as 1252 or 1251"},
        {1200, true,
         "Code page 1200 (UTF-16LE) cannot be used for a test file, which is written in an 8-bit code page: "
         "give a Windows code page such as 1252 or 1251"},
        {1201, false,
         "Code page 1201 (UTF-16BE) cannot be used for a test file, which is written in an 8-bit code page: "
         "give a Windows code page such as 1252 or 1251"},
    };
    for (const auto& c : cases) EXPECT_EQ(Message(c.CodePage, "a test file", c.AllowUtf8), c.Message) << c.CodePage;
}

TEST(CodePages, ConversionsCountWhatTheyReplaced) {
    struct Case {
        std::string Utf8;
        int CodePage;
        std::string Expected;
        std::size_t Replaced;
    };
    // The count is in characters, not bytes: Иван is eight bytes of UTF-8 but four replacements in
    // 1252. With CP_UTF8 as the target the text comes back unchanged.
    const Case cases[] = {
        {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", 1251, "\xC8\xE2\xE0\xED", 0},  // Иван
        {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", 1252, "????", 4},
        {"\xC5\x81ukasz Wr\xC3\xB3"
         "bel",
         1251, "?ukasz Wr?bel", 2},  // Łukasz Wróbel
        {"\xC5\x81ukasz Wr\xC3\xB3"
         "bel",
         1250,
         "\xA3ukasz Wr\xF3"
         "bel",
         0},
        {"\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7", 1253, "\xC5\xEB\xDD\xED\xE7", 0},  // Ελένη
        {"\xD0\x9C\xD0\xB8\xD1\x80", 866, "\x8C\xA8\xE0", 0},                           // Мир
        {"\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80", 932, "\x93\x8C\x8B\x9E ?", 1},    // 東京 and an emoji
        {"plain", 1252, "plain", 0},
        {"a\x80"
         "b\xC3",
         1252, "a?b?", 2},  // broken UTF-8
        {"Zo\xC3\xAB", CP_UTF8, "Zo\xC3\xAB", 0},
    };
    for (const auto& c : cases) {
        std::size_t replaced = 99;
        EXPECT_EQ(Utf8ToCodePage(c.Utf8, c.CodePage, '?', &replaced), c.Expected) << c.Utf8;
        EXPECT_EQ(replaced, c.Replaced) << c.Utf8;
    }
}

TEST(CodePages, FittedTextKeepsWholeCharactersAndCountsOnlyWhatItKeeps) {
    struct Case {
        std::string Utf8;
        int CodePage;
        std::size_t MaxBytes;
        std::string Expected;
        std::size_t Replaced;
    };
    // The limit applies to converted bytes. At two bytes per character in 932, a limit of 5 holds
    // two characters in 4 bytes, and the odd byte stays unused. A replacement counts only if its
    // question mark is kept: Ω after abc is cut at 3 and counts 0, while Ω in front counts 1.
    const Case cases[] = {
        {"\xD0\x9C\xD0\xB8\xD1\x80", 1251, 2, "\xCC\xE8", 0},  // Мир in two bytes
        {"abc\xCE\xA9", 1252, 3, "abc", 0},                    // the lost Ω is cut away
        {"\xCE\xA9"
         "abc",
         1252, 2, "?a", 1},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 932, 5, "\x93\xFA\x96\x7B", 0},  // 日本語: no half character
        {"\xE2\x82\xAC\xE6\x97\xA5", 932, 2, "?", 1},                             // € lacks in 932, 日 does not fit
        {"short", 1252, 10, "short", 0},
    };
    for (const auto& c : cases) {
        std::size_t replaced = 99;
        EXPECT_EQ(Utf8ToCodePageFitted(c.Utf8, c.CodePage, c.MaxBytes, &replaced), c.Expected) << c.Utf8;
        EXPECT_EQ(replaced, c.Replaced) << c.Utf8;
    }
}

TEST(CodePages, TheSpreadsheetCodePageOfASetting) {
    // The system code page is shared by the whole process. The destructor puts the old value back
    // however the test ends, so later tests are not affected.
    struct Restore {
        int Cp = SystemCodePage();
        ~Restore() { SetSystemCodePage(Cp); }
    } restore;
    SetSystemCodePage(CP_UTF8);
    // UTF-8 as the system's code page is not taken over as the default; 1252 stands in for it. An
    // 8-bit one such as 1250 is used as it is.
    EXPECT_EQ(SpreadsheetCodePage(), 1252);
    EXPECT_EQ(SpreadsheetCodePage(1251), 1251);
    EXPECT_EQ(SpreadsheetCodePage(CP_UTF8), CP_UTF8);  // chosen, not defaulted: the format decides
    SetSystemCodePage(1250);
    EXPECT_EQ(SpreadsheetCodePage(), 1250);
    EXPECT_EQ(SpreadsheetCodePage(866), 866);
}
