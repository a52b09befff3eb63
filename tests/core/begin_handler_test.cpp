// Every export kind obeys what an OnBeginExport handler sets (as the export dialog's
// handler does): the field selection, a user format, the float format, a header line,
// a caption and an option of the format are all in the file, read back with the real
// reader of each kind.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "mzexport/core/exportkinds.h"
#include "mzexport/data/memdataset.h"
#include "mzexport/excel/excelexport.h"
#include "mzexport/formats/latexexport.h"
#include "mzexport/formats/sqlexport.h"
#include "mzexport/formats/xmlexport.h"
#include "mzexport/html/htmlexport.h"
#include "mzexport/platform/desktop/clipboard.h"
#include "mzexport/rtf/rtfexport.h"
#include "mzexport/text/asciiexport.h"
#include "mzexport/text/clipboardexport.h"
#include "support/files.h"
#include "support/readers.h"
#include "support/run.h"

using namespace mz;
using namespace mztest;

namespace {

// ID is there to be left out: the test drops it from the selection and then searches the result
// for that name, so no other text of the records or headers may contain a capital "ID".
std::unique_ptr<TMemoryDataSet> Goods() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 20);
    ds->AddFieldDef("PRICE", TFieldType::ftFloat);
    ds->AddFieldDef("QTY", TFieldType::ftInteger);
    // 2.0625 shows 2.06 under the default float format and 2.063 under "0.000".
    ds->AppendRecord({std::int64_t{1}, std::string("Ann"), 2.0625, std::int64_t{7}});
    // Under "0.000" this price shows as 10.500, so the trailing zeros tell a reader of formatted
    // texts from one that hands back the number as 10.5.
    ds->AppendRecord({std::int64_t{2}, std::string("Bob"), 10.5, std::int64_t{12}});
    ds->Open();
    return ds;
}

// Splits at line feeds and drops one carriage return before each, so files with either line end
// compare equal. Blank lines inside the text are kept, as the clipboard row needs for its "",
// while a final line end adds no extra line.
std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> lines;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Args begins with the format word the script reads by, then the file and what else that format
// needs. A failing script is recorded but does not end the test, so its output is still compared
// and shown.
std::string ReadBack(const std::vector<std::string>& Args) {
    std::vector<std::string> argv{MZ_SOURCE_DIR "/tests/core/read_back.py"};
    argv.insert(argv.end(), Args.begin(), Args.end());
    RunResult r = Python(argv);
    EXPECT_EQ(r.Status, 0) << r.Err;
    return r.Out;
}

// A document converted by LibreOffice to another format; "" (and a failure) when it cannot.
std::string LibreOfficeConvert(const fs::path& File, const std::string& Filter, const std::string& Extension) {
    // EXPECT rather than ASSERT: the ASSERT macros return without a value, so they do not compile
    // in a function that returns a string.
    EXPECT_TRUE(HaveLibreOffice());
    TempDir work("lo");
    // A profile and HOME of its own keep this run apart from a LibreOffice the user has open,
    // which could otherwise take over the job, and from the user's settings.
    RunResult r = Run({"soffice", "-env:UserInstallation=file://" + (work / "profile").string(), "--headless",
                       "--norestore", "--convert-to", Filter, "--outdir", work / "out", File},
                      RunOptions().WithEnv("HOME", work.string()).Merged().WithTimeout(std::chrono::seconds(180)));
    // The converter names its output after the input's stem: out.rtf with ".html" is looked for as
    // out/out.html. Success is judged by that file being there.
    fs::path out = work / "out" / (File.stem().string() + Extension);
    EXPECT_TRUE(fs::exists(out)) << "LibreOffice could not convert " << File << ": " << r.Out;
    return ReadFile(out);
}

