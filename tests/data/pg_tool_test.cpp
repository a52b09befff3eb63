// mzexport --pg against the test server: one-line errors that name what is wrong and never
// a password, libpq's connection-string forms, environment and password file, the progress
// total, and exports of the sample tables loaded into PostgreSQL that equal the exports of
// the SQLite sample database, format by format.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <tuple>

#include "pg_helpers.h"
#include "support/files.h"
#include "support/run.h"

using mztest::ReadFile;
using mztest::RunResult;
using pgtest::Env;
using ::testing::HasSubstr;
using ::testing::Not;
using Args = std::vector<std::string>;
using EnvVars = std::vector<std::pair<std::string, std::string>>;

namespace {

namespace fs = std::filesystem;

// Gives each test its own schema with a 30-row items table, an empty output directory and a way to
// run the tool. When SetUp skips or fails fatally, GoogleTest does not run the test body, so the
// tests use S and Password without checking them.
class PgTool : public ::testing::Test {
protected:
    void SetUp() override {
        MZ_REQUIRE_PG();
        Host = Env("MZ_PG_HOST");
        Port = Env("MZ_PG_PORT");
        Role = Env("MZ_PG_PASSWORD_ROLE");
        Passfile = Env("MZ_PG_PASSFILE");
        if (Host.empty() || Role.empty() || Passfile.empty())
            GTEST_SKIP() << "MZ_PG_HOST, MZ_PG_PASSWORD_ROLE or MZ_PG_PASSFILE is not set (scripts/services/postgres "
                            "prints them)";
        // The password file's line is *:*:*:ROLE:PASSWORD.
        const std::string line = ReadFile(Passfile);
        // Takes what follows the last colon, so the password itself must not contain one. A line
        // "*:*:*:r:abc" with its newline gives "abc" once the loop below has cut the line end.
        Password = line.substr(line.rfind(':') + 1);
        while (!Password.empty() && (Password.back() == '\n' || Password.back() == '\r')) Password.pop_back();
        // An empty string is a substring of every text, so the "no password in the output" checks
        // would fail whatever the tool printed.
        ASSERT_FALSE(Password.empty());
        S = std::make_unique<pgtest::Schema>();
        // The password role does not own the schema, so it needs USAGE on the schema as well as
        // SELECT on the table. A failure in here is fatal and keeps the test body from running.
        S->Exec(
            "CREATE TABLE items (id int, name text);"
            "INSERT INTO items SELECT i, 'item ' || i FROM generate_series(1, 30) i;"
            "GRANT USAGE ON SCHEMA " +
            S->Name + " TO " + Role + "; GRANT SELECT ON items TO " + Role + ";");
    }

    // The tool with the given arguments; a fixed environment of libpq variables comes first.
    RunResult Tool(const Args& A, const EnvVars& Env = {}) {
        // Keeps passwords set up on the developer's machine away from the tool. Otherwise the "no
        // password" case could connect, and the password cases could pass by another route.
        auto o =
            mztest::RunOptions().InDir(Dir).WithEnv("PGPASSWORD", std::nullopt).WithEnv("PGPASSFILE", "/nonexistent");
        // Comes after the defaults so that a test can put its own PGPASSWORD or PGPASSFILE in
        // their place.
        for (const auto& [name, value] : Env) o.WithEnv(name, value);
        return mztest::Mzexport(A, o);
    }
    // The part of a message that tells which connection it is about. Connection errors have it
    // before the colon and the reason, table and query errors at the end.
    std::string Where(const std::string& User, const std::string& Db = "mztest") const {
        return "(host " + Host + ", port " + Port + ", database " + Db + ", user " + User + ")";
    }
    std::string Out() const { return (Dir / "out.csv").string(); }

