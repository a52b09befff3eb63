// Starting other programs: always directly (never through a shell), with posix_spawn,
// the program found by its path or on PATH, and a failure to start it reported.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/platform/errors/exceptions.h"

namespace mz {

// A program that cannot be started; the message names it and says why.
class MZEXPORT_API EProcessError : public Exception {
public:
    using Exception::Exception;
};

// The file to start for Program: Program itself when it holds a "/", otherwise the first
// executable regular file of that name in an absolute directory of PATH (empty and
// relative entries, which would mean the current directory, are not searched). Empty
// when there is none.
MZEXPORT_API std::string FindProgram(const std::string& Program);

// FileName as an argument of a program that takes options: a relative name that begins
// with "-" gets "./" in front, so that it is never taken for an option.
MZEXPORT_API std::string FileArgument(const std::string& FileName);

// What a started program gets as its standard streams: a descriptor of the caller, the
// caller's own stream, or /dev/null.
struct MZEXPORT_API TSpawnOptions {
    static constexpr int Inherit = -1;
    static constexpr int DevNull = -2;
    int StdIn = DevNull;
    int StdOut = Inherit;
    int StdErr = Inherit;
    // A further descriptor handed to the program as descriptor 3; -1 for none. Every
    // other descriptor of the caller is closed in the program.
    int Fd3 = -1;
    // The program leads a session of its own (no controlling terminal, no hang-up when
    // the caller's terminal closes).
    bool NewSession = false;
};

// Starts Argv[0] (found with FindProgram) with the arguments Argv, signal dispositions
// and mask reset to the defaults. Returns the process id; the caller waits for it.
// Raises EProcessError "Cannot start NAME: REASON".
MZEXPORT_API pid_t Spawn(const std::vector<std::string>& Argv, const TSpawnOptions& Options = {});

// Starts Argv as Spawn does, in a session of its own, and leaves it running: it is
// reaped in the background when it ends. Returns the process id (to signal it, never to
// wait for it).
MZEXPORT_API pid_t SpawnDetached(const std::vector<std::string>& Argv, TSpawnOptions Options = {});

// Waits for a process started by Spawn; its exit status, or -1 when it did not exit
// normally (a signal ended it).
MZEXPORT_API int WaitProcess(pid_t Pid);

struct MZEXPORT_API TProgramResult {
    int Status = -1;  // exit status, or -1 when it did not exit normally
    std::string Out, Err;
};

// Runs Argv, feeds Input to its standard input and collects its standard output and
// error until it exits, for at most Timeout; a program still running then is killed and
// EProcessError "NAME did not finish within N ms" raised. The end of the program, not
// of its output, ends the run: a program may leave a background process behind that
// holds its output open. Standard input is a socket, so that a program that stops
// reading early gives the writer an error rather than SIGPIPE.
MZEXPORT_API TProgramResult RunProgram(const std::vector<std::string>& Argv, std::string_view Input,
                                       std::chrono::milliseconds Timeout);

}  // namespace mz
