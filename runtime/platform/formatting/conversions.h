// Text to floating-point, currency, date and time values: EConvertError with the
// framework's messages on bad text.
#pragma once

#include <string_view>

#include "mzexport/platform/formatting/calendar.h"
#include "mzexport/platform/formatting/formatsettings.h"
#include "mzexport/platform/formatting/numberformat.h"

namespace mz {

// Dates are read in the order of ShortDateFormat's first d/m/y letter, as numbers joined
// by DateSeparator (two numbers: day and month of the current year; a year of at most
// two digits follows TwoDigitYearCenturyWindow); times as h[:n[:s[.z]]] with
// TimeSeparator and DecimalSeparator, with TimeAMString/TimePMString or AM/PM before or
// after. Blanks around the parts are allowed, anything else after them is an error.
double StrToFloat(std::string_view S, const TFormatSettings& FS = DefaultFormatSettings());
bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& FS = DefaultFormatSettings());
Currency StrToCurr(std::string_view S, const TFormatSettings& FS = DefaultFormatSettings());
TDateTime StrToDate(std::string_view S, const TFormatSettings& FS = DefaultFormatSettings());
TDateTime StrToTime(std::string_view S, const TFormatSettings& FS = DefaultFormatSettings());
TDateTime StrToDateTime(std::string_view S, const TFormatSettings& FS = DefaultFormatSettings());

} // namespace mz
