// Clipboard export on the in-memory clipboard: the two forms with their exact texts, the
// title and header rules, the stop rules of each form, the missing-text error and the
// viewer rule.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "mzexport/data/memdataset.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/desktop/clipboard.h"
#include "mzexport/platform/desktop/shell.h"
#include "mzexport/text/clipboardexport.h"
#include "support/files.h"
#include "support/shell.h"

using namespace mz;
namespace fs = std::filesystem;

namespace {

// Every line gets its own CRLF, the last one included, so an empty string in the list stands for
// an empty line.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// "Beatrice" is longer than "Al" and than the caption, so it alone sets the column width and the
// other two lines show the padding.
std::unique_ptr<TMemoryDataSet> Names() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("NAME", TFieldType::ftString, 10);
    ds->AppendRecord({std::string("Al")});
    ds->AppendRecord({std::string("Beatrice")});
    ds->Open();
    ds->FieldByName("NAME")->SetDisplayLabel("Name");
    return ds;
}

// Captions A and B, records (1, x) and (2, y).
std::unique_ptr<TMemoryDataSet> AB() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("A", TFieldType::ftInteger);
    ds->AddFieldDef("B", TFieldType::ftString, 10);
    ds->AppendRecord({std::int64_t{1}, std::string("x")});
    ds->AppendRecord({std::int64_t{2}, std::string("y")});
    ds->Open();
    return ds;
}

// Data and Clip are declared before Export, so they are destroyed after it and the pointers it was
// given stay valid for its whole life. The handlers capture this, so a Fixture must stay where it
// was built.
struct Fixture {
    std::unique_ptr<TMemoryDataSet> Data;
    TMemoryClipboard Clip;
    TMzClipboardExport Export;
    std::vector<std::string> Events;
    // What the clipboard held when each OnRecordExported fired.
    std::vector<std::string> Seen;

    Fixture(std::unique_ptr<TMemoryDataSet> d, TExportType type) : Data(std::move(d)) {
        // An export refuses a clipboard without text, so each run needs some there first. The word
        // also shows later whether a run has replaced it.
        Clip.SetText("before");
        Export.SetClipboard(&Clip);
        Export.SetDataset(Data.get());
        Export.SetExportType(type);
        Export.OnBeginExport = [this](TObject*) { Events.push_back("begin"); };
        Export.OnEndExport = [this](TObject*) { Events.push_back("end"); };
        Export.OnStopExport = [this](TObject*) { Events.push_back("stop"); };
        Export.OnRecordExported = [this](TObject*, int n) {
            Events.push_back("exported " + std::to_string(n));
            Seen.push_back(Clip.GetText());
        };
        Export.OnRecordFetched = [this](TObject*, int n) {
            Events.push_back("fetched " + std::to_string(n));
            Seen.push_back(Clip.GetText());
        };
    }
    // Execute returns true for a stopped run as well, so a stop shows only in the events and the
    // text. Tests that expect an exception call Execute themselves.
    std::string Run() {
        EXPECT_TRUE(Export.Execute());
        return Clip.GetText();
    }
};

using Events = std::vector<std::string>;

}  // namespace

TEST(ClipboardSeparated, CaptionsRowsAndFooterWithTheClipboardFollowingEachRow) {
    Fixture f(AB(), TExportType::etSeparated);
    f.Export.Footer()->Add("end of list");
    EXPECT_EQ(f.Run(), Lines({"A,B", "1,x", "2,y", "end of list"}));
    EXPECT_EQ(f.Events, (Events{"begin", "exported 1", "exported 2", "end"}));
    // The captions wait for the first row; each event sees the text up to its row.
    EXPECT_EQ(f.Seen, (Events{Lines({"A,B", "1,x"}), Lines({"A,B", "1,x", "2,y"})}));
}

TEST(ClipboardSeparated, ValuesAreNeitherQuotedNorEscapedAndTheEventMayChangeThem) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("S", TFieldType::ftString, 20);
    ds->AddFieldDef("N", TFieldType::ftFloat);
    // The text holds the separator, quotes and a line break, and all of them pass through
    // unchanged, so this one record covers two lines of output.
    ds->AppendRecord({std::string("a;b \"q\"\r\nc"), 1234.5});
    ds->AppendRecord({std::monostate{}, std::monostate{}});
    ds->Open();
    Fixture f(std::move(ds), TExportType::etSeparated);
    f.Export.SetSeparator(';');
    f.Export.SetColHeaders(false);
    // The handler gets the text by reference and may replace it. 1234.5 comes out as "1,234.50"
    // because its text is not empty, while the null N is empty and becomes "-". The null S stays
    // empty, which gives ";-".
    f.Export.OnGetExportText = [](TObject*, TField* fld, std::string& t) {
        if (fld->FieldName() == "N" && t.empty()) t = "-";
    };
    EXPECT_EQ(f.Run(), Lines({"a;b \"q\"\r\nc;1,234.50", ";-"}));
}

