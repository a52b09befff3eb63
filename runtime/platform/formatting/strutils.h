// String helpers with the framework's semantics.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mz {

// Trims leading and trailing characters <= ' ' (blanks and control characters).
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);
std::string UpperCase(std::string_view S);  // a-z only
std::string LowerCase(std::string_view S);  // A-Z only
// <0, 0, >0 comparing after turning a-z into A-Z.
int CompareText(std::string_view A, std::string_view B);
bool SameText(std::string_view A, std::string_view B);
// Locale-aware case-insensitive equality (UTF-8 letters of any script fold), with ICU's
// full case folding ("STRASSE" equals "straße").
bool AnsiSameText(std::string_view A, std::string_view B);
// Number of characters (code points) of a UTF-8 string.
std::size_t Utf8Length(std::string_view S);

} // namespace mz
