#include "mzexport/excel/excelformats.h"

#include <cctype>
#include <vector>

namespace mz {

namespace {

char Lower(char C) { return static_cast<char>(std::tolower(static_cast<unsigned char>(C))); }

// The length of the UTF-8 sequence that starts with Lead.
std::size_t SequenceLength(char Lead) {
    auto c = static_cast<unsigned char>(Lead);
    return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}

// Collects format codes and the literal text between them. Literal characters that the
// spreadsheet shows as they are stay bare; every other literal run is quoted ("kr") or,
// when it is one ASCII character, escaped (\.), so that it cannot be read as a code.
class TFormatBuilder {
public:
    explicit TFormatBuilder(std::string_view Bare) : FBare(Bare) {}

    void Literal(std::string_view S) { FPending.append(S); }
    void Literal(char C) { FPending.push_back(C); }
    void Code(std::string_view S) {
        FlushLiteral();
        FOut.append(S);
    }
    // Whether the literal text not yet written ends with C; removes it when it does.
    bool TakeTrailingLiteral(char C) {
        if (FPending.empty() || FPending.back() != C) return false;
        FPending.pop_back();
        return true;
    }
    std::string Result() {
        FlushLiteral();
        return std::move(FOut);
    }

private:
    void FlushLiteral() {
        std::string run;
        auto flushRun = [&] {
            if (run.empty()) return;
            if (run.size() == 1 && static_cast<unsigned char>(run[0]) < 0x80) {
                FOut.push_back('\\');
                FOut.push_back(run[0]);
            } else {
                FOut.push_back('"');
                FOut += run;
                FOut.push_back('"');
            }
            run.clear();
        };
        for (char c : FPending) {
            if (c == '"') {
                flushRun();
                FOut += "\\\"";
            } else if (static_cast<unsigned char>(c) < 0x80 && FBare.find(c) != std::string_view::npos) {
                flushRun();
                FOut.push_back(c);
            } else {
                run.push_back(c);
            }
        }
        flushRun();
        FPending.clear();
    }

    std::string_view FBare;
    std::string FOut;
    std::string FPending;
};

// ---- numbers --------------------------------------------------------------------------

// Literal characters that a number format shows without quotes ("/" would start a
// fraction, "%" would scale, "," would group or scale).
constexpr std::string_view NumberBare = "$-+() :";

struct TNumToken {
    enum class Kind { Digit, Point, Comma, Exponent, Literal } Type;
    std::string Text;
};

std::vector<TNumToken> NumberTokens(std::string_view S) {
    std::vector<TNumToken> t;
    bool point = false, exponent = false;
    for (std::size_t i = 0; i < S.size();) {
        char c = S[i];
        if (c == '0' || c == '#') {
            t.push_back({TNumToken::Kind::Digit, std::string(1, c)});
            ++i;
        } else if (c == '.' && !point && !exponent) {
            point = true;
            t.push_back({TNumToken::Kind::Point, "."});
            ++i;
        } else if (c == ',') {
            // Grouping is a property of the integer part; a comma elsewhere means nothing.
            if (!point && !exponent) t.push_back({TNumToken::Kind::Comma, ","});
            ++i;
        } else if ((c == 'E' || c == 'e') && i + 1 < S.size() && (S[i + 1] == '+' || S[i + 1] == '-')) {
            exponent = true;
            t.push_back({TNumToken::Kind::Exponent, std::string(S.substr(i, 2))});
            i += 2;
        } else if (c == '\'' || c == '"') {
            std::size_t end = S.find(c, i + 1);
            if (end == std::string_view::npos) end = S.size();
            t.push_back({TNumToken::Kind::Literal, std::string(S.substr(i + 1, end - i - 1))});
            i = end < S.size() ? end + 1 : end;
        } else {
            std::size_t n = std::min(SequenceLength(c), S.size() - i);
            t.push_back({TNumToken::Kind::Literal, std::string(S.substr(i, n))});
            i += n;
        }
    }
    return t;
}

void TranslateNumberSection(std::string_view S, std::string& Out) {
    std::vector<TNumToken> t = NumberTokens(S);
    // The digit placeholders of the integer part, and whether grouping was asked for.
    std::size_t intEnd = t.size();
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].Type == TNumToken::Kind::Point || t[i].Type == TNumToken::Kind::Exponent) {
            intEnd = i;
            break;
        }
    std::vector<std::size_t> intDigits;
    bool grouping = false;
    for (std::size_t i = 0; i < intEnd; ++i) {
        if (t[i].Type == TNumToken::Kind::Digit) intDigits.push_back(i);
        if (t[i].Type == TNumToken::Kind::Comma) grouping = true;
    }
    // The spreadsheet groups for a comma between two digit placeholders; a comma after
    // the last one scales by 1000 instead. The framework groups for a comma anywhere.
    auto keeps = [&](std::size_t i) { return !intDigits.empty() && i > intDigits.front() && i < intDigits.back(); };
    bool kept = false;
    for (std::size_t i = 0; i < intEnd; ++i)
        if (t[i].Type == TNumToken::Kind::Comma && keeps(i)) kept = true;
    std::size_t commaAfter = t.size();  // a placeholder to put the grouping comma after
    bool prefixGroup = false;           // "#," before the only placeholder
    if (grouping && !kept && !intDigits.empty()) {
        if (intDigits.size() >= 2)
            commaAfter = intDigits.front();
        else
            prefixGroup = true;
    }

