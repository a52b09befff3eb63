/*
 * Maps a template value to its colour record or its identifier, using the enumerator's ordinal as
 * an array index.
 */
#include "mzexport/html/templates.h"

#include <array>

namespace mz {

const RHTMLTemplate* TemplateRecord(THTMLTemplate Template) {
    // Entries follow the enumerator order: ordinal 5, htMS_Money, yields RhtMS_Money.
    static constexpr std::array<const RHTMLTemplate*, HTMLTemplateCount> records = {
        nullptr,      &RhtBW,    &RhtClassic, &RhtColorFul, &RhtGray,
        &RhtMS_Money, &RhtMurky, &RhtOlive,   &RhtPlain,    &RhtSimple};
    auto i = static_cast<std::size_t>(Template);
    return i < records.size() ? records[i] : nullptr;
}

std::string_view TemplateIdentifier(THTMLTemplate Template) { return EnumIdentifier(Template); }

}  // namespace mz
