// The built-in colour templates of the HTML export.
#pragma once

#include <string_view>

#include "mzexport/api.h"
#include "mzexport/platform/components/colors.h"
#include "mzexport/platform/components/enuminfo.h"

namespace mz {

// The colour template of an HTML export; htCustom selects none.
enum class THTMLTemplate : unsigned char {
    htCustom,
    htBW,
    htClassic,
    htColorFul,
    htGray,
    htMS_Money,
    htMurky,
    htOlive,
    htPlain,
    htSimple
};
inline constexpr int HTMLTemplateCount = 10;
template <>
struct TEnumInfo<THTMLTemplate> {
    static constexpr std::string_view TypeName = "THTMLTemplate";
    static constexpr std::array<std::string_view, 10> Identifiers{"htCustom", "htBW",       "htClassic", "htColorFul",
                                                                  "htGray",   "htMS_Money", "htMurky",   "htOlive",
                                                                  "htPlain",  "htSimple"};
};

// The values a template sets: five page values, the text font's name and five table
// colours. Colours are TColor values (red in the low byte).
struct MZEXPORT_API RHTMLTemplate {
    TColor BackgroundColor;
    TColor LinkColor;
    TColor VLinkColor;
    TColor ALinkColor;
    TColor TextColor;
    std::string_view FontName;
    TColor HeadersRowBgColor;
    TColor HeadersRowFontColor;
    TColor TableBgColor;
    TColor TableFontColor;
    TColor OddRowBgColor;
};

inline constexpr RHTMLTemplate RhtBW{0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x000000, "Arial",
                                     0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xF3F3F3};
inline constexpr RHTMLTemplate RhtClassic{0x993333, 0x7DEF69, 0xFF00FF, 0x00FF00, 0xFFFFFF, "Arial",
                                          0x0000FF, 0xFFFFFF, 0xEC7A00, 0xFFFFFF, 0xCE6B00};
inline constexpr RHTMLTemplate RhtColorFul{0x669933, 0xCC6600, 0xC13F92, 0xFF0000, 0xFFFFFF, "Arial",
                                           0x3300CC, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x00F1FA};
inline constexpr RHTMLTemplate RhtGray{0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x000000, "Arial",
                                       0x808080, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xEEEEEE};
inline constexpr RHTMLTemplate RhtMS_Money{0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x000000, "Arial",
                                           0xB5C6CE, 0x000000, 0xDEE7DE, 0x000000, 0xF0FBFF};
inline constexpr RHTMLTemplate RhtMurky{0x767631, 0x60E7FF, 0x39CCCC, 0x00FFFF, 0xFFFFFF, "Arial",
                                        0x93933A, 0xFFFFFF, 0x626227, 0x60E7FF, 0x007836};
inline constexpr RHTMLTemplate RhtOlive{0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x5F605F, "Arial",
                                        0x90C8CF, 0x000000, 0xFFFFFF, 0x5F605F, 0xCFFFFF};
inline constexpr RHTMLTemplate RhtPlain{0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x000000, "Arial",
                                        0xE68F06, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xD9FCFF};
inline constexpr RHTMLTemplate RhtSimple{0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x804000, "Arial",
                                         0x996633, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xCFFFFF};

// The record a template selects; nullptr for htCustom (and for a value out of range).
MZEXPORT_API const RHTMLTemplate* TemplateRecord(THTMLTemplate Template);

// The identifiers of the template values, by ordinal ("htCustom" ... "htSimple").
MZEXPORT_API std::string_view TemplateIdentifier(THTMLTemplate Template);

}  // namespace mz
