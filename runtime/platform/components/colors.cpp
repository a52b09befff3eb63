/*
 * Resolves system colours to RGB values and converts colours to and from text. A negative TColor
 * stands for a system colour whose low byte indexes the fixed scheme below; other values already
 * are RGB. Both text directions share one name table and fall back to numbers for colours without
 * a name.
 */
#include "mzexport/platform/components/colors.h"

#include <array>
#include <cstdio>
#include <utility>

#include "mzexport/platform/components/strings.h"
#include "mzexport/platform/formatting/integers.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

namespace {

// Red goes in the low byte: RGB(51, 153, 255) is 0xFF9933.
constexpr TColor RGB(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// RGB values of the system colours by index: the desktop's standard light scheme.
constexpr std::array<TColor, 31> SystemColors = {
    RGB(200, 200, 200),  // 0 scroll bar
    RGB(0, 0, 0),        // 1 background
    RGB(153, 180, 209),  // 2 active caption
    RGB(191, 205, 219),  // 3 inactive caption
    RGB(240, 240, 240),  // 4 menu
    RGB(255, 255, 255),  // 5 window
    RGB(100, 100, 100),  // 6 window frame
    RGB(0, 0, 0),        // 7 menu text
    RGB(0, 0, 0),        // 8 window text
    RGB(0, 0, 0),        // 9 caption text
    RGB(180, 180, 180),  // 10 active border
    RGB(244, 247, 252),  // 11 inactive border
    RGB(171, 171, 171),  // 12 application workspace
    RGB(51, 153, 255),   // 13 highlight
    RGB(255, 255, 255),  // 14 highlight text
    RGB(240, 240, 240),  // 15 button face
    RGB(160, 160, 160),  // 16 button shadow
    RGB(109, 109, 109),  // 17 grey text
    RGB(0, 0, 0),        // 18 button text
    RGB(67, 78, 84),     // 19 inactive caption text
    RGB(255, 255, 255),  // 20 button highlight
    RGB(105, 105, 105),  // 21 3D dark shadow
    RGB(227, 227, 227),  // 22 3D light
    RGB(0, 0, 0),        // 23 info text
    RGB(255, 255, 225),  // 24 info background
    RGB(0, 0, 0),        // 25 (unused)
    RGB(0, 102, 204),    // 26 hot light
    RGB(185, 209, 234),  // 27 gradient active caption
    RGB(215, 228, 242),  // 28 gradient inactive caption
    RGB(51, 153, 255),   // 29 menu highlight
    RGB(240, 240, 240),  // 30 menu bar
};

// Both searches run from the top, so if two names share a value, ColorToString returns the earlier
// one while StringToColor accepts either.
const std::array<std::pair<TColor, const char*>, 48> ColorNames = {{
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clLtGray, "clLtGray"},
}};

}  // namespace

TColor ColorToRGB(TColor Color) {
    if (Color < 0) {
        // Only the low byte counts: the bits 0x80000005 give index 5, the white window colour. An
        // index past the table, from 31 to 255, gives black instead of reading outside the array.
        std::uint32_t index = static_cast<std::uint32_t>(Color) & 0xFFu;
        return index < SystemColors.size() ? SystemColors[index] : 0;
    }
    return Color;
}

std::string ColorToString(TColor Color) {
    for (const auto& [c, n] : ColorNames)
        if (c == Color) return n;
    char buf[16];
    // The cast to unsigned makes a negative colour print as its eight-digit bit pattern. The text
    // needs 10 bytes with its terminator, so it fits the buffer.
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<std::uint32_t>(Color));
    return buf;
}

bool StringToColor(const std::string& Text, TColor& Color) {
    std::string t = Trim(Text);
    // Names are tried before numbers. Color is written only on success, so a caller's default
    // survives text that cannot be read.
    for (const auto& [c, n] : ColorNames)
        if (SameText(t, n)) {
            Color = c;
            return true;
        }
    std::int64_t v;
    // Rewrites C-style hexadecimal to the "$" form that ColorToString writes: "0xFF" becomes
    // "$FF". A bare "0x" is left alone.
    if (t.size() > 2 && (t[0] == '0') && (t[1] == 'x' || t[1] == 'X')) t = Prefixed("$", std::string_view(t).substr(2));
    // The range covers both signed and unsigned 32-bit spellings. "-2147483643" and "$80000005"
    // are the same colour, because the cast below keeps just the 32 bits.
    if (!TryStrToInt64(t, v) || v < INT32_MIN || v > static_cast<std::int64_t>(UINT32_MAX)) return false;
    Color = static_cast<TColor>(static_cast<std::uint32_t>(v));
    return true;
}

}  // namespace mz
