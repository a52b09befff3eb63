// Helpers of the HTML tests: reading pages back line by line, small data sets; beside
// the common helpers of support/.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mzexport/data/memdataset.h"
#include "mzexport/html/htmlexport.h"
#include "support/files.h"

namespace htmltest {

namespace fs = std::filesystem;

using mztest::ReadFile;
using mztest::TempDir;
using mztest::WriteFile;

// The lines of a file whose every line ends in CR LF; a bare CR or LF fails the test.
inline std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "text does not end in CR LF: ..." << text.substr(start);
            lines.push_back(text.substr(start));
            break;
        }
        std::string line = text.substr(start, end - start);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare CR or LF in line: " << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

inline std::vector<std::string> FileLines(const fs::path& p) { return CrLfLines(ReadFile(p)); }

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// The lines from the first equal to From up to and including the first equal to To
// after it; empty when From is missing.
inline std::vector<std::string> Between(const std::vector<std::string>& lines, const std::string& From,
                                        const std::string& To) {
    std::vector<std::string> out;
    bool in = false;
    for (const auto& l : lines) {
        if (!in && l == From) in = true;
        if (in) out.push_back(l);
        if (in && l == To && out.size() > 1) break;
    }
    return out;
}

inline int Count(const std::vector<std::string>& lines, const std::string& line) {
    int n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) { return Count(lines, line) > 0; }

// One string field "NAME" labelled "Name" with the given values.
inline std::unique_ptr<mz::TMemoryDataSet> NameData(const std::vector<std::string>& names) {
    auto ds = std::make_unique<mz::TMemoryDataSet>();
    ds->AddFieldDef("NAME", mz::TFieldType::ftString, 40);
    for (const auto& n : names) ds->AppendRecord({n});
    ds->Open();
    ds->FieldByName("NAME")->SetDisplayLabel("Name");
    return ds;
}

// N records of one integer field "ID" holding 1 .. N.
inline std::unique_ptr<mz::TMemoryDataSet> Numbered(int n) {
    auto ds = std::make_unique<mz::TMemoryDataSet>();
    ds->AddFieldDef("ID", mz::TFieldType::ftInteger);
    for (int i = 1; i <= n; ++i) ds->AppendRecord({std::int64_t{i}});
    ds->Open();
    return ds;
}

}  // namespace htmltest
