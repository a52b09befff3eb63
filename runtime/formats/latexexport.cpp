#include "formats/latexexport.h"

#include <unicode/unorm2.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <iterator>

#include "core/exportkinds.h"
#include "platform/codepage.h"
#include "platform/sysutils.h"

namespace mz {

namespace {

// Pairs of characters that the fonts join into one glyph (dashes, quotes, ¡ ¿).
bool Joins(char Prev, char Next) {
    switch (Prev) {
        case '-': return Next == '-';
        case '\'': return Next == '\'';
        case '`': return Next == '`';
        case ',': return Next == ',';
        case '!':
        case '?': return Next == '`';
        default: return false;
    }
}

// The characters above 127 that LaTeX 2e prints with its default fonts (OT1 text, the
// text companion symbols) through inputenc's utf8: those that utf8's tables declare and
// that compile without further packages. Ranges of code points, sorted.
struct TCodeRange {
    char32_t First, Last;
};
constexpr TCodeRange DefaultFontCharacters[] = {
    {0x00A0, 0x00CF}, {0x00D1, 0x00DD}, {0x00DF, 0x00EF}, {0x00F1, 0x00FD}, {0x00FF, 0x0103},
    {0x0106, 0x0117}, {0x011A, 0x0125}, {0x0128, 0x012D}, {0x0130, 0x0137}, {0x0139, 0x013E},
    {0x0141, 0x0148}, {0x014C, 0x0165}, {0x0168, 0x0171}, {0x0174, 0x017E}, {0x0192, 0x0192},
    {0x01C4, 0x01D4}, {0x01E2, 0x01E3}, {0x01E6, 0x01E9}, {0x01F0, 0x01F0}, {0x01F4, 0x01F5},
    {0x0218, 0x021B}, {0x0232, 0x0233}, {0x0237, 0x0237}, {0x02C6, 0x02C7}, {0x02D8, 0x02D9},
    {0x02DC, 0x02DD}, {0x0E3F, 0x0E3F}, {0x1E02, 0x1E03}, {0x1E0D, 0x1E0D}, {0x1E1E, 0x1E21},
    {0x1E25, 0x1E25}, {0x1E30, 0x1E31}, {0x1E37, 0x1E37}, {0x1E43, 0x1E43}, {0x1E45, 0x1E45},
    {0x1E47, 0x1E47}, {0x1E5B, 0x1E5B}, {0x1E63, 0x1E63}, {0x1E6D, 0x1E6D}, {0x1E8E, 0x1E91},
    {0x1E9E, 0x1E9E}, {0x1EF2, 0x1EF3}, {0x200C, 0x200C}, {0x2010, 0x2016}, {0x2018, 0x201A},
    {0x201C, 0x201E}, {0x2020, 0x2022}, {0x2026, 0x2026}, {0x2030, 0x2031}, {0x2039, 0x203B},
    {0x203D, 0x203D}, {0x2044, 0x2044}, {0x204E, 0x204E}, {0x2052, 0x2052}, {0x20A1, 0x20A1},
    {0x20A4, 0x20A4}, {0x20A6, 0x20A6}, {0x20A9, 0x20A9}, {0x20AB, 0x20AC}, {0x20B1, 0x20B1},
    {0x2103, 0x2103}, {0x2116, 0x2117}, {0x211E, 0x211E}, {0x2120, 0x2120}, {0x2122, 0x2122},
    {0x2126, 0x2127}, {0x212E, 0x212E}, {0x2190, 0x2193}, {0x2329, 0x232A}, {0x2422, 0x2423},
    {0x25E6, 0x25E6}, {0x25EF, 0x25EF}, {0x266A, 0x266A}, {0x27E8, 0x27E9}, {0x3008, 0x3009},
    {0xFB00, 0xFB06}, {0xFEFF, 0xFEFF},
};

bool PrintableWithDefaultFonts(char32_t Code) {
    auto it = std::upper_bound(std::begin(DefaultFontCharacters), std::end(DefaultFontCharacters), Code,
                               [](char32_t c, const TCodeRange& r) { return c < r.First; });
    return it != std::begin(DefaultFontCharacters) && Code <= std::prev(it)->Last;
}

struct TCharText {
    char32_t Code;
    std::string_view Text;
};

// LaTeX 2.09 forms of the characters that are not letters with accents; sorted by code.
constexpr TCharText LaTeX209Symbols[] = {
    {0x00A0, "~"},           {0x00A1, "!`"},         {0x00A3, "\\pounds{}"},   {0x00A7, "\\S{}"},
    {0x00A9, "\\copyright{}"}, {0x00AC, "$\\neg$"},  {0x00AD, "\\-"},          {0x00B0, "$^\\circ$"},
    {0x00B1, "$\\pm$"},      {0x00B5, "$\\mu$"},     {0x00B6, "\\P{}"},        {0x00B7, "$\\cdot$"},
    {0x00BF, "?`"},          {0x00C5, "\\AA{}"},     {0x00C6, "\\AE{}"},       {0x00D7, "$\\times$"},
    {0x00D8, "\\O{}"},       {0x00DF, "\\ss{}"},     {0x00E5, "\\aa{}"},       {0x00E6, "\\ae{}"},
    {0x00F7, "$\\div$"},     {0x00F8, "\\o{}"},      {0x0131, "\\i{}"},        {0x0141, "\\L{}"},
    {0x0142, "\\l{}"},       {0x0152, "\\OE{}"},     {0x0153, "\\oe{}"},       {0x0237, "\\j{}"},
    {0x2013, "--"},          {0x2014, "---"},        {0x2018, "`"},            {0x2019, "'"},
    {0x201C, "``"},          {0x201D, "''"},         {0x2020, "\\dag{}"},      {0x2021, "\\ddag{}"},
    {0x2022, "$\\bullet$"},  {0x2026, "\\ldots{}"},
};
static_assert(std::is_sorted(std::begin(LaTeX209Symbols), std::end(LaTeX209Symbols),
                             [](const TCharText& a, const TCharText& b) { return a.Code < b.Code; }));

// The accent command of a combining mark, and whether it sits above the letter.
bool AccentOf(char16_t Mark, std::string_view& Command, bool& Above) {
    Above = true;
    switch (Mark) {
        case 0x0300: Command = "\\`"; return true;
        case 0x0301: Command = "\\'"; return true;
        case 0x0302: Command = "\\^"; return true;
        case 0x0303: Command = "\\~"; return true;
        case 0x0304: Command = "\\="; return true;
        case 0x0306: Command = "\\u"; return true;
        case 0x0307: Command = "\\."; return true;
        case 0x0308: Command = "\\\""; return true;
        case 0x030A: Command = "\\accent23 "; return true;  // the ring (\r is LaTeX 2e only)
        case 0x030B: Command = "\\H"; return true;
        case 0x030C: Command = "\\v"; return true;
        case 0x0323: Command = "\\d"; Above = false; return true;
        case 0x0327: Command = "\\c"; Above = false; return true;
        case 0x0331: Command = "\\b"; Above = false; return true;
        default: return false;
    }
}

// A non-ASCII character in LaTeX 2.09 commands, or "?" when it has none.
std::string LaTeX209Form(char32_t Code) {
    auto it = std::lower_bound(std::begin(LaTeX209Symbols), std::end(LaTeX209Symbols), Code,
                               [](const TCharText& e, char32_t c) { return e.Code < c; });
    if (it != std::end(LaTeX209Symbols) && it->Code == Code) return std::string(it->Text);

    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&err);
    UChar parts[8];
    int32_t n = U_SUCCESS(err) ? unorm2_getDecomposition(nfd, static_cast<UChar32>(Code), parts, 8, &err) : -1;
    if (U_FAILURE(err) || n < 2) return "?";
    char16_t base = parts[0];
    if (!((base >= 'A' && base <= 'Z') || (base >= 'a' && base <= 'z'))) return "?";
    bool anyAbove = false;
    for (int32_t i = 1; i < n; ++i) {
        std::string_view cmd;
        bool above;
        if (parts[i] < 0x0300 || parts[i] > 0x036F || !AccentOf(parts[i], cmd, above)) return "?";
        anyAbove = anyAbove || above;
    }
    // An accent above i or j goes on the dotless letter.
    std::string text;
    if (anyAbove && (base == 'i' || base == 'j')) text = base == 'i' ? "\\i" : "\\j";
    else text.push_back(static_cast<char>(base));
    for (int32_t i = 1; i < n; ++i) {
        std::string_view cmd;
        bool above;
        AccentOf(parts[i], cmd, above);
        if (cmd.back() == ' ') text = "{" + std::string(cmd) + text + "}";
        else text = std::string(cmd) + "{" + text + "}";
    }
    return text;
}

} // namespace

