// Text to floating-point, currency, date and time values: EConvertError with the
// framework's messages on bad text.
#pragma once

#include <string_view>

#include "mzexport/api.h"
#include "mzexport/platform/formatting/calendar.h"
#include "mzexport/platform/formatting/formatsettings.h"
#include "mzexport/platform/formatting/numberformat.h"

namespace mz {

// Dates are read in the order of ShortDateFormat's first d/m/y letter, as numbers joined
// by DateSeparator (two numbers: day and month of the current year; a year of at most
// two digits follows TwoDigitYearCenturyWindow); times as h[:n[:s[.z]]] with
// TimeSeparator and DecimalSeparator, with TimeAMString/TimePMString or AM/PM before or
// after. Blanks around the parts are allowed, anything else after them is an error.
MZEXPORT_API double StrToFloat(std::string_view S, const TFormatSettings& FS = DefaultFormatSettings());
MZEXPORT_API bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& FS = DefaultFormatSettings());
MZEXPORT_API Currency StrToCurr(std::string_view S, const TFormatSettings& FS = DefaultFormatSettings());
MZEXPORT_API TDateTime StrToDate(std::string_view S, const TFormatSettings& FS = DefaultFormatSettings());
MZEXPORT_API TDateTime StrToTime(std::string_view S, const TFormatSettings& FS = DefaultFormatSettings());
MZEXPORT_API TDateTime StrToDateTime(std::string_view S, const TFormatSettings& FS = DefaultFormatSettings());

}  // namespace mz
