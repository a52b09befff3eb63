// Fonts: name, size in points, style and colour.
#pragma once

#include <string>

#include "mzexport/api.h"
#include "mzexport/platform/components/colors.h"
#include "mzexport/platform/components/component.h"
#include "mzexport/platform/components/enuminfo.h"
#include "mzexport/platform/components/properties_fwd.h"
#include "mzexport/platform/components/sets.h"

namespace mz {

// The order matters: each value serves as an index into Identifiers below, so a new style must be
// added at the same position in both.
enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;
template <>
struct TEnumInfo<TFontStyle> {
    // EnumTypeName and SetTypeName return these two names, for a single style and for the whole
    // set.
    static constexpr std::string_view TypeName = "TFontStyle";
    static constexpr std::string_view SetTypeName = "TFontStyles";
    static constexpr std::array<std::string_view, 4> Identifiers{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
};

// A plain value holder: setters store what they are given and notify nobody. Copying goes through
// Assign, because TObject deletes the copy constructor and copy assignment.
class MZEXPORT_API TFont : public TPersistent, public IPublished {
public:
    TFont() = default;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    int Size() const { return FSize; }  // points
    // No range check: zero and negative sizes are kept as given.
    void SetSize(int Value) { FSize = Value; }
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value) { FStyle = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }

    void Assign(const TPersistent* Source) override;
    bool operator==(const TFont& Other) const;
    const TPropertyTable& PublishedProperties() const override;

private:
    // These defaults describe a font nobody has set: Arial, 10 points, in the window text colour.
    std::string FName = "Arial";
    int FSize = 10;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
};

}  // namespace mz
