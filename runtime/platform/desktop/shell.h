// The desktop's "open" and "print" verbs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mzexport/api.h"

namespace mz {

// Carries out a shell verb on a file: "open" with xdg-open, "print" with lp, an empty
// verb runs the file as a program. The program is started directly (never through a
// shell) with the file as one argument that cannot be taken for an option; the call
// does not wait, and what the program then does is not examined. A program that cannot
// be started at all (not installed) raises EProcessError.
MZEXPORT_API void ShellExecute(const std::string& Verb, const std::string& FileName);

// The command line that ShellExecute starts for a verb (program and arguments).
MZEXPORT_API std::vector<std::string> ShellCommandFor(const std::string& Verb, const std::string& FileName);

// Replaces how commands are started (tests record them instead). Pass nullptr to restore.
using TShellRunner = std::function<void(const std::vector<std::string>& Argv)>;
MZEXPORT_API void SetShellRunner(TShellRunner Runner);

}  // namespace mz
