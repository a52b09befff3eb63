// mzexport --format html: property settings, template files, pages and the index,
// read back with Python's HTML parser.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <map>

#include "html_util.h"
#include "support/interrupt.h"

using namespace htmltest;

namespace {

struct Result {
    int Status = -1;
    std::string Out, Err;
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a command line in directory Dir, capturing standard output and standard error.
Result Sh(const fs::path& Dir, const std::string& command) {
    static int n = 0;
    auto out = Dir / (".out" + std::to_string(++n));
    auto err = Dir / (".err" + std::to_string(n));
    std::string line = "cd " + Quote(Dir.string()) + " && " + command + " >" + Quote(out.string()) + " 2>" +
                       Quote(err.string()) + " </dev/null";
    int rc = std::system(line.c_str());
    Result r;
    r.Status = WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
    r.Out = Slurp(out);
    r.Err = Slurp(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

Result Tool(const fs::path& Dir, const std::string& args) { return Sh(Dir, Quote(MZ_MZEXPORT_EXE) + " " + args); }

std::string Db() { return Quote(MZ_SAMPLE_DB); }

Result Check(const fs::path& Dir, const std::string& table, const std::string& textColumns,
             const std::vector<std::string>& pages) {
    std::string cmd = Quote(MZ_SYSTEM_PYTHON) + " " + Quote(MZ_SOURCE_DIR "/tests/html/check_html.py") + " " + Db() +
                      " " + table + " " + textColumns;
    for (const auto& p : pages) cmd += " " + Quote(p);
    return Sh(Dir, cmd);
}

std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = Slurp(e.path());
    return files;
}

std::vector<std::string> Files(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(HtmlTool, CustomersPageReadsBackWithPythonsParser) {
    auto dir = TempDir("page");
    Result r = Tool(dir, "--db " + Db() + " --table customers --format html -o customers.html --set Title=Customers");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    Result check = Check(dir, "customers", "name,email,street,postal_code,city,country,notes", {"customers.html"});
    EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
    EXPECT_EQ(Files(dir), (std::vector<std::string>{"customers.html"})) << "no temporary file is left";
}

TEST(HtmlTool, EveryPublishedPropertyIsSettable) {
    auto dir = TempDir("set");
    fs::create_directories(dir / "style");
    Result r = Tool(dir, "--db " + Db() + " --query " + Quote("SELECT id, name FROM customers WHERE id <= 3") +
                             " --format html -o p.html --set TableOptions.OddRowBgColor=clRed"
                             " --set HTMLTemplate=htGray --set TableOptions.Border=0 --set TableOptions.CellPadding=2"
                             " --set TableOptions.BorderColor=clBlack --set HTMLOptions.TextFont.Name=Verdana"
                             " --set HTMLOptions.TextFont.Size=9 --set HTMLOptions.DefaultOptions=[]"
                             " --set " + Quote("Header+=<h1>Customers</h1>") + " --set " + Quote("ColumnsAllign+=name=right") +
                             " --set UsingCSS=usExternal --set CSSFileName=style/site.css --set BoolAsCheckBox=True"
                             " --set " + Quote("TableOptions.AdvancedAttributes+=width=\"100%\""));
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
    bool right = false;
    for (const auto& l : page) right = right || l.find(R"(<td class="TrOdd" align=Right>Anna)") != std::string::npos;
    EXPECT_TRUE(right);

    Result list = Tool(dir, "--list-properties html");
    ASSERT_EQ(list.Status, 0) << list.Err;
    for (const char* p : {"HTMLTemplate : THTMLTemplate (htCustom, htBW, htClassic", "TableOptions.BorderColor : TColor",
                          "HTMLOptions.TextFont.Name : string", "HTMLOptions.DefaultOptions : TDefaultOptions",
                          "MaxRecords : Integer  default 0", "GenerateIndex : Boolean  default False"})
        EXPECT_NE(list.Out.find(p), std::string::npos) << p << "\n" << list.Out;

    Result bad = Tool(dir, "--db " + Db() + " --table customers --format html -o q.html --set HTMLTemplate=htPink");
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Err.find("invalid value 'htPink' for property HTMLTemplate"), std::string::npos) << bad.Err;
    EXPECT_FALSE(fs::exists(dir / "q.html"));
}

TEST(HtmlTool, TemplateFilesLoadBeforeAndSaveAfterTheSettings) {
    auto dir = TempDir("htf");
    WriteFile(dir / "in.htf", "[Table options]\r\nHeader-bgcolor=0x00FF00\r\nOdd_row-bgcolor=0x0000FF\r\n");
    Result r = Tool(dir, "--db " + Db() + " --table customers --format html -o t.html --load-template in.htf"
                         " --set TableOptions.HeadersRowBgColor=clBlue --save-template out.htf");
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto page = FileLines(dir / "t.html");
    EXPECT_TRUE(Contains(page, "  .ThRows { background-color: #0000FF;  color: #FFFFFF;")) << "--set after the file";
    EXPECT_TRUE(Contains(page, "  .TrOdd  { background-color: #FF0000;  color: #FFFFFF;")) << "from the file";
    auto saved = FileLines(dir / "out.htf");
    EXPECT_TRUE(Contains(saved, "Header-bgcolor=0xFF0000"));
    EXPECT_TRUE(Contains(saved, "Odd_row-bgcolor=0x0000FF"));

    // Without a source and an output only the template file is written.
    Result only = Tool(dir, "--format html --set HTMLTemplate=htOlive --set TableOptions.BorderColor=clRed"
                            " --save-template olive.htf");
    ASSERT_EQ(only.Status, 0) << only.Err;
    EXPECT_EQ(Slurp(dir / "olive.htf"),
              "[HTML options]\r\nBackground-color=0xFFFFFF\r\nFont-color=0x5F605F\r\nFont-family=Arial\r\n"
              "LinkColor=0x0000FF\r\nVLinkColor=0x800080\r\nALinkColor=0xFF0000\r\n[Table options]\r\n"
              "Header-bgcolor=0x90C8CF\r\nHeader-color=0x000000\r\nTable-color=0x5F605F\r\n"
              "Even_row-bgcolor=0xFFFFFF\r\nOdd_row-bgcolor=0xCFFFFF\r\nBorder-color=0x0000FF\r\n");

    Result missing = Tool(dir, "--db " + Db() + " --table customers --format html -o m.html --load-template nope.htf");
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find("nope.htf"), std::string::npos) << missing.Err;
    EXPECT_FALSE(fs::exists(dir / "m.html"));

    Result other = Tool(dir, "--db " + Db() + " --table customers --format csv -o c.csv --load-template in.htf");
    EXPECT_EQ(other.Status, 2);
    EXPECT_NE(other.Err.find("--format html only"), std::string::npos) << other.Err;
}

TEST(HtmlTool, PagesAndIndexWithARelativeOutputPath) {
    auto dir = TempDir("multi");
    fs::create_directories(dir / "out");
    Result r = Tool(dir, "--db " + Db() + " --table orders --format html -o out/orders.html --set MaxRecords=7"
                         " --set GenerateIndex=True");
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto files = Files(dir / "out");
    ASSERT_GE(files.size(), 3u);
    EXPECT_EQ(files.front(), "orders.html");
    std::vector<std::string> pages;
    auto index = FileLines(dir / "out" / "orders.html");
    for (std::size_t k = 1; k < files.size(); ++k) {
        std::string name = mz::HTMLPageFileName("orders.html", static_cast<int>(k));
        EXPECT_EQ(files[k], name);
        EXPECT_TRUE(Contains(index, "<a href=\"" + name + "\">out/" + name + "</a>"));
        pages.push_back("out/" + name);
    }
    Result check = Check(dir, "orders", "product", pages);
    EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
}

TEST(HtmlTool, SinglePageToStandardOutput) {
    auto dir = TempDir("stdout");
    Result r = Tool(dir, "--db " + Db() + " --query " + Quote("SELECT 'a<b' AS x") + " --format html -o -");
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto lines = CrLfLines(r.Out);
    EXPECT_TRUE(Contains(lines, R"(    <td class="TrOdd">a&lt;b</td>)"));
    EXPECT_EQ(lines.back(), "</HTML>");

    for (const char* set : {"MaxRecords=2", "UsingCSS=usExternal"}) {
        Result bad = Tool(dir, "--db " + Db() + " --table customers --format html -o - --set " + set);
        EXPECT_EQ(bad.Status, 2) << set;
        EXPECT_NE(bad.Err.find("give a file name"), std::string::npos) << bad.Err;
        EXPECT_EQ(bad.Out, "");
    }
}

TEST(HtmlTool, AFailedMultiFileExportKeepsThePreviousFilesAndNamesWhatItKept) {
    auto dir = TempDir("fail");
    fs::create_directories(dir / "out");
    const std::string multi = " --format html -o out/o.html --set MaxRecords=1 --set GenerateIndex=True"
                              " --set UsingCSS=usExternal";
    Result first = Tool(dir, "--db " + Db() + " --query " + Quote("SELECT 1 AS a UNION ALL SELECT 2") + multi);
    ASSERT_EQ(first.Status, 0) << first.Err;
    const auto before = Snapshot(dir / "out");
    ASSERT_EQ(before.size(), 4u);
    // The second record fails while the export runs (an integer overflow in SQLite).
    Result r = Tool(dir, "--db " + Db() + " --query " +
                             Quote("SELECT 7 AS a UNION ALL SELECT abs(-9223372036854775807 - 1)") + multi +
                             " --set HTMLTemplate=htGray");
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find("integer overflow"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(" (partial output kept in out/o.css.partial and 1 more file)\n"), std::string::npos) << r.Err;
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
    auto err = TempDir("stop-err") / "stderr";
    int status = readers::RunAndInterrupt({MZ_MZEXPORT_EXE, "--db", MZ_SAMPLE_DB, "--query", readers::LongQuery,
                                           "--format", "html", "-o", "big.html", "--set", "MaxRecords=1000", "--set",
                                           "GenerateIndex=True", "--no-progress"},
                                          dir, err);
    EXPECT_EQ(status, 130);
    EXPECT_EQ(Slurp(dir / "big.html"), "old index");
    EXPECT_EQ(Slurp(dir / "big01.html"), "old page");
    EXPECT_NE(Slurp(err).find("mzexport: stopped; partial output kept in big01.html.partial and "), std::string::npos)
        << Slurp(err);
    // The page that was open when the stop came is complete.
    auto pages = Files(dir);
    std::string last;
    for (const auto& name : pages)
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0) last = name;
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(FileLines(dir / last).back(), "</HTML>");
    for (const auto& name : pages) EXPECT_NE(name[0], '.') << "temporary file left: " << name;
}

TEST(HtmlTool, StandardOutputRedirectedToAFileKeepsWhatTheFileHolds) {
    auto dir = TempDir("redirect");
    std::string inner = "(echo before; " + Quote(MZ_MZEXPORT_EXE) + " --db " + Db() + " --query " +
                        Quote("SELECT 1 AS x") + " --format html -o -; echo after) > both.txt";
    Result r = Sh(dir, "bash -c " + Quote(inner));
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string text = Slurp(dir / "both.txt");
    EXPECT_EQ(text.rfind("before\n<HTML>\r\n", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 15), "</HTML>\r\nafter\n");
    EXPECT_EQ(Files(dir), (std::vector<std::string>{"both.txt"}));
}