    TFormatBuilder b(NumberBare);
    for (std::size_t i = 0; i < t.size(); ++i) {
        const TNumToken& k = t[i];
        switch (k.Type) {
            case TNumToken::Kind::Digit:
                if (prefixGroup && i == intDigits.front()) b.Code("#,");
                b.Code(k.Text);
                if (i == commaAfter) b.Code(",");
                break;
            case TNumToken::Kind::Comma:
                if (keeps(i)) b.Code(",");
                break;
            case TNumToken::Kind::Point:
            case TNumToken::Kind::Exponent:
                b.Code(k.Text);
                break;
            case TNumToken::Kind::Literal:
                b.Literal(k.Text);
                break;
        }
    }
    Out += b.Result();
}

// ---- dates and times ------------------------------------------------------------------

constexpr std::string_view DateBare = "$-+()/: ,";

std::size_t RunLength(std::string_view S, std::size_t I) {
    char c = Lower(S[I]);
    std::size_t n = 1;
    while (I + n < S.size() && Lower(S[I + n]) == c) ++n;
    return n;
}

bool StartsWithNoCase(std::string_view S, std::size_t I, std::string_view What) {
    if (S.size() - I < What.size()) return false;
    for (std::size_t k = 0; k < What.size(); ++k)
        if (Lower(S[I + k]) != What[k]) return false;
    return true;
}

void TranslateDate(std::string_view P, const TFormatSettings& FS, TFormatBuilder& B, int Depth, bool& AfterHour) {
    // The locale's patterns may themselves hold the shorthand letters; one level is enough.
    auto expand = [&](const std::string& Sub) {
        if (Depth < 2) TranslateDate(Sub, FS, B, Depth + 1, AfterHour);
    };
    for (std::size_t i = 0; i < P.size();) {
        char c = P[i];
        char lc = Lower(c);
        if (c == '\'' || c == '"') {
            std::size_t end = P.find(c, i + 1);
            if (end == std::string_view::npos) end = P.size();
            B.Literal(P.substr(i + 1, end - i - 1));
            i = end < P.size() ? end + 1 : end;
            continue;
        }
        if (c == '/') {
            B.Literal(FS.DateSeparator);
            ++i;
            continue;
        }
        if (c == ':') {
            B.Literal(FS.TimeSeparator);
            ++i;
            continue;
        }
        if (lc == 'a') {
            if (StartsWithNoCase(P, i, "am/pm")) {
                B.Code("AM/PM");
                i += 5;
            } else if (StartsWithNoCase(P, i, "a/p")) {
                B.Code("A/P");
                i += 3;
            } else if (StartsWithNoCase(P, i, "ampm")) {
                B.Code("AM/PM");
                i += 4;
            } else {
                B.Literal(c);
                ++i;
            }
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            std::size_t n = std::min(SequenceLength(c), P.size() - i);
            B.Literal(P.substr(i, n));
            i += n;
            continue;
        }
        std::size_t n = RunLength(P, i);
        bool hour = false;
        switch (lc) {
            case 'c':
                for (std::size_t k = 0; k < n; ++k) {
                    expand(FS.ShortDateFormat);
                    B.Literal(' ');
                    expand(FS.LongTimeFormat);
                }
                break;
            case 'd':
                if (n <= 4)
                    B.Code(std::string(n, 'd'));
                else if (n == 5)
                    expand(FS.ShortDateFormat);
                else
                    expand(FS.LongDateFormat);
                break;
            case 'e':
                B.Code("yyyy");
                break;
            case 'g':
                break;  // era name: none in the Gregorian calendar
            case 'm':
                // Right after the hours, "m" and "mm" are minutes in both languages.
                if (AfterHour && n <= 2)
                    B.Code(std::string(n, 'm'));
                else
                    B.Code(std::string(std::min<std::size_t>(n, 4), 'm'));
                break;
            case 'y':
                B.Code(n <= 2 ? "yy" : "yyyy");
                break;
            case 'h':
                B.Code(n == 1 ? "h" : "hh");
                hour = true;
                break;
            case 'n':
                B.Code(n == 1 ? "m" : "mm");
                break;
            case 's':
                B.Code(n == 1 ? "s" : "ss");
                break;
            case 'z':
                // Milliseconds: the spreadsheet writes them as a fraction of the seconds.
                B.TakeTrailingLiteral('.');
                B.Code(".000");
                break;
            case 't':
                expand(n == 1 ? FS.ShortTimeFormat : FS.LongTimeFormat);
                break;
            default:
                B.Literal(P.substr(i, n));
                i += n;
                continue;  // plain letters leave the hour context alone
        }
        if (lc != 'c' && lc != 't' && lc != 'g') AfterHour = hour;
        i += n;
    }
}

}  // namespace

std::string ExcelNumberFormat(std::string_view Pattern) {
    if (Pattern.empty()) return "General";
    std::string out;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i <= Pattern.size(); ++i) {
        if (i < Pattern.size()) {
            char c = Pattern[i];
            if (quote) {
                if (c == quote) quote = 0;
                continue;
            }
            if (c == '\'' || c == '"') {
                quote = c;
                continue;
            }
            if (c != ';') continue;
        }
        TranslateNumberSection(Pattern.substr(start, i - start), out);
        if (i < Pattern.size()) out.push_back(';');
        start = i + 1;
    }
    return out;
}

std::string ExcelDateTimeFormat(std::string_view Pattern, const TFormatSettings& FS) {
    if (Pattern.empty()) return ExcelDateTimeFormat("c", FS);
    TFormatBuilder b(DateBare);
    bool afterHour = false;
    TranslateDate(Pattern, FS, b, 0, afterHour);
    std::string out = b.Result();
    return out.empty() ? "General" : out;
}

}  // namespace mz
