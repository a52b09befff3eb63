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

using ::testing::HasSubstr;
using ::testing::Not;
using pgtest::Env;
using pgtest::ShellQuote;

namespace {

namespace fs = std::filesystem;

class PgTool : public ::testing::Test {
protected:
    void SetUp() override {
        MZ_REQUIRE_PG();
        Host = Env("MZ_PG_HOST");
        Port = Env("MZ_PG_PORT");
        Role = Env("MZ_PG_PASSWORD_ROLE");
        Passfile = Env("MZ_PG_PASSFILE");
        if (Host.empty() || Role.empty() || Passfile.empty())
            GTEST_SKIP() << "MZ_PG_HOST, MZ_PG_PASSWORD_ROLE or MZ_PG_PASSFILE is not set (scripts/services/postgres prints them)";
        // The password file's line is *:*:*:ROLE:PASSWORD.
        const std::string line = pgtest::Slurp(Passfile);
        Password = line.substr(line.rfind(':') + 1);
        while (!Password.empty() && (Password.back() == '\n' || Password.back() == '\r')) Password.pop_back();
        ASSERT_FALSE(Password.empty());
        S = std::make_unique<pgtest::Schema>();
        S->Exec("CREATE TABLE items (id int, name text);"
                "INSERT INTO items SELECT i, 'item ' || i FROM generate_series(1, 30) i;"
                "GRANT USAGE ON SCHEMA " + S->Name + " TO " + Role + "; GRANT SELECT ON items TO " + Role + ";");
    }

    // The tool with the given arguments; a fixed environment of libpq variables comes first.
    pgtest::Run Tool(const std::string& Args, const std::string& Env = "") {
        return pgtest::Sh("env -u PGPASSWORD -u PGPASSFILE PGPASSFILE=/nonexistent " + Env + " " +
                              ShellQuote(MZ_MZEXPORT_EXE) + " " + Args,
                          Dir.Path);
    }
    std::string Where(const std::string& User, const std::string& Db = "mztest") const {
        return "(host " + Host + ", port " + Port + ", database " + Db + ", user " + User + ")";
    }
    std::string Out() const { return (Dir.Path / "out.csv").string(); }

