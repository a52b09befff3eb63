// Builds an SQLite database from an SQL script: make_sample_db script.sql out.sqlite
//
// The script runs in one transaction on a temporary file next to the output, which then
// replaces the output in one rename; a failing statement leaves any existing output as it
// was and reports the script's file name and line.
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

int LineOf(const std::string& Text, std::size_t Offset) {
    int line = 1;
    for (std::size_t i = 0; i < Offset && i < Text.size(); ++i)
        if (Text[i] == '\n') ++line;
    return line;
}

bool Run(sqlite3* Db, const std::string& Script, const std::string& ScriptName) {
    auto fail = [&](std::size_t at) {
        std::cerr << ScriptName << ":" << LineOf(Script, at) << ": SQL error: " << sqlite3_errmsg(Db) << "\n";
        return false;
    };
    if (sqlite3_exec(Db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return fail(0);
    const char* begin = Script.c_str();
    const char* next = begin;
    while (*next) {
        // Skip the blanks before a statement so that the reported line is the statement's.
        while (*next && static_cast<unsigned char>(*next) <= ' ') ++next;
        if (!*next) break;
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        const std::size_t at = static_cast<std::size_t>(next - begin);
        if (sqlite3_prepare_v2(Db, next, -1, &st, &tail) != SQLITE_OK) return fail(at);
        if (st) {
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE) return fail(at);
        }
        next = tail;
    }
    if (sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail(Script.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_sample_db script.sql output.sqlite\n";
        return 2;
    }
    const std::string scriptName = argv[1], output = argv[2];
    std::ifstream in(scriptName, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read '" << scriptName << "': " << std::strerror(errno) << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string script = text.str();

    const std::string temp = output + ".tmp-" + std::to_string(getpid());
    std::remove(temp.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::cerr << "cannot create '" << temp << "': " << (db ? sqlite3_errmsg(db) : "out of memory") << "\n";
        sqlite3_close(db);
        return 1;
    }
    const bool ok = Run(db, script, scriptName);
    if (sqlite3_close(db) != SQLITE_OK || !ok) {
        std::remove(temp.c_str());
        return 1;
    }
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
        std::cerr << "cannot replace '" << output << "': " << std::strerror(errno) << "\n";
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