    std::string Host, Port, Role, Passfile, Password;
    // A pointer, because creating a Schema already runs psql, which must wait until SetUp has
    // found the server's settings. It is destroyed with the fixture, which drops the schema.
    std::unique_ptr<pgtest::Schema> S;
    mztest::TempDir Dir{"pg"};
};

TEST_F(PgTool, ErrorsAreOneLineNamingWhatIsWrongAndNoPassword) {
    // The process id makes the text distinctive, for example "Wr0ng4321pw", so finding it in the
    // output means that the tool repeated its input.
    const std::string wrong = "Wr0ng" + std::to_string(::getpid()) + "pw";
    const std::string base = "host=" + Host + " port=" + Port;
    const std::string mine = S->Conninfo();
    struct Case {
        std::string Name;
        Args A;
        // Without the "mzexport: " in front and the newline at the end, which the comparison below
        // adds.
        std::string Message;
    };
    // Character 12 is counted from 1: "SELECT " takes 1 to 7, "id," 8 to 10, the blank 11, and
    // FROM starts at 12. A host that begins with a slash is a socket directory to libpq, hence the
    // message about a file. In the pass phrase the value ends at the first blank, so libpq takes
    // the next word, part of the secret, for a keyword; the expected messages have "..." where
    // libpq would quote such text.
    const std::vector<Case> cases = {
        {"wrong password",
         {"--pg", base + " dbname=mztest user=" + Role + " password=" + wrong, "--table", "items"},
         "cannot connect to PostgreSQL " + Where(Role) + ": password authentication failed for user \"" + Role + "\""},
        {"no password",
         {"--pg", base + " dbname=mztest user=" + Role, "--table", "items"},
         "cannot connect to PostgreSQL " + Where(Role) + ": fe_sendauth: no password supplied"},
        {"right password, unknown database",
         {"--pg", base + " dbname=nosuch user=" + Role + " password=" + Password, "--table", "items"},
         "cannot connect to PostgreSQL " + Where(Role, "nosuch") + ": database \"nosuch\" does not exist"},
        {"unknown table",
         {"--pg", mine, "--table", "nosuch"},
         "PostgreSQL table 'nosuch' does not exist " + Where("mztest")},
        {"syntax error",
         {"--pg", mine, "--query", "SELECT id, FROM items"},
         "PostgreSQL query failed: syntax error at or near \"FROM\" at character 12 of the query " + Where("mztest")},
        {"no server",
         {"--pg", "host=/nonexistent/dir port=" + Port + " dbname=mztest user=u password=" + wrong, "--table", "items"},
         "cannot connect to PostgreSQL (host /nonexistent/dir, port " + Port +
             ", database mztest, user u): No such file or directory (is the server running locally and accepting "
             "connections on that socket?)"},
        {"URI that libpq cannot parse",
         {"--pg", "postgresql://" + Role + ":" + wrong + "@[::1/mztest", "--table", "items"},
         "invalid PostgreSQL connection string: end of string reached when looking for matching \"]\" in IPv6 host "
         "address in URI: \"...\""},
        {"pass phrase with blanks",
         {"--pg", base + " password=correct " + wrong + " staple", "--table", "items"},
         "invalid PostgreSQL connection string: missing \"=\" after \"...\" in connection info string"},
        {"misspelt option",
         {"--pg", base + " dbnmae=mztest", "--table", "items"},
         "invalid PostgreSQL connection string: invalid connection option \"dbnmae\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Args a = c.A;
        a.insert(a.end(), {"--format", "csv", "-o", Out()});
        const RunResult r = Tool(a);
        EXPECT_EQ(r.Status, 1);
        // Compares the whole of stderr, so an extra line, a second message or a changed ending
        // fails as well.
        EXPECT_EQ(r.Err, "mzexport: " + c.Message + "\n");
        EXPECT_THAT(r.Err, Not(HasSubstr(wrong)));
        EXPECT_THAT(r.Err, Not(HasSubstr(Password)));
        EXPECT_EQ(r.Out, "");
        // All cases share this path, so a file left by one failing run would also show up in the
        // cases after it.
        EXPECT_FALSE(fs::exists(Out()));
    }
}

// Every case reaches the same items table by another route. The table name is unqualified, so each
// route must also deliver the search path, or the table is not found.
TEST_F(PgTool, ConnectionStringFormsEnvironmentAndPasswordFileAreHonoured) {
    const std::string search = "-c search_path=" + S->Name;
    struct Case {
        std::string Name;
        EnvVars Env;
        std::string ConnInfo;
    };
    const std::vector<Case> cases = {
        {"key=value", {}, S->Conninfo()},
        {"URI",
         {},
         pgtest::WithOptions("postgresql:///mztest?host=" + Host + "&port=" + Port + "&user=mztest", search)},
        {"environment only",
         {{"PGHOST", Host}, {"PGPORT", Port}, {"PGDATABASE", "mztest"}, {"PGUSER", "mztest"}, {"PGOPTIONS", search}},
         "postgresql://"},
        {"password file",
         {{"PGPASSFILE", Passfile}},
         pgtest::WithOptions("host=" + Host + " port=" + Port + " dbname=mztest user=" + Role, search)},
        {"PGPASSWORD",
         {{"PGPASSWORD", Password}},
         pgtest::WithOptions("host=" + Host + " port=" + Port + " dbname=mztest user=" + Role, search)},
        {"password in the URI",
         {},
         pgtest::WithOptions("postgresql://" + Role + ":" + Password + "@/mztest?host=" + Host + "&port=" + Port,
                             search)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Removes the previous case's file, which would otherwise satisfy the checks below even if
        // this run wrote nothing.
        fs::remove(Out());
        const RunResult r =
            Tool({"--pg", c.ConnInfo, "--table", "items", "--format", "csv", "-o", Out(), "--progress"}, c.Env);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string csv = ReadFile(Out());
        // One header line and 30 records.
        EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 31);
        EXPECT_THAT(csv, HasSubstr("30;\"item 30\""));
        // The progress line knows the total from the server's count; no password in it.
        EXPECT_THAT(r.Err, HasSubstr("30/30 records"));
        EXPECT_THAT(r.Err, Not(HasSubstr(Password)));
    }
}

// ---- the sample database, loaded into PostgreSQL ----------------------------------------------

// PostgreSQL types that map to the same field types as the sample's declared SQLite types.
std::string PgType(std::string Decl, bool PrimaryKey) {
    // Declared types are compared in upper case. The result may stay so, because PostgreSQL
    // ignores the case of unquoted type names.
    for (char& c : Decl) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // BY DEFAULT lets the INSERT statements supply the sample's own key values; GENERATED ALWAYS
    // would refuse them.
    if (Decl == "INTEGER") return PrimaryKey ? "integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "integer";
    if (Decl == "REAL") return "double precision";  // SQLite's REAL is eight bytes
    if (Decl == "DATETIME") return "timestamp";
    if (Decl == "BLOB") return "bytea";
    static const char* same[] = {"SMALLINT", "BIGINT", "TEXT", "DATE", "TIME", "BOOLEAN", "MONEY"};
    for (const char* s : same)
        if (Decl == s) return Decl;
    // Returned with its size, so VARCHAR(40) stays VARCHAR(40).
    for (const char* prefix : {"VARCHAR(", "CHAR(", "NUMERIC("})
        if (Decl.rfind(prefix, 0) == 0) return Decl;
    ADD_FAILURE() << "the sample database has a type this test does not map: " << Decl;
    return Decl;
}

// Chooses the form by how the value is stored, not by the column's declared type. Everything but
// NULL is quoted, which lets PostgreSQL convert it to the column's type: '1' is accepted for a
// boolean column, where a bare 1 is an error.
std::string Literal(sqlite3_stmt* St, int I) {
    switch (sqlite3_column_type(St, I)) {
        case SQLITE_NULL:
            return "NULL";
        case SQLITE_FLOAT: {
            char buf[64];
            // Reads back as the same double, so rounding in the script cannot make the two exports
            // differ. to_chars writes no terminating zero; r.ptr marks the end.
            auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(St, I));  // shortest exact text
            return "'" + std::string(buf, r.ptr) + "'";
        }
        // PostgreSQL's hex form of bytea: the bytes 1F A0 become '\x1fa0', and an empty blob
        // becomes '\x'.
        case SQLITE_BLOB: {
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(St, I));
            std::string s = "'\\x";
            static const char* hex = "0123456789abcdef";
            for (int k = 0; k < sqlite3_column_bytes(St, I); ++k) s += {hex[p[k] >> 4], hex[p[k] & 15]};
            return s + "'";
        }
        // Integers and text; SQLite turns an integer into its digits. A quote is doubled, so
        // O'Brien becomes 'O''Brien'.
        default: {
            std::string s = "'";
            for (const char* p = reinterpret_cast<const char*>(sqlite3_column_text(St, I)); *p; ++p) {
                if (*p == '\'') s += '\'';
                s += *p;
            }
            return s + "'";
        }
    }
}

