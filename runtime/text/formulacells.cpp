/*
 * Judges by the first character alone whether a spreadsheet would run a text, and quotes such a
 * text in place.
 */
#include "mzexport/text/formulacells.h"

namespace mz {

bool StartsLikeFormula(std::string_view Text) {
    if (Text.empty()) return false;
    switch (Text.front()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return true;
        default:
            return false;
    }
}

void NeutralizeFormula(std::string& Text) {
    // A second call changes nothing, as a leading apostrophe is not in the switch.
    if (StartsLikeFormula(Text)) Text.insert(Text.begin(), '\'');
}

bool IsTextField(const TField* Field) {
    return dynamic_cast<const TStringField*>(Field) != nullptr || dynamic_cast<const TMemoField*>(Field) != nullptr;
}

}  // namespace mz
