// The X11 CLIPBOARD selection through libxcb.
//
// Reading: the selection is converted to a property of a window of our own (TARGETS to
// see whether text is offered, then UTF8_STRING, text/plain;charset=utf-8 or STRING for
// the text), with the INCR protocol for large transfers.
//
// Placing: SetText starts the owner program mzexport-clipboard-owner in a session of its
// own, so that it outlives this process, and hands it the text over a socket; it takes
// the selection with its own connection and serves the text to every requestor until
// another program takes the selection. AppendText sends the new text to it over the same
// socket, framed, so that it only appends to the text it serves; before it answers a
// request it reads every complete frame that has arrived, so a reader always sees the
// text up to the last completed append. Once the socket is closed (this process placed
// other text, or ended) the owner keeps serving until it loses the selection, then exits.
//
// Every wait for the server or another client is bounded by the timeout.
#include "mzexport/platform/desktop/clipboard.h"

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "mzexport/platform/desktop/process.h"
#include "mzexport/platform/desktop/x11selection.h"

namespace mz {

namespace {

using namespace x11;

constexpr const char* OwnerProgramName = "mzexport-clipboard-owner";

bool IsExecutable(const std::filesystem::path& P) {
    std::error_code ec;
    return std::filesystem::is_regular_file(P, ec) && ::access(P.c_str(), X_OK) == 0;
}

// ---- the placing and reading side ----------------------------------------------------------

xcb_connection_t* ConnectWithin(const std::string& Display, milliseconds Timeout) {
    struct State {
        std::mutex M;
        std::condition_variable Cv;
        xcb_connection_t* C = nullptr;
        bool Done = false, Abandoned = false;
    };
    auto st = std::make_shared<State>();
    std::thread([st, Display] {
        xcb_connection_t* c = xcb_connect(Display.c_str(), nullptr);
        std::lock_guard<std::mutex> lock(st->M);
        if (st->Abandoned) {
            xcb_disconnect(c);
            return;
        }
        st->C = c;
        st->Done = true;
        st->Cv.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(st->M);
    if (!st->Cv.wait_for(lock, Timeout, [&] { return st->Done; })) {
        st->Abandoned = true;
        throw EClipboardError("The X display \"" + Display + "\" did not answer within " + Seconds(Timeout));
    }
    if (xcb_connection_has_error(st->C)) {
        xcb_disconnect(st->C);
        throw EClipboardError("Cannot open the X display \"" + Display + "\"");
    }
    return st->C;
}

// Runs Fn, turning a failure of the X side into the clipboard's error.
template <class F>
auto Guard(F&& Fn) {
    try {
        return Fn();
    } catch (const XFailure& f) {
        throw EClipboardError(f.Message);
    }
}

class TX11Clipboard : public TClipboard {
public:
    TX11Clipboard(const std::string& Display, milliseconds Timeout) : FDisplay(Display), FTimeout(Timeout) {
        xcb_connection_t* c = ConnectWithin(Display, Timeout);
        try {
            FX = std::make_unique<TXConn>(c, Timeout);
        } catch (const XFailure& f) {
            throw EClipboardError(f.Message);
        }
    }
    ~TX11Clipboard() override { CloseChannel(); }

    bool HasText() override {
        Sync();
        return Guard([&] { return TextTarget() != XCB_NONE; });
    }

    std::string GetText() override {
        Sync();
        return Guard([&] {
            xcb_atom_t target = TextTarget();
            if (target == XCB_NONE) return std::string();
            auto r = Convert(target);
            if (!r || !IsText(r->first)) return std::string();
            return r->first == TAtoms::String ? Latin1ToUtf8(r->second) : std::move(r->second);
        });
    }

    void SetText(std::string_view Text) override {
        CloseChannel();
        StartOwner(Text);
    }

    void AppendText(std::string_view Text) override {
        if (FChannel < 0) {
            SetText(Text);
            return;
        }
        SendFrame(Text);
    }

    void Clear() override {
        CloseChannel();
        Guard([&] {
            xcb_set_selection_owner(FX->C(), XCB_NONE, FX->A.Clipboard, XCB_CURRENT_TIME);
            FX->SelectionOwner();  // a round trip: the change is done
            return 0;
        });
    }

private:
    bool IsText(xcb_atom_t A) const {
        const TAtoms& a = FX->A;
        return A == a.Utf8String || A == TAtoms::String || A == a.TextPlainUtf8 || A == a.TextPlainUtf8Upper ||
               A == a.TextPlain;
    }

    // The text target to ask the clipboard's owner for (UTF-8 ones first), or none when
    // the clipboard is empty or offers no text. An owner that does not list its targets
    // is asked for the text itself.
    xcb_atom_t TextTarget() {
        if (FX->SelectionOwner() == XCB_NONE) return XCB_NONE;
        const TAtoms& A = FX->A;
        xcb_atom_t preferred[] = {A.Utf8String, A.TextPlainUtf8, A.TextPlainUtf8Upper, A.TextPlain, TAtoms::String};
        auto t = Convert(A.Targets);
        if (t && t->first == TAtoms::Atom) {
            std::size_t n = t->second.size() / sizeof(xcb_atom_t);
            std::vector<xcb_atom_t> offered(n);
            if (n) std::memcpy(offered.data(), t->second.data(), n * sizeof(xcb_atom_t));
            for (xcb_atom_t p : preferred)
                if (std::find(offered.begin(), offered.end(), p) != offered.end()) return p;
            return XCB_NONE;
        }
        for (xcb_atom_t p : {A.Utf8String, TAtoms::String}) {
            auto r = Convert(p);
            if (r && IsText(r->first)) return p;
        }
        return XCB_NONE;
    }

    // Converts the selection to Target; the type and the bytes, or nothing when refused.
    std::optional<std::pair<xcb_atom_t, std::string>> Convert(xcb_atom_t Target) {
        const TAtoms& A = FX->A;
        xcb_connection_t* c = FX->C();
        FX->DropQueuedEvents();
        xcb_delete_property(c, FX->Window(), A.Property);
        xcb_convert_selection(c, FX->Window(), A.Clipboard, Target, A.Property, XCB_CURRENT_TIME);
        auto e = FX->WaitEvent(
            [&](xcb_generic_event_t* ev) {
                if ((ev->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
                auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(ev);
                return n->requestor == FX->Window() && n->selection == A.Clipboard && n->target == Target;
            },
            FX->Deadline(), "The program that holds the clipboard did not answer");
        if (reinterpret_cast<xcb_selection_notify_event_t*>(e.get())->property == XCB_NONE) return std::nullopt;
        auto prop = ReadProperty();
        if (prop.first != A.Incr) return prop;
        // INCR: the owner writes one chunk after each deletion, an empty one last.
        std::pair<xcb_atom_t, std::string> result{XCB_NONE, {}};
        for (;;) {
            FX->WaitEvent(
                [&](xcb_generic_event_t* ev) {
                    if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                    auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
                    return p->window == FX->Window() && p->atom == A.Property && p->state == XCB_PROPERTY_NEW_VALUE;
                },
                FX->Deadline(), "The program that holds the clipboard stopped sending");
            auto chunk = ReadProperty();
            if (chunk.first == XCB_NONE) continue;
            if (chunk.second.empty()) break;
            result.first = chunk.first;
            result.second += chunk.second;
        }
        return result;
    }

    // Reads and deletes the transfer property of our window.
    std::pair<xcb_atom_t, std::string> ReadProperty() {
        auto cookie =
            xcb_get_property(FX->C(), 1, FX->Window(), FX->A.Property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4);
        auto r = FX->Reply<xcb_get_property_reply_t>(cookie.sequence, FX->Deadline());
        const char* data = static_cast<const char*>(xcb_get_property_value(r.get()));
        auto len = static_cast<std::size_t>(xcb_get_property_value_length(r.get()));
        return {r->type, std::string(data, len)};
    }

    // Sends one frame to the owner; raises when it has ended.
    void SendFrame(std::string_view Text) {
        std::uint64_t len = Text.size();
        iovec iov[2] = {{&len, FrameHeader}, {const_cast<char*>(Text.data()), Text.size()}};
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = 2;
        std::size_t left = FrameHeader + Text.size();
        while (left > 0) {
            ssize_t n = ::sendmsg(FChannel, &msg, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                CloseChannel();
                throw EClipboardError("The process that holds the clipboard text has ended");
            }
            left -= static_cast<std::size_t>(n);
            // Skip what went out.
            auto sent = static_cast<std::size_t>(n);
            while (sent > 0 && msg.msg_iovlen > 0) {
                if (sent >= msg.msg_iov->iov_len) {
                    sent -= msg.msg_iov->iov_len;
                    ++msg.msg_iov;
                    --msg.msg_iovlen;
                } else {
                    msg.msg_iov->iov_base = static_cast<char*>(msg.msg_iov->iov_base) + sent;
                    msg.msg_iov->iov_len -= sent;
                    sent = 0;
                }
            }
        }
    }

    void StartOwner(std::string_view Text) {
        std::string program = ClipboardOwnerProgram();
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            throw EClipboardError(std::string("Cannot start the clipboard owner: ") + std::strerror(errno));
        TSpawnOptions o;
        o.StdIn = o.StdOut = o.StdErr = TSpawnOptions::DevNull;
        o.Fd3 = sv[1];
        pid_t owner = -1;
        try {
            owner = SpawnDetached({program, FDisplay, std::to_string(FTimeout.count())}, o);
        } catch (const EProcessError& e) {
            ::close(sv[0]);
            ::close(sv[1]);
            throw EClipboardError(e.Message());
        }
        ::close(sv[1]);
        FChannel = sv[0];
        SendFrame(Text);
        // The owner's report: ok once it holds the selection, or an error.
        std::string report;
        auto deadline = Clock::now() + FTimeout;
        for (;;) {
            std::size_t nl = report.find('\n');
            if (nl != std::string::npos) {
                std::string line = report.substr(0, nl);
                if (line == "ok") return;
                CloseChannel();
                throw EClipboardError(line.rfind("error ", 0) == 0 ? line.substr(6)
                                                                   : "The clipboard owner program answered " + line);
            }
            auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            pollfd p{FChannel, POLLIN, 0};
            int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                ::kill(owner, SIGKILL);
                CloseChannel();
                throw EClipboardError("The X display \"" + FDisplay + "\" did not let the clipboard be taken within " +
                                      Seconds(FTimeout));
            }
            char buf[256];
            ssize_t n = ::recv(FChannel, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                CloseChannel();
                throw EClipboardError("The clipboard owner program ended before it took the clipboard");
            }
            report.append(buf, static_cast<std::size_t>(n));
        }
    }

    // Before this process reads the clipboard, its owner process has taken in every append
    // and holds the selection (again, when another program took it meanwhile), as if the
    // whole text had been placed after each append.
    void Sync() {
        if (FChannel < 0) return;
        std::uint64_t header = SyncFrame;
        if (::send(FChannel, &header, sizeof header, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof header)) {
            CloseChannel();
            throw EClipboardError("The process that holds the clipboard text has ended");
        }
        auto deadline = Clock::now() + FTimeout;
        for (;;) {
            std::size_t nl = FChannelReply.find('\n');
            if (nl != std::string::npos) {
                FChannelReply.erase(0, nl + 1);
                return;
            }
            auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            pollfd p{FChannel, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) == 0)
                throw EClipboardError("The process that holds the clipboard text did not answer within " +
                                      Seconds(FTimeout));
            char buf[64];
            ssize_t n = ::recv(FChannel, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                CloseChannel();
                throw EClipboardError("The process that holds the clipboard text has ended");
            }
            FChannelReply.append(buf, static_cast<std::size_t>(n));
        }
    }

    void CloseChannel() {
        if (FChannel >= 0) ::close(FChannel);
        FChannel = -1;
        FChannelReply.clear();
    }

    std::string FDisplay;
    milliseconds FTimeout;
    std::unique_ptr<TXConn> FX;
    int FChannel = -1;  // socket to the owner of the text placed last
    std::string FChannelReply;
};

}  // namespace

std::string ClipboardOwnerProgram() {
    const char* overridden = std::getenv("MZEXPORT_CLIPBOARD_OWNER");
    if (overridden && *overridden) return overridden;
    std::vector<std::filesystem::path> candidates;
    // Beside the library: in an installed tree its libexec directory, in the build tree
    // the library's own directory.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ClipboardOwnerProgram), &info) && info.dli_fname) {
        std::error_code ec;
        auto lib = std::filesystem::weakly_canonical(info.dli_fname, ec);
        if (!ec) {
            candidates.push_back(lib.parent_path() / MZ_LIBEXEC_FROM_LIBDIR / OwnerProgramName);
            candidates.push_back(lib.parent_path() / OwnerProgramName);
        }
    }
    candidates.push_back(std::filesystem::path(MZ_INSTALL_LIBEXECDIR) / OwnerProgramName);
    std::string looked;
    for (const auto& c : candidates) {
        if (IsExecutable(c)) return c.lexically_normal().string();
        looked += (looked.empty() ? "" : ", ") + c.lexically_normal().string();
    }
    throw EClipboardError(std::string("The clipboard owner program ") + OwnerProgramName + " is missing (looked for " +
                          looked + ")");
}

std::unique_ptr<TClipboard> CreateX11Clipboard(const std::string& Display, milliseconds Timeout) {
    return std::make_unique<TX11Clipboard>(Display, Timeout);
}

}  // namespace mz
