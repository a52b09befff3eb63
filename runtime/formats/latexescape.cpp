#include "mzexport/formats/latexescape.h"

#include <unicode/unorm2.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace mz {

namespace {

// ---- which font encoding prints a character -------------------------------------------------

struct TEncodingRange {
    char32_t First, Last;
    TLaTeXEncoding Encoding;
};

constexpr auto leT1 = TLaTeXEncoding::leT1;
constexpr auto leT2A = TLaTeXEncoding::leT2A;
constexpr auto leLGR = TLaTeXEncoding::leLGR;

// The characters above 127 that pdflatex prints through inputenc's utf8 with the T1, TS1,
// T2A and LGR encodings of Debian's TeX Live (texlive-latex-base, texlive-lang-cyrillic,
// texlive-lang-greek): those that the encodings' .dfu tables declare and that are set
// without error. A character that T1 and TS1 print is T1's: it needs no change of
// encoding. Left out: ẞ, which T1 sets as SS. Sorted ranges of code points.
constexpr TEncodingRange EncodingRanges[] = {
    {0x00A0, 0x0125, leT1},  {0x0128, 0x0137, leT1},  {0x0139, 0x013E, leT1},    {0x0141, 0x0148, leT1},
    {0x014A, 0x0165, leT1},  {0x0168, 0x017E, leT1},  {0x0192, 0x0192, leT1},    {0x01C4, 0x01D4, leT1},
    {0x01E2, 0x01E3, leT1},  {0x01E6, 0x01EB, leT1},  {0x01F0, 0x01F0, leT1},    {0x01F4, 0x01F5, leT1},
    {0x0218, 0x021B, leT1},  {0x0232, 0x0233, leT1},  {0x0237, 0x0237, leT1},    {0x0259, 0x0259, leLGR},
    {0x02C6, 0x02C7, leT1},  {0x02D8, 0x02D9, leT1},  {0x02DB, 0x02DD, leT1},    {0x0374, 0x0375, leLGR},
    {0x037A, 0x037A, leLGR}, {0x037E, 0x037E, leLGR}, {0x0384, 0x038A, leLGR},   {0x038C, 0x038C, leLGR},
    {0x038E, 0x03A1, leLGR}, {0x03A3, 0x03CE, leLGR}, {0x03D8, 0x03DD, leLGR},   {0x03DF, 0x03E1, leLGR},
    {0x0400, 0x045F, leT2A}, {0x0490, 0x0493, leT2A}, {0x0496, 0x049D, leT2A},   {0x04A0, 0x04A5, leT2A},
    {0x04AA, 0x04AB, leT2A}, {0x04AE, 0x04B3, leT2A}, {0x04B6, 0x04BB, leT2A},   {0x04C0, 0x04C2, leT2A},
    {0x04D0, 0x04DF, leT2A}, {0x04E2, 0x04E9, leT2A}, {0x04EC, 0x04F5, leT2A},   {0x04F8, 0x04F9, leT2A},
    {0x0E3F, 0x0E3F, leT1},  {0x1E02, 0x1E03, leT1},  {0x1E0D, 0x1E0D, leT1},    {0x1E1E, 0x1E21, leT1},
    {0x1E25, 0x1E25, leT1},  {0x1E30, 0x1E31, leT1},  {0x1E37, 0x1E37, leT1},    {0x1E43, 0x1E43, leT1},
    {0x1E45, 0x1E45, leT1},  {0x1E47, 0x1E47, leT1},  {0x1E5B, 0x1E5B, leT1},    {0x1E63, 0x1E63, leT1},
    {0x1E6D, 0x1E6D, leT1},  {0x1E8E, 0x1E91, leT1},  {0x1EF2, 0x1EF3, leT1},    {0x1F00, 0x1F15, leLGR},
    {0x1F18, 0x1F1D, leLGR}, {0x1F20, 0x1F45, leLGR}, {0x1F48, 0x1F4D, leLGR},   {0x1F50, 0x1F57, leLGR},
    {0x1F59, 0x1F59, leLGR}, {0x1F5B, 0x1F5B, leLGR}, {0x1F5D, 0x1F5D, leLGR},   {0x1F5F, 0x1F7D, leLGR},
    {0x1F80, 0x1FB4, leLGR}, {0x1FB6, 0x1FC4, leLGR}, {0x1FC6, 0x1FD3, leLGR},   {0x1FD6, 0x1FDB, leLGR},
    {0x1FDD, 0x1FEF, leLGR}, {0x1FF2, 0x1FF4, leLGR}, {0x1FF6, 0x1FFE, leLGR},   {0x200C, 0x200C, leT1},
    {0x2010, 0x2016, leT1},  {0x2018, 0x201A, leT1},  {0x201C, 0x201E, leT1},    {0x2020, 0x2022, leT1},
    {0x2026, 0x2026, leT1},  {0x2030, 0x2031, leT1},  {0x2039, 0x203B, leT1},    {0x203D, 0x203D, leT1},
    {0x2044, 0x2044, leT1},  {0x204E, 0x204E, leT1},  {0x2052, 0x2052, leT1},    {0x20A1, 0x20A1, leT1},
    {0x20A4, 0x20A4, leT1},  {0x20A6, 0x20A6, leT1},  {0x20A9, 0x20A9, leT1},    {0x20AB, 0x20AC, leT1},
    {0x20B1, 0x20B1, leT1},  {0x2103, 0x2103, leT1},  {0x2116, 0x2117, leT1},    {0x211E, 0x211E, leT1},
    {0x2120, 0x2120, leT1},  {0x2122, 0x2122, leT1},  {0x2126, 0x2127, leT1},    {0x212E, 0x212E, leT1},
    {0x2190, 0x2193, leT1},  {0x2329, 0x232A, leT1},  {0x2422, 0x2423, leT1},    {0x25E6, 0x25E6, leT1},
    {0x25EF, 0x25EF, leT1},  {0x266A, 0x266A, leT1},  {0x27E8, 0x27E9, leT1},    {0x3008, 0x3009, leT1},
    {0xFB00, 0xFB06, leT1},  {0xFEFF, 0xFEFF, leT1},  {0x10144, 0x10147, leLGR},
};
static_assert(std::is_sorted(std::begin(EncodingRanges), std::end(EncodingRanges),
                             [](const TEncodingRange& a, const TEncodingRange& b) { return a.Last < b.First; }));

// ---- LaTeX commands for letters and symbols -------------------------------------------------

struct TCharText {
    char32_t Code;
    std::string_view Text;
};

// Commands of the characters that are not letters with accents, valid in both LaTeX
// versions; sorted by code.
constexpr TCharText SymbolCommands[] = {
    {0x00A0, "~"},
    {0x00A1, "!`"},
    {0x00A3, "\\pounds{}"},
    {0x00A7, "\\S{}"},
    {0x00A9, "\\copyright{}"},
    {0x00AC, "$\\neg$"},
    {0x00AD, "\\-"},
    {0x00B0, "$^\\circ$"},
    {0x00B1, "$\\pm$"},
    {0x00B5, "$\\mu$"},
    {0x00B6, "\\P{}"},
    {0x00B7, "$\\cdot$"},
    {0x00BF, "?`"},
    {0x00C5, "\\AA{}"},
    {0x00C6, "\\AE{}"},
    {0x00D7, "$\\times$"},
    {0x00D8, "\\O{}"},
    {0x00DF, "\\ss{}"},
    {0x00E5, "\\aa{}"},
    {0x00E6, "\\ae{}"},
    {0x00F7, "$\\div$"},
    {0x00F8, "\\o{}"},
    {0x0131, "\\i{}"},
    {0x0141, "\\L{}"},
    {0x0142, "\\l{}"},
    {0x0152, "\\OE{}"},
    {0x0153, "\\oe{}"},
    {0x0237, "\\j{}"},
    {0x2013, "--"},
    {0x2014, "---"},
    {0x2018, "`"},
    {0x2019, "'"},
    {0x201C, "``"},
    {0x201D, "''"},
    {0x2020, "\\dag{}"},
    {0x2021, "\\ddag{}"},
    {0x2022, "$\\bullet$"},
    {0x2026, "\\ldots{}"},
};
static_assert(std::is_sorted(std::begin(SymbolCommands), std::end(SymbolCommands),
                             [](const TCharText& a, const TCharText& b) { return a.Code < b.Code; }));

// The accent command of a combining mark, and whether it sits above the letter. The ring
// has no command in LaTeX 2.09 (\r is LaTeX 2e's); there it is the accent of its slot.
bool AccentOf(char16_t Mark, bool LaTeX2e, std::string_view& Command, bool& Above) {
    Above = true;
    switch (Mark) {
        case 0x0300:
            Command = "\\`";
            return true;
        case 0x0301:
            Command = "\\'";
            return true;
        case 0x0302:
            Command = "\\^";
            return true;
        case 0x0303:
            Command = "\\~";
            return true;
        case 0x0304:
            Command = "\\=";
            return true;
        case 0x0306:
            Command = "\\u";
            return true;
        case 0x0307:
            Command = "\\.";
            return true;
        case 0x0308:
            Command = "\\\"";
            return true;
        case 0x030A:
            Command = LaTeX2e ? "\\r" : "\\accent23 ";
            return true;
        case 0x030B:
            Command = "\\H";
            return true;
        case 0x030C:
            Command = "\\v";
            return true;
        case 0x0323:
            Command = "\\d";
            Above = false;
            return true;
        case 0x0327:
            Command = "\\c";
            Above = false;
            return true;
        case 0x0331:
            Command = "\\b";
            Above = false;
            return true;
        default:
            return false;
    }
}

// A non-ASCII Latin letter or symbol as LaTeX commands (é -> \'{e}, ß -> \ss{}), or
// empty when LaTeX has none.
std::string CommandForm(char32_t Code, bool LaTeX2e) {
    auto it = std::lower_bound(std::begin(SymbolCommands), std::end(SymbolCommands), Code,
                               [](const TCharText& e, char32_t c) { return e.Code < c; });
    if (it != std::end(SymbolCommands) && it->Code == Code) return std::string(it->Text);

    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&err);
    UChar parts[8];
    int32_t n = U_SUCCESS(err) ? unorm2_getDecomposition(nfd, static_cast<UChar32>(Code), parts, 8, &err) : -1;
    if (U_FAILURE(err) || n < 2) return {};
    char16_t base = parts[0];
    if (!((base >= 'A' && base <= 'Z') || (base >= 'a' && base <= 'z'))) return {};
    bool anyAbove = false;
    for (int32_t i = 1; i < n; ++i) {
        std::string_view cmd;
        bool above;
        if (!AccentOf(parts[i], LaTeX2e, cmd, above)) return {};
        anyAbove = anyAbove || above;
    }
    // An accent above i or j goes on the dotless letter.
    std::string text(1, static_cast<char>(base));
    if (anyAbove && (base == 'i' || base == 'j')) text.insert(text.begin(), '\\');
    for (int32_t i = 1; i < n; ++i) {
        std::string_view cmd;
        bool above;
        AccentOf(parts[i], LaTeX2e, cmd, above);
        if (cmd.back() == ' ')
            text = "{" + std::string(cmd) + text + "}";
        else
            text = std::string(cmd) + "{" + text + "}";
    }
    return text;
}

