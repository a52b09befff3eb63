// Text to floating-point, currency, date and time values with the framework's syntax
// and messages.
#include "mzexport/platform/formatting/conversions.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <ctime>

#include <locale.h>

#include "mzexport/platform/formatting/formathelpers.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

using namespace fmtutil;

namespace {

// ---- text scanning (dates and times) ---------------------------------------------------------

int CurrentYear() {
    std::time_t Now = std::time(nullptr);
    std::tm Tm{};
    // The reentrant form fills a local structure instead of one shared between threads. The year
    // field counts from 1900.
    localtime_r(&Now, &Tm);
    return Tm.tm_year + 1900;
}

// A cursor over the text that ScanDate and ScanTime pass along. Number, Char and Text skip blanks
// first and step over a token only when it matches, so a failed try can be followed by another.
// The view does not own its text.
struct Scanner {
    std::string_view S;
    std::size_t Pos = 0;

    void Blanks() {
        while (Pos < S.size() && S[Pos] == ' ') ++Pos;
    }
    bool AtEnd() const { return Pos >= S.size(); }
    bool Number(int& N, int& Len) {
        Blanks();
        std::size_t I = Pos;
        int V = 0;
        // Stops once the value has four significant digits, so it never exceeds 9999: "20240115"
        // yields 2024 and leaves "0115" unread. Leading zeros do not count towards this.
        while (I < S.size() && S[I] >= '0' && S[I] <= '9' && V < 1000) {
            V = V * 10 + (S[I] - '0');
            ++I;
        }
        if (I == Pos) return false;
        // The number of digits read, zeros included, lets ScanDate tell the year "0024" from "24".
        Len = static_cast<int>(I - Pos);
        Pos = I;
        N = V;
        return true;
    }
    bool Char(char C) {
        Blanks();
        if (Pos < S.size() && S[Pos] == C) {
            ++Pos;
            return true;
        }
        return false;
    }
    bool Text(std::string_view T) {
        Blanks();
        // An empty marker never matches, so a blank AM or PM setting is passed over rather than
        // accepted everywhere.
        if (T.empty() || S.size() - Pos < T.size()) return false;
        if (!SameText(S.substr(Pos, T.size()), T) && !AnsiSameText(S.substr(Pos, T.size()), T)) return false;
        Pos += T.size();
        return true;
    }
};

enum class DateOrder { MDY, DMY, YMD };

// The first of the letters Y, M and D in the format decides the whole order: "dd.mm.yyyy" gives
// DMY. A format with none of them counts as MDY.
DateOrder GetDateOrder(std::string_view F) {
    for (char C : F) {
        switch (UpCase(C)) {
            case 'Y':
                return DateOrder::YMD;
            case 'M':
                return DateOrder::MDY;
            case 'D':
                return DateOrder::DMY;
            default:
                break;
        }
    }
    return DateOrder::MDY;
}

bool ScanDate(Scanner& Sc, const TFormatSettings& FS, TDateTime& Value) {
    DateOrder Order = GetDateOrder(FS.ShortDateFormat);
    int N1, N2, N3, L1, L2, L3;
    if (!(Sc.Number(N1, L1) && Sc.Char(FS.DateSeparator) && Sc.Number(N2, L2))) return false;
    int Y, M, D;
    if (Sc.Char(FS.DateSeparator)) {
        if (!Sc.Number(N3, L3)) return false;
        int YearLen;
        switch (Order) {
            case DateOrder::MDY:
                Y = N3;
                YearLen = L3;
                M = N1;
                D = N2;
                break;
            case DateOrder::DMY:
                Y = N3;
                YearLen = L3;
                M = N2;
                D = N1;
                break;
            default:
                Y = N1;
                YearLen = L1;
                M = N2;
                D = N3;
                break;
        }
        if (YearLen <= 2) {
            // Places a short year in the 100 years that start at CenturyBase. With a window of 50
            // in 2024 the base is 1974: 80 becomes 1980, while 24 becomes 1924, lies below the
            // base and moves to 2024. A window of 0 keeps the century of the current year.
            int CenturyBase = CurrentYear() - FS.TwoDigitYearCenturyWindow;
            Y += CenturyBase / 100 * 100;
            if (FS.TwoDigitYearCenturyWindow > 0 && Y < CenturyBase) Y += 100;
        }
    } else {
        // With two numbers only, the current year is assumed. YMD then reads month before day, the
        // same as MDY.
        Y = CurrentYear();
        if (Order == DateOrder::DMY) {
            D = N1;
            M = N2;
        } else {
            M = N1;
            D = N2;
        }
    }
    // One separator after the third number is accepted, as in "2024.03.15.", so the result is
    // ignored.
    Sc.Char(FS.DateSeparator);
    Sc.Blanks();
    return TryEncodeDate(Y, M, D, Value);
}

bool ScanTime(Scanner& Sc, const TFormatSettings& FS, TDateTime& Value) {
    // Stays -1 while no AM or PM marker has been seen. The marker may stand before or after the
    // time, and the later check runs only if the first found none.
    int BaseHour = -1;
    if (Sc.Text(FS.TimeAMString) || Sc.Text("AM"))
        BaseHour = 0;
    else if (Sc.Text(FS.TimePMString) || Sc.Text("PM"))
        BaseHour = 12;
    if (BaseHour >= 0) Sc.Blanks();
    int Hour, Min = 0, Sec = 0, MSec = 0, L;
    if (!Sc.Number(Hour, L)) return false;
    if (Sc.Char(FS.TimeSeparator)) {
        if (!Sc.Number(Min, L)) return false;
        if (Sc.Char(FS.TimeSeparator)) {
            if (!Sc.Number(Sec, L)) return false;
            // The digits are a count of milliseconds, not a decimal fraction: ".5" is 5 ms and
            // ".500" is 500 ms. TryEncodeTime refuses values above 999.
            if (Sc.Char(FS.DecimalSeparator) && !Sc.Number(MSec, L)) return false;
        }
    }
    if (BaseHour < 0) {
        if (Sc.Text(FS.TimeAMString) || Sc.Text("AM"))
            BaseHour = 0;
        else if (Sc.Text(FS.TimePMString) || Sc.Text("PM"))
            BaseHour = 12;
    }
    if (BaseHour >= 0) {
        // With a marker the hour must be 1 to 12. Twelve becomes 0 before the base is added, so 12
        // AM is hour 0 and 12 PM is hour 12.
        if (Hour == 0 || Hour > 12) return false;
        if (Hour == 12) Hour = 0;
        Hour += BaseHour;
    }
    Sc.Blanks();
    return TryEncodeTime(Hour, Min, Sec, MSec, Value);
}

// it with '.' into Buf: blanks, sign, digits, separator, digits, E, sign, digits, blanks.
bool NormalizeFloat(std::string_view S, char DS, std::string& Buf, bool AllowExponent = true) {
    std::size_t I = 0, N = S.size();
    while (I < N && S[I] == ' ') ++I;
    while (N > I && S[N - 1] == ' ') --N;
    Buf.clear();
    if (I < N && (S[I] == '+' || S[I] == '-')) Buf += S[I++];
    // One digit on either side of the separator is enough: "5" and ".5" pass, while a separator
    // alone does not.
    bool Digits = false;
    while (I < N && S[I] >= '0' && S[I] <= '9') {
        Buf += S[I++];
        Digits = true;
    }
    if (I < N && S[I] == DS) {
        Buf += '.';
        ++I;
        while (I < N && S[I] >= '0' && S[I] <= '9') {
            Buf += S[I++];
            Digits = true;
        }
    }
    if (!Digits) return false;
    if (I < N && AllowExponent && (S[I] == 'e' || S[I] == 'E')) {
        Buf += 'e';
        ++I;
        if (I < N && (S[I] == '+' || S[I] == '-')) Buf += S[I++];
        bool ExpDigits = false;
        while (I < N && S[I] >= '0' && S[I] <= '9') {
            Buf += S[I++];
            ExpDigits = true;
        }
        if (!ExpDigits) return false;
    }
    // Text left over, such as a thousands separator or an inner blank, makes the whole number
    // invalid.
    return I == N;
}

locale_t CNumericLocale() {
    // Created once and kept for the life of the process. It makes strtod_l read '.' as the decimal
    // point whatever locale the application has set.
    static locale_t L = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return L;
}

}  // namespace

bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& FS) {
    std::string Buf;
    if (!NormalizeFloat(S, FS.DecimalSeparator, Buf)) return false;
    const char* B = Buf.data();
    const char* E = B + Buf.size();
    // from_chars accepts a leading minus but not a plus.
    if (*B == '+') ++B;
    double V = 0;
    auto Res = std::from_chars(B, E, V);
    if (Res.ec == std::errc::result_out_of_range) {
        // Underflow gives zero (or a subnormal); overflow is an error.
        V = strtod_l(B, nullptr, CNumericLocale());
        if (std::isinf(V)) return false;
    } else if (Res.ec != std::errc() || Res.ptr != E) {
        return false;
    }
    Value = V;
    return true;
}

double StrToFloat(std::string_view S, const TFormatSettings& FS) {
    double V;
    if (!TryStrToFloat(S, V, FS)) ConvertError(S, "floating point value");
    return V;
}

Currency StrToCurr(std::string_view S, const TFormatSettings& FS) {
    std::string Buf;
    if (!NormalizeFloat(S, FS.DecimalSeparator, Buf)) ConvertError(S, "floating point value");
    // Exact decimal arithmetic: collect the digits, shift by the exponent, round the
    // fifth decimal half away from zero.
    std::size_t I = 0;
    bool Neg = false;
    if (Buf[I] == '+' || Buf[I] == '-') Neg = Buf[I++] == '-';
    std::string Digits;
    long PointShift = 0;  // digits after the point
    bool AfterPoint = false;
    for (; I < Buf.size() && Buf[I] != 'e'; ++I) {
        if (Buf[I] == '.') {
            AfterPoint = true;
            continue;
        }
        // The point itself is dropped and only its place is kept. "12.34567" gives the digits
        // 1234567 with a PointShift of 5.
        Digits += Buf[I];
        if (AfterPoint) ++PointShift;
    }
    // The exponent is held within a bound past which the result cannot change (more places
    // than the text has digits, plus the four of the scale): beyond it every value either
    // overflows or rounds to zero, and the shift arithmetic below stays far from overflowing.
    const long Bound = static_cast<long>(Buf.size()) + 24;
    long Exp = 0;
    if (I < Buf.size()) {
        const char* B = Buf.data() + I + 1;
        if (*B == '+') ++B;
        auto Res = std::from_chars(B, Buf.data() + Buf.size(), Exp);
        if (Res.ec == std::errc::result_out_of_range)
            Exp = *B == '-' ? -Bound : Bound;
        else if (Res.ec != std::errc())
            ConvertError(S, "floating point value");
        Exp = std::clamp(Exp, -Bound, Bound);
    }
    std::size_t First = Digits.find_first_not_of('0');
    // A text of zeros only is zero whatever its exponent, so it must not reach the range check
    // below.
    if (First == std::string::npos) return Currency{};
    Digits.erase(0, First);
    // value = Digits * 10^(Exp - PointShift); scaled by 10^4:
    long Shift = Exp - PointShift + 4;
    // Digits.size() + Shift is the digit count of the scaled value, and INT64_MAX has 19 digits.
    // Refusing more here also keeps the multiplications within 128 bits.
    if (Shift > 19 || static_cast<long>(Digits.size()) + Shift > 19) ConvertError(S, "floating point value");
    U128 Acc = 0;
    bool RoundUp = false;
    // The number of digits that survive the scaling. For "12.34567" Shift is -1 and Keep is 6, so
    // Acc is 123456; the dropped 7 rounds it to 123457, which is 12.3457.
    long Keep = static_cast<long>(Digits.size()) + std::min(Shift, 0L);
    for (long K = 0; K < Keep; ++K) Acc = Acc * 10 + static_cast<unsigned>(Digits[static_cast<std::size_t>(K)] - '0');
    // The first dropped digit alone decides the rounding. A negative Keep means that the value is
    // below a tenth of the smallest unit, so it becomes zero.
    if (Keep >= 0 && Keep < static_cast<long>(Digits.size())) RoundUp = Digits[static_cast<std::size_t>(Keep)] >= '5';
    for (long K = 0; K < Shift; ++K) Acc *= 10;
    if (RoundUp) ++Acc;
    // The negative range reaches one unit further than the positive one.
    const U128 Limit = Neg ? static_cast<U128>(INT64_MAX) + 1 : static_cast<U128>(INT64_MAX);
    if (Acc > Limit) ConvertError(S, "floating point value");
    auto U = static_cast<std::uint64_t>(Acc);
    // Negated as an unsigned number, because the lowest 64-bit value has no positive counterpart
    // and signed negation would overflow.
    return Currency::FromRaw(Neg ? static_cast<std::int64_t>(std::uint64_t(0) - U) : static_cast<std::int64_t>(U));
}

