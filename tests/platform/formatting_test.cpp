// Tests of the formatting and conversion functions: the golden vectors generated with
// Free Pascal's SysUtils (tests/platform/golden), then the cases the vectors leave out.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/files/filenames.h"
#include "mzexport/platform/formatting/calendar.h"
#include "mzexport/platform/formatting/conversions.h"
#include "mzexport/platform/formatting/datetimeformat.h"
#include "mzexport/platform/formatting/format.h"
#include "mzexport/platform/formatting/integers.h"
#include "mzexport/platform/formatting/numberformat.h"
#include "mzexport/platform/formatting/strutils.h"

using namespace mz;

namespace {

// ---- the settings sets of the generator ------------------------------------------------------

TFormatSettings UsSettings() {
    // Expected texts in the tests are written out against these exact values, so a change here
    // shifts results in many tests at once. A test that needs a variation copies the set and
    // alters the copy.
    TFormatSettings FS;
    FS.DecimalSeparator = '.';
    FS.ThousandSeparator = ',';
    FS.CurrencyString = "$";
    FS.CurrencyFormat = 0;
    FS.NegCurrFormat = 1;
    FS.CurrencyDecimals = 2;
    FS.ShortDateFormat = "m/d/yyyy";
    FS.LongDateFormat = "dddd, mmmm d, yyyy";
    FS.ShortTimeFormat = "h:nn AMPM";
    FS.LongTimeFormat = "h:nn:ss AMPM";
    FS.DateSeparator = '/';
    FS.TimeSeparator = ':';
    FS.TimeAMString = "AM";
    FS.TimePMString = "PM";
    FS.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    FS.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                         "July",    "August",   "September", "October", "November", "December"};
    // The weekday lists start on Sunday, matching DayOfWeek, which numbers Sunday 1 and Saturday
    // 7.
    FS.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    FS.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    FS.TwoDigitYearCenturyWindow = 50;
    return FS;
}

// Swaps the roles of '.' and ',' compared with the US set, so code that hard-codes either
// separator fails here. The AM and PM texts differ in length (5 and 6 characters), which the width
// test relies on.
TFormatSettings DeSettings() {
    TFormatSettings FS;
    FS.DecimalSeparator = ',';
    FS.ThousandSeparator = '.';
    FS.CurrencyString = "\u20ac";
    FS.CurrencyFormat = 3;
    FS.NegCurrFormat = 8;
    FS.CurrencyDecimals = 2;
    // The '/' in a date pattern is a placeholder for DateSeparator, not a literal. With '.' set
    // below, 29 February 2000 is written and read as 29.02.2000.
    FS.ShortDateFormat = "dd/mm/yyyy";
    FS.LongDateFormat = "dddd, d. mmmm yyyy";
    FS.ShortTimeFormat = "hh:nn";
    FS.LongTimeFormat = "hh:nn:ss";
    FS.DateSeparator = '.';
    FS.TimeSeparator = ':';
    FS.TimeAMString = "vorm.";
    FS.TimePMString = "nachm.";
    FS.ShortMonthNames = {"Jan", "Feb", "M\u00e4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    FS.LongMonthNames = {"Januar", "Februar", "M\u00e4rz", "April",   "Mai",      "Juni",
                         "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    FS.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    FS.LongDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    FS.TwoDigitYearCenturyWindow = 50;
    return FS;
}

// Here ':' in a time pattern comes out as '.', so half past nine prints as 09.30. The year-first
// pattern also makes the date parser take its parts in another order than the other two sets do.
TFormatSettings SvSettings() {
    TFormatSettings FS;
    FS.DecimalSeparator = ',';
    FS.ThousandSeparator = ' ';
    FS.CurrencyString = "kr";
    FS.CurrencyFormat = 3;
    FS.NegCurrFormat = 5;
    FS.CurrencyDecimals = 2;
    FS.ShortDateFormat = "yyyy/mm/dd";
    FS.LongDateFormat = "d mmmm yyyy";
    FS.ShortTimeFormat = "hh:nn";
    FS.LongTimeFormat = "hh:nn:ss";
    FS.DateSeparator = '-';
    FS.TimeSeparator = '.';
    FS.TimeAMString = "fm";
    FS.TimePMString = "em";
    FS.ShortMonthNames = {"jan", "feb", "mar", "apr", "maj", "jun", "jul", "aug", "sep", "okt", "nov", "dec"};
    FS.LongMonthNames = {"januari", "februari", "mars",      "april",   "maj",      "juni",
                         "juli",    "augusti",  "september", "oktober", "november", "december"};
    FS.ShortDayNames = {"s\u00f6n", "m\u00e5n", "tis", "ons", "tor", "fre", "l\u00f6r"};
    FS.LongDayNames = {"s\u00f6ndag", "m\u00e5ndag", "tisdag", "onsdag", "torsdag", "fredag", "l\u00f6rdag"};
    FS.TwoDigitYearCenturyWindow = 50;
    return FS;
}

// The three sets are built once, on the first call, and live until the program ends, so the
// returned reference may be kept. A name other than "de" or "sv" yields the US set without
// complaint, so a misspelt name shows up only as odd mismatches.
const TFormatSettings& SettingsNamed(const std::string& Name) {
    static const TFormatSettings Us = UsSettings(), De = DeSettings(), Sv = SvSettings();
    if (Name == "de") return De;
    if (Name == "sv") return Sv;
    return Us;
}

// ---- reading the vectors ----------------------------------------------------------------------

std::string Unescape(const std::string& S) {
    // Turns the two-character escapes of the vector files back into the characters they stand for.
    // Tabs separate columns and newlines separate rows, so neither can stand raw inside a field.
    std::string R;
    for (std::size_t I = 0; I < S.size(); ++I) {
        if (S[I] != '\\' || I + 1 == S.size()) {
            R += S[I];
            continue;
        }
        switch (S[++I]) {
            case 't':
                R += '\t';
                break;
            case 'n':
                R += '\n';
                break;
            case 'r':
                R += '\r';
                break;
            default:
                R += S[I];
                break;
        }
    }
    return R;
}

// One data row: its position in the file, for failure messages, and its columns after unescaping.
struct Vector {
    int Line;
    std::vector<std::string> Cols;
};

// Opens the file by its path in the source tree, so the result does not depend on the working
// directory. Binary mode leaves the bytes as stored. A file that cannot be opened gives an empty
// list here, and CheckFile turns that into a failure through its minimum count.
std::vector<Vector> ReadVectors(const std::string& FileName) {
    std::ifstream In(std::string(MZ_SOURCE_DIR) + "/tests/platform/golden/" + FileName, std::ios::binary);
    std::vector<Vector> Result;
    std::string Line;
    int No = 0;
    while (std::getline(In, Line)) {
        // Counted before blank and '#' rows are skipped, so the number in a failure message
        // matches what an editor shows.
        ++No;
        if (Line.empty() || Line[0] == '#') continue;
        Vector V{No, {}};
        std::size_t Start = 0;
        for (;;) {
            // The row is split on raw tabs first and each piece is unescaped afterwards. In the
            // other order, an escaped tab inside a pattern would become a real one and split the
            // field. An empty field between two tabs, or after a last tab, still yields a column,
            // which keeps the column numbers fixed.
            std::size_t Tab = Line.find('\t', Start);
            V.Cols.push_back(Unescape(Line.substr(Start, Tab == std::string::npos ? std::string::npos : Tab - Start)));
            if (Tab == std::string::npos) break;
            Start = Tab + 1;
        }
        Result.push_back(std::move(V));
    }
    return Result;
}

// Reads a double from the hexadecimal form of its 64 bits, so the tested value is the generator's
// to the last bit, including negative zero and NaN. For example, 3FF8000000000000 is 1.5. Decimal
// text would add a parsing step that could itself round.
double BitsToDouble(const std::string& Hex) { return std::bit_cast<double>(std::stoull(Hex, nullptr, 16)); }

// Runs Call and renders the outcome as the generator does: "=text" or "!Class:message".
template <class F>
std::string Outcome(F&& Call) {
    // The leading '=' or '!' keeps a returned text apart from a raised error, even if the text
    // happens to read like an error message. Because errors become strings, vectors that expect an
    // exception go through the same comparison as the rest.
    try {
        return "=" + Call();
    } catch (const EConvertError& E) {
        return "!EConvertError:" + E.Message();
    } catch (const std::exception& E) {
        return std::string("!other:") + E.what();
    }
}

// Compares every vector of a file; reports the first mismatches in full.
template <class F>
void CheckFile(const std::string& FileName, std::size_t MinCount, F&& Check) {
    // Check receives the columns of one row and fills in the expected outcome, the actual outcome
    // and a description for the message. The fatal assertion below leaves this function at once,
    // so a missing file is reported once and no loop runs over nothing.
    std::vector<Vector> Vectors = ReadVectors(FileName);
    ASSERT_GE(Vectors.size(), MinCount) << FileName << " is missing or short";
    int Failures = 0;
    for (const Vector& V : Vectors) {
        std::string Expected, Actual, What;
        Check(V.Cols, Expected, Actual, What);
        // The order of the two conditions matters: Failures goes up on each mismatch, while
        // details are printed for the first 40 only. The total is still exact when it is checked
        // after the loop.
        if (Expected != Actual && ++Failures <= 40)
            ADD_FAILURE() << FileName << ":" << V.Line << " " << What << "\n  expected: " << Expected
                          << "\n  actual:   " << Actual;
    }
    EXPECT_EQ(Failures, 0) << "mismatching vectors in " << FileName;
}

}  // namespace