// pdflatex and pdftotext: the lines of the compiled document (its layout kept, runs of
// blanks as one), after a line "# class" with the document class line of the source.
std::string CompiledText(const fs::path& Tex) {
    EXPECT_TRUE(HaveProgram("pdflatex")) << "pdflatex (Debian package texlive-latex-base) is needed";
    // Runs in the document's own folder with the bare file name, so the PDF lands beside the
    // source, where the lines below look for it. The two options keep pdflatex from waiting for an
    // answer at the terminal after an error.
    RunResult r = Run({"pdflatex", "-interaction=nonstopmode", "-halt-on-error", Tex.filename()},
                      RunOptions().InDir(Tex.parent_path()).Merged());
    EXPECT_EQ(r.Status, 0) << r.Out;
    fs::path pdf = Tex;
    pdf.replace_extension(".pdf");
    std::string source = ReadFile(Tex);
    // The class line is taken from the source, since the compiled page does not show it; it ends
    // at the first CR LF.
    std::string out = "# class " + source.substr(0, source.find("\r\n")) + "\n";
    for (const auto& line : Lines(Run({"pdftotext", "-layout", "-enc", "UTF-8", pdf, "-"}).Out)) {
        // A blank is added only after a non-blank, so leading blanks vanish and runs shrink to
        // one: "  Ann   2.063" becomes "Ann 2.063". A form feed counts as blank, or a page break
        // would stick to the first word of the next page.
        std::string flat;
        for (char c : line) {
            bool blank = c == ' ' || c == '\t' || c == '\f';
            if (!blank)
                flat += c;
            else if (!flat.empty() && flat.back() != ' ')
                flat += ' ';
        }
        while (!flat.empty() && flat.back() == ' ') flat.pop_back();
        out += flat + "\n";
    }
    return out;
}

// The script loaded by sqlite3, and the table read back with it.
std::string SQLiteTable(const fs::path& Script, const std::string& Table) {
    EXPECT_TRUE(HaveProgram("sqlite3")) << "sqlite3 (Debian package sqlite3) is needed";
    fs::path db = Script;
    db.replace_extension(".sqlite");
    // The script goes in through standard input. With -bail sqlite3 stops at the first failing
    // statement and exits with an error, which the status check then reports along with the merged
    // output.
    RunResult load = Run({"sqlite3", "-bail", db}, RunOptions().WithInput(ReadFile(Script)).Merged());
    EXPECT_EQ(load.Status, 0) << load.Out;
    // The names come back joined in one row, and sqlite3 ends it with a line feed; that is why the
    // rows can follow directly in the returned text.
    RunResult columns = Run({"sqlite3", db, "SELECT group_concat(name, ' ') FROM pragma_table_info('" + Table + "')"});
    // The table name stands in double quotes because the one used here, "Begin T", contains a
    // blank.
    RunResult rows = Run({"sqlite3", "-separator", " | ", db, "SELECT * FROM \"" + Table + "\""});
    EXPECT_EQ(rows.Status, 0) << rows.Err;
    return "# columns " + columns.Out + rows.Out;
}

// One row for each kind tested. Before runs ahead of Execute and Option inside the handler, so
// where both set the same property the second must win. Each Expected entry has to equal a whole
// line of what Read returns.
struct KindCase {
    const char* Kind;
    std::string HeaderLine;                                        // the line the handler adds to Header
    std::function<void(TMzExport&)> Before;                        // the component as the program set it up
    std::function<void(TMzExport&)> Option;                        // the format option the handler sets
    std::function<std::string(const fs::path&, TMzExport&)> Read;  // what the reader sees
    std::vector<std::string> Expected;                             // lines the reader must see
};

template <class T>
T& As(TMzExport& E) {
    // The cast to a reference throws std::bad_cast when the kind made a component of another
    // class, so a wrong pairing in the table fails the test.
    return dynamic_cast<T&>(E);
}

// Stands in where a row has nothing to set. The test calls Before and Option without checking
// them, and an empty std::function would throw.
void Nothing(TMzExport&) {}

// This and FormattedRows must stay above Cases: objects in one source file are initialised in the
// order of their definitions, and the table copies both.
const std::string Header = "Made in the begin handler";

// The lines of the rows as readers of the formatted values see them.
const std::vector<std::string> FormattedRows = {"Customer | PRICE | QTY", "Ann | 2.063 | 7 pcs",
                                                "Bob | 10.500 | 12 pcs"};

