/*
 * Writes the records of a run as a LaTeX document with one ruled table. TMzLaTeXExport fills in
 * the steps of TMzExport: PrepareExport fixes the escaping rules in FRules, OpenOutput creates the
 * TLaTeX file with their code page, and the preamble, record and closing steps write to it until
 * CloseOutput drops it. Values and captions are escaped on the way, while header, footer and
 * preamble lines go out as LaTeX source. All text passes through TLaTeX::Put, which converts it to
 * the code page, counts the bytes and extends the fontenc line near the top of the file when
 * Cyrillic or Greek first appears.
 */
#include "mzexport/formats/latexexport.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>

#include "mzexport/core/exportkinds.h"
#include "mzexport/platform/formatting/codepage.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

std::string InputEncodingOption(int CodePage) {
    // The latin numbers are not the ISO part numbers: 28599 is ISO 8859-9, which is latin5, and
    // 28605 is ISO 8859-15, which is latin9.
    switch (CodePage) {
        case CP_UTF8:
            return "utf8";
        case 28591:
            return "latin1";
        case 28592:
            return "latin2";
        case 28593:
            return "latin3";
        case 28594:
            return "latin4";
        case 28599:
            return "latin5";
        case 28605:
            return "latin9";
        case 20127:
            return "ascii";
        case 10000:
            return "applemac";
        default:
            return "cp" + std::to_string(CodePage);
    }
}

// ---- TLaTeXOptions --------------------------------------------------------------------------

TLaTeXOptions::TLaTeXOptions() : FCodePage(SystemCodePage()) {}

void TLaTeXOptions::SetCodePage(int Value) {
    // A positive number is stored without a check here; whether text can be converted to it is
    // tried in PrepareExport, before the document is written.
    if (Value <= 0) Value = SystemCodePage();
    if (Value != FCodePage) FCodePage = Value;
}

// Copies every published property (the table is in the order the values are copied).
void TLaTeXOptions::Assign(const TPersistent* Source) { AssignFromTable(*this, Source); }

const TPropertyTable& TLaTeXOptions::PublishedProperties() const {
    // Built on the first call and shared by all instances, which works because the table holds
    // pointers to accessors and not values of one object.
    static const TPropertyTable table = [] {
        TPropertyTable t;
        using O = TLaTeXOptions;
        TPropertyBuilder<O>(t)
            .Enum("LaTeXVersion", &O::LaTeXVersion, &O::SetLaTeXVersion, TLaTeXVersion::LaTeX2e)
            .Enum("DocumentStyle", &O::DocumentStyle, &O::SetDocumentStyle, TDocumentStyle::dsArticle)
            .String("DocumentParams", &O::DocumentParams, &O::SetDocumentParams)
            .Integer("CodePage", &O::CodePage, &O::SetCodePage)
            .String("Languages", &O::Languages, &O::SetLanguages);
        return t;
    }();
    return table;
}

// ---- TLaTeX -----------------------------------------------------------------------------------