// ---- escaper ------------------------------------------------------------------------------

TSpecialCharacters LaTeXSpecialCharacters() {
    TSpecialCharacters set;
    for (unsigned char c : std::string_view("#$%&\\^_{}~<>|\"")) set.set(c);
    for (int c = 0; c < 32; ++c) set.set(static_cast<std::size_t>(c));
    set.set(127);
    return set;
}

void AppendLaTeXEscaped(std::string& Out, std::string_view S, TLaTeXVersion Version,
                        const TSpecialCharacters& Specials, bool DefaultFontsOnly) {
    char last = 0;  // the last character written for S, for the ligature test
    auto emit = [&](std::string_view piece) {
        if (piece.empty()) return;
        if (Joins(last, piece.front())) Out += "{}";
        Out += piece;
        last = piece.back();
    };
    const bool ascii = Version == TLaTeXVersion::LaTeX209;
    std::size_t i = 0;
    while (i < S.size()) {
        const auto c = static_cast<unsigned char>(S[i]);
        if (c >= 0x80) {
            const std::size_t start = i;
            int32_t pos = static_cast<int32_t>(i);
            UChar32 code;
            U8_NEXT(reinterpret_cast<const uint8_t*>(S.data()), pos, static_cast<int32_t>(S.size()), code);
            i = static_cast<std::size_t>(pos);
            if (code < 0) emit("?");  // not UTF-8: no input encoding reads it
            else if (ascii) emit(LaTeX209Form(static_cast<char32_t>(code)));
            else if (DefaultFontsOnly && !PrintableWithDefaultFonts(static_cast<char32_t>(code))) emit("?");
            else {
                Out.append(S.data() + start, i - start);
                last = 0;
            }
            continue;
        }
        ++i;
        if (!Specials.test(c)) {
            const char ch = static_cast<char>(c);
            emit(std::string_view(&ch, 1));
            continue;
        }
        switch (c) {
            case '\\': emit("\\textbackslash{}"); break;
            case '^': emit("\\textasciicircum{}"); break;
            case '~': emit("\\textasciitilde{}"); break;
            case '<': emit("\\textless{}"); break;
            case '>': emit("\\textgreater{}"); break;
            case '|': emit("\\textbar{}"); break;
            case '"': emit("\\char34{}"); break;
            default:
                if (c < 32 || c == 127) {
                    emit(" ");
                } else {
                    const char esc[2] = {'\\', static_cast<char>(c)};
                    emit(std::string_view(esc, 2));
                }
                break;
        }
    }
}

