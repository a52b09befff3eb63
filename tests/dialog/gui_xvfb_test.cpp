// mzexport-gui on the test display (Xvfb, scripts/services/xvfb sets MZ_TEST_DISPLAY) with
// the xcb platform, driven by real keyboard input through xdotool: the destination typed
// into the focused file edit, Enter to start, Enter to answer the records message, Escape
// to close. The written worksheet is read back with xlrd.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "dialog_support.h"
#include "support/readers.h"

extern char** environ;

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
        ASSERT_TRUE(readers::HaveProgram("xdotool")) << "xdotool is missing: install the Debian package xdotool";
        // The keyboard goes to one window at a time: one program on this display at a time.
        std::string lockName = (fs::temp_directory_path() / ("mz-gui-test" + Display + ".lock")).string();
        Lock = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(Lock, 0) << lockName;
        ASSERT_EQ(::flock(Lock, LOCK_EX), 0);
    }
    void TearDown() override {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
        if (Lock >= 0) ::close(Lock);
    }

    // Starts mzexport-gui with Args on the display.
    void Start(const std::vector<std::string>& Args) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0)
                continue;
            env.push_back(v);
        }
        env.push_back("DISPLAY=" + Display);
        env.push_back("QT_QPA_PLATFORM=xcb");
        std::vector<std::string> argv = {MZ_MZEXPORT_GUI_EXE};
        argv.insert(argv.end(), Args.begin(), Args.end());
        auto pointers = [](std::vector<std::string>& v) {
            std::vector<char*> p;
            for (auto& s : v) p.push_back(s.data());
            p.push_back(nullptr);
            return p;
        };
        auto a = pointers(argv), e = pointers(env);
        ASSERT_EQ(::posix_spawn(&Pid, a[0], nullptr, nullptr, a.data(), e.data()), 0);
    }

    // Runs xdotool with the display; returns its standard output.
    std::string XDo(const std::string& Args) {
        auto r = readers::Run("DISPLAY=" + readers::ShellQuote(Display) + " timeout 30 xdotool " + Args);
        EXPECT_EQ(r.Status, 0) << "xdotool " << Args << ":\n" << r.Out;
        return r.Out;
    }
    // The id of the first visible window whose title matches Pattern, waiting for it.
    std::string WaitForWindow(const std::string& Pattern) {
        std::string out = XDo("search --sync --onlyvisible --name " + readers::ShellQuote(Pattern));
        return out.substr(0, out.find('\n'));
    }
    // The exit status of the program, waiting at most Limit; -1 when it is still running.
    int WaitForExit(std::chrono::seconds Limit) {
        auto end = std::chrono::steady_clock::now() + Limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            pid_t r = ::waitpid(Pid, &status, WNOHANG);
            if (r == Pid) {
                Pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }

    std::string Display;
    int Lock = -1;
    pid_t Pid = -1;
};

} // namespace

TEST_F(GuiOnXvfb, TypedDestinationEnterAndEscapeWriteTheWorksheet) {
    TTempDir dir;
    std::string out = dir / "customers.xls";
    Start({"--db", MZ_SAMPLE_DB, "--table", "customers", "--set", "ShowFile=False"});
    std::string form = WaitForWindow("^Export data");
    ASSERT_FALSE(form.empty());
    // The file edit has the focus when the form appears: type, then Enter starts the run.
    XDo("windowfocus --sync " + form);
    XDo("type --delay 2 " + readers::ShellQuote(out));
    XDo("key Return");
    // The records message: a real message box; Enter presses its OK button.
    std::string box = WaitForWindow("^MzExport$");
    ASSERT_FALSE(box.empty());
    XDo("windowfocus --sync " + box);
    XDo("key Return");
    // Back in the idle form (the focus returns to it), Escape closes it.
    XDo("search --sync --onlyvisible --name '^Export data'");
    XDo("windowfocus --sync " + form);
    XDo("key Escape");
    EXPECT_EQ(WaitForExit(30s), 0) << "mzexport-gui did not close on Escape";

    ASSERT_TRUE(readers::HavePythonModule("xlrd", "python3-xlrd"));
    fs::path script = dir.Path / "read.py";
    std::ofstream(script) << "import sys, xlrd\n"
                             "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                             "print(s.nrows)\n"
                             "print(s.cell_value(0, 1))\n"
                             "print(s.cell_value(1, 1))\n"
                             "print(s.cell_value(2, 1))\n";
    auto r = readers::Python(script, {out});
    ASSERT_EQ(r.Status, 0) << r.Out;
    // The caption row and the 30 customers; the names as they stand in the database.
    EXPECT_EQ(r.Out, "31\nname\nAnna Müller\nZoë Lefèvre\n");
}

TEST_F(GuiOnXvfb, AnUnreadableSourceIsAOneLineErrorBeforeAnyWindow) {
    TTempDir dir;
    std::string missing = dir / "missing.sqlite";
    auto r = readers::Run("DISPLAY=" + readers::ShellQuote(Display) + " QT_QPA_PLATFORM=xcb timeout 60 " +
                          readers::ShellQuote(MZ_MZEXPORT_GUI_EXE) + " --db " + readers::ShellQuote(missing) +
                          " --table customers");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1) << r.Out;
    EXPECT_EQ(r.Out.rfind("mzexport-gui: ", 0), 0u) << r.Out;
    EXPECT_NE(r.Out.find(missing), std::string::npos) << r.Out;
}