// Captions normally wait for the first row. Without any row they still come out, before the
// footer, and OnEndExport fires although no record event did.
TEST(ClipboardSeparated, AnEmptyDataSetPlacesPreambleAndFooter) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("A", TFieldType::ftInteger);
    ds->Open();
    Fixture f(std::move(ds), TExportType::etSeparated);
    f.Export.Footer()->Add("none");
    EXPECT_EQ(f.Run(), Lines({"A", "none"}));
    EXPECT_EQ(f.Events, (Events{"begin", "end"}));
}

TEST(ClipboardSeparated, StartsAtTheCurrentRecordWithoutGoToFirstRecord) {
    Fixture f(AB(), TExportType::etSeparated);
    f.Export.SetGoToFirstRecord(false);
    f.Data->First();
    f.Data->Next();
    EXPECT_EQ(f.Run(), Lines({"A,B", "2,y"}));
}

TEST(ClipboardFixed, ColumnsAreRightAlignedToTheLongestTextPlusSpacing) {
    Fixture f(Names(), TExportType::etFixed);
    EXPECT_EQ(f.Run(), Lines({"      Name", "        Al", "  Beatrice"}));
    EXPECT_EQ(f.Events, (Events{"begin", "fetched 1", "fetched 2", "exported 1", "exported 2", "end"}));
    // Nothing is placed while measuring; the caption row is placed before the first row.
    EXPECT_EQ(f.Seen, (Events{"before", "before", Lines({"      Name", "        Al"}),
                              Lines({"      Name", "        Al", "  Beatrice"})}));
    // The widths can still be read after the run, one for each column: 8 characters of "Beatrice"
    // plus the default spacing of 2.
    ASSERT_EQ(f.Export.ColumnWidths().Count(), 1);
    EXPECT_EQ(f.Export.ColumnWidths().GetValue(0), 10);
}

// A column is as wide as its longest text, caption included, plus the spacing of 1. The first is 6
// + 1 = 7, for "Number" and "12,345" alike; the second is 4 + 1 = 5, from "Anna". "Zoë" takes four
// bytes in UTF-8 but counts as three characters, so it gets two blanks; counted in bytes it would
// get one and stand out of line.
TEST(ClipboardFixed, CaptionsWidenColumnsAndWidthsCountCharacters) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("HIDDEN", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 10);
    ds->AppendRecord({std::int64_t{7}, std::int64_t{1}, std::string("Zoë")});
    ds->AppendRecord({std::int64_t{12345}, std::int64_t{2}, std::string("Anna")});
    ds->Open();
    ds->FieldByName("ID")->SetDisplayLabel("Number");
    ds->FieldByName("HIDDEN")->SetVisible(false);
    Fixture f(std::move(ds), TExportType::etFixed);
    f.Export.SetSpacing(1);
    // An entry here replaces the caption of the field it names, and the blanks around the equals
    // sign are dropped. ID has no entry and shows its display label.
    f.Export.Captions()->Add("NAME = Who");
    EXPECT_EQ(f.Run(), Lines({" Number  Who", "      7  Zoë", " 12,345 Anna"}));

    f.Export.SetColHeaders(false);
    EXPECT_EQ(f.Run(), Lines({"      7  Zoë", " 12,345 Anna"}));
}

TEST(ClipboardFixed, TwoRunsInARowGiveTheSameText) {
    Fixture f(Names(), TExportType::etFixed);
    f.Export.Footer()->Add("foot");
    std::string first = f.Run();
    f.Clip.SetText("between");
    EXPECT_EQ(f.Run(), first);
    EXPECT_EQ(first, Lines({"      Name", "        Al", "  Beatrice", "foot"}));
}