// A is taken by value, so adding to it leaves the shared FormattedRows as it was.
std::vector<std::string> With(std::vector<std::string> A, const std::vector<std::string>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

std::string Html(const fs::path& File, TMzExport&) { return ReadBack({"html", File}); }
// RTF has no reader of its own here: LibreOffice turns it into HTML, which goes through the same
// reader as the html row. The text is written out again because the converter's temporary folder
// is gone when it returns.
std::string Document(const fs::path& File, TMzExport&) {
    TempDir dir("html");
    WriteFile(dir / "doc.html", LibreOfficeConvert(File, "html", ".html"));
    return ReadBack({"html", dir / "doc.html"});
}

// Readers of formatted text see 2.063 and "7 pcs"; the sql, dbf and xls rows expect the number
// 2.0625. In the txt row a column is as wide as its longest text plus the spacing of 4: "Customer"
// has 8 letters, so "Ann" follows 9 blanks.
const KindCase Cases[] = {
    {"txt",
     Header,
     Nothing,
     [](TMzExport& e) { As<TMzASCIIExport>(e).TxtOptions()->SetSpacing(4); },
     [](const fs::path& f, TMzExport&) { return ReadFile(f); },
     {Header, "    Customer     PRICE       QTY", "         Ann     2.063     7 pcs",
      "         Bob    10.500    12 pcs"}},
    {"csv", Header, Nothing, [](TMzExport& e) { As<TMzASCIIExport>(e).SetCSVComma(','); },
     [](const fs::path& f, TMzExport&) {
         return ReadBack({"csv", f, ","});
     },
     FormattedRows},
    // The handler turns a CSV export into DIF, and a text export into SYLK.
    {"dif",
     Header,
     [](TMzExport& e) { As<TMzASCIIExport>(e).SetExportType(TASCIIExportType::etCSV); },
     [](TMzExport& e) { As<TMzASCIIExport>(e).SetExportType(TASCIIExportType::etDIF); },
     [](const fs::path& f, TMzExport&) {
         // Bob's price comes back as 10.5 here but as 10.500 from SYLK, so this row lists its own
         // lines instead of sharing FormattedRows.
         TempDir dir("tsv");
         WriteFile(dir / "dif.csv", LibreOfficeCsv({f})[f.string()]);
         return ReadBack({"tsv", dir / "dif.csv"});
     },
     {"Customer | PRICE | QTY", "Ann | 2.063 | 7 pcs", "Bob | 10.5 | 12 pcs"}},
    {"slk", Header, [](TMzExport& e) { As<TMzASCIIExport>(e).SetExportType(TASCIIExportType::etTxt); },
     [](TMzExport& e) { As<TMzASCIIExport>(e).SetExportType(TASCIIExportType::etSYLK); },
     [](const fs::path& f, TMzExport&) {
         TempDir dir("tsv");
         WriteFile(dir / "slk.csv", LibreOfficeCsv({f})[f.string()]);
         return ReadBack({"tsv", dir / "slk.csv"});
     },
     FormattedRows},
    {"html", Header, Nothing, [](TMzExport& e) { As<TMzHTMLExport>(e).SetHTMLTemplate(THTMLTemplate::htMurky); }, Html,
     With(FormattedRows, {"# text " + Header, "# style BODY { background: #317676; color: #FFFFFF;"})},
    {"rtf", Header, Nothing,
     [](TMzExport& e) { As<TMzRTFExport>(e).RTFOptions()->DefaultFont()->SetName("Courier New"); }, Document,
     With(FormattedRows, {"# text " + Header, "# face Courier New"})},
    {"doc", Header, Nothing,
     [](TMzExport& e) { As<TMzRTFExport>(e).RTFOptions()->DefaultFont()->SetName("Courier New"); }, Document,
     With(FormattedRows, {"# text " + Header, "# face Courier New"})},
    {"tex",
     Header,
     Nothing,
     [](TMzExport& e) { As<TMzLaTeXExport>(e).LaTeXOptions()->SetDocumentParams("a5paper"); },
     [](const fs::path& f, TMzExport&) { return CompiledText(f); },
     {"# class \\documentclass[a5paper]{article}", Header, "Customer PRICE QTY", "Ann 2.063 7 pcs",
      "Bob 10.500 12 pcs"}},
    // Scripts take the values from the fields themselves: user and float formats play no part.
    {"sql",
     "-- " + Header,
     Nothing,
     [](TMzExport& e) {
         // The dialect has to be the one of sqlite3, which runs the script, and the table name
         // must match the one Read asks for. The CREATE TABLE statement is needed because the
         // script is loaded into a new database.
         auto& s = As<TMzSQLExport>(e);
         s.SetSQLDialect(TSQLDialect::sdSQLite);
         s.SetTableName("Begin T");
         s.SetCreateTableStatement(true);
     },
     [](const fs::path& f, TMzExport&) {
         // The header is looked for in the script's first line, since the loaded table cannot show
         // it. It starts with "-- " so that sqlite3 skips it as a comment.
         std::string script = ReadFile(f);
         return script.substr(0, script.find("\r\n")) + "\n" + SQLiteTable(f, "Begin T");
     },
     {"-- " + Header, "# columns NAME PRICE QTY", "Ann | 2.0625 | 7", "Bob | 10.5 | 12"}},
    {"xml",
     Header,
     Nothing,
     [](TMzExport& e) { As<TMzXMLExport>(e).XMLOptions()->SetEncoding("ISO-8859-1"); },
     [](const fs::path& f, TMzExport&) {
         return ReadBack({"xml", f});
     },
     {"# encoding ISO-8859-1", "# field NAME Customer", "# field PRICE PRICE", "# field QTY QTY",
      "NAME=Ann | PRICE=2.063 | QTY=7 pcs", "NAME=Bob | PRICE=10.500 | QTY=12 pcs"}},
    {"dbf",
     Header,
     Nothing,
     Nothing,
     [](const fs::path& f, TMzExport&) {
         return ReadBack({"dbf", f});
     },
     {"# fields NAME PRICE QTY", "Ann | 2.0625 | 7", "Bob | 10.5 | 12"}},
    {"xls",
     Header,
     Nothing,
     [](TMzExport& e) { As<TMzExcelExport>(e).ExcelOptions()->SetRowHeaderFontColor(TExcelColor::eclRed); },
     [](const fs::path& f, TMzExport&) {
         // The format lines give row and column counted from 0: the header is row 0, the captions
         // row 1, Ann row 2 and Bob row 3. So "2 1 0.000" is Ann's price, a number that carries
         // its format beside it.
         return ReadBack({"xls", f});
     },
     {Header + " |  | ", "Customer | PRICE | QTY", "Ann | 2.0625 | 7.0", "Bob | 10.5 | 12.0",
      "# format 1 0 [Red]General", "# format 1 2 [Red]General", "# format 2 1 0.000", "# format 2 2 0 \"pcs\"",
      "# format 3 1 0.000"}},
    {"clipboard",
     Header,
     [](TMzExport& e) { As<TMzClipboardExport>(e).SetSeparator(';'); },
     [](TMzExport& e) { As<TMzClipboardExport>(e).SetSeparator('|'); },
     [](const fs::path&, TMzExport& e) { return As<TMzClipboardExport>(e).Clipboard()->GetText(); },
     {Header, "", "Customer|PRICE|QTY", "Ann|2.063|7 pcs", "Bob|10.500|12 pcs"}},
};

// GoogleTest finds this through the argument's namespace and prints the kind when a case fails;
// without it the struct would be shown as raw bytes.
void PrintTo(const KindCase& C, std::ostream* Out) { *Out << C.Kind; }

class BeginHandler : public ::testing::TestWithParam<KindCase> {};

// These become parts of test names, so a Kind may hold letters and digits only and must not occur
// twice in the table.
std::string CaseName(const ::testing::TestParamInfo<KindCase>& Info) { return Info.param.Kind; }

}  // namespace