TLaTeX::TLaTeX(const std::string& FileName, int CodePage)
    : FStream(std::make_unique<TMzExportStream>(FileName)), FWriter(*FStream), FCodePage(CodePage) {
    // Insertion moves the rest of the file: only a regular file opened at its start can.
    struct stat st;
    // A stat that fails counts as "cannot insert", and UseFontEncodings then declares every
    // encoding up front.
    FCanInsert = FileName != StandardOutputName && ::stat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TLaTeX::~TLaTeX() = default;

void TLaTeX::Put(std::string_view S) {
    // FOptionsAt stays negative until the fontenc line is written, and for good in LaTeX 2.09,
    // with OwnFonts or without insertion, so no text is scanned then. Once both encodings are
    // declared the scan stops as well, as nothing is left to add.
    if (FOptionsAt >= 0 && !FEncodings.All()) {
        const TLaTeXEncodings needed = LaTeXEncodingsOf(S);
        if (!FEncodings.Contains(needed)) DeclareFontEncodings(needed);
    }
    if (FCodePage == CP_UTF8) {
        FWriter.Write(S);
        FWritten += static_cast<std::int64_t>(S.size());
    } else {
        const std::string text = Utf8ToCodePage(S, FCodePage);
        FWriter.Write(text);
        // The converted size is counted, not that of S: FWritten has to match offsets in the file,
        // and é takes two bytes in UTF-8 but one in latin1.
        FWritten += static_cast<std::int64_t>(text.size());
    }
}

void TLaTeX::StrWrite(std::string_view S) { Put(S); }

void TLaTeX::StrWriteln(std::string_view S) {
    Put(S);
    FWriter.Write(std::string_view("\r\n", 2));
    FWritten += 2;
}

void TLaTeX::UseFontEncodings(const TLaTeXEncodings& Encodings) {
    FEncodings = FCanInsert ? Encodings : TLaTeXEncodings{true, true};
    const std::int64_t lineAt = FWritten;
    UsePackage("fontenc", FontEncodingOptions(FEncodings));
    if (FCanInsert) FOptionsAt = lineAt + static_cast<std::int64_t>(std::string_view("\\usepackage[").size());
}

void TLaTeX::DeclareFontEncodings(const TLaTeXEncodings& Needed) {
    // The options keep one order, T2A,LGR,T1, whatever the data brings first.
    FWriter.Flush();
    // The flush above puts buffered text into the stream first, since Insert works on the stream
    // and not on the writer's buffer. Insertions happen at FOptionsAt or behind it, so that offset
    // stays valid for the next one. Flag and count change only after Insert returns.
    if (Needed.T2A && !FEncodings.T2A) {
        FStream->Insert(FOptionsAt, "T2A,", 4);
        FEncodings.T2A = true;
        FWritten += 4;
    }
    if (Needed.LGR && !FEncodings.LGR) {
        // LGR goes behind a T2A that is already there: "T2A,T1" gets it at offset 4 and becomes
        // "T2A,LGR,T1". If Greek comes first, "T1" becomes "LGR,T1", and a later T2A is put in
        // front of it.
        FStream->Insert(FOptionsAt + (FEncodings.T2A ? 4 : 0), "LGR,", 4);
        FEncodings.LGR = true;
        FWritten += 4;
    }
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

void TLaTeX::Close() {
    FWriter.Close();
    FStream->Close();
}

// ---- TMzLaTeXExport ---------------------------------------------------------------------------

TMzLaTeXExport::TMzLaTeXExport(TComponent* AOwner)
    : TMzExport(AOwner), FLaTeXOptions(std::make_unique<TLaTeXOptions>()), FPreambula(std::make_unique<TStringList>()) {
    SetSpecialCharacters(LaTeXSpecialCharacters());
}

TMzLaTeXExport::~TMzLaTeXExport() = default;

std::string TMzLaTeXExport::NormalString(const std::string& S) const {
    std::string out;
    out.reserve(S.size() + 8);
    AppendNormalString(out, S);
    return out;
}

// During an export the rules fixed by PrepareExport apply, so the preamble lines are not searched
// again for each value and the text keeps matching the declared packages. Without an open file the
// rules come from the current options.
void TMzLaTeXExport::AppendNormalString(std::string& Out, std::string_view S) const {
    AppendLaTeXEscaped(Out, S, FFile ? FRules : TextRules(), SpecialCharacters());
}

namespace {

// Whether preamble lines of the application's set up the fonts themselves: a line that
// loads fontenc, fontspec or a CJK package, or declares how a Unicode character prints.
// What follows a comment sign is not looked at.
bool SetsUpFonts(const TStrings& Lines) {
    for (const auto& line : Lines) {
        std::string_view text = line;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A backslash takes the next character with it, so "\%" does not start a comment,
            // while in "\\%" the percent sign does. Cutting the text at the sign also ends the
            // loop, because i is then equal to its size.
            if (text[i] == '\\')
                ++i;
            else if (text[i] == '%')
                text = text.substr(0, i);
        }
        for (std::string_view word : {"fontenc", "fontspec", "CJK", "\\DeclareUnicodeCharacter"})
            if (text.find(word) != std::string_view::npos) return true;
    }
    return false;
}

// LaTeX 2e class options that LaTeX 2.09 does not have; its compatibility mode would
// look for a style file of that name.
bool IsLaTeX2eOnlyOption(std::string_view Option) {
    static constexpr std::string_view Options[] = {"10pt",           "a4paper",     "a5paper",   "b5paper",
                                                   "executivepaper", "final",       "landscape", "legalpaper",
                                                   "letterpaper",    "notitlepage", "onecolumn", "oneside"};
    return std::find(std::begin(Options), std::end(Options), Option) != std::end(Options);
}

std::string LaTeX209Params(const std::string& Params) {
    std::string out;
    std::size_t start = 0;
    // The test is <= so that an empty piece after a trailing comma is still visited; the last
    // piece sets start to size + 1, which ends the loop. Blanks are trimmed for the comparison
    // only: "a4paper, 12pt" loses its first option and gives " 12pt".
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

}  // namespace

void TMzLaTeXExport::WriteDocumentClass() {
    const TLaTeXOptions& o = *FLaTeXOptions;
    const std::string style = o.DocumentStyle() == TDocumentStyle::dsBook ? "book" : "article";
    if (o.LaTeXVersion() == TLaTeXVersion::LaTeX2e) {
        const std::string& p = o.DocumentParams();
        FFile->StrWriteln(p.empty() ? "\\documentclass{" + style + "}" : "\\documentclass[" + p + "]{" + style + "}");
        FFile->UsePackage("inputenc", InputEncodingOption(o.CodePage()));
        // T1 prints the ASCII symbols as themselves (OT1 would make accents of ^ and ~);
        // the Cyrillic and Greek encodings join when the text has such letters.
        if (!FRules.OwnFonts) FFile->UseFontEncodings({});
        FFile->UsePackage("babel", o.Languages());
        // These lines follow the packages above, so they can build on them or redefine what they
        // set. They are written for LaTeX 2e only, which is why TextRules looks at them for that
        // version alone.
        if (!FPreambula->Empty()) {
            for (const auto& line : *FPreambula) FFile->StrWriteln(line);
            FFile->EmptyLine();
        }
    } else {
        const std::string p = LaTeX209Params(o.DocumentParams());
        FFile->StrWriteln(p.empty() ? "\\documentstyle{" + style + "}" : "\\documentstyle[" + p + "]{" + style + "}");
    }
}

TLaTeXTextRules TMzLaTeXExport::TextRules() const {
    TLaTeXTextRules rules;
    rules.Version = FLaTeXOptions->LaTeXVersion();
    const bool v2e = rules.Version == TLaTeXVersion::LaTeX2e;
    rules.OwnFonts = v2e && SetsUpFonts(*FPreambula);
    // LaTeX 2.09 output is plain ASCII after escaping, so CP_UTF8 serves there to have Put write
    // the bytes unconverted, whatever CodePage is set.
    rules.CodePage = v2e ? FLaTeXOptions->CodePage() : CP_UTF8;
    return rules;
}

void TMzLaTeXExport::Abort() {
    // Ends the environments that WritePreamble opened, the inner one first, before the base class
    // takes over. The footer lines are left out.
    FFile->HLine();
    FFile->EndEnv("tabular");
    FFile->EmptyLine();
    FFile->EndEnv("document");
    TMzExport::Abort();
}

void TMzLaTeXExport::PrepareExport() {
    // LaTeX 2e text is written in the code page that inputenc is told; 2.09 text is ASCII.
    FRules = TextRules();
    if (FRules.CodePage != CP_UTF8)
        Utf8ToCodePage("\xC3\xA9", FRules.CodePage);  // raises for a code page we cannot write
}

void TMzLaTeXExport::OpenOutput() { FFile = std::make_unique<TLaTeX>(FileName(), FRules.CodePage); }
void TMzLaTeXExport::CloseOutput() {
    // Close raises when data cannot be written, and FFile is then still set; ReleaseOutput drops
    // it without throwing.
    FFile->Close();
    FFile.reset();
}
void TMzLaTeXExport::ReleaseOutput() noexcept { FFile.reset(); }

void TMzLaTeXExport::WritePreamble() {
    WriteDocumentClass();
    FFile->BeginEnv("document");
    // The test ignores case and finds the word anywhere in the list, so "english,Russian" matches
    // too.
    if (UpperCase(FLaTeXOptions->Languages()).find("RUSSIAN") != std::string::npos) FFile->StrWriteln("\\Rus");
    FFile->EmptyLine();
    // Header lines are not escaped, so LaTeX commands in them take effect; characters special to
    // LaTeX must come already escaped.
    for (const auto& line : *Header()) FFile->StrWriteln(line);
    FFile->StrWriteln("\\par\\bigskip");

    const auto& fields = RunFields();
    std::string columns = "|";
    // Numeric fields are set to the right, others to the left, each followed by a rule: a number
    // and a text give "|r|l|".
    for (TField* f : fields) columns += dynamic_cast<TNumericField*>(f) ? "r|" : "l|";
    // A tabular needs a column; a table of no fields gets one empty column.
    if (fields.empty()) columns = "|l|";
    FFile->BeginEnv("tabular", columns);
    FFile->HLine();

    if (ColHeaders()) {
        FRow.clear();
        for (TField* f : fields) {
            FRow += "{\\bf ";
            // The caption is found by the field's own index, not by its place in the list of this
            // run.
            FRow += NormalString(FieldCaptions()[f->Index()]);
            FRow += "} & ";
        }
        // Cuts the " & " after the last caption but keeps its closing brace. Without fields FRow
        // is empty, and size() - 3 would wrap around to a huge length.
        if (!fields.empty()) FRow.resize(FRow.size() - 3);
        FFile->StrWriteln(FRow);
        FFile->NewLine();
        FFile->HLine();
    }
}

void TMzLaTeXExport::ExportRecord(std::size_t) {
    FRow.clear();
    // Cells are joined by " & ", also behind the last one, so the cut below takes three characters
    // off; it needs the same guard against an empty row as the caption line.
    AppendCells(
        FRow, [](std::size_t, TField*) {}, [&](std::size_t, TField*, std::size_t) { FRow += " & "; });
    if (!RunFields().empty()) FRow.resize(FRow.size() - 3);
    FFile->StrWriteln(FRow);
    FFile->NewLine();
    FFile->HLine();
}

void TMzLaTeXExport::WriteClosing() {
    FFile->EndEnv("tabular");
    FFile->EmptyLine();
    for (const auto& line : *Footer()) FFile->StrWriteln(line);
    FFile->EndEnv("document");
}

bool TMzLaTeXExport::Execute() { return RunExport(); }

const TPropertyTable& TMzLaTeXExport::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        using L = TMzLaTeXExport;
        TPropertyBuilder<L>(t)
            .Object("LaTeXOptions", "TLaTeXOptions", &L::LaTeXOptions)
            .Strings("Preambula", &L::Preambula);
        AddSharedProperties(
            t, {"FileName", "Dataset", "UserFormats", "Formats", "Captions", "Header", "Footer", "ShowFile",
                "ColHeaders", "OnRecordExported", "OnBeginExport", "OnEndExport", "OnStopExport", "OnGetExportText"});
        return t;
    }();
    return table;
}

namespace {

// Constructed during static initialization, so the "tex" kind is registered without a call from
// elsewhere.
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

}  // namespace

}  // namespace mz
