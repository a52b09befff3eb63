// Tests of the locale settings: the C defaults, locales of the C library, SetByName.
#include <gtest/gtest.h>

#include <locale.h>
#include <cstdlib>
#include <optional>
#include <string>

#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/formatting/calendar.h"
#include "mzexport/platform/formatting/conversions.h"
#include "mzexport/platform/formatting/datetimeformat.h"
#include "mzexport/platform/formatting/format.h"
#include "mzexport/platform/formatting/formatsettings.h"
#include "mzexport/platform/formatting/numberformat.h"

using namespace mz;

namespace {

// Tries to load the locale and frees it at once. The locale in force for the process is not
// touched.
bool HaveLocale(const char* Name) {
    locale_t L = newlocale(LC_ALL_MASK, Name, static_cast<locale_t>(nullptr));
    if (L == static_cast<locale_t>(nullptr)) return false;
    freelocale(L);
    return true;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which has
// to be the test itself. The do/while makes it behave as one statement.
#define REQUIRE_LOCALE(Name)                                                             \
    do {                                                                                 \
        if (!HaveLocale(Name)) GTEST_SKIP() << "locale " << Name << " is not installed"; \
    } while (0)

// Compares field by field with EXPECT checks, so one run reports every field that differs,
// labelled with What. A field added to the settings is compared only once it is listed here.
void ExpectSameSettings(const TFormatSettings& A, const TFormatSettings& B, const std::string& What) {
    EXPECT_EQ(A.DecimalSeparator, B.DecimalSeparator) << What;
    EXPECT_EQ(A.ThousandSeparator, B.ThousandSeparator) << What;
    EXPECT_EQ(A.CurrencyString, B.CurrencyString) << What;
    EXPECT_EQ(A.CurrencyFormat, B.CurrencyFormat) << What;
    EXPECT_EQ(A.NegCurrFormat, B.NegCurrFormat) << What;
    EXPECT_EQ(A.CurrencyDecimals, B.CurrencyDecimals) << What;
    EXPECT_EQ(A.ShortDateFormat, B.ShortDateFormat) << What;
    EXPECT_EQ(A.LongDateFormat, B.LongDateFormat) << What;
    EXPECT_EQ(A.ShortTimeFormat, B.ShortTimeFormat) << What;
    EXPECT_EQ(A.LongTimeFormat, B.LongTimeFormat) << What;
    EXPECT_EQ(A.DateSeparator, B.DateSeparator) << What;
    EXPECT_EQ(A.TimeSeparator, B.TimeSeparator) << What;
    EXPECT_EQ(A.TimeAMString, B.TimeAMString) << What;
    EXPECT_EQ(A.TimePMString, B.TimePMString) << What;
    EXPECT_EQ(A.ShortMonthNames, B.ShortMonthNames) << What;
    EXPECT_EQ(A.LongMonthNames, B.LongMonthNames) << What;
    EXPECT_EQ(A.ShortDayNames, B.ShortDayNames) << What;
    EXPECT_EQ(A.LongDayNames, B.LongDayNames) << What;
    EXPECT_EQ(A.TwoDigitYearCenturyWindow, B.TwoDigitYearCenturyWindow) << What;
}

// Sets environment variables for the length of a scope (and restores them).
class ScopedEnv {
public:
    // Clears all five variables before setting the requested ones, so the locale of the machine
    // running the tests cannot leak in. Only these five are saved: another name passed in Vars
    // would stay set after the scope.
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> Vars) {
        for (const char* Name : {"LC_ALL", "LC_NUMERIC", "LC_MONETARY", "LC_TIME", "LANG"}) {
            const char* Old = std::getenv(Name);
            // The text is copied because the pointer from getenv may not survive the unsetenv
            // below. An absent variable is stored as nullopt, which keeps it apart from one that
            // is set but empty.
            FSaved.push_back({Name, Old ? std::optional<std::string>(Old) : std::nullopt});
            unsetenv(Name);
        }
        for (auto [Name, Value] : Vars) setenv(Name, Value, 1);
    }
    // Puts back each saved value and unsets the variables that were absent before.
    ~ScopedEnv() {
        for (auto& [Name, Value] : FSaved) {
            if (Value)
                setenv(Name, Value->c_str(), 1);
            else
                unsetenv(Name);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> FSaved;
};

// The parts cannot be confused with each other: 29 is no month, and hour 13 shows whether a
// 12-hour or 24-hour clock was used.
const double kLeapDay = EncodeDate(2000, 2, 29) + EncodeTime(13, 45, 30, 0);

}  // namespace

TEST(FormatSettings, CLocaleIsIsoLike) {
    const TFormatSettings C = TFormatSettings::CLocale();
    // "c" joins the short date and the long time, so one check covers both patterns and both
    // separators.
    EXPECT_EQ(FormatDateTime("c", kLeapDay, C), "2000-02-29 13:45:30");
    EXPECT_EQ(DateToStr(kLeapDay, C), "2000-02-29");
    EXPECT_EQ(FormatDateTime("t", kLeapDay, C), "13:45");
    EXPECT_EQ(FormatFloat("#,##0.00", -1234.5, C), "-1,234.50");
    EXPECT_EQ(Format("%m", {1234.5}, C), "$1,234.50");
    EXPECT_EQ(FormatDateTime("dddddd", kLeapDay, C), "Tuesday, February 29, 2000");
    // These names must give the built-in defaults in every field, whatever the C library would
    // report for them.
    for (const char* Name : {"C", "POSIX", "C.UTF-8", "C.utf8"})
        ExpectSameSettings(TFormatSettings::FromLocale(Name), C, Name);
}

TEST(FormatSettings, UnknownLocaleRaisesNamingIt) {
    try {
        TFormatSettings::FromLocale("xx_NOWHERE.UTF-8");
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError& E) {
        EXPECT_NE(E.Message().find("xx_NOWHERE.UTF-8"), std::string::npos) << E.Message();
    }
}

TEST(FormatSettings, German) {
    REQUIRE_LOCALE("de_DE.UTF-8");
    const TFormatSettings De = TFormatSettings::FromLocale("de_DE.UTF-8");
    EXPECT_EQ(De.DecimalSeparator, ',');
    EXPECT_EQ(De.ThousandSeparator, '.');
    EXPECT_EQ(De.CurrencyString, "\u20ac");
    EXPECT_EQ(De.CurrencyFormat, 3);  // 1 €
    EXPECT_EQ(De.NegCurrFormat, 8);   // -1 €
    // The slash in a pattern stands for DateSeparator, so with '.' this pattern prints 29.02.2000,
    // as the "c" check below shows.
    EXPECT_EQ(De.ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(De.DateSeparator, '.');
    EXPECT_EQ(De.LongTimeFormat, "hh:nn:ss");
    EXPECT_EQ(De.ShortTimeFormat, "hh:nn");
    EXPECT_EQ(De.LongDateFormat, "dddd dd mmmm yyyy");
    // The name arrays start at index 0: month 2 is March, and day 0 is Sunday.
    EXPECT_EQ(De.LongMonthNames[2], "M\u00e4rz");
    EXPECT_EQ(De.ShortDayNames[0], "So");
    EXPECT_EQ(De.TimeAMString, "AM");  // the locale has no AM/PM words
    EXPECT_EQ(FormatDateTime("c", kLeapDay, De), "29.02.2000 13:45:30");
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.5, De), "1.234.567,50");
    EXPECT_EQ(Format("%m", {-1234.5}, De), "-1.234,50 \u20ac");
    // Parsing follows the same pattern and separator as printing, so the formatted date reads back
    // as the same day.
    EXPECT_EQ(StrToDate("29.02.2000", De), EncodeDate(2000, 2, 29));
}

TEST(FormatSettings, AmericanTwelveHourClock) {
    REQUIRE_LOCALE("en_US.UTF-8");
    const TFormatSettings Us = TFormatSettings::FromLocale("en_US.UTF-8");
    EXPECT_EQ(Us.ShortDateFormat, "mm/dd/yyyy");
    EXPECT_EQ(Us.DateSeparator, '/');
    // With "ampm" in the pattern, hh counts twelve hours: 13:45:30 prints as 01:45:30 PM and
    // parses back to hour 13.
    EXPECT_EQ(Us.LongTimeFormat, "hh:nn:ss ampm");  // T_FMT "%r"
    EXPECT_EQ(Us.ShortTimeFormat, "hh:nn ampm");
    EXPECT_EQ(Us.CurrencyFormat, 0);
    EXPECT_EQ(Us.NegCurrFormat, 1);
    EXPECT_EQ(FormatDateTime("c", kLeapDay, Us), "02/29/2000 01:45:30 PM");
    EXPECT_EQ(StrToTime("01:45:30 PM", Us), EncodeTime(13, 45, 30, 0));
}

TEST(FormatSettings, WideSeparatorsMapToOneCharacter) {
    struct Case {
        const char* Locale;
        char Decimal, Thousand;
    } Cases[] = {
        {"fr_FR.UTF-8", ',', ' '},   // U+202F narrow no-break space
        {"fr_FR", ',', ' '},         // ISO-8859-1 no-break space
        {"de_CH.UTF-8", '.', '\''},  // U+2019 right single quotation mark
        {"pt_PT.UTF-8", ',', '.'},   // no LC_NUMERIC grouping: LC_MONETARY's
        {"ps_AF.UTF-8", '.', ','},   // U+066B and U+066C
    };
    // Counts the locales really tried. Missing ones are passed over, and the test reports a skip
    // instead of an empty success when none was found.
    int Checked = 0;
    for (const Case& C : Cases) {
        if (!HaveLocale(C.Locale)) continue;
        ++Checked;
        const TFormatSettings FS = TFormatSettings::FromLocale(C.Locale);
        EXPECT_EQ(FS.DecimalSeparator, C.Decimal) << C.Locale;
        EXPECT_EQ(FS.ThousandSeparator, C.Thousand) << C.Locale;
    }
    if (Checked == 0) GTEST_SKIP() << "none of the locales is installed";
}

TEST(FormatSettings, NegativeCurrencyLayouts) {
    struct Case {
        const char* Locale;
        int Positive, Negative;
        // The last row has no decimals, so 1234.5 is rounded up to 1,235 there.
        const char* Money;  // Format("%m", -1234.5)
    } Cases[] = {
        {"en_US.UTF-8", 0, 1, "-$1,234.50"},        {"de_DE.UTF-8", 3, 8, "-1.234,50 \u20ac"},
        {"nl_NL.UTF-8", 2, 12, "\u20ac -1.234,50"}, {"pt_BR.UTF-8", 2, 9, "-R$ 1.234,50"},
        {"ja_JP.UTF-8", 0, 2, "\uffe5-1,235"},
    };
    int Checked = 0;
    for (const Case& C : Cases) {
        if (!HaveLocale(C.Locale)) continue;
        ++Checked;
        const TFormatSettings FS = TFormatSettings::FromLocale(C.Locale);
        EXPECT_EQ(FS.CurrencyFormat, C.Positive) << C.Locale;
        EXPECT_EQ(FS.NegCurrFormat, C.Negative) << C.Locale;
        EXPECT_EQ(Format("%m", {-1234.5}, FS), C.Money) << C.Locale;
    }
    if (Checked == 0) GTEST_SKIP() << "none of the locales is installed";
}

TEST(FormatSettings, PatternsWithLiteralText) {
    REQUIRE_LOCALE("ja_JP.UTF-8");
    const TFormatSettings Ja = TFormatSettings::FromLocale("ja_JP.UTF-8");
    // Text in double quotes is printed as it stands. Here the characters for year, month and day
    // follow their numbers and take the place of separators.
    EXPECT_EQ(Ja.ShortDateFormat, "yyyy\"\u5e74\"mm\"\u6708\"dd\"\u65e5\"");
    EXPECT_EQ(Ja.LongTimeFormat, "hh\"\u6642\"nn\"\u5206\"ss\"\u79d2\"");
    EXPECT_EQ(Ja.ShortTimeFormat, "hh\"\u6642\"nn\"\u5206\"");  // the seconds with their unit
    EXPECT_EQ(Ja.CurrencyDecimals, 0);
    EXPECT_EQ(Ja.TimeAMString, "\u5348\u524d");
    // "ddddd" is the short date and "t" the short time, so the hour and minute characters appear
    // and the seconds with their character do not.
    EXPECT_EQ(FormatDateTime("ddddd t", kLeapDay, Ja), "2000\u5e7402\u670829\u65e5 13\u664245\u5206");
}

TEST(FormatSettings, LegacyCharacterSetsBecomeUtf8) {
    REQUIRE_LOCALE("de_DE.ISO-8859-1");
    const TFormatSettings De = TFormatSettings::FromLocale("de_DE.ISO-8859-1");
    // The locale delivers this name in Latin-1, where the umlaut is one byte; the settings must
    // hold the two-byte UTF-8 form.
    EXPECT_EQ(De.LongMonthNames[2], "M\u00e4rz");
    EXPECT_EQ(De.CurrencyString, "EUR");  // Latin-1 has no euro sign
}

TEST(FormatSettings, EnvironmentPerCategory) {
    REQUIRE_LOCALE("de_DE.UTF-8");
    {
        // LANG alone serves all categories when no more specific variable is set.
        ScopedEnv Env({{"LANG", "de_DE.UTF-8"}});
        const TFormatSettings FS = TFormatSettings::FromLocale("");
        EXPECT_EQ(FS.DecimalSeparator, ',');
        EXPECT_EQ(FS.ShortDateFormat, "dd/mm/yyyy");
    }
    {
        // LC_NUMERIC overrides LANG for the number separators only; currency and month names still
        // come from the German locale.
        ScopedEnv Env({{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", "C"}});
        const TFormatSettings FS = TFormatSettings::FromLocale("");
        EXPECT_EQ(FS.DecimalSeparator, '.');
        EXPECT_EQ(FS.CurrencyString, "\u20ac");
        EXPECT_EQ(FS.LongMonthNames[2], "M\u00e4rz");
    }
    {
        // LC_ALL wins over both LANG and the more specific LC_TIME, so nothing German may remain.
        ScopedEnv Env({{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}});
        ExpectSameSettings(TFormatSettings::FromLocale(""), TFormatSettings::CLocale(), "LC_ALL=C");
    }
    {
        ScopedEnv Env({{"LANG", "xx_NOWHERE.UTF-8"}});
        EXPECT_THROW(TFormatSettings::FromLocale(""), EConvertError);
    }
    {
        // An empty list still clears the five variables, which leaves no locale named and must
        // give the C defaults.
        ScopedEnv Env({});
        ExpectSameSettings(TFormatSettings::FromLocale(""), TFormatSettings::CLocale(), "no variables");
    }
}

// ---- SetByName ------------------------------------------------------------------------------

TEST(FormatSettings, SetByNameSetsEachValue) {
    TFormatSettings FS;
    EXPECT_TRUE(FS.SetByName("DecimalSeparator", ","));
    EXPECT_TRUE(FS.SetByName("thousandseparator", "."));  // names ignore letter case
    EXPECT_TRUE(FS.SetByName("CurrencyString", "EUR"));
    EXPECT_TRUE(FS.SetByName("CurrencyFormat", "3"));
    // Blanks around a number are ignored. 15 is the highest layout accepted; 16 is refused in the
    // next test.
    EXPECT_TRUE(FS.SetByName("NegCurrFormat", " 15 "));
    EXPECT_TRUE(FS.SetByName("CurrencyDecimals", "0"));
    EXPECT_TRUE(FS.SetByName("ShortDateFormat", "dd/mm/yyyy"));
    EXPECT_TRUE(FS.SetByName("LongDateFormat", "d mmmm yyyy"));
    EXPECT_TRUE(FS.SetByName("ShortTimeFormat", "h:nn"));
    EXPECT_TRUE(FS.SetByName("LongTimeFormat", "h:nn:ss"));
    EXPECT_TRUE(FS.SetByName("DateSeparator", "."));
    EXPECT_TRUE(FS.SetByName("TimeSeparator", "."));
    EXPECT_TRUE(FS.SetByName("TimeAMString", "vm"));
    // An empty text is valid for the AM/PM words, whereas an empty separator raises an error.
    EXPECT_TRUE(FS.SetByName("TimePMString", ""));
    EXPECT_TRUE(FS.SetByName("TwoDigitYearCenturyWindow", "20"));
    // A list sets all twelve names at once, and blanks around an item are dropped: " feb" is
    // stored as "feb".
    EXPECT_TRUE(FS.SetByName("LongMonthNames", "jan, feb,mar,apr,mai,jun,jul,aug,sep,okt,nov,des"));
    // The index in a setting name starts at 1 and the array at 0, so [12] changes element 11.
    // Element 10 is checked below to still hold "Nov".
    EXPECT_TRUE(FS.SetByName("ShortMonthNames[12]", "Dez."));
    EXPECT_TRUE(FS.SetByName("LongDayNames[1]", "Sonntag"));
    EXPECT_TRUE(FS.SetByName("ShortDayNames", "S,M,T,W,T,F,S"));
    EXPECT_EQ(FS.DecimalSeparator, ',');
    EXPECT_EQ(FS.ThousandSeparator, '.');
    EXPECT_EQ(FS.CurrencyString, "EUR");
    EXPECT_EQ(FS.CurrencyFormat, 3);
    EXPECT_EQ(FS.NegCurrFormat, 15);
    EXPECT_EQ(FS.CurrencyDecimals, 0);
    EXPECT_EQ(FS.ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(FS.TimeSeparator, '.');
    EXPECT_EQ(FS.TimePMString, "");
    EXPECT_EQ(FS.TwoDigitYearCenturyWindow, 20);
    EXPECT_EQ(FS.LongMonthNames[0], "jan");
    EXPECT_EQ(FS.LongMonthNames[1], "feb");
    EXPECT_EQ(FS.ShortMonthNames[11], "Dez.");
    EXPECT_EQ(FS.ShortMonthNames[10], "Nov");
    EXPECT_EQ(FS.LongDayNames[0], "Sonntag");
    EXPECT_EQ(FS.ShortDayNames[6], "S");
    // This date is a Sunday, so "ddd" takes element 0 of the short day names. The single h prints
    // 9 without a leading zero.
    EXPECT_EQ(FormatDateTime("ddd d mmmm yyyy h.nn", EncodeDate(2024, 2, 4) + EncodeTime(9, 5, 0, 0), FS),
              "S 4 feb 2024 9.05");
}

TEST(FormatSettings, SetByNameRejects) {
    TFormatSettings FS;
    const TFormatSettings Before = FS;
    // An unknown name or an index out of range returns false without raising, unlike a bad value
    // for a known name. Indexes run from 1 to the number of names, so 0, 13 for months and 8 for
    // days are refused, as is an index on a setting that is no list.
    for (const char* Unknown : {"Decimal", "", "LongMonthNames[0]", "LongMonthNames[13]", "ShortDayNames[8]",
                                "LongMonthNames[x]", "LongMonthNames[]", "DecimalSeparator[1]", "ListSeparator"})
        EXPECT_FALSE(FS.SetByName(Unknown, "x")) << Unknown;
    // Several of these lie just past a limit: 4 after the currency layout 3, 16 after 15, and
    // eight names for seven days. The two-byte no-break space is refused here, although loading a
    // locale maps it to a plain blank.
    struct Bad {
        const char* Name;
        const char* Value;
    } Bads[] = {
        {"DecimalSeparator", ",,"},        {"DecimalSeparator", ""},
        {"ThousandSeparator", "\xc2\xa0"}, {"DateSeparator", "ab"},
        {"CurrencyFormat", "4"},           {"CurrencyFormat", "-1"},
        {"NegCurrFormat", "16"},           {"NegCurrFormat", "x"},
        {"CurrencyDecimals", "19"},        {"TwoDigitYearCenturyWindow", "100"},
        {"LongMonthNames", "a,b,c"},       {"ShortDayNames", "1,2,3,4,5,6,7,8"},
    };
    for (const Bad& B : Bads) {
        try {
            FS.SetByName(B.Name, B.Value);
            ADD_FAILURE() << B.Name << "=" << B.Value << " accepted";
        } catch (const EConvertError& E) {
            EXPECT_NE(E.Message().find(B.Name), std::string::npos) << E.Message();
        }
    }
    // One object went through all the refused calls, so a value stored in part before its error
    // would show up here.
    ExpectSameSettings(FS, Before, "after rejected values");
}

TEST(FormatSettings, SettingNamesAreAllAccepted) {
    TFormatSettings FS;
    // Picks a value by the kind of setting: one character for separators, exactly twelve or seven
    // items for the name lists. "1" is valid both as a number and as plain text, so it serves for
    // the rest.
    for (const char* Name : TFormatSettings::SettingNames()) {
        const std::string N = Name;
        std::string Value = "1";
        if (N.find("Separator") != std::string::npos)
            Value = ",";
        else if (N.find("Month") != std::string::npos)
            Value = "a,b,c,d,e,f,g,h,i,j,k,l";
        else if (N.find("Day") != std::string::npos)
            Value = "a,b,c,d,e,f,g";
        EXPECT_TRUE(FS.SetByName(N, Value)) << N;
    }
}

TEST(FormatSettings, DefaultSettingsComeFromTheEnvironment) {
    // The process object was loaded from the environment this test runs in, by the same
    // rules as FromLocale(""), except that a locale that cannot be loaded is not an error.
    const TFormatSettings& D = DefaultFormatSettings();
    // Loaded afresh at this point, so the comparison relies on ScopedEnv having restored the
    // variables that earlier tests changed.
    TFormatSettings Expected;
    try {
        Expected = TFormatSettings::FromLocale("");
    } catch (const EConvertError&) {
        GTEST_SKIP() << "the environment names a locale that is not installed";
    }
    ExpectSameSettings(D, Expected, "DefaultFormatSettings");
}
