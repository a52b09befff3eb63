// mzexport-clipboard-owner: holds text placed on the X11 clipboard by the library and
// serves it to other programs (TARGETS, TIMESTAMP, UTF8_STRING, text/plain, STRING, TEXT,
// with INCR for large texts) until another program takes the clipboard. Started by the
// library (platform/desktop/x11clipboard.cpp) in a session of its own, so that the text stays
// on the clipboard after the placing process has ended.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mzexport/platform/desktop/x11selection.h"

namespace {

using namespace mz::x11;

// Reads the first frame, the text to place, and nothing after it, waiting at most until
// Deadline.
bool ReadFirstFrame(int Fd, Clock::time_point Deadline, std::string& Text) {
    std::string got;
    std::uint64_t len = 0;
    bool haveHeader = false;
    char buf[65536];
    for (;;) {
        if (!haveHeader && got.size() >= FrameHeader) {
            std::memcpy(&len, got.data(), FrameHeader);
            if (len == SyncFrame) return false;
            got.erase(0, FrameHeader);
            haveHeader = true;
            Text.reserve(static_cast<std::size_t>(len));
        }
        if (haveHeader && got.size() >= len) {
            Text.assign(got, 0, static_cast<std::size_t>(len));
            return true;
        }
        auto left = std::chrono::duration_cast<milliseconds>(Deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{Fd, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        std::size_t want = haveHeader ? static_cast<std::size_t>(len) - got.size() : FrameHeader - got.size();
        ssize_t n = ::recv(Fd, buf, std::min(want, sizeof buf), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got.append(buf, static_cast<std::size_t>(n));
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
        bool OfText;  // serves FText[0, End), else Own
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
                xcb_atom_t targets[] = {A.Targets,   A.Timestamp,    A.Utf8String, A.TextPlainUtf8,
                                        A.TextPlain, TAtoms::String, A.Text};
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

}  // namespace

// Serves the text handed over descriptor 3 (see the frames in x11selection.h) as the
// CLIPBOARD selection of DISPLAY. Reports "ok" on descriptor 3 once it holds the
// selection, or "error MESSAGE", and serves until it has lost the selection and the
// placing process has closed the socket.
int main(int argc, char** argv) {
    constexpr int Channel = 3;
    if (argc != 3) {
        std::fprintf(stderr, "usage: mzexport-clipboard-owner DISPLAY TIMEOUT-MS (text on descriptor 3)\n");
        return 2;
    }
    const std::string display = argv[1];
    const milliseconds timeout(std::strtoll(argv[2], nullptr, 10));
    ::signal(SIGPIPE, SIG_IGN);
    bool reported = false;
    try {
        std::string text;
        if (!ReadFirstFrame(Channel, Clock::now() + timeout, text))
            throw XFailure{"The clipboard owner program did not receive the text"};
        xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            throw XFailure{"Cannot open the X display \"" + display + "\""};
        }
        TXConn x(c, timeout);
        TOwner owner(x, Channel, std::move(text));
        if (!owner.Acquire()) throw XFailure{"Another program holds the X clipboard and did not let go"};
        WriteAll(Channel, "ok\n");
        reported = true;
        owner.Run();
    } catch (const XFailure& f) {
        if (!reported) WriteAll(Channel, "error " + f.Message + "\n");
        return 1;
    } catch (...) {
        if (!reported) WriteAll(Channel, "error The clipboard owner program failed\n");
        return 1;
    }
    return 0;
}
