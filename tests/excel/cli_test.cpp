// mzexport --format xls|dif|slk: the sample database, properties set with --set, standard
// output and the row limit.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/readers.h"
#include "support/run.h"

namespace fs = std::filesystem;
using mztest::ReadFile;
using mztest::TestDir;

namespace {

// Standard error goes with standard output, as a terminal shows them.
mztest::RunResult Tool(const std::vector<std::string>& Args) {
    return mztest::Mzexport(Args, mztest::RunOptions().Merged());
}

const std::string Db = MZ_SAMPLE_DB;

// This finds the text anywhere in the output. Callers add the line break, and sometimes a leading
// blank, to pin down where a value ends or begins.
bool Contains(const std::string& Text, const std::string& Line) { return Text.find(Line) != std::string::npos; }

}  // namespace

TEST(ExcelTool, SampleCustomersWithPropertiesSetOnTheCommandLine) {
    ASSERT_TRUE(mztest::HavePythonModule("xlrd", "python3-xlrd"));
    auto out = TestDir() / "customers.xls";
    // With --set, "=" replaces a property and "+=" adds a line to a list. What follows the first
    // sign belongs to the value, so "ColumnsWidth+=name=30" adds the line "name=30".
    auto r = Tool({"--db",     Db,
                   "--table",  "customers",
                   "--format", "xls",
                   "-o",       out,
                   "--set",    "ExcelOptions.RowHeaderFontColor=eclRed",
                   "--set",    "ExcelOptions.PageHeader=Customers",
                   "--set",    "ExcelOptions.DefaultFont.Name=Verdana",
                   "--set",    "ExcelOptions.RowHeaderFont.Size=12",
                   "--set",    "ColumnsWidth+=name=30",
                   "--set",    "UserFormats+=credit_limit=#,##0",
                   "--set",    "Header+=Report",
                   "--set",    "Captions+=id=No."});
    ASSERT_EQ(r.Status, 0) << r.Out;
    // The script prints the workbook as lines of text, with row, column, type, value and number
    // format for a cell, so the checks see what another reader makes of the file.
    auto x = mztest::Python({MZ_SOURCE_DIR "/tests/excel/read_xls.py", out}, mztest::RunOptions().Merged());
    ASSERT_EQ(x.Status, 0) << x.Out;
    // The header line takes row 0 and the captions row 1, so the first customer is in row 2. The
    // red of the captions is part of their number format, "[Red]General".
    EXPECT_TRUE(Contains(x.Out, "0 0 text 'Report' General\n")) << x.Out;
    EXPECT_TRUE(Contains(x.Out, "1 0 text 'No.' [Red]General\n")) << x.Out;
    EXPECT_TRUE(Contains(x.Out, "2 0 number 1.0 #,###,##0\n")) << x.Out;
    EXPECT_TRUE(Contains(x.Out, "2 1 text 'Anna Müller' General\n")) << x.Out;
    EXPECT_TRUE(Contains(x.Out, "6 1 text '?\? ?\?' General\n")) << x.Out;  // 山田 太郎 has no Windows-1252 letters
    EXPECT_TRUE(Contains(x.Out, " number 5000.0 #,##0\n")) << x.Out;
    EXPECT_TRUE(Contains(x.Out, "2 7 date 2014-03-12 00:00:00 ")) << x.Out;
    // 1899-06-01 is written as its serial number, which xlrd does not take for a date.
    EXPECT_TRUE(Contains(x.Out, " date XLDateNegative(-212.0) yyyy-mm-dd\n")) << x.Out;
    // Widths are counted in 256ths of a character: 30 * 256 = 7680.
    EXPECT_TRUE(Contains(x.Out, "width 1 7680\n")) << x.Out;
    // Font heights are twentieths of a point, so 200 is 10 points and 240 is 12. The new name
    // reached the default font alone; the caption font is still Arial and bold.
    EXPECT_TRUE(Contains(x.Out, "font 1 Verdana 200 0 0\nfont 2 Arial 240 1 0\n")) << x.Out;
    // The record is looked for byte for byte: identifier 14, length 10, count 9 and the nine
    // letters. The length 14 is passed because the bytes include zeros, and the literal is split
    // because the C of "Customers" would otherwise be taken as part of the hex escape.
    EXPECT_NE(ReadFile(out).find("\x14\x00\x0A\x00\x09"
                                 "Customers",
                                 0, 14),
              std::string::npos);
}

