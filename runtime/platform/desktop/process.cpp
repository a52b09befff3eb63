/*
 * Starts programs with posix_spawn and, in RunProgram, exchanges data with them until they exit.
 * Spawn resolves the file, lists the descriptor changes to be made in the child and resets its
 * signal state; SpawnDetached and RunProgram both build on it. A process id from Spawn must be
 * waited for exactly once: SpawnDetached leaves that to a thread, RunProgram does it itself.
 * Failures to start are thrown as EProcessError, and RunProgram's descriptors are closed on each
 * way out by TFds.
 */
#include "mzexport/platform/desktop/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace mz {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The regular-file test matters because directories usually pass the X_OK check too.
bool IsExecutableFile(const std::string& Path) {
    struct stat st;
    return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(Path.c_str(), X_OK) == 0;
}

// Closes the descriptors it holds on every way out.
class TFds {
public:
    ~TFds() {
        for (int fd : FFds)
            if (fd >= 0) ::close(fd);
    }
    int Add(int Fd) {
        FFds.push_back(Fd);
        return Fd;
    }
    // Forgets the number as well as closing it: the kernel reuses descriptor numbers, so a second
    // close in the destructor could hit an unrelated file. Setting Fd to -1 also makes poll skip
    // it.
    void Close(int& Fd) {
        if (Fd < 0) return;
        ::close(Fd);
        std::replace(FFds.begin(), FFds.end(), Fd, -1);
        Fd = -1;
    }

private:
    std::vector<int> FFds;
};

// Rc is an error number: the posix_spawn functions return it instead of setting errno.
void Check(int Rc, const std::string& Program) {
    if (Rc != 0) throw EProcessError("Cannot start " + Program + ": " + std::strerror(Rc));
}

}  // namespace

std::string FindProgram(const std::string& Program) {
    if (Program.empty()) return {};
    // A path is returned unchecked; if it cannot be run, that shows when Spawn tries to start it.
    if (Program.find('/') != std::string::npos) return Program;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t pos = 0;
    // The last entry ends at dirs.size(), which moves pos one past it and ends the loop. An unset
    // PATH is a single empty entry and finds nothing.
    while (pos <= dirs.size()) {
        std::size_t end = dirs.find(':', pos);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(pos, end - pos);
        pos = end + 1;
        if (dir.empty() || dir[0] != '/') continue;
        std::string file = dir + "/" + Program;
        if (IsExecutableFile(file)) return file;
    }
    return {};
}

std::string FileArgument(const std::string& FileName) {
    if (!FileName.empty() && FileName[0] == '-') return "./" + FileName;
    return FileName;
}