// ---- the visible form -----------------------------------------------------------------------

constexpr char HexDigits[] = "0123456789ABCDEF";

// "[U+4E2D]" (at least four digits) or, for a byte that is not UTF-8, "[0xFF]", in
// typewriter type.
std::string VisibleForm(std::uint32_t Value, bool Byte, TLaTeXVersion Version) {
    std::string digits;
    for (std::uint32_t v = Value; v != 0 || digits.size() < (Byte ? 2u : 4u); v >>= 4)
        digits.insert(digits.begin(), HexDigits[v & 0xF]);
    std::string text = Version == TLaTeXVersion::LaTeX2e ? "\\texttt{[" : "{\\tt [";
    text += Byte ? "0x" : "U+";
    text += digits;
    text += "]}";
    return text;
}

// Whether the code page has a character (cached per thread: the check converts it).
bool CodePageHolds(int CodePage, char32_t Code) {
    struct TCache {
        int CodePage = 0;
        std::unordered_map<char32_t, bool> Known;
    };
    thread_local TCache cache;
    if (cache.CodePage != CodePage) {
        cache.CodePage = CodePage;
        cache.Known.clear();
    }
    auto [it, fresh] = cache.Known.try_emplace(Code, false);
    if (fresh) {
        char utf8[U8_MAX_LENGTH];
        int32_t n = 0;
        U8_APPEND_UNSAFE(utf8, n, static_cast<UChar32>(Code));
        std::size_t replaced = 0;
        Utf8ToCodePage(std::string_view(utf8, static_cast<std::size_t>(n)), CodePage, '?', &replaced);
        it->second = replaced == 0;
    }
    return it->second;
}

