// Starting programs: the lookup on PATH, file arguments that are never options, start
// failures, what a started program inherits, and running one with input and a time limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "mzexport/platform/desktop/clipboard.h"
#include "mzexport/platform/desktop/process.h"
#include "mzexport/platform/desktop/shell.h"
#include "support/files.h"
#include "support/run.h"

using namespace mz;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Sets an environment variable for the length of a scope.
class EnvOverride {
public:
    // The old value is copied before setenv runs, because the pointer from getenv may not survive
    // a change of the environment. A variable that was unset leaves FOld empty, which the
    // destructor tells apart from one set to an empty text.
    EnvOverride(const char* Name, const std::string& Value) : FName(Name) {
        if (const char* old = std::getenv(Name)) FOld = old;
        ::setenv(Name, Value.c_str(), 1);
    }
    ~EnvOverride() {
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* FName;
    std::optional<std::string> FOld;
};

// Writes Body as a shell script and returns its path. With Executable false the file gets mode
// 0644, which makes a file that exists but cannot be started.
fs::path Script(const fs::path& Dir, const std::string& Name, const std::string& Body, bool Executable = true) {
    fs::path p = Dir / Name;
    mztest::WriteFile(p, "#!/bin/sh\n" + Body);
    ::chmod(p.c_str(), Executable ? 0755 : 0644);
    return p;
}

}  // namespace

TEST(Process, FindProgramSearchesOnlyAbsoluteDirectoriesOfPath) {
    const fs::path dir = mztest::TestDir();
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "rel");
    Script(dir / "bin", "tool", "exit 0\n");
    Script(dir / "bin", "plain", "exit 0\n", false);
    Script(dir / "rel", "relonly", "exit 0\n");
    Script(dir, "here", "exit 0\n");
    // The working directory belongs to the whole process. Old is read before the change below, and
    // the destructor puts it back even when the test leaves early.
    struct Cwd {
        fs::path Old = fs::current_path();
        ~Cwd() { fs::current_path(Old); }
    } cwd;
    fs::current_path(dir);
    // The text splits into two empty entries, the relative entry rel and the absolute bin
    // directory. By convention an empty entry means the current directory, so a plain PATH search
    // would find both here and relonly.
    EnvOverride path("PATH", "::rel:" + (dir / "bin").string());
    struct Case {
        std::string Name, Found;
    } cases[] = {
        {"tool", (dir / "bin" / "tool").string()},
        {"relonly", ""},  // only in a relative PATH entry
        {"here", ""},     // only in the current directory (the empty entries)
        {"plain", ""},    // not executable
        {"missing", ""},
        {"bin/tool", "bin/tool"},  // a path is taken as it is
        {"/no/such/prog", "/no/such/prog"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FindProgram(c.Name), c.Found) << c.Name;
}

