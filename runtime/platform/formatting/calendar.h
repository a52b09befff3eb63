// Date-time values and their calendar.
#pragma once

#include "mzexport/api.h"

namespace mz {

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

MZEXPORT_API TDateTime EncodeDate(int Year, int Month, int Day);  // EConvertError for an invalid date
MZEXPORT_API TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
MZEXPORT_API bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value);
MZEXPORT_API bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Value);
MZEXPORT_API void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
MZEXPORT_API void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec);
MZEXPORT_API int DayOfWeek(TDateTime Value);  // 1 = Sunday
MZEXPORT_API bool IsLeapYear(int Year);

}  // namespace mz