std::string LaTeXEscape(std::string_view S, TLaTeXVersion Version, bool DefaultFontsOnly) {
    std::string out;
    AppendLaTeXEscaped(out, S, Version, LaTeXSpecialCharacters(), DefaultFontsOnly);
    return out;
}

std::string InputEncodingOption(int CodePage) {
    switch (CodePage) {
        case CP_UTF8: return "utf8";
        case 28591: return "latin1";
        case 28592: return "latin2";
        case 28593: return "latin3";
        case 28594: return "latin4";
        case 28599: return "latin5";
        case 28605: return "latin9";
        case 20127: return "ascii";
        case 10000: return "applemac";
        default: return "cp" + std::to_string(CodePage);
    }
}

// ---- TLaTeXOptions --------------------------------------------------------------------------

TLaTeXOptions::TLaTeXOptions() : FCodePage(SystemCodePage()) {}

void TLaTeXOptions::SetCodePage(int Value) {
    if (Value <= 0) Value = SystemCodePage();
    if (Value != FCodePage) FCodePage = Value;
}

void TLaTeXOptions::Assign(const TPersistent* Source) {
    auto* o = dynamic_cast<const TLaTeXOptions*>(Source);
    if (!o || o == this) return;
    SetLaTeXVersion(o->FLaTeXVersion);
    SetDocumentStyle(o->FDocumentStyle);
    SetDocumentParams(o->FDocumentParams);
    SetCodePage(o->FCodePage);
    SetLanguages(o->FLanguages);
}

const TPropertyTable& TLaTeXOptions::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        using O = TLaTeXOptions;
        TPropertyBuilder<O>(t)
            .Enum("LaTeXVersion", "TLaTeXVersion", {"LaTeX209", "LaTeX2e"},
                  [](const O& o) { return static_cast<int>(o.LaTeXVersion()); },
                  [](O& o, int v) { o.SetLaTeXVersion(static_cast<TLaTeXVersion>(v)); }, 1)
            .Enum("DocumentStyle", "TDocumentStyle", {"dsArticle", "dsBook"},
                  [](const O& o) { return static_cast<int>(o.DocumentStyle()); },
                  [](O& o, int v) { o.SetDocumentStyle(static_cast<TDocumentStyle>(v)); }, 0)
            .String("DocumentParams", [](const O& o) { return o.DocumentParams(); },
                    [](O& o, const std::string& v) { o.SetDocumentParams(v); })
            .Integer("CodePage", [](const O& o) { return o.CodePage(); },
                     [](O& o, std::int64_t v) { o.SetCodePage(static_cast<int>(v)); })
            .String("Languages", [](const O& o) { return o.Languages(); },
                    [](O& o, const std::string& v) { o.SetLanguages(v); });
        return t;
    }();
    return table;
}