TEST(ExcelTool, WorksheetToStandardOutputAndTheListedProperties) {
    // Standard error apart: two notes of the sample, in Russian and Japanese, are not in Windows-1252.
    auto r = mztest::Mzexport({"--db", Db, "--table", "orders", "--format", "xls", "-o", "-", "--no-progress"});
    ASSERT_EQ(r.Status, 0);
    // The length is given since the bytes contain zeros. The output must open with BOF and close
    // with EOF, with no message mixed into it.
    EXPECT_EQ(r.Out.substr(0, 8), std::string("\x09\x00\x04\x00\x00\x00\x10\x00", 8));
    EXPECT_EQ(r.Out.substr(r.Out.size() - 4), std::string("\x0A\x00\x00\x00", 4));
    EXPECT_EQ(r.Err, "mzexport: 2 values lost characters that code page 1252 lacks (written as ?)\n");

    auto list = Tool({"--list-properties", "xls"});
    ASSERT_EQ(list.Status, 0) << list.Out;
    EXPECT_TRUE(Contains(list.Out, "TMzExcelExport (xls)\n")) << list.Out;
    EXPECT_TRUE(Contains(list.Out, "  ExcelOptions.PageFooter : string  = Page &P of &N\n")) << list.Out;
    EXPECT_TRUE(Contains(list.Out,
                         "  ExcelOptions.RowHeaderFontColor : TExcelColor (eclDefault, eclBlack, eclRed, "
                         "eclGreen, eclBlue, eclYellow, eclCyan, eclMagenta, eclWhite)  default eclDefault"))
        << list.Out;
    EXPECT_TRUE(Contains(list.Out, "  ExcelOptions.DefaultFont.Name : string  = Arial\n")) << list.Out;
    // The search begins with the blanks of the indent and ends with one, so a longer name that
    // contains Title would not match.
    EXPECT_FALSE(Contains(list.Out, "  Title ")) << list.Out;
}

TEST(ExcelTool, MoreRowsThanAWorksheetHoldsIsAnErrorAndLeavesNoFile) {
    auto out = TestDir() / "toomany.xls";
    // The query yields 70000 rows, and the caption row makes the 70001 of the message.
    auto r = Tool({"--db", Db, "--query",
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70000) SELECT i FROM n",
                   "--format", "xls", "-o", out});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "mzexport: Too many rows for an Excel worksheet: 70001 rows, at most 65536\n");
    EXPECT_FALSE(fs::exists(out));
    // Neither the target nor a file under the name with ".partial" may be left behind.
    EXPECT_FALSE(fs::exists(out.string() + ".partial"));
}

TEST(ExcelTool, DifAndSylkOfTheSampleOrders) {
    auto dif = TestDir() / "orders.dif";
    auto slk = TestDir() / "orders.slk";
    auto r = Tool({"--db", Db, "--table", "orders", "--format", "dif", "--set", "Title=Orders", "-o", dif});
    ASSERT_EQ(r.Status, 0) << r.Out;
    r = Tool({"--db", Db, "--table", "orders", "--format", "slk", "-o", slk});
    ASSERT_EQ(r.Status, 0) << r.Out;
    std::string d = ReadFile(dif), s = ReadFile(slk);
    // Searching backwards from position 0 can match at the start alone, so this tests how the file
    // begins.
    EXPECT_EQ(d.rfind("TABLE\r\n0,1\r\n\"Orders\"\r\nVECTORS\r\n0,13\r\n", 0), 0u) << d.substr(0, 40);
    EXPECT_EQ(d.substr(d.size() - 11), "-1,0\r\nEOD\r\n");
    EXPECT_EQ(s.rfind("ID;PMZASCIIEXPORT\r\nC;X1;Y1;K\"order_id\"\r\n", 0), 0u) << s.substr(0, 40);
    EXPECT_EQ(s.substr(s.size() - 3), "E\r\n");
}
