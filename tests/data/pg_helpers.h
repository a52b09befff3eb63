// Helpers of the PostgreSQL tests: the test server's environment, a schema of its own for
// every test (ctest runs tests in parallel against one database), SQL run through psql.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run.h"

namespace pgtest {

namespace fs = std::filesystem;

inline std::string Env(const char* Name) {
    const char* v = std::getenv(Name);
    return v ? v : "";
}

// Skips the test when the service is not running (scripts/test starts it).
#define MZ_REQUIRE_PG()                                                                   \
    do {                                                                                  \
        if (pgtest::Env("MZ_PG_CONNINFO").empty())                                        \
            GTEST_SKIP() << "MZ_PG_CONNINFO is not set: start scripts/services/postgres " \
                            "(scripts/test does) and export the lines it prints";         \
    } while (0)

// A connection string with libpq's "options" added (command-line options for the server
// session, such as -c search_path=...), in the string's own form.
inline std::string WithOptions(const std::string& ConnInfo, const std::string& Options) {
    if (ConnInfo.rfind("postgresql://", 0) == 0 || ConnInfo.rfind("postgres://", 0) == 0) {
        std::string enc;
        for (unsigned char c : Options) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.')
                enc += static_cast<char>(c);
            else {
                static const char* hex = "0123456789ABCDEF";
                enc += '%';
                enc += hex[c >> 4];
                enc += hex[c & 15];
            }
        }
        return ConnInfo + (ConnInfo.find('?') == std::string::npos ? "?" : "&") + "options=" + enc;
    }
    std::string q;
    for (char c : Options) {
        if (c == '\'' || c == '\\') q += '\\';
        q += c;
    }
    return ConnInfo + " options='" + q + "'";
}

// A schema created for one test and dropped with everything in it at the end. Conninfo()
// puts it first on the search path, so that unqualified names mean its tables.
class Schema {
public:
    Schema() {
        static std::atomic<int> n{0};
        Name = "mzt_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
        Base = Env("MZ_PG_CONNINFO");
        Psql("DROP SCHEMA IF EXISTS " + Name + " CASCADE; CREATE SCHEMA " + Name + ";", false);
    }
    // Drops the schema and the ones a test made beside it (NAME_...).
    ~Schema() {
        std::string pattern;
        for (char c : Name + "_") pattern += c == '_' ? std::string("\\_") : std::string(1, c);
        Psql("DROP SCHEMA IF EXISTS " + Name +
                 " CASCADE;"
                 "DO $$ DECLARE s text; BEGIN FOR s IN SELECT nspname FROM pg_namespace WHERE nspname LIKE '" +
                 pattern + "%' LOOP EXECUTE format('DROP SCHEMA %I CASCADE', s); END LOOP; END $$;",
             false);
    }
    Schema(const Schema&) = delete;
    Schema& operator=(const Schema&) = delete;

    // Options are further server settings, as "-c TimeZone=UTC".
    std::string Conninfo(const std::string& Options = "") const {
        return WithOptions(Base, "-c search_path=" + Name + (Options.empty() ? "" : " " + Options));
    }

    // Runs SQL with psql (the server's own client) in this schema; fails the test on error.
    void Exec(const std::string& Sql) const { Psql(Sql, true); }

    std::string Name, Base;

private:
    void Psql(const std::string& Sql, bool InSchema) const {
        const std::string script = (InSchema ? "SET search_path = " + Name + ";\n" : std::string()) + Sql + "\n";
        const mztest::RunResult r = mztest::Run({"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", Base, "-f", "-"},
                                                mztest::RunOptions().WithInput(script));
        ASSERT_EQ(r.Status, 0) << "psql failed: " << r.Err;
    }
};

}  // namespace pgtest
