// mzexport-designer on the test display (Xvfb, scripts/services/xvfb sets
// MZ_TEST_DISPLAY) with the xcb platform: it starts, loads the plug-in from its build
// location, shows the palette page of the export components, and closes cleanly on the
// keyboard's Ctrl+Q typed with xdotool.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "support/run.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(DesignerOnXvfb, StartsLoadsThePluginShowsThePaletteAndQuits) {
    const char* d = std::getenv("MZ_TEST_DISPLAY");
    if (!d || !*d)
        GTEST_SKIP() << "MZ_TEST_DISPLAY is not set; scripts/test starts an X server for these tests "
                        "(scripts/services/xvfb start)";
    ASSERT_TRUE(mztest::HaveProgram("xdotool")) << "xdotool is missing: install the Debian package xdotool";
    const std::string display = d;
    // The keyboard goes to one window at a time: one program on this display at a time.
    std::string lockName = (fs::temp_directory_path() / ("mz-gui-test" + display + ".lock")).string();
    int lock = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    auto onDisplay = [&](std::chrono::seconds Limit) {
        return mztest::RunOptions()
            .WithEnv("DISPLAY", display)
            .WithEnv("QT_QPA_PLATFORM", "xcb")
            .WithEnv("WAYLAND_DISPLAY", std::nullopt)
            .WithTimeout(Limit);
    };
    mztest::Child designer(std::vector<std::string>{MZ_DESIGNER_EXE, "--verbose"}, onDisplay(120s));
    mztest::RunResult found = mztest::Run(
        {"xdotool", "search", "--sync", "--onlyvisible", "--name", "Untitled - mzexport designer"}, onDisplay(60s));
    ASSERT_EQ(found.Status, 0) << found.Out << found.Err;
    std::string window = found.Out.substr(0, found.Out.find('\n'));
    EXPECT_EQ(mztest::Run({"xdotool", "windowfocus", "--sync", window}, onDisplay(30s)).Status, 0);
    EXPECT_EQ(mztest::Run({"xdotool", "key", "ctrl+q"}, onDisplay(30s)).Status, 0);
    mztest::RunResult r = designer.Finish();
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("palette pages: Orvane Kormeld (13), Data Access (2)"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("libmzexportdesign.so"), std::string::npos) << r.Out;
    ::close(lock);
}
