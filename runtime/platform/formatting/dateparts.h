// A date-time value broken into its calendar fields, shared by the calendar functions
// and the date-time formatter.
#pragma once

namespace mz::fmtutil {

// The value in whole milliseconds (half a millisecond rounds away from zero); the day is
// the integer part toward zero and the time of day its absolute remainder.
struct DateTimeParts {
    int Year = 0, Month = 0, Day = 0, DayOfWeek = 0;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

DateTimeParts DecodeAll(double V);

}  // namespace mz::fmtutil
