// Cells that a spreadsheet program runs as a formula when it opens a CSV, DIF or SYLK
// file, or when delimited text is pasted into it: a text that begins with "=", "+", "-"
// or "@", or with a tab or a carriage return. Neutralised as the OWASP advice on CSV
// injection has it, such a text gets a "'" in front: the program shows it as text, and
// the value stays readable. Only text cells (string and memo fields) are neutralised, so
// that numbers, dates and the other values stay what they are.
#pragma once

#include <string>
#include <string_view>

#include "mzexport/api.h"
#include "mzexport/data/db.h"

namespace mz {

// A private header (not installed); its functions are exported for the library's tests.

// Whether a spreadsheet program would take Text for a formula.
MZEXPORT_API bool StartsLikeFormula(std::string_view Text);
// Puts a "'" in front of Text when it starts like a formula.
MZEXPORT_API void NeutralizeFormula(std::string& Text);
// Whether Field holds text: a string field (or a descendant) or a memo.
MZEXPORT_API bool IsTextField(const TField* Field);

}  // namespace mz