// CREATE TABLE and INSERT statements of one table of the sample database.
std::string LoadScript(sqlite3* Db, const std::string& Table) {
    std::string create = "CREATE TABLE " + Table + " (";
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Db, ("PRAGMA table_info(" + Table + ")").c_str(), -1, &st, nullptr), SQLITE_OK);
    // In a table_info row, column 1 is the name, 2 the declared type and 5 the position in the
    // primary key, 0 for columns outside it. PgType puts PRIMARY KEY on the column itself, so this
    // suits tables with a single key column.
    for (int n = 0; sqlite3_step(st) == SQLITE_ROW; ++n)
        create += std::string(n ? ", " : "") + reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) + " " +
                  PgType(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), sqlite3_column_int(st, 5) > 0);
    sqlite3_finalize(st);
    std::string script = create + ");\n";
    EXPECT_EQ(sqlite3_prepare_v2(Db, ("SELECT * FROM " + Table).c_str(), -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Names no columns: SELECT * returns them in the order in which table_info listed them for
        // CREATE TABLE.
        script += "INSERT INTO " + Table + " VALUES (";
        for (int i = 0; i < sqlite3_column_count(st); ++i) script += (i ? ", " : "") + Literal(st, i);
        script += ");\n";
    }
    sqlite3_finalize(st);
    return script;
}

