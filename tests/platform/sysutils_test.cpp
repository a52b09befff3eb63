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

#include "platform/exceptions.h"
#include "platform/sysutils.h"

using namespace mz;

namespace {

// ---- the settings sets of the generator ------------------------------------------------------

TFormatSettings UsSettings() {
    // Each set is written out in full so that the results do not depend on the locale of the
    // machine. The expected texts in the vectors belong to these values, and a change here makes
    // them mismatch.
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
    FS.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    FS.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    FS.TwoDigitYearCenturyWindow = 50;
    return FS;
}

// Swaps the two number separators of the US set and has names and a currency sign outside ASCII,
// which take several bytes in UTF-8. The slash in the short date format stands for DateSeparator,
// so 29 February 2024 is written 29.02.2024.
TFormatSettings DeSettings() {
    TFormatSettings FS;
    FS.DecimalSeparator = ',';
    FS.ThousandSeparator = '.';
    FS.CurrencyString = "\u20ac";
    FS.CurrencyFormat = 3;
    FS.NegCurrFormat = 8;
    FS.CurrencyDecimals = 2;
    FS.ShortDateFormat = "dd/mm/yyyy";
    FS.LongDateFormat = "dddd, d. mmmm yyyy";
    FS.ShortTimeFormat = "hh:nn";
    FS.LongTimeFormat = "hh:nn:ss";
    FS.DateSeparator = '.';
    FS.TimeSeparator = ':';
    FS.TimeAMString = "vorm.";
    FS.TimePMString = "nachm.";
    FS.ShortMonthNames = {"Jan", "Feb", "M\u00e4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    FS.LongMonthNames = {"Januar", "Februar", "M\u00e4rz",    "April",   "Mai",      "Juni",
                         "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    FS.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    FS.LongDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    FS.TwoDigitYearCenturyWindow = 50;
    return FS;
}

// The separators differ from the characters in the formats here as well: yyyy/mm/dd gives
// 2024-02-29, and the colon in hh:nn comes out as a dot, as in 13.05. Minutes are nn because mm is
// the month.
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

const TFormatSettings& SettingsNamed(const std::string& Name) {
    // Built once and kept until the program ends, so the returned references stay valid. A name
    // other than de and sv, misspelt ones included, gets the US set.
    static const TFormatSettings Us = UsSettings(), De = DeSettings(), Sv = SvSettings();
    if (Name == "de")
        return De;
    if (Name == "sv")
        return Sv;
    return Us;
}

// ---- reading the vectors ----------------------------------------------------------------------

std::string Unescape(const std::string& S) {
    std::string R;
    for (std::size_t I = 0; I < S.size(); ++I) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (S[I] != '\\' || I + 1 == S.size()) {
            R += S[I];
            continue;
        }
        // The index moves past the escaped character, so an escaped backslash followed by t gives
        // a backslash and a t, not a tab. The default case covers the escaped backslash itself.
        switch (S[++I]) {
        case 't': R += '\t'; break;
        case 'n': R += '\n'; break;
        case 'r': R += '\r'; break;
        default: R += S[I]; break;
        }
    }
    return R;
}

// One line of a vector file, with its columns unescaped. Line counts from 1 and is used to point
// at the place in failure messages.
struct Vector {
    int Line;
    std::vector<std::string> Cols;
};

std::vector<Vector> ReadVectors(const std::string& FileName) {
    // A file that cannot be opened gives an empty result, not an error; the minimum count in
    // CheckFile turns that into a failure.
    std::ifstream In(std::string(MZ_SOURCE_DIR) + "/tests/platform/golden/" + FileName, std::ios::binary);
    std::vector<Vector> Result;
    std::string Line;
    int No = 0;
    while (std::getline(In, Line)) {
        // Comments and blank lines are counted before they are skipped, so the number matches what
        // an editor shows.
        ++No;
        if (Line.empty() || Line[0] == '#')
            continue;
        Vector V{No, {}};
        std::size_t Start = 0;
        for (;;) {
            std::size_t Tab = Line.find('\t', Start);
            // Columns are split first and unescaped afterwards, so an escaped tab inside a value
            // does not end its column. A line that ends in a real tab gets an empty last column,
            // because Start then equals the length, which substr accepts.
            V.Cols.push_back(Unescape(Line.substr(Start, Tab == std::string::npos ? std::string::npos : Tab - Start)));
            if (Tab == std::string::npos)
                break;
            Start = Tab + 1;
        }
        Result.push_back(std::move(V));
    }
    return Result;
}

// Takes the 64 bits as hexadecimal digits, so 3FF0000000000000 is exactly 1.0 and no decimal
// parsing can shift the last digit.
double BitsToDouble(const std::string& Hex) { return std::bit_cast<double>(std::stoull(Hex, nullptr, 16)); }

// Runs Call and renders the outcome as the generator does: "=text" or "!Class:message".
template <class F>
std::string Outcome(F&& Call) {
    // A conversion error is an expected outcome that vectors can ask for, so its message becomes
    // part of the compared text. Any other exception is turned into text as well, so that one bad
    // vector does not end the loop over the rest.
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
    std::vector<Vector> Vectors = ReadVectors(FileName);
    // Without a minimum, a missing or cut-off file would pass with nothing compared. The assertion
    // leaves only this function, which is why it has to return void.
    ASSERT_GE(Vectors.size(), MinCount) << FileName << " is missing or short";
    int Failures = 0;
    for (const Vector& V : Vectors) {
        std::string Expected, Actual, What;
        Check(V.Cols, Expected, Actual, What);
        // The counter moves only on a mismatch, and it goes on after the reports stop. With 100
        // mismatches, 40 are shown in full and the check at the end still reports 100.
        if (Expected != Actual && ++Failures <= 40)
            ADD_FAILURE() << FileName << ":" << V.Line << " " << What << "\n  expected: " << Expected
                          << "\n  actual:   " << Actual;
    }
    EXPECT_EQ(Failures, 0) << "mismatching vectors in " << FileName;
}

}  // namespace