// ---- TLaTeX -----------------------------------------------------------------------------------

TLaTeX::TLaTeX(const std::string& FileName, int CodePage) : FWriter(FileName), FCodePage(CodePage) {}

TLaTeX::~TLaTeX() = default;

void TLaTeX::StrWrite(std::string_view S) {
    if (FCodePage == CP_UTF8) FWriter.Write(S);
    else FWriter.Write(Utf8ToCodePage(S, FCodePage));
}

void TLaTeX::StrWriteln(std::string_view S) {
    StrWrite(S);
    FWriter.Write(std::string_view("\r\n", 2));
}

void TLaTeX::UsePackage(std::string_view Package, std::string_view Options) {
    std::string line = "\\usepackage[";
    line += Options;
    line += "]{";
    line += Package;
    line += "}";
    StrWriteln(line);
}

void TLaTeX::BeginEnv(std::string_view Name, std::string_view Argument) {
    std::string line = "\\begin{";
    line += Name;
    line += "}";
    if (!Argument.empty()) {
        line += "{";
        line += Argument;
        line += "}";
    }
    StrWriteln(line);
}

void TLaTeX::EndEnv(std::string_view Name) {
    std::string line = "\\end{";
    line += Name;
    line += "}";
    StrWriteln(line);
}

void TLaTeX::Close() { FWriter.Close(); }

// ---- TMzLaTeXExport ---------------------------------------------------------------------------

TMzLaTeXExport::TMzLaTeXExport(TComponent* AOwner)
    : TMzExport(AOwner), FLaTeXOptions(std::make_unique<TLaTeXOptions>()), FPreambula(std::make_unique<TStringList>()) {
    SetSpecialCharacters(LaTeXSpecialCharacters());
}

TMzLaTeXExport::~TMzLaTeXExport() = default;

std::string TMzLaTeXExport::NormalString(const std::string& S) const {
    std::string out;
    out.reserve(S.size() + 8);
    // Without preamble lines of the application's the document has LaTeX's default fonts.
    AppendLaTeXEscaped(out, S, FLaTeXOptions->LaTeXVersion(), SpecialCharacters(), FPreambula->Empty());
    return out;
}

namespace {

// LaTeX 2e class options that LaTeX 2.09 does not have; its compatibility mode would
// look for a style file of that name.
bool IsLaTeX2eOnlyOption(std::string_view Option) {
    static constexpr std::string_view Options[] = {"10pt",        "a4paper",     "a5paper",    "b5paper",
                                                   "executivepaper", "final",    "landscape",  "legalpaper",
                                                   "letterpaper", "notitlepage", "onecolumn",  "oneside"};
    return std::find(std::begin(Options), std::end(Options), Option) != std::end(Options);
}

std::string LaTeX209Params(const std::string& Params) {
    std::string out;
    std::size_t start = 0;
    while (start <= Params.size()) {
        std::size_t comma = Params.find(',', start);
        if (comma == std::string::npos) comma = Params.size();
        std::string option = Params.substr(start, comma - start);
        if (!IsLaTeX2eOnlyOption(Trim(option))) {
            if (!out.empty()) out.push_back(',');
            out += option;
        }
        start = comma + 1;
    }
    return out;
}

} // namespace

void TMzLaTeXExport::WritePreamble() {
    const TLaTeXOptions& o = *FLaTeXOptions;
    const std::string style = o.DocumentStyle() == TDocumentStyle::dsBook ? "book" : "article";
    if (o.LaTeXVersion() == TLaTeXVersion::LaTeX2e) {
        const std::string& p = o.DocumentParams();
        FFile->StrWriteln(p.empty() ? "\\documentclass{" + style + "}" : "\\documentclass[" + p + "]{" + style + "}");
        FFile->UsePackage("inputenc", InputEncodingOption(o.CodePage()));
        FFile->UsePackage("babel", o.Languages());
        if (!FPreambula->Empty()) {
            for (const auto& line : *FPreambula) FFile->StrWriteln(line);
            FFile->EmptyLine();
        }
    } else {
        const std::string p = LaTeX209Params(o.DocumentParams());
        FFile->StrWriteln(p.empty() ? "\\documentstyle{" + style + "}" : "\\documentstyle[" + p + "]{" + style + "}");
    }
}

