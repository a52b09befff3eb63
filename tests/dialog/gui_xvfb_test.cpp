// mzexport-gui on the test display (Xvfb, scripts/services/xvfb sets MZ_TEST_DISPLAY) with
// the xcb platform, driven by real keyboard input through xdotool: the destination typed
// into the focused file edit, Enter to start, Enter to answer the records message, Escape
// to close. The written worksheet is read back with xlrd.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "dialog_support.h"
#include "support/readers.h"
#include "support/run.h"

using namespace dialogtest;
using namespace std::chrono_literals;

namespace {

class GuiOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("MZ_TEST_DISPLAY");
        if (!d || !*d)
            GTEST_SKIP() << "MZ_TEST_DISPLAY is not set; scripts/test starts an X server for these tests "
                            "(scripts/services/xvfb start)";
        Display = d;
        ASSERT_TRUE(mztest::HaveProgram("xdotool")) << "xdotool is missing: install the Debian package xdotool";
        // The keyboard goes to one window at a time: one program on this display at a time.
        std::string lockName = (fs::temp_directory_path() / ("mz-gui-test" + Display + ".lock")).string();
        Lock = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(Lock, 0) << lockName;
        ASSERT_EQ(::flock(Lock, LOCK_EX), 0);
    }
    void TearDown() override {
        if (Lock >= 0) ::close(Lock);
    }

    // The program's environment: the test display with the xcb platform.
    mztest::RunOptions OnDisplay(std::chrono::seconds Limit) const {
        return mztest::RunOptions()
            .WithEnv("DISPLAY", Display)
            .WithEnv("QT_QPA_PLATFORM", "xcb")
            .WithEnv("WAYLAND_DISPLAY", std::nullopt)
            .WithTimeout(Limit)
            .Merged();
    }
    // Runs xdotool on the display; returns its standard output.
    std::string XDo(const std::vector<std::string>& Args) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), Args.begin(), Args.end());
        mztest::RunResult r = mztest::Run(argv, OnDisplay(30s));
        std::string line;
        for (const auto& a : Args) line += " " + a;
        EXPECT_EQ(r.Status, 0) << "xdotool" << line << ":\n" << r.Out;
        return r.Out;
    }
    // The id of the first visible window whose title matches Pattern, waiting for it. The
    // search is repeated rather than left to xdotool's --sync: a window that closes while
    // xdotool reads its attributes (a message box going away) ends that search with BadWindow.
    std::string WaitForWindow(const std::string& Pattern) {
        std::string found;
        bool seen = mztest::WaitUntil(
            [&] {
                mztest::RunResult r =
                    mztest::Run({"xdotool", "search", "--onlyvisible", "--name", Pattern}, OnDisplay(30s));
                if (r.Status != 0) return false;
                // Only a line of digits is a window id: X error reports share the merged output.
                std::istringstream ids(r.Out);
                for (std::string id; std::getline(ids, id);)
                    if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos) {
                        found = id;
                        return true;
                    }
                return false;
            },
            60s);
        EXPECT_TRUE(seen) << "no visible window titled " << Pattern;
        return found;
    }
    // Gives Window the keyboard focus and waits until the server reports it there: a key sent
    // before a new message box holds the focus reaches the form behind it (where Enter starts
    // another run).
    void FocusOn(const std::string& Window) {
        bool focused = mztest::WaitUntil(
            [&] {
                mztest::Run({"xdotool", "windowfocus", "--sync", Window}, OnDisplay(30s));
                mztest::RunResult r = mztest::Run({"xdotool", "getwindowfocus"}, OnDisplay(30s));
                return r.Status == 0 && r.Out.substr(0, r.Out.find('\n')) == Window;
            },
            30s);
        EXPECT_TRUE(focused) << "window " << Window << " never took the keyboard focus";
    }
    // The same for a window other than Gone (a box of the same title that is closing).
    std::string WaitForAnotherWindow(const std::string& Pattern, const std::string& Gone) {
        std::string found;
        mztest::WaitUntil(
            [&] {
                mztest::RunResult r =
                    mztest::Run({"xdotool", "search", "--onlyvisible", "--name", Pattern}, OnDisplay(30s));
                std::istringstream ids(r.Out);
                for (std::string id; std::getline(ids, id);)
                    if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos && id != Gone)
                        found = id;
                return !found.empty();
            },
            30s);
        return found;
    }

    // Enter presses the OK button of the records message; back in the idle form (the focus
    // does not return to it by itself), Escape closes it and the program ends.
    void AnswerAndClose(mztest::Child& Gui, const std::string& Message, const std::string& Form) {
        FocusOn(Message);
        XDo({"key", "Return"});
        WaitForWindow("^Export data");
        FocusOn(Form);
        XDo({"key", "Escape"});
        mztest::RunResult r = Gui.Finish();
        EXPECT_EQ(r.Status, 0) << r.Out;
    }

    std::string Display;
    int Lock = -1;
};

}  // namespace

