// The X11 CLIPBOARD selection through libxcb.
//
// Reading: the selection is converted to a property of a window of our own (TARGETS to
// see whether text is offered, then UTF8_STRING, text/plain;charset=utf-8 or STRING for
// the text), with the INCR protocol for large transfers.
//
// Placing: SetText starts an owner process (forked twice, so it is nobody's child and
// outlives this process) with its own connection; it takes the selection and serves the
// text to every requestor until another program takes the selection. AppendText sends
// the new text to it over a socket, framed, so that it only appends to the text it
// serves; before it answers a request it reads every complete frame that has arrived, so
// a reader always sees the text up to the last completed append. Once the socket is
// closed (this process placed other text, or ended) the owner keeps serving until it
// loses the selection, then exits.
//
// Every wait for the server or another client is bounded by the timeout.
#include "platform/clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace mz {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string Seconds(milliseconds T) {
    auto ms = T.count();
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

struct FreeDeleter {
    void operator()(void* P) const { std::free(P); }
};
template <class T>
using XPtr = std::unique_ptr<T, FreeDeleter>;

// The atoms both sides use.
struct TAtoms {
    xcb_atom_t Clipboard, Targets, Timestamp, Multiple, Utf8String, Text, TextPlainUtf8, TextPlainUtf8Upper,
        TextPlain, CompoundText, Incr, Property, Stamp;
    static constexpr xcb_atom_t String = XCB_ATOM_STRING;
    static constexpr xcb_atom_t Atom = XCB_ATOM_ATOM;
    static constexpr xcb_atom_t Integer = XCB_ATOM_INTEGER;
};

// Thrown by the waits; the owner process turns it into its status line.
struct XFailure {
    std::string Message;
};

// One connection with an unmapped window of its own, and bounded waits.
class TXConn {
public:
    TXConn(xcb_connection_t* C, milliseconds Timeout) : FC(C), FTimeout(Timeout) {
        const xcb_setup_t* setup = xcb_get_setup(FC);
        xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
        FWindow = xcb_generate_id(FC);
        uint32_t mask = XCB_CW_EVENT_MASK;
        uint32_t values[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(FC, XCB_COPY_FROM_PARENT, FWindow, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, mask, values);
        const char* names[] = {"CLIPBOARD", "TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING", "TEXT",
                               "text/plain;charset=utf-8", "text/plain;charset=UTF-8", "text/plain",
                               "COMPOUND_TEXT", "INCR", "MZ_SELECTION", "MZ_TIMESTAMP"};
        xcb_atom_t* slots[] = {&A.Clipboard, &A.Targets, &A.Timestamp, &A.Multiple, &A.Utf8String, &A.Text,
                               &A.TextPlainUtf8, &A.TextPlainUtf8Upper, &A.TextPlain, &A.CompoundText, &A.Incr,
                               &A.Property, &A.Stamp};
        constexpr std::size_t n = sizeof(names) / sizeof(names[0]);
        xcb_intern_atom_cookie_t cookies[n];
        for (std::size_t i = 0; i < n; ++i)
            cookies[i] = xcb_intern_atom(FC, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
        auto deadline = Deadline();
        for (std::size_t i = 0; i < n; ++i) *slots[i] = Reply<xcb_intern_atom_reply_t>(cookies[i].sequence, deadline)->atom;
    }
    ~TXConn() {
        for (auto* e : FPending) std::free(e);
        xcb_disconnect(FC);
    }
    TXConn(const TXConn&) = delete;
    TXConn& operator=(const TXConn&) = delete;

    xcb_connection_t* C() const { return FC; }
    xcb_window_t Window() const { return FWindow; }
    milliseconds Timeout() const { return FTimeout; }
    Clock::time_point Deadline() const { return Clock::now() + FTimeout; }
    TAtoms A{};

    void CheckConnection() const {
        if (xcb_connection_has_error(FC)) throw XFailure{"The connection to the X server was lost"};
    }

    // The reply to a request, waiting at most until Deadline.
    template <class R>
    XPtr<R> Reply(unsigned Sequence, Clock::time_point Deadline) {
        xcb_flush(FC);
        for (;;) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(FC, Sequence, &reply, &error)) {
                if (error) {
                    int code = error->error_code;
                    std::free(error);
                    throw XFailure{"The X server refused a request (error " + std::to_string(code) + ")"};
                }
                if (reply) return XPtr<R>(static_cast<R*>(reply));
            }
            CheckConnection();
            PollSocket(Deadline, "The X server did not answer");
        }
    }

