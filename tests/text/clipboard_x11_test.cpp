// The clipboard export and the X11 clipboard against a real X server (Xvfb, started by
// scripts/services/xvfb, which sets MZ_TEST_DISPLAY), with xclip as the independent
// reader and writer. The tests of one display take turns through a lock file, since they
// share its one clipboard.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "data/sqlitedataset.h"
#include "platform/clipboard.h"
#include "text/clipboardexport.h"

extern char** environ;

using namespace mz;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path Dir() {
    auto d = fs::temp_directory_path() / ("mz-xclip-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

// The environment of the processes the tests start: ours with these changes (an empty
// value removes the variable).
using Env = std::map<std::string, std::string>;

std::vector<std::string> EnvWith(const Env& Changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        std::string name = s.substr(0, s.find('='));
        if (!Changes.count(name)) env.push_back(s);
    }
    for (const auto& [name, value] : Changes)
        if (!value.empty()) env.push_back(name + "=" + value);
    return env;
}

struct Child {
    pid_t Pid = -1;
    fs::path Out, Err;
};

Child Start(const std::vector<std::string>& Argv, const Env& Changes, const fs::path& Input = "/dev/null") {
    static int n = 0;
    Child c;
    c.Out = Dir() / ("out" + std::to_string(++n));
    c.Err = Dir() / ("err" + std::to_string(n));
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, Input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, c.Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, c.Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args, env;
    for (const auto& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envs = EnvWith(Changes);
    for (auto& e : envs) env.push_back(e.data());
    env.push_back(nullptr);
    int rc = posix_spawnp(&c.Pid, args[0], &fa, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) throw std::runtime_error("cannot start " + Argv[0] + ": " + std::strerror(rc));
    return c;
}

struct Result {
    int Status = -1;  // -1: killed after the time limit
    std::string Out, Err;
};

// Waits at most Limit for the child; a child still running then is killed.
Result Finish(const Child& C, std::chrono::milliseconds Limit = 30s) {
    auto deadline = std::chrono::steady_clock::now() + Limit;
    int status = 0;
    Result r;
    for (;;) {
        pid_t w = ::waitpid(C.Pid, &status, WNOHANG);
        if (w == C.Pid) {
            r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(C.Pid, SIGKILL);
            ::waitpid(C.Pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    r.Out = Slurp(C.Out);
    r.Err = Slurp(C.Err);
    return r;
}

Result RunProgram(const std::vector<std::string>& Argv, const Env& Changes, const fs::path& Input = "/dev/null") {
    return Finish(Start(Argv, Changes, Input));
}

// Polls Done for at most 10 seconds: xclip -i returns before its background process has
// taken the clipboard.
template <class F>
bool WaitUntil(F&& Done) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The text an export of the sample table gives, built on the in-memory clipboard.
std::string ExpectedExport(const std::string& Table, const std::function<void(TMzClipboardExport&)>& Setup = {}) {
    TSQLiteDataSet ds;
    ds.SetDatabaseName(MZ_SAMPLE_DB);
    ds.SetTableName(Table);
    ds.Open();
    TMemoryClipboard clip;
    clip.SetText("");
    TMzClipboardExport e;
    e.SetClipboard(&clip);
    e.SetDataset(&ds);
    if (Setup) Setup(e);
    e.Execute();
    return clip.GetText();
}

class XClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("MZ_TEST_DISPLAY");
        if (!d || !*d)
            GTEST_SKIP() << "MZ_TEST_DISPLAY is not set; scripts/test starts an X server for these tests "
                            "(scripts/services/xvfb start)";
        Display = d;
        XEnv = {{"DISPLAY", Display}, {"WAYLAND_DISPLAY", ""}};
        // One test at a time on this display.
        std::string lockName = (fs::temp_directory_path() / ("mz-clipboard-test" + Display + ".lock")).string();
        Lock = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(Lock, 0) << lockName;
        auto deadline = std::chrono::steady_clock::now() + 120s;
        while (::flock(Lock, LOCK_EX | LOCK_NB) != 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the clipboard lock " << lockName << " stays taken";
            std::this_thread::sleep_for(20ms);
        }
        Clip = CreateX11Clipboard(Display);
        Clip->Clear();
    }
    void TearDown() override {
        if (Clip) Clip->Clear();
        Clip.reset();
        if (Lock >= 0) ::close(Lock);
    }

    Result Tool(std::vector<std::string> Args) {
        Args.insert(Args.begin(), {MZ_MZEXPORT_EXE, "--db", MZ_SAMPLE_DB});
        return RunProgram(Args, XEnv);
    }
    Result Xclip(std::vector<std::string> Args) {
        Args.insert(Args.begin(), {"xclip", "-selection", "clipboard"});
        return RunProgram(Args, XEnv);
    }

    std::string Display;
    Env XEnv;
    int Lock = -1;
    std::unique_ptr<TClipboard> Clip;
};

} // namespace

TEST_F(XClipboard, TheExportedTextStaysOnTheClipboardAfterTheToolExits) {
    struct Case {
        std::vector<std::string> Args;
        std::function<void(TMzClipboardExport&)> Setup;
    } cases[] = {
        {{"--table", "customers", "--format", "clipboard"}, {}},
        {{"--table", "orders", "--format", "clipboard", "--set", "ExportType=etFixed", "--set", "Title=Orders",
          "--set", "Footer+=end", "--set", "Spacing=1"},
         [](TMzClipboardExport& e) {
             e.SetExportType(TExportType::etFixed);
             e.SetTitle("Orders");
             e.Footer()->Add("end");
             e.SetSpacing(1);
         }},
    };
    for (const auto& c : cases) {
        std::string expected = ExpectedExport(c.Args[1], c.Setup);
        ASSERT_GT(expected.size(), 1000u);
        Clip->SetText("something to replace");
        Result r = Tool(c.Args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        // Read twice: the owner keeps serving.
        for (int i = 0; i < 2; ++i) {
            Result x = Xclip({"-o"});
            ASSERT_EQ(x.Status, 0) << x.Err;
            EXPECT_EQ(x.Out, expected) << c.Args[1];
        }
        if (c.Args[1] == "customers") {
            EXPECT_NE(expected.find("Müller"), std::string::npos);
            EXPECT_NE(expected.find("Zoë Lefèvre"), std::string::npos);
        }
    }
}

TEST_F(XClipboard, AnEmptyClipboardFailsWithTheMessageAndPlacesNothing) {
    Result r = Tool({"--table", "customers", "--format", "clipboard"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "mzexport: Sorry, your Clipboard has no TEXT format\n");
    EXPECT_FALSE(Clip->HasText());
    EXPECT_NE(Xclip({"-o"}).Status, 0);
}

TEST_F(XClipboard, APictureOnlyFailsWithTheMessageAndStaysOnTheClipboard) {
    fs::path png = Dir() / "picture.png";
    std::ofstream(png, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    ASSERT_EQ(Xclip({"-t", "image/png", "-i", png.string()}).Status, 0);
    ASSERT_TRUE(WaitUntil([&] { return Xclip({"-o", "-t", "TARGETS"}).Out.find("image/png") != std::string::npos; }));
    Result r = Tool({"--table", "customers", "--format", "clipboard", "--set", "ExportType=etFixed"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "mzexport: Sorry, your Clipboard has no TEXT format\n");
    Result targets = Xclip({"-o", "-t", "TARGETS"});
    EXPECT_NE(targets.Out.find("image/png"), std::string::npos) << targets.Out << targets.Err;
    EXPECT_EQ(targets.Out.find("UTF8_STRING"), std::string::npos) << targets.Out;
}

TEST_F(XClipboard, ReadersDuringTheExportSeeTheTextUpToTheLastRow) {
    // What the clipboard holds after each row, from an export to memory.
    std::vector<std::string> steps;
    TMemoryClipboard memory;
    auto capture = [&](TMzClipboardExport& e) {
        e.OnRecordExported = [&](TObject*, int) { steps.push_back(memory.GetText()); };
    };
    {
        TSQLiteDataSet ds;
        ds.SetDatabaseName(MZ_SAMPLE_DB);
        ds.SetTableName("customers");
        ds.Open();
        memory.SetText("");
        TMzClipboardExport e;
        e.SetClipboard(&memory);
        e.SetDataset(&ds);
        capture(e);
        e.Execute();
    }
    ASSERT_EQ(steps.size(), 30u);

    TSQLiteDataSet ds;
    ds.SetDatabaseName(MZ_SAMPLE_DB);
    ds.SetTableName("customers");
    ds.Open();
    Clip->SetText("before");
    TMzClipboardExport e;
    e.SetClipboard(Clip.get());
    e.SetDataset(&ds);
    fs::path other = Dir() / "other.txt";
    std::ofstream(other) << "another program's text";
    std::size_t row = 0;
    e.OnRecordExported = [&](TObject*, int) {
        // This process, every row; another program, now and then.
        EXPECT_EQ(Clip->GetText(), steps[row]) << "row " << row + 1;
        if (row == 0 || row == 14 || row == 29) {
            Result x = Xclip({"-o"});
            EXPECT_EQ(x.Out, steps[row]) << "xclip after row " << row + 1;
        }
        // Another program takes the clipboard; the next row places the whole text again.
        if (row == 9) {
            ASSERT_EQ(Xclip({"-i", other.string()}).Status, 0);
            EXPECT_TRUE(WaitUntil([&] { return Clip->GetText() == "another program's text"; }));
        }
        ++row;
    };
    e.Execute();
    EXPECT_EQ(row, 30u);
    EXPECT_EQ(Xclip({"-o"}).Out, memory.GetText());
}

TEST_F(XClipboard, TextTravelsBothWaysWithXclipAlsoInSteps) {
    // Larger than one request: the INCR protocol in both directions.
    std::string big;
    for (int i = 0; big.size() < 6'000'000; ++i) big += "Zeile " + std::to_string(i) + " – Grüße\r\n";
    Clip->SetText(big.substr(0, 100));
    for (std::size_t i = 100; i < big.size(); i += 70'000) Clip->AppendText(big.substr(i, 70'000));
    Result x = Xclip({"-o"});
    ASSERT_EQ(x.Status, 0) << x.Err;
    EXPECT_TRUE(x.Out == big) << "xclip read " << x.Out.size() << " bytes of " << big.size();

    // STRING is Latin-1; what it lacks becomes "?".
    Clip->SetText("Grüße – ok");
    EXPECT_EQ(Xclip({"-o", "-t", "STRING"}).Out, "Gr\xfc\xdf" "e ? ok");

    fs::path file = Dir() / "big.txt";
    std::ofstream(file, std::ios::binary) << big;
    ASSERT_EQ(Xclip({"-i", file.string()}).Status, 0);
    std::string got;
    EXPECT_TRUE(WaitUntil([&] { return (got = Clip->GetText()) != "Grüße – ok"; }));
    EXPECT_TRUE(got == big) << "read " << got.size() << " bytes of " << big.size();
}

TEST_F(XClipboard, AnOwnerThatDoesNotAnswerIsAnErrorNotAHang) {
    fs::path file = Dir() / "small.txt";
    std::ofstream(file) << "held";
    Child owner = Start({"xclip", "-selection", "clipboard", "-quiet", "-i", file.string()}, XEnv);
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!Clip->HasText() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(Clip->HasText());
    ::kill(owner.Pid, SIGSTOP);
    auto impatient = CreateX11Clipboard(Display, 300ms);
    auto start = std::chrono::steady_clock::now();
    try {
        impatient->HasText();
        ADD_FAILURE() << "no error";
    } catch (const EClipboardError& e) {
        EXPECT_EQ(e.Message(), "The program that holds the clipboard did not answer within 300 ms");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ::kill(owner.Pid, SIGKILL);
    Finish(owner);
}

TEST(ClipboardSession, NoDesktopSessionOrNoXServerIsAClearError) {
    struct Case {
        Env Changes;
        std::string Err;
    } cases[] = {
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
         "mzexport: No desktop session for the clipboard: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
        {{{"DISPLAY", ":9731"}, {"WAYLAND_DISPLAY", ""}}, "mzexport: Cannot open the X display \":9731\"\n"},
    };
    for (const auto& c : cases) {
        auto start = std::chrono::steady_clock::now();
        Result r = RunProgram({MZ_MZEXPORT_EXE, "--db", MZ_SAMPLE_DB, "--table", "customers", "--format", "clipboard"},
                       c.Changes);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    }
}
