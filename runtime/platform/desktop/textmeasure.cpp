/*
 * Measures the pixel width of text by adding up glyph advances, each rounded to whole pixels on
 * its own. A request resolves the font through fontconfig, opens the face with FreeType and scales
 * its unscaled advances to the pixel size. Resolutions, faces and advances are cached in a single
 * measurer whose mutex covers each request. When no face can be opened, the width comes from the
 * built-in Arial tables, which need neither library nor the lock.
 */
#include "mzexport/platform/desktop/textmeasure.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <fontconfig/fontconfig.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "mzexport/platform/formatting/strutils.h"

namespace mz {

namespace {

// Advance widths of Arial in units of 1/2048 em for the characters 32 to 126 (those of
// Liberation Sans, which is metric-compatible with it).
constexpr std::array<std::uint16_t, 95> ArialRegular = {
    569,  569,  727,  1139, 1139, 1821, 1366, 391,  682,  682,  797,  1196, 569,  682,  569,  569,  1139, 1139, 1139,
    1139, 1139, 1139, 1139, 1139, 1139, 1139, 569,  569,  1196, 1196, 1196, 1139, 2079, 1366, 1366, 1479, 1479, 1366,
    1251, 1593, 1479, 569,  1024, 1366, 1139, 1706, 1479, 1593, 1366, 1593, 1479, 1366, 1251, 1479, 1366, 1933, 1366,
    1366, 1251, 569,  569,  569,  961,  1139, 682,  1139, 1139, 1024, 1139, 1139, 569,  1139, 1139, 455,  455,  1024,
    455,  1706, 1139, 1139, 1139, 1139, 682,  1024, 569,  1139, 1024, 1479, 1024, 1024, 1024, 684,  532,  684,  1196,
};
constexpr std::array<std::uint16_t, 95> ArialBold = {
    569,  682,  971,  1139, 1139, 1821, 1479, 487,  682,  682,  797,  1196, 569,  682,  569,  569,  1139, 1139, 1139,
    1139, 1139, 1139, 1139, 1139, 1139, 1139, 682,  682,  1196, 1196, 1196, 1251, 1997, 1479, 1479, 1479, 1479, 1366,
    1251, 1593, 1479, 569,  1139, 1479, 1251, 1706, 1479, 1593, 1366, 1593, 1479, 1366, 1251, 1479, 1366, 1933, 1366,
    1366, 1251, 682,  569,  682,  1196, 1139, 682,  1139, 1251, 1139, 1251, 1139, 682,  1251, 1251, 569,  569,  1139,
    569,  1821, 1251, 1251, 1251, 1251, 797,  1139, 682,  1251, 1139, 1593, 1139, 1139, 1024, 797,  573,  797,  1196,
};
constexpr int EstimateUnitsPerEm = 2048;
constexpr int EstimateOtherWidth = 1139;  // a digit

// Next code point of UTF-8 text; a byte that does not start a valid sequence stands for
// itself (as a Latin-1 character).
char32_t NextCodePoint(std::string_view S, std::size_t& I) {
    auto b = static_cast<unsigned char>(S[I]);
    // The lead byte's high bits give the length; 0 marks a byte that cannot start a sequence.
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len <= 1 || I + static_cast<std::size_t>(len) > S.size()) {
        ++I;
        return b;
    }
    // Keeps the payload bits of the lead byte. For C3 A9 the length is 2, the mask 1F leaves 3,
    // and the next byte makes it (3 << 6) | 29 hex = U+00E9.
    char32_t cp = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(S[I + static_cast<std::size_t>(k)]);
        if ((c & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so decoding resumes at the byte right after it.
            ++I;
            return b;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    I += static_cast<std::size_t>(len);
    return cp;
}

// One glyph advance in pixels: Units of an em of UnitsPerEm at Ppem pixels, rounded half up.
int ScaleAdvance(std::int64_t Units, int Ppem, int UnitsPerEm) {
    // Doubling both sides keeps the rounding in integers: 1139 units at 13 pixels of a 2048 em
    // give (29614 + 2048) / 4096 = 7, for an exact 7.23. UnitsPerEm must not be zero.
    return static_cast<int>((Units * Ppem * 2 + UnitsPerEm) / (2 * static_cast<std::int64_t>(UnitsPerEm)));
}

// An open FreeType face with the advance widths read from it so far (font units).
struct TFace {
    FT_Face Face = nullptr;
    bool Symbol = false;  // symbol fonts map characters at U+F000 + code
    // -1 marks a width not read yet; 0 is a valid cached width.
    std::array<int, 128> Ascii{};
    std::unordered_map<char32_t, int> Other;

    TFace() { Ascii.fill(-1); }
    ~TFace() {
        if (Face) FT_Done_Face(Face);
    }
    TFace(const TFace&) = delete;
    TFace& operator=(const TFace&) = delete;

    // Returns the width in font units, which do not depend on the size, so one cache serves all
    // sizes of the face. It changes the caches and therefore runs under the measurer's lock.
    int Advance(char32_t Cp) {
        if (Cp < 128 && Ascii[Cp] >= 0) return Ascii[Cp];
        if (Cp >= 128) {
            auto it = Other.find(Cp);
            if (it != Other.end()) return it->second;
        }
        FT_UInt glyph = FT_Get_Char_Index(Face, Symbol ? 0xF000 + Cp : Cp);
        // Some symbol fonts may map the plain code instead. If that fails too, glyph 0, the font's
        // missing-glyph shape, supplies the width.
        if (glyph == 0 && Symbol) glyph = FT_Get_Char_Index(Face, Cp);
        FT_Fixed adv = 0;
        // A failed read counts as zero width and is cached like any other.
        if (FT_Get_Advance(Face, glyph, FT_LOAD_NO_SCALE, &adv) != 0) adv = 0;
        int units = static_cast<int>(adv);
        if (Cp < 128) {
            Ascii[Cp] = units;
        } else {
            if (Other.size() >= 4096) Other.clear();  // keep the cache bounded
            Other.emplace(Cp, units);
        }
        return units;
    }
};

struct TResolution {
    TResolvedFont Info;
    std::shared_ptr<TFace> Face;  // null when nothing could be opened
};

class TMeasurer {
public:
    static TMeasurer& Instance() {
        static TMeasurer m;
        return m;
    }

    ~TMeasurer() {
        // Both maps share ownership of the faces, and these must be closed before
        // FT_Done_FreeType, which would free them itself and leave TFace closing them a second
        // time.
        FResolved.clear();
        FFaces.clear();
        if (FConfig) FcConfigDestroy(FConfig);
        if (FLibrary) FT_Done_FreeType(FLibrary);
    }

    int Width(const TFont& Font, std::string_view Text) {
        // Held to the end because r refers into FResolved, which another thread's Resolve could
        // clear.
        std::lock_guard<std::mutex> lock(FMutex);
        const TResolution& r = Resolve(Font);
        if (!r.Face) return EstimateTextWidth(Font, Text);
        const int ppem = FontPixelSize(Font.Size());
        const int upem = r.Face->Face->units_per_EM;
        // Fontconfig asks for artificial bold when the matched font has no bold face of its own;
        // each character then counts one pixel more.
        const int extra = r.Info.Embolden ? 1 : 0;
        int width = 0;
        for (std::size_t i = 0; i < Text.size();) {
            char32_t cp = NextCodePoint(Text, i);
            width += ScaleAdvance(r.Face->Advance(cp), ppem, upem) + extra;
        }
        return width;
    }

    TResolvedFont Info(const TFont& Font) {
        std::lock_guard<std::mutex> lock(FMutex);
        return Resolve(Font).Info;
    }

private:
    TMeasurer() {
        // A failure here or a null FConfig is not an error: Lookup then returns no face and widths
        // are estimated.
        if (FT_Init_FreeType(&FLibrary) != 0) FLibrary = nullptr;
        FConfig = FcInitLoadConfigAndFonts();
    }

    // The size is not part of the key, as faces and advances do not depend on it. Failed lookups
    // are cached too, so a missing font is not searched for on every call. The reference is valid
    // until the next Resolve.
    const TResolution& Resolve(const TFont& Font) {
        const bool bold = Font.Style().Contains(TFontStyle::fsBold);
        const bool italic = Font.Style().Contains(TFontStyle::fsItalic);
        std::string key = UpperCase(Font.Name());
        key.push_back('\0');
        key.push_back(bold ? 'B' : '-');
        key.push_back(italic ? 'I' : '-');
        auto it = FResolved.find(key);
        if (it != FResolved.end()) return it->second;
        if (FResolved.size() >= 64) FResolved.clear();  // bounded: fonts are few in practice
        return FResolved.emplace(key, Lookup(Font.Name(), bold, italic)).first->second;
    }

    TResolution Lookup(const std::string& Name, bool Bold, bool Italic) {
        TResolution r;
        if (!FConfig || !FLibrary) return r;
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return r;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Name.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Fontconfig expects both substitutions before FcFontMatch: first the configuration's
        // rules, such as family aliases, then defaults for what is still unset.
        FcConfigSubstitute(FConfig, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(FConfig, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return r;
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        int index = 0;
        FcBool embolden = FcFalse;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            // The strings belong to match, so they are copied before it is destroyed.
            r.Info.File = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
            if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
                r.Info.Family = reinterpret_cast<const char*>(family);
            if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) != FcResultMatch) embolden = FcFalse;
        }
        FcPatternDestroy(match);
        if (r.Info.File.empty()) return r;
        r.Info.Index = index;
        r.Info.Embolden = embolden == FcTrue;
        r.Face = OpenFace(r.Info.File, index);
        r.Info.Found = r.Face != nullptr;
        // Drops file and family again, so that the result does not name a font that could not be
        // opened.
        if (!r.Info.Found) r.Info = TResolvedFont{};
        return r;
    }

    std::shared_ptr<TFace> OpenFace(const std::string& File, int Index) {
        // The index is part of the key because one file, such as a TTC collection, can hold
        // several faces.
        std::string key = File + '\0' + std::to_string(Index);
        auto it = FFaces.find(key);
        if (it != FFaces.end()) return it->second;
        auto face = std::make_shared<TFace>();
        if (FT_New_Face(FLibrary, File.c_str(), Index, &face->Face) != 0) {
            face->Face = nullptr;
            return nullptr;
        }
        // Bitmap-only fonts have no scalable advances, and a zero em would be a zero divisor in
        // ScaleAdvance. The face is closed by its TFace when the pointer goes out of scope.
        if (!FT_IS_SCALABLE(face->Face) || face->Face->units_per_EM == 0) return nullptr;
        // FreeType selects a Unicode character map on opening if the font has one; the symbol map
        // is tried only when none was selected.
        if (!face->Face->charmap && FT_Select_Charmap(face->Face, FT_ENCODING_MS_SYMBOL) == 0) face->Symbol = true;
        if (FFaces.size() >= 16) FFaces.clear();  // faces still in use stay alive through FResolved
        FFaces.emplace(key, face);
        return face;
    }

    std::mutex FMutex;
    FT_Library FLibrary = nullptr;
    FcConfig* FConfig = nullptr;
    std::map<std::string, std::shared_ptr<TFace>> FFaces;
    std::map<std::string, TResolution> FResolved;
};

}  // namespace

int FontPixelSize(int Size) {
    // The sign is dropped, so -10 and 10 give the same result; widening first keeps the smallest
    // int from overflowing.
    std::int64_t points = std::llabs(static_cast<long long>(Size));
    // Points times pixels per inch over 72, rounded half up. At 96 pixels per inch, 11 points
    // would give (2112 + 72) / 144 = 15, for an exact 14.67.
    return static_cast<int>((points * ScreenPixelsPerInch * 2 + 72) / 144);
}

int EstimateTextWidth(const TFont& Font, std::string_view Text) {
    const auto& table = Font.Style().Contains(TFontStyle::fsBold) ? ArialBold : ArialRegular;
    const int ppem = FontPixelSize(Font.Size());
    int width = 0;
    for (std::size_t i = 0; i < Text.size();) {
        char32_t cp = NextCodePoint(Text, i);
        // Control characters have no width, and the tables start at the space: "A" is 65 - 32 =
        // entry 33, 1366 units in the regular table, or 9 pixels at 13 pixels per em. Characters
        // from 128 up count as a digit.
        int units = cp < 32 || cp == 127 ? 0 : cp < 127 ? table[cp - 32] : EstimateOtherWidth;
        width += ScaleAdvance(units, ppem, EstimateUnitsPerEm);
    }
    return width;
}

int TextWidth(const TFont& Font, std::string_view Text) { return TMeasurer::Instance().Width(Font, Text); }

TResolvedFont ResolveFont(const TFont& Font) { return TMeasurer::Instance().Info(Font); }

}  // namespace mz
