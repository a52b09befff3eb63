#include "mzexport/platform/components/fonts.h"

#include <cstdint>

#include "mzexport/platform/components/properties.h"

namespace mz {

void TFont::Assign(const TPersistent* Source) {
    if (auto* f = dynamic_cast<const TFont*>(Source)) {
        FName = f->FName;
        FSize = f->FSize;
        FStyle = f->FStyle;
        FColor = f->FColor;
    }
}

bool TFont::operator==(const TFont& Other) const {
    return FName == Other.FName && FSize == Other.FSize && FStyle == Other.FStyle && FColor == Other.FColor;
}

const TPropertyTable& TFont::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        TPropertyBuilder<TFont>(t)
            .Color("Color", [](const TFont& f) { return f.Color(); }, [](TFont& f, TColor c) { f.SetColor(c); })
            .String("Name", [](const TFont& f) { return f.Name(); },
                    [](TFont& f, const std::string& v) { f.SetName(v); })
            .Integer("Size", [](const TFont& f) { return f.Size(); },
                     [](TFont& f, std::int64_t v) { f.SetSize(static_cast<int>(v)); })
            .Set("Style", "TFontStyles", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"},
                 [](const TFont& f) { return f.Style().Bits(); },
                 [](TFont& f, std::uint64_t b) { f.SetStyle(TFontStyles::FromBits(b)); });
        return t;
    }();
    return table;
}

}  // namespace mz
