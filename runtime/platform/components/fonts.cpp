/*
 * Gives fonts copying, comparison and a property table, with the table also driving Assign.
 */
#include "mzexport/platform/components/fonts.h"

#include <cstdint>

#include "mzexport/platform/components/properties.h"

namespace mz {

// Copies every published property (the table is in the order the values are copied).
void TFont::Assign(const TPersistent* Source) { AssignFromTable(*this, Source); }

bool TFont::operator==(const TFont& Other) const {
    // Compares the stored values as they are; a new field must be added here and to the table
    // below, or it is neither compared nor copied.
    return FName == Other.FName && FSize == Other.FSize && FStyle == Other.FStyle && FColor == Other.FColor;
}

const TPropertyTable& TFont::PublishedProperties() const {
    // Built on the first call and then shared by all fonts, since it holds member pointers and not
    // values.
    static const TPropertyTable table = [] {
        TPropertyTable t;
        TPropertyBuilder<TFont>(t)
            .Color("Color", &TFont::Color, &TFont::SetColor)
            .String("Name", &TFont::Name, &TFont::SetName)
            .Integer("Size", &TFont::Size, &TFont::SetSize)
            .Set("Style", &TFont::Style, &TFont::SetStyle);
        return t;
    }();
    return table;
}

}  // namespace mz
