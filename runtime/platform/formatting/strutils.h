// String helpers with the framework's semantics.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "mzexport/api.h"

namespace mz {

// Trims leading and trailing characters <= ' ' (blanks and control characters).
MZEXPORT_API std::string Trim(std::string_view S);
MZEXPORT_API std::string TrimLeft(std::string_view S);
MZEXPORT_API std::string TrimRight(std::string_view S);
MZEXPORT_API std::string UpperCase(std::string_view S);  // a-z only
MZEXPORT_API std::string LowerCase(std::string_view S);  // A-Z only
// <0, 0, >0 comparing after turning a-z into A-Z.
MZEXPORT_API int CompareText(std::string_view A, std::string_view B);
MZEXPORT_API bool SameText(std::string_view A, std::string_view B);
// Locale-aware case-insensitive equality (UTF-8 letters of any script fold), with ICU's
// full case folding ("STRASSE" equals "straße").
MZEXPORT_API bool AnsiSameText(std::string_view A, std::string_view B);
// Number of characters (code points) of a UTF-8 string.
MZEXPORT_API std::size_t Utf8Length(std::string_view S);

}  // namespace mz
