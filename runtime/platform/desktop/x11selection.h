// What the X11 clipboard and its owner program (mzexport-clipboard-owner) share: a
// connection with a window of its own and bounded waits, the atoms, the text encodings
// of the targets, and the frames on the socket between the placing process and the
// owner. Internal: not installed.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace mz::x11 {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline std::string Seconds(milliseconds T) {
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
    xcb_atom_t Clipboard, Targets, Timestamp, Multiple, Utf8String, Text, TextPlainUtf8, TextPlainUtf8Upper, TextPlain,
        CompoundText, Incr, Property, Stamp;
    static constexpr xcb_atom_t String = XCB_ATOM_STRING;
    static constexpr xcb_atom_t Atom = XCB_ATOM_ATOM;
    static constexpr xcb_atom_t Integer = XCB_ATOM_INTEGER;
};

// Thrown by the waits; the clipboard turns it into its error, the owner program into its
// status line.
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
        xcb_create_window(FC, XCB_COPY_FROM_PARENT, FWindow, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          screen->root_visual, mask, values);
        const char* names[] = {"CLIPBOARD",
                               "TARGETS",
                               "TIMESTAMP",
                               "MULTIPLE",
                               "UTF8_STRING",
                               "TEXT",
                               "text/plain;charset=utf-8",
                               "text/plain;charset=UTF-8",
                               "text/plain",
                               "COMPOUND_TEXT",
                               "INCR",
                               "MZ_SELECTION",
                               "MZ_TIMESTAMP"};
        xcb_atom_t* slots[] = {
            &A.Clipboard,          &A.Targets,   &A.Timestamp,    &A.Multiple, &A.Utf8String, &A.Text, &A.TextPlainUtf8,
            &A.TextPlainUtf8Upper, &A.TextPlain, &A.CompoundText, &A.Incr,     &A.Property,   &A.Stamp};
        constexpr std::size_t n = sizeof(names) / sizeof(names[0]);
        xcb_intern_atom_cookie_t cookies[n];
        for (std::size_t i = 0; i < n; ++i)
            cookies[i] = xcb_intern_atom(FC, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
        auto deadline = Deadline();
        for (std::size_t i = 0; i < n; ++i)
            *slots[i] = Reply<xcb_intern_atom_reply_t>(cookies[i].sequence, deadline)->atom;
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
                if (FKeepOthers)
                    FPending.push_back(e);
                else
                    std::free(e);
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

inline std::string Latin1ToUtf8(std::string_view S) {
    std::string r;
    r.reserve(S.size());
    for (unsigned char c : S) {
        if (c < 0x80)
            r.push_back(static_cast<char>(c));
        else {
            r.push_back(static_cast<char>(0xC0 | (c >> 6)));
            r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return r;
}

// ISO Latin-1, the encoding of the STRING target; a character outside it becomes "?".
inline std::string Utf8ToLatin1(std::string_view S) {
    std::string r;
    r.reserve(S.size());
    for (std::size_t i = 0; i < S.size();) {
        auto c = static_cast<unsigned char>(S[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (len == 1)
            r.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        else if (len == 2 && i + 1 < S.size() && c <= 0xC3)
            r.push_back(static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(S[i + 1]) & 0x3F)));
        else
            r.push_back('?');
        i += len;
    }
    return r;
}

// Frames on the socket from the placing process to the owner: an 8-byte length in host
// order, then that many bytes of text; the first frame is the text to place, every
// later one text to append. A header with the sync bit and no text
// asks the owner to take in everything before it, to take the selection back when text
// was appended since the last sync and another program holds it, and to answer "synced".
constexpr std::size_t FrameHeader = sizeof(std::uint64_t);
constexpr std::uint64_t SyncFrame = std::uint64_t(1) << 63;

inline void WriteAll(int Fd, const std::string& S) {
    std::size_t done = 0;
    while (done < S.size()) {
        ssize_t n = ::send(Fd, S.data() + done, S.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace mz::x11
