// Locale settings from the C library's locale data (newlocale + nl_langinfo_l, so that the
// process's global locale is neither read nor changed).
#include "mzexport/platform/formatting/formatsettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/formatting/integers.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

namespace {

// ---- loading one category ----------------------------------------------------------------------

bool IsCLocaleName(std::string_view Name) { return Name == "C" || Name == "POSIX" || Name.substr(0, 2) == "C."; }

// The locale name that the environment gives a category (POSIX rules: LC_ALL, then the
// category's variable, then LANG, then the C locale).
std::string EnvLocaleName(const char* CategoryVar) {
    // A variable that is set but empty counts as unset, so an empty LC_ALL falls through to the
    // category's own variable.
    for (const char* Var : {"LC_ALL", CategoryVar, "LANG"}) {
        const char* V = std::getenv(Var);
        if (V != nullptr && *V != '\0') return V;
    }
    return "C";
}

// A loaded category; empty (Handle == 0) for the C locale.
class Category {
public:
    // Leaves FHandle null for a C locale name, and in lenient mode also for a locale that doesn't
    // load. Load() then skips that category and the defaults of TFormatSettings stay. In strict
    // mode the failed load throws.
    Category(int Mask, const std::string& Name, bool Lenient) {
        if (IsCLocaleName(Name)) return;
        // LC_CTYPE too: it names the character set of the texts (CODESET).
        FHandle = newlocale(Mask | LC_CTYPE_MASK, Name.c_str(), static_cast<locale_t>(nullptr));
        if (FHandle == static_cast<locale_t>(nullptr)) {
            if (Lenient) return;
            throw EConvertError("Locale '" + Name + "' cannot be loaded");
        }
        const char* Codeset = nl_langinfo_l(CODESET, FHandle);
        // UTF-8 needs no conversion, and neither does ANSI_X3.4-1968, the C library's name for
        // ASCII, whose bytes are already valid UTF-8. FConv stays null for both.
        if (Codeset != nullptr && std::strcmp(Codeset, "UTF-8") != 0 && std::strcmp(Codeset, "ANSI_X3.4-1968") != 0) {
            FConv = iconv_open("UTF-8", Codeset);
            // Without a converter Text() hands out the locale's bytes unchanged instead of failing
            // the whole load.
            if (FConv == reinterpret_cast<iconv_t>(-1)) FConv = nullptr;
        }
    }
    ~Category() {
        if (FConv != nullptr) iconv_close(FConv);
        if (FHandle != static_cast<locale_t>(nullptr)) freelocale(FHandle);
    }
    // The object owns the locale handle and the converter; a copy would release both twice.
    Category(const Category&) = delete;
    Category& operator=(const Category&) = delete;

    bool Loaded() const { return FHandle != static_cast<locale_t>(nullptr); }

