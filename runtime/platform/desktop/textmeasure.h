// Text measurement in screen pixels, in place of a screen device context: the width of
// a text drawn in a font (name, size in points, style) at 96 dots per inch.
//
// The font file is the one that fontconfig resolves for the font's name and style (Arial
// resolves to a metric-compatible face such as Liberation Sans); FreeType reads its
// advance widths. Each character advances by its glyph's advance width scaled to the
// font's pixel size and rounded to whole pixels, as a screen renderer places glyphs; no
// kerning is applied. A bold face that fontconfig can only simulate adds one pixel per
// character. When no font file can be found at all, a built-in estimate is used instead
// (EstimateTextWidth) rather than failing.
//
// Resolved faces and the advance widths read from them are cached per process; the
// caches are bounded. All functions may be called from any thread.
#pragma once

#include <string>
#include <string_view>

#include "mzexport/api.h"
#include "mzexport/platform/components/fonts.h"

namespace mz {

inline constexpr int ScreenPixelsPerInch = 96;

// The pixel size (em height) of a font of Size points on the screen: |Size| × 96 / 72,
// rounded to the nearest whole pixel (10 points give 13 pixels).
MZEXPORT_API int FontPixelSize(int Size);

// The width in pixels of Text (UTF-8) drawn in Font at 96 dots per inch.
MZEXPORT_API int TextWidth(const TFont& Font, std::string_view Text);

// The built-in estimate used when no font file can be found: the advance widths of Arial
// (regular, or bold when the font is bold; italic widths equal upright ones) for the
// printable ASCII characters, the width of a digit for every character above 127, and
// nothing for control characters, scaled and rounded per character like TextWidth.
MZEXPORT_API int EstimateTextWidth(const TFont& Font, std::string_view Text);

// What a font resolves to: the font file and face index that TextWidth measures with,
// or Found false when none could be found (TextWidth then estimates).
struct MZEXPORT_API TResolvedFont {
    bool Found = false;
    std::string File;
    int Index = 0;
    std::string Family;     // family name of the face
    bool Embolden = false;  // bold requested, but only a lighter face exists
};
MZEXPORT_API TResolvedFont ResolveFont(const TFont& Font);

}  // namespace mz
