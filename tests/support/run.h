// Running programs from the tests: the program and its arguments as a vector, started
// directly (no shell, so nothing is quoted), with its output collected.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mztest {

struct RunOptions {
    std::optional<std::string> Input;                       // standard input; /dev/null when unset
    std::filesystem::path Dir;                              // working directory; the caller's when empty
    std::map<std::string, std::optional<std::string>> Env;  // variables set (or, without a value, removed)
    bool MergeErr = false;                                  // standard error into Out, in order
    std::chrono::seconds Timeout{600};                      // then the program is killed

    // Run(argv, RunOptions().Merged().WithInput(text)) ...
    RunOptions& WithInput(std::string Text) {
        Input = std::move(Text);
        return *this;
    }
    RunOptions& InDir(std::filesystem::path Path) {
        Dir = std::move(Path);
        return *this;
    }
    RunOptions& WithEnv(const std::string& Name, std::optional<std::string> Value) {
        Env[Name] = std::move(Value);
        return *this;
    }
    RunOptions& Merged() {
        MergeErr = true;
        return *this;
    }
    RunOptions& WithTimeout(std::chrono::seconds Limit) {
        Timeout = Limit;
        return *this;
    }
};

struct RunResult {
    int Status = -1;  // exit status; 128 + the signal when one ended it; -1 when it did not start
    std::string Out;  // standard output (and standard error with MergeErr)
    std::string Err;  // standard error, or why the program did not start
};

// Runs Argv[0] (a path, or a name looked up on PATH) with Argv and waits for it.
RunResult Run(const std::vector<std::string>& Argv, const RunOptions& Options = {});

// A program started in the background; Finish waits for it (within the time limit of its
// options) and collects its output. A Child that is not finished is killed when it goes.
class Child {
public:
    Child(const std::vector<std::string>& Argv, const RunOptions& Options = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return FPid; }  // -1 when it did not start
    RunResult Finish();

private:
    struct Files;
    std::unique_ptr<Files> FFiles;
    RunOptions FOptions;
    pid_t FPid = -1;
    std::string FStartError;
};

// The mzexport tool built with the tests, with Args.
RunResult Mzexport(const std::vector<std::string>& Args, const RunOptions& Options = {});

// Whether a program of that name is on PATH.
bool HaveProgram(const std::string& Name);

// Polls Done until it holds, for at most Limit: for what a program does in the background
// (xclip -i returns before its own background process has taken the clipboard).
template <class F>
bool WaitUntil(F&& Done, std::chrono::milliseconds Limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + Limit;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace mztest