    // The next event for which Match holds, waiting at most until Deadline. Other events
    // are kept for NextEvent (the owner serves them later) or dropped.
    XPtr<xcb_generic_event_t> WaitEvent(const std::function<bool(xcb_generic_event_t*)>& Match,
                                        Clock::time_point Deadline, const char* What) {
        xcb_flush(FC);
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(FC)) {
                if (Match(e)) return XPtr<xcb_generic_event_t>(e);
                if (FKeepOthers) FPending.push_back(e);
                else std::free(e);
            }
            CheckConnection();
            PollSocket(Deadline, What);
        }
    }

    // An event kept while waiting, or one that has arrived; nullptr when there is none.
    XPtr<xcb_generic_event_t> NextEvent() {
        if (!FPending.empty()) {
            XPtr<xcb_generic_event_t> e(FPending.front());
            FPending.pop_front();
            return e;
        }
        return XPtr<xcb_generic_event_t>(xcb_poll_for_event(FC));
    }
    void KeepOtherEvents(bool Keep) { FKeepOthers = Keep; }
    void DropQueuedEvents() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(FC)) std::free(e);
    }

    xcb_window_t SelectionOwner() {
        auto cookie = xcb_get_selection_owner(FC, A.Clipboard);
        return Reply<xcb_get_selection_owner_reply_t>(cookie.sequence, Deadline())->owner;
    }

    // A server timestamp: the time of a zero-length append to a property of our window.
    xcb_timestamp_t ServerTime() {
        xcb_change_property(FC, XCB_PROP_MODE_APPEND, FWindow, A.Stamp, TAtoms::String, 8, 0, nullptr);
        auto e = WaitEvent(
            [&](xcb_generic_event_t* ev) {
                if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
                return p->window == FWindow && p->atom == A.Stamp;
            },
            Deadline(), "The X server did not answer");
        return reinterpret_cast<xcb_property_notify_event_t*>(e.get())->time;
    }

private:
    void PollSocket(Clock::time_point Deadline, const char* What) {
        auto left = std::chrono::duration_cast<milliseconds>(Deadline - Clock::now()).count();
        if (left <= 0) throw XFailure{std::string(What) + " within " + Seconds(FTimeout)};
        pollfd p{xcb_get_file_descriptor(FC), POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR) throw XFailure{std::string("poll: ") + std::strerror(errno)};
    }

    xcb_connection_t* FC;
    milliseconds FTimeout;
    xcb_window_t FWindow = 0;
    bool FKeepOthers = false;
    std::deque<xcb_generic_event_t*> FPending;
};

