// What mzexport leaves when the disk fails: the Nth write, flush or close fails (the tool
// built with an armed output fault, N = 1, 2, ... until a run succeeds), the disk is full
// (/dev/full, a small file system), or the destination cannot be written (an unwritable
// directory, a directory, a missing one). Every failure is one line on standard error
// that names the file and the reason, exit status 1, and the user's previous file intact,
// byte for byte.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "mzexport/core/exportkinds.h"
#include "support/files.h"
#include "support/run.h"

namespace fs = std::filesystem;
using mztest::ReadFile;
using mztest::RunOptions;
using mztest::RunResult;
using mztest::TempDir;
using mztest::WriteFile;

namespace {

// Text that no export would write, so that finding it proves the file was not touched. The test
// with several files adds each file's name to it, which also reveals contents that were swapped.
const std::string Previous = "the user's previous file\n";

// A table of Rows rows with the hard values: quotes, separators, non-ASCII text, nulls.
void MakeDb(const fs::path& File, int Rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File.c_str(), &db), SQLITE_OK);
    // The names repeat in steps of three, so 3 rows are enough for every hard value: row 1 has
    // quotes and a semicolon, row 2 non-ASCII text and markup characters, row 3 a null. Row 1 also
    // gets the price 1.25 and the day 2000-01-02.
    const char* sql =
        "CREATE TABLE t (id INTEGER, name TEXT, price REAL, day DATE);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
        "INSERT INTO t SELECT i, CASE i % 3 WHEN 0 THEN NULL WHEN 1 THEN 'Ann \"A\"; B' ELSE 'Zoë & <Zed> ' || i END, "
        "i * 1.25, date('2000-01-01', '+' || i || ' days') FROM n;";
    sqlite3_stmt* st = nullptr;
    const char* tail = sql;
    // Each prepare compiles one statement and moves tail to the next. A statement has to be run
    // before the following one is compiled, because the INSERT cannot be prepared until the table
    // exists. A null statement means that nothing but blanks was left.
    while (*tail) {
        ASSERT_EQ(sqlite3_prepare_v2(db, tail, -1, &st, &tail), SQLITE_OK) << sqlite3_errmsg(db);
        if (!st) break;
        // Of the two statements just the INSERT has a parameter, the number of rows.
        if (sqlite3_bind_parameter_count(st) > 0) sqlite3_bind_int(st, 1, Rows);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

// A sorted set makes comparisons independent of the order in which the directory is read.
// Subdirectories are listed as well.
std::set<std::string> Names(const fs::path& Dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir)) names.insert(e.path().filename().string());
    return names;
}

std::vector<std::string> FileKinds() {
    std::vector<std::string> names;
    for (const mz::TExportKind* k : mz::ExportKinds())
        if (k->NeedsFile) names.push_back(k->Name);
    return names;
}

// One line on standard error, from the tool, naming the file and the reason.
void ExpectOneLineError(const RunResult& R, const std::string& File, const std::string& Reason) {
    EXPECT_EQ(R.Status, 1) << R.Err;
    EXPECT_EQ(R.Err.rfind("mzexport: ", 0), 0u) << R.Err;
    EXPECT_EQ(std::count(R.Err.begin(), R.Err.end(), '\n'), 1) << R.Err;
    // The closing quote matters: a message about "out/report.csv.partial" does not match
    // "out/report.csv", so the error has to name the file the user asked for and not the one being
    // written.
    EXPECT_NE(R.Err.find("\"" + File + "\""), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find(Reason), std::string::npos) << R.Err;
}

// Runs the build with the armed fault. The two variables tell it which operation is to fail and
// where to report whether that happened. The creation time equals that of the reference run, or
// the final comparison of bytes could fail on the clock alone.
RunResult Faulty(const std::vector<std::string>& Args, const std::string& Fault, const fs::path& Report,
                 const fs::path& Dir) {
    std::vector<std::string> argv{MZ_MZEXPORT_FAULTY_EXE};
    argv.insert(argv.end(), Args.begin(), Args.end());
    return mztest::Run(argv, RunOptions()
                                 .InDir(Dir)
                                 .WithEnv("MZ_TEST_IO_FAULT", Fault)
                                 .WithEnv("MZ_TEST_IO_FAULT_REPORT", Report.string())
                                 .WithEnv("SOURCE_DATE_EPOCH", "1700000000"));
}

// "fired counted" from the report of the last run.
bool Fired(const fs::path& Report) {
    std::string r = ReadFile(Report);
    EXPECT_FALSE(r.empty()) << "the tool wrote no fault report";
    // A report such as "1 17" means the fault struck, "0 17" that the run ended before reaching
    // it. The space keeps a first number like 10 from passing as 1.
    return r.rfind("1 ", 0) == 0;
}

