// LibreOffice reads the documents back: every value stands in its cell, in order,
// non-ASCII text and line breaks included, and a background set by the handler survives.
#include <gtest/gtest.h>

#include "mzexport/core/exportkinds.h"
#include "mzexport/data/memdataset.h"
#include "mzexport/rtf/rtfexport.h"
#include "rtftest.h"

using namespace mz;

namespace {

struct Cell {
    std::string Background;
    std::string Text;
};

// The table cells of an HTML file, by row.
std::vector<std::vector<Cell>> HtmlCells(const std::string& Html, const mztest::TempDir& Dir) {
    std::string file = Dir / "converted.html";
    mztest::WriteFile(file, Html);
    mztest::RunResult r =
        mztest::Python({MZ_SOURCE_DIR "/tests/rtf/html_cells.py", file}, mztest::RunOptions().Merged());
    // EXPECT rather than ASSERT, because ASSERT does not compile in a function that returns a
    // value. After a failure the parsing goes on with whatever output there is.
    EXPECT_EQ(r.Status, 0) << r.Out;
    std::vector<std::vector<Cell>> rows;
    std::istringstream in(r.Out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        // A line holds three fields ended by tabs, then the text: the row number, a field not used
        // here, and the background. Lines with fewer than three tabs are skipped.
        for (int k = 0; k < 3; ++k) {
            std::size_t tab = line.find('\t', start);
            if (tab == std::string::npos) break;
            parts.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        if (parts.size() != 3) continue;
        std::string text;
        std::string esc = line.substr(start);
        // Undoes the escapes in the text: \n becomes a line break, \t a tab, and another escaped
        // character stands for itself, so C:\\path gives C:\path. A single backslash at the very
        // end is kept.
        for (std::size_t i = 0; i < esc.size(); ++i) {
            if (esc[i] == '\\' && i + 1 < esc.size()) {
                char n = esc[++i];
                text += n == 'n' ? '\n' : n == 't' ? '\t' : n;
            } else {
                text += esc[i];
            }
        }
        auto row = static_cast<std::size_t>(std::stoi(parts[0]));
        // Cells are appended as they arrive, so a cell's column is its place in the output order.
        // A row number that does not occur leaves an empty row.
        if (rows.size() <= row) rows.resize(row + 1);
        rows[row].push_back(Cell{parts[2], text});
    }
    return rows;
}

TEST(RTFReader, LibreOfficeReadsEveryCellOfTheRtfAndTheDoc) {
    TMemoryDataSet data;
    data.AddFieldDef("ID", TFieldType::ftInteger);
    data.AddFieldDef("NAME", TFieldType::ftString, 60);
    data.AddFieldDef("NOTE", TFieldType::ftString, 60);
    data.AddFieldDef("AMOUNT", TFieldType::ftFloat);
    // Braces and backslashes are RTF syntax, so these values come back whole only if the export
    // escapes them.
    data.AppendRecord(
        {std::int64_t{1}, std::string("M\xC3\xBCller & S\xC3\xB6hne {GmbH}"), std::string("C:\\path\\file"), 1.5});
    data.AppendRecord({std::int64_t{2},
                       std::string("\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "
                                   "\xF0\x9F\x98\x80 \xE2\x82\xAC"),
                       std::string("two\r\nlines"), -2.25});
    data.AppendRecord({std::int64_t{3}, std::string("plain"), std::monostate{}, 0.0});
    data.Open();

    // Row 0 holds the captions, with NAME replaced through Captions and the others showing their
    // field names, so record n stands in row n. The CR LF comes back as one line break and the
    // null as an empty cell.
    const std::vector<std::vector<std::string>> expected = {
        {"ID", "Name {x} \\ y", "NOTE", "AMOUNT"},
        {"1", "M\xC3\xBCller & S\xC3\xB6hne {GmbH}", "C:\\path\\file", "1.50"},
        {"2",
         "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80 \xE2\x82\xAC",
         "two\nlines", "-2.25"},
        {"3", "plain", "", "0.00"},
    };

    for (const char* kind : {"rtf", "doc"}) {
        SCOPED_TRACE(kind);
        mztest::TempDir dir;
        std::string path = dir / (std::string("table.") + kind);
        auto e = FindExportKind(kind)->MakeUnique();
        auto* rtf = dynamic_cast<TMzRTFExport*>(e.get());
        ASSERT_NE(rtf, nullptr);
        rtf->SetDataset(&data);
        rtf->SetFileName(path);
        rtf->Captions()->Add("NAME=Name {x} \\ y");
        rtf->Header()->Add("{\\b Report}");
        rtf->Footer()->Add("End of report");
        // The dataset stands on the record of the cell being asked for, and RecNo counts from 1.
        // The background is returned through the reference, the font by changing the object passed
        // in.
        rtf->OnGetRTFCellParams = [](TObject*, TField* F, TRTFAlign&, TFont* Font, TColor& Background) {
            if (F->FieldName() == "NAME" && F->DataSet()->RecNo() == 1) Background = clRed;
            if (F->FieldName() == "AMOUNT" && F->DataSet()->RecNo() == 3) Background = clYellow;
            if (F->FieldName() == "NOTE") Font->SetName("Courier New");
        };
        ASSERT_TRUE(rtf->Execute());

        std::string html = rtftest::ConvertWithLibreOffice(path, "html", ".html");
        ASSERT_FALSE(html.empty());
        auto rows = HtmlCells(html, dir);
        ASSERT_EQ(rows.size(), expected.size()) << html;
        for (std::size_t r = 0; r < expected.size(); ++r) {
            // ASSERT, because the loop below indexes the row by the expected column count.
            ASSERT_EQ(rows[r].size(), expected[r].size()) << "row " << r;
            for (std::size_t c = 0; c < expected[r].size(); ++c) {
                EXPECT_EQ(rows[r][c].Text, expected[r][c]) << "row " << r << " column " << c;
                // The same two cells that the handler colours; the remaining cells must come back
                // without a background.
                std::string bg = (r == 1 && c == 1) ? "#ff0000" : (r == 3 && c == 3) ? "#ffff00" : "";
                EXPECT_EQ(rows[r][c].Background, bg) << "row " << r << " column " << c;
            }
        }
        // Header and footer lines stand outside the table (the HTML wraps long lines).
        std::string flat;
        // Each run of whitespace becomes one space, so "End of" and "report" on separate lines are
        // still found as "End of report".
        for (char ch : html) {
            bool space = ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t';
            if (!space)
                flat += ch;
            else if (!flat.empty() && flat.back() != ' ')
                flat += ' ';
        }
        EXPECT_NE(flat.find("<b>Report</b>"), std::string::npos);
        EXPECT_NE(flat.find("End of report"), std::string::npos);
    }
}

}  // namespace
