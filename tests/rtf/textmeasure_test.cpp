// Text measurement: widths from the fonts that fontconfig resolves, checked against the
// advance widths that fontTools reads from the same font files.
#include <gtest/gtest.h>

#include "mzexport/platform/desktop/textmeasure.h"
#include "rtftest.h"

using namespace mz;
using rtftest::FontToolsWidth;
using rtftest::MakeFont;

namespace {

TEST(TextMeasure, PixelSizeAtScreenResolution) {
    // Points times 96/72, rounded to the nearest pixel, with the sign dropped: 8 gives 10.67 and
    // so 11, and -10 gives 13. FontToolsWidth takes its pixel size from the same function, so a
    // wrong size would not show up in the width comparison below.
    const std::pair<int, int> cases[] = {{8, 11},  {9, 12},  {10, 13},  {11, 15}, {12, 16},
                                         {14, 19}, {72, 96}, {-10, 13}, {0, 0},   {1, 1}};
    for (auto [points, pixels] : cases) EXPECT_EQ(FontPixelSize(points), pixels) << points;
}

TEST(TextMeasure, WidthsMatchTheInstalledFonts) {
    const TFontStyles bold{TFontStyle::fsBold};
    const TFontStyles italic{TFontStyle::fsItalic};
    const TFontStyles boldItalic{TFontStyle::fsBold, TFontStyle::fsItalic};
    std::vector<std::unique_ptr<TFont>> fonts;
    fonts.push_back(MakeFont("Arial", 10));
    fonts.push_back(MakeFont("Arial", 10, bold));
    fonts.push_back(MakeFont("arial", 9, italic));
    fonts.push_back(MakeFont("Times New Roman", 12, boldItalic));
    fonts.push_back(MakeFont("Courier New", 11));
    // FontToolsWidth looks at bold and italic only, so underline and strikeout must not change the
    // width. The unknown family after it has to resolve to the same substitute that fc-match
    // names.
    fonts.push_back(MakeFont("Arial", 10, TFontStyles{TFontStyle::fsUnderline, TFontStyle::fsStrikeOut}));
    fonts.push_back(MakeFont("No Such Font Family", 10));
    // For a character the face lacks, the reference uses the advance of the font's first glyph,
    // and TextWidth has to agree.
    const std::vector<std::string> texts = {
        "", "ID", "NAME", "W", "customer_since", "M\xC3\xBCller \xE2\x82\xAC", "a\tb", "\xE6\x97\xA5\xE6\x9C\xAC"};
    for (const auto& f : fonts)
        for (const auto& t : texts)
            EXPECT_EQ(TextWidth(*f, t), FontToolsWidth(*f, t)) << f->Name() << " " << f->Size() << " '" << t << "'";
}

TEST(TextMeasure, ResolvesArialToAnInstalledFace) {
    TResolvedFont r = ResolveFont(*MakeFont("Arial", 10));
    ASSERT_TRUE(r.Found) << "no font found for Arial: is fonts-liberation2 installed?";
    EXPECT_FALSE(r.Family.empty());
    mztest::RunResult m = mztest::Run({"fc-match", "-f", "%{file}", "Arial:weight=regular:slant=roman:scalable=true"});
    EXPECT_EQ(r.File, m.Out);
    TResolvedFont b = ResolveFont(*MakeFont("ARIAL", 30, TFontStyles{TFontStyle::fsBold}));
    EXPECT_TRUE(b.Found);
    // Bold must come from a font file of its own. With Embolden set, the regular face would be
    // thickened instead and each character would be a pixel wider in the reference.
    EXPECT_NE(b.File, r.File);
    EXPECT_FALSE(b.Embolden);
}

// The estimate carries Arial's widths, which the metric-compatible installed face shares.
TEST(TextMeasure, EstimateMatchesArialForPrintableAscii) {
    std::string ascii;
    // Covers 32 to 126. The loop ends when c reaches 127, which still fits a signed char.
    for (char c = 32; c < 127; ++c) ascii.push_back(c);
    for (int size : {8, 10, 13, 20})
        for (TFontStyles style : {TFontStyles{}, TFontStyles{TFontStyle::fsBold}, TFontStyles{TFontStyle::fsItalic}}) {
            auto f = MakeFont("Arial", size, style);
            for (char c : ascii) {
                std::string s(1, c);
                ASSERT_EQ(EstimateTextWidth(*f, s), TextWidth(*f, s)) << size << " '" << c << "'";
            }
        }
}

TEST(TextMeasure, EstimateOfOtherCharacters) {
    auto f = MakeFont("Anything", 10);
    const int digit = EstimateTextWidth(*f, "0");
    EXPECT_EQ(digit, 7);  // 1139/2048 em at 13 pixels
    // Two characters of two and three bytes count as one digit width each, 14 pixels together, not
    // 35 for five bytes.
    EXPECT_EQ(EstimateTextWidth(*f, "\xC3\xA9\xE6\x97\xA5"), 2 * digit);
    EXPECT_EQ(EstimateTextWidth(*f, "\r\n\t\x7F"), 0);
    EXPECT_EQ(EstimateTextWidth(*f, "\xE9"), digit);  // a stray byte counts as a character
    EXPECT_EQ(EstimateTextWidth(*f, ""), 0);
}

}  // namespace