// Pairs of characters that the fonts join into one glyph (dashes, quotes, ¡ ¿).
bool Joins(char Prev, char Next) {
    switch (Prev) {
        case '-':
            return Next == '-';
        case '\'':
            return Next == '\'';
        case '`':
            return Next == '`';
        case ',':
            return Next == ',';
        case '!':
        case '?':
            return Next == '`';
        default:
            return false;
    }
}

// Writes the pieces of one text: keeps ligature pairs apart and puts each run of
// Cyrillic or Greek letters (with the blanks between them) into a group that selects
// its encoding.
class TLaTeXTextWriter {
public:
    explicit TLaTeXTextWriter(std::string& Out) : FOut(Out) {}

    void Put(std::string_view Piece, TLaTeXEncoding Encoding = leT1) {
        if (FRun != leT1) {
            if (Encoding == FRun) {
                FOut += FBlanks;
                FBlanks.clear();
                Append(Piece);
                return;
            }
            CloseRun();
        }
        if (Encoding == leT2A || Encoding == leLGR) {
            FOut += Encoding == leT2A ? "{\\fontencoding{T2A}\\selectfont " : "{\\fontencoding{LGR}\\selectfont ";
            FRun = Encoding;
            FLast = ' ';
        }
        Append(Piece);
    }
    // A blank: inside a run it stays in the run when the run goes on after it.
    void Blank() {
        if (FRun != leT1)
            FBlanks.push_back(' ');
        else
            Append(" ");
    }
    void Finish() {
        if (FRun != leT1) CloseRun();
    }

private:
    void Append(std::string_view Piece) {
        if (Piece.empty()) return;
        if (Joins(FLast, Piece.front())) FOut += "{}";
        FOut += Piece;
        FLast = static_cast<unsigned char>(Piece.back()) < 0x80 ? Piece.back() : 0;
    }
    void CloseRun() {
        FOut.push_back('}');
        FRun = leT1;
        FLast = '}';
        if (!FBlanks.empty()) {
            Append(FBlanks);
            FBlanks.clear();
        }
    }

