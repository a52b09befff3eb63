/*
 * Checks platform helpers one at a time: colour constants and their text forms, font assignment,
 * conversion of UTF-8 to a code page, and the commands behind the shell verbs. The tests are
 * independent, but the shell test installs a recording runner and has to clear it again. With that
 * runner in place the verbs only hand over their argument lists.
 */
#include <gtest/gtest.h>

#include "mzexport/platform/components/fonts.h"
#include "mzexport/platform/desktop/shell.h"
#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/formatting/codepage.h"

using namespace mz;

TEST(Color, SystemColorsResolveFromTheFixedTable) {
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(clWindowText), 0x000000);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
    // As 32 bits this is 0x8000000F: the high bit marks a system colour and the low part, 15, is
    // its index, so ColorToRGB has to look it up.
    EXPECT_EQ(clBtnFace, static_cast<TColor>(-2147483633));
}

TEST(Color, NamesAndNumbersRoundTrip) {
    struct Case {
        const char* text;
        TColor color;
    } cases[] = {
        {"clRed", clRed},       {"CLNAVY", clNavy},     {"$00FF0000", clBlue},
        {"0x993333", 0x993333}, {"16777215", 0xFFFFFF}, {"clBtnFace", clBtnFace},
    };
    for (const auto& c : cases) {
        TColor got = 0;
        EXPECT_TRUE(StringToColor(c.text, got)) << c.text;
        EXPECT_EQ(got, c.color) << c.text;
    }
    TColor dummy;
    EXPECT_FALSE(StringToColor("white", dummy));
    EXPECT_EQ(ColorToString(clRed), "clRed");
    EXPECT_EQ(ColorToString(0x123456), "$00123456");
}

TEST(Font, AssignCopiesEveryValue) {
    TFont a, b;
    a.SetName("Courier New");
    a.SetSize(14);
    a.SetStyle({TFontStyle::fsBold, TFontStyle::fsUnderline});
    a.SetColor(clMaroon);
    b.Assign(&a);
    EXPECT_TRUE(b == a);
    TPersistent other;
    b.Assign(&other);
    EXPECT_TRUE(b == a);
}

TEST(CodePage, ConvertsUtf8AndReplacesWhatIsMissing) {
    EXPECT_EQ(Utf8ToCodePage("Müller Zoë", 1252), "M\xFCller Zo\xEB");
    // Each ideograph becomes one question mark, not one per UTF-8 byte, and the euro sign has a
    // place of its own at 0x80.
    EXPECT_EQ(Utf8ToCodePage("東京 €", 1252), "?? \x80");
    EXPECT_EQ(Utf8ToCodePage("Łukasz", 1250), "\xA3ukasz");
    EXPECT_EQ(Utf8ToCodePage("plain", 1252), "plain");
    EXPECT_EQ(Utf8ToCodePage("Zoë", CP_UTF8), "Zoë");
    EXPECT_THROW(Utf8ToCodePage("é", 99999), EConvertError);
}

TEST(Shell, VerbsStartTheDesktopProgramsWithTheFileAsOneArgument) {
    std::vector<std::vector<std::string>> started;
    SetShellRunner([&](const std::vector<std::string>& argv) { started.push_back(argv); });
    ShellExecute("open", "/tmp/a b;rm -rf x.csv");
    ShellExecute("print", "-report.txt");
    // The runner holds a reference to the local vector, so it must be gone before the test
    // returns.
    SetShellRunner(nullptr);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", "/tmp/a b;rm -rf x.csv"}));
    EXPECT_EQ(started[1], (std::vector<std::string>{"lp", "--", "-report.txt"}));
}