TEST(ClipboardFixed, MeasuresFromTheCurrentRecordButWritesFromTheFirst) {
    Fixture f(Names(), TExportType::etFixed);
    f.Export.SetGoToFirstRecord(false);
    f.Export.SetColHeaders(false);
    f.Export.SetSpacing(0);
    f.Data->First();
    f.Data->Next();  // Beatrice
    // Only Beatrice is measured, which gives the width 8 + 0, yet both records are written: the
    // second pass goes back to the first record even though GoToFirstRecord is off.
    EXPECT_EQ(f.Run(), Lines({"      Al", "Beatrice"}));
    // The event carries the position in the data set, not a count of records read, so the first
    // fetch reports 2.
    EXPECT_EQ(f.Events, (Events{"begin", "fetched 2", "exported 1", "exported 2", "end"}));
}

// The title is followed directly by the next part, while a header is closed by an empty line, with
// or without a title. The block after the loop repeats title and header in the fixed form, where
// those lines are not padded to the column width.
TEST(ClipboardPreamble, TitleAndHeaderRules) {
    struct Case {
        std::string Title;
        std::vector<std::string> Header;
        std::string Expected;
    } cases[] = {
        {"", {}, Lines({"A,B", "1,x", "2,y"})},
        {"Report", {}, Lines({"Report", "A,B", "1,x", "2,y"})},
        {"", {"h1", "h2"}, Lines({"h1", "h2", "", "A,B", "1,x", "2,y"})},
        {"Report", {"h1"}, Lines({"Report", "h1", "", "A,B", "1,x", "2,y"})},
        // A header of one empty line is not empty text: it is followed by the empty line.
        {"", {""}, Lines({"", "", "A,B", "1,x", "2,y"})},
    };
    for (const auto& c : cases) {
        Fixture f(AB(), TExportType::etSeparated);
        f.Export.SetTitle(c.Title);
        for (const auto& h : c.Header) f.Export.Header()->Add(h);
        EXPECT_EQ(f.Run(), c.Expected) << "title '" << c.Title << "', " << c.Header.size() << " header lines";
    }
    Fixture fixed(Names(), TExportType::etFixed);
    fixed.Export.SetTitle("Names");
    fixed.Export.Header()->Add("as of today");
    EXPECT_EQ(fixed.Run(), Lines({"Names", "as of today", "", "      Name", "        Al", "  Beatrice"}));
}

// A stopped run places no footer and fires OnStopExport in place of OnEndExport. It clears the
// request when it acts on it, so the same export can run again.
TEST(ClipboardStop, SeparatedStopsAfterTheRowWithTheTextUpToIt) {
    Fixture f(AB(), TExportType::etSeparated);
    f.Export.Footer()->Add("foot");
    f.Export.Stop();  // before the run: one row, then the stop
    EXPECT_EQ(f.Run(), Lines({"A,B", "1,x"}));
    EXPECT_EQ(f.Events, (Events{"begin", "exported 1", "stop"}));
    EXPECT_FALSE(f.Export.StopRequested());

    // A stop from the event handler; the stop test follows the move to the next record.
    f.Events.clear();
    f.Export.OnRecordExported = [&](TObject*, int n) {
        // RecNo is still 1 here and 2 after the run, which fixes the order: event, move, stop
        // test.
        f.Events.push_back("exported " + std::to_string(n) + " at " + std::to_string(f.Data->RecNo()));
        f.Export.Stop();
    };
    EXPECT_EQ(f.Run(), Lines({"A,B", "1,x"}));
    EXPECT_EQ(f.Events, (Events{"begin", "exported 1 at 1", "stop"}));
    EXPECT_EQ(f.Data->RecNo(), 2);
}

// The fixed form places nothing until the records are measured, so a stop in that pass keeps even
// the title off the clipboard.
TEST(ClipboardStop, FixedStopWhileMeasuringLeavesTheClipboardAsItWas) {
    Fixture f(Names(), TExportType::etFixed);
    f.Export.SetTitle("T");
    f.Export.Stop();
    EXPECT_EQ(f.Run(), "before");
    EXPECT_EQ(f.Events, (Events{"begin", "fetched 1", "stop"}));
    EXPECT_FALSE(f.Export.StopRequested());
}

