// The one place that turns the library's UTF-8 text into RTF.
//
// An RTF document that says \ansi is 7-bit text: every character above 127 is written as
// \uN (N the UTF-16 code unit as a signed 16-bit number, two escapes for a character
// beyond U+FFFF) followed by one fallback character for readers without Unicode: the
// Windows-1252 byte as \'hh when that code page has the character, "?" otherwise. A byte
// that does not belong to valid UTF-8 is written as \'hh, so legacy text keeps its byte.
#pragma once

#include <string>
#include <string_view>

#include "mzexport/api.h"

namespace mz {

// Appends text as RTF text: "\", "{" and "}" get a backslash in front, a line break
// (CR LF, LF or CR) becomes "\line ", characters above 127 are escaped as above; every
// other ASCII byte is copied unchanged.
MZEXPORT_API void AppendRTFText(std::string& Out, std::string_view Text);
MZEXPORT_API std::string RTFText(std::string_view Text);

// Appends raw RTF (Header and Footer lines, font names): every ASCII byte is copied
// unchanged, only characters above 127 are escaped as above.
MZEXPORT_API void AppendRTFRaw(std::string& Out, std::string_view Raw);
MZEXPORT_API std::string RTFRaw(std::string_view Raw);

}  // namespace mz
