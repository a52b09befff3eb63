// Reading values that databases deliver as text: fixed-width digit runs, dates as day
// serials, and times of day. Shared by the data sets so that the same text gives the same
// value from either source.
#pragma once

#include <cstdint>
#include <string_view>

#include "mzexport/platform/formatting/calendar.h"

namespace mz::valuetext {

inline constexpr std::int64_t UnixEpochDays = 25569;  // 1970-01-01 as a TDateTime

// Reads exactly N digits.
inline bool Digits(std::string_view& S, int N, int& Value) {
    if (static_cast<int>(S.size()) < N) return false;
    Value = 0;
    for (int i = 0; i < N; ++i) {
        const char c = S[static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') return false;
        Value = Value * 10 + (c - '0');
    }
    S.remove_prefix(static_cast<std::size_t>(N));
    return true;
}

// Consumes C when it comes next.
inline bool Char(std::string_view& S, char C) {
    if (S.empty() || S.front() != C) return false;
    S.remove_prefix(1);
    return true;
}

// Adds the digits that follow a decimal point to Seconds; false when there are none.
inline bool FractionDigits(std::string_view& S, double& Seconds) {
    double scale = 0.1;
    bool any = false;
    while (!S.empty() && S.front() >= '0' && S.front() <= '9') {
        Seconds += (S.front() - '0') * scale;
        scale /= 10;
        any = true;
        S.remove_prefix(1);
    }
    return any;
}

// "YYYY-MM-DD" as a day serial (days since 1899-12-30); false for a date the calendar lacks.
inline bool DateDigits(std::string_view& S, std::int64_t& Days) {
    int y = 0, m = 0, d = 0;
    if (!Digits(S, 4, y) || !Char(S, '-') || !Digits(S, 2, m) || !Char(S, '-') || !Digits(S, 2, d)) return false;
    TDateTime date;
    if (!TryEncodeDate(y, m, d, date)) return false;
    Days = static_cast<std::int64_t>(date);
    return true;
}

// The framework's encoding: whole days since 1899-12-30 (negative before it) and the time
// of day as a fraction, added for days from 1899-12-30 on and subtracted before it.
inline TDateTime Compose(std::int64_t Days, double TimeOfDay) {
    const double d = static_cast<double>(Days);
    return Days >= 0 ? d + TimeOfDay : d - TimeOfDay;
}

}  // namespace mz::valuetext
