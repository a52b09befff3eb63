// Helpers of the XML and dBase tests: temporary files, whole-file reads, running the
// readers (Debian's python with its modules, xmllint) and hex texts.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace xmldbf {

namespace fs = std::filesystem;

inline fs::path Temp(const std::string& Name) {
    auto d = fs::temp_directory_path() / ("mz-xmldbf-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d / Name;
}

inline std::string Slurp(const fs::path& P) {
    std::ifstream in(P, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void Spit(const fs::path& P, const std::string& Data) {
    std::ofstream out(P, std::ios::binary);
    out << Data;
}

inline std::string Lines(std::initializer_list<std::string> L) {
    std::string s;
    for (const auto& l : L) s += l + "\r\n";
    return s;
}

inline std::string Quote(const std::string& S) {
    std::string q = "'";
    for (char c : S) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

struct Result {
    int Status = -1;
    std::string Out, Err;
};

// Runs a shell command line, capturing standard output and standard error.
inline Result Sh(const std::string& Command) {
    static int n = 0;
    auto out = Temp("sh-out" + std::to_string(++n));
    auto err = Temp("sh-err" + std::to_string(n));
    std::string line = Command + " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
    int rc = std::system(line.c_str());
    Result r;
    r.Status = WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
    r.Out = Slurp(out);
    r.Err = Slurp(err);
    return r;
}

// Debian's python running one of the reader scripts beside the tests.
inline Result Python(const std::string& Script, const std::string& Args) {
    return Sh(Quote(MZ_SYSTEM_PYTHON) + " " + Quote(std::string(MZ_SOURCE_DIR "/tests/formats/") + Script) + " " + Args);
}

// Fails the test unless the python module can be imported (CI installs it).
inline bool HavePythonModule(const std::string& Module, const std::string& Package) {
    Result r = Sh(Quote(MZ_SYSTEM_PYTHON) + " -c " + Quote("import " + Module));
    if (r.Status != 0) {
        ADD_FAILURE() << "The reader " << Module << " is missing (Debian package " << Package
                      << ", listed in scripts/packages-test.txt): " << r.Err;
        return false;
    }
    return true;
}

inline std::string Hex(const std::string& S) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    for (unsigned char c : S) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

inline std::vector<std::string> Split(const std::string& S, char Sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : S) {
        if (c == Sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

} // namespace xmldbf
