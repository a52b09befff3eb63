// Wayland's clipboard through wl-copy and wl-paste (wl-clipboard).
//
// wl-copy reads the whole text before it offers it, and keeps serving it in the
// background after it returns, until another program takes the clipboard. Placing the
// whole text again after every append would cost time in the square of the text, so
// appends are published in steps: when the text has grown to twice what was published
// last, and whenever anything is read back through this object or Flush is called. The
// total work stays in proportion to the text; another program that reads the clipboard
// in the middle of a run sees the text up to an earlier append.
#include "platform/clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace mz {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct TRun {
    int Status = -1;  // exit status, or -1 when it did not exit normally
    std::string Out, Err;
};

// Runs Argv directly (no shell), feeds Input to its standard input and collects its
// output, for at most Timeout; a program still running then is killed.
TRun RunProgram(const std::vector<std::string>& Argv, std::string_view Input, milliseconds Timeout) {
    // Standard input is a socket, so that a program that ends early gives an error
    // rather than SIGPIPE.
    int in[2], out[2], err[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
        throw EClipboardError(std::string("socketpair: ") + std::strerror(errno));
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw EClipboardError(std::string("pipe: ") + std::strerror(errno));
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
        throw EClipboardError(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    std::vector<char*> args;
    for (const auto& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int rc = ::posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    for (int fd : {in[0], out[1], err[1]}) ::close(fd);
    if (rc != 0) {
        for (int fd : {in[1], out[0], err[0]}) ::close(fd);
        throw EClipboardError("Cannot start " + Argv[0] + ": " + std::strerror(rc));
    }
    for (int fd : {in[1], out[0], err[0]}) ::fcntl(fd, F_SETFL, O_NONBLOCK);
    TRun r;
    std::size_t written = 0;
    int fin = in[1], fout = out[0], ferr = err[0];
    if (Input.empty()) {
        ::close(fin);
        fin = -1;
    }
    auto readSome = [](int& fd, std::string& text) {
        char buf[65536];
        for (;;) {
            ssize_t got = ::read(fd, buf, sizeof buf);
            if (got > 0) {
                text.append(buf, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got == 0 || errno != EAGAIN) {
                ::close(fd);
                fd = -1;
            }
            return;
        }
    };
    // Runs until the program has exited: wl-copy leaves a background process behind
    // that may hold the pipes open, so their end is not awaited.
    auto deadline = Clock::now() + Timeout;
    int status = 0;
    bool exited = false;
    while (!exited) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p[3] = {{fin, POLLOUT, 0}, {fout, POLLIN, 0}, {ferr, POLLIN, 0}};
        int n = ::poll(p, 3, static_cast<int>(std::min<long long>(left, 20)));
        if (n < 0 && errno != EINTR) break;
        if (fin >= 0 && (p[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = ::send(fin, Input.data() + written, Input.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (w > 0) written += static_cast<std::size_t>(w);
            if (w < 0 && errno != EAGAIN && errno != EINTR) written = Input.size();  // the reader went away
            if (written == Input.size()) {
                ::close(fin);
                fin = -1;
            }
        }
        if (fout >= 0 && (p[1].revents & (POLLIN | POLLERR | POLLHUP))) readSome(fout, r.Out);
        if (ferr >= 0 && (p[2].revents & (POLLIN | POLLERR | POLLHUP))) readSome(ferr, r.Err);
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) exited = true;
    }
    if (exited) {
        if (fout >= 0) readSome(fout, r.Out);
        if (ferr >= 0) readSome(ferr, r.Err);
    }
    for (int fd : {fin, fout, ferr})
        if (fd >= 0) ::close(fd);
    if (!exited) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        throw EClipboardError(Argv[0] + " did not finish within " + std::to_string(Timeout.count()) + " ms");
    }
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string FirstLine(const std::string& S) {
    std::string l = S.substr(0, S.find('\n'));
    return l.empty() ? std::string("no message") : l;
}

bool IsTextType(const std::string& T) {
    return T.rfind("text/plain", 0) == 0 || T == "UTF8_STRING" || T == "STRING" || T == "TEXT";
}

// wl-paste's messages for a clipboard that holds nothing.
bool SaysEmpty(const std::string& Err) {
    return Err.find("Nothing is copied") != std::string::npos || Err.find("No selection") != std::string::npos;
}

class TWaylandClipboard : public TClipboard {
public:
    TWaylandClipboard(std::string Copy, std::string Paste, milliseconds Timeout)
        : FCopy(std::move(Copy)), FPaste(std::move(Paste)), FTimeout(Timeout) {}

    ~TWaylandClipboard() override {
        try {
            Flush();
        } catch (...) {
            // A destructor cannot report; Flush is the place to see the error.
        }
    }

    bool HasText() override {
        Flush();
        TRun r = RunProgram({FPaste, "--list-types"}, {}, FTimeout);
        if (r.Status != 0) {
            if (SaysEmpty(r.Err)) return false;
            throw EClipboardError(FPaste + ": " + FirstLine(r.Err));
        }
        std::size_t pos = 0;
        while (pos < r.Out.size()) {
            std::size_t nl = r.Out.find('\n', pos);
            if (nl == std::string::npos) nl = r.Out.size();
            if (IsTextType(r.Out.substr(pos, nl - pos))) return true;
            pos = nl + 1;
        }
        return false;
    }

    std::string GetText() override {
        Flush();
        TRun r = RunProgram({FPaste, "--no-newline", "--type", "text"}, {}, FTimeout);
        if (r.Status == 0) return r.Out;
        if (SaysEmpty(r.Err) || r.Err.find("No suitable type") != std::string::npos) return {};
        throw EClipboardError(FPaste + ": " + FirstLine(r.Err));
    }

    void SetText(std::string_view Text) override {
        FText.assign(Text);
        FPlaced = true;
        Publish();
    }

    void AppendText(std::string_view Text) override {
        if (!FPlaced) {
            SetText(Text);
            return;
        }
        FText.append(Text);
        FDirty = true;
        if (FText.size() >= 2 * FPublished) Publish();
    }

    void Flush() override {
        if (FDirty) Publish();
    }

    void Clear() override {
        FDirty = false;
        FPlaced = false;
        FText.clear();
        TRun r = RunProgram({FCopy, "--clear"}, {}, FTimeout);
        if (r.Status != 0) throw EClipboardError(FCopy + ": " + FirstLine(r.Err));
    }

private:
    void Publish() {
        FDirty = false;
        TRun r = RunProgram({FCopy, "--type", "text/plain;charset=utf-8"}, FText, FTimeout);
        if (r.Status != 0) throw EClipboardError(FCopy + ": " + FirstLine(r.Err));
        FPublished = FText.size();
    }

    std::string FCopy, FPaste;
    milliseconds FTimeout;
    std::string FText;
    std::size_t FPublished = 0;
    bool FPlaced = false, FDirty = false;
};

} // namespace

std::unique_ptr<TClipboard> CreateWaylandClipboard(const std::string& CopyProgram, const std::string& PasteProgram,
                                                   milliseconds Timeout) {
    return std::make_unique<TWaylandClipboard>(CopyProgram, PasteProgram, Timeout);
}

} // namespace mz
