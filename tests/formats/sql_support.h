// Shared pieces of the SQL and LaTeX tests: CR LF lines and hex text, beside the common
// helpers of support/.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mzexport/data/memdataset.h"
#include "support/files.h"
#include "support/readers.h"
#include "support/run.h"

namespace mztest {

namespace fs = std::filesystem;

// Lines joined with CR LF, each line ended by it.
inline std::string CrLf(std::initializer_list<std::string> Lines) {
    std::string s;
    for (const auto& l : Lines) s += l + "\r\n";
    return s;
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

}  // namespace mztest