std::string Latin1ToUtf8(std::string_view S) {
    std::string r;
    r.reserve(S.size());
    for (unsigned char c : S) {
        if (c < 0x80) r.push_back(static_cast<char>(c));
        else {
            r.push_back(static_cast<char>(0xC0 | (c >> 6)));
            r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return r;
}

// ISO Latin-1, the encoding of the STRING target; a character outside it becomes "?".
std::string Utf8ToLatin1(std::string_view S) {
    std::string r;
    r.reserve(S.size());
    for (std::size_t i = 0; i < S.size();) {
        auto c = static_cast<unsigned char>(S[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (len == 1) r.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        else if (len == 2 && i + 1 < S.size() && c <= 0xC3)
            r.push_back(static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(S[i + 1]) & 0x3F)));
        else r.push_back('?');
        i += len;
    }
    return r;
}

// ---- the owner process ---------------------------------------------------------------------

// Frames on the socket from the placing process to the owner: an 8-byte length in host
// order, then that many bytes of text to append. A header with the sync bit and no text
// asks the owner to take in everything before it, to take the selection back when text
// was appended since the last sync and another program holds it, and to answer "synced".
constexpr std::size_t FrameHeader = sizeof(std::uint64_t);
constexpr std::uint64_t SyncFrame = std::uint64_t(1) << 63;

void WriteAll(int Fd, const std::string& S) {
    std::size_t done = 0;
    while (done < S.size()) {
        ssize_t n = ::send(Fd, S.data() + done, S.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}


class TOwner {
public:
    TOwner(TXConn& X, int Channel, std::string Text) : FX(X), FChannel(Channel), FText(std::move(Text)) {
        // Answer chunks: the largest request the server takes, with room for the header,
        // and no more than 4 MiB so that large texts go out in steps.
        std::size_t maxRequest = static_cast<std::size_t>(xcb_get_maximum_request_length(FX.C())) * 4;
        FChunk = std::min<std::size_t>(maxRequest > 1024 ? maxRequest - 512 : 4096, std::size_t(4) << 20);
    }

    bool Acquire() {
        FX.KeepOtherEvents(true);
        xcb_timestamp_t t = FX.ServerTime();
        xcb_set_selection_owner(FX.C(), FX.Window(), FX.A.Clipboard, t);
        FOwner = FX.SelectionOwner() == FX.Window();
        if (FOwner) FAcquired = t;
        return FOwner;
    }

    void Run() {
        for (;;) {
            while (auto e = FX.NextEvent()) Handle(e.get());
            FX.CheckConnection();
            if (!FOwner && FChannel < 0 && FTransfers.empty()) return;
            pollfd p[2] = {{xcb_get_file_descriptor(FX.C()), POLLIN, 0}, {FChannel, POLLIN, 0}};
            int timeout = FTransfers.empty() ? -1 : 1000;
            int r = ::poll(p, FChannel >= 0 ? 2 : 1, timeout);
            if (r < 0 && errno != EINTR) return;
            if (FChannel >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                if (Drain() && !FOwner && FChannel >= 0) Acquire();
            }
            ExpireTransfers();
            xcb_flush(FX.C());
        }
    }

private:
    struct Transfer {
        xcb_window_t Requestor;
        xcb_atom_t Property, Type;
        bool OfText;        // serves FText[0, End), else Own
        std::string Own;
        std::size_t Offset = 0, End = 0;
        Clock::time_point Last;
    };

    // Reads what has arrived on the socket; appends every complete frame. Returns whether
    // a frame was appended.
    bool Drain() {
        bool appended = false;
        char buf[65536];
        for (;;) {
            ssize_t n = ::recv(FChannel, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                FStaging.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                ::close(FChannel);
                FChannel = -1;
            }
            break;
        }
        std::size_t pos = 0;
        while (FStaging.size() - pos >= FrameHeader) {
            std::uint64_t len;
            std::memcpy(&len, FStaging.data() + pos, FrameHeader);
            if (len == SyncFrame) {
                // Text appended since the last sync was placed again as a whole: a program
                // that took the selection before that gives it back.
                pos += FrameHeader;
                if (FAppendedSinceSync && FX.SelectionOwner() != FX.Window()) Acquire();
                FAppendedSinceSync = false;
                WriteAll(FChannel, "synced\n");
                continue;
            }
            if (FStaging.size() - pos - FrameHeader < len) break;
            FText.append(FStaging, pos + FrameHeader, static_cast<std::size_t>(len));
            pos += FrameHeader + static_cast<std::size_t>(len);
            appended = true;
            FAppendedSinceSync = true;
        }
        FStaging.erase(0, pos);
        return appended;
    }

    void Handle(xcb_generic_event_t* E) {
        switch (E->response_type & 0x7f) {
        case 0: {  // an error: a requestor window that went away ends its transfers
            auto* err = reinterpret_cast<xcb_generic_error_t*>(E);
            std::erase_if(FTransfers, [&](const Transfer& t) { return t.Requestor == err->resource_id; });
            break;
        }
        case XCB_SELECTION_REQUEST:
            Serve(*reinterpret_cast<xcb_selection_request_event_t*>(E));
            break;
        case XCB_SELECTION_CLEAR: {
            auto* c = reinterpret_cast<xcb_selection_clear_event_t*>(E);
            if (c->selection == FX.A.Clipboard && c->owner == FX.Window()) FOwner = false;
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(E);
            if (p->state == XCB_PROPERTY_DELETE) Continue(p->window, p->atom);
            break;
        }
        default:
            break;
        }
    }

    void Serve(const xcb_selection_request_event_t& R) {
        if (FChannel >= 0) Drain();
        xcb_atom_t property = R.property != XCB_NONE ? R.property : R.target;
        bool ok = false;
        const TAtoms& A = FX.A;
        if (FOwner && R.selection == A.Clipboard && (R.time == XCB_CURRENT_TIME || R.time >= FAcquired)) {
            ok = true;
            if (R.target == A.Targets) {
                xcb_atom_t targets[] = {A.Targets, A.Timestamp, A.Utf8String, A.TextPlainUtf8, A.TextPlain,
                                        TAtoms::String, A.Text};
                xcb_change_property(FX.C(), XCB_PROP_MODE_REPLACE, R.requestor, property, TAtoms::Atom, 32,
                                    sizeof targets / sizeof targets[0], targets);
            } else if (R.target == A.Timestamp) {
                xcb_change_property(FX.C(), XCB_PROP_MODE_REPLACE, R.requestor, property, TAtoms::Integer, 32, 1,
                                    &FAcquired);
            } else if (R.target == A.Utf8String || R.target == A.TextPlainUtf8 || R.target == A.TextPlainUtf8Upper ||
                       R.target == A.TextPlain || R.target == A.Text) {
                Send(R.requestor, property, R.target == A.Text ? A.Utf8String : R.target, true, {});
            } else if (R.target == TAtoms::String) {
                Send(R.requestor, property, TAtoms::String, false, Utf8ToLatin1(FText));
            } else {
                ok = false;
            }
        }
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = R.time;
        n.requestor = R.requestor;
        n.selection = R.selection;
        n.target = R.target;
        n.property = ok ? property : XCB_NONE;
        xcb_send_event(FX.C(), 0, R.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
        xcb_flush(FX.C());
    }

    void Send(xcb_window_t Requestor, xcb_atom_t Property, xcb_atom_t Type, bool OfText, std::string Own) {
        std::size_t size = OfText ? FText.size() : Own.size();
        if (size <= FChunk) {
            const char* data = OfText ? FText.data() : Own.data();
            xcb_change_property(FX.C(), XCB_PROP_MODE_REPLACE, Requestor, Property, Type, 8,
                                static_cast<uint32_t>(size), data);
            return;
        }
        // INCR: announce the size, then one chunk per deletion of the property.
        uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_change_window_attributes(FX.C(), Requestor, XCB_CW_EVENT_MASK, mask);
        auto announced = static_cast<uint32_t>(std::min<std::size_t>(size, UINT32_MAX));
        xcb_change_property(FX.C(), XCB_PROP_MODE_REPLACE, Requestor, Property, FX.A.Incr, 32, 1, &announced);
        Transfer t{Requestor, Property, Type, OfText, std::move(Own), 0, size, Clock::now()};
        FTransfers.push_back(std::move(t));
    }

    void Continue(xcb_window_t Window, xcb_atom_t Property) {
        for (auto it = FTransfers.begin(); it != FTransfers.end(); ++it) {
            if (it->Requestor != Window || it->Property != Property) continue;
            std::size_t len = std::min(FChunk, it->End - it->Offset);
            const char* data = (it->OfText ? FText.data() : it->Own.data()) + it->Offset;
            xcb_change_property(FX.C(), XCB_PROP_MODE_REPLACE, Window, Property, it->Type, 8,
                                static_cast<uint32_t>(len), data);
            it->Offset += len;
            it->Last = Clock::now();
            if (len == 0) FTransfers.erase(it);  // the closing empty chunk went out
            xcb_flush(FX.C());
            return;
        }
    }

    void ExpireTransfers() {
        auto now = Clock::now();
        std::erase_if(FTransfers, [&](const Transfer& t) { return now - t.Last > FX.Timeout(); });
    }

    TXConn& FX;
    int FChannel;
    std::string FText;
    std::string FStaging;
    bool FOwner = false;
    bool FAppendedSinceSync = false;
    xcb_timestamp_t FAcquired = 0;
    std::size_t FChunk = 4096;
    std::vector<Transfer> FTransfers;
};

// The owner process: reports "pid N", then "ok" once it owns the selection or "error
// MESSAGE", and serves until it is done. Never returns.
[[noreturn]] void OwnerMain(const std::string& Display, int Channel, milliseconds Timeout, std::string Text) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) ::signal(sig, SIG_DFL);
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Only the socket stays open: the caller's files and pipes (a shell's command
    // substitution waiting for end of file on standard output) are not held.
    if (Channel != 3) {
        ::dup2(Channel, 3);
        ::close(Channel);
        Channel = 3;
    }
    ::close_range(4, ~0U, 0);
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
        for (int fd = 0; fd < 3; ++fd) ::dup2(devnull, fd);
        if (devnull > 2) ::close(devnull);
    }
    ::fcntl(Channel, F_SETFD, FD_CLOEXEC);
    WriteAll(Channel, "pid " + std::to_string(::getpid()) + "\n");
    bool reported = false;
    try {
        xcb_connection_t* c = xcb_connect(Display.c_str(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            throw XFailure{"Cannot open the X display \"" + Display + "\""};
        }
        TXConn x(c, Timeout);
        TOwner owner(x, Channel, std::move(Text));
        if (!owner.Acquire()) throw XFailure{"Another program holds the X clipboard and did not let go"};
        WriteAll(Channel, "ok\n");
        reported = true;
        owner.Run();
    } catch (const XFailure& f) {
        if (!reported) WriteAll(Channel, "error " + f.Message + "\n");
    } catch (...) {
        if (!reported) WriteAll(Channel, "error The clipboard owner process failed\n");
    }
    ::_exit(0);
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
        auto cookie = xcb_get_property(FX->C(), 1, FX->Window(), FX->A.Property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                       UINT32_MAX / 4);
        auto r = FX->Reply<xcb_get_property_reply_t>(cookie.sequence, FX->Deadline());
        const char* data = static_cast<const char*>(xcb_get_property_value(r.get()));
        auto len = static_cast<std::size_t>(xcb_get_property_value_length(r.get()));
        return {r->type, std::string(data, len)};
    }

    void StartOwner(std::string_view Text) {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            throw EClipboardError(std::string("Cannot start the clipboard owner: ") + std::strerror(errno));
        pid_t middle = ::fork();
        if (middle < 0) {
            int e = errno;
            ::close(sv[0]);
            ::close(sv[1]);
            throw EClipboardError(std::string("Cannot start the clipboard owner: ") + std::strerror(e));
        }
        if (middle == 0) {
            ::setsid();
            pid_t owner = ::fork();
            if (owner == 0) OwnerMain(FDisplay, sv[1], FTimeout, std::string(Text));
            ::_exit(owner < 0 ? 1 : 0);
        }
        ::close(sv[1]);
        int status;
        while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        FChannel = sv[0];
        // The owner's report: its pid, then ok or an error.
        std::string report;
        pid_t ownerPid = -1;
        auto deadline = Clock::now() + FTimeout;
        for (;;) {
            std::size_t nl;
            while ((nl = report.find('\n')) != std::string::npos) {
                std::string line = report.substr(0, nl);
                report.erase(0, nl + 1);
                if (line.rfind("pid ", 0) == 0) ownerPid = std::atoi(line.c_str() + 4);
                else if (line == "ok") return;
                else if (line.rfind("error ", 0) == 0) {
                    CloseChannel();
                    throw EClipboardError(line.substr(6));
                }
            }
            auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            pollfd p{FChannel, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) == 0) {
                if (ownerPid > 0) ::kill(ownerPid, SIGKILL);
                CloseChannel();
                throw EClipboardError("The X display \"" + FDisplay + "\" did not let the clipboard be taken within " +
                                      Seconds(FTimeout));
            }
            char buf[256];
            ssize_t n = ::recv(FChannel, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                CloseChannel();
                throw EClipboardError("The clipboard owner process ended before it took the clipboard");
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

} // namespace

std::unique_ptr<TClipboard> CreateX11Clipboard(const std::string& Display, milliseconds Timeout) {
    return std::make_unique<TX11Clipboard>(Display, Timeout);
}

} // namespace mz
