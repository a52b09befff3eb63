// Helpers of the XML and dBase tests: their reader scripts, CR LF lines, hex texts,
// beside the common helpers of support/.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/readers.h"
#include "support/run.h"

namespace xmldbf {

namespace fs = std::filesystem;
using mztest::ReadFile;
using mztest::RunResult;
using mztest::TestDir;
using mztest::WriteFile;

inline std::string Lines(std::initializer_list<std::string> L) {
    std::string s;
    for (const auto& l : L) s += l + "\r\n";
    return s;
}

// Debian's python running one of the reader scripts beside the tests.
inline RunResult Reader(const std::string& Script, std::vector<std::string> Args) {
    Args.insert(Args.begin(), std::string(MZ_SOURCE_DIR "/tests/formats/") + Script);
    return mztest::Python(Args);
}

// Fails the test unless the python module can be imported (CI installs it).
inline bool NeedPythonModule(const std::string& Module, const std::string& Package) {
    auto have = mztest::HavePythonModule(Module, Package);
    if (!have) ADD_FAILURE() << have.message();
    return static_cast<bool>(have);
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

}  // namespace xmldbf
