// Numbered pages and the index page.
#include <gtest/gtest.h>

#include <map>

#include "html_util.h"
#include "mzexport/platform/desktop/shell.h"

using namespace mz;
using namespace htmltest;

namespace {

// Gives a test its own data set, exporter, scratch directory and event log. The handlers set in
// the constructor capture this, so an object has to stay where it was built. Members are destroyed
// in reverse order, so the exporter goes before the data set it was given a raw pointer to.
struct Multi {
    std::unique_ptr<TMemoryDataSet> Data;
    TMzHTMLExport Export;
    TempDir Dir{"m"};
    std::vector<std::string> Events;

    // Tests set further options on Export after construction and before Run, because nothing is
    // written until Execute.
    Multi(int records, int maxRecords, bool index, const std::string& name = "list.html") : Data(Numbered(records)) {
        Export.SetDataset(Data.get());
        Export.SetFileName((Dir / name).string());
        Export.SetMaxRecords(maxRecords);
        Export.SetGenerateIndex(index);
        Export.OnEndExport = [this](TObject*) { Events.push_back("end"); };
        Export.OnStopExport = [this](TObject*) { Events.push_back("stop"); };
    }
    // The ASSERT sits in a void member, so a failure leaves only Run; the calling test goes on
    // with its next statement.
    void Run() { ASSERT_TRUE(Export.Execute()); }
    std::vector<std::string> Page(const std::string& name) { return FileLines(Dir / name); }
    // Lists the directory one level deep, with whatever lies there: subdirectories and dot-names
    // count too. Tests rely on that to see leftovers and staged files.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Dir)) names.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted to be comparable with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The integers in the data cells of a page, and their row classes.
std::vector<std::string> Records(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        // Matching the class prefix Tr picks up TrRows and TrOdd cells and passes over caption
        // cells, whose class is ThRows.
        auto open = l.find("<td class=\"Tr");
        if (open == std::string::npos) continue;
        // The text matched up to and including the opening quote is 11 characters long. For four
        // spaces and <td class="TrOdd">1</td>, open is 4, the class starts at 15 and the closing
        // quote is at 20, so the length is 20 - 11 - 4 = 5.
        std::string cls = l.substr(open + 11, l.find('"', open + 11) - open - 11);
        // Takes what lies between the first '>' and the last </td>, which assumes one cell per
        // line. The cell above gives "1", and the entry becomes "TrOdd:1".
        std::string text = l.substr(l.find('>') + 1, l.rfind("</td>") - l.find('>') - 1);
        out.push_back(cls + ":" + text);
    }
    return out;
}

// Checks the frame of one page whatever its records. The counts of exactly one catch a page that
// was closed twice as well as one that was never closed.
void ExpectCompletePage(const std::vector<std::string>& lines) {
    EXPECT_EQ(lines.front(), "<HTML>");
    EXPECT_TRUE(Contains(lines, R"(    <td class="ThRows">ID</td>)")) << "caption row";
    EXPECT_EQ(Count(lines, "</Table>"), 1);
    EXPECT_EQ(Count(lines, "</BODY>"), 1);
    EXPECT_EQ(Count(lines, "</HTML>"), 1);
    // Guards the end() - 4 below. A failure returns from this helper only, not from the test.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"</Table>", "<br>", "</BODY>", "</HTML>"}));
}

}  // namespace