    // An item as UTF-8 text.
    std::string Text(nl_item Item) const {
        // Needs a loaded category: FHandle must not be null here. The same holds for Number().
        const char* Raw = nl_langinfo_l(Item, FHandle);
        if (Raw == nullptr) return {};
        if (FConv == nullptr) return Raw;
        // Four output bytes for each input byte, plus eight to spare. If that were still too
        // small, iconv would report an error and the raw text would be returned.
        std::string In(Raw), Out(In.size() * 4 + 8, '\0');
        char* InP = In.data();
        std::size_t InLeft = In.size();
        char* OutP = Out.data();
        std::size_t OutLeft = Out.size();
        // The converter is reused for item after item, so its shift state is reset first; a
        // conversion that failed half way must not affect the next one.
        iconv(FConv, nullptr, nullptr, nullptr, nullptr);
        if (iconv(FConv, &InP, &InLeft, &OutP, &OutLeft) == static_cast<std::size_t>(-1)) return Raw;
        // OutLeft is what iconv left unused, so this cuts the buffer to the bytes written.
        Out.resize(Out.size() - OutLeft);
        return Out;
    }
    // A one-byte numeric item (p_cs_precedes ...); -1 when the locale leaves it open.
    int Number(nl_item Item) const {
        const char* Raw = nl_langinfo_l(Item, FHandle);
        // CHAR_MAX is the C library's mark for "not specified". It becomes -1, which the currency
        // functions and LoadMonetary() test for.
        if (Raw == nullptr || static_cast<unsigned char>(Raw[0]) == CHAR_MAX) return -1;
        return static_cast<signed char>(Raw[0]);
    }

private:
    locale_t FHandle = static_cast<locale_t>(nullptr);
    iconv_t FConv = nullptr;
};

// ---- separators ---------------------------------------------------------------------------------

char32_t FirstCodePoint(const std::string& S) {
    auto B = static_cast<unsigned char>(S[0]);
    // The high bits of the first byte give the length of the UTF-8 sequence: 110 is two bytes,
    // 1110 three, 11110 four. A continuation byte or a text that is cut short gives U+FFFD, which
    // MapSeparator() handles by its default case.
    int Len = B < 0x80 ? 1 : (B >> 5) == 6 ? 2 : (B >> 4) == 14 ? 3 : (B >> 3) == 30 ? 4 : 0;
    if (Len == 0 || S.size() < static_cast<std::size_t>(Len)) return 0xFFFD;
    // The mask keeps the payload bits of the first byte. For E2 80 AF, Len is 3 and the mask 0x0F,
    // which leaves 2; adding six bits from each following byte gives 0x80 and then 0x202F, the
    // narrow no-break space.
    char32_t C = Len == 1 ? B : B & (0x7F >> Len);
    for (int I = 1; I < Len; ++I) C = (C << 6) | (static_cast<unsigned char>(S[static_cast<std::size_t>(I)]) & 0x3F);
    return C;
}

// A separator that one char holds: ASCII text as it is. Wider ones map to the ASCII
// character that looks alike: the no-break and narrow spaces (fr_FR, ru_RU ...) to a
// blank, the typographic apostrophes (de_CH) to "'", the Arabic decimal and thousands
// separators to "." and ","; anything else to a blank (thousands) or "." (decimals).
char MapSeparator(const std::string& S, bool Decimal) {
    // Callers pass a non-empty text. A longer text is judged by its first code point alone.
    if (S.size() == 1 && static_cast<unsigned char>(S[0]) < 0x80) return S[0];
    switch (FirstCodePoint(S)) {
        case 0x00A0:
        case 0x2002:
        case 0x2003:
        case 0x2004:
        case 0x2005:
        case 0x2006:
        case 0x2007:
        case 0x2008:
        case 0x2009:
        case 0x200A:
        case 0x202F:
            return ' ';
        case 0x2018:
        case 0x2019:
        case 0x02BC:
        case 0x00B4:
            return '\'';
        case 0x066B:
            return '.';
        case 0x066C:
            return ',';
        default:
            return Decimal ? '.' : ' ';
    }
}

// ---- currency layout ----------------------------------------------------------------------------

int PositiveCurrencyFormat(int CsPrecedes, int SepBySpace) {
    // The results are the CurrencyFormat numbers that FixedText() switches on: 0 is "$1", 1 is
    // "1$", 2 is "$ 1" and 3 is "1 $". A locale that leaves the position open gets 0.
    if (CsPrecedes < 0) return 0;
    if (CsPrecedes) return SepBySpace > 0 ? 2 : 0;
    return SepBySpace > 0 ? 3 : 1;
}

// POSIX n_cs_precedes / n_sep_by_space / n_sign_posn to the framework's 0..15 layouts.
// Where POSIX describes a layout that has no number, the nearest one is taken: the same
// order of sign, symbol and value, with the blank (if any) between symbol and value.
int NegativeCurrencyFormat(int CsPrecedes, int SepBySpace, int SignPosn) {
    // An open position of the symbol or the sign gives layout 0, "($1)". A worked case: symbol
    // after the value (0), blank (1), sign in front (1) gives 8, which FixedText() prints as "-1
    // $".
    if (CsPrecedes < 0 || SignPosn < 0) return 0;
    const bool Sep = SepBySpace > 0;
    if (CsPrecedes) {
        switch (SignPosn) {
            case 0:
                return Sep ? 14 : 0;  // ($ 1)  ($1)
            case 1:
            case 3:
                // Tests for 1 and not for any positive value: in POSIX a 2 puts the blank between
                // sign and symbol when they are adjacent. No layout number has a blank there, so
                // the one without a blank is taken.
                return SepBySpace == 1 ? 9 : 1;  // -$ 1   -$1
            case 2:
                return SepBySpace == 1 ? 11 : 3;  // $ 1-   $1-
            default:
                return Sep ? 12 : 2;  // $ -1   $-1
        }
    }
    // The symbol follows the value. Sign positions 2 and 4 both end with the sign, and 3, handled
    // by the default, puts it between value and symbol.
    switch (SignPosn) {
        case 0:
            return Sep ? 15 : 4;  // (1 $)  (1$)
        case 1:
            return SepBySpace == 1 ? 8 : 5;  // -1 $   -1$
        case 2:
        case 4:
            return SepBySpace == 1 ? 10 : 7;  // 1 $-   1$-
        default:
            return Sep ? 13 : 6;  // 1- $   1-$
    }
}

// ---- C library date and time patterns ------------------------------------------------------------

struct Piece {
    // Selects which fields count: Code and NoPad for a conversion, Text for a literal.
    bool Conv = false;
    char Code = 0;  // a A b B d e m y Y H k I l M S p Z (Z: a zone, printed as nothing)
    // Set by the flags '-' and '_'; PatternOf() then picks the one-letter form, "d" instead of
    // "dd".
    bool NoPad = false;
    std::string Text;  // literal text
};

bool IsTimeCode(char C) {
    // 'Z' counts as time, so that LongDatePieces() removes a zone along with the clock. HasCode()
    // leaves it out, since it prints nothing.
    return C == 'H' || C == 'k' || C == 'I' || C == 'l' || C == 'M' || C == 'S' || C == 'p' || C == 'Z';
}

void AddLiteral(std::vector<Piece>& Out, std::string_view S) {
    if (S.empty()) return;
    // Joins neighbouring literals, because Tokenize() delivers them one character at a time.
    // FindSeparator() and WithoutSeconds() depend on this: ", " must be one piece of two
    // characters, not two pieces that each look like a separator.
    if (!Out.empty() && !Out.back().Conv)
        Out.back().Text += S;
    else
        Out.push_back({false, 0, false, std::string(S)});
}

// Splits a strftime pattern into conversions and literals, expanding the composite
// conversions (%D %F %R %T %r %x %X %c).
void Tokenize(const Category& Cat, std::string_view F, std::vector<Piece>& Out, int Depth) {
    // Composite conversions expand recursively, and a locale's text could name itself, for example
    // a date format that contains %x. The limit ends such a loop; whatever lies deeper adds
    // nothing.
    if (Depth > 3) return;
    for (std::size_t I = 0; I < F.size(); ++I) {
        // A '%' as the last character has no conversion after it and is kept as literal text.
        if (F[I] != '%' || I + 1 >= F.size()) {
            AddLiteral(Out, F.substr(I, 1));
            continue;
        }
        ++I;
        bool NoPad = false;
        // '-' and '_' both mean no zero padding here; the pattern language gets no space padding
        // from '_'. The flags '0', '^' and '#' are skipped without effect.
        while (I < F.size() && (F[I] == '_' || F[I] == '-' || F[I] == '0' || F[I] == '^' || F[I] == '#')) {
            if (F[I] == '_' || F[I] == '-') NoPad = true;
            ++I;
        }
        while (I < F.size() && F[I] >= '1' && F[I] <= '9') ++I;
        // E and O ask for the locale's alternative era or digits. They are skipped, so %Ey is
        // treated as %y and %Od as %d.
        if (I < F.size() && (F[I] == 'E' || F[I] == 'O')) ++I;
        if (I >= F.size()) break;
        const char C = F[I];
        switch (C) {
            case 'a':
            case 'A':
            case 'b':
            case 'B':
            case 'd':
            case 'e':
            case 'm':
            case 'y':
            case 'Y':
            case 'H':
            case 'k':
            case 'I':
            case 'l':
            case 'M':
            case 'S':
            case 'p':
                Out.push_back({true, C, NoPad, {}});
                break;
            case 'h':
                Out.push_back({true, 'b', false, {}});
                break;
            case 'P':
                Out.push_back({true, 'p', false, {}});
                break;
            case 'Z':
            case 'z':
                // Kept as a piece although it prints nothing, so that it still separates the
                // literals on either side of it and is recognised as part of the time.
                Out.push_back({true, 'Z', false, {}});
                break;
            case 'D':
                Tokenize(Cat, "%m/%d/%y", Out, Depth + 1);
                break;
            case 'F':
                Tokenize(Cat, "%Y-%m-%d", Out, Depth + 1);
                break;
            case 'R':
                Tokenize(Cat, "%H:%M", Out, Depth + 1);
                break;
            case 'T':
                Tokenize(Cat, "%H:%M:%S", Out, Depth + 1);
                break;
            case 'r': {
                std::string AmPm = Cat.Loaded() ? Cat.Text(T_FMT_AMPM) : std::string();
                // Many locales have no 12-hour format and return an empty text; the POSIX form
                // stands in for it.
                Tokenize(Cat, AmPm.empty() ? std::string("%I:%M:%S %p") : AmPm, Out, Depth + 1);
                break;
            }
            case 'x':
                // The temporary string lives until the nested call returns, and AddLiteral()
                // copies what it keeps, so no piece refers to freed text.
                Tokenize(Cat, Cat.Text(D_FMT), Out, Depth + 1);
                break;
            case 'X':
                Tokenize(Cat, Cat.Text(T_FMT), Out, Depth + 1);
                break;
            case 'c':
                Tokenize(Cat, Cat.Text(D_T_FMT), Out, Depth + 1);
                break;
            case 'n':
            case 't':
                AddLiteral(Out, " ");
                break;
            case '%':
                AddLiteral(Out, "%");
                break;
            default:
                break;  // week numbers, day of year, epoch seconds: nothing we can show
        }
    }
}

const char* PatternOf(const Piece& P) {
    switch (P.Code) {
        case 'a':
            return "ddd";
        case 'A':
            return "dddd";
        case 'b':
            return "mmm";
        case 'B':
            return "mmmm";
        case 'd':
            return P.NoPad ? "d" : "dd";
        case 'e':
            return "d";
        case 'm':
            return P.NoPad ? "m" : "mm";
        case 'y':
            return "yy";
        case 'Y':
            return "yyyy";
        case 'H':
        case 'I':
            // 12-hour and 24-hour codes give the same letters; what marks a 12-hour clock in the
            // result is the "ampm" that %p adds.
            return P.NoPad ? "h" : "hh";
        case 'k':
        case 'l':
            return "h";
        case 'M':
            // Minutes are "n", since "m" already stands for the month.
            return P.NoPad ? "n" : "nn";
        case 'S':
            return P.NoPad ? "s" : "ss";
        case 'p':
            return "ampm";
        default:
            // Reached for 'Z', the zone, which adds nothing to the pattern.
            return "";
    }
}

// Literal text in the pattern language: letters, quotes, '/', ':' and non-ASCII text
// go inside double quotes (single quotes when the text holds a double quote).
void AppendLiteral(std::string& Out, const std::string& Text) {
    // Digits, blanks and punctuation such as ", " or "." can stand bare. The characters tested
    // below would be read as pattern letters, separators or quotes, so a single one of them puts
    // the whole literal in quotes: " de " becomes a quoted " de ".
    bool Plain = true;
    for (char C : Text) {
        auto U = static_cast<unsigned char>(C);
        if (U >= 0x80 || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '"' || C == '\'' || C == '/' ||
            C == ':')
            Plain = false;
    }
    if (Plain) {
        Out += Text;
        return;
    }
    // The single quote is used only when the text holds a double quote. If it holds both kinds,
    // its single quotes are left out below, as they would end the quoted part too early.
    const char Q = Text.find('"') == std::string::npos ? '"' : '\'';
    Out += Q;
    for (char C : Text)
        if (C != Q) Out += C;
    Out += Q;
}

bool IsSeparatorChar(const std::string& T) {
    if (T.size() != 1) return false;
    char C = T[0];
    // Printable ASCII punctuation only. A blank is refused, as are letters, digits and quotes,
    // which have their own meaning in a pattern.
    return C > ' ' && C < 0x7F && !(C >= '0' && C <= '9') && !(C >= 'A' && C <= 'Z') && !(C >= 'a' && C <= 'z') &&
           C != '"' && C != '\'';
}

// The first one-character literal between two conversions: the separator of a pattern.
char FindSeparator(const std::vector<Piece>& Ps) {
    // The bounds leave out the first and last piece, so both neighbours exist. In "%d.%m.%Y" the
    // first match is the '.' between day and month.
    for (std::size_t I = 1; I + 1 < Ps.size(); ++I)
        if (!Ps[I].Conv && Ps[I - 1].Conv && Ps[I + 1].Conv && IsSeparatorChar(Ps[I].Text)) return Ps[I].Text[0];
    return '\0';
}

// Renders pieces; literals equal to Sep become SepMark ('/' or ':'). Blanks at the end
// are dropped.
std::string Render(std::vector<Piece> Ps, char Sep, char SepMark) {
    // Works on its own copy of the pieces. A literal at the end that consists of blanks alone is
    // removed and the one before it is looked at; the loop stops at a conversion or at remaining
    // text.
    while (!Ps.empty() && !Ps.back().Conv) {
        std::string& T = Ps.back().Text;
        while (!T.empty() && T.back() == ' ') T.pop_back();
        if (!T.empty()) break;
        Ps.pop_back();
    }
    std::string Out;
    for (const Piece& P : Ps) {
        // The mark stands for the separator, which LoadTime() stores in the settings: "%d.%m.%Y"
        // becomes "dd/mm/yyyy" with '.' as DateSeparator. A literal '/' that isn't the separator
        // is quoted by AppendLiteral() and stays a plain character.
        if (P.Conv)
            Out += PatternOf(P);
        else if (Sep != '\0' && P.Text.size() == 1 && P.Text[0] == Sep)
            Out += SepMark;
        else
            AppendLiteral(Out, P.Text);
    }
    return Out;
}

bool HasCode(const std::vector<Piece>& Ps, bool Time) {
    // LoadTime() asks this before it stores a pattern, so that an empty or unusable locale text
    // doesn't replace a working default.
    for (const Piece& P : Ps)
        if (P.Conv && P.Code != 'Z' && IsTimeCode(P.Code) == Time) return true;
    return false;
}

// The date part of the full date-and-time pattern, with names written out in full.
std::vector<Piece> LongDatePieces(const std::vector<Piece>& Ps) {
    // Worked example: "%a %d %b %Y %H:%M:%S" keeps the pieces up to %Y, drops the blank that leads
    // to %H and everything of the clock, and widens a and b to A and B. Render() then gives "dddd
    // dd mmmm yyyy".
    std::vector<Piece> Out;
    // True at the start, so that text in front of the first conversion is kept.
    bool PrevKept = true;
    for (std::size_t I = 0; I < Ps.size(); ++I) {
        const Piece& P = Ps[I];
        if (P.Conv) {
            PrevKept = !IsTimeCode(P.Code);
            if (PrevKept) {
                // A copy, because the caller's pieces are const and only the long date wants the
                // full names.
                Piece Q = P;
                if (Q.Code == 'a')
                    Q.Code = 'A';
                else if (Q.Code == 'b')
                    Q.Code = 'B';
                Out.push_back(Q);
            }
            continue;
        }
        if (!PrevKept) continue;  // text that follows a time part belongs to it
        Piece Q = P;
        // Text before a time part: blanks and a comma that lead to it go with it.
        if (I + 1 < Ps.size() && Ps[I + 1].Conv && IsTimeCode(Ps[I + 1].Code))
            while (!Q.Text.empty() && (Q.Text.back() == ' ' || Q.Text.back() == ',' || Q.Text.back() == ';'))
                Q.Text.pop_back();
        if (!Q.Text.empty()) Out.push_back(Q);
    }
    // Removes literals of nothing but blanks from the front; Render() trims only the end.
    while (!Out.empty() && !Out.front().Conv && Out.front().Text.find_first_not_of(' ') == std::string::npos)
        Out.erase(Out.begin());
    return Out;
}

// The time pattern without its seconds: drops %S with the separator before it, or with
// the text after it (a unit such as "秒") when no separator precedes it.
std::vector<Piece> WithoutSeconds(const std::vector<Piece>& Ps, char Sep) {
    std::vector<Piece> Out;
    for (std::size_t I = 0; I < Ps.size(); ++I) {
        const Piece& P = Ps[I];
        if (P.Conv && P.Code == 'S') {
            // Looks at Out, not at Ps, because the separator before the seconds has already been
            // copied. "%I:%M:%S %p" loses ":%S" and keeps the blank before %p, which gives "hh:nn
            // ampm".
            if (!Out.empty() && !Out.back().Conv && Out.back().Text.size() == 1 && Out.back().Text[0] == Sep)
                Out.pop_back();
            else if (I + 1 < Ps.size() && !Ps[I + 1].Conv && Ps[I + 1].Text.find_first_not_of(' ') != std::string::npos)
                ++I;
            continue;
        }
        Out.push_back(P);
    }
    return Out;
}

void LoadNumeric(TFormatSettings& FS, const Category& Num, const Category& Mon) {
    // The decimal separator has to be settled first: the choices for the thousands separator below
    // depend on it.
    std::string DS = Num.Text(RADIXCHAR);
    if (!DS.empty()) FS.DecimalSeparator = MapSeparator(DS, true);
    std::string TS = Num.Text(THOUSEP);
    // No grouping character in LC_NUMERIC (pt_PT, bg_BG ...): take the monetary one, and
    // failing that ',' (or '.' when ',' is the decimal separator), since the patterns
    // need a character to stand for grouping.
    if (TS.empty() && Mon.Loaded()) TS = Mon.Text(MON_THOUSANDS_SEP);
    if (!TS.empty())
        FS.ThousandSeparator = MapSeparator(TS, false);
    else
        FS.ThousandSeparator = FS.DecimalSeparator == ',' ? '.' : ',';
    // Two different locale texts can map to the same char, and the monetary separator can equal
    // the numeric decimal one. After this line the two always differ: with ',' as decimal
    // separator grouping becomes '.', otherwise ','.
    if (FS.ThousandSeparator == FS.DecimalSeparator) FS.ThousandSeparator = FS.DecimalSeparator == ',' ? '.' : ',';
}

void LoadMonetary(TFormatSettings& FS, const Category& Mon) {
    std::string Sym = Mon.Text(CURRENCY_SYMBOL);
    if (Sym.empty()) {
        // The international symbol is a currency code followed by a separator character, usually a
        // blank, which is cut off: "USD " becomes "USD".
        Sym = Mon.Text(INT_CURR_SYMBOL);
        while (!Sym.empty() && Sym.back() == ' ') Sym.pop_back();
    }
    if (!Sym.empty()) FS.CurrencyString = Sym;
    // Both layouts are set even when the locale leaves them open; the functions then return 0.
    FS.CurrencyFormat = PositiveCurrencyFormat(Mon.Number(P_CS_PRECEDES), Mon.Number(P_SEP_BY_SPACE));
    FS.NegCurrFormat =
        NegativeCurrencyFormat(Mon.Number(N_CS_PRECEDES), Mon.Number(N_SEP_BY_SPACE), Mon.Number(N_SIGN_POSN));
    int Frac = Mon.Number(FRAC_DIGITS);
    // The same range that SetByName() accepts. An open value arrives as -1 and leaves the default
    // in place.
    if (Frac >= 0 && Frac <= 18) FS.CurrencyDecimals = Frac;
}

void LoadTime(TFormatSettings& FS, const Category& Time) {
    for (int I = 0; I < 12; ++I) {
        // Relies on the month items having consecutive numbers, as they do in the C library's
        // langinfo.h. The names are stored from index 0, January.
        std::string Long = Time.Text(static_cast<nl_item>(MON_1 + I));
        std::string Short = Time.Text(static_cast<nl_item>(ABMON_1 + I));
        if (!Long.empty()) FS.LongMonthNames[static_cast<std::size_t>(I)] = Long;
        if (!Short.empty()) FS.ShortMonthNames[static_cast<std::size_t>(I)] = Short;
    }
    // DAY_1 is Sunday, so index 0 of the day names is Sunday whatever day the locale starts its
    // week with.
    for (int I = 0; I < 7; ++I) {
        std::string Long = Time.Text(static_cast<nl_item>(DAY_1 + I));
        std::string Short = Time.Text(static_cast<nl_item>(ABDAY_1 + I));
        if (!Long.empty()) FS.LongDayNames[static_cast<std::size_t>(I)] = Long;
        if (!Short.empty()) FS.ShortDayNames[static_cast<std::size_t>(I)] = Short;
    }
    // Locales without a 12-hour clock have no AM/PM words; the defaults stay so that an
    // "ampm" pattern still prints something.
    std::string Am = Time.Text(AM_STR), Pm = Time.Text(PM_STR);
    // Both words or neither, so that a word of the locale never pairs with a default one.
    if (!Am.empty() && !Pm.empty()) {
        FS.TimeAMString = Am;
        FS.TimePMString = Pm;
    }

    std::vector<Piece> Date;
    Tokenize(Time, Time.Text(D_FMT), Date, 0);
    if (HasCode(Date, false)) {
        // FindSeparator() may find none, for instance when texts such as ". " stand between the
        // fields. DateSeparator then keeps its default and the literals are written into the
        // pattern themselves.
        char Sep = FindSeparator(Date);
        if (Sep != '\0') FS.DateSeparator = Sep;
        FS.ShortDateFormat = Render(Date, Sep, '/');
    }

    std::vector<Piece> Clock;
    Tokenize(Time, Time.Text(T_FMT), Clock, 0);
    if (HasCode(Clock, true)) {
        char Sep = FindSeparator(Clock);
        if (Sep != '\0') FS.TimeSeparator = Sep;
        FS.LongTimeFormat = Render(Clock, Sep, ':');
        // The seconds are removed from the pieces and not from the finished text, where a quoted
        // unit would be hard to tell apart. "%H:%M:%S" gives "hh:nn:ss" as the long and "hh:nn" as
        // the short format.
        FS.ShortTimeFormat = Render(WithoutSeconds(Clock, Sep), Sep, ':');
    }

    std::vector<Piece> Full;
    Tokenize(Time, Time.Text(D_T_FMT), Full, 0);
    std::vector<Piece> LongDate = LongDatePieces(Full);
    // No separator is passed, so each literal of the long date stays as the locale has it and
    // doesn't follow DateSeparator.
    if (HasCode(LongDate, false)) FS.LongDateFormat = Render(LongDate, '\0', '/');
}

TFormatSettings Load(const std::string& Numeric, const std::string& Monetary, const std::string& Time, bool Lenient) {
    // Starts from the defaults of the struct; each loader overwrites only its own group. All three
    // categories are opened before anything is read, and a strict failure leaves by exception
    // without a half-filled result.
    TFormatSettings FS;
    Category Num(LC_NUMERIC_MASK, Numeric, Lenient);
    Category Mon(LC_MONETARY_MASK, Monetary, Lenient);
    Category Tim(LC_TIME_MASK, Time, Lenient);
    // LoadNumeric() also receives Mon, which may be unloaded; it checks that itself before it asks
    // for the monetary separator.
    if (Num.Loaded()) LoadNumeric(FS, Num, Mon);
    if (Mon.Loaded()) LoadMonetary(FS, Mon);
    if (Tim.Loaded()) LoadTime(FS, Tim);
    return FS;
}

// ---- SetByName --------------------------------------------------------------------------------------

[[noreturn]] void BadValue(const std::string& Name, const std::string& Value) {
    throw EConvertError("'" + Value + "' is not a valid value for " + Name);
}

char OneChar(const std::string& Name, const std::string& Value) {
    // Counts bytes: a separator that takes several bytes in UTF-8, such as a no-break space, is
    // refused here and not mapped as it is when read from a locale.
    if (Value.size() != 1) BadValue(Name, Value);
    return Value[0];
}

int IntIn(const std::string& Name, const std::string& Value, int Lo, int Hi) {
    std::int32_t V;
    // The order matters: V has no value until TryStrToInt() succeeds, and only then are the
    // bounds, both inclusive, compared. BadValue() doesn't return.
    if (!TryStrToInt(Trim(Value), V) || V < Lo || V > Hi) BadValue(Name, Value);
    return V;
}

template <std::size_t N>
bool SetNames(std::array<std::string, N>& Names, const std::string& Name, std::string_view Suffix,
              const std::string& Value) {
    // Without a suffix Value is the whole list, separated by commas. The result false means that
    // the name isn't valid, while a bad list throws.
    if (Suffix.empty()) {
        std::vector<std::string> Items;
        std::size_t Start = 0;
        for (;;) {
            std::size_t Comma = Value.find(',', Start);
            // Items are trimmed but may be empty, and a comma at the end adds an empty one, which
            // counts below. A name that contains a comma can be set only through the "[k]" form.
            Items.push_back(Trim(
                std::string_view(Value).substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start)));
            if (Comma == std::string::npos) break;
            Start = Comma + 1;
        }
        // Checked before the first assignment, so a list of the wrong length leaves the old names
        // untouched.
        if (Items.size() != N) BadValue(Name, Value);
        for (std::size_t I = 0; I < N; ++I) Names[I] = Items[I];
        return true;
    }
    // "[k]" with k from 1 to N
    if (Suffix.size() < 3 || Suffix.front() != '[' || Suffix.back() != ']') return false;
    std::int32_t K;
    std::string_view Digits = Suffix.substr(1, Suffix.size() - 2);
    // The digit test comes first and keeps out signs and blanks, so that "[+3]" isn't taken as an
    // index. A k outside 1..N makes the name unknown and doesn't throw.
    if (Digits.empty() || Digits.find_first_not_of("0123456789") != std::string_view::npos || !TryStrToInt(Digits, K) ||
        K < 1 || K > static_cast<std::int32_t>(N))
        return false;
    // Turns the 1-based k into an index: "ShortMonthNames[3]" sets element 2, March. Value is
    // stored as given, without trimming.
    Names[static_cast<std::size_t>(K - 1)] = Value;
    return true;
}

}  // namespace

