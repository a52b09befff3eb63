// The shell's "open" and "print" verbs recorded instead of run: the argument vectors that
// ShellExecute would have started, for the length of the object.
#pragma once

#include <string>
#include <vector>

#include "mzexport/platform/desktop/shell.h"

namespace mztest {

struct ShellLog {
    std::vector<std::vector<std::string>> Commands;
    ShellLog() {
        mz::SetShellRunner([this](const std::vector<std::string>& Argv) { Commands.push_back(Argv); });
    }
    ~ShellLog() { mz::SetShellRunner(nullptr); }
    ShellLog(const ShellLog&) = delete;
    ShellLog& operator=(const ShellLog&) = delete;
};

}  // namespace mztest