// Five records at two per page need three pages, the last holding a single record. The index takes
// the plain file name and the pages take the numbered ones.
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
    // Each link has two forms of the name: the href is relative to the index, while the visible
    // text shows the full path. The index carries its own copy of the style block, since no
    // external sheet is set.
    EXPECT_EQ(m.Page("list.html"),
              (std::vector<std::string>{"<HTML>",
                                        "<HEAD>",
                                        R"( <meta http-equiv="Content-Type" content="text/html; charset=utf-8">)",
                                        R"( <Style type="text/css">)",
                                        "  BODY { background: #333399; color: #FFFFFF;",
                                        "         font-family: Arial;",
                                        "  }",
                                        "  A:link { color: #69EF7D }",
                                        "  A:visited { color: #FF00FF }",
                                        "  A:active { color: #00FF00 }",
                                        "  .ThRows { background-color: #FF0000;  color: #FFFFFF;",
                                        "            font-weight: bold; text-align: center;",
                                        "            font-family: Arial;",
                                        "  }",
                                        "  .TrRows { background-color: #007AEC;  color: #FFFFFF;",
                                        "            font-family: Arial;",
                                        "  }",
                                        "  .TrOdd  { background-color: #006BCE;  color: #FFFFFF;",
                                        "            font-family: Arial;",
                                        "  }",
                                        " </Style>",
                                        "</HEAD>",
                                        "<BODY>",
                                        "<UL>",
                                        "<LI>",
                                        "<a href=\"list01.html\">" + dir + "/list01.html</a>",
                                        "<LI>",
                                        "<a href=\"list02.html\">" + dir + "/list02.html</a>",
                                        "<LI>",
                                        "<a href=\"list03.html\">" + dir + "/list03.html</a>",
                                        "</UL>",
                                        "</BODY>",
                                        "</HTML>"}));
    // The index is not counted as a page.
    EXPECT_EQ(m.Export.PageCount(), 3);
    EXPECT_EQ(m.Events, (std::vector<std::string>{"end"}));
}

// The last page is already full when the data ends. The run must neither close it again nor open
// an empty list03.html.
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
    // Numbers are padded to two digits, which also makes the sorted listing agree with page order
    // here.
    for (auto n : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"})
        want.push_back(std::string("list") + n + ".html");
    EXPECT_EQ(m.Files(), want);
    // With one record per page, record 12 is still TrOdd: the row class follows the position
    // within the page, not the record number, which would have given TrRows.
    EXPECT_EQ(Records(m.Page("list12.html")), (std::vector<std::string>{"TrOdd:12"}));
    // Two digits is a minimum width, so page 100 simply takes three.
    EXPECT_EQ(HTMLPageFileName("list.html", 100), "list100.html");
}

// Zero means no paging: all records go into the plain file name. The index would need that same
// name, so the request for one has no effect.
TEST(HtmlPages, MaxRecordsZeroWritesOnePageAndNoIndex) {
    Multi m(3, 0, true);
    m.Run();
    EXPECT_EQ(m.Files(), (std::vector<std::string>{"list.html"}));
    EXPECT_EQ(Records(m.Page("list.html")), (std::vector<std::string>{"TrOdd:1", "TrRows:2", "TrOdd:3"}));
    // A negative limit is stored as 0, so it also means no paging.
    m.Export.SetMaxRecords(-5);
    EXPECT_EQ(m.Export.MaxRecords(), 0);
}

// The number goes before the last dot of the file name proper. A dot in a directory name, as in
// my.data, does not count as an extension, and a name without one gets the number at its end.
TEST(HtmlPages, PageNamesKeepDirectoryAndHandleMissingExtension) {
    EXPECT_EQ(HTMLPageFileName("/out/my.data/list.html", 1), "/out/my.data/list01.html");
    EXPECT_EQ(HTMLPageFileName("/out/my.data/report", 2), "/out/my.data/report02");
    EXPECT_EQ(HTMLPageFileName("C:\\out\\list.html", 2), "C:\\out\\list02.html");
    EXPECT_EQ(HTMLPageFileName("list.tar.html", 3), "list.tar03.html");

    // The same naming rule seen through a real run: three records at two per page give report01
    // and report02, and nothing is written under the bare name.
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
    // While the run goes on, its files wait under temporary names: nothing is in place.
    std::vector<std::string> during;
    m.Export.OnRecordExported = [&](TObject*, int n) {
        // At record 4 the second page has just received its first record, so the sheet and two
        // pages exist, but page 3 and the index do not.
        if (n == 4) during = m.Files();
    };
    m.Run();
    ASSERT_EQ(during.size(), 3u) << "the sheet and two pages are staged";
    for (const auto& name : during) EXPECT_EQ(name[0], '.') << name;
    EXPECT_EQ(m.Files(),
              (std::vector<std::string>{"list.css", "list.html", "list01.html", "list02.html", "list03.html"}));
    // The href is the bare file name because the sheet lies in the same directory as the pages and
    // the index.
    const std::string link = R"( <link rel="stylesheet" type="text/css" href="list.css">)";
    for (auto name : {"list.html", "list01.html", "list02.html", "list03.html"}) {
        SCOPED_TRACE(name);
        auto lines = m.Page(name);
        EXPECT_EQ(Count(lines, link), 1);
        EXPECT_FALSE(Contains(lines, R"( <Style type="text/css">)"));
    }
    auto css = m.Page("list.css");
    // The sheet holds the bare rules, without the Style element that wraps them inside a page.
    EXPECT_EQ(css.front(), "  BODY { background: #333399; color: #FFFFFF;");
    EXPECT_EQ(css.back(), "  }");
    EXPECT_EQ(m.Events, (std::vector<std::string>{"end"}));
}

