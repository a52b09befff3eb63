// The clipboard export and the X11 clipboard against a real X server (Xvfb, started by
// scripts/services/xvfb, which sets MZ_TEST_DISPLAY), with xclip as the independent
// reader and writer. The tests of one display take turns through a lock file, since they
// share its one clipboard.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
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

#include "mzexport/data/sqlitedataset.h"
#include "mzexport/platform/desktop/clipboard.h"
#include "mzexport/text/clipboardexport.h"
#include "support/files.h"
#include "support/run.h"

using namespace mz;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path Dir() { return mztest::TestDir(); }

using mztest::RunResult;

// The environment of the processes the tests start: ours with these changes (an empty
// value removes the variable).
using Env = std::map<std::string, std::string>;

// The limit of 30 s keeps a program that hangs from blocking the test run; a caller can replace it
// on the result.
mztest::RunOptions WithEnv(const Env& Changes) {
    mztest::RunOptions o;
    o.WithTimeout(std::chrono::seconds(30));
    for (const auto& [name, value] : Changes)
        o.WithEnv(name, value.empty() ? std::nullopt : std::optional<std::string>(value));
    return o;
}

RunResult RunProgram(const std::vector<std::string>& Argv, const Env& Changes) {
    return mztest::Run(Argv, WithEnv(Changes));
}

// The text an export of the sample table gives, built on the in-memory clipboard.
std::string ExpectedExport(const std::string& Table, const std::function<void(TMzClipboardExport&)>& Setup = {}) {
    TSQLiteDataSet ds;
    ds.SetDatabaseName(MZ_SAMPLE_DB);
    ds.SetTableName(Table);
    ds.Open();
    TMemoryClipboard clip;
    // Empty text still counts as text, so the export accepts this clipboard.
    clip.SetText("");
    TMzClipboardExport e;
    e.SetClipboard(&clip);
    e.SetDataset(&ds);
    if (Setup) Setup(e);
    e.Execute();
    return clip.GetText();
}

// A test holds the lock of its display from SetUp to TearDown and both starts with and leaves an
// empty clipboard. gtest calls TearDown after a skip or a failure in SetUp too, so Clip may be
// null and Lock still -1 there.
class XClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("MZ_TEST_DISPLAY");
        if (!d || !*d)
            GTEST_SKIP() << "MZ_TEST_DISPLAY is not set; scripts/test starts an X server for these tests "
                            "(scripts/services/xvfb start)";
        Display = d;
        // The empty value removes WAYLAND_DISPLAY, so a tool started from a Wayland session still
        // works on the X display.
        XEnv = {{"DISPLAY", Display}, {"WAYLAND_DISPLAY", ""}};
        // One test at a time on this display.
        std::string lockName = (fs::temp_directory_path() / ("mz-clipboard-test" + Display + ".lock")).string();
        // A flock belongs to the open file, so a child that inherited the descriptor would keep
        // the lock after TearDown closes it here. O_CLOEXEC prevents that, which matters because a
        // clipboard owner can outlive the program that started it.
        Lock = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(Lock, 0) << lockName;
        auto deadline = std::chrono::steady_clock::now() + 120s;
        // Trying without blocking gives the wait a deadline, which a blocking flock would not
        // have. The system drops the lock when its holder ends, even after a crash.
        while (::flock(Lock, LOCK_EX | LOCK_NB) != 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the clipboard lock " << lockName << " stays taken";
            std::this_thread::sleep_for(20ms);
        }
        Clip = CreateX11Clipboard(Display);
        Clip->Clear();
    }
    void TearDown() override {
        // The clipboard is emptied while the lock is still held; once it is closed, another test
        // may use the clipboard at once.
        if (Clip) Clip->Clear();
        Clip.reset();
        if (Lock >= 0) ::close(Lock);
    }

    RunResult Tool(std::vector<std::string> Args) {
        Args.insert(Args.begin(), {MZ_MZEXPORT_EXE, "--db", MZ_SAMPLE_DB});
        return RunProgram(Args, XEnv);
    }
    RunResult Xclip(std::vector<std::string> Args) {
        Args.insert(Args.begin(), {"xclip", "-selection", "clipboard"});
        return RunProgram(Args, XEnv);
    }

    std::string Display;
    Env XEnv;
    int Lock = -1;
    std::unique_ptr<TClipboard> Clip;
};

}  // namespace