// ---- golden vectors ---------------------------------------------------------------------------

TEST(GoldenVectors, FormatFloat) {
    // Columns: settings name, pattern, bits of the value, the value in readable form, expected
    // outcome. The readable form is used in the message only; the number formatted comes from the
    // bits.
    CheckFile("formatfloat.tsv", 10000,
              [](const std::vector<std::string>& C, std::string& Exp, std::string& Act, std::string& What) {
                  const TFormatSettings& FS = SettingsNamed(C.at(0));
                  double V = BitsToDouble(C.at(2));
                  What = "FormatFloat(\"" + C[1] + "\", " + C[3] + ") [" + C[0] + "]";
                  Exp = C.at(4);
                  Act = Outcome([&] { return FormatFloat(C[1], V, FS); });
              });
}

TEST(GoldenVectors, FormatCurr) {
    // The value column holds the raw integer of a Currency, which counts ten-thousandths: raw
    // 12345 is 1.2345. Passing it through FromRaw avoids a detour over double.
    CheckFile("formatcurr.tsv", 2000,
              [](const std::vector<std::string>& C, std::string& Exp, std::string& Act, std::string& What) {
                  const TFormatSettings& FS = SettingsNamed(C.at(0));
                  Currency V = Currency::FromRaw(std::stoll(C.at(2)));
                  What = "FormatCurr(\"" + C[1] + "\", raw " + C[2] + ") [" + C[0] + "]";
                  Exp = C.at(3);
                  Act = Outcome([&] { return FormatCurr(C[1], V, FS); });
              });
}

TEST(GoldenVectors, FormatDateTime) {
    // Same column layout as the FormatFloat vectors. The value is a day count whose fraction is
    // the time of day.
    CheckFile("formatdatetime.tsv", 6000,
              [](const std::vector<std::string>& C, std::string& Exp, std::string& Act, std::string& What) {
                  const TFormatSettings& FS = SettingsNamed(C.at(0));
                  double V = BitsToDouble(C.at(2));
                  What = "FormatDateTime(\"" + C[1] + "\", " + C[3] + ") [" + C[0] + "]";
                  Exp = C.at(4);
                  Act = Outcome([&] { return FormatDateTime(C[1], V, FS); });
              });
}

TEST(GoldenVectors, FormatAndToStr) {
    // Each row names the function to call: function, settings name, format string, expected
    // outcome, then any number of tagged arguments from column 4 on.
    CheckFile("misc.tsv", 800,
              [](const std::vector<std::string>& C, std::string& Exp, std::string& Act, std::string& What) {
                  const std::string& Func = C.at(0);
                  const TFormatSettings& FS = SettingsNamed(C.at(1));
                  std::vector<TVarRec> Args;
                  for (std::size_t I = 4; I < C.size(); ++I) {
                      const std::string& A = C[I];
                      // An argument is a one-letter tag, one separating character and the value,
                      // so the body starts at index 2.
                      std::string Body = A.substr(2);
                      switch (A.at(0)) {
                          case 'i':
                              Args.emplace_back(static_cast<std::int64_t>(std::stoll(Body)));
                              break;
                          case 'f':
                              Args.emplace_back(BitsToDouble(Body));
                              break;
                          // A currency travels as its raw integer. The CurrToStr branch below
                          // turns it back with FromRaw.
                          case 'c':
                              Args.emplace_back(static_cast<std::int64_t>(std::stoll(Body)));
                              break;
                          default:
                              Args.emplace_back(Body);
                              break;
                      }
                  }
                  What = Func + "(\"" + C[2] + "\") [" + C[1] + "]";
                  for (std::size_t I = 4; I < C.size(); ++I) What += " " + C[I];
                  Exp = C.at(3);
                  Act = Outcome([&]() -> std::string {
                      if (Func == "Format") return Format(C[2], Args, FS);
                      // Evaluated after the Format branch has returned, so Format rows may come
                      // without arguments. The other functions need at least one; a row without it
                      // makes at() throw, which Outcome reports as "!other:". The 0.0 stands in
                      // where the argument is not a double, as for CurrToStr, which does not use
                      // D.
                      double D = std::holds_alternative<double>(Args.at(0)) ? std::get<double>(Args[0]) : 0.0;
                      if (Func == "FloatToStr") return FloatToStr(D, FS);
                      if (Func == "CurrToStr")
                          return CurrToStr(Currency::FromRaw(std::get<std::int64_t>(Args.at(0))), FS);
                      if (Func == "DateToStr") return DateToStr(D, FS);
                      if (Func == "TimeToStr") return TimeToStr(D, FS);
                      if (Func == "DateTimeToStr") return DateTimeToStr(D, FS);
                      // Returned as ordinary text so that a function name not handled above shows
                      // up as a mismatch and not as a silently skipped row.
                      return "unknown function " + Func;
                  });
              });
}

// ---- numeric patterns: what the vectors leave out -----------------------------------------------