TFormatSettings TFormatSettings::FromLocale(const std::string& LocaleName) {
    // An empty name means the environment, where each category may come from a different locale; a
    // given name serves all three. Both ways are strict and throw if a locale can't be loaded.
    if (LocaleName.empty())
        return Load(EnvLocaleName("LC_NUMERIC"), EnvLocaleName("LC_MONETARY"), EnvLocaleName("LC_TIME"), false);
    return Load(LocaleName, LocaleName, LocaleName, false);
}

const std::array<const char*, 19>& TFormatSettings::SettingNames() {
    // These are the base names that SetByName() compares with. A new setting has to be added in
    // both places, and the array size in the declaration changes with it.
    static const std::array<const char*, 19> Names{"DecimalSeparator",
                                                   "ThousandSeparator",
                                                   "CurrencyString",
                                                   "CurrencyFormat",
                                                   "NegCurrFormat",
                                                   "CurrencyDecimals",
                                                   "ShortDateFormat",
                                                   "LongDateFormat",
                                                   "ShortTimeFormat",
                                                   "LongTimeFormat",
                                                   "DateSeparator",
                                                   "TimeSeparator",
                                                   "TimeAMString",
                                                   "TimePMString",
                                                   "ShortMonthNames",
                                                   "LongMonthNames",
                                                   "ShortDayNames",
                                                   "LongDayNames",
                                                   "TwoDigitYearCenturyWindow"};
    return Names;
}