// In the fixed form only the measuring pass tests for a stop. A request made while rows are
// written stays pending and the run ends normally. The second run never gets to writing, so its
// text check sees the rows of the first.
TEST(ClipboardStop, FixedStopWhileWritingIsNotActedOnInThatRun) {
    Fixture f(Names(), TExportType::etFixed);
    f.Export.OnRecordExported = [&](TObject*, int n) {
        f.Events.push_back("exported " + std::to_string(n));
        f.Export.Stop();
    };
    EXPECT_EQ(f.Run(), Lines({"      Name", "        Al", "  Beatrice"}));
    EXPECT_EQ(f.Events, (Events{"begin", "fetched 1", "fetched 2", "exported 1", "exported 2", "end"}));
    // The request stays until a loop acts on it: the next run stops after its first record.
    EXPECT_TRUE(f.Export.StopRequested());
    f.Events.clear();
    f.Export.OnRecordExported = nullptr;
    EXPECT_EQ(f.Run(), Lines({"      Name", "        Al", "  Beatrice"}));
    EXPECT_EQ(f.Events, (Events{"begin", "fetched 1", "stop"}));
}

TEST(ClipboardErrors, NoTextOnTheClipboardRaisesBeforeAnythingFires) {
    for (bool picture : {false, true}) {
        Fixture f(AB(), TExportType::etSeparated);
        f.Clip.Clear();
        if (picture) f.Clip.SetData("image/png", "\x89PNG...");
        try {
            f.Export.Execute();
            ADD_FAILURE() << "no error";
        } catch (const EClipboardFormatError& e) {
            EXPECT_EQ(e.Message(), "Sorry, your Clipboard has no TEXT format");
        }
        EXPECT_TRUE(f.Events.empty());
        EXPECT_FALSE(f.Clip.HasText());
        EXPECT_EQ(f.Clip.Formats(), picture ? Events{"image/png"} : Events{});
        EXPECT_EQ(f.Data->RecNo(), 1);  // no record was read
    }
}

TEST(ClipboardErrors, TheDataSetChecksComeFirst) {
    TMemoryClipboard clip;
    TMzClipboardExport e;
    e.SetClipboard(&clip);
    // FileName reads "Clipboard" until Execute is called and "Dummy" afterwards, even when the run
    // fails at the data set check.
    EXPECT_EQ(e.FileName(), "Clipboard");
    // The clipboard is empty and no data set is assigned, so both checks would fail; the exception
    // tells which one ran first.
    try {
        e.Execute();
        ADD_FAILURE() << "no error";
    } catch (const EClipboardFormatError&) {
        ADD_FAILURE() << "clipboard checked before the data set";
    } catch (const Exception& x) {
        EXPECT_EQ(x.Message(), "Dataset not assigned!");
    }
    EXPECT_EQ(e.FileName(), "Dummy");
}

TEST(ClipboardErrors, AnEventHandlerErrorLeavesTheTextUpToTheLastRow) {
    Fixture f(AB(), TExportType::etSeparated);
    // The row is already on the clipboard when its event fires, so throwing at record 2 leaves
    // both rows there.
    f.Export.OnRecordExported = [](TObject*, int n) {
        if (n == 2) throw Exception("handler failed");
    };
    EXPECT_THROW(f.Export.Execute(), Exception);
    EXPECT_EQ(f.Clip.GetText(), Lines({"A,B", "1,x", "2,y"}));
    // The next run starts afresh.
    f.Export.OnRecordExported = nullptr;
    EXPECT_EQ(f.Run(), Lines({"A,B", "1,x", "2,y"}));
}

namespace {
using mztest::ShellLog;

// Changes PATH for one scope. The old value is copied before setenv, which may invalidate the
// pointer from getenv. Had keeps an unset PATH apart from an empty one, so the destructor can put
// back exactly what was there.
struct PathOverride {
    std::string Old;
    bool Had;
    explicit PathOverride(const std::string& Value) {
        const char* p = std::getenv("PATH");
        Had = p != nullptr;
        if (p) Old = p;
        ::setenv("PATH", Value.c_str(), 1);
    }
    ~PathOverride() {
        if (Had)
            ::setenv("PATH", Old.c_str(), 1);
        else
            ::unsetenv("PATH");
    }
};
}  // namespace

