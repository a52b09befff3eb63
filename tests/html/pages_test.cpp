// Numbered pages and the index page.
#include <gtest/gtest.h>

#include "html_util.h"

using namespace mz;
using namespace htmltest;

namespace {

struct Multi {
    std::unique_ptr<TMemoryDataSet> Data;
    TMzHTMLExport Export;
    TempDir Dir{"m"};
    std::vector<std::string> Events;

    Multi(int records, int maxRecords, bool index, const std::string& name = "list.html") : Data(Numbered(records)) {
        Export.SetDataset(Data.get());
        Export.SetFileName((Dir / name).string());
        Export.SetMaxRecords(maxRecords);
        Export.SetGenerateIndex(index);
        Export.OnEndExport = [this](TObject*) { Events.push_back("end"); };
        Export.OnStopExport = [this](TObject*) { Events.push_back("stop"); };
    }
    void Run() { ASSERT_TRUE(Export.Execute()); }
    std::vector<std::string> Page(const std::string& name) { return FileLines(Dir / name); }
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The integers in the data cells of a page, and their row classes.
std::vector<std::string> Records(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        auto open = l.find("<td class=\"Tr");
        if (open == std::string::npos) continue;
        std::string cls = l.substr(open + 11, l.find('"', open + 11) - open - 11);
        std::string text = l.substr(l.find('>') + 1, l.rfind("</td>") - l.find('>') - 1);
        out.push_back(cls + ":" + text);
    }
    return out;
}

void ExpectCompletePage(const std::vector<std::string>& lines) {
    EXPECT_EQ(lines.front(), "<HTML>");
    EXPECT_TRUE(Contains(lines, R"(    <td class="ThRows">ID</td>)")) << "caption row";
    EXPECT_EQ(Count(lines, "</Table>"), 1);
    EXPECT_EQ(Count(lines, "</BODY>"), 1);
    EXPECT_EQ(Count(lines, "</HTML>"), 1);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"</Table>", "<br>", "</BODY>", "</HTML>"}));
}

} // namespace

TEST(HtmlPages, FiveRecordsTwoPerPageWithIndex) {
    Multi m(5, 2, true);
    m.Run();
    EXPECT_EQ(m.Files(), (std::vector<std::string>{"list.html", "list01.html", "list02.html", "list03.html"}));
    EXPECT_EQ(Records(m.Page("list01.html")), (std::vector<std::string>{"TrOdd:1", "TrRows:2"}));
    EXPECT_EQ(Records(m.Page("list02.html")), (std::vector<std::string>{"TrOdd:3", "TrRows:4"}));
    EXPECT_EQ(Records(m.Page("list03.html")), (std::vector<std::string>{"TrOdd:5"}));
    for (auto name : {"list01.html", "list02.html", "list03.html"}) {
        SCOPED_TRACE(name);
        ExpectCompletePage(m.Page(name));
    }
    std::string dir = m.Dir.string();
    EXPECT_EQ(m.Page("list.html"),
              (std::vector<std::string>{
                  "<HTML>", "<HEAD>", R"( <meta http-equiv="Content-Type" content="text/html; charset=utf-8">)",
                  R"( <Style type="text/css">)", "  BODY { background: #333399; color: #FFFFFF;",
                  "         font-family: Arial;", "  }", "  A:link { color: #69EF7D }", "  A:visited { color: #FF00FF }",
                  "  A:active { color: #00FF00 }", "  .ThRows { background-color: #FF0000;  color: #FFFFFF;",
                  "            font-weight: bold; text-align: center;", "            font-family: Arial;", "  }",
                  "  .TrRows { background-color: #007AEC;  color: #FFFFFF;", "            font-family: Arial;", "  }",
                  "  .TrOdd  { background-color: #006BCE;  color: #FFFFFF;", "            font-family: Arial;", "  }",
                  " </Style>", "</HEAD>", "<BODY>", "<UL>", "<LI>",
                  "<a href=\"list01.html\">" + dir + "/list01.html</a>", "<LI>",
                  "<a href=\"list02.html\">" + dir + "/list02.html</a>", "<LI>",
                  "<a href=\"list03.html\">" + dir + "/list03.html</a>", "</UL>", "</BODY>", "</HTML>"}));
    EXPECT_EQ(m.Export.PageCount(), 3);
    EXPECT_EQ(m.Events, (std::vector<std::string>{"end"}));
}

