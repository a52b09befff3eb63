// Code pages: the system's 8-bit code page, the code pages text can be written in, and
// conversion from the library's UTF-8 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "mzexport/api.h"

namespace mz {

inline constexpr int CP_UTF8 = 65001;

// The code page in which 8-bit text formats are written. UTF-8 (65001) by default; an
// application may set a Windows code page number (1252, 1250, 437 ...). It is the default
// of every component's own CodePage setting.
MZEXPORT_API int SystemCodePage();
MZEXPORT_API void SetSystemCodePage(int CodePage);

// The code page of the single-byte spreadsheet and table formats (BIFF2 worksheets, DIF,
// dBase), whose readers expect a Windows code page: Setting when it is not 0, otherwise
// the system code page, or Windows-1252 while that is UTF-8.
MZEXPORT_API int SpreadsheetCodePage(int Setting = 0);

enum class TCodePageKind {
    ckSingleByte,  // one byte per character (Windows, DOS, ISO-8859, KOI8, Mac code pages)
    ckDoubleByte,  // one or two bytes per character (932, 936, 949, 950)
    ckUtf8,
    ckUtf16,
};

struct MZEXPORT_API TCodePageInfo {
    int CodePage;
    const char* Name;  // the converter's name ("CP1251", "UTF-8" ...)
    TCodePageKind Kind;
    // A letter may become two bytes, the letter and a combining mark (1255, 1258).
    bool Combining = false;
};

// The code pages that text can be written in (all of them keep ASCII as it is); nullptr
// for any other number.
MZEXPORT_API const TCodePageInfo* FindCodePage(int CodePage);

// Raises EConvertError naming the code page when Format ("an Excel worksheet", "a dBase
// table" ...) cannot be written in it: a number that is not a known code page, UTF-16,
// UTF-8 unless AllowUtf8, or a code page whose converter cannot be loaded.
MZEXPORT_API void CheckCodePage(int CodePage, const std::string& Format, bool AllowUtf8);

// The converter's name of a Windows code page number ("CP1252", "UTF-8" ...).
MZEXPORT_API std::string CodePageName(int CodePage);

// Converts UTF-8 text to CodePage. A character that the code page lacks (or a broken
// UTF-8 sequence) becomes Replacement; Replaced, when given, receives how many did.
// Raises EConvertError for a code page that cannot be loaded.
MZEXPORT_API std::string Utf8ToCodePage(std::string_view Text, int CodePage, char Replacement = '?',
                                        std::size_t* Replaced = nullptr);
// The same, appended to Out; returns how many characters were replaced.
MZEXPORT_API std::size_t AppendUtf8ToCodePage(std::string_view Text, int CodePage, std::string& Out,
                                              char Replacement = '?');

// Utf8ToCodePage cut to at most MaxBytes bytes, never inside a character (in a double-byte
// code page the result may be a byte shorter). Replaced counts only what is kept.
MZEXPORT_API std::string Utf8ToCodePageFitted(std::string_view Text, int CodePage, std::size_t MaxBytes,
                                              std::size_t* Replaced = nullptr);

}  // namespace mz