// A stop is an orderly end: Execute still returns true, the page in progress is closed with the
// one record it has, and its files are put in place. No index is written, and the stop event comes
// instead of the end event.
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

// The stop arrives just as page 1 becomes full, so two reasons to close the page meet. It must be
// closed once, and no second page may appear.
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
    // The working directory belongs to the whole process, so it is restored in a destructor, which
    // also runs when an ASSERT returns early. Being declared after dir, back is destroyed first,
    // so the process has left the directory before dir goes.
    struct Back {
        fs::path P;
        ~Back() { fs::current_path(P); }
    } back{cwd};

    auto data = Numbered(3);
    TMzHTMLExport e;
    e.SetDataset(data.get());
    e.SetFileName("out/my list.html");
    e.SetMaxRecords(2);
    e.SetGenerateIndex(true);
    e.SetUsingCSS(TUsingCSS::usExternal);
    ASSERT_TRUE(e.Execute());
    auto index = FileLines("out/my list.html");
    // A browser resolves the href from the index's own directory, so "out/" must be dropped or the
    // link would point to out/out. The space becomes %20 in the href but stays as it is in the
    // visible text.
    EXPECT_TRUE(Contains(index, R"(<a href="my%20list01.html">out/my list01.html</a>)"));
    EXPECT_TRUE(Contains(index, R"(<a href="my%20list02.html">out/my list02.html</a>)"));
    EXPECT_TRUE(Contains(index, R"( <link rel="stylesheet" type="text/css" href="my%20list.css">)"));
    EXPECT_TRUE(
        Contains(FileLines("out/my list02.html"), R"( <link rel="stylesheet" type="text/css" href="my%20list.css">)"));
    EXPECT_TRUE(fs::exists("out/my list.css"));
}

// The same name needs two encodings: percent escapes in the href (& becomes %26) and HTML entities
// in the text (& becomes &amp;). The expected text uses dir unescaped, so the scratch path itself
// must hold no such characters.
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

// With no records, page 1 is still written with its caption row, the index links to it, and the
// run counts as a normal end.
TEST(HtmlPages, EmptyDataSetGivesOneEmptyPageAndAnIndex) {
    Multi m(0, 2, true);
    m.Run();
    EXPECT_EQ(m.Files(), (std::vector<std::string>{"list.html", "list01.html"}));
    ExpectCompletePage(m.Page("list01.html"));
    EXPECT_TRUE(Records(m.Page("list01.html")).empty());
    EXPECT_EQ(Count(m.Page("list.html"), "<LI>"), 1);
    EXPECT_EQ(m.Events, (std::vector<std::string>{"end"}));
}

// The files of a finished run, name and content.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    // The map is ordered by name, so lists built by walking it come out sorted.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = ReadFile(e.path());
    return files;
}

