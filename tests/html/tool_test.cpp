// mzexport --format html: property settings, template files, pages and the index,
// read back with Python's HTML parser.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <thread>

#include "html_util.h"
#include "support/readers.h"
#include "support/run.h"

using namespace htmltest;

namespace {

using mztest::RunResult;
using Args = std::vector<std::string>;

// mzexport run in directory Dir.
RunResult Tool(const fs::path& Dir, const Args& A) { return mztest::Mzexport(A, mztest::RunOptions().InDir(Dir)); }

const std::string Db = MZ_SAMPLE_DB;

// Hands the script the database, the table, its text columns separated by commas, and then the
// pages in order. The script runs in Dir, so page names are relative to it. Callers take status 0
// as agreement and print both streams otherwise.
RunResult Check(const fs::path& Dir, const std::string& table, const std::string& textColumns,
                const std::vector<std::string>& pages) {
    Args args{MZ_SOURCE_DIR "/tests/html/check_html.py", Db, table, textColumns};
    args.insert(args.end(), pages.begin(), pages.end());
    return mztest::Python(args, mztest::RunOptions().InDir(Dir));
}

// Name and content of every file in dir.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    // Does not descend into subdirectories and reads each entry as a file, so dir should hold
    // plain files.
    for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = ReadFile(e.path());
    return files;
}

