// The calendar of date-time values: days since 1899-12-30, proleptic Gregorian, from
// 0001-01-01 to 9999-12-31.
#include "mzexport/platform/formatting/calendar.h"

#include <cmath>
#include <cstdint>

#include "mzexport/platform/formatting/dateparts.h"
#include "mzexport/platform/formatting/formathelpers.h"

namespace mz {

using namespace fmtutil;

namespace {

constexpr std::int64_t kMSecsPerDay = 86400000;
constexpr int kDateDelta = 693594;       // days from 0001-01-01 to 1899-12-30, plus one
constexpr int kMaxDateSerial = 2958465;  // 9999-12-31
constexpr int kMinDateSerial = -693593;  // 0001-01-01

// Days since 1970-01-01 of a valid proleptic Gregorian date from 0001-01-01 on (32-bit
// steps).
std::int64_t DaysFromCivil(int Year, unsigned M, unsigned D) {
    // January and February count as the end of the previous year, so a leap day is the last day of
    // its counting year. For 2000-01-01, Y is 1999.
    const auto Y = static_cast<std::uint32_t>(Year) - (M <= 2);
    const std::uint32_t Era = Y / 400;
    const std::uint32_t Yoe = Y - Era * 400;
    // Days since 1 March; (153 * m + 2) / 5 gives the days before month m, with March as 0. For
    // 2000-01-01, m is 10 and Doy 306, so Doe is 146037, and with Era 4 the result is 10957.
    const std::uint32_t Doy = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
    const std::uint32_t Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
    return static_cast<std::int64_t>(Era * 146097 + Doe) - 719468;
}

// Days since 1970-01-01 of a date from 0001-01-01 on (so that the day count from
// 0000-03-01 is never negative and all steps fit 32 bits).
void CivilFromDays(std::int64_t Days, int& Y, int& M, int& D) {
    const auto Z = static_cast<std::uint32_t>(Days + 719468);
    const std::uint32_t Era = Z / 146097;
    const std::uint32_t Doe = Z - Era * 146097;
    // Takes out the leap days counted so far, so that dividing by 365 gives the year within the
    // 400-year era, 0 to 399.
    const std::uint32_t Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
    const std::uint32_t Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
    // The inverse of the month formula in DaysFromCivil: 0 is March and 11 is February.
    const std::uint32_t Mp = (5 * Doy + 2) / 153;
    D = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
    M = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
    Y = static_cast<int>(Yoe + Era * 400 + (M <= 2));
}

constexpr std::int64_t kUnixToSerial = 25569;  // 1970-01-01 as a day serial
void SplitDateTime(double V, std::int64_t& DaySerial, std::int64_t& TimeMs) {
    double Ms = V * static_cast<double>(kMSecsPerDay);
    // The cast below truncates, so adding a half of the same sign rounds to the nearest
    // millisecond. Day and time come from one rounded total, so a time that rounds up to midnight
    // moves to the next day.
    Ms += Ms < 0 ? -0.5 : 0.5;
    // Written as a negated test so that NaN enters the branch too. Values this large would not fit
    // the 64-bit cast below.
    if (!(std::fabs(Ms) < 9.0e18)) {
        DaySerial = V > 0 ? kMaxDateSerial : -kDateDelta;
        TimeMs = 0;
        return;
    }
    auto Total = static_cast<std::int64_t>(Ms);
    // The day is cut towards zero and the time is taken as a magnitude, so negative values still
    // have a time that runs forward. For -1.25 the total is -108000000, which gives day -1 and
    // 21600000 ms, or 06:00.
    DaySerial = Total / kMSecsPerDay;
    TimeMs = (Total < 0 ? -Total : Total) % kMSecsPerDay;
}

}  // namespace

DateTimeParts fmtutil::DecodeAll(double V) {
    DateTimeParts P;
    std::int64_t Day, Time;
    SplitDateTime(V, Day, Time);
    // The time of day is below 86,400,000 ms: 32-bit steps.
    const auto Ms = static_cast<std::uint32_t>(Time);
    const std::uint32_t Secs = Ms / 1000, Mins = Secs / 60, Hours = Mins / 60;
    P.MSec = static_cast<int>(Ms - Secs * 1000);
    P.Second = static_cast<int>(Secs - Mins * 60);
    P.Minute = static_cast<int>(Mins - Hours * 60);
    P.Hour = static_cast<int>(Hours);
    if (std::isnan(V)) return P;
    // Only the day is held at the last date; the time fields decoded above stay as they are.
    if (Day > kMaxDateSerial) Day = kMaxDateSerial;
    // Days since 0000-12-31, a Sunday: the weekday counts from 1 for Sunday.
    const std::int64_t FromSunday = Day + kDateDelta;
    // The remainder of a negative number is negative in C++, so the second form brings it back to
    // 0 to 6. Serial 0 gives 693594 % 7 = 6, hence 7, a Saturday.
    P.DayOfWeek = static_cast<int>(FromSunday >= 0 ? FromSunday % 7 : (FromSunday % 7 + 7) % 7) + 1;
    if (V <= -kDateDelta || Day < kMinDateSerial) return P;  // before 0001-01-01: year, month and day stay 0
    CivilFromDays(Day - kUnixToSerial, P.Year, P.Month, P.Day);
    return P;
}

// ---- calendar -------------------------------------------------------------------------------------------

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value) {
    static constexpr int Days[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                        {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
    // The month is checked before it is used as an index into Days. Value is left unchanged when
    // the date is refused.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > Days[IsLeapYear(Year)][Month - 1])
        return false;
    Value = static_cast<double>(DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) +
                                kUnixToSerial);
    return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Value) {
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999) return false;
    // The largest sum is 86399999, which fits an int and keeps the result below 1. For 18:00 it is
    // 64800000 / 86400000 = 0.75.
    Value = static_cast<double>(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / static_cast<double>(kMSecsPerDay);
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
    TDateTime V;
    if (!TryEncodeDate(Year, Month, Day, V)) throw EConvertError("Invalid argument to date encode");
    return V;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
    TDateTime V;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, V)) throw EConvertError("Invalid argument to time encode");
    return V;
}

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day) {
    DateTimeParts P = DecodeAll(Value);
    Year = P.Year;
    Month = P.Month;
    Day = P.Day;
}

void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec) {
    DateTimeParts P = DecodeAll(Value);
    Hour = P.Hour;
    Min = P.Minute;
    Sec = P.Second;
    MSec = P.MSec;
}

int DayOfWeek(TDateTime Value) { return DecodeAll(Value).DayOfWeek; }

}  // namespace mz
