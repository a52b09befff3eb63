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
    // The id of the first visible window whose title matches Pattern, waiting for it.
    std::string WaitForWindow(const std::string& Pattern) {
        std::string out = XDo({"search", "--sync", "--onlyvisible", "--name", Pattern});
        return out.substr(0, out.find('\n'));
    }

    std::string Display;
    int Lock = -1;
};

} // namespace

TEST_F(GuiOnXvfb, TypedDestinationEnterAndEscapeWriteTheWorksheet) {
    TempDir dir;
    std::string out = dir / "customers.xls";
    mztest::Child gui({MZ_MZEXPORT_GUI_EXE, "--db", MZ_SAMPLE_DB, "--table", "customers", "--set", "ShowFile=False"},
                      OnDisplay(120s));
    std::string form = WaitForWindow("^Export data");
    ASSERT_FALSE(form.empty());
    // The file edit has the focus when the form appears: type, then Enter starts the run.
    XDo({"windowfocus", "--sync", form});
    XDo({"type", "--delay", "2", out});
    XDo({"key", "Return"});
    // The records message: a real message box; Enter presses its OK button.
    std::string box = WaitForWindow("^MzExport$");
    ASSERT_FALSE(box.empty());
    XDo({"windowfocus", "--sync", box});
    XDo({"key", "Return"});
    // Back in the idle form (the focus does not return to it by itself), Escape closes it.
    XDo({"search", "--sync", "--onlyvisible", "--name", "^Export data"});
    XDo({"windowfocus", "--sync", form});
    XDo({"key", "Escape"});
    mztest::RunResult r = gui.Finish();
    EXPECT_EQ(r.Status, 0) << r.Out;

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

TEST_F(GuiOnXvfb, AnUnreadableSourceIsAOneLineErrorBeforeAnyWindow) {
    TempDir dir;
    std::string missing = dir / "missing.sqlite";
    mztest::RunResult r = mztest::Run({MZ_MZEXPORT_GUI_EXE, "--db", missing, "--table", "customers"}, OnDisplay(60s));
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1) << r.Out;
    EXPECT_EQ(r.Out.rfind("mzexport-gui: ", 0), 0u) << r.Out;
    EXPECT_NE(r.Out.find(missing), std::string::npos) << r.Out;
}