TEST_F(GuiOnXvfb, TypedDestinationEnterAndEscapeWriteTheWorksheet) {
    TempDir dir;
    std::string out = dir / "customers.xls";
    mztest::Child gui({MZ_MZEXPORT_GUI_EXE, "--db", MZ_SAMPLE_DB, "--table", "customers", "--set", "ShowFile=False"},
                      OnDisplay(120s));
    std::string form = WaitForWindow("^Export data");
    ASSERT_FALSE(form.empty());
    // The file edit has the focus when the form appears: type, then Enter starts the run.
    FocusOn(form);
    XDo({"type", "--delay", "2", out});
    XDo({"key", "Return"});
    // The records message: a real message box.
    std::string box = WaitForWindow("^MzExport$");
    ASSERT_FALSE(box.empty());
    AnswerAndClose(gui, box, form);

    ASSERT_TRUE(mztest::HavePythonModule("xlrd", "python3-xlrd"));
    auto read = mztest::Python({"-c",
                                "import sys, xlrd\n"
                                "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                "print(s.nrows)\n"
                                "print(s.cell_value(0, 1))\n"
                                "print(s.cell_value(1, 1))\n"
                                "print(s.cell_value(2, 1))\n",
                                out});
    ASSERT_EQ(read.Status, 0) << read.Out << read.Err;
    // The caption row and the 30 customers; the names as they stand in the database.
    EXPECT_EQ(read.Out, "31\nname\nAnna Müller\nZoë Lefèvre\n");
}

TEST_F(GuiOnXvfb, EscapeDuringARunAsksAndAltYStopsIt) {
    TempDir dir;
    std::string out = dir / "rows.csv";
    // Enough rows that the run is still going when the keys arrive.
    const char* query =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000000) "
        "SELECT i AS id, 'row ' || i AS name FROM n";
    mztest::Child gui({MZ_MZEXPORT_GUI_EXE, "--db", MZ_SAMPLE_DB, "--query", query, "--set", "ShowFile=False", "--set",
                       "AllowedExports=[aeCSV]", "--set", "FileName=" + out},
                      OnDisplay(300s));
    std::string form = WaitForWindow("^Export data");
    ASSERT_FALSE(form.empty());
    FocusOn(form);
    XDo({"key", "Return"});
    // Running: the caption says so; Escape asks before it stops anything.
    WaitForWindow("^Exporting data");
    XDo({"key", "Escape"});
    std::string question = WaitForWindow("^MzExport$");
    ASSERT_FALSE(question.empty());
    FocusOn(question);
    XDo({"key", "alt+y"});
    // The stopped run ends with the records message (the form still says it is running);
    // once it is answered, the idle form closes on Escape.
    std::string message = WaitForAnotherWindow("^MzExport$", question);
    ASSERT_FALSE(message.empty());
    AnswerAndClose(gui, message, form);

    // A valid CSV file of the rows written before the stop: fewer than all, each complete.
    auto read = mztest::Python({"-c",
                                "import csv, sys\n"
                                "rows = list(csv.reader(open(sys.argv[1], newline=''), delimiter=';'))\n"
                                "assert rows[0] == ['id', 'name'], rows[0]\n"
                                "for k, row in enumerate(rows[1:], 1):\n"
                                "    assert row == [str(k), 'row %d' % k], (k, row)\n"
                                "print(len(rows) - 1)\n",
                                out});
    ASSERT_EQ(read.Status, 0) << read.Out << read.Err;
    long rows = std::stol(read.Out);
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 20000000);
}

TEST_F(GuiOnXvfb, AnUnreadableSourceIsAOneLineErrorBeforeAnyWindow) {
    TempDir dir;
    std::string missing = dir / "missing.sqlite";
    mztest::RunResult r = mztest::Run({MZ_MZEXPORT_GUI_EXE, "--db", missing, "--table", "customers"}, OnDisplay(60s));
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1) << r.Out;
    EXPECT_EQ(r.Out.rfind("mzexport-gui: ", 0), 0u) << r.Out;
    EXPECT_NE(r.Out.find(missing), std::string::npos) << r.Out;
}

// No display needed: the program lists its properties before any window. It offers all
// sixteen kinds by default while the component's declared default stays the thirteen.
TEST(GuiTool, OffersEverySixteenKindsByDefault) {
    mztest::RunResult r = mztest::Run({MZ_MZEXPORT_GUI_EXE, "--list-properties"}, mztest::RunOptions().Merged());
    ASSERT_EQ(r.Status, 0) << r.Out;
    std::istringstream lines(r.Out);
    std::string line;
    while (std::getline(lines, line) && line.rfind("  AllowedExports :", 0) != 0) {}
    ASSERT_FALSE(line.empty()) << r.Out;
    const std::string classic =
        "aeExcel,aeWord,aeRTF,aeHTML,aeText,aeXML,aeDBF,aeCSV,aeDIFF,aeSylk,aeLaTeX,aeSQL,aeClipboard";
    EXPECT_NE(line.find("default [" + classic + "]"), std::string::npos) << line;
    EXPECT_NE(line.find("= [" + classic + ",aeXLSX,aeJSON,aeMarkdown]"), std::string::npos) << line;
}
