/*
 * Starts programs with posix_spawnp, passes their standard streams through files in a temporary
 * directory and waits for them with a time limit. The Child constructor prepares environment and
 * streams and records either a pid or a start error; Finish polls for the exit and then reads the
 * files. FPid is the state they share with the destructor: -1 means there is no process to wait
 * for or to signal.
 */
#include "support/run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "mzexport/platform/desktop/process.h"
#include "support/files.h"

extern char** environ;

namespace mztest {

// Output goes to files, so that a program that writes much to both streams never waits
// for the test to read.
struct Child::Files {
    TempDir Dir{"run"};
};

Child::Child(const std::vector<std::string>& Argv, const RunOptions& Options)
    : FFiles(std::make_unique<Files>()), FOptions(Options) {
    if (Argv.empty()) {
        FStartError = "no program";
        return;
    }
    const TempDir& io = FFiles->Dir;
    const fs::path out = io / "out", err = io / "err", in = io / "in";
    if (Options.Input) WriteFile(in, *Options.Input);

    // The caller's environment goes into a map first, so that the options can replace or erase
    // variables by name.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        std::size_t eq = v.find('=');
        if (eq != std::string_view::npos) env[std::string(v.substr(0, eq))] = std::string(v.substr(eq + 1));
    }
    for (const auto& [name, value] : Options.Env) {
        if (value)
            env[name] = *value;
        else
            env.erase(name);
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
    // These arrays point into envText and Argv, so envText must be complete before its pointers
    // are taken: growing it could move the strings.
    std::vector<char*> envp, args;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const auto& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, Options.Input ? in.c_str() : "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order added: descriptor 2 becomes a copy of the already opened 1,
    // and both streams share one file offset.
    if (Options.MergeErr)
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
    else
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!Options.Dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, Options.Dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Without this the program would inherit signals that the test process blocks or ignores.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // The error number is the return value, not errno.
    int rc = posix_spawnp(&FPid, args[0], &fa, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        FPid = -1;
        FStartError = "cannot start " + Argv[0] + ": " + std::strerror(rc);
    }
}

Child::~Child() {
    if (FPid < 0) return;
    ::kill(FPid, SIGKILL);
    int status;
    // Waiting after the kill reaps the process; a wait interrupted by a signal is repeated.
    while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {}
}

RunResult Child::Finish() {
    RunResult r;
    if (FPid < 0) {
        r.Err = FStartError.empty() ? "finished already" : FStartError;
        return r;
    }
    auto deadline = std::chrono::steady_clock::now() + FOptions.Timeout;
    int status = 0;
    // The pause doubles from 1 ms to 16 and then stays at 20, so short programs are noticed
    // quickly.
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(20))) {
        pid_t w = ::waitpid(FPid, &status, WNOHANG);
        if (w == FPid) break;
        if (w < 0 && errno != EINTR) {
            r.Err = std::string("waitpid: ") + std::strerror(errno);
            FPid = -1;
            return r;
        }
        // A program killed here normally reports 137, that is 128 + SIGKILL (9).
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(FPid, SIGKILL);
            while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {}
            break;
        }
        std::this_thread::sleep_for(pause);
    }
    // The process is reaped and its pid may be reused, so the destructor must not signal it.
    FPid = -1;
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.Out = ReadFile(FFiles->Dir / "out");
    if (!FOptions.MergeErr) r.Err = ReadFile(FFiles->Dir / "err");
    return r;
}

RunResult Run(const std::vector<std::string>& Argv, const RunOptions& Options) { return Child(Argv, Options).Finish(); }

RunResult Mzexport(const std::vector<std::string>& Args, const RunOptions& Options) {
    std::vector<std::string> argv{MZ_MZEXPORT_EXE};
    argv.insert(argv.end(), Args.begin(), Args.end());
    return Run(argv, Options);
}

bool HaveProgram(const std::string& Name) { return !mz::FindProgram(Name).empty(); }

}  // namespace mztest