void TMzLaTeXExport::Abort() {
    FFile->HLine();
    FFile->EndEnv("tabular");
    FFile->EmptyLine();
    FFile->EndEnv("document");
    TMzExport::Abort();
}

bool TMzLaTeXExport::Execute() {
    TMzExport::Execute();
    // LaTeX 2e text is written in the code page that inputenc is told; 2.09 text is ASCII.
    const bool v2e = FLaTeXOptions->LaTeXVersion() == TLaTeXVersion::LaTeX2e;
    const int codePage = v2e ? FLaTeXOptions->CodePage() : CP_UTF8;
    if (codePage != CP_UTF8) Utf8ToCodePage("\xC3\xA9", codePage);  // raises for a code page we cannot write
    BeginExport();
    FFile = std::make_unique<TLaTeX>(FileName(), codePage);
    struct CloseOnExit {
        std::unique_ptr<TLaTeX>& F;
        ~CloseOnExit() { F.reset(); }
    } closer{FFile};

    WritePreamble();
    FFile->BeginEnv("document");
    if (UpperCase(FLaTeXOptions->Languages()).find("RUSSIAN") != std::string::npos) FFile->StrWriteln("\\Rus");
    FFile->EmptyLine();
    for (const auto& line : *Header()) FFile->StrWriteln(line);
    FFile->StrWriteln("\\par\\bigskip");

    const auto& fields = ExportedFieldList();
    std::string columns = "|";
    for (TField* f : fields) columns += dynamic_cast<TNumericField*>(f) ? "r|" : "l|";
    // A tabular needs a column; a table of no fields gets one empty column.
    if (fields.empty()) columns = "|l|";
    FFile->BeginEnv("tabular", columns);
    FFile->HLine();

    if (ColHeaders()) {
        FRow.clear();
        for (TField* f : fields) {
            FRow += "{\\bf ";
            FRow += NormalString(FieldCaptions()[f->Index()]);
            FRow += "} & ";
        }
        if (!fields.empty()) FRow.resize(FRow.size() - 3);
        FFile->StrWriteln(FRow);
        FFile->NewLine();
        FFile->HLine();
    }

    TDataSet* ds = Dataset();
    std::string text;
    while (!ds->Eof()) {
        FRow.clear();
        for (TField* f : fields) {
            text = NormalString(GetDataStr(f));
            GetExportText(f, text);
            FRow += text;
            FRow += " & ";
        }
        if (!fields.empty()) FRow.resize(FRow.size() - 3);
        FFile->StrWriteln(FRow);
        FFile->NewLine();
        FFile->HLine();
        RecordExported(ds->RecNo());
        if (StopIfRequested()) {
            FFile->Close();
            return true;
        }
        ds->Next();
    }
    FFile->EndEnv("tabular");
    FFile->EmptyLine();
    for (const auto& line : *Footer()) FFile->StrWriteln(line);
    FFile->EndEnv("document");
    FFile->Close();
    FFile.reset();
    EndExport();
    TryShowFile();
    return true;
}

const TPropertyTable& TMzLaTeXExport::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        using L = TMzLaTeXExport;
        TPropertyBuilder<L>(t)
            .Object("LaTeXOptions", "TLaTeXOptions", [](L& l) -> TPersistent* { return l.LaTeXOptions(); })
            .Strings("Preambula", [](L& l) { return l.Preambula(); });
        AddSharedProperties(t, {"FileName", "Dataset", "UserFormats", "Formats", "Captions", "Header",
                                    "Footer", "ShowFile", "ColHeaders", "OnRecordExported", "OnBeginExport",
                                    "OnEndExport", "OnStopExport", "OnGetExportText"});
        return t;
    }();
    return table;
}

namespace {

const TExportKindRegistration RegisterTex{ExportKindOf<TMzLaTeXExport>({
    .Name = "tex",
    .Description = "LaTeX document",
    .Extension = ".tex",
    .ClassName = "TMzLaTeXExport",
    .AllowedExport = 10,
    .ItemText = "LaTeX",
    .Filter = "LaTeX files (*.tex)|*.tex",
    .Documentation = "docs/latex.md",
})};

} // namespace

} // namespace mz