    std::string Host, Port, Role, Passfile, Password;
    std::unique_ptr<pgtest::Schema> S;
    pgtest::TempDir Dir;
};

TEST_F(PgTool, ErrorsAreOneLineNamingWhatIsWrongAndNoPassword) {
    const std::string wrong = "Wr0ng" + std::to_string(::getpid()) + "pw";
    const std::string base = "host=" + Host + " port=" + Port;
    const std::string mine = S->Conninfo();
    struct Case {
        std::string Name, Args, Message;
    };
    const std::vector<Case> cases = {
        {"wrong password",
         "--pg " + ShellQuote(base + " dbname=mztest user=" + Role + " password=" + wrong) + " --table items",
         "cannot connect to PostgreSQL " + Where(Role) + ": password authentication failed for user \"" + Role + "\""},
        {"no password", "--pg " + ShellQuote(base + " dbname=mztest user=" + Role) + " --table items",
         "cannot connect to PostgreSQL " + Where(Role) + ": fe_sendauth: no password supplied"},
        {"right password, unknown database",
         "--pg " + ShellQuote(base + " dbname=nosuch user=" + Role + " password=" + Password) + " --table items",
         "cannot connect to PostgreSQL " + Where(Role, "nosuch") + ": database \"nosuch\" does not exist"},
        {"unknown table", "--pg " + ShellQuote(mine) + " --table nosuch",
         "PostgreSQL table 'nosuch' does not exist " + Where("mztest")},
        {"syntax error", "--pg " + ShellQuote(mine) + " --query " + ShellQuote("SELECT id, FROM items"),
         "PostgreSQL query failed: syntax error at or near \"FROM\" at character 12 of the query " + Where("mztest")},
        {"no server", "--pg " + ShellQuote("host=/nonexistent/dir port=" + Port + " dbname=mztest user=u password=" + wrong) +
                          " --table items",
         "cannot connect to PostgreSQL (host /nonexistent/dir, port " + Port +
             ", database mztest, user u): No such file or directory (is the server running locally and accepting "
             "connections on that socket?)"},
        {"URI that libpq cannot parse",
         "--pg " + ShellQuote("postgresql://" + Role + ":" + wrong + "@[::1/mztest") + " --table items",
         "invalid PostgreSQL connection string: end of string reached when looking for matching \"]\" in IPv6 host "
         "address in URI: \"...\""},
        {"pass phrase with blanks", "--pg " + ShellQuote(base + " password=correct " + wrong + " staple") + " --table items",
         "invalid PostgreSQL connection string: missing \"=\" after \"...\" in connection info string"},
        {"misspelt option", "--pg " + ShellQuote(base + " dbnmae=mztest") + " --table items",
         "invalid PostgreSQL connection string: invalid connection option \"dbnmae\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const pgtest::Run r = Tool(c.Args + " --format csv -o " + ShellQuote(Out()));
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, "mzexport: " + c.Message + "\n");
        EXPECT_THAT(r.Err, Not(HasSubstr(wrong)));
        EXPECT_THAT(r.Err, Not(HasSubstr(Password)));
        EXPECT_EQ(r.Out, "");
        EXPECT_FALSE(fs::exists(Out()));
    }
}

TEST_F(PgTool, ConnectionStringFormsEnvironmentAndPasswordFileAreHonoured) {
    const std::string search = "-c search_path=" + S->Name;
    struct Case {
        std::string Name, Env, ConnInfo;
    };
    const std::vector<Case> cases = {
        {"key=value", "", S->Conninfo()},
        {"URI", "", pgtest::WithOptions("postgresql:///mztest?host=" + Host + "&port=" + Port + "&user=mztest", search)},
        {"environment only", "PGHOST=" + Host + " PGPORT=" + Port + " PGDATABASE=mztest PGUSER=mztest PGOPTIONS=" +
                                 ShellQuote(search),
         "postgresql://"},
        {"password file", "PGPASSFILE=" + ShellQuote(Passfile),
         pgtest::WithOptions("host=" + Host + " port=" + Port + " dbname=mztest user=" + Role, search)},
        {"PGPASSWORD", "PGPASSWORD=" + ShellQuote(Password),
         pgtest::WithOptions("host=" + Host + " port=" + Port + " dbname=mztest user=" + Role, search)},
        {"password in the URI", "",
         pgtest::WithOptions("postgresql://" + Role + ":" + Password + "@/mztest?host=" + Host + "&port=" + Port, search)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(Out());
        const pgtest::Run r =
            Tool("--pg " + ShellQuote(c.ConnInfo) + " --table items --format csv -o " + ShellQuote(Out()) + " --progress",
                 c.Env);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string csv = pgtest::Slurp(Out());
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
    for (char& c : Decl) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (Decl == "INTEGER") return PrimaryKey ? "integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "integer";
    if (Decl == "REAL") return "double precision";  // SQLite's REAL is eight bytes
    if (Decl == "DATETIME") return "timestamp";
    if (Decl == "BLOB") return "bytea";
    static const char* same[] = {"SMALLINT", "BIGINT", "TEXT", "DATE", "TIME", "BOOLEAN", "MONEY"};
    for (const char* s : same)
        if (Decl == s) return Decl;
    for (const char* prefix : {"VARCHAR(", "CHAR(", "NUMERIC("})
        if (Decl.rfind(prefix, 0) == 0) return Decl;
    ADD_FAILURE() << "the sample database has a type this test does not map: " << Decl;
    return Decl;
}

std::string Literal(sqlite3_stmt* St, int I) {
    switch (sqlite3_column_type(St, I)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_FLOAT: {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(St, I));  // shortest exact text
        return "'" + std::string(buf, r.ptr) + "'";
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(St, I));
        std::string s = "'\\x";
        static const char* hex = "0123456789abcdef";
        for (int k = 0; k < sqlite3_column_bytes(St, I); ++k) s += {hex[p[k] >> 4], hex[p[k] & 15]};
        return s + "'";
    }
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
    for (int n = 0; sqlite3_step(st) == SQLITE_ROW; ++n)
        create += std::string(n ? ", " : "") + reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) + " " +
                  PgType(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), sqlite3_column_int(st, 5) > 0);
    sqlite3_finalize(st);
    std::string script = create + ");\n";
    EXPECT_EQ(sqlite3_prepare_v2(Db, ("SELECT * FROM " + Table).c_str(), -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) {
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
        if (e.is_regular_file()) files[fs::relative(e.path(), Dir).string()] = pgtest::Slurp(e.path());
    return files;
}

TEST_F(PgTool, ExportsOfTheSampleTablesEqualTheSqliteExportsFormatByFormat) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(MZ_SAMPLE_DB, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const std::vector<std::string> tables = {"customers", "orders"};
    std::string script;
    for (const std::string& t : tables) script += LoadScript(db, t);
    sqlite3_close(db);
    S->Exec(script);

    // The kinds this build has, from the tool itself.
    const pgtest::Run list = Tool("--list-formats");
    ASSERT_EQ(list.Status, 0);
    std::vector<std::pair<std::string, std::string>> kinds;  // name, extension
    std::istringstream lines(list.Out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name, ext;
        words >> name >> ext;
        if (!name.empty() && ext.front() == '.' && name != "clipboard") kinds.emplace_back(name, ext);
    }
    const auto has = [&](const char* k) {
        return std::any_of(kinds.begin(), kinds.end(), [k](const auto& p) { return p.first == k; });
    };
    ASSERT_TRUE(has("txt") && has("csv")) << list.Out;

    // Fixed-width text also with the widths of the string fields' sizes in place of measured ones.
    std::vector<std::tuple<std::string, std::string, std::string>> runs;  // kind, extension, settings
    for (const auto& [kind, ext] : kinds) {
        runs.emplace_back(kind, ext, "");
        if (kind == "txt") runs.emplace_back(kind, ext, "--set TxtOptions.AutoCalc=False");
    }
    int n = 0;
    for (const auto& [kind, ext, settings] : runs) {
        for (const std::string& table : tables) {
            SCOPED_TRACE(kind + " " + settings + " " + table);
            const std::string run = std::to_string(n++);
            const fs::path a = Dir.Path / ("sqlite-" + run), b = Dir.Path / ("pg-" + run);
            fs::create_directories(a);
            fs::create_directories(b);
            const std::string common = " --table " + table + " --format " + kind + " " + settings + " --no-progress -o ";
            const pgtest::Run fromSqlite =
                Tool("--db " + ShellQuote(MZ_SAMPLE_DB) + common + ShellQuote((a / (table + ext)).string()));
            const pgtest::Run fromPg = Tool("--pg " + ShellQuote(S->Conninfo()) + common + ShellQuote((b / (table + ext)).string()));
            ASSERT_EQ(fromSqlite.Status, 0) << fromSqlite.Err;
            ASSERT_EQ(fromPg.Status, 0) << fromPg.Err;
            const auto expected = Files(a), actual = Files(b);
            ASSERT_FALSE(expected.empty());
            ASSERT_EQ(expected.size(), actual.size());
            for (const auto& [name, bytes] : expected) {
                ASSERT_TRUE(actual.count(name)) << name;
                EXPECT_TRUE(actual.at(name) == bytes) << name << " differs:\n--- SQLite\n"
                                                      << bytes.substr(0, 2000) << "\n--- PostgreSQL\n"
                                                      << actual.at(name).substr(0, 2000);
            }
        }
    }
}

} // namespace