pid_t Spawn(const std::vector<std::string>& Argv, const TSpawnOptions& Options) {
    if (Argv.empty() || Argv[0].empty()) throw EProcessError("Cannot start a program without a name");
    const std::string& name = Argv[0];
    std::string file = FindProgram(name);
    if (file.empty()) throw EProcessError("Cannot start " + name + ": no such program on PATH");

    posix_spawn_file_actions_t fa;
    Check(posix_spawn_file_actions_init(&fa), name);
    posix_spawnattr_t attr;
    if (int rc = posix_spawnattr_init(&attr); rc != 0) {
        // The cleanup object does not exist yet, so the file actions are released by hand before
        // Check throws.
        posix_spawn_file_actions_destroy(&fa);
        Check(rc, name);
    }
    struct Cleanup {
        posix_spawn_file_actions_t* Fa;
        posix_spawnattr_t* Attr;
        ~Cleanup() {
            posix_spawn_file_actions_destroy(Fa);
            posix_spawnattr_destroy(Attr);
        }
    } cleanup{&fa, &attr};

    // The child carries out these actions in the order they are added. Inherit matches neither
    // branch and leaves the stream as it is; a dup2 copy has no close-on-exec flag, so it survives
    // the exec.
    auto stream = [&](int Fd, int Target, int Flags) {
        if (Fd == TSpawnOptions::DevNull)
            Check(posix_spawn_file_actions_addopen(&fa, Target, "/dev/null", Flags, 0), name);
        else if (Fd >= 0)
            Check(posix_spawn_file_actions_adddup2(&fa, Fd, Target), name);
    };
    stream(Options.StdIn, 0, O_RDONLY);
    stream(Options.StdOut, 1, O_WRONLY);
    stream(Options.StdErr, 2, O_WRONLY);
    if (Options.Fd3 >= 0) Check(posix_spawn_file_actions_adddup2(&fa, Options.Fd3, 3), name);
    // The caller's other descriptors (its files, the pipes of a shell waiting for end of
    // file) are not held by the program.
    Check(posix_spawn_file_actions_addclosefrom_np(&fa, Options.Fd3 >= 0 ? 4 : 3), name);

    // The program starts with default signal handling and nothing blocked, whatever the
    // caller ignores or blocks.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The mask and the default set below take effect only because these flags are set.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (Options.NewSession) flags |= POSIX_SPAWN_SETSID;
    Check(posix_spawnattr_setsigmask(&attr, &none), name);
    Check(posix_spawnattr_setsigdefault(&attr, &all), name);
    Check(posix_spawnattr_setflags(&attr, flags), name);

    // The pointers refer to the strings in Argv, and the array must end with a null pointer. The
    // program sees Argv[0] as the caller wrote it, not the resolved path.
    std::vector<char*> args;
    args.reserve(Argv.size() + 1);
    for (const auto& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    Check(posix_spawn(&pid, file.c_str(), &fa, &attr, args.data(), environ), name);
    return pid;
}

pid_t SpawnDetached(const std::vector<std::string>& Argv, TSpawnOptions Options) {
    Options.NewSession = true;
    pid_t pid = Spawn(Argv, Options);
    // Reaped when it ends, so that it leaves no zombie behind while the caller runs. The
    // program runs either way: without the thread it is reaped once the caller has ended.
    try {
        std::thread([pid] { WaitProcess(pid); }).detach();
    } catch (const std::system_error&) {}
    return pid;
}

int WaitProcess(pid_t Pid) {
    int status = 0;
    // A signal handler can interrupt the wait, which is then repeated. Any other failure gives -1,
    // the same as death by a signal.
    while (::waitpid(Pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Serves all three streams from one poll loop: writing all input before reading could deadlock
// with a program that blocks on a full output pipe.
TProgramResult RunProgram(const std::vector<std::string>& Argv, std::string_view Input, milliseconds Timeout) {
    TFds fds;
    int in[2], out[2], err[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
        throw EProcessError("Cannot start " + Argv.at(0) + ": socketpair: " + std::strerror(errno));
    fds.Add(in[0]);
    fds.Add(in[1]);
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw EProcessError("Cannot start " + Argv.at(0) + ": pipe: " + std::strerror(errno));
    fds.Add(out[0]);
    fds.Add(out[1]);
    if (::pipe2(err, O_CLOEXEC) != 0)
        throw EProcessError("Cannot start " + Argv.at(0) + ": pipe: " + std::strerror(errno));
    fds.Add(err[0]);
    fds.Add(err[1]);

    TSpawnOptions o;
    o.StdIn = in[0];
    o.StdOut = out[1];
    o.StdErr = err[1];
    pid_t pid = Spawn(Argv, o);
    // The child has its own copies now. If these stayed open, the output pipes would never report
    // end of file, and a program closing its input would go unnoticed.
    fds.Close(in[0]);
    fds.Close(out[1]);
    fds.Close(err[1]);
    int fin = in[1], fout = out[0], ferr = err[0];
    for (int fd : {fin, fout, ferr}) ::fcntl(fd, F_SETFL, O_NONBLOCK);
    // With nothing to send, the program sees end of file on its input at once.
    if (Input.empty()) fds.Close(fin);

    TProgramResult r;
    // Reads until the pipe is empty for now (EAGAIN). End of file or a real error closes the
    // descriptor, and the loop then leaves it out.
    auto readSome = [&](int& Fd, std::string& Text) {
        char buf[65536];
        for (;;) {
            ssize_t got = ::read(Fd, buf, sizeof buf);
            if (got > 0) {
                Text.append(buf, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got == 0 || errno != EAGAIN) fds.Close(Fd);
            return;
        }
    };
    std::size_t written = 0;
    auto deadline = Clock::now() + Timeout;
    int status = 0;
    bool exited = false;
    while (!exited) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p[3] = {{fin, POLLOUT, 0}, {fout, POLLIN, 0}, {ferr, POLLIN, 0}};
        // The wait is capped at 20 ms because poll does not report the program's exit; waitpid
        // below has to look for it regularly. With 7 ms left it waits 7 ms.
        int n = ::poll(p, 3, static_cast<int>(std::min<long long>(left, 20)));
        if (n < 0 && errno != EINTR) break;
        if (fin >= 0 && (p[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // May take only part of the input; written marks where the next round goes on. Closing
            // after the last byte gives the program its end of file.
            ssize_t w = ::send(fin, Input.data() + written, Input.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (w > 0) written += static_cast<std::size_t>(w);
            if (w < 0 && errno != EAGAIN && errno != EINTR) written = Input.size();  // the reader went away
            if (written == Input.size()) fds.Close(fin);
        }
        if (fout >= 0 && (p[1].revents & (POLLIN | POLLERR | POLLHUP))) readSome(fout, r.Out);
        if (ferr >= 0 && (p[2].revents & (POLLIN | POLLERR | POLLHUP))) readSome(ferr, r.Err);
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) exited = true;
    }
    if (!exited) {
        ::kill(pid, SIGKILL);
        // Collects the killed process so that it does not stay behind as a zombie.
        WaitProcess(pid);
        throw EProcessError(Argv[0] + " did not finish within " + std::to_string(Timeout.count()) + " ms");
    }
    // Picks up output written between the last read and the exit. The descriptors do not block, so
    // a background process holding the pipe open cannot stall this.
    if (fout >= 0) readSome(fout, r.Out);
    if (ferr >= 0) readSome(ferr, r.Err);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace mz