TEST(FormatFloat, EmptySectionsFallBackToTheFirstSection) {
    // Sections are positive;negative;zero. An empty negative section borrows the first one and
    // gets a minus sign, so -1234.5 gives -1,234.50. A negative section with content supplies its
    // own marking, so -3 under (0) gives (3) without a minus. Anything after the third section has
    // no effect.
    const TFormatSettings& FS = SettingsNamed("us");
    struct Case {
        const char* Pattern;
        double Value;
        const char* Expected;
    } Cases[] = {
        {"#,##0.00;;\"zero\"", -1234.5, "-1,234.50"},
        {"#,##0.00;;\"zero\"", 0, "zero"},
        {"0.00;(0.00);", 0, "0.00"},
        {"0;", -7, "-7"},
        {"0.0;;", 0, "0.0"},
        {";\"neg\"", 12.5, "12.5"},  // empty first section: the general format
        {"0;(0);\"zero\";ignored", 0, "zero"},
        {"0;(0);\"zero\";ignored", -3, "(3)"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FormatFloat(C.Pattern, C.Value, FS), C.Expected) << C.Pattern << " " << C.Value;
}

TEST(FormatFloat, ValuesRoundingToZeroPrintLikeZero) {
    // The sign comes from the value before rounding: -0.001 with two decimals prints as -0 or
    // -0.00, not as 0. Optional digits that round to zero disappear, while required ones stay:
    // under 0.0##, 0.0004 leaves 0.0, but 0.0005 rounds up to 0.001.
    const TFormatSettings& FS = SettingsNamed("us");
    EXPECT_EQ(FormatFloat("0.##", 0.001, FS), "0");
    EXPECT_EQ(FormatFloat("0.##", -0.001, FS), "-0");
    EXPECT_EQ(FormatFloat("#.##", 0.004, FS), FormatFloat("#.##", 0, FS));
    EXPECT_EQ(FormatFloat("#,##0.###############", 1e-300, FS), "0");
    EXPECT_EQ(FormatFloat("0.00", -0.001, FS), "-0.00");
    EXPECT_EQ(FormatFloat("0.0##", 0.0004, FS), "0.0");
    EXPECT_EQ(FormatFloat("0.0##", 0.0005, FS), "0.001");
}

TEST(FormatFloat, NotANumberAndInfinitiesUseTheGeneralFormat) {
    // Neither digits, grouping, exponents nor sections apply to these values. The patterns in the
    // loop cover each of those forms, and the result has to be the same text for all of them.
    const TFormatSettings& FS = SettingsNamed("us");
    for (const char* P : {"", "0.00", "#,##0", "0.00E+00", "0;(0);\"z\""}) {
        EXPECT_EQ(FormatFloat(P, std::nan(""), FS), "Nan") << P;
        EXPECT_EQ(FormatFloat(P, HUGE_VAL, FS), "+Inf") << P;
        EXPECT_EQ(FormatFloat(P, -HUGE_VAL, FS), "-Inf") << P;
    }
    EXPECT_EQ(FloatToStr(std::nan(""), FS), "Nan");
}

TEST(FormatFloat, ReadsTheSeparatorsOfEachCall) {
    // The parsed pattern is cached; the separators must not be.
    TFormatSettings A = SettingsNamed("us"), B = SettingsNamed("de"), NoGroup = A;
    // A zero character as separator means no grouping, even though the pattern asks for it with a
    // comma.
    NoGroup.ThousandSeparator = '\0';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, A), "1,234,567.89");
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, B), "1.234.567,89");
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, NoGroup), "1234567.89");
    // Repeats the first call after two others with the same pattern. It would fail if the
    // separators of an earlier call had been stored along with the parsed pattern.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, A), "1,234,567.89");
}

TEST(FormatFloat, DefaultSettingsAreTheProcessObject) {
    // D refers to the shared object that calls without a settings argument read, so the changes
    // below take effect at once for the whole process. The copy has to be restored at the end, or
    // later tests in the same run would format with ';' and '_'. The checks in between are
    // non-fatal, so a failed one still reaches the restore.
    TFormatSettings& D = DefaultFormatSettings();
    TFormatSettings Saved = D;
    D.DecimalSeparator = ';';
    D.ThousandSeparator = '_';
    EXPECT_EQ(FormatFloat("#,##0.0", 12345.25), "12_345;3");
    EXPECT_EQ(FloatToStr(0.5), "0;5");
    D = Saved;
}

TEST(FormatFloat, ManyDistinctPatternsStayCorrect) {
    // More patterns than the per-thread cache keeps: entries are dropped and parsed again.
    const TFormatSettings& FS = SettingsNamed("us");
    // The quoted number makes each pattern unique: for I = 7 the pattern is "7:"#,##0.00 and the
    // result 7:1,234.50. The second round asks again for patterns that have been dropped
    // meanwhile, and a mixed-up entry would show the wrong number in front.
    for (int Round = 0; Round < 2; ++Round)
        for (int I = 0; I < 1500; ++I) {
            std::string P = "\"" + std::to_string(I) + ":\"#,##0.00";
            ASSERT_EQ(FormatFloat(P, 1234.5, FS), std::to_string(I) + ":1,234.50");
        }
}

TEST(FormatCurr, UsesTheExactValue) {
    const TFormatSettings& FS = SettingsNamed("us");
    // The extremes have 19 significant digits, more than a double can hold, so a route through
    // floating point would corrupt the last places. The minimum is also the one value whose
    // magnitude does not fit in a signed 64-bit integer, which breaks code that simply negates it.
    const Currency Max = Currency::FromRaw(INT64_MAX), Min = Currency::FromRaw(INT64_MIN);
    EXPECT_EQ(FormatCurr("0.0000", Max, FS), "922337203685477.5807");
    EXPECT_EQ(FormatCurr("#,##0.0000", Min, FS), "-922,337,203,685,477.5808");
    EXPECT_EQ(FormatCurr("0.000", Currency::FromRaw(1234567890123456789), FS), "123456789012345.679");
    EXPECT_EQ(FormatCurr("0.00", Currency::FromRaw(12345), FS), "1.23");
    EXPECT_EQ(FormatCurr("0.00", Currency::FromRaw(-12350), FS), "-1.24");  // half away from zero
    // Raw 1 is 0.0001, which three decimals round to 0.000; the optional digits then drop out
    // together with the decimal point.
    EXPECT_EQ(FormatCurr("0.###", Currency::FromRaw(1), FS), "0");
    EXPECT_EQ(FormatCurr("0.##;;\"nil\"", Currency::FromRaw(-1234500), FS), "-123.45");
}

TEST(FormatTo, AppendsWhatTheFunctionsReturnAndNothingOnAnError) {
    // The appending forms share the functions' routes: the plain one, the digit-by-digit
    // one (literal text between the digits, exponents), the general format, and texts
    // longer than a cell's buffer.
    const TFormatSettings& FS = SettingsNamed("de");
    // Long serves as literal text in one pattern and as 300 optional decimals in another, so both
    // kinds of long output are reached.
    const std::string Long(300, '#');
    for (const std::string& P : {std::string("#,##0.00"), std::string("00-00"), std::string("0.00E+00"), std::string(),
                                 "\"" + Long + "\"0.0", "0." + Long})
        for (double V : {0.0, -1234.565, 1e25, 7e-8, std::nan("")}) {
            // The string starts with an "x" so that an append can be told from an overwrite. The
            // plain function supplies the expected text, so this test checks that the two forms
            // agree; the vectors check the text itself.
            std::string Out = "x";
            FormatFloatTo(Out, P, V, FS);
            EXPECT_EQ(Out, "x" + FormatFloat(P, V, FS)) << P << " " << V;
        }
    for (const char* P : {"00.00$", "0.0###", "#,##0.00 \"EUR\"", ""}) {
        std::string Out = "x";
        FormatCurrTo(Out, P, Currency::FromRaw(-123456789), FS);
        EXPECT_EQ(Out, "x" + FormatCurr(P, Currency::FromRaw(-123456789), FS)) << P;
    }
    for (const std::string& P :
         {std::string("yyyy/mm/dd hh:nn"), std::string("dddd c ampm"), std::string(), std::string(200, 'y')}) {
        std::string Out = "x";
        FormatDateTimeTo(Out, P, 45000.123456789, FS);
        EXPECT_EQ(Out, "x" + FormatDateTime(P, 45000.123456789, FS)) << P;
    }
    std::string Out = "x";
    // The hour is valid and comes before the faulty part of the pattern, so text may already have
    // been produced when the error is raised. The caller's string must still be exactly what it
    // was.
    EXPECT_THROW(FormatDateTimeTo(Out, "hh ax", 0.5, FS), EConvertError);
    EXPECT_EQ(Out, "x");
}

