// The Markdown table rendered by python3-markdown (tables extension) into HTML: one row
// per record and exactly the values in the cells.
#include <gtest/gtest.h>

#include "mzexport/data/memdataset.h"
#include "mzexport/formats/markdownexport.h"
#include "support/files.h"
#include "support/readers.h"
#include "support/run.h"

using namespace mz;
namespace fs = std::filesystem;

namespace {

// Renders the file and prints the table as JSON: the heading, the paragraphs, the
// alignment of each header cell, and the text of every cell of every row (a <br> as a
// line break).
const char* const RenderScript = R"(
import html.parser, json, sys
import markdown
page = markdown.markdown(open(sys.argv[1], encoding='utf-8').read(), extensions=['tables'])
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.out = {'h1': [], 'p': [], 'align': [], 'head': [], 'rows': []}
        self.cell = None; self.where = None; self.stack = []
    def handle_starttag(self, tag, attrs):
        self.stack.append(tag)
        if tag in ('h1', 'p'): self.cell = ''
        if tag == 'tr' and 'tbody' in self.stack: self.out['rows'].append([])
        if tag in ('td', 'th'):
            self.cell = ''
            if tag == 'th': self.out['align'].append(dict(attrs).get('style', ''))
        if tag == 'br' and self.cell is not None: self.cell += '\n'
        if tag == 'br': self.stack.pop()
    def handle_endtag(self, tag):
        if self.stack: self.stack.pop()
        if tag == 'th': self.out['head'].append(self.cell)
        if tag == 'td': self.out['rows'][-1].append(self.cell)
        if tag in ('h1', 'p'): self.out[tag].append(self.cell)
        if tag in ('td', 'th', 'h1', 'p'): self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
p = P(); p.feed(page)
print(json.dumps(p.out, ensure_ascii=False))
)";

// Passes the script to Python with -c, so the file's path arrives as sys.argv[1]. A failed run is
// recorded but does not end the test: the caller still gets whatever was printed. The JSON ends
// with the line end that print adds.
std::string Render(const fs::path& File) {
    auto r = mztest::Python({"-c", RenderScript, File.string()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    return r.Out;
}

// Texts that Markdown or its HTML would take for markup, line breaks, outer blanks.
const std::vector<std::string> HardTexts = {
    "a | b",
    "\\ back \\\\ slash",
    "*em* **strong** _u_ __uu__",
    "`code` ``x``",
    "<b>bold</b> &amp; &lt; &",
    "[link](http://x) ![img](y)",
    "~~struck~~",
    "line one\nline two\r\nthree",
    "  outer blanks  ",
    "# not a heading",
    "1. not a list",
    "\xD0\x96\xD1\x83\xD0\xBA \xF0\x9F\x98\x80",
    "",
};

}  // namespace

// The exported file goes through a real Markdown renderer, so the test holds for any escaping that
// displays the right values, not for one spelling of it.
TEST(MarkdownExport, RenderedCellsShowExactlyTheValues) {
    ASSERT_TRUE(mztest::HavePythonModule("markdown", "python3-markdown"));
    TMemoryDataSet ds;
    ds.AddFieldDef("TEXT", TFieldType::ftString, 60);
    ds.AddFieldDef("N", TFieldType::ftInteger);
    ds.AddFieldDef("PRICE", TFieldType::ftFloat);
    ds.AddFieldDef("OK", TFieldType::ftBoolean);
    // The other columns derive from the row index, so that a shifted or lost row shows up. Row 3
    // holds 3000, 1.5 and False, which the export prints as 3,000, 1.50 and False.
    for (std::size_t i = 0; i < HardTexts.size(); ++i)
        ds.AppendRecord({HardTexts[i], static_cast<std::int64_t>(i) * 1000, 0.5 * static_cast<double>(i), i % 2 == 0});
    // A record of nulls must still give a row with four cells, all empty.
    ds.AppendRecord({std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}});
    ds.Open();
    // This variable shares its name with the namespace alias; fs::path below still compiles
    // because a name before :: is looked up among namespaces and types only. The exporter is given
    // its address, so it has to outlive the export.
    TFormatSettings fs = TFormatSettings::CLocale();
    TMzMarkdownExport e;
    e.SetFormatSettings(&fs);
    e.Formats()->ResetFormats();
    e.SetDataset(&ds);
    const fs::path file = mztest::TestDir() / "hard.md";
    e.SetFileName(file.string());
    // Markdown drops a closing run of # from a heading, so the last two signs survive only if they
    // are escaped.
    e.SetTitle("Prices *today* #1 ##");
    // The two header lines must render as two paragraphs. Written on adjacent lines without a
    // blank one between them, they would merge into one.
    e.Header()->Add("- not a list <i>");
    e.Header()->Add("second line");
    e.Footer()->Add("> not a quote");
    // The caption replaces the field name in the header row, and its pipe must not open another
    // column.
    e.Captions()->Add("TEXT=Text | value");
    ASSERT_TRUE(e.Execute());

    // The expected rows are spelled as json.dumps writes them: a comma and a blank between items,
    // and characters outside ASCII left as they are.
    std::string rows;
    for (std::size_t i = 0; i < HardTexts.size(); ++i) {
        std::string t;
        for (char c : HardTexts[i]) {
            if (c == '\r') continue;  // CR LF is one line break
            if (c == '\n')
                t += "\\n";
            else if (c == '"' || c == '\\')
                (t += '\\') += c;
            else
                t += c;
        }
        // The thousands separator is put in by hand, which works for indexes below 1000: 12 gives
        // "12,000", while 0 stays "0".
        const std::string n = i == 0 ? "0" : std::to_string(i) + ",000";
        char price[16];
        std::snprintf(price, sizeof price, "%.2f", 0.5 * static_cast<double>(i));
        rows += std::string(i ? ", " : "") + "[\"" + t + "\", \"" + n + "\", \"" + price + "\", \"" +
                (i % 2 == 0 ? "True" : "False") + "\"]";
    }
    rows += ", [\"\", \"\", \"\", \"\"]";
    // Numeric columns carry a right alignment; the text and boolean columns have no style at all.
    // The paragraph list holds the header lines first and then the footer line.
    const std::string expected =
        "{\"h1\": [\"Prices *today* #1 ##\"], \"p\": [\"- not a list <i>\", \"second line\", \"> not a quote\"], "
        "\"align\": [\"\", \"text-align: right;\", \"text-align: right;\", \"\"], "
        "\"head\": [\"Text | value\", \"N\", \"PRICE\", \"OK\"], \"rows\": [" +
        rows + "]}\n";
    EXPECT_EQ(Render(file), expected) << mztest::ReadFile(file);
}

