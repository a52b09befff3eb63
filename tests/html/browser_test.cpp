// Exported pages opened in a real browser (headless Chromium): the rendered table, the
// computed colours and the index links.
#include <gtest/gtest.h>

#include <cstdio>

#include "html_util.h"
#include "mzexport/html/htmlescape.h"
#include "support/readers.h"

using namespace mz;
using namespace htmltest;

namespace {

// Exports small data sets to HTML files, opens them in headless Chromium and compares what the
// browser reports with the exported data and the template colours. Render runs render.py on a URL
// and reads its output line by line; Fields splits a line at its tabs and Unescape restores the
// characters inside each field, and the result lands in one Rendered value. Expected links come
// from FileUrl and expected colours from Rgb, so both sides are compared as plain strings. A page
// has to be exported before it is rendered, because the browser reads it from disk.
struct Row {
    std::string Class, Background, Color;
    std::vector<std::string> Cells;
};
struct Rendered {
    std::string Url, Charset, Title;
    std::vector<Row> Rows;
    std::vector<std::pair<std::string, std::string>> Links;  // href, text
    std::string Background, BackgroundLoaded;                // body's background-image; loaded/failed/none
};

// Reverses the backslash escapes of one field: \t, \n and \r become the control characters, and
// any other escaped character stands for itself, so a doubled backslash gives one. A backslash
// that ends the string has nothing to escape and is kept.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Splits at the tabs first and unescapes each piece afterwards; the other order would turn an
// escaped tab inside a cell into a separator. An empty line gives one empty field, so f[0] exists
// for whatever line Render passes in. Two tabs in a row give an empty field between them, which
// keeps empty cells in their place.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::size_t start = 0;
    while (true) {
        auto tab = line.find('\t', start);
        f.push_back(Unescape(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return f;
}

// A relative path is resolved against the current directory at the time of the call. Normalising
// removes "." and ".." steps, so the result can be compared as text with the URLs the browser
// reports.
std::string FileUrl(const fs::path& p) {
    return "file://" + UrlEncodePath(fs::absolute(p).lexically_normal().string());
}

// Loads Url in Chromium (following link Follow when it is not 0) and returns what the
// browser shows. Fails the test when the browser cannot be run.
Rendered Render(const std::string& Url, int Follow = 0) {
    std::vector<std::string> args{MZ_SOURCE_DIR "/tests/html/render.py", Url};
    if (Follow) args.insert(args.end(), {"--follow", std::to_string(Follow)});
    Rendered r;
    mztest::RunResult run = mztest::Python(args, mztest::RunOptions().WithTimeout(std::chrono::seconds(120)));
    // ADD_FAILURE does not leave the function, so the caller gets an empty Rendered. Callers
    // therefore assert the number of rows or links before they index into them.
    if (run.Status != 0) {
        ADD_FAILURE() << "render.py failed with status " << run.Status
                      << (run.Status == 2 ? " (headless Chromium is needed: Debian package chromium)" : "") << ": "
                      << run.Err;
        return r;
    }
    const std::string& out = run.Out;
    std::size_t start = 0;
    while (start < out.size()) {
        auto end = out.find('\n', start);
        // The last line may lack its line feed; start then moves one past the end of the text and
        // the loop stops.
        if (end == std::string::npos) end = out.size();
        auto f = Fields(out.substr(start, end - start));
        start = end + 1;
        // The first field names the kind of record and an unknown kind is skipped. A record with
        // too few fields makes at() throw. In a row the cells start at field 4, so a row of
        // exactly four fields has no cells.
        if (f[0] == "url")
            r.Url = f.at(1);
        else if (f[0] == "charset")
            r.Charset = f.at(1);
        else if (f[0] == "title")
            r.Title = f.at(1);
        else if (f[0] == "row")
            r.Rows.push_back({f.at(1), f.at(2), f.at(3), std::vector<std::string>(f.begin() + 4, f.end())});
        else if (f[0] == "link")
            r.Links.emplace_back(f.at(1), f.at(2));
        else if (f[0] == "background")
            r.Background = f.at(1), r.BackgroundLoaded = f.at(2);
    }
    return r;
}

// The CSS computed value of a TColor (red in its low byte), independent of the page's
// own conversion.
std::string Rgb(TColor c) {
    // For example 0xCE6B00 gives "rgb(0, 107, 206)": red is 0x00, green 0x6B, blue 0xCE.
    return "rgb(" + std::to_string(c & 0xFF) + ", " + std::to_string((c >> 8) & 0xFF) + ", " +
           std::to_string((c >> 16) & 0xFF) + ")";
}

// The no-break space in UTF-8, which is what the browser shows for the &nbsp of an empty or null
// cell.
const std::string Nbsp = "\xC2\xA0";

// Four records that cover accented and Asian text, markup characters, a line break and a null. The
// tests depend on their number and order: with at most three records to a page, the null name
// stands alone on the second page.
std::unique_ptr<TMemoryDataSet> People() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("NAME", TFieldType::ftString, 40);
    ds->AddFieldDef("QTY", TFieldType::ftInteger);
    ds->AppendRecord({std::string("M\xC3\xBCller & S\xC3\xB6hne"), std::int64_t{1}});
    ds->AppendRecord(
        {std::string("\xE6\x9D\xB1\xE4\xBA\xAC <tower> \"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\""),
         std::int64_t{22}});
    ds->AppendRecord({std::string("two\r\nlines"), std::int64_t{333}});
    ds->AppendRecord({std::monostate{}, std::int64_t{4444}});
    ds->Open();
    ds->FieldByName("NAME")->SetDisplayLabel("Name <&>");
    return ds;
}

}  // namespace

TEST(HtmlBrowser, PageShowsTheDataAndTheTemplateColours) {
    auto dir = TempDir("page");
    auto data = People();
    TMzHTMLExport e;
    e.SetDataset(data.get());
    e.SetFileName((dir / "people.html").string());
    e.SetTitle("People & <friends>");
    e.Formats()->SetIntegerFormat("0");
    ASSERT_TRUE(e.Execute());

    Rendered r = Render(FileUrl(dir / "people.html"));
    EXPECT_EQ(r.Charset, "UTF-8");
    EXPECT_EQ(r.Title, "People & <friends>");
    // The caption row and four records.
    ASSERT_EQ(r.Rows.size(), 5u);
    EXPECT_EQ(r.Rows[0].Class, "ThRows");
    EXPECT_EQ(r.Rows[0].Cells, (std::vector<std::string>{"Name <&>", "QTY"}));
    EXPECT_EQ(r.Rows[0].Background, Rgb(RhtClassic.HeadersRowBgColor));
    EXPECT_EQ(r.Rows[0].Color, Rgb(RhtClassic.HeadersRowFontColor));
    EXPECT_EQ(r.Rows[1].Class, "TrOdd");
    EXPECT_EQ(r.Rows[1].Background, Rgb(RhtClassic.OddRowBgColor));
    EXPECT_EQ(r.Rows[1].Color, Rgb(RhtClassic.TableFontColor));
    EXPECT_EQ(r.Rows[2].Class, "TrRows");
    EXPECT_EQ(r.Rows[2].Background, Rgb(RhtClassic.TableBgColor));
    EXPECT_EQ(r.Rows[1].Cells, (std::vector<std::string>{"M\xC3\xBCller & S\xC3\xB6hne", "1"}));
    EXPECT_EQ(r.Rows[2].Cells,
              (std::vector<std::string>{
                  "\xE6\x9D\xB1\xE4\xBA\xAC <tower> \"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\"", "22"}));
    // The CR LF of the value is exported as a single line break, which the browser hands back as
    // one line feed.
    EXPECT_EQ(r.Rows[3].Cells, (std::vector<std::string>{"two\nlines", "333"}));
    EXPECT_EQ(r.Rows[4].Cells, (std::vector<std::string>{Nbsp, "4444"}));
}

TEST(HtmlBrowser, IndexLinksReachThePagesWithARelativeFileName) {
    auto dir = TempDir("index");
    fs::create_directories(dir / "out");
    auto cwd = fs::current_path();
    fs::current_path(dir);
    // Puts the current directory back however the test ends, also when an ASSERT returns early. It
    // is declared after dir and so destroyed before it, which means the process has left the
    // directory by then.
    struct Back {
        fs::path P;
        ~Back() { fs::current_path(P); }
    } back{cwd};

    auto data = People();
    TMzHTMLExport e;
    e.SetDataset(data.get());
    e.SetFileName("out/people.html");
    // Four records at three to a page give people01.html with three and people02.html with one,
    // while people.html itself becomes the index.
    e.SetMaxRecords(3);
    e.SetGenerateIndex(true);
    e.SetUsingCSS(TUsingCSS::usExternal);
    e.SetHTMLTemplate(THTMLTemplate::htMS_Money);
    e.TableOptions()->SetBorderColor(clNavy);  // the wrapper table around the data table
    e.Formats()->SetIntegerFormat("0");
    ASSERT_TRUE(e.Execute());

    Rendered index = Render(FileUrl(dir / "out" / "people.html"));
    EXPECT_EQ(index.Charset, "UTF-8");
    ASSERT_EQ(index.Links.size(), 2u);
    // The link text shows the name with its directory, but the address must resolve from the index
    // page, which already lies in out; an href of "out/people01.html" would lead to
    // out/out/people01.html.
    EXPECT_EQ(index.Links[0], std::make_pair(FileUrl(dir / "out" / "people01.html"), std::string("out/people01.html")));
    EXPECT_EQ(index.Links[1], std::make_pair(FileUrl(dir / "out" / "people02.html"), std::string("out/people02.html")));

    Rendered page = Render(FileUrl(dir / "out" / "people.html"), 2);
    EXPECT_EQ(page.Url, FileUrl(dir / "out" / "people02.html"));
    // The caption row and the fourth record; the row of the wrapper table is not among those
    // reported.
    ASSERT_EQ(page.Rows.size(), 2u);
    EXPECT_EQ(page.Rows[0].Class, "ThRows");
    // The colours come from the external style sheet, so its link resolved too.
    EXPECT_EQ(page.Rows[0].Background, Rgb(RhtMS_Money.HeadersRowBgColor));
    // The fourth record would be an even row if counting ran on across pages; it is odd because
    // the count starts again on each page.
    EXPECT_EQ(page.Rows[1].Class, "TrOdd");
    EXPECT_EQ(page.Rows[1].Background, Rgb(RhtMS_Money.OddRowBgColor));
    EXPECT_EQ(page.Rows[1].Cells, (std::vector<std::string>{Nbsp, "4444"}));

    Rendered first = Render(FileUrl(dir / "out" / "people.html"), 1);
    EXPECT_EQ(first.Url, FileUrl(dir / "out" / "people01.html"));
    ASSERT_EQ(first.Rows.size(), 4u);
    EXPECT_EQ(first.Rows[2].Background, Rgb(RhtMS_Money.TableBgColor));
    EXPECT_EQ(first.Rows[1].Cells[0], "M\xC3\xBCller & S\xC3\xB6hne");
}

TEST(HtmlBrowser, BackgroundPicturesWithBlanksParenthesesQuotesBackslashesAndLineBreaksAreFound) {
    // The name as it is set, the file the browser must find for it (a backslash is a
    // path separator in URLs, a line break is dropped from them), and where the rules go.
    struct Case {
        std::string Name, File;
        TUsingCSS Css;
    } cases[] = {
        {"my bg (1) \"q\".svg", "my bg (1) \"q\".svg", TUsingCSS::usInternal},
        {"img\\bg (2).svg", "img/bg (2).svg", TUsingCSS::usExternal},
        {"line\nbreak).svg", "linebreak).svg", TUsingCSS::usInternal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto dir = TempDir("background");
        // For a name without a directory the parent is dir itself, which create_directories
        // accepts although it exists.
        fs::create_directories((dir / c.File).parent_path());
        WriteFile(
            dir / c.File,
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill="red"/></svg>)");
        auto data = NameData({"x"});
        TMzHTMLExport e;
        e.SetDataset(data.get());
        e.SetFileName((dir / "page.html").string());
        // A style sheet resolves url() from its own place. The default sheet lies beside the page,
        // so one relative picture name serves both settings.
        e.SetUsingCSS(c.Css);
        e.HTMLOptions()->SetBackgroundFileName(c.Name);
        ASSERT_TRUE(e.Execute());
        Rendered r = Render(FileUrl(dir / "page.html"));
        // Two separate checks: a value other than "none" shows that the browser accepted the rule,
        // and "loaded" that its address led to the picture.
        EXPECT_NE(r.Background, "none");
        EXPECT_EQ(r.BackgroundLoaded, "loaded") << r.Background;
        // The rules after the picture's still apply.
        ASSERT_EQ(r.Rows.size(), 2u);
        EXPECT_EQ(r.Rows[1].Background, Rgb(RhtClassic.OddRowBgColor));
    }
}