TEST(HtmlPages, RecordCountAMultipleOfMaxRecordsClosesEachPageOnce) {
    Multi m(4, 2, false);
    m.Run();
    EXPECT_EQ(m.Files(), (std::vector<std::string>{"list01.html", "list02.html"}));
    for (auto name : {"list01.html", "list02.html"}) {
        SCOPED_TRACE(name);
        ExpectCompletePage(m.Page(name));
    }
}

TEST(HtmlPages, PageNumbersGrowPastNine) {
    Multi m(12, 1, false);
    m.Run();
    std::vector<std::string> want;
    for (auto n : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"})
        want.push_back(std::string("list") + n + ".html");
    EXPECT_EQ(m.Files(), want);
    EXPECT_EQ(Records(m.Page("list12.html")), (std::vector<std::string>{"TrOdd:12"}));
    EXPECT_EQ(HTMLPageFileName("list.html", 100), "list100.html");
}

TEST(HtmlPages, MaxRecordsZeroWritesOnePageAndNoIndex) {
    Multi m(3, 0, true);
    m.Run();
    EXPECT_EQ(m.Files(), (std::vector<std::string>{"list.html"}));
    EXPECT_EQ(Records(m.Page("list.html")), (std::vector<std::string>{"TrOdd:1", "TrRows:2", "TrOdd:3"}));
    m.Export.SetMaxRecords(-5);
    EXPECT_EQ(m.Export.MaxRecords(), 0);
}

TEST(HtmlPages, PageNamesKeepDirectoryAndHandleMissingExtension) {
    EXPECT_EQ(HTMLPageFileName("/out/my.data/list.html", 1), "/out/my.data/list01.html");
    EXPECT_EQ(HTMLPageFileName("/out/my.data/report", 2), "/out/my.data/report02");
    EXPECT_EQ(HTMLPageFileName("C:\\out\\list.html", 2), "C:\\out\\list02.html");
    EXPECT_EQ(HTMLPageFileName("list.tar.html", 3), "list.tar03.html");

    auto dir = TempDir("dot");
    fs::create_directories(dir / "my.data");
    auto data = Numbered(3);
    TMzHTMLExport e;
    e.SetDataset(data.get());
    e.SetFileName((dir / "my.data" / "report").string());
    e.SetMaxRecords(2);
    ASSERT_TRUE(e.Execute());
    EXPECT_TRUE(fs::exists(dir / "my.data" / "report01"));
    EXPECT_TRUE(fs::exists(dir / "my.data" / "report02"));
    EXPECT_FALSE(fs::exists(dir / "my.data" / "report"));
}

TEST(HtmlPages, ExternalStyleSheetWrittenOnceAndLinkedEverywhere) {
    Multi m(7, 3, true);
    m.Export.SetUsingCSS(TUsingCSS::usExternal);
    // The sheet is written when the first page opens; removing it after the first record
    // shows that no later page writes it again.
    bool removed = false;
    m.Export.OnRecordExported = [&](TObject*, int n) {
        if (n == 1) removed = fs::remove(m.Dir / "list.css");
    };
    m.Run();
    EXPECT_TRUE(removed);
    EXPECT_EQ(m.Files(), (std::vector<std::string>{"list.html", "list01.html", "list02.html", "list03.html"}));
    const std::string link = R"( <link rel="stylesheet" type="text/css" href="list.css">)";
    for (auto name : {"list.html", "list01.html", "list02.html", "list03.html"}) {
        SCOPED_TRACE(name);
        auto lines = m.Page(name);
        EXPECT_EQ(Count(lines, link), 1);
        EXPECT_FALSE(Contains(lines, R"( <Style type="text/css">)"));
    }

    Multi again(7, 3, true);
    again.Export.SetUsingCSS(TUsingCSS::usExternal);
    again.Run();
    auto css = FileLines(again.Dir / "list.css");
    EXPECT_EQ(css.front(), "  BODY { background: #333399; color: #FFFFFF;");
    EXPECT_EQ(css.back(), "  }");
}

TEST(HtmlPages, StopDuringTheSecondPage) {
    Multi m(6, 2, true);
    m.Export.OnRecordExported = [&](TObject*, int n) {
        if (n == 3) m.Export.Stop();
    };
    m.Run();
    EXPECT_EQ(m.Files(), (std::vector<std::string>{"list01.html", "list02.html"}));
    ExpectCompletePage(m.Page("list02.html"));
    EXPECT_EQ(Records(m.Page("list02.html")), (std::vector<std::string>{"TrOdd:3"}));
    EXPECT_EQ(m.Events, (std::vector<std::string>{"stop"}));
}

TEST(HtmlPages, StopOnTheLastRecordOfAPageClosesItOnce) {
    Multi m(6, 2, true);
    m.Export.OnRecordExported = [&](TObject*, int n) {
        if (n == 2) m.Export.Stop();
    };
    m.Run();
    EXPECT_EQ(m.Files(), (std::vector<std::string>{"list01.html"}));
    ExpectCompletePage(m.Page("list01.html"));
}

TEST(HtmlPages, IndexLinksResolveFromTheIndexWithARelativeFileName) {
    auto dir = TempDir("rel");
    fs::create_directories(dir / "out");
    auto cwd = fs::current_path();
    fs::current_path(dir);
    struct Back { fs::path P; ~Back() { fs::current_path(P); } } back{cwd};

    auto data = Numbered(3);
    TMzHTMLExport e;
    e.SetDataset(data.get());
    e.SetFileName("out/my list.html");
    e.SetMaxRecords(2);
    e.SetGenerateIndex(true);
    e.SetUsingCSS(TUsingCSS::usExternal);
    ASSERT_TRUE(e.Execute());
    auto index = FileLines("out/my list.html");
    EXPECT_TRUE(Contains(index, R"(<a href="my%20list01.html">out/my list01.html</a>)"));
    EXPECT_TRUE(Contains(index, R"(<a href="my%20list02.html">out/my list02.html</a>)"));
    EXPECT_TRUE(Contains(index, R"( <link rel="stylesheet" type="text/css" href="my%20list.css">)"));
    EXPECT_TRUE(Contains(FileLines("out/my list02.html"),
                         R"( <link rel="stylesheet" type="text/css" href="my%20list.css">)"));
    EXPECT_TRUE(fs::exists("out/my list.css"));
}

TEST(HtmlPages, IndexNamesAreEscaped) {
    auto dir = TempDir("esc");
    auto data = Numbered(1);
    TMzHTMLExport e;
    e.SetDataset(data.get());
    e.SetFileName((dir / "a&b <c>.html").string());
    e.SetMaxRecords(5);
    e.SetGenerateIndex(true);
    ASSERT_TRUE(e.Execute());
    EXPECT_TRUE(Contains(FileLines(dir / "a&b <c>.html"),
                         "<a href=\"a%26b%20%3Cc%3E01.html\">" + dir.string() + "/a&amp;b &lt;c&gt;01.html</a>"));
}

TEST(HtmlPages, EmptyDataSetGivesOneEmptyPageAndAnIndex) {
    Multi m(0, 2, true);
    m.Run();
    EXPECT_EQ(m.Files(), (std::vector<std::string>{"list.html", "list01.html"}));
    ExpectCompletePage(m.Page("list01.html"));
    EXPECT_TRUE(Records(m.Page("list01.html")).empty());
    EXPECT_EQ(Count(m.Page("list.html"), "<LI>"), 1);
    EXPECT_EQ(m.Events, (std::vector<std::string>{"end"}));
}

TEST(HtmlPages, UnwritablePageStopsTheExportAndKeepsEarlierPages) {
    Multi m(5, 2, true);
    // A directory in the place of the second page.
    fs::create_directories(m.Dir / "list02.html");
    EXPECT_THROW(m.Export.Execute(), EInOutError);
    ExpectCompletePage(m.Page("list01.html"));
    EXPECT_FALSE(fs::exists(m.Dir / "list03.html"));
    EXPECT_FALSE(fs::exists(m.Dir / "list.html"));
    EXPECT_TRUE(m.Events.empty());
}