TDateTime StrToDate(std::string_view S, const TFormatSettings& FS) {
    Scanner Sc{S};
    TDateTime V;
    // The whole text must be used up: a valid date followed by anything but blanks is an error.
    if (!ScanDate(Sc, FS, V) || !Sc.AtEnd()) ConvertError(S, "date");
    return V;
}

TDateTime StrToTime(std::string_view S, const TFormatSettings& FS) {
    Scanner Sc{S};
    TDateTime V;
    if (!ScanTime(Sc, FS, V) || !Sc.AtEnd()) ConvertError(S, "time");
    return V;
}

TDateTime StrToDateTime(std::string_view S, const TFormatSettings& FS) {
    Scanner Sc{S};
    TDateTime Date, Time = 0;
    if (ScanDate(Sc, FS, Date)) {
        // In a negative date-time value the fraction still counts forward from midnight, as
        // SplitDateTime reads it, so the time is subtracted: day -1 at 06:00 is -1.25.
        if (Sc.AtEnd() || (ScanTime(Sc, FS, Time) && Sc.AtEnd())) return Date >= 0 ? Date + Time : Date - Time;
    }
    // The first scanner has already moved, so a text that is only a time is read again from its
    // start.
    Scanner Sc2{S};
    if (ScanTime(Sc2, FS, Time) && Sc2.AtEnd()) return Time;
    ConvertError(S, "date and time");
}

}  // namespace mz