// ---- date-time patterns: what the vectors leave out -----------------------------------------

TEST(FormatDateTime, WidthOfPatternsWhoseTextsAllHaveOneWidth) {
    // Widths count characters, not bytes: "Am" dd "ü" is 2 + 1 + 2 + 1 + 1 = 7, although ü takes
    // two bytes. AM/PM and a/p print fixed letters and have a width, while ampm prints the
    // settings' own texts and has none. Month names report -1 even for mmm, where the German names
    // here all have three characters. A faulty pattern such as hh ax reports -1 too and does not
    // raise.
    const TFormatSettings& FS = SettingsNamed("de");  // "vorm."/"nachm.", "März"
    struct Case {
        const char* Pattern;
        int Width;  // -1: the width depends on the value
    } Cases[] = {
        {"yyyy/mm/dd hh:nn", 16},
        {"dd/mm/yy", 8},
        {"hh:nn:ss.zzz", 12},
        {"yyyymmddhhnnss", 14},
        {"\"Am\" dd \"ü\"", 7},
        {"hh:nn AM/PM", 8},
        {"hh:nn a/p", 7},
        {"d/m/yyyy", -1},
        {"yyyy-mm-dd h", -1},
        {"mmm yyyy", -1},
        {"dddd", -1},
        {"z", -1},
        {"hh ampm", -1},
        {"ddddd", -1},
        {"c", -1},
        {"", -1},
        {"hh:nn am/p", -1},
        {"hh ax", -1},
    };
    // Covers both ends of the calendar, a negative time, a value far beyond the last date and NaN.
    // A promised width has to hold for those as well, since a caller may rely on it before knowing
    // the value.
    const double Values[] = {0, -693593, 2958465.99999, 36525.5, 45000.123456789, -0.75, 1e10, std::nan("")};
    for (const Case& C : Cases) {
        EXPECT_EQ(FormatDateTimeWidth(C.Pattern, FS), C.Width) << C.Pattern;
        // With no fixed width there is nothing to compare, and formatting hh ax would raise.
        if (C.Width < 0) continue;
        for (double V : Values)
            EXPECT_EQ(Utf8Length(FormatDateTime(C.Pattern, V, FS)), static_cast<std::size_t>(C.Width))
                << C.Pattern << " " << V;
    }
}

TEST(FormatDateTime, WeekdayFollowsTheRoundedDate) {
    const TFormatSettings& FS = SettingsNamed("us");
    // 1899-12-30 23:59:59.9996 rounds to 1899-12-31 00:00:00.000, a Sunday.
    const double V = 0.9999999955;
    // 0.9999999955 of a day is 86399999.61 milliseconds, which rounds to a full 86400000 and
    // carries into the next day. Date, time and weekday must be taken from the same rounded value,
    // or the text would pair Saturday with the 31st.
    EXPECT_EQ(FormatDateTime("dddd yyyy-mm-dd hh:nn:ss.zzz", V, FS), "Sunday 1899-12-31 00:00:00.000");
    EXPECT_EQ(DayOfWeek(V), 1);
    // Here the product is 86399991.36 milliseconds, short of midnight after rounding, so the day
    // stays Saturday (7).
    EXPECT_EQ(DayOfWeek(0.9999999), 7);
}

TEST(FormatDateTime, OtherLettersAreCopiedUnchanged) {
    const TFormatSettings& FS = SettingsNamed("us");
    const double V = EncodeDate(2000, 2, 29) + EncodeTime(13, 5, 0, 0);
    // Two quotes in a row do not give a quote character: 'o''clock' is read as two literals side
    // by side and prints oclock. The x and k are not pattern letters and pass through.
    EXPECT_EQ(FormatDateTime("x dd, hh 'o''clock' k", V, FS), "x 29, 13 oclock k");
    EXPECT_EQ(FormatDateTime("dd \"at\" hh", V, FS), "29 at 13");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd [w]", V, FS), "2000-02-29 [w]");
}

TEST(FormatDateTime, IllegalAmPmRaises) {
    const TFormatSettings& FS = SettingsNamed("us");
    // An a that does not begin one of the accepted AM/PM forms is an error, unlike other unknown
    // letters, which are copied.
    EXPECT_THROW(FormatDateTime("hh:nn a", 0.5, FS), EConvertError);
    TFormatSettings Bad = FS;
    Bad.LongTimeFormat = "hh:nn:ss am";  // also inside a locale pattern
    EXPECT_THROW(FormatDateTime("tt", 0.5, Bad), EConvertError);
}

TEST(FormatDateTime, LocalePatternsNestOneLevel) {
    TFormatSettings FS = SettingsNamed("sv");
    const double V = EncodeDate(2024, 1, 5) + EncodeTime(9, 30, 0, 0);
    // Inside a locale pattern the locale letters expand to nothing, which is what stops
    // ShortDateFormat from including itself for ever. Here ddddd and t vanish, c leaves only the
    // space between its empty date and time, and dd still gives 05, hence "| ||05".
    FS.ShortDateFormat = "ddddd|c|t|dd";  // locale letters inside a locale pattern
    EXPECT_EQ(FormatDateTime("ddddd", V, FS), "| ||05");
    FS.ShortDateFormat = "yyyy/mm/dd";
    FS.LongTimeFormat = "hh:mm";  // m after h means minutes, also when nested
    EXPECT_EQ(FormatDateTime("c", V, FS), "2024-01-05 09.30");
    // An empty pattern behaves as "c". The next check shows that "c" leaves out the time when it
    // is exactly midnight.
    EXPECT_EQ(FormatDateTime("", V, FS), "2024-01-05 09.30");
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 1, 5), FS), "2024-01-05");
}

TEST(FormatDateTime, DatesOutsideTheCalendar) {
    // -693593 is 0001-01-01, so -693594 is the first value below the calendar: its year, month and
    // day print as zeros, and month 0 has an empty name. Above the range the date sticks at the
    // last day. NaN prints as zeros and does not raise.
    const TFormatSettings& FS = SettingsNamed("us");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", -693594.0, FS), "0000-00-00");
    EXPECT_EQ(FormatDateTime("mmmm|mmm|yyyy", -800000.0, FS), "||0000");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", 1e9, FS), "9999-12-31");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", std::nan(""), FS), "0000-00-00 00:00");
}

// ---- Format ---------------------------------------------------------------------------------