TEST(HtmlPages, AFailedRunLeavesThePreviousFilesIntact) {
    // Seven records, three per page, with an external sheet and an index: the second run
    // has other colours and fails at record N (first page, second page, the last record
    // before the index).
    for (int failAt : {1, 4, 7}) {
        SCOPED_TRACE("failing at record " + std::to_string(failAt));
        Multi m(7, 3, true);
        m.Export.SetUsingCSS(TUsingCSS::usExternal);
        m.Run();
        const auto before = Snapshot(m.Dir);
        ASSERT_EQ(before.size(), 5u);

        // Other colours make the second run's output differ from the first, so a file replaced by
        // mistake shows up in the comparison.
        m.Export.SetHTMLTemplate(THTMLTemplate::htGray);
        m.Export.OnRecordExported = [&](TObject*, int n) {
            if (n == failAt) throw Exception("handler failed");
        };
        EXPECT_THROW(m.Export.Execute(), Exception);
        auto after = Snapshot(m.Dir);
        // after[name] adds an empty string for a missing file, so a deleted file is reported as
        // changed too. The loop below skips such added keys, because they are in before.
        for (const auto& [name, text] : before) EXPECT_EQ(after[name], text) << name << " was changed";
        // What the failed run wrote stays beside its targets; nothing else is left.
        std::vector<std::string> partial;
        for (const auto& [name, text] : after)
            if (!before.count(name)) partial.push_back(name);
        // Pages begun by the time of the failure, at three per page: record 1 gives 1, record 4
        // gives 2, record 7 gives 3.
        int pages = (failAt - 1) / 3 + 1;
        std::vector<std::string> want = {"list.css.partial"};
        for (int k = 1; k <= pages; ++k) want.push_back(HTMLPageFileName("list.html", k) + ".partial");
        // The index never appears here, even for record 7, because it is only written after the
        // last record. The sheet comes first since '.' sorts before '0'.
        EXPECT_EQ(partial, want);
        EXPECT_TRUE(
            Contains(FileLines(m.Dir / "list.css.partial"), "  .TrOdd  { background-color: #EEEEEE;  color: #000000;"));
        // The single entry comes from the first, successful run.
        EXPECT_EQ(m.Events, (std::vector<std::string>{"end"})) << "no end event for the failed run";
    }
}

TEST(HtmlPages, APageThatCannotBeCreatedFailsTheRunAndReplacesNothing) {
    Multi m(5, 2, true);
    WriteFile(m.Dir / "list01.html", "old page 1");
    // A directory in the place of the second page.
    fs::create_directories(m.Dir / "list02.html");
    try {
        m.Export.Execute();
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        // The error names the final target, not the temporary name the data is written under.
        EXPECT_EQ(e.FileName(), (m.Dir / "list02.html").string());
    }
    EXPECT_EQ(ReadFile(m.Dir / "list01.html"), "old page 1");
    // Page 1 was finished before page 2 failed. It is kept as a .partial file beside the old page
    // 1, which stays untouched.
    EXPECT_EQ(m.Files(), (std::vector<std::string>{"list01.html", "list01.html.partial", "list02.html"}));
    ExpectCompletePage(m.Page("list01.html.partial"));
    EXPECT_TRUE(m.Events.empty());
}