TEST(Process, FileArgumentsNeverLookLikeOptions) {
    struct Case {
        std::string In, Out;
    } cases[] = {
        {"-report.csv", "./-report.csv"}, {"--help", "./--help"},
        {"a-b.csv", "a-b.csv"},           {"dir/-x", "dir/-x"},
        {"/tmp/-x", "/tmp/-x"},           {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileArgument(c.In), c.Out) << c.In;
    // The leading dash is disarmed with ./ here, since the command has no separate marker for the
    // end of options.
    EXPECT_EQ(ShellCommandFor("open", "-report.csv"), (std::vector<std::string>{"xdg-open", "./-report.csv"}));
    EXPECT_EQ(ShellCommandFor("OPEN", "/tmp/a b"), (std::vector<std::string>{"xdg-open", "/tmp/a b"}));
}

TEST(Process, AProgramThatCannotBeStartedIsAnErrorNamingIt) {
    const fs::path dir = mztest::TestDir();
    Script(dir, "not-executable", "exit 0\n", false);
    // PATH holds nothing but the test directory, so the shell verbs at the end fail even on a
    // machine that has the desktop programs installed.
    EnvOverride path("PATH", dir.string());
    struct Case {
        std::vector<std::string> Argv;
        std::string Message;
    } cases[] = {
        {{"no-such-program"}, "Cannot start no-such-program: no such program on PATH"},
        {{"not-executable"}, "Cannot start not-executable: no such program on PATH"},
        {{(dir / "not-executable").string()},
         "Cannot start " + (dir / "not-executable").string() + ": Permission denied"},
        {{"/no/such/dir/prog", "x"}, "Cannot start /no/such/dir/prog: No such file or directory"},
        {{""}, "Cannot start a program without a name"},
        {{}, "Cannot start a program without a name"},
    };
    // A bare name fails in the PATH lookup, which has its own wording. A name with a slash skips
    // the lookup, so its message ends in the system's error text instead. An empty name and an
    // empty argument list share one message.
    for (const auto& c : cases) {
        try {
            Spawn(c.Argv);
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const EProcessError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    // The shell verbs report it too; the recording hook sees the command instead.
    EXPECT_THROW(ShellExecute("open", "x.csv"), EProcessError);
    EXPECT_THROW(ShellExecute("", "no-such-viewer"), EProcessError);
}

TEST(Process, ShellVerbsStartTheDesktopProgramDetachedWithNothingInherited) {
    const fs::path dir = mztest::TestDir();
    // The stand-in records its arguments, its session, its open descriptors, its ignored
    // signals and its standard input.
    Script(dir, "xdg-open",
           "d=$(dirname \"$0\")\n"
           "{ for a in \"$@\"; do echo \"arg $a\"; done\n"
           "  echo \"sid $(cut -d' ' -f6 /proc/$$/stat) pid $$\"\n"
           "  echo \"fds $(ls /proc/$$/fd | tr '\\n' ' ')\"\n"
           "  grep SigIgn /proc/$$/status\n"
           "  cat; echo \"end of input\"\n"
           "} > \"$d/seen.tmp\"\n"
           "mv \"$d/seen.tmp\" \"$d/seen\"\n");
    EnvOverride path("PATH", dir.string() + ":/usr/bin:/bin");
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    // Without close-on-exec, at numbers no shell uses for itself: they must not reach the program.
    ASSERT_EQ(::dup2(pipe[0], 100), 100);
    ASSERT_EQ(::dup2(pipe[1], 101), 101);
    // An ignored signal stays ignored across exec, unlike a handler, so the child inherits this
    // unless the launcher resets it.
    auto old = ::signal(SIGUSR1, SIG_IGN);
    ShellExecute("open", "-report.csv");
    ::signal(SIGUSR1, old);
    // The descriptors are closed only after the start, since they have to be open at that moment
    // for the check to mean something.
    for (int fd : {pipe[0], pipe[1], 100, 101}) ::close(fd);
    // The program is detached, so there is nothing to wait on but its output. The script writes
    // seen.tmp and renames it, so seen is complete as soon as it exists.
    ASSERT_TRUE(mztest::WaitUntil([&] { return fs::exists(dir / "seen"); }));
    std::string seen = mztest::ReadFile(dir / "seen");
    EXPECT_NE(seen.find("arg ./-report.csv\nsid "), std::string::npos) << seen;
    // The script prints field 6 of its stat entry, the session id, beside its process id. The two
    // are equal only for the leader of a session.
    auto sid = seen.substr(seen.find("sid ") + 4);
    EXPECT_EQ(sid.substr(0, sid.find(' ')), sid.substr(sid.find("pid ") + 4, sid.find('\n') - sid.find("pid ") - 4))
        << "a session of its own: " << seen;
    // The space added at the end lets the searches below match whole numbers between spaces, so
    // that 1001 would not count as 100, wherever the number stands in the list.
    std::string fds = seen.substr(seen.find("fds "), seen.find('\n', seen.find("fds ")) - seen.find("fds ")) + " ";
    EXPECT_EQ(fds.find(" 100 "), std::string::npos) << "no descriptor of the caller: " << fds;
    EXPECT_EQ(fds.find(" 101 "), std::string::npos) << "no descriptor of the caller: " << fds;
    // SIGUSR1, ignored by the caller, has its default action again.
    auto ign = seen.find("SigIgn:\t");
    ASSERT_NE(ign, std::string::npos) << seen;
    // The label with its tab is 8 characters long and 16 hexadecimal digits follow. Signal n is
    // bit n - 1 of the mask; where SIGUSR1 is 10, that is bit 9, or 0x200.
    unsigned long long ignored = std::stoull(seen.substr(ign + 8, 16), nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGUSR1 - 1)), 0u) << seen;
    EXPECT_NE(seen.find("\nend of input\n"), std::string::npos) << "standard input at its end (/dev/null): " << seen;
}

TEST(Process, RunProgramFeedsInputAndCollectsBothStreams) {
    TProgramResult r = RunProgram({"sh", "-c", "tr a-z A-Z; echo oops >&2; exit 3"}, "hello\n", 10s);
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Out, "HELLO\n");
    EXPECT_EQ(r.Err, "oops\n");

    // Large input and output pass without a deadlock.
    std::string big(3 << 20, 'x');
    // 3 MiB is far more than a pipe buffers. Writing all the input before reading any output would
    // block both sides, as cat stops reading once its own output is full.
    r = RunProgram({"cat"}, big, 20s);
    EXPECT_EQ(r.Status, 0);
    EXPECT_TRUE(r.Out == big) << r.Out.size();

    // A program that ends without reading its input is no error for the caller.
    r = RunProgram({"true"}, big, 10s);
    // The write meets a pipe without a reader here, and neither SIGPIPE nor the failed write may
    // reach the caller.
    EXPECT_EQ(r.Status, 0);

    // A signal that ended it.
    r = RunProgram({"sh", "-c", "kill -9 $$"}, {}, 10s);
    // An exit status lies between 0 and 255, so -1 cannot be mistaken for one.
    EXPECT_EQ(r.Status, -1);
}

TEST(Process, RunProgramEndsAProgramThatOverrunsItsTime) {
    auto start = std::chrono::steady_clock::now();
    try {
        RunProgram({"sleep", "30"}, {}, 200ms);
        ADD_FAILURE() << "no error";
    } catch (const EProcessError& e) {
        EXPECT_EQ(e.Message(), "sleep did not finish within 200 ms");
    }
    // The bound is loose enough for a slow machine, yet far below the 30 seconds of sleep, so it
    // holds only if the program was ended and not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(Process, TheClipboardOwnerProgramIsFoundBesideTheLibraryOrWhereTheEnvironmentSays) {
    ::unsetenv("MZEXPORT_CLIPBOARD_OWNER");
    EXPECT_EQ(ClipboardOwnerProgram(), MZ_BINARY_DIR "/runtime/mzexport-clipboard-owner");
    {
        EnvOverride owner("MZEXPORT_CLIPBOARD_OWNER", "/somewhere/else/owner");
        // The second call sees the new value, so the variable must be read on each call and not
        // remembered from the first.
        EXPECT_EQ(ClipboardOwnerProgram(), "/somewhere/else/owner");
    }
}
