// The clipboard: the desktop session's (X11 CLIPBOARD selection, or Wayland's) and an
// in-memory one for applications that embed the library and for tests.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/platform/errors/exceptions.h"

namespace mz {

// A clipboard that cannot be reached or did not answer; the message says which.
class MZEXPORT_API EClipboardError : public Exception {
public:
    using Exception::Exception;
};

// Text on the clipboard is UTF-8; line ends are the caller's.
class MZEXPORT_API TClipboard {
public:
    virtual ~TClipboard();

    // Whether the clipboard currently offers its content as text (UTF8_STRING, STRING,
    // TEXT, text/plain ...). An empty clipboard does not; one holding only a picture
    // does not either.
    virtual bool HasText() = 0;
    // The clipboard's text; empty when it holds no text.
    virtual std::string GetText() = 0;
    // Replaces the clipboard's content with Text.
    virtual void SetText(std::string_view Text) = 0;
    // Extends the text this object placed last: the clipboard then holds that text
    // followed by Text, as SetText of the whole would leave it (also when another
    // program took the clipboard meanwhile), at a cost that depends on Text alone.
    // Without an earlier SetText it is SetText(Text).
    virtual void AppendText(std::string_view Text) = 0;
    // Makes every placement visible to other programs now (the desktop clipboards that
    // publish in steps; a no-op for the others).
    virtual void Flush() {}
    // Empties the clipboard: it then holds nothing, not even empty text.
    virtual void Clear() = 0;
};

// A clipboard in memory. Besides text it can hold content in other formats (a picture)
// to stand for what other programs put there.
class MZEXPORT_API TMemoryClipboard : public TClipboard {
public:
    bool HasText() override { return FHoldsText; }
    std::string GetText() override { return FHoldsText ? FText : std::string(); }
    void SetText(std::string_view Text) override;
    void AppendText(std::string_view Text) override;
    void Clear() override;

    // Replaces the content with Data in a format that is not text ("image/png" ...), as
    // another program would.
    void SetData(const std::string& Format, std::string Data);
    // The formats the content is offered in, text first ("text/plain;charset=utf-8").
    std::vector<std::string> Formats() const;
    // The content in Format; empty when it is not offered in that format.
    std::string GetData(const std::string& Format) const;

private:
    std::string FText;        // what this object placed last
    bool FHoldsText = false;  // whether the clipboard still holds it
    bool FPlaced = false;     // whether SetText was called at all
    std::map<std::string, std::string> FOther;
};

// The desktop session's clipboard: Wayland's when WAYLAND_DISPLAY is set, otherwise the
// X11 CLIPBOARD selection of DISPLAY. Raises EClipboardError when there is no desktop
// session (neither is set) or the display cannot be opened.
MZEXPORT_API std::unique_ptr<TClipboard> CreateDesktopClipboard();

// The CLIPBOARD selection of an X display (":0", ":1.0", "host:2"). Text placed on it is
// served by the owner program (ClipboardOwnerProgram), which keeps the text on the
// clipboard after this process has ended, until another program takes the clipboard.
// Every wait for the X server or another program is bounded by Timeout.
MZEXPORT_API std::unique_ptr<TClipboard> CreateX11Clipboard(
    const std::string& Display, std::chrono::milliseconds Timeout = std::chrono::seconds(10));

// The owner program of the X11 clipboard, mzexport-clipboard-owner: the file named by the
// environment variable MZEXPORT_CLIPBOARD_OWNER when it is set, else the one installed
// with the library (its libexec directory, or the library's own directory in a build
// tree). Raises EClipboardError naming the places looked in when it is missing.
MZEXPORT_API std::string ClipboardOwnerProgram();

// Wayland's clipboard through wl-copy and wl-paste (Debian's wl-clipboard), started
// directly without a shell. The program names may be paths.
MZEXPORT_API std::unique_ptr<TClipboard> CreateWaylandClipboard(
    const std::string& CopyProgram = "wl-copy", const std::string& PasteProgram = "wl-paste",
    std::chrono::milliseconds Timeout = std::chrono::seconds(10));

// The process's clipboard, used by components that were given none: the desktop's,
// created on first use (which raises when there is no desktop session), unless the
// application installed another with SetClipboard.
MZEXPORT_API TClipboard& Clipboard();
// Installs the process's clipboard (nullptr: the desktop's again, on next use) and
// returns the previous one.
MZEXPORT_API std::unique_ptr<TClipboard> SetClipboard(std::unique_ptr<TClipboard> Value);

}  // namespace mz