// Every file below a directory, by its path relative to it.
std::map<std::string, std::string> Files(const fs::path& Dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(Dir))
        if (e.is_regular_file()) files[fs::relative(e.path(), Dir).string()] = ReadFile(e.path());
    return files;
}

TEST_F(PgTool, ExportsOfTheSampleTablesEqualTheSqliteExportsFormatByFormat) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(MZ_SAMPLE_DB, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const std::vector<std::string> tables = {"customers", "orders"};
    std::string script;
    for (const std::string& t : tables) script += LoadScript(db, t);
    // LoadScript has finalized its statements by now; sqlite3_close would refuse to close with one
    // still open.
    sqlite3_close(db);
    S->Exec(script);

    // The kinds this build has, from the tool itself.
    const RunResult list = Tool({"--list-formats"});
    ASSERT_EQ(list.Status, 0);
    std::vector<std::pair<std::string, std::string>> kinds;  // name, extension
    std::istringstream lines(list.Out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name, ext;
        words >> name >> ext;
        // Keeps the lines whose second word is an extension, so "csv .csv" gives the pair csv and
        // .csv. The clipboard is left out because the runs below compare files.
        if (!name.empty() && ext.front() == '.' && name != "clipboard") kinds.emplace_back(name, ext);
    }
    const auto has = [&](const char* k) {
        return std::any_of(kinds.begin(), kinds.end(), [k](const auto& p) { return p.first == k; });
    };
    // Without this, a list that was read wrongly could leave no kinds, and the loops below would
    // pass without comparing anything.
    ASSERT_TRUE(has("txt") && has("csv")) << list.Out;

    // Fixed-width text also with the widths of the string fields' sizes in place of measured ones.
    std::vector<std::tuple<std::string, std::string, Args>> runs;  // kind, extension, settings
    for (const auto& [kind, ext] : kinds) {
        runs.emplace_back(kind, ext, Args{});
        if (kind == "txt") runs.emplace_back(kind, ext, Args{"--set", "TxtOptions.AutoCalc=False"});
    }
    int n = 0;
    for (const auto& [kind, ext, settings] : runs) {
        for (const std::string& table : tables) {
            SCOPED_TRACE(kind + " " + (settings.empty() ? std::string() : settings.back()) + " " + table);
            // Counts over all runs and tables, so no two exports share a directory and Files sees
            // the output of one run only.
            const std::string run = std::to_string(n++);
            const fs::path a = Dir / ("sqlite-" + run), b = Dir / ("pg-" + run);
            fs::create_directories(a);
            fs::create_directories(b);
            // The two calls differ only in source and directory. The file name is the same in
            // both, which lets the results be paired by relative path.
            auto args = [&](const std::string& Source, const std::string& Name, const fs::path& To) {
                Args x{Source, Name, "--table", table, "--format", kind};
                x.insert(x.end(), settings.begin(), settings.end());
                x.insert(x.end(), {"--no-progress", "-o", To / (table + ext)});
                return x;
            };
            // A fixed creation time, so that a workbook written a second later is the same.
            const EnvVars fixedTime{{"SOURCE_DATE_EPOCH", "1700000000"}};
            const RunResult fromSqlite = Tool(args("--db", MZ_SAMPLE_DB, a), fixedTime);
            const RunResult fromPg = Tool(args("--pg", S->Conninfo(), b), fixedTime);
            ASSERT_EQ(fromSqlite.Status, 0) << fromSqlite.Err;
            ASSERT_EQ(fromPg.Status, 0) << fromPg.Err;
            const auto expected = Files(a), actual = Files(b);
            // Two empty directories would compare as equal.
            ASSERT_FALSE(expected.empty());
            // Equal counts, together with finding every expected name below, mean that both sides
            // wrote the same set of files.
            ASSERT_EQ(expected.size(), actual.size());
            for (const auto& [name, bytes] : expected) {
                ASSERT_TRUE(actual.count(name)) << name;
                // Compares with == inside EXPECT_TRUE so that a failure prints at most 2000 bytes
                // of each side, not whole files, which may be binary.
                EXPECT_TRUE(actual.at(name) == bytes) << name << " differs:\n--- SQLite\n"
                                                      << bytes.substr(0, 2000) << "\n--- PostgreSQL\n"
                                                      << actual.at(name).substr(0, 2000);
            }
        }
    }
}

}  // namespace
