// Number-format codes of a spreadsheet, translated from the framework's patterns.
//
// The framework and the spreadsheet spell formats differently: minutes are "n" in the
// framework and "m" (next to hours or seconds) in the spreadsheet, "/" and ":" stand for
// the locale's separators in the framework but for themselves in the spreadsheet, "%" is
// plain text in the framework but scales by 100 in the spreadsheet, and letters that
// are plain text in the framework are codes in the spreadsheet. The translations below
// give the spreadsheet a code that shows what the framework's formatter would show.
#pragma once

#include <string>
#include <string_view>

#include "mzexport/api.h"
#include "mzexport/platform/formatting/formatsettings.h"

namespace mz {

// A FormatFloat / FormatCurr pattern ("#,##0.00", "00.00$", "0.0;(0.0)") as a
// spreadsheet number format. An empty pattern gives "General".
MZEXPORT_API std::string ExcelNumberFormat(std::string_view Pattern);

// A FormatDateTime pattern ("yyyy/mm/dd hh:nn:ss", "c", "t am/pm") as a spreadsheet date
// format; the locale's separators and the patterns that "c", "ddddd", "dddddd", "t" and
// "tt" stand for are taken from FS.
MZEXPORT_API std::string ExcelDateTimeFormat(std::string_view Pattern, const TFormatSettings& FS);

}  // namespace mz