// Directory iteration has no fixed order, so the names are sorted to be comparable with a list.
// Names starting with a dot are included, which is how a forgotten temporary file shows up.
std::vector<std::string> Files(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(HtmlTool, CustomersPageReadsBackWithPythonsParser) {
    auto dir = TempDir("page");
    RunResult r = Tool(dir, {"--db", Db, "--table", "customers", "--format", "html", "-o", "customers.html", "--set",
                             "Title=Customers"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    RunResult check = Check(dir, "customers", "name,email,street,postal_code,city,country,notes", {"customers.html"});
    EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
    EXPECT_EQ(Files(dir), (std::vector<std::string>{"customers.html"})) << "no temporary file is left";
}

TEST(HtmlTool, EveryPublishedPropertyIsSettable) {
    auto dir = TempDir("set");
    fs::create_directories(dir / "style");
    Args args{"--db",     Db,     "--query", "SELECT id, name FROM customers WHERE id <= 3",
              "--format", "html", "-o",      "p.html"};
    // Settings apply in this order. Verdana has to follow htGray, because a template sets the font
    // name back to Arial; the border colour would survive either way. With += the text is added to
    // a list, and that text may itself hold an equals sign, as in name=right.
    for (const char* set :
         {"TableOptions.OddRowBgColor=clRed", "HTMLTemplate=htGray", "TableOptions.Border=0",
          "TableOptions.CellPadding=2", "TableOptions.BorderColor=clBlack", "HTMLOptions.TextFont.Name=Verdana",
          "HTMLOptions.TextFont.Size=9", "HTMLOptions.DefaultOptions=[]", "Header+=<h1>Customers</h1>",
          "ColumnsAllign+=name=right", "UsingCSS=usExternal", "CSSFileName=style/site.css", "BoolAsCheckBox=True",
          "TableOptions.AdvancedAttributes+=width=\"100%\""})
        args.insert(args.end(), {"--set", set});
    RunResult r = Tool(dir, args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto page = FileLines(dir / "p.html");
    EXPECT_TRUE(Contains(page, R"(<Table Border="0" Cellpadding="2" Cellspacing="1" width="100%">)"));
    EXPECT_TRUE(Contains(page, "<h1>Customers</h1>"));
    EXPECT_TRUE(Contains(page, R"( <link rel="stylesheet" type="text/css" href="style/site.css">)"));
    EXPECT_TRUE(Contains(page, R"(<Table cellspacing=0 cellpadding=0 class="TrBC">)"));
    auto css = FileLines(dir / "style" / "site.css");
    // The template was set after the odd-row colour, so its value wins.
    EXPECT_TRUE(Contains(css, "  .TrOdd  { background-color: #EEEEEE;  color: #000000;"));
    EXPECT_TRUE(Contains(css, "            font-family: Verdana;"));
    EXPECT_TRUE(Contains(css, "            font-size: 9pt;"));
    EXPECT_TRUE(Contains(css, "  .TrBC { background-color: #000000 }"));
    // Looks for the start of the cell inside a line, not for a whole line, so neither the
    // indentation nor the rest of the name matters. The right alignment comes from the
    // ColumnsAllign entry.
    bool right = false;
    for (const auto& l : page) right = right || l.find(R"(<td class="TrOdd" align=Right>Anna)") != std::string::npos;
    EXPECT_TRUE(right);

    RunResult list = Tool(dir, {"--list-properties", "html"});
    ASSERT_EQ(list.Status, 0) << list.Err;
    for (const char* p :
         {"HTMLTemplate : THTMLTemplate (htCustom, htBW, htClassic", "TableOptions.BorderColor : TColor",
          "HTMLOptions.TextFont.Name : string", "HTMLOptions.DefaultOptions : TDefaultOptions",
          "MaxRecords : Integer  default 0", "GenerateIndex : Boolean  default False"})
        EXPECT_NE(list.Out.find(p), std::string::npos) << p << "\n" << list.Out;

    // A value the property does not accept gives status 2, the status these tests expect for a
    // wrong command line, and no output file is created. Failures met while working, such as a
    // missing template file, give 1.
    RunResult bad = Tool(
        dir, {"--db", Db, "--table", "customers", "--format", "html", "-o", "q.html", "--set", "HTMLTemplate=htPink"});
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Err.find("invalid value 'htPink' for property HTMLTemplate"), std::string::npos) << bad.Err;
    EXPECT_FALSE(fs::exists(dir / "q.html"));
}

TEST(HtmlTool, TemplateFilesLoadBeforeAndSaveAfterTheSettings) {
    auto dir = TempDir("htf");
    WriteFile(dir / "in.htf", "[Table options]\r\nHeader-bgcolor=0x00FF00\r\nOdd_row-bgcolor=0x0000FF\r\n");
    RunResult r = Tool(dir, {"--db", Db, "--table", "customers", "--format", "html", "-o", "t.html", "--load-template",
                             "in.htf", "--set", "TableOptions.HeadersRowBgColor=clBlue", "--save-template", "out.htf"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The file asks for a green header and red odd rows, and the setting then turns the header
    // blue. The page shows blue as #0000FF, while the saved file below shows the same blue as
    // 0xFF0000, because template files put the blue byte first.
    auto page = FileLines(dir / "t.html");
    EXPECT_TRUE(Contains(page, "  .ThRows { background-color: #0000FF;  color: #FFFFFF;")) << "--set after the file";
    EXPECT_TRUE(Contains(page, "  .TrOdd  { background-color: #FF0000;  color: #FFFFFF;")) << "from the file";
    auto saved = FileLines(dir / "out.htf");
    EXPECT_TRUE(Contains(saved, "Header-bgcolor=0xFF0000"));
    EXPECT_TRUE(Contains(saved, "Odd_row-bgcolor=0x0000FF"));

    // Without a source and an output only the template file is written.
    RunResult only = Tool(dir, {"--format", "html", "--set", "HTMLTemplate=htOlive", "--set",
                                "TableOptions.BorderColor=clRed", "--save-template", "olive.htf"});
    ASSERT_EQ(only.Status, 0) << only.Err;
    EXPECT_EQ(ReadFile(dir / "olive.htf"),
              "[HTML options]\r\nBackground-color=0xFFFFFF\r\nFont-color=0x5F605F\r\nFont-family=Arial\r\n"
              "LinkColor=0x0000FF\r\nVLinkColor=0x800080\r\nALinkColor=0xFF0000\r\n[Table options]\r\n"
              "Header-bgcolor=0x90C8CF\r\nHeader-color=0x000000\r\nTable-color=0x5F605F\r\n"
              "Even_row-bgcolor=0xFFFFFF\r\nOdd_row-bgcolor=0xCFFFFF\r\nBorder-color=0x0000FF\r\n");

    // The component's own load passes silently over a missing file, but the tool has to report it,
    // name it and leave no page behind.
    RunResult missing = Tool(
        dir, {"--db", Db, "--table", "customers", "--format", "html", "-o", "m.html", "--load-template", "nope.htf"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find("nope.htf"), std::string::npos) << missing.Err;
    EXPECT_FALSE(fs::exists(dir / "m.html"));

    // The file in.htf exists, so this refusal can only be about the format.
    RunResult other =
        Tool(dir, {"--db", Db, "--table", "customers", "--format", "csv", "-o", "c.csv", "--load-template", "in.htf"});
    EXPECT_EQ(other.Status, 2);
    EXPECT_NE(other.Err.find("--format html only"), std::string::npos) << other.Err;
}

TEST(HtmlTool, PagesAndIndexWithARelativeOutputPath) {
    auto dir = TempDir("multi");
    fs::create_directories(dir / "out");
    RunResult r = Tool(dir, {"--db", Db, "--table", "orders", "--format", "html", "-o", "out/orders.html", "--set",
                             "MaxRecords=7", "--set", "GenerateIndex=True"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto files = Files(dir / "out");
    ASSERT_GE(files.size(), 3u);
    // The index sorts before its pages because a dot comes before the digits: orders.html, then
    // orders01.html. Position k in the list is therefore also the page number k used in the loop.
    EXPECT_EQ(files.front(), "orders.html");
    std::vector<std::string> pages;
    auto index = FileLines(dir / "out" / "orders.html");
    for (std::size_t k = 1; k < files.size(); ++k) {
        std::string name = mz::HTMLPageFileName("orders.html", static_cast<int>(k));
        EXPECT_EQ(files[k], name);
        // The link target is the bare name, since a browser resolves it from the index's own
        // directory. The visible text keeps the path as given on the command line, with out/ in
        // front.
        EXPECT_TRUE(Contains(index, "<a href=\"" + name + "\">out/" + name + "</a>"));
        pages.push_back("out/" + name);
    }
    RunResult check = Check(dir, "orders", "product", pages);
    EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
}

TEST(HtmlTool, SinglePageToStandardOutput) {
    auto dir = TempDir("stdout");
    RunResult r = Tool(dir, {"--db", Db, "--query", "SELECT 'a<b' AS x", "--format", "html", "-o", "-"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto lines = CrLfLines(r.Out);
    EXPECT_TRUE(Contains(lines, R"(    <td class="TrOdd">a&lt;b</td>)"));
    EXPECT_EQ(lines.back(), "</HTML>");

    // Either setting needs more than one file, further pages or a style sheet, which a single
    // stream cannot carry. The refusal must come before a byte is written, hence the empty output.
    for (const char* set : {"MaxRecords=2", "UsingCSS=usExternal"}) {
        RunResult bad = Tool(dir, {"--db", Db, "--table", "customers", "--format", "html", "-o", "-", "--set", set});
        EXPECT_EQ(bad.Status, 2) << set;
        EXPECT_NE(bad.Err.find("give a file name"), std::string::npos) << bad.Err;
        EXPECT_EQ(bad.Out, "");
    }
}

TEST(HtmlTool, AFailedMultiFileExportKeepsThePreviousFilesAndNamesWhatItKept) {
    auto dir = TempDir("fail");
    fs::create_directories(dir / "out");
    const Args multi{"--format", "html",
                     "-o",       "out/o.html",
                     "--set",    "MaxRecords=1",
                     "--set",    "GenerateIndex=True",
                     "--set",    "UsingCSS=usExternal"};
    Args first{"--db", Db, "--query", "SELECT 1 AS a UNION ALL SELECT 2"};
    first.insert(first.end(), multi.begin(), multi.end());
    RunResult done = Tool(dir, first);
    ASSERT_EQ(done.Status, 0) << done.Err;
    // Two records at one per page make four files: o.css, the index o.html, and the pages o01.html
    // and o02.html.
    const auto before = Snapshot(dir / "out");
    ASSERT_EQ(before.size(), 4u);
    // The second record fails while the export runs (an integer overflow in SQLite).
    Args failing{"--db",    Db,
                 "--query", "SELECT 7 AS a UNION ALL SELECT abs(-9223372036854775807 - 1)",
                 "--set",   "HTMLTemplate=htGray"};
    // The shared options come last here as well, so both runs aim at the same file names. The
    // record 7 and the Gray template make the new page and style sheet differ from the old ones,
    // so an overwritten file would be noticed.
    failing.insert(failing.end(), multi.begin(), multi.end());
    RunResult r = Tool(dir, failing);
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find("integer overflow"), std::string::npos) << r.Err;
    // The query fails on its second record, before a second page or the index is begun. Two
    // partial files exist by then, the style sheet and the first page: one is named and the other
    // counted.
    EXPECT_NE(r.Err.find(" (partial output kept in out/o.css.partial and 1 more file)\n"), std::string::npos) << r.Err;
    // Not const, because the lookup by name below inserts an empty text for a file that has
    // vanished; that differs from the old content and so fails the check.
    auto after = Snapshot(dir / "out");
    for (const auto& [name, text] : before) EXPECT_EQ(after[name], text) << name << " was changed";
    EXPECT_EQ(Files(dir / "out"), (std::vector<std::string>{"o.css", "o.css.partial", "o.html", "o01.html",
                                                            "o01.html.partial", "o02.html"}));
    EXPECT_TRUE(Contains(FileLines(dir / "out" / "o01.html.partial"), R"(    <td class="TrOdd" align=Right>7</td>)"));
}

TEST(HtmlTool, CtrlCKeepsThePreviousFilesOfAMultiFileExport) {
    auto dir = TempDir("stop");
    WriteFile(dir / "big.html", "old index");
    WriteFile(dir / "big01.html", "old page");
    // Not truly endless, but a hundred million rows at a thousand per page far outlast the wait
    // before the signal.
    const std::string endless =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 100000000) SELECT i FROM n";
    mztest::Child tool({MZ_MZEXPORT_EXE, "--db", Db, "--query", endless, "--format", "html", "-o", "big.html", "--set",
                        "MaxRecords=1000", "--set", "GenerateIndex=True", "--no-progress"},
                       mztest::RunOptions().InDir(dir));
    // Must stop the test here: kill with 0 or a negative number would signal a whole group of
    // processes, the test itself included.
    ASSERT_GT(tool.Pid(), 0);
    // Gives the tool time to start and open its first page. A signal that came too early would
    // leave no partial file for the checks below.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ::kill(tool.Pid(), SIGINT);
    RunResult r = tool.Finish();
    // 128 plus 2, the number of SIGINT, as a shell reports it.
    EXPECT_EQ(r.Status, 130) << r.Err;
    EXPECT_EQ(ReadFile(dir / "big.html"), "old index");
    EXPECT_EQ(ReadFile(dir / "big01.html"), "old page");
    EXPECT_EQ(r.Err.rfind("mzexport: stopped; partial output kept in big01.html.partial and ", 0), 0u) << r.Err;
    // The page that was open when the stop came is complete.
    auto names = Files(dir);
    // Ends up as the last name in sorted order that ends in .partial. The length test in the loop
    // keeps size() - 8 from wrapping around on short names.
    std::string last;
    for (const auto& name : names)
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0) last = name;
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(FileLines(dir / last).back(), "</HTML>");
    for (const auto& name : names) EXPECT_NE(name[0], '.') << "temporary file left: " << name;
}

TEST(HtmlTool, StandardOutputRedirectedToAFileKeepsWhatTheFileHolds) {
    auto dir = TempDir("redirect");
    // The program and the database arrive as $0 and $1, so their paths need no quoting of their
    // own. The three commands share one open file and its write position; a tool that truncated or
    // replaced the file would lose the line written before it.
    std::string inner =
        "(echo before; \"$0\" --db \"$1\" --query 'SELECT 1 AS x' --format html -o -; echo after)"
        " > both.txt";
    RunResult r = mztest::Run({"bash", "-c", inner, MZ_MZEXPORT_EXE, Db}, mztest::RunOptions().InDir(dir));
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string text = ReadFile(dir / "both.txt");
    EXPECT_EQ(text.rfind("before\n<HTML>\r\n", 0), 0u) << text;
    ASSERT_GE(text.size(), 15u);
    // The closing tag, CR LF and "after" with its LF make 9 + 6 = 15 bytes, so nothing may stand
    // between the page's end and the next command's output.
    EXPECT_EQ(text.substr(text.size() - 15), "</HTML>\r\nafter\n");
    EXPECT_EQ(Files(dir), (std::vector<std::string>{"both.txt"}));
}