TEST(Format, DefaultPrecisionOfEAndGIs15Digits) {
    // Fifteen significant digits hide the binary noise of 0.1 + 0.2, which is 0.30000000000000004
    // as a double. The exponent of %e has a sign and at least three digits, and negative zero
    // loses its minus here, unlike a small negative value in FormatFloat.
    const TFormatSettings& FS = SettingsNamed("us");
    EXPECT_EQ(Format("%e", {1234.5}, FS), "1.23450000000000E+003");
    EXPECT_EQ(Format("%g", {1234567.891}, FS), "1234567.891");
    EXPECT_EQ(Format("%g", {0.1 + 0.2}, FS), "0.3");
    EXPECT_EQ(Format("%e", {-0.0}, FS), "0.00000000000000E+000");
}

TEST(Format, ArgumentsAndLayout) {
    // An explicit index also moves the position for what follows: in "%1:s %0:s %s" the last %s
    // takes argument 1, because index 0 was used just before. An index left blank, as in "%:s",
    // counts as 0.
    const TFormatSettings& FS = SettingsNamed("us");
    // A star takes its number from the argument list ahead of the value, and a negative width
    // means left-justified, the same as the minus flag. Precision shortens strings, so %5.1s of
    // xyz is x padded to five. %m of -0.001 rounds to zero and drops the sign, and %u shows -1 as
    // 2^64 - 1.
    struct Case {
        const char* Fmt;
        std::vector<TVarRec> Args;
        const char* Expected;
    } Cases[] = {
        {"%c%c", {'o', std::int64_t{107}}, "ok"},
        {"[%3c]", {'x'}, "[  x]"},
        {"%s", {'z'}, "z"},
        {"%x|%X", {std::int64_t{255}, std::int64_t{255}}, "FF|FF"},
        {"%1:s %0:s %s", {std::string("a"), std::string("b")}, "b a b"},
        {"%:s", {std::string("first")}, "first"},
        {"%-*d|", {std::int64_t{4}, std::int64_t{7}}, "7   |"},
        {"%*d|", {std::int64_t{-4}, std::int64_t{7}}, "7   |"},
        {"%.*f", {std::int64_t{1}, 2.25}, "2.3"},
        {"100%%", {}, "100%"},
        {"%u", {std::int64_t{-1}}, "18446744073709551615"},
        {"%.0e", {2.5}, "3E+000"},
        {"%.3s|%5.1s|", {std::string("abcdef"), std::string("xyz")}, "abc|    x|"},
        {"%m", {-0.001}, "$0.00"},
    };
    for (const Case& C : Cases) EXPECT_EQ(Format(C.Fmt, C.Args, FS), C.Expected) << C.Fmt;
}

TEST(Format, Errors) {
    // Two kinds of error are told apart: a conversion that is malformed or does not fit its
    // argument, and one that finds no argument left. Both quote the whole format string. In "%*d"
    // with one argument, the star uses it up and d goes without. Integers are not widened for %f,
    // nor doubles cut down for %d.
    const TFormatSettings& FS = SettingsNamed("us");
    struct Case {
        const char* Fmt;
        std::vector<TVarRec> Args;
        const char* Message;
    } Cases[] = {
        {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
        {"%f", {std::int64_t{1}}, "Format '%f' invalid or incompatible with argument"},
        {"%s", {std::int64_t{1}}, "Format '%s' invalid or incompatible with argument"},
        {"%c", {std::int64_t{300}}, "Format '%c' invalid or incompatible with argument"},
        {"%k", {std::int64_t{1}}, "Format '%k' invalid or incompatible with argument"},
        {"50%", {}, "Format '50%' invalid or incompatible with argument"},
        {"%5", {std::int64_t{1}}, "Format '%5' invalid or incompatible with argument"},
        {"%d %d", {std::int64_t{1}}, "No argument for format '%d %d'"},
        {"%2:d", {std::int64_t{1}}, "No argument for format '%2:d'"},
        {"%*d", {std::int64_t{1}}, "No argument for format '%*d'"},
    };
    for (const Case& C : Cases) {
        try {
            Format(C.Fmt, C.Args, FS);
            // Reached only when Format returns normally. Without it, a faulty format that is
            // accepted would pass the test unnoticed.
            ADD_FAILURE() << C.Fmt << " did not raise";
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
    }
}

TEST(ValueToText, IntegersAndCurrency) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
    // The second argument is a minimum number of digits: shorter results are padded with zeros and
    // longer ones are not cut. Negative numbers print as 64-bit two's complement, so -1 takes 16
    // digits.
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0x1234, 1), "1234");
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFFFFFFFFFF");
    const TFormatSettings& De = SettingsNamed("de");
    EXPECT_EQ(CurrToStr(Currency::FromRaw(-15000), De), "-1,5");
    EXPECT_EQ(CurrToStr(Currency::FromRaw(INT64_MIN), De), "-922337203685477,5808");
    EXPECT_EQ(CurrToStr(Currency::FromRaw(1), De), "0,0001");
}

// ---- text to value ----------------------------------------------------------------------------

TEST(TextToValue, Integers) {
    // Leading blanks are skipped, but a trailing one makes the text invalid. Hexadecimal needs the
    // prefix $, 0x or x and may use the full 32 bits, so $FFFFFFFF is -1, while the decimal
    // 2147483648 is already out of range. A prefix or sign without digits is refused.
    struct Case {
        const char* Text;
        bool Valid32;
        std::int32_t Value32;
    } Cases[] = {
        {"0", true, 0},
        {"  42", true, 42},
        {"+17", true, 17},
        {"-2147483648", true, INT32_MIN},
        {"2147483647", true, INT32_MAX},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$1F", true, 31},
        {"0x1f", true, 31},
        {"X10", true, 16},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"12 ", false, 0},
        {"1e3", false, 0},
        {"1.0", false, 0},
        {"12a", false, 0},
        {"$G", false, 0},
        {"--1", false, 0},
    };
    for (const Case& C : Cases) {
        // 99 is none of the expected values, so a call that reports success without storing a
        // result is caught.
        std::int32_t V = 99;
        EXPECT_EQ(TryStrToInt(C.Text, V), C.Valid32) << "'" << C.Text << "'";
        if (C.Valid32) {
            EXPECT_EQ(V, C.Value32) << C.Text;
            EXPECT_EQ(StrToInt(C.Text), C.Value32);
        } else {
            EXPECT_EQ(StrToIntDef(C.Text, -5), -5) << C.Text;
        }
    }
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    // The 32-bit rules hold one size up: sixteen hex digits may set the sign bit, a seventeenth
    // significant digit overflows, and decimal text stops at the signed range.
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64("4294967296"), 4294967296LL);
    std::int64_t V64;
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", V64));
    EXPECT_FALSE(TryStrToInt64("$10000000000000000", V64));
    try {
        StrToInt("abc");
        ADD_FAILURE();
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "'abc' is not a valid integer value");
    }
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
}