    std::string& FOut;
    TLaTeXEncoding FRun = leT1;
    std::string FBlanks;
    char FLast = 0;
};

// The character at I (advanced past it) composed with the combining accents that follow
// it, as far as they compose (e + U+0301 -> é); a negative value for bytes that are not
// UTF-8. Only such clusters are composed: NFC would also replace single characters
// (U+0374 by U+02B9), and not always by one that prints.
UChar32 NextComposed(const uint8_t* Bytes, int32_t& I, int32_t Length) {
    UChar32 code;
    U8_NEXT(Bytes, I, Length, code);
    if (code < 0) return code;
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* nfc = nullptr;
    // Combining diacritical marks, U+0300 ... U+036F, start with the bytes CC and CD.
    while (I + 1 < Length && (Bytes[I] == 0xCC || Bytes[I] == 0xCD)) {
        int32_t next = I;
        UChar32 mark;
        U8_NEXT(Bytes, next, Length, mark);
        if (mark < 0x0300 || mark > 0x036F) break;
        if (!nfc) nfc = unorm2_getNFCInstance(&err);
        const UChar32 composed = U_SUCCESS(err) ? unorm2_composePair(nfc, code, mark) : -1;
        if (composed < 0) break;
        code = composed;
        I = next;
    }
    return code;
}

}  // namespace

TLaTeXEncoding LaTeXEncodingOf(char32_t Code) {
    if (Code < 0x80) return leT1;
    auto it = std::upper_bound(std::begin(EncodingRanges), std::end(EncodingRanges), Code,
                               [](char32_t c, const TEncodingRange& r) { return c < r.First; });
    if (it == std::begin(EncodingRanges)) return TLaTeXEncoding::leNone;
    --it;
    return Code <= it->Last ? it->Encoding : TLaTeXEncoding::leNone;
}

