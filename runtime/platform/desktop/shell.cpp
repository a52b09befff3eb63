/*
 * Turns a verb and a file name into an argument list and hands it to the installed runner or,
 * without one, to SpawnDetached. Verbs other than "print" and the empty one all go to xdg-open.
 */
#include "mzexport/platform/desktop/shell.h"

#include <mutex>

#include "mzexport/platform/desktop/process.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

namespace {

std::mutex RunnerMutex;
TShellRunner& Runner() {
    static TShellRunner runner;
    return runner;
}

}  // namespace

std::vector<std::string> ShellCommandFor(const std::string& Verb, const std::string& FileName) {
    if (SameText(Verb, "print")) return {"lp", "--", FileName};
    if (Verb.empty()) return {FileName};
    // xdg-open takes no "--".
    return {"xdg-open", FileArgument(FileName)};
}

void ShellExecute(const std::string& Verb, const std::string& FileName) {
    std::vector<std::string> argv = ShellCommandFor(Verb, FileName);
    TShellRunner runner;
    {
        std::lock_guard<std::mutex> lock(RunnerMutex);
        // Copied under the lock but called after its release, so a runner may call SetShellRunner
        // without deadlock.
        runner = Runner();
    }
    if (runner)
        runner(argv);
    else
        SpawnDetached(argv);
}

void SetShellRunner(TShellRunner R) {
    std::lock_guard<std::mutex> lock(RunnerMutex);
    Runner() = std::move(R);
}

}  // namespace mz