TEST(TextToValue, Floats) {
    // Blanks are allowed on both sides here, unlike for integers. Digits may be missing before or
    // after the decimal point, but not both, and an exponent mark needs digits. Thousand
    // separators are not accepted. Too small a number becomes 0, while too large a one is an
    // error, as are inf, nan and hexadecimal.
    const TFormatSettings& Us = SettingsNamed("us");
    const TFormatSettings& De = SettingsNamed("de");
    struct Case {
        const char* Text;
        const TFormatSettings* FS;
        bool Valid;
        double Value;
    } Cases[] = {
        {"1.5", &Us, true, 1.5},   {" -2.5e3 ", &Us, true, -2500}, {".5", &Us, true, 0.5},   {"5.", &Us, true, 5},
        {"+1E+2", &Us, true, 100}, {"1e-400", &Us, true, 0},       {"0.1", &Us, true, 0.1},  {"1,5", &De, true, 1.5},
        {"1.5", &De, false, 0},    {"1,000.5", &Us, false, 0},     {"1e400", &Us, false, 0}, {"1e", &Us, false, 0},
        {"e5", &Us, false, 0},     {".", &Us, false, 0},           {"", &Us, false, 0},      {"1.5.", &Us, false, 0},
        {"inf", &Us, false, 0},    {"nan", &Us, false, 0},         {"0x10", &Us, false, 0},  {"1 5", &Us, false, 0},
    };
    for (const Case& C : Cases) {
        double V = -1;
        EXPECT_EQ(TryStrToFloat(C.Text, V, *C.FS), C.Valid) << "'" << C.Text << "'";
        if (C.Valid) {
            EXPECT_EQ(V, C.Value) << C.Text;
        }
    }
    try {
        StrToFloat("x", Us);
        ADD_FAILURE();
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "'x' is not a valid floating point value");
    }
}

TEST(TextToValue, CurrencyIsExact) {
    // Digits beyond the fourth decimal round half away from zero, judged on the whole text:
    // 1.23455 is 12345.5 ten-thousandths and gives 12346, while 1.23454999 stays at 12345. In the
    // last row 5e-29 times 1e25 is 0.0005, raw 5, so leading zeros must not be cut off before the
    // exponent is applied.
    const TFormatSettings& Us = SettingsNamed("us");
    struct Case {
        const char* Text;
        std::int64_t Raw;
    } Cases[] = {
        {"1.23455", 12346},
        {"-1.23455", -12346},
        {"1.23454999", 12345},
        {"0.00005", 1},
        {"0.000049", 0},
        {"1e3", 10000000},
        {"12.5E-2", 1250},
        {"-0", 0},
        {"922337203685477.5807", INT64_MAX},
        {"-922337203685477.5808", INT64_MIN},
        {"0.1", 1000},
        {"  7  ", 70000},
        // Exponents at and beyond the 64-bit range: tiny values round to zero.
        {"6e-0009223372036854775808", 0},
        {"6e-99999999999999999999", 0},
        {"0e99999999999999999999", 0},
        {"0.00000000000000000000000000005e25", 5},
    };
    for (const Case& C : Cases) EXPECT_EQ(StrToCurr(C.Text, Us).Raw, C.Raw) << C.Text;
    // The first text is one ten-thousandth above the maximum, though the same digits with a minus
    // are the valid minimum. A huge exponent raises only if the digits are not zero:
    // 0e99999999999999999999 in the list above is simply 0.
    for (const char* Bad : {"922337203685477.5808", "1e15", "abc", "1,5", "", "6e0009223372036854775807",
                            "6e99999999999999999999", "1e9223372036854775803"})
        EXPECT_THROW(StrToCurr(Bad, Us), EConvertError) << Bad;
}

TEST(TextToValue, CurrencyFromDoubleRoundsTheExactProduct) {
    // Rounding looks at the exact value held in the double, not at its short decimal form. For
    // 2.00005 the exact product is just below 20000.5, so the result is 20000. A plain
    // multiplication in double rounds that product to 20000.5 itself, and half away from zero
    // would then give 20001.
    EXPECT_EQ(Currency::FromDouble(1.5).Raw, 15000);
    EXPECT_EQ(Currency::FromDouble(0.00005).Raw, 1);        // 5.0000000000000002e-05
    EXPECT_EQ(Currency::FromDouble(1.00005).Raw, 10001);    // 1.0000500000000001055
    EXPECT_EQ(Currency::FromDouble(2.00005).Raw, 20000);    // 2.0000499999999998835
    EXPECT_EQ(Currency::FromDouble(0.00015).Raw, 1);        // 0.00014999999999999998686
    EXPECT_EQ(Currency::FromDouble(-1.00015).Raw, -10002);  // -1.0001500000000000945
    EXPECT_EQ(Currency::FromDouble(-0.00005).Raw, -1);
    EXPECT_EQ(Currency::FromDouble(1e-300).Raw, 0);
    EXPECT_EQ(Currency::FromDouble(900000000000000.0).Raw, 9000000000000000000);
    EXPECT_THROW(Currency::FromDouble(922337203685477.6), EConvertError);
    EXPECT_THROW(Currency::FromDouble(std::nan("")), EConvertError);
    // 922337203685477 whole units is the most that fits once scaled by 10000; one more would need
    // 9223372036854780000, which is above the 64-bit maximum.
    EXPECT_EQ(Currency::FromInt(-922337203685477).Raw, -9223372036854770000);
    EXPECT_THROW(Currency::FromInt(922337203685478), EConvertError);
}

namespace {
int ThisYear() {
    // Supplies the expected year for dates typed without one, and the century when no window is
    // set. tm_year counts from 1900, hence the addition.
    std::time_t Now = std::time(nullptr);
    std::tm Tm{};
    localtime_r(&Now, &Tm);
    return Tm.tm_year + 1900;
}
}  // namespace

TEST(TextToValue, Dates) {
    const TFormatSettings& Us = SettingsNamed("us");  // m/d/yyyy with '/'
    const TFormatSettings& De = SettingsNamed("de");  // dd/mm/yyyy with '.'
    const TFormatSettings& Sv = SettingsNamed("sv");  // yyyy/mm/dd with '-'
    // The order of day, month and year comes from ShortDateFormat and the separator from
    // DateSeparator, so the same day is typed in three ways below. Blanks around the parts are
    // ignored, and a missing year means the current one.
    EXPECT_EQ(StrToDate("2/29/2000", Us), EncodeDate(2000, 2, 29));
    EXPECT_EQ(StrToDate(" 2 / 29 / 2000 ", Us), EncodeDate(2000, 2, 29));
    EXPECT_EQ(StrToDate("29.02.2000", De), EncodeDate(2000, 2, 29));
    EXPECT_EQ(StrToDate("28.2", De), EncodeDate(ThisYear(), 2, 28));
    EXPECT_EQ(StrToDate("2000-02-29", Sv), EncodeDate(2000, 2, 29));
    EXPECT_EQ(StrToDate("12/31", Us), EncodeDate(ThisYear(), 12, 31));
    // Four digits are taken literally, so 0001 is the year 1. Two digits are moved into a century:
    // with the window at 50, 05 becomes 2005 and 99 becomes 1999.
    EXPECT_EQ(StrToDate("1/2/0001", Us), EncodeDate(1, 1, 2));
    EXPECT_EQ(StrToDate("1/2/05", Us), EncodeDate(2005, 1, 2));
    EXPECT_EQ(StrToDate("1/2/99", Us), EncodeDate(1999, 1, 2));
    TFormatSettings NoWindow = Us;
    NoWindow.TwoDigitYearCenturyWindow = 0;
    // With a window of 0 the year stays in the current century. The integer division drops the
    // last two digits: 2024 / 100 * 100 + 99 is 2099.
    EXPECT_EQ(StrToDate("1/2/99", NoWindow), EncodeDate(ThisYear() / 100 * 100 + 99, 1, 2));
    for (const char* Bad : {"32/13/2000", "2/29/2001", "13/1/2000", "2/29/2000x", "2/29/2000 12:00", "2-29-2000", "",
                            "2/", "//", "2/28/"}) {
        // The error text quotes the input as it was typed, even when it is empty. Trailing text, a
        // time after the date, a dangling separator and a foreign separator are each refused.
        try {
            StrToDate(Bad, Us);
            ADD_FAILURE() << Bad;
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), "'" + std::string(Bad) + "' is not a valid date");
        }
    }
}