// ---- golden vectors ---------------------------------------------------------------------------

TEST(GoldenVectors, FormatFloat) {
    CheckFile("formatfloat.tsv", 10000, [](const std::vector<std::string>& C, std::string& Exp, std::string& Act,
                                           std::string& What) {
        // The columns are the settings name, the format, the bits of the value, the same value in
        // readable form for the message, and the expected outcome.
        const TFormatSettings& FS = SettingsNamed(C.at(0));
        double V = BitsToDouble(C.at(2));
        What = "FormatFloat(\"" + C[1] + "\", " + C[3] + ") [" + C[0] + "]";
        Exp = C.at(4);
        Act = Outcome([&] { return FormatFloat(C[1], V, FS); });
    });
}

TEST(GoldenVectors, FormatCurr) {
    CheckFile("formatcurr.tsv", 2000, [](const std::vector<std::string>& C, std::string& Exp, std::string& Act,
                                         std::string& What) {
        const TFormatSettings& FS = SettingsNamed(C.at(0));
        // The amount is given as its raw integer, so it never passes through a double. There is no
        // separate readable column, which puts the expected outcome at index 3.
        Currency V = Currency::FromRaw(std::stoll(C.at(2)));
        What = "FormatCurr(\"" + C[1] + "\", raw " + C[2] + ") [" + C[0] + "]";
        Exp = C.at(3);
        Act = Outcome([&] { return FormatCurr(C[1], V, FS); });
    });
}

TEST(GoldenVectors, FormatDateTime) {
    CheckFile("formatdatetime.tsv", 6000, [](const std::vector<std::string>& C, std::string& Exp, std::string& Act,
                                             std::string& What) {
        const TFormatSettings& FS = SettingsNamed(C.at(0));
        double V = BitsToDouble(C.at(2));
        What = "FormatDateTime(\"" + C[1] + "\", " + C[3] + ") [" + C[0] + "]";
        Exp = C.at(4);
        Act = Outcome([&] { return FormatDateTime(C[1], V, FS); });
    });
}

TEST(GoldenVectors, FormatAndToStr) {
    CheckFile("misc.tsv", 800, [](const std::vector<std::string>& C, std::string& Exp, std::string& Act,
                                  std::string& What) {
        // The columns are the function, the settings name, the format text and the expected
        // outcome; whatever follows from index 4 on is an argument.
        const std::string& Func = C.at(0);
        const TFormatSettings& FS = SettingsNamed(C.at(1));
        std::vector<TVarRec> Args;
        for (std::size_t I = 4; I < C.size(); ++I) {
            const std::string& A = C[I];
            // An argument starts with a one-letter type and one separator character, so the value
            // begins at the third character.
            std::string Body = A.substr(2);
            switch (A.at(0)) {
            case 'i': Args.emplace_back(static_cast<std::int64_t>(std::stoll(Body))); break;
            case 'f': Args.emplace_back(BitsToDouble(Body)); break;
            // A currency travels as its raw integer, and the CurrToStr branch below turns it back
            // with FromRaw.
            case 'c': Args.emplace_back(static_cast<std::int64_t>(std::stoll(Body))); break;
            default: Args.emplace_back(Body); break;
            }
        }
        What = Func + "(\"" + C[2] + "\") [" + C[1] + "]";
        for (std::size_t I = 4; I < C.size(); ++I)
            What += " " + C[I];
        Exp = C.at(3);
        Act = Outcome([&]() -> std::string {
            if (Func == "Format")
                return Format(C[2], Args, FS);
            // Format has returned by now, so it may have no arguments, while the other functions
            // need one. The 0.0 is only a filler for the currency case, which does not use D.
            double D = std::holds_alternative<double>(Args.at(0)) ? std::get<double>(Args[0]) : 0.0;
            if (Func == "FloatToStr")
                return FloatToStr(D, FS);
            if (Func == "CurrToStr")
                return CurrToStr(Currency::FromRaw(std::get<std::int64_t>(Args.at(0))), FS);
            if (Func == "DateToStr")
                return DateToStr(D, FS);
            if (Func == "TimeToStr")
                return TimeToStr(D, FS);
            if (Func == "DateTimeToStr")
                return DateTimeToStr(D, FS);
            // The text cannot match an expected outcome of a real call, so a function name that is
            // not handled here shows up as a mismatch.
            return "unknown function " + Func;
        });
    });
}