bool TFormatSettings::SetByName(const std::string& Name, const std::string& Value) {
    // Splits "LongDayNames[2]" into the base name and "[2]". Without a bracket, find() gives npos
    // and substr() takes the whole name.
    const std::size_t Bracket = Name.find('[');
    const std::string Base = Name.substr(0, Bracket);
    const std::string_view Suffix =
        Bracket == std::string::npos ? std::string_view() : std::string_view(Name).substr(Bracket);
    auto Is = [&](const char* N) { return SameText(Base, N); };

    // The four name lists come first because they alone take a suffix; the check after them turns
    // away a suffix on any other setting.
    if (Is("ShortMonthNames")) return SetNames(ShortMonthNames, Name, Suffix, Value);
    if (Is("LongMonthNames")) return SetNames(LongMonthNames, Name, Suffix, Value);
    if (Is("ShortDayNames")) return SetNames(ShortDayNames, Name, Suffix, Value);
    if (Is("LongDayNames")) return SetNames(LongDayNames, Name, Suffix, Value);
    if (!Suffix.empty()) return false;

    // The helpers throw before the assignment happens, so a refused value leaves the setting as it
    // was. Texts and patterns are stored without a check.
    if (Is("DecimalSeparator"))
        DecimalSeparator = OneChar(Name, Value);
    else if (Is("ThousandSeparator"))
        ThousandSeparator = OneChar(Name, Value);
    else if (Is("DateSeparator"))
        DateSeparator = OneChar(Name, Value);
    else if (Is("TimeSeparator"))
        TimeSeparator = OneChar(Name, Value);
    else if (Is("CurrencyString"))
        CurrencyString = Value;
    else if (Is("CurrencyFormat"))
        CurrencyFormat = IntIn(Name, Value, 0, 3);
    else if (Is("NegCurrFormat"))
        NegCurrFormat = IntIn(Name, Value, 0, 15);
    else if (Is("CurrencyDecimals"))
        CurrencyDecimals = IntIn(Name, Value, 0, 18);
    else if (Is("TwoDigitYearCenturyWindow"))
        TwoDigitYearCenturyWindow = IntIn(Name, Value, 0, 99);
    else if (Is("ShortDateFormat"))
        ShortDateFormat = Value;
    else if (Is("LongDateFormat"))
        LongDateFormat = Value;
    else if (Is("ShortTimeFormat"))
        ShortTimeFormat = Value;
    else if (Is("LongTimeFormat"))
        LongTimeFormat = Value;
    else if (Is("TimeAMString"))
        TimeAMString = Value;
    else if (Is("TimePMString"))
        TimePMString = Value;
    else
        return false;
    // Reached only after one of the settings above was assigned; an unknown name has already
    // returned false.
    return true;
}

// Built once, on the first call, so later changes of the environment variables have no effect. The
// reference is to the one shared object: a change made through it applies to every later caller,
// including Format() calls that pass no settings.
TFormatSettings& DefaultFormatSettings() {
    // Categories of the environment's locale that cannot be loaded keep the C defaults.
    static TFormatSettings Settings =
        Load(EnvLocaleName("LC_NUMERIC"), EnvLocaleName("LC_MONETARY"), EnvLocaleName("LC_TIME"), true);
    return Settings;
}

}  // namespace mz
