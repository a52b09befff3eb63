// Runs a program and interrupts it as Ctrl-C would, for the tests of a stopped export.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace readers {

// A query that yields 100,000,000 rows: an export of it runs until it is stopped.
inline constexpr const char* LongQuery =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 100000000) SELECT i FROM n";

// Starts Argv (Argv[0] the program's path) in directory Dir with its standard error going
// to ErrFile (discarded when empty), sends it SIGINT after Delay and returns its exit
// status, or 128 + the signal that ended it.
inline int RunAndInterrupt(const std::vector<std::string>& Argv, const std::filesystem::path& Dir,
                           const std::filesystem::path& ErrFile = {},
                           std::chrono::milliseconds Delay = std::chrono::milliseconds(700)) {
    pid_t pid = ::fork();
    if (pid == 0) {
        std::string err = ErrFile.empty() ? std::string("/dev/null") : ErrFile.string();
        int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 2) < 0 || ::chdir(Dir.c_str()) != 0) ::_exit(126);
        std::vector<char*> args;
        for (const auto& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    if (pid < 0) return -1;
    std::this_thread::sleep_for(Delay);
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace readers