// The name is recognised in any of the three spellings and becomes a full path. File names are
// case-sensitive, so only the spelling CLIPBRD.EXE is found in bin; the other two fall back to
// /usr/bin.
TEST(ClipboardViewer, ClipbrdExeIsStartedFromTheSystemDirectoryOtherNamesAsGiven) {
    const fs::path bin = mztest::TestDir();
    { std::ofstream(bin / "CLIPBRD.EXE") << "#!/bin/sh\n"; }
    ::chmod((bin / "CLIPBRD.EXE").c_str(), 0755);
    PathOverride path(":relative:" + bin.string() + ":/usr/bin");

    using Argv = std::vector<std::string>;
    // Each expected entry is one argument list. With both flags set the viewer starts before lp. A
    // name with blanks and a semicolon stays one argument, and "--" marks the end of the options
    // for lp.
    struct Case {
        std::string Viewer;
        bool Show, Print;
        std::vector<Argv> Expected;
    } cases[] = {
        {"CLIPBRD.EXE", true, false, {{(bin / "CLIPBRD.EXE").string()}}},
        // Not on PATH: the system's program directory.
        {"clipbrd.exe", true, false, {{"/usr/bin/clipbrd.exe"}}},
        {"Clipbrd.exe", false, true, {{"lp", "--", "/usr/bin/Clipbrd.exe"}}},
        {"xclipboard", true, true, {{"xclipboard"}, {"lp", "--", "xclipboard"}}},
        {"my viewer; rm -rf ~", true, false, {{"my viewer; rm -rf ~"}}},
        {"xclipboard", false, false, {}},
    };
    for (const auto& c : cases) {
        ShellLog log;
        Fixture f(AB(), TExportType::etSeparated);
        f.Export.SetClipboardViewer(c.Viewer);
        f.Export.SetShowFile(c.Show);
        f.Export.SetPrintFile(c.Print);
        f.Run();
        EXPECT_EQ(log.Commands, c.Expected) << c.Viewer << " show " << c.Show << " print " << c.Print;
    }
    {
        // A stopped export starts no viewer.
        ShellLog log;
        Fixture f(AB(), TExportType::etSeparated);
        f.Export.SetShowFile(true);
        f.Export.Stop();
        f.Run();
        EXPECT_TRUE(log.Commands.empty());
    }
}

TEST(ClipboardProperties, PublishedSetAndDefaults) {
    TMzClipboardExport e;
    const TPropertyTable& t = e.PublishedProperties();
    EXPECT_EQ(t.Find("FileName"), nullptr);
    for (const char* name :
         {"ExportType",      "Separator", "Spacing",        "ClipboardViewer",  "OnRecordFetched", "Dataset",
          "Title",           "Formats",   "UserFormats",    "Header",           "Footer",          "Captions",
          "ColHeaders",      "ShowFile",  "OnBeginExport",  "OnRecordExported", "OnEndExport",     "OnStopExport",
          "OnGetExportText", "About",     "ExportedFields", "GoToFirstRecord",  "PrintFile"})
        EXPECT_NE(t.Find(name), nullptr) << name;
    EXPECT_EQ(GetPropertyByPath(e, "ExportType"), "etSeparated");
    EXPECT_EQ(GetPropertyByPath(e, "Separator"), ",");
    EXPECT_EQ(GetPropertyByPath(e, "Spacing"), "2");
    EXPECT_EQ(GetPropertyByPath(e, "ClipboardViewer"), "Clipbrd.exe");
    SetPropertyByPath(e, "ExportType", "etFixed");
    // "#9" gives the character by its code, and 9 is the tab.
    SetPropertyByPath(e, "Separator", "#9");
    SetPropertyByPath(e, "Spacing", "0");
    EXPECT_EQ(e.ExportType(), TExportType::etFixed);
    EXPECT_EQ(e.Separator(), '\t');
    EXPECT_EQ(e.Spacing(), 0);
    EXPECT_THROW(SetPropertyByPath(e, "ExportType", "etCSV"), EPropertyError);
}

// The object keeps its own copy of the text. While the picture is there GetText gives an empty
// string, but the next AppendText places the kept "ab" with "c" added, and the picture is gone.
TEST(MemoryClipboard, AppendRestoresTheWholeTextAfterAnotherProgramTookTheClipboard) {
    TMemoryClipboard c;
    EXPECT_FALSE(c.HasText());
    c.AppendText("a");  // without SetText: the same as SetText
    c.AppendText("b");
    EXPECT_EQ(c.GetText(), "ab");
    c.SetData("image/png", "png");
    EXPECT_FALSE(c.HasText());
    EXPECT_EQ(c.GetText(), "");
    c.AppendText("c");
    EXPECT_EQ(c.GetText(), "abc");
    EXPECT_EQ(c.Formats(), Events{"text/plain;charset=utf-8"});
    c.SetText("");
    EXPECT_TRUE(c.HasText());  // empty text is still text
    c.Clear();
    EXPECT_FALSE(c.HasText());
}
