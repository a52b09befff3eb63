// What mzexport leaves when its source fails: an SQLite file that is missing, not a
// database, truncated, damaged in the middle or locked, a query that fails, a value that
// does not convert, a PostgreSQL server that refuses the connection, a query that fails
// after rows have come, and a server that is stopped in the middle of an export. Each is
// one line on standard error naming what is wrong, exit status 1, and the previous output
// file intact, byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "pg_helpers.h"
#include "support/files.h"
#include "support/run.h"

using mztest::ReadFile;
using mztest::RunOptions;
using mztest::RunResult;
using mztest::TempDir;
using mztest::WriteFile;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

const std::string Previous = "the user's previous file\n";

void Sqlite(const fs::path& Db, const std::string& Sql) {
    RunResult r = mztest::Run({"sqlite3", "-bail", Db.string()}, RunOptions().WithInput(Sql).Merged());
    ASSERT_EQ(r.Status, 0) << r.Out;
}

// Runs the tool into dir/out.EXT over a previous file and checks what a source fault
// must leave: one line naming what is wrong, status 1, the previous file, no staged file.
void ExpectSourceFault(const fs::path& Dir, std::vector<std::string> Args, const std::string& Message) {
    for (const char* ext : {".csv", ".xls", ".html"}) {
        SCOPED_TRACE(ext);
        const fs::path out = Dir / "out" / (std::string("report") + ext);
        fs::create_directories(out.parent_path());
        WriteFile(out, Previous);
        std::vector<std::string> a = Args;
        a.insert(a.end(), {"-o", out.string()});
        RunResult r = mztest::Mzexport(a, RunOptions().InDir(Dir));
        EXPECT_EQ(r.Status, 1) << r.Err;
        EXPECT_THAT(r.Err, StartsWith("mzexport: "));
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        EXPECT_THAT(r.Err, HasSubstr(Message));
        EXPECT_EQ(ReadFile(out), Previous);
        for (const auto& e : fs::directory_iterator(out.parent_path())) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name.rfind("report.", 0) == 0 && (name == out.filename() || name.ends_with(".partial")))
                << "left behind: " << name;
        }
        fs::remove_all(out.parent_path());
    }
}

// Holds an exclusive lock on an SQLite database while it lives.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const fs::path& Db) {
        EXPECT_EQ(sqlite3_open(Db.c_str(), &FDb), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(FDb, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(FDb);
    }
    ~ExclusiveLock() { sqlite3_close(FDb); }

private:
    sqlite3* FDb = nullptr;
};

}  // namespace

