// Cells that spreadsheet programs run as formulas: left as they are by default, given a
// "'" in front with NeutralizeFormulas in CSV, DIF, SYLK and the clipboard's separated
// text, for text cells only; LibreOffice reads the files back.
#include <gtest/gtest.h>

#include "mzexport/data/memdataset.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/desktop/clipboard.h"
#include "mzexport/text/asciiexport.h"
#include "mzexport/text/clipboardexport.h"
#include "mzexport/text/formulacells.h"
#include "support/files.h"
#include "support/readers.h"
#include "support/run.h"

using namespace mz;
namespace fs = std::filesystem;

// Only the first character decides: =, +, -, @, tab and carriage return get the quote. A line
// feed, a leading space or an "=" further in does not, and a text that already starts with "'"
// stays as it is, so a second pass adds nothing.
TEST(FormulaCells, TextsThatStartLikeAFormulaGetAQuote) {
    const std::pair<std::string, std::string> cases[] = {
        {"=1+1", "'=1+1"}, {"+2+3", "'+2+3"}, {"-2+3", "'-2+3"}, {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"}, {"\r=1", "'\r=1"}, {"", ""},          {"plain", "plain"},
        {"a=b", "a=b"},    {" =1", " =1"},    {"'=1", "'=1"},    {"\n=1", "\n=1"},
    };
    for (const auto& [in, out] : cases) {
        std::string s = in;
        // Changes the string in place, hence the copy of the input.
        NeutralizeFormula(s);
        EXPECT_EQ(s, out) << in;
        // Ties the two functions together: the test for a formula must be true for exactly those
        // texts that the other one changes.
        EXPECT_EQ(StartsLikeFormula(in), in != out) << in;
    }
}

namespace {

// A text field with formulas, a memo, and a number that is negative.
std::unique_ptr<TMemoryDataSet> Formulas() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("TEXT", TFieldType::ftString, 30);
    ds->AddFieldDef("NOTE", TFieldType::ftMemo);
    ds->AddFieldDef("N", TFieldType::ftInteger);
    // The semicolon in the memo also calls for quoting in CSV and doubling in SYLK, so the added
    // quote is tested along with the escaping. The -5 starts like a formula but comes from a
    // number field.
    ds->AppendRecord({std::string("=1+1"), std::string("@SUM(1;2)"), std::int64_t{-5}});
    ds->AppendRecord({std::string("-2+3"), std::string("plain"), std::int64_t{7}});
    ds->Open();
    return ds;
}

// Exports the Formulas dataset with or without the option. Export uses FS and Data through
// pointers, so it is declared after them and destroyed first.
struct Sheet {
    std::unique_ptr<TMemoryDataSet> Data = Formulas();
    TFormatSettings FS = TFormatSettings::CLocale();
    TMzASCIIExport Export;
    fs::path File;

    Sheet(TASCIIExportType Type, const std::string& Name, bool Neutralize) : File(mztest::TestDir() / Name) {
        Export.SetFormatSettings(&FS);
        Export.Formats()->ResetFormats();
        Export.SetDataset(Data.get());
        Export.SetFileName(File.string());
        Export.SetExportType(Type);
        Export.ExportedFields()->Add("TEXT");
        Export.ExportedFields()->Add("NOTE");
        Export.ExportedFields()->Add("N");
        // Gives field N the caption "+N", so that the caption row also has a text starting like a
        // formula.
        Export.Captions()->Add("N=+N");
        Export.SetNeutralizeFormulas(Neutralize);
    }
    std::string Run() {
        EXPECT_TRUE(Export.Execute());
        return mztest::ReadFile(File);
    }
};

}  // namespace

