// The Wayland clipboard's use of wl-copy and wl-paste, with stand-ins for the two
// programs that keep the clipboard in a file (no compositor is needed).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mzexport/platform/desktop/clipboard.h"
#include "support/files.h"

using namespace mz;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A missing file counts as 0 lines, so a program that was never started reads as no runs.
int CountLines(const fs::path& p) {
    std::ifstream in(p);
    int n = 0;
    for (std::string l; std::getline(in, l);) ++n;
    return n;
}

// Both scripts and the files they share live in Dir, which belongs to the fixture object that
// gtest builds anew for each test. "clip" is the clipboard, copy-args and paste-args get one line
// per logged run, and a test makes wl-paste fail, hang or offer other types by creating "fail",
// "hang" or "types".
struct FakeWayland : ::testing::Test {
    mztest::TempDir Dir{"wayland"};
    void SetUp() override {
        Script("wl-copy",
               "if [ \"$1\" = --clear ]; then rm -f \"$d/clip\"; exit 0; fi\n"
               "echo \"$*\" >> \"$d/copy-args\"\n"
               "cat > \"$d/clip.tmp\" && mv \"$d/clip.tmp\" \"$d/clip\"\n");
        // Listing the types exits before the log line, so paste-args shows only real reads. exec
        // puts sleep in the place of the shell, so ending the started process ends the sleep too.
        Script("wl-paste",
               "[ -f \"$d/fail\" ] && { echo 'Failed to connect to a Wayland server' >&2; exit 1; }\n"
               "[ -f \"$d/hang\" ] && exec sleep 30\n"
               "[ -f \"$d/clip\" ] || { echo 'Nothing is copied' >&2; exit 1; }\n"
               "if [ \"$1\" = --list-types ]; then\n"
               "  if [ -f \"$d/types\" ]; then cat \"$d/types\"; else echo 'text/plain;charset=utf-8'; echo TEXT; fi\n"
               "  exit 0\n"
               "fi\n"
               "echo \"$*\" >> \"$d/paste-args\"\n"
               "cat \"$d/clip\"\n");
    }
    void Script(const std::string& Name, const std::string& Body) {
        fs::path p = Dir / Name;
        std::ofstream(p) << "#!/bin/sh\nd='" << Dir.string() << "'\n" << Body;
        ::chmod(p.c_str(), 0755);
    }
    std::unique_ptr<TClipboard> Make(std::chrono::milliseconds Timeout = 10s) {
        return CreateWaylandClipboard((Dir / "wl-copy").string(), (Dir / "wl-paste").string(), Timeout);
    }
};

}  // namespace

TEST_F(FakeWayland, AppendsArePublishedInStepsAndCompletelyOnFlush) {
    auto c = Make();
    std::string all = "first\r\n";
    c->SetText(all);
    for (int i = 0; i < 1000; ++i) {
        std::string row = "row " + std::to_string(i) + " äö\r\n";
        c->AppendText(row);
        all += row;
    }
    c->Flush();
    EXPECT_EQ(mztest::ReadFile(Dir / "clip"), all);
    // Each publication at least doubles the text: a handful of runs, not a thousand.
    int runs = CountLines(Dir / "copy-args");
    // The text grows from 7 to 13,897 bytes. If it starts at 7 and at least doubles each time, at
    // most 11 publications fit, and the flush adds one more: 12, within the limit of 14.
    EXPECT_LE(runs, 14);
    EXPECT_GE(runs, 2);
    EXPECT_EQ(mztest::ReadFile(Dir / "copy-args").substr(0, 31), "--type text/plain;charset=utf-8");
    c->Flush();  // nothing new: no further run
    EXPECT_EQ(CountLines(Dir / "copy-args"), runs);
}

TEST_F(FakeWayland, ReadingBackSeesTheLastAppend) {
    auto c = Make();
    c->SetText(std::string(100, 'a'));
    c->AppendText("b");  // not yet published
    EXPECT_TRUE(c->HasText());
    // The fake wl-paste returns only what a run of wl-copy has put in the file, so reading has to
    // publish the pending "b" first.
    EXPECT_EQ(c->GetText(), std::string(100, 'a') + "b");
    EXPECT_EQ(mztest::ReadFile(Dir / "paste-args"), "--no-newline --type text\n");
}

TEST_F(FakeWayland, HoldsTextOnlyWhenATextTypeIsOffered) {
    auto c = Make();
    EXPECT_FALSE(c->HasText());  // nothing copied
    EXPECT_EQ(c->GetText(), "");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the next call looks at it.
    std::ofstream(Dir / "clip") << "\x89PNG";
    std::ofstream(Dir / "types") << "image/png\nimage/bmp\n";
    EXPECT_FALSE(c->HasText());
    std::ofstream(Dir / "types") << "image/png\nUTF8_STRING\n";
    EXPECT_TRUE(c->HasText());
    c->Clear();
    EXPECT_FALSE(fs::exists(Dir / "clip"));
}

TEST_F(FakeWayland, FailuresAreClearErrors) {
    {
        auto c = Make();
        std::ofstream(Dir / "fail") << "";
        try {
            c->HasText();
            ADD_FAILURE() << "no error";
        } catch (const EClipboardError& e) {
            EXPECT_EQ(e.Message(), (Dir / "wl-paste").string() + ": Failed to connect to a Wayland server");
        }
        fs::remove(Dir / "fail");
    }
    {
        // The script sleeps for 30 s, so an error within 5 s has to come from the 300 ms limit;
        // the rest is room for a slow machine.
        auto c = Make(300ms);
        std::ofstream(Dir / "hang") << "";
        auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(c->GetText(), EClipboardError);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    }
    {
        auto c = CreateWaylandClipboard((Dir / "no-such-wl-copy").string(), "wl-paste");
        EXPECT_THROW(c->SetText("x"), EClipboardError);
    }
}

TEST_F(FakeWayland, TheDesktopClipboardIsWaylandsWhenTheSessionIsWayland) {
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char* oldWayland = std::getenv("WAYLAND_DISPLAY");
    // setenv may invalidate the pointer from getenv, so the value is copied now. Later oldWayland
    // only tells whether the variable was set.
    std::string savedWayland = oldWayland ? oldWayland : "";
    ::setenv("PATH", (Dir.string() + ":" + oldPath).c_str(), 1);
    ::setenv("WAYLAND_DISPLAY", "wayland-test", 1);
    {
        // The object is gone before the file is checked, so the text has to be published by then
        // without a call to Flush.
        auto c = CreateDesktopClipboard();
        c->SetText("über");
    }
    ::setenv("PATH", oldPath.c_str(), 1);
    if (oldWayland)
        ::setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
    else
        ::unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(mztest::ReadFile(Dir / "clip"), "über");
}
