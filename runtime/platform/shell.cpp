#include "platform/shell.h"

#include <fcntl.h>
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>

#include "platform/sysutils.h"

namespace mz {

namespace {

std::mutex RunnerMutex;
TShellRunner& Runner() {
    static TShellRunner runner;
    return runner;
}

// Starts Argv without a shell and without waiting for it. The program is started from a
// short-lived intermediate child, so it is reparented at once and leaves no zombie.
void Spawn(const std::vector<std::string>& Argv) {
    if (Argv.empty()) return;
    std::vector<char*> args;
    for (const auto& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            int devnull = open("/dev/null", O_RDONLY);
            if (devnull >= 0) dup2(devnull, 0);
            setsid();
            execvp(args[0], args.data());
            _exit(127);
        }
        _exit(0);
    }
    if (child > 0) {
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

} // namespace

std::vector<std::string> ShellCommandFor(const std::string& Verb, const std::string& FileName) {
    if (SameText(Verb, "print")) return {"lp", "--", FileName};
    if (Verb.empty()) return {FileName};
    return {"xdg-open", FileName};
}

void ShellExecute(const std::string& Verb, const std::string& FileName) {
    std::vector<std::string> argv = ShellCommandFor(Verb, FileName);
    TShellRunner runner;
    {
        std::lock_guard<std::mutex> lock(RunnerMutex);
        runner = Runner();
    }
    try {
        if (runner) runner(argv);
        else Spawn(argv);
    } catch (...) {
        // The outcome of a shell request is not examined.
    }
}

void SetShellRunner(TShellRunner R) {
    std::lock_guard<std::mutex> lock(RunnerMutex);
    Runner() = std::move(R);
}

} // namespace mz