TEST_P(BeginHandler, EveryChangeIsInTheFile) {
    const KindCase& c = GetParam();
    const TExportKind* kind = FindExportKind(c.Kind);
    ASSERT_NE(kind, nullptr) << c.Kind;
    // Declared before the component that refers to it, and therefore destroyed after it.
    auto data = Goods();
    auto e = kind->MakeUnique();
    TMemoryClipboard clipboard;
    clipboard.SetText("before");
    // Only the clipboard kind has this property. The in-memory clipboard keeps the test off the
    // system's own, and the text put in before shows up if the export fails to replace it.
    if (auto* clip = dynamic_cast<TMzClipboardExport*>(e.get())) clip->SetClipboard(&clipboard);
    fs::path file = TestDir() / ("out" + kind->Extension);
    e->SetFileName(file);
    e->SetDataset(data.get());
    c.Before(*e);

    // Everything here is set after Execute has started, so an export that read its settings before
    // calling the handler would miss it. The pattern's quotes make "pcs" plain text: 7 shows as "7
    // pcs".
    e->OnBeginExport = [&](TObject*) {
        e->ExportedFields()->Clear();
        for (const char* f : {"NAME", "PRICE", "QTY"}) e->ExportedFields()->Add(f);
        e->UserFormats()->Add("QTY=0 \"pcs\"");
        e->Formats()->SetFloatFormat("0.000");
        e->Header()->Add(c.HeaderLine);
        e->Captions()->Add("NAME=Customer");
        c.Option(*e);
    };
    ASSERT_TRUE(e->Execute());

    const std::string seen = c.Read(file, *e);
    const std::vector<std::string> lines = Lines(seen);
    // Looks for each wanted line anywhere in the result; order and further lines do not matter.
    for (const auto& want : c.Expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << "missing: " << want << "\nin:\n" << seen;
    // The field the handler left out is nowhere.
    EXPECT_EQ(seen.find("ID"), std::string::npos) << seen;
}

// The kind ends the test's name, as in EveryKind/BeginHandler.EveryChangeIsInTheFile/csv, so one
// kind can be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(EveryKind, BeginHandler, ::testing::ValuesIn(Cases), CaseName);
