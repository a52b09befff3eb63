// Locale settings used by the formatting functions. The member defaults are the result
// for the C/POSIX locale: ISO-like dates (2000-02-29), 24-hour times, "." decimals,
// "," grouping and "$" as currency symbol.
#pragma once

#include <array>
#include <string>

#include "mzexport/api.h"

namespace mz {

// The locale values that the formatting functions read. Date and time patterns are in
// the framework's pattern language (FormatDateTime). Every formatting function takes a
// settings object explicitly; DefaultFormatSettings() is the process's default object.
struct MZEXPORT_API TFormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    std::string CurrencyString = "$";
    // Position of the currency symbol: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    int CurrencyFormat = 0;
    // Negative currency layout, 0..15 as the framework numbers them: 0 "($1)", 1 "-$1", ...
    int NegCurrFormat = 0;
    int CurrencyDecimals = 2;
    std::string ShortDateFormat = "yyyy/mm/dd";
    std::string LongDateFormat = "dddd, mmmm d, yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    char DateSeparator = '-';
    char TimeSeparator = ':';
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};
    // Sunday first, as the framework counts days.
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    int TwoDigitYearCenturyWindow = 50;

    // The settings of a POSIX locale (LC_NUMERIC, LC_MONETARY, LC_TIME), with the C
    // library's date and time patterns translated into the framework's pattern language:
    // ShortDateFormat from D_FMT, LongTimeFormat from T_FMT, ShortTimeFormat the same
    // without seconds, LongDateFormat the date part of D_T_FMT with names in full. The
    // separator between the first two fields becomes DateSeparator / TimeSeparator.
    // A separator that one char cannot hold maps to its ASCII look-alike (no-break and
    // narrow spaces to ' '); an empty thousands separator takes LC_MONETARY's, else ','
    // ('.' when ',' is the decimal separator). Empty AM/PM words keep "AM"/"PM".
    // An empty name means the process's environment (LC_ALL, LC_NUMERIC ..., LANG); the
    // C and POSIX locales (also "C.UTF-8") give the member defaults. A locale that cannot
    // be loaded raises EConvertError naming it.
    static TFormatSettings FromLocale(const std::string& LocaleName);
    // The documented result for the C/POSIX locale (the defaults above).
    static TFormatSettings CLocale() { return TFormatSettings{}; }

    // Sets one value by its member name, compared without regard to letter case.
    // Separators take exactly one character; CurrencyFormat 0..3, NegCurrFormat 0..15,
    // CurrencyDecimals 0..18 and TwoDigitYearCenturyWindow 0..99 take decimal numbers.
    // Name arrays take either all names as a comma-separated list (each name trimmed;
    // 12 months, 7 days from Sunday) or one name by 1-based index: "LongMonthNames[3]".
    // Returns false for an unknown name (or index); raises EConvertError for a value of
    // the wrong kind.
    bool SetByName(const std::string& Name, const std::string& Value);
    // The names accepted by SetByName, in declaration order.
    static const std::array<const char*, 19>& SettingNames();
};

// The process's default settings: initialised from the process's locale on first use,
// changeable by the application.
MZEXPORT_API TFormatSettings& DefaultFormatSettings();

}  // namespace mz
