// Shared pieces of the SQL and LaTeX tests: temporary files, running programs, hex text.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/memdataset.h"

namespace mztest {

namespace fs = std::filesystem;

inline fs::path TempDir(const std::string& Tag) {
    auto d = fs::temp_directory_path() / ("mz-" + Tag + "-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

inline std::string Slurp(const fs::path& P) {
    std::ifstream in(P, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void Spit(const fs::path& P, const std::string& Text) {
    std::ofstream out(P, std::ios::binary);
    out << Text;
}

// Lines joined with CR LF, each line ended by it.
inline std::string CrLf(std::initializer_list<std::string> Lines) {
    std::string s;
    for (const auto& l : Lines) s += l + "\r\n";
    return s;
}

// Quotes a word for /bin/sh.
inline std::string ShellQuote(const std::string& S) {
    std::string q = "'";
    for (char c : S) {
        if (c == '\'') q += "'\\''";
        else q.push_back(c);
    }
    return q + "'";
}

struct TRunResult {
    int Status = -1;  // exit status, or -1 when the program could not be run
    std::string Output;  // standard output (standard error too when asked)
};

// Runs a shell command line; captures standard output.
inline TRunResult RunCommand(const std::string& Command) {
    TRunResult r;
    FILE* p = ::popen(Command.c_str(), "r");
    if (!p) return r;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Output.append(buf, n);
    int st = ::pclose(p);
    r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Whether a program is on PATH.
inline bool HaveProgram(const std::string& Name) {
    return RunCommand("command -v " + ShellQuote(Name) + " >/dev/null 2>&1").Status == 0;
}

inline std::string Hex(std::string_view Bytes) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (unsigned char c : Bytes) {
        s.push_back(d[c >> 4]);
        s.push_back(d[c & 15]);
    }
    return s;
}

} // namespace mztest