TEST(TextToValue, Times) {
    const TFormatSettings& Us = SettingsNamed("us");
    const TFormatSettings& Sv = SettingsNamed("sv");  // '.' separates hours and minutes
    // The number after the decimal separator is a count of milliseconds, not a fraction:
    // 13:45:30.25 means 25 ms, not 250. The AM/PM text may come first or last, with or without a
    // blank and in any case. 12:00 AM is hour 0, and 12:30 PM stays at hour 12.
    struct Case {
        const char* Text;
        int H, M, S, Ms;
    } Cases[] = {
        {"13:45", 13, 45, 0, 0},    {"13:45:30", 13, 45, 30, 0}, {"13:45:30.25", 13, 45, 30, 25},
        {"1:45 PM", 13, 45, 0, 0},  {"1:45pm", 13, 45, 0, 0},    {"12:00 AM", 0, 0, 0, 0},
        {"12:30 PM", 12, 30, 0, 0}, {"PM 1:45", 13, 45, 0, 0},   {" 7 ", 7, 0, 0, 0},
    };
    for (const Case& C : Cases) EXPECT_EQ(StrToTime(C.Text, Us), EncodeTime(C.H, C.M, C.S, C.Ms)) << C.Text;
    EXPECT_EQ(StrToTime("13.45", Sv), EncodeTime(13, 45, 0, 0));
    // The PM text is taken from the settings in use. Under these settings '.' stands between hours
    // and minutes.
    EXPECT_EQ(StrToTime("1.45 em", Sv), EncodeTime(13, 45, 0, 0));
    // With AM or PM the hour must lie in 1 to 12, which rules out 13 PM and 0:30 AM, although both
    // hours are valid on a 24-hour clock.
    for (const char* Bad : {"25:00", "13 PM", "0:30 AM", "1:60", "12:", ":30", "1:2:3:4", "", "noon"}) {
        try {
            StrToTime(Bad, Us);
            ADD_FAILURE() << Bad;
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), "'" + std::string(Bad) + "' is not a valid time");
        }
    }
}

TEST(TextToValue, DateTimes) {
    const TFormatSettings& Us = SettingsNamed("us");
    EXPECT_EQ(StrToDateTime("2/29/2000 13:45:30", Us), EncodeDate(2000, 2, 29) + EncodeTime(13, 45, 30, 0));
    EXPECT_EQ(StrToDateTime("2/29/2000", Us), EncodeDate(2000, 2, 29));
    EXPECT_EQ(StrToDateTime("1:45 PM", Us), EncodeTime(13, 45, 0, 0));
    // Before day 0 the time is subtracted from the date: 29 December 1899 is -1 and 6:00 is 0.25,
    // giving -1.25. Adding them would give -0.75, which reads as 18:00 on the 30th.
    EXPECT_EQ(StrToDateTime("12/29/1899 6:00", Us), -1.25);
    // Round trip through the default pattern "c".
    const double V = EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 58, 0);
    // The chosen time has whole seconds because the long time pattern prints no milliseconds; with
    // them the round trip would lose the fraction.
    EXPECT_EQ(StrToDateTime(DateTimeToStr(V, Us), Us), V);
    for (const char* Bad : {"x", "2/29/2000 25:00", "2/30/2000 1:00", ""}) {
        try {
            StrToDateTime(Bad, Us);
            ADD_FAILURE() << Bad;
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), "'" + std::string(Bad) + "' is not a valid date and time");
        }
    }
}

// ---- calendar ---------------------------------------------------------------------------------

TEST(Calendar, KnownSerials) {
    // Day 0 is 1899-12-30. Serial 61 follows directly on 60 from 28 February to 1 March 1900,
    // since 1900 is not a leap year. The Gregorian rules also run backwards without a gap, down to
    // 0001-01-01.
    struct Case {
        int Y, M, D;
        double Serial;
        int Dow;
    } Cases[] = {
        {1899, 12, 30, 0, 7},       {1899, 12, 31, 1, 1},     {1900, 1, 1, 2, 2},      {1900, 2, 28, 60, 4},
        {1900, 3, 1, 61, 5},        {2000, 1, 1, 36526, 7},   {2000, 2, 29, 36585, 3}, {1, 1, 1, -693593, 2},
        {9999, 12, 31, 2958465, 6}, {1752, 9, 14, -53797, 5},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(EncodeDate(C.Y, C.M, C.D), C.Serial) << C.Y << "-" << C.M << "-" << C.D;
        int Y, M, D;
        // The fraction is applied away from zero on both sides, because its size alone gives the
        // time. For a negative serial, adding 0.75 would land on another day.
        DecodeDate(C.Serial < 0 ? C.Serial - 0.75 : C.Serial + 0.75, Y, M, D);  // 18:00 that day
        // Packs the three parts into one number, such as 18991230, so one comparison covers them
        // all.
        EXPECT_EQ(Y * 10000 + M * 100 + D, C.Y * 10000 + C.M * 100 + C.D);
        EXPECT_EQ(DayOfWeek(C.Serial), C.Dow) << C.Serial;
    }
}

TEST(Calendar, EveryDayRoundTrips) {
    int PrevDow = DayOfWeek(-693594);  // the day before 0001-01-01 still has a weekday
    // Walks all 3652059 days of the calendar. The checks inside are fatal so that a systematic
    // error stops at the first bad day and does not print millions of failures.
    for (int Serial = -693593; Serial <= 2958465; ++Serial) {
        int Y, M, D;
        DecodeDate(Serial, Y, M, D);
        // A value outside the calendar, so a call that reports success without storing a result
        // fails the comparison.
        TDateTime Back = -1e9;
        ASSERT_TRUE(TryEncodeDate(Y, M, D, Back)) << Serial;
        ASSERT_EQ(Back, Serial);
        const int Dow = DayOfWeek(Serial);
        // Steps the weekday by one and wraps round: 3 gives 4, and 7 gives 1.
        ASSERT_EQ(Dow, PrevDow % 7 + 1) << Serial;
        PrevDow = Dow;
    }
}

TEST(Calendar, NegativeValuesCountTheTimeFromMidnight) {
    int Y, M, D, H, N, S, Ms;
    // The day is cut towards zero and the time is the size of the fraction, so -1.25 is 29
    // December at 6:00. Rounding down would give day -2 at 18:00. By the same rule, -0.5 is noon
    // on day 0 and shares its date with +0.5.
    DecodeDate(-1.25, Y, M, D);
    DecodeTime(-1.25, H, N, S, Ms);
    EXPECT_EQ(std::vector<int>({Y, M, D, H, N, S, Ms}), std::vector<int>({1899, 12, 29, 6, 0, 0, 0}));
    DecodeDate(-0.5, Y, M, D);
    DecodeTime(-0.5, H, N, S, Ms);
    EXPECT_EQ(std::vector<int>({Y, M, D, H, N, S, Ms}), std::vector<int>({1899, 12, 30, 12, 0, 0, 0}));
    // Times round to the nearest millisecond: 0.4 ms past noon gives 0 and 0.6 ms gives 1.
    DecodeTime(0.5 + 0.0004 / 86400, H, N, S, Ms);
    EXPECT_EQ(Ms, 0);
    DecodeTime(0.5 + 0.0006 / 86400, H, N, S, Ms);
    EXPECT_EQ(Ms, 1);
}