TEST(SourceFaults, SqliteFilesThatCannotBeReadEndTheExportNamingWhatIsWrong) {
    TempDir dir;
    Sqlite(dir / "good.sqlite",
           "CREATE TABLE t (i INTEGER, s TEXT);"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
           "INSERT INTO t SELECT i, printf('%050d', i) FROM n;"
           "CREATE TABLE bad (i INTEGER); INSERT INTO bad VALUES (1), (2), ('two and a half');");
    const std::string good = ReadFile(dir / "good.sqlite");
    ASSERT_GT(good.size(), 600000u);
    WriteFile(dir / "text.sqlite", "a text file, not a database\n");
    WriteFile(dir / "head.sqlite", good.substr(0, 2048));
    // The first pages (the schema) are whole; the table's pages further on are not.
    std::string damaged = good;
    for (std::size_t i = 400000; i < 404096; ++i) damaged[i] = '\xFF';
    WriteFile(dir / "damaged.sqlite", damaged);

    struct Case {
        std::string Name;
        std::vector<std::string> Args;
        std::string Message;
    };
    const std::vector<Case> cases = {
        {"missing file",
         {"--db", "missing.sqlite", "--table", "t"},
         "cannot open database 'missing.sqlite': unable to open database file"},
        {"not a database",
         {"--db", "text.sqlite", "--table", "t"},
         "cannot open database 'text.sqlite': file is not a database"},
        {"truncated",
         {"--db", "head.sqlite", "--table", "t"},
         "cannot open database 'head.sqlite': database disk image is malformed"},
        {"damaged in the middle",
         {"--db", "damaged.sqlite", "--table", "t"},
         "'damaged.sqlite': database disk image is malformed"},
        {"query error", {"--db", "good.sqlite", "--query", "SELECT i, nosuch FROM t"}, "no such column: nosuch"},
        {"value that does not convert",
         {"--db", "good.sqlite", "--table", "bad"},
         "'two and a half' is not a valid integer value for field 'i'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectSourceFault(dir, c.Args, c.Message);
    }
    {
        SCOPED_TRACE("locked");
        ExclusiveLock lock(dir / "good.sqlite");
        ExpectSourceFault(dir, {"--db", "good.sqlite", "--table", "t"},
                          "cannot open database 'good.sqlite': database is locked");
    }
}

TEST(SourceFaults, PostgreSQLFaultsEndTheExportNamingWhatIsWrong) {
    MZ_REQUIRE_PG();
    pgtest::Schema s;
    s.Exec(
        "CREATE TABLE t (i int, d date); INSERT INTO t SELECT i, DATE '2000-01-01' + i FROM generate_series(1, 5) i;"
        "INSERT INTO t VALUES (6, 'infinity');");
    TempDir dir;
    struct Case {
        std::string Name;
        std::vector<std::string> Args;
        std::string Message;
    };
    const std::vector<Case> cases = {
        {"connection refused",
         {"--pg", "host=127.0.0.1 port=1 dbname=mztest user=mztest", "--table", "t"},
         "cannot connect to PostgreSQL (host 127.0.0.1, port 1, database mztest, user mztest): Connection refused"},
        {"no server on the socket",
         {"--pg", "host=" + dir.string() + " port=5999 dbname=mztest user=mztest", "--table", "t"},
         "No such file or directory (is the server running locally and accepting connections on that socket?)"},
        {"query error",
         {"--pg", s.Conninfo(), "--query", "SELECT i, nosuch FROM t"},
         "PostgreSQL query failed: column \"nosuch\" does not exist"},
        {"query error after rows",
         {"--pg", s.Conninfo(), "--query", "SELECT i, 10 / (i - 4) FROM t ORDER BY i"},
         "PostgreSQL query failed: division by zero"},
        {"value that does not convert",
         {"--pg", s.Conninfo(), "--query", "SELECT * FROM t ORDER BY i"},
         "'infinity' is not a valid date-time value for field 'd'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectSourceFault(dir, c.Args, c.Message);
    }
}

namespace {

// A PostgreSQL cluster of the test's own (scripts/services/postgres in a directory of its
// own), so that stopping it touches no other test.
class OwnCluster {
public:
    OwnCluster() : FDir("/tmp/mzexport-pg-stop-" + std::to_string(::getpid())) {
        RunResult r = Service("start");
        if (r.Status != 0) {
            FError = r.Err;
            return;
        }
        std::istringstream lines(r.Out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("MZ_PG_CONNINFO=", 0) == 0) FConnInfo = line.substr(15);
    }
    ~OwnCluster() { Stop(); }
    OwnCluster(const OwnCluster&) = delete;
    OwnCluster& operator=(const OwnCluster&) = delete;

    RunResult Stop() {
        if (FStopped) return {};
        FStopped = true;
        return Service("stop");
    }
    const std::string& ConnInfo() const { return FConnInfo; }
    const std::string& Error() const { return FError; }

private:
    RunResult Service(const char* Verb) {
        return mztest::Run({MZ_SOURCE_DIR "/scripts/services/postgres", Verb},
                           RunOptions().WithEnv("MZ_PG_DIR", FDir).WithTimeout(std::chrono::seconds(120)));
    }
    std::string FDir, FConnInfo, FError;
    bool FStopped = false;
};

// The size of the staged file that the tool is writing in Dir (0 while there is none).
std::uintmax_t StagedBytes(const fs::path& Dir) {
    std::uintmax_t n = 0;
    for (const auto& e : fs::directory_iterator(Dir))
        if (e.path().filename().string().rfind(".", 0) == 0) n = std::max(n, e.file_size());
    return n;
}

}  // namespace

TEST(SourceFaults, APostgreSQLServerStoppedInTheMiddleEndsTheExport) {
    // The suite's shared server is a service that scripts/test starts; this test starts and
    // stops one of its own with the same script.
    MZ_REQUIRE_PG();
    OwnCluster cluster;
    ASSERT_EQ(cluster.Error(), "") << "cannot start a PostgreSQL cluster of the test's own";
    RunResult made =
        mztest::Run({"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", cluster.ConnInfo(), "-c",
                     "CREATE TABLE big AS SELECT i, md5(i::text) AS h FROM generate_series(1, 3000000) i"});
    ASSERT_EQ(made.Status, 0) << made.Err;
    TempDir dir;
    WriteFile(dir / "big.csv", Previous);
    mztest::Child tool({MZ_MZEXPORT_EXE, "--pg", cluster.ConnInfo(), "--table", "big", "-o", "big.csv"},
                       RunOptions().InDir(dir));
    // Stopped once rows have reached the file.
    ASSERT_TRUE(mztest::WaitUntil([&] { return StagedBytes(dir) > (1u << 20); }, std::chrono::seconds(60)))
        << "the export wrote nothing";
    RunResult stopped = cluster.Stop();
    ASSERT_EQ(stopped.Status, 0) << stopped.Err;
    RunResult r = tool.Finish();
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_THAT(r.Err, StartsWith("mzexport: cannot read PostgreSQL table 'big': "));
    EXPECT_THAT(r.Err, HasSubstr("(partial output kept in big.csv.partial)"));
    EXPECT_EQ(ReadFile(dir / "big.csv"), Previous);
}