TEST_F(XClipboard, TheExportedTextStaysOnTheClipboardAfterTheToolExits) {
    struct Case {
        std::vector<std::string> Args;
        std::function<void(TMzClipboardExport&)> Setup;
    } cases[] = {
        {{"--table", "customers", "--format", "clipboard"}, {}},
        {{"--table", "orders", "--format", "clipboard", "--set", "ExportType=etFixed", "--set", "Title=Orders", "--set",
          "Footer+=end", "--set", "Spacing=1"},
         [](TMzClipboardExport& e) {
             e.SetExportType(TExportType::etFixed);
             e.SetTitle("Orders");
             e.Footer()->Add("end");
             e.SetSpacing(1);
         }},
    };
    for (const auto& c : cases) {
        // Args[1] is the table name. Setup makes the same settings as the --set options, so both
        // exports have to agree byte for byte.
        std::string expected = ExpectedExport(c.Args[1], c.Setup);
        ASSERT_GT(expected.size(), 1000u);
        // The tool refuses a clipboard without text, and SetUp has just emptied this one.
        Clip->SetText("something to replace");
        RunResult r = Tool(c.Args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        // Read twice: the owner keeps serving.
        for (int i = 0; i < 2; ++i) {
            RunResult x = Xclip({"-o"});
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
    RunResult r = Tool({"--table", "customers", "--format", "clipboard"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "mzexport: Sorry, your Clipboard has no TEXT format\n");
    EXPECT_FALSE(Clip->HasText());
    EXPECT_NE(Xclip({"-o"}).Status, 0);
}

TEST_F(XClipboard, APictureOnlyFailsWithTheMessageAndStaysOnTheClipboard) {
    fs::path png = Dir() / "picture.png";
    // The length is given because the literal holds zero bytes and would otherwise end at the
    // first of them, after 8 of its 16 bytes.
    std::ofstream(png, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    ASSERT_EQ(Xclip({"-t", "image/png", "-i", png.string()}).Status, 0);
    // xclip serves the selection from a background process, so its return alone does not show that
    // the picture is on offer yet.
    ASSERT_TRUE(mztest::WaitUntil([&] {
        return Xclip({"-o", "-t", "TARGETS"}).Out.find("image/png") != std::string::npos;
    }));
    RunResult r = Tool({"--table", "customers", "--format", "clipboard", "--set", "ExportType=etFixed"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "mzexport: Sorry, your Clipboard has no TEXT format\n");
    RunResult targets = Xclip({"-o", "-t", "TARGETS"});
    EXPECT_NE(targets.Out.find("image/png"), std::string::npos) << targets.Out << targets.Err;
    EXPECT_EQ(targets.Out.find("UTF8_STRING"), std::string::npos) << targets.Out;
}

TEST_F(XClipboard, ReadersDuringTheExportSeeTheTextUpToTheLastRow) {
    // What the clipboard holds after each row, from an export to memory.
    std::vector<std::string> steps;
    // Declared outside the block below because the handler refers to it and the last check of the
    // test still reads its final text.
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
    // Raised at the end of the handler, so steps[row] is the text after the current row: index 0
    // for the first, 29 for the last of 30.
    std::size_t row = 0;
    e.OnRecordExported = [&](TObject*, int) {
        // This process, every row; another program, now and then.
        EXPECT_EQ(Clip->GetText(), steps[row]) << "row " << row + 1;
        if (row == 0 || row == 14 || row == 29) {
            RunResult x = Xclip({"-o"});
            EXPECT_EQ(x.Out, steps[row]) << "xclip after row " << row + 1;
        }
        // Another program takes the clipboard; the next row places the whole text again.
        if (row == 9) {
            // This happens after row 10, so the check in the next event shows that a single append
            // brings back all eleven rows. The wait makes sure that this process sees the other
            // text before the export goes on.
            ASSERT_EQ(Xclip({"-i", other.string()}).Status, 0);
            EXPECT_TRUE(mztest::WaitUntil([&] { return Clip->GetText() == "another program's text"; }));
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
    // After the first 100 bytes the rest follows in 86 appends. The cuts count bytes and may fall
    // inside a character such as "ß", so the pieces have to be joined as they are, without
    // checking or converting each one by itself.
    for (std::size_t i = 100; i < big.size(); i += 70'000) Clip->AppendText(big.substr(i, 70'000));
    RunResult x = Xclip({"-o"});
    ASSERT_EQ(x.Status, 0) << x.Err;
    EXPECT_TRUE(x.Out == big) << "xclip read " << x.Out.size() << " bytes of " << big.size();

    // STRING is Latin-1; what it lacks becomes "?".
    Clip->SetText("Grüße – ok");
    // In Latin-1 "ü" and "ß" are the single bytes fc and df, and the dash does not exist. The
    // literal is split because "e" is a hex digit and would be read as part of the escape before
    // it.
    EXPECT_EQ(Xclip({"-o", "-t", "STRING"}).Out,
              "Gr\xfc\xdf"
              "e ? ok");

    fs::path file = Dir() / "big.txt";
    std::ofstream(file, std::ios::binary) << big;
    ASSERT_EQ(Xclip({"-i", file.string()}).Status, 0);
    std::string got;
    EXPECT_TRUE(mztest::WaitUntil([&] { return (got = Clip->GetText()) != "Grüße – ok"; }));
    EXPECT_TRUE(got == big) << "read " << got.size() << " bytes of " << big.size();
}

TEST_F(XClipboard, AnOwnerThatDoesNotAnswerIsAnErrorNotAHang) {
    fs::path file = Dir() / "small.txt";
    std::ofstream(file) << "held";
    // With -quiet xclip stays in the foreground, so owner.Pid() is the process that serves the
    // text and the one SIGSTOP halts. A halted process still owns the selection but answers no
    // request.
    mztest::Child owner({"xclip", "-selection", "clipboard", "-quiet", "-i", file.string()}, WithEnv(XEnv));
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!Clip->HasText() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(Clip->HasText());
    ::kill(owner.Pid(), SIGSTOP);
    auto impatient = CreateX11Clipboard(Display, 300ms);
    auto start = std::chrono::steady_clock::now();
    try {
        impatient->HasText();
        ADD_FAILURE() << "no error";
    } catch (const EClipboardError& e) {
        EXPECT_EQ(e.Message(), "The program that holds the clipboard did not answer within 300 ms");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ::kill(owner.Pid(), SIGKILL);
    // SIGKILL also ends a halted process, so there is an exit for Finish to collect.
    owner.Finish();
}

TEST_F(XClipboard, TheOwnerProgramHoldsNoneOfTheCallersFiles) {
    // A command substitution waits for the end of its pipe: the owner that keeps serving
    // the text must not hold it open.
    Clip->SetText("before");
    // bash takes the first argument after the script as $0 and the next as $1, so the paths need
    // no quoting inside it. If the owner held the pipe, the substitution would not end and the run
    // would hit the 20 s limit. "[] 0" means no output and status 0.
    RunResult r =
        mztest::Run({"bash", "-c",
                     "out=$(\"$0\" --db \"$1\" --table customers --format clipboard --set ExportedFields+=id); "
                     "status=$?; echo \"[$out] $status\"",
                     MZ_MZEXPORT_EXE, MZ_SAMPLE_DB},
                    WithEnv(XEnv).WithTimeout(std::chrono::seconds(20)));
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "[] 0\n") << r.Err;
    // The caption and the first row take 2 + 2 + 1 + 2 = 7 bytes, line ends included.
    EXPECT_EQ(Xclip({"-o"}).Out.substr(0, 7), "id\r\n1\r\n");
}

TEST_F(XClipboard, AMissingOwnerProgramIsAClearError) {
    Env env = XEnv;
    env["MZEXPORT_CLIPBOARD_OWNER"] = (Dir() / "no-such-owner").string();
    // The text lets the tool pass its text check and get as far as starting the owner; it has to
    // survive that failure.
    Clip->SetText("before");
    RunResult r =
        RunProgram({MZ_MZEXPORT_EXE, "--db", MZ_SAMPLE_DB, "--query", "SELECT 1 AS x", "--format", "clipboard"}, env);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "mzexport: Cannot start " + (Dir() / "no-such-owner").string() + ": No such file or directory\n");
    EXPECT_EQ(Clip->GetText(), "before");
}

// A plain test without the fixture: both cases fail before any clipboard is reached, so it needs
// neither an X server nor the lock.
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
        RunResult r = RunProgram(
            {MZ_MZEXPORT_EXE, "--db", MZ_SAMPLE_DB, "--table", "customers", "--format", "clipboard"}, c.Changes);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    }
}
