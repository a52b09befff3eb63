// Independent readers of the written files, run as programs: LibreOffice (headless,
// converting to CSV) and Debian's Python with its modules. A test that needs a reader
// fails with a message naming the package when the reader is missing.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run.h"

namespace mztest {

// Runs Debian's interpreter (where Debian's python3-* modules are) with Args: a script
// and its arguments, or "-c" and code.
RunResult Python(const std::vector<std::string>& Args, const RunOptions& Options = {});

// Whether Debian's Python can import Module (package Package); the failure says what to
// install.
::testing::AssertionResult HavePythonModule(const std::string& Module, const std::string& Package);

// Whether LibreOffice (soffice) is there; the failure says what to install.
::testing::AssertionResult HaveLibreOffice();

// Converts each file to CSV with LibreOffice: tab-separated, every text cell quoted
// (numbers stay bare), cells as shown (formatted), UTF-8. Returns the CSV of each input
// by its path; a file LibreOffice could not open is missing from the result (and fails
// the test). One run of LibreOffice for all files, with a profile of its own and a time
// limit. InFilter, when given, is the import filter with its options for every file
// ("DIF:34" reads DIF in Windows-1251: the number is LibreOffice's own for the encoding).
std::map<std::string, std::string> LibreOfficeCsv(const std::vector<std::filesystem::path>& Files,
                                                  const std::string& InFilter = "");

}  // namespace mztest
