// Formatting and conversion functions with the framework's semantics.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/formatsettings.h"

namespace mz {

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// Fixed point with four decimal places: a 64-bit count of ten-thousandths.
struct Currency {
    std::int64_t Raw = 0;
    static constexpr std::int64_t Scale = 10000;
    static Currency FromRaw(std::int64_t raw) { return Currency{raw}; }
    // Rounds to the nearest ten-thousandth (half away from zero); EConvertError when out of range.
    static Currency FromDouble(double value);
    static Currency FromInt(std::int64_t value);
    double ToDouble() const { return static_cast<double>(Raw) / Scale; }
    auto operator<=>(const Currency&) const = default;
};

// ---- numeric and date-time patterns -------------------------------------------------
std::string FormatFloat(std::string_view Format, double Value,
                        const TFormatSettings& FS = DefaultFormatSettings());
std::string FormatCurr(std::string_view Format, Currency Value,
                       const TFormatSettings& FS = DefaultFormatSettings());
std::string FormatDateTime(std::string_view Format, TDateTime Value,
                           const TFormatSettings& FS = DefaultFormatSettings());
// The same texts appended to Out (no text of their own is allocated for a cell).
void FormatFloatTo(std::string& Out, std::string_view Format, double Value,
                   const TFormatSettings& FS = DefaultFormatSettings());
void FormatCurrTo(std::string& Out, std::string_view Format, Currency Value,
                  const TFormatSettings& FS = DefaultFormatSettings());
void FormatDateTimeTo(std::string& Out, std::string_view Format, TDateTime Value,
                      const TFormatSettings& FS = DefaultFormatSettings());

// ---- printf-like Format: %d %u %x %X %s %f %e %g %n %m %c %% with [index:][-][width][.prec]
// Index, width and precision may be '*' (taken from the next integer argument). %x and %X
// both give upper-case digits of the 64-bit value; %s takes a string or a char (precision:
// at most that many bytes); %c a char or a code 0..255; %e and %g default to 15 digits,
// %f and %n to 2 decimals, %m to CurrencyDecimals. A wrong argument type raises
// EConvertError "Format '...' invalid or incompatible with argument", a missing one
// "No argument for format '...'".
using TVarRec = std::variant<std::int64_t, double, std::string, char>;
std::string Format(std::string_view Fmt, const std::vector<TVarRec>& Args,
                   const TFormatSettings& FS = DefaultFormatSettings());

// ---- value to text --------------------------------------------------------------------
std::string IntToStr(std::int64_t Value);
// Upper-case hex digits, at least Digits of them; a negative value gives its 16 digits.
std::string IntToHex(std::int64_t Value, int Digits);
// 15 significant digits, general format, the locale's decimal separator.
std::string FloatToStr(double Value, const TFormatSettings& FS = DefaultFormatSettings());
std::string CurrToStr(Currency Value, const TFormatSettings& FS = DefaultFormatSettings());
std::string DateToStr(TDateTime Value, const TFormatSettings& FS = DefaultFormatSettings());
std::string TimeToStr(TDateTime Value, const TFormatSettings& FS = DefaultFormatSettings());
// Date, then the time when it is not midnight (format "c").
std::string DateTimeToStr(TDateTime Value, const TFormatSettings& FS = DefaultFormatSettings());

// ---- text to value: EConvertError with the framework's messages on bad text ------------
// Dates are read in the order of ShortDateFormat's first d/m/y letter, as numbers joined
// by DateSeparator (two numbers: day and month of the current year; a year of at most
// two digits follows TwoDigitYearCenturyWindow); times as h[:n[:s[.z]]] with
// TimeSeparator and DecimalSeparator, with TimeAMString/TimePMString or AM/PM before or
// after. Blanks around the parts are allowed, anything else after them is an error.
std::int32_t StrToInt(std::string_view S);  // decimal or $hex / 0x hex, optional sign
std::int64_t StrToInt64(std::string_view S);
std::int32_t StrToIntDef(std::string_view S, std::int32_t Default);
bool TryStrToInt(std::string_view S, std::int32_t& Value);
bool TryStrToInt64(std::string_view S, std::int64_t& Value);
double StrToFloat(std::string_view S, const TFormatSettings& FS = DefaultFormatSettings());
bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& FS = DefaultFormatSettings());
Currency StrToCurr(std::string_view S, const TFormatSettings& FS = DefaultFormatSettings());
TDateTime StrToDate(std::string_view S, const TFormatSettings& FS = DefaultFormatSettings());
TDateTime StrToTime(std::string_view S, const TFormatSettings& FS = DefaultFormatSettings());
TDateTime StrToDateTime(std::string_view S, const TFormatSettings& FS = DefaultFormatSettings());

// ---- calendar -------------------------------------------------------------------------
TDateTime EncodeDate(int Year, int Month, int Day);  // EConvertError for an invalid date
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Value);
void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec);
int DayOfWeek(TDateTime Value);  // 1 = Sunday
bool IsLeapYear(int Year);

// ---- strings ---------------------------------------------------------------------------
// Trims leading and trailing characters <= ' ' (blanks and control characters).
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);
std::string UpperCase(std::string_view S);  // a-z only
std::string LowerCase(std::string_view S);  // A-Z only
// <0, 0, >0 comparing after turning a-z into A-Z.
int CompareText(std::string_view A, std::string_view B);
bool SameText(std::string_view A, std::string_view B);
// Locale-aware case-insensitive equality (UTF-8 letters of any script fold), with ICU's
// full case folding ("STRASSE" equals "straße").
bool AnsiSameText(std::string_view A, std::string_view B);
// Number of characters (code points) of a UTF-8 string.
std::size_t Utf8Length(std::string_view S);

// ---- file names ("/" paths; "\" counts as a separator too where a name holds one) ------
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension);
std::string ExtractFileExt(std::string_view FileName);
std::string ExtractFileName(std::string_view FileName);
std::string ExtractFilePath(std::string_view FileName);

} // namespace mz
