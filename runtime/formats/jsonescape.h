// JSON syntax: the one place where values become JSON text (strings, numbers, dates).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mzexport/api.h"
#include "mzexport/platform/formatting/numberformat.h"

namespace mz {

// Appends S as a JSON string in double quotes: `"` and `\` with a backslash, the control
// characters U+0000 to U+001F as \b \f \n \r \t or \u00XX, DEL as \u007F, U+2028 and
// U+2029 as \u2028 and \u2029 (a JavaScript source cannot hold them raw); every other
// character as it is. A byte that does not begin a valid UTF-8 sequence is written as
// U+FFFD. Returns how many bytes were replaced.
MZEXPORT_API std::size_t AppendJSONString(std::string& Out, std::string_view S);
MZEXPORT_API std::string JSONString(std::string_view S);

// A double as the shortest JSON number that reads back as the same double ("0.1",
// "1e+300", "-0"); NaN and the infinities have no JSON number and are written as the
// strings "NaN", "Infinity" and "-Infinity".
MZEXPORT_API void AppendJSONNumber(std::string& Out, double Value);
MZEXPORT_API void AppendJSONInteger(std::string& Out, std::int64_t Value);
// A fixed-point amount with Scale decimal places (0 to 4; the digits beyond the scale are
// zero in a value of that scale), exactly: 12.50 with scale 2, 7 with scale 0.
MZEXPORT_API void AppendJSONDecimal(std::string& Out, Currency Value, int Scale);

}  // namespace mz