class ToolOutputFaults : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(ToolOutputFaults, EveryFailingWriteFlushOrCloseKeepsThePreviousFile) {
    const mz::TExportKind& kind = *mz::FindExportKind(GetParam());
    TempDir dir;
    MakeDb(dir / "db.sqlite", 3);
    // The output gets a directory of its own, apart from the database and the fault report, so
    // that anything else found there was left by the export.
    const fs::path out = dir / "out" / ("report" + kind.Extension);
    fs::create_directory(out.parent_path());
    const std::vector<std::string> args{"--db",     "db.sqlite", "--table", "t",
                                        "--format", kind.Name,   "-o",      "out/" + out.filename().string()};
    // A fixed creation time, so that runs in different seconds write the same workbook.
    RunResult ref = mztest::Mzexport(args, RunOptions().InDir(dir).WithEnv("SOURCE_DATE_EPOCH", "1700000000"));
    ASSERT_EQ(ref.Status, 0) << ref.Err;
    const std::string reference = ReadFile(out);
    int failures = 0;
    // Counts up until the tool has fewer operations than n. If an export makes 5 of them, runs 1
    // to 5 fail, run 6 meets no fault and succeeds, and failures ends at 5.
    for (int n = 1;; ++n) {
        SCOPED_TRACE("failing operation " + std::to_string(n));
        // Every round starts from the same state: the user's file in place and no partial output
        // from the round before.
        WriteFile(out, Previous);
        fs::remove(out.string() + ".partial");
        RunResult r = Faulty(args, std::to_string(n), dir / "report", dir);
        // Success is acceptable only if the fault never struck; otherwise the tool swallowed an
        // error and the user would trust a damaged file. The result must then equal the reference,
        // which came from the normal build.
        if (r.Status == 0) {
            EXPECT_FALSE(Fired(dir / "report")) << "a failed operation was reported as success";
            EXPECT_EQ(ReadFile(out), reference);
            break;
        }
        ++failures;
        EXPECT_TRUE(Fired(dir / "report")) << r.Err;
        ExpectOneLineError(r, "out/" + out.filename().string(), "Input/output error");
        EXPECT_EQ(ReadFile(out), Previous) << "the previous file was not kept";
        for (const std::string& name : Names(out.parent_path()))
            EXPECT_TRUE(name == out.filename() || name == out.filename().string() + ".partial")
                << "left behind: " << name;
        // Stops at the first operation that goes wrong, since later ones would mostly repeat the
        // report. The limit ends a loop in which no run ever succeeds.
        if (HasFailure() || failures > 2000) break;
    }
    // Guards against a fault that is never armed: the first run would then succeed, and the loop
    // would end without having tested anything.
    EXPECT_GE(failures, 3);
}

// These cases are registered under EveryKind/ToolOutputFaults, so the plain test below can use the
// suite name ToolOutputFaults without a clash.
INSTANTIATE_TEST_SUITE_P(EveryKind, ToolOutputFaults, ::testing::ValuesIn(FileKinds()));

TEST(ToolOutputFaults, EveryFileOfAMultiFileHtmlRunIsKept) {
    TempDir dir;
    MakeDb(dir / "db.sqlite", 3);
    // With one record per page, the 3 rows give list01 to list03; list.html is the index and
    // list.css the external style sheet.
    const std::vector<std::string> files{"list.html", "list01.html", "list02.html", "list03.html", "list.css"};
    const std::vector<std::string> args{"--db",  "db.sqlite",           "--table", "t",
                                        "-o",    "list.html",           "--set",   "MaxRecords=1",
                                        "--set", "GenerateIndex=true",  "--set",   "UsingCSS=usExternal",
                                        "--set", "CSSFileName=list.css"};
    int failures = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("failing operation " + std::to_string(n));
        for (const auto& e : Names(dir))
            if (e != "db.sqlite") fs::remove(dir / e);
        for (const auto& f : files) WriteFile(dir / f, Previous + f);
        RunResult r = Faulty(args, std::to_string(n), dir / "report", dir);
        if (r.Status == 0) {
            EXPECT_FALSE(Fired(dir / "report"));
            // After a success no file may still hold the old text, so the new set has replaced the
            // old one completely.
            for (const auto& f : files) EXPECT_EQ(ReadFile(dir / f).find(Previous), std::string::npos) << f;
            break;
        }
        ++failures;
        EXPECT_EQ(r.Status, 1) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        // A quote followed by a dot would begin the name of a hidden working file, which means
        // nothing to the user.
        EXPECT_EQ(r.Err.find("\"."), std::string::npos) << "names a staged file: " << r.Err;
        // The files are kept or replaced together: a fault in the last one must not leave earlier
        // ones already exchanged, or pages of two different exports would be mixed.
        for (const auto& f : files) EXPECT_EQ(ReadFile(dir / f), Previous + f) << f << " was replaced";
        for (const auto& e : Names(dir))
            EXPECT_TRUE(e == "db.sqlite" || e == "report" || std::count(files.begin(), files.end(), e) ||
                        e.ends_with(".partial"))
                << "left behind: " << e;
        if (HasFailure() || failures > 2000) break;
    }
    EXPECT_GE(failures, 5);
}