TEST(Calendar, InvalidArguments) {
    // A value that stays recognisable: after the rejected dates V must still be 123, because a
    // failed TryEncodeDate leaves its output alone.
    TDateTime V = 123;
    for (auto [Y, M, D] : {std::tuple{2001, 2, 29},
                           {2000, 13, 1},
                           {2000, 0, 1},
                           {2000, 1, 0},
                           {0, 1, 1},
                           {10000, 1, 1},
                           {1900, 2, 29},
                           {2000, 4, 31}}) {
        EXPECT_FALSE(TryEncodeDate(Y, M, D, V)) << Y << "-" << M << "-" << D;
        EXPECT_THROW(EncodeDate(Y, M, D), EConvertError);
    }
    EXPECT_EQ(V, 123);
    for (auto [H, N, S, Ms] : {std::tuple{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}}) {
        EXPECT_FALSE(TryEncodeTime(H, N, S, Ms, V));
        EXPECT_THROW(EncodeTime(H, N, S, Ms), EConvertError);
    }
    // The latest time of day is one millisecond short of 1, so a time alone cannot reach the next
    // date. Hour 24 is refused for the same reason.
    EXPECT_EQ(EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);
    for (auto [Y, Leap] : {std::pair{1900, false}, {2000, true}, {2024, true}, {2023, false}, {2100, false}, {4, true}})
        EXPECT_EQ(IsLeapYear(Y), Leap) << Y;
}

// ---- strings and file names ---------------------------------------------------------------------

TEST(Strings, TrimAndCase) {
    // Trimming removes blanks and the control characters below them, but not 0x7F.
    EXPECT_EQ(Trim("\t\r\n x y \x01\x1f "), "x y");
    EXPECT_EQ(Trim("\x7f"), "\x7f");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(TrimLeft("  a  "), "a  ");
    EXPECT_EQ(TrimRight("  a \x02"), "  a");
    EXPECT_EQ(Trim("\xc2\xa0x"), "\xc2\xa0x");  // UTF-8 bytes are above ' '
    // Case changes touch ASCII letters only, so the bytes of ä pass through unaltered and SameText
    // below treats ä and Ä as different. AnsiSameText is the one that folds them.
    EXPECT_EQ(UpperCase("abc-\xc3\xa4z"), "ABC-\xc3\xa4Z");
    EXPECT_EQ(LowerCase("ABC-\xc3\x84Z"), "abc-\xc3\x84z");
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_LT(CompareText("abc", "abd"), 0);
    EXPECT_GT(CompareText("b", "A"), 0);
    EXPECT_LT(CompareText("ab", "ABC"), 0);
    EXPECT_GT(CompareText("[", "a"), 0);  // 'a' compares as 'A', which comes before '['
    EXPECT_TRUE(SameText("Amount", "aMOUNT"));
    EXPECT_FALSE(SameText("Amount", "Amount "));
    EXPECT_FALSE(SameText("\xc3\xa4", "\xc3\x84"));
}

TEST(Strings, AnsiSameTextFoldsUnicodeLetters) {
    // The pairs cover Latin, Greek and Cyrillic letters. Folding changes case only and does not
    // strip accents, so ä does not match a.
    EXPECT_TRUE(AnsiSameText("\xc3\x84rger \xc3\x96l", "\xc3\xa4RGER \xc3\xb6L"));  // Ärger Öl
    EXPECT_TRUE(
        AnsiSameText("\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91", "\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1"));  // ΣΟΦΙΑ
    EXPECT_TRUE(AnsiSameText("\xd0\x9c\xd0\x9e\xd0\xa1\xd0\x9a\xd0\x92\xd0\x90",
                             "\xd0\xbc\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0"));  // МОСКВА
    EXPECT_FALSE(AnsiSameText("\xc3\xa4", "a"));
    EXPECT_FALSE(AnsiSameText("abc", "abcd"));
    EXPECT_FALSE(AnsiSameText("\xc3\xa4x", "\xc3\x84y"));
    EXPECT_TRUE(AnsiSameText("", ""));
}

TEST(Strings, Utf8Length) {
    EXPECT_EQ(Utf8Length(""), 0u);
    EXPECT_EQ(Utf8Length("abc"), 3u);
    // The four characters take 1, 2, 3 and 4 bytes, one of each UTF-8 length, so the ten bytes
    // count as 4.
    EXPECT_EQ(Utf8Length("a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80"), 4u);  // a ä € 😀
    // Longer texts are counted in words of eight bytes; characters may straddle them.
    std::string mixed;
    std::size_t chars = 0;
    // The pieces take 3, 1 and 2 bytes in turn, so character starts shift against the eight-byte
    // words as the text grows. Checking after each addition also covers the different tail lengths
    // left over behind the last full word.
    for (int i = 0; i < 37; ++i) {
        mixed += (i % 3 == 0) ? "\xe6\x9d\xb1" : (i % 3 == 1) ? "x" : "\xc3\xab";
        ++chars;
        EXPECT_EQ(Utf8Length(mixed), chars) << i;
    }
}

TEST(FileNames, ExtensionsAndParts) {
    // Both '/' and '\' end a directory, whatever the platform. Only a dot after the last separator
    // starts an extension, so dir.x/file has none, and the last dot wins in b.tar.gz. The path
    // keeps its separator, so path and file name joined give the input again. A name such as
    // .hidden counts as extension throughout, and changing it leaves just .txt.
    struct Case {
        const char* Name;
        const char* Ext;
        const char* File;
        const char* Path;
        const char* Changed;  // ChangeFileExt(Name, ".txt")
    } Cases[] = {
        {"/a/b/c.csv", ".csv", "c.csv", "/a/b/", "/a/b/c.txt"},
        {"dir.x/file", "", "file", "dir.x/", "dir.x/file.txt"},
        {"a/b.tar.gz", ".gz", "b.tar.gz", "a/", "a/b.tar.txt"},
        {"C:\\out\\y.XLS", ".XLS", "y.XLS", "C:\\out\\", "C:\\out\\y.txt"},
        {"a\\b.c\\d", "", "d", "a\\b.c\\", "a\\b.c\\d.txt"},
        {"name.", ".", "name.", "", "name.txt"},
        {".hidden", ".hidden", ".hidden", "", ".txt"},
        {"", "", "", "", ".txt"},
        {"/", "", "", "/", "/.txt"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(ExtractFileExt(C.Name), C.Ext) << C.Name;
        EXPECT_EQ(ExtractFileName(C.Name), C.File) << C.Name;
        EXPECT_EQ(ExtractFilePath(C.Name), C.Path) << C.Name;
        EXPECT_EQ(ChangeFileExt(C.Name, ".txt"), C.Changed) << C.Name;
    }
    // An empty new extension removes the old one together with its dot.
    EXPECT_EQ(ChangeFileExt("a/b.csv", ""), "a/b");
}