// Pins the exact bytes of a small table, which the rendered comparison leaves open.
TEST(MarkdownExport, TableLayout) {
    TMemoryDataSet ds;
    ds.AddFieldDef("A", TFieldType::ftString, 5);
    ds.AddFieldDef("B", TFieldType::ftBCD);
    // The raw value counts ten-thousandths: 15000 is 1.5 and prints as 1.50.
    ds.AppendRecord({std::string("x|y"), Currency::FromRaw(15000)});
    ds.AppendRecord({std::string("z"), Currency::FromRaw(0)});
    ds.Open();
    TFormatSettings fs = TFormatSettings::CLocale();
    TMzMarkdownExport e;
    e.SetFormatSettings(&fs);
    e.Formats()->ResetFormats();
    e.SetDataset(&ds);
    const fs::path file = mztest::TestDir() / "t.md";
    e.SetFileName(file.string());
    ASSERT_TRUE(e.Execute());
    EXPECT_EQ(mztest::ReadFile(file), "| A | B |\n| --- | ---: |\n| x\\|y | 1.50 |\n| z | 0.00 |\n");
    // Without ColHeaders the caption cells are empty; the handler sees the value before
    // it is escaped; a stop ends the table after the row.
    e.SetColHeaders(false);
    // The replacement is escaped after the handler returns, so "<x>" reaches the file as "&lt;x>".
    e.OnGetExportText = [](TObject*, TField*, std::string& Text) {
        if (Text == "x|y") Text = "<x>";
    };
    // Stopping at the first record leaves the second, "z", out of the file.
    e.OnRecordExported = [&](TObject*, int) { e.Stop(); };
    // A stopped export still returns true, and it replaces the file of the first run.
    ASSERT_TRUE(e.Execute());
    EXPECT_EQ(mztest::ReadFile(file), "|  |  |\n| --- | ---: |\n| &lt;x> | 1.50 |\n");
}

TEST(MarkdownExport, Tool) {
    const fs::path out = mztest::TestDir() / "customers.md";
    auto r = mztest::Mzexport({"--db", MZ_SAMPLE_DB, "--table", "customers", "--set", "Title=Customers", "--set",
                               "ExportedFields+=id", "-o", out.string()},
                              mztest::RunOptions().Merged());
    ASSERT_EQ(r.Status, 0) << r.Out;
    // The compared text is 35 characters long: heading, blank line, header row, delimiter row and
    // first record. Later records are not checked.
    EXPECT_EQ(mztest::ReadFile(out).substr(0, 35), "# Customers\n\n| id |\n| ---: |\n| 1 |\n");
}