// A sheet sharing a name with a page or the index would overwrite it or be overwritten. The check
// goes by name pattern, not by the pages actually produced: three records at two per page give two
// pages, yet list10.html is refused. Names no page could get, such as list1, list001 and list00,
// are accepted.
TEST(HtmlPages, AStyleSheetNamedLikeAFileOfTheRunIsRefused) {
    struct Case {
        std::string Sheet;
        int MaxRecords;
        bool Index;
        std::string What;  // empty: accepted
    } cases[] = {
        {"list01.html", 2, false, "the file of page 1"},
        {"list02.html", 2, true, "the file of page 2"},
        {"list10.html", 2, false, "the file of page 10"},
        {"sub/../list03.html", 2, false, "the file of page 3"},
        {"list.html", 2, true, "the index page"},
        {"list.html", 0, false, "the page file"},
        {"list.html", 2, false, ""},  // no index: FileName itself is not written
        {"list1.html", 2, false, ""},
        {"list001.html", 2, false, ""},
        {"list00.html", 2, false, ""},
        {"list01.css", 2, false, ""},
        {"list01.html", 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sheet + " MaxRecords=" + std::to_string(c.MaxRecords) + (c.Index ? " with index" : ""));
        Multi m(3, c.MaxRecords, c.Index);
        m.Export.SetUsingCSS(TUsingCSS::usExternal);
        // For sub/../list03.html no directory sub exists, so the clash has to be found by
        // normalising the path text. The message still quotes the path as it was set.
        std::string sheet = (m.Dir / c.Sheet).string();
        m.Export.SetCSSFileName(sheet);
        bool begun = false;
        // The handler could still change CSSFileName, so the check has to run after it; begun
        // proves that it was called even for a refused name.
        m.Export.OnBeginExport = [&](TObject*) { begun = true; };
        if (c.What.empty()) {
            m.Run();
            EXPECT_TRUE(fs::exists(sheet));
            continue;
        }
        try {
            m.Export.Execute();
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(),
                      "The style sheet file \"" + sheet + "\" is " + c.What + "; set CSSFileName to another name");
        }
        EXPECT_TRUE(begun) << "the name is judged as the begin handler leaves it";
        EXPECT_TRUE(m.Files().empty()) << "nothing is written";
    }
    // The reverse of HTMLPageFileName: it gives the page number a path stands for, or 0 when it is
    // no page of that file, as with the bare name or another directory.
    EXPECT_EQ(HTMLPageNumberOf("/out/report", "/out/report12"), 12);
    EXPECT_EQ(HTMLPageNumberOf("/out/report", "/out/report"), 0);
    EXPECT_EQ(HTMLPageNumberOf("/out/list.html", "/other/list01.html"), 0);
}

TEST(HtmlPages, WithTheCallersSetNothingIsInPlaceUntilItsOwnerCommits) {
    Multi m(5, 2, true);
    m.Export.SetUsingCSS(TUsingCSS::usExternal);
    // ShowFile would normally open the result through the shell. The runner below records such
    // calls instead of launching anything.
    m.Export.SetShowFile(true);
    std::vector<std::vector<std::string>> shell;
    SetShellRunner([&](const std::vector<std::string>& argv) { shell.push_back(argv); });
    TOutputFiles files;
    // With a set supplied from outside, Execute only stages its files there, and putting them in
    // place is left to Commit. The exporter keeps a pointer, so the set must outlive the run.
    m.Export.SetOutputFiles(&files);
    m.Run();
    // The runner captures the local shell by reference, so it is removed before that variable goes
    // out of scope.
    SetShellRunner(nullptr);
    EXPECT_EQ(m.Events, (std::vector<std::string>{"end"}));
    EXPECT_TRUE(shell.empty()) << "the files are not in place yet";
    for (const auto& name : m.Files()) EXPECT_EQ(name[0], '.') << name;
    // What others refer to comes first: the sheet, the pages, then the index.
    auto at = [&](const std::string& name) { return (m.Dir / name).string(); };
    // The order matters to a reader who opens a file midway through a commit: whatever is already
    // in place refers only to files placed before it.
    EXPECT_EQ(files.Targets(), (std::vector<std::string>{at("list.css"), at("list01.html"), at("list02.html"),
                                                         at("list03.html"), at("list.html")}));
    files.Commit();
    EXPECT_EQ(m.Files(),
              (std::vector<std::string>{"list.css", "list.html", "list01.html", "list02.html", "list03.html"}));
    // The links were written while the pages still had temporary names, so they must already carry
    // the final ones.
    EXPECT_TRUE(Contains(m.Page("list.html"), "<a href=\"list03.html\">" + at("list03.html") + "</a>"));
}