TLaTeXEncodings LaTeXEncodingsOf(std::string_view S) {
    TLaTeXEncodings found;
    const auto* bytes = reinterpret_cast<const uint8_t*>(S.data());
    const auto length = static_cast<int32_t>(S.size());
    for (int32_t i = 0; i < length && !found.All();) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 code;
        U8_NEXT(bytes, i, length, code);
        if (code >= 0) found.Add(LaTeXEncodingOf(static_cast<char32_t>(code)));
    }
    return found;
}

std::string FontEncodingOptions(const TLaTeXEncodings& Encodings) {
    std::string options;
    if (Encodings.T2A) options += "T2A,";
    if (Encodings.LGR) options += "LGR,";
    return options + "T1";
}

TSpecialCharacters LaTeXSpecialCharacters() {
    TSpecialCharacters set;
    for (unsigned char c : std::string_view("#$%&\\^_{}~<>|\"")) set.set(c);
    for (int c = 0; c < 32; ++c) set.set(static_cast<std::size_t>(c));
    set.set(127);
    return set;
}

void AppendLaTeXEscaped(std::string& Out, std::string_view S, const TLaTeXTextRules& Rules,
                        const TSpecialCharacters& Specials) {
    const bool v2e = Rules.Version == TLaTeXVersion::LaTeX2e;
    TLaTeXTextWriter w(Out);
    const auto* bytes = reinterpret_cast<const uint8_t*>(S.data());
    const auto length = static_cast<int32_t>(S.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 code = bytes[i];
        const bool plain = code < 0x80 && !(i + 1 < length && bytes[i + 1] >= 0xCC && bytes[i + 1] <= 0xCD);
        if (plain)
            ++i;
        else
            code = NextComposed(bytes, i, length);
        if (code < 0) {
            // Not UTF-8: each byte of the broken sequence in its visible form.
            for (int32_t b = start; b < i; ++b) w.Put(VisibleForm(bytes[b], true, Rules.Version));
            continue;
        }
        if (code >= 0x80) {
            const auto ch = static_cast<char32_t>(code);
            char utf8[U8_MAX_LENGTH];
            int32_t n = 0;
            U8_APPEND_UNSAFE(utf8, n, code);
            const std::string_view asIs(utf8, static_cast<std::size_t>(n));
            if (v2e && Rules.OwnFonts) {
                w.Put(asIs);
                continue;
            }
            const TLaTeXEncoding enc = v2e ? LaTeXEncodingOf(ch) : TLaTeXEncoding::leNone;
            if (enc != TLaTeXEncoding::leNone && (Rules.CodePage == CP_UTF8 || CodePageHolds(Rules.CodePage, ch))) {
                w.Put(asIs, enc);
                continue;
            }
            // LaTeX 2.09, a character that the code page lacks, or one that no table
            // declares: LaTeX's command for a Latin letter or symbol, if it has one (an
            // accent command prints any letter that the table lacks, such as ẁ or ệ).
            std::string command = enc == leT2A || enc == leLGR ? std::string() : CommandForm(ch, v2e);
            w.Put(command.empty() ? VisibleForm(static_cast<std::uint32_t>(ch), false, Rules.Version) : command);
            continue;
        }
        const auto c = static_cast<uint8_t>(code);
        if (!Specials.test(c)) {
            const char ch = static_cast<char>(c);
            if (ch == ' ')
                w.Blank();
            else
                w.Put(std::string_view(&ch, 1));
            continue;
        }
        switch (c) {
            case '\\':
                w.Put("\\textbackslash{}");
                break;
            case '^':
                w.Put("\\textasciicircum{}");
                break;
            case '~':
                w.Put("\\textasciitilde{}");
                break;
            case '<':
                w.Put("\\textless{}");
                break;
            case '>':
                w.Put("\\textgreater{}");
                break;
            case '|':
                w.Put("\\textbar{}");
                break;
            case '"':
                w.Put("\\char34{}");
                break;
            default:
                if (c < 32 || c == 127) {
                    w.Blank();
                } else {
                    const char esc[2] = {'\\', static_cast<char>(c)};
                    w.Put(std::string_view(esc, 2));
                }
                break;
        }
    }
    w.Finish();
}

std::string LaTeXEscape(std::string_view S, const TLaTeXTextRules& Rules) {
    std::string out;
    AppendLaTeXEscaped(out, S, Rules, LaTeXSpecialCharacters());
    return out;
}

}  // namespace mz
