// The framework's number and date-time patterns in the spreadsheet's pattern language.
#include <gtest/gtest.h>

#include "mzexport/excel/excelformats.h"

using namespace mz;

// Runs tables of framework patterns through ExcelNumberFormat and ExcelDateTimeFormat and compares
// each result with the exact spreadsheet pattern. Number patterns go in alone, while a date-time
// pattern goes in with a TFormatSettings, which supplies the separators and the standard formats
// such as "c" and "t". Both loops use EXPECT_EQ and print the pattern, so one wrong row does not
// hide the rest.
TEST(ExcelNumberFormat, TranslatesFrameworkPatterns) {
    struct Case {
        const char* Pattern;
        const char* Excel;
    };
    const Case cases[] = {
        {"#,###,##0", "#,###,##0"},
        {"#,###,##0.00", "#,###,##0.00"},
        {"#,###,###0.00", "#,###,###0.00"},
        {"0.00", "0.00"},
        {"00.00$", "00.00$"},
        {"#,##0.00;(#,##0.00)", "#,##0.00;(#,##0.00)"},
        {"0.0;-0.0;'zero'", "0.0;-0.0;\"zero\""},
        {"0.00E+00", "0.00E+00"},
        {"0.###e-0", "0.###e-0"},
        // A trailing comma groups in the framework but divides by 1000 in the spreadsheet.
        {"0,", "#,0"},
        {"00,", "0,0"},
        {"#,##0,.00", "#,##0.00"},
        // Plain text in the framework, codes in the spreadsheet: quoted or escaped.
        {"0.0%", "0.0\\%"},
        {"00.00 kr", "00.00 \"kr\""},
        {"00.00\xE2\x82\xAC", "00.00\"\xE2\x82\xAC\""},
        {"0 'pcs'", "0 \"pcs\""},
        {"0 \"pcs\"", "0 \"pcs\""},
        {"'Total: '#,##0", "\"Total\": #,##0"},
        {"0/8", "0\"/8\""},
        {"0.0.0", "0.0\\.0"},
        {"E0", "\\E0"},
        {"'say \"x\"'0", "\"say\" \\\"\\x\\\"0"},
        {"", "General"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExcelNumberFormat(c.Pattern), c.Excel) << c.Pattern;
}

// Minutes change their letter, "nn" becoming "mm", and a lone "y" or "yyy" widens to "yy" or
// "yyyy". An empty pattern gives the same result as "c", the date followed by the time with
// seconds.
TEST(ExcelDateTimeFormat, TranslatesFrameworkPatterns) {
    TFormatSettings fs = TFormatSettings::CLocale();  // "-" and ":", "yyyy/mm/dd", "hh:nn:ss"
    TFormatSettings dots = fs;
    // Only the date separator differs, so "/" coming out as an escaped "." here and as a plain "-"
    // for fs shows that it is taken from the settings passed in.
    dots.DateSeparator = '.';
    struct Case {
        const char* Pattern;
        const TFormatSettings* FS;
        const char* Excel;
    };
    const Case cases[] = {
        {"yyyy/mm/dd", &fs, "yyyy-mm-dd"},
        {"dd/mm/yyyy", &dots, "dd\\.mm\\.yyyy"},
        {"d.m.yy", &fs, "d\\.m\\.yy"},
        {"hh:nn:ss", &fs, "hh:mm:ss"},
        {"yyyy/mm/dd hh:nn", &fs, "yyyy-mm-dd hh:mm"},
        {"hh:mm", &fs, "hh:mm"},  // "m" right after the hours is the minute in both
        {"h:nn am/pm", &fs, "h:mm AM/PM"},
        {"h:nn a/p", &fs, "h:mm A/P"},
        {"h:nn ampm", &fs, "h:mm AM/PM"},
        {"hh:nn:ss.zzz", &fs, "hh:mm:ss.000"},
        {"c", &fs, "yyyy-mm-dd hh:mm:ss"},
        {"ddddd", &fs, "yyyy-mm-dd"},
        {"dddddd", &fs, "dddd, mmmm d, yyyy"},
        {"t", &fs, "hh:mm"},
        {"tt", &fs, "hh:mm:ss"},
        {"ddd d mmm yyyy", &fs, "ddd d mmm yyyy"},
        {"y", &fs, "yy"},
        {"yyy", &fs, "yyyy"},
        {"YYYY/MM/DD", &fs, "yyyy-mm-dd"},
        {"yyyy'T'hh", &fs, "yyyy\\Thh"},
        {"'week' ww", &fs, "\"week\" \"ww\""},
        {"\"Q\"q yyyy", &fs, "\"Qq\" yyyy"},
        {"dd%", &fs, "dd\\%"},
        {"", &fs, "yyyy-mm-dd hh:mm:ss"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExcelDateTimeFormat(c.Pattern, *c.FS), c.Excel) << c.Pattern;
}