// The field type decides, not the look of the cell: -5 stays without a quote even in SYLK, where
// it is written as a text constant. Captions count as text and are changed too.
TEST(FormulaCells, CsvDifAndSylkKeepTheDataExactUnlessAsked) {
    struct Case {
        TASCIIExportType Type;
        const char* Name;
        std::string Plain, Neutralized;
    };
    const Case cases[] = {
        {TASCIIExportType::etCSV, "f.csv", "TEXT;NOTE;+N\r\n\"=1+1\";\"@SUM(1;2)\";-5\r\n\"-2+3\";plain;7\r\n",
         "TEXT;NOTE;'+N\r\n\"'=1+1\";\"'@SUM(1;2)\";-5\r\n\"'-2+3\";plain;7\r\n"},
        {TASCIIExportType::etSYLK, "f.slk",
         "ID;PMZASCIIEXPORT\r\nC;X1;Y1;K\"TEXT\"\r\nC;X2;Y1;K\"NOTE\"\r\nC;X3;Y1;K\"+N\"\r\n"
         "C;X1;Y2;K\"=1+1\"\r\nC;X2;Y2;K\"@SUM(1;;2)\"\r\nC;X3;Y2;K\"-5\"\r\n"
         "C;X1;Y3;K\"-2+3\"\r\nC;X2;Y3;K\"plain\"\r\nC;X3;Y3;K\"7\"\r\nE\r\n",
         "ID;PMZASCIIEXPORT\r\nC;X1;Y1;K\"TEXT\"\r\nC;X2;Y1;K\"NOTE\"\r\nC;X3;Y1;K\"'+N\"\r\n"
         "C;X1;Y2;K\"'=1+1\"\r\nC;X2;Y2;K\"'@SUM(1;;2)\"\r\nC;X3;Y2;K\"-5\"\r\n"
         "C;X1;Y3;K\"'-2+3\"\r\nC;X2;Y3;K\"plain\"\r\nC;X3;Y3;K\"7\"\r\nE\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both runs write the same file name, the second over the first; each result is read back
        // before the next export starts.
        EXPECT_EQ(Sheet(c.Type, c.Name, false).Run(), c.Plain);
        EXPECT_EQ(Sheet(c.Type, c.Name, true).Run(), c.Neutralized);
    }
    // DIF: text cells get the quote; the negative number stays a numeric cell.
    const std::string dif = Sheet(TASCIIExportType::etDIF, "f.dif", true).Run();
    // Each part includes the type line before the value, so it proves the kind of cell as well:
    // "1,0" for texts, "0,-5" with V for the number.
    for (const char* part : {"1,0\r\n\"'+N\"\r\n", "1,0\r\n\"'=1+1\"\r\n", "1,0\r\n\"'@SUM(1;2)\"\r\n", "0,-5\r\nV\r\n",
                             "1,0\r\n\"'-2+3\"\r\n", "1,0\r\n\"plain\"\r\n"})
        EXPECT_NE(dif.find(part), std::string::npos) << part << " in\n" << dif;
    // The data has no apostrophe of its own, so one found anywhere would have been added by the
    // export.
    EXPECT_EQ(Sheet(TASCIIExportType::etDIF, "g.dif", false).Run().find('\''), std::string::npos);
    // The fixed-width text is never changed.
    EXPECT_EQ(Sheet(TASCIIExportType::etTxt, "f.txt", true).Run(),
              Sheet(TASCIIExportType::etTxt, "g.txt", false).Run());
}

TEST(FormulaCells, LibreOfficeRunsTheFormulaOnlyWhenItIsNotNeutralized) {
    ASSERT_TRUE(mztest::HaveLibreOffice());
    Sheet plain(TASCIIExportType::etCSV, "plain.csv", false), safe(TASCIIExportType::etCSV, "safe.csv", true);
    plain.Run();
    safe.Run();
    // Hands LibreOffice explicit CSV import settings, used for both files, so that the cells'
    // content is the only difference between them.
    const std::string filter = "Text - txt - csv (StarCalc):59,34,76,1";
    // A computed cell comes back as a bare number, a text cell in quotes. In the plain file only
    // =1+1 turns into a result, 2; -2+3 and @SUM(1;2) come back as text.
    auto csv = mztest::LibreOfficeCsv({plain.File, safe.File}, filter);
    // LibreOffice computes =1+1 from the plain file; the neutralized cell stays text.
    EXPECT_EQ(csv[plain.File.string()], "\"TEXT\"\t\"NOTE\"\t\"+N\"\n2\t\"@SUM(1;2)\"\t-5\n\"-2+3\"\t\"plain\"\t7\n");
    EXPECT_EQ(csv[safe.File.string()],
              "\"TEXT\"\t\"NOTE\"\t\"'+N\"\n\"'=1+1\"\t\"'@SUM(1;2)\"\t-5\n\"'-2+3\"\t\"plain\"\t7\n");
}

TEST(FormulaCells, TheClipboardNeutralizesItsSeparatedText) {
    auto data = Formulas();
    TMemoryClipboard clip;
    // Puts other content on the clipboard first, so the comparison below also shows that the
    // export replaces it.
    clip.SetText("before");
    TMzClipboardExport e;
    e.SetDataset(data.get());
    e.SetClipboard(&clip);
    for (const char* f : {"TEXT", "NOTE", "N"}) e.ExportedFields()->Add(f);
    e.SetNeutralizeFormulas(true);
    ASSERT_TRUE(e.Execute());
    // The clipboard text is separated by commas, and here the captions are the bare field names,
    // so no caption needs a quote.
    EXPECT_EQ(clip.GetText(), "TEXT,NOTE,N\r\n'=1+1,'@SUM(1;2),-5\r\n'-2+3,plain,7\r\n");
    // The option stays on, but fixed-width text ignores it, as the fixed-width file does.
    e.SetExportType(TExportType::etFixed);
    ASSERT_TRUE(e.Execute());
    EXPECT_EQ(clip.GetText().find('\''), std::string::npos) << clip.GetText();
}

TEST(FormulaCells, TheToolSetsTheOption) {
    auto dir = mztest::TestDir();
    // Needs the sqlite3 command-line program, and a directory without an earlier f.sqlite, since
    // CREATE TABLE fails if the table exists.
    auto made = mztest::Run({"sqlite3", (dir / "f.sqlite").string(),
                             "CREATE TABLE t (s TEXT, n INTEGER); INSERT INTO t VALUES ('=1+1', -5);"});
    ASSERT_EQ(made.Status, 0) << made.Err;
    for (const char* kind : {"csv", "dif", "slk"}) {
        SCOPED_TRACE(kind);
        const fs::path out = dir / (std::string("f.") + kind);
        // Sets the property by its name through the tool's --set option, so renaming the property
        // would break this command line.
        auto r = mztest::Mzexport({"--db", (dir / "f.sqlite").string(), "--table", "t", "--format", kind, "--set",
                                   "NeutralizeFormulas=true", "-o", out.string()});
        ASSERT_EQ(r.Status, 0) << r.Err;
        // The text column gets its quote in all three formats, while the integer -5 from the same
        // row must not.
        EXPECT_NE(mztest::ReadFile(out).find("'=1+1"), std::string::npos);
        EXPECT_EQ(mztest::ReadFile(out).find("'-5"), std::string::npos);
    }
}