namespace {

// The command line of mzexport run as an unprivileged user when the tests run as root,
// for whom permission bits do not apply.
std::vector<std::string> Unprivileged(std::vector<std::string> Argv) {
    if (::geteuid() != 0) return Argv;
    // Numeric ids need no matching account on the machine. The supplementary groups are dropped
    // too, as they could still grant root's group rights, and "--" ends setpriv's own options.
    Argv.insert(Argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    return Argv;
}

// A file system of 64 KiB, mounted for the length of a test (root only).
class SmallFileSystem {
public:
    // A constructor cannot return a failure, so the reason is kept as text for the test to check
    // through Error(). An empty text means the mount succeeded.
    explicit SmallFileSystem(const fs::path& Dir) : FDir(Dir) {
        fs::create_directory(Dir);
        if (::mount("tmpfs", Dir.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) FError = std::strerror(errno);
    }
    ~SmallFileSystem() {
        // Unmounts just what was mounted here. MNT_DETACH takes the file system out of the tree
        // even if something still has it in use.
        if (FError.empty()) ::umount2(FDir.c_str(), MNT_DETACH);
    }
    const std::string& Error() const { return FError; }

private:
    fs::path FDir;
    std::string FError;
};

}  // namespace

TEST(ToolDiskFaults, AFullDiskIsAnErrorForEveryKind) {
    TempDir dir;
    MakeDb(dir / "db.sqlite", 3000);
    for (const std::string& kind : FileKinds()) {
        SCOPED_TRACE(kind);
        // /dev/full accepts being opened and fails every write for lack of space, so the error
        // comes from writing, flushing or closing. Its name has no extension, and the kind must be
        // given.
        RunResult r = mztest::Mzexport({"--db", "db.sqlite", "--table", "t", "--format", kind, "-o", "/dev/full"},
                                       RunOptions().InDir(dir));
        ExpectOneLineError(r, "/dev/full", "No space left on device");
    }
}

TEST(ToolDiskFaults, ASmallFileSystemThatFillsUpKeepsThePreviousFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting the small file system needs root";
    TempDir dir;
    MakeDb(dir / "db.sqlite", 3000);
    // Declared after dir and so destroyed before it: the file system is unmounted before the
    // temporary directory around it is removed.
    SmallFileSystem small(dir / "small");
    ASSERT_EQ(small.Error(), "") << "cannot mount a tmpfs of 64 KiB";
    for (const mz::TExportKind* kind : mz::ExportKinds()) {
        if (!kind->NeedsFile) continue;
        SCOPED_TRACE(kind->Name);
        const std::string out = "small/report" + kind->Extension;
        WriteFile(dir / out, Previous);
        // 3000 rows have to outgrow 64 KiB in every kind, or the export would succeed and the
        // check for the error would fail.
        RunResult r = mztest::Mzexport({"--db", "db.sqlite", "--table", "t", "--format", kind->Name, "-o", out},
                                       RunOptions().InDir(dir));
        ExpectOneLineError(r, out, "No space left on device");
        EXPECT_EQ(ReadFile(dir / out), Previous);
        // The previous files of the kinds before, and this run's partial output.
        for (const std::string& name : Names(dir / "small"))
            EXPECT_EQ(name.rfind("report.", 0), 0u) << "left behind: " << name;
        // The partial output has filled the file system. Unless it is removed, there is no room to
        // write the next kind's previous file. Names returns a finished set, so deleting while
        // looping over it does no harm.
        for (const std::string& name : Names(dir / "small"))
            if (name.ends_with(".partial")) fs::remove(dir / "small" / name);
    }
}

TEST(ToolDiskFaults, DestinationsThatCannotBeWrittenAreRefusedByName) {
    TempDir dir;
    MakeDb(dir / "db.sqlite", 3);
    // Readable by the unprivileged user; writable by no one but the owner.
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory(dir / "locked");
    WriteFile(dir / "locked" / "report.csv", Previous);
    // The directory loses its write permission after the file is in it, because the same user
    // could not create the file later. Without that permission no temporary file can be made
    // beside the target and nothing can be moved over it.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // The space in the name also checks that the message quotes the name in one piece.
    fs::create_directory(dir / "a directory.csv");
    struct Case {
        std::string Output, Reason;
    };
    const Case cases[] = {
        {"locked/report.csv", "Permission denied"},
        {"a directory.csv", "Is a directory"},
        {"missing/report.csv", "No such file or directory"},
    };
    for (const std::string& kind : FileKinds()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(kind + " -o " + c.Output);
            // The reason must be the same for every kind, so no kind may open its output in a way
            // of its own that reports a different error.
            RunResult r = mztest::Run(
                Unprivileged({MZ_MZEXPORT_EXE, "--db", "db.sqlite", "--table", "t", "--format", kind, "-o", c.Output}),
                RunOptions().InDir(dir));
            ExpectOneLineError(r, c.Output, c.Reason);
        }
    }
    // Checked once after all the runs, since damage done by one of them would still be visible
    // here.
    EXPECT_EQ(ReadFile(dir / "locked" / "report.csv"), Previous);
    EXPECT_EQ(Names(dir / "locked"), std::set<std::string>{"report.csv"});
    EXPECT_TRUE(fs::is_directory(dir / "a directory.csv"));
    EXPECT_TRUE(fs::is_empty(dir / "a directory.csv"));
}
