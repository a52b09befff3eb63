// The system's 8-bit code page and conversion from the library's UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace mz {

inline constexpr int CP_UTF8 = 65001;

// The code page in which 8-bit text formats are written. UTF-8 (65001) by default; an
// application may set a Windows code page number (1252, 1250, 437 ...).
int SystemCodePage();
void SetSystemCodePage(int CodePage);

// The code page of the single-byte spreadsheet formats (BIFF2 worksheets, DIF), whose
// readers expect a Windows code page: the system code page, or Windows-1252 while that
// is UTF-8.
int SpreadsheetCodePage();

// The iconv name of a Windows code page number ("CP1252", "UTF-8" ...).
std::string CodePageName(int CodePage);

// Converts UTF-8 text to CodePage. A character that the code page lacks becomes
// Replacement. Raises EConvertError for a code page that cannot be loaded.
std::string Utf8ToCodePage(std::string_view Text, int CodePage, char Replacement = '?');

} // namespace mz
