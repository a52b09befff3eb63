// Wayland's clipboard through wl-copy and wl-paste (wl-clipboard).
//
// wl-copy reads the whole text before it offers it, and keeps serving it in the
// background after it returns, until another program takes the clipboard. Placing the
// whole text again after every append would cost time in the square of the text, so
// appends are published in steps: when the text has grown to twice what was published
// last, and whenever anything is read back through this object or Flush is called. The
// total work stays in proportion to the text; another program that reads the clipboard
// in the middle of a run sees the text up to an earlier append.
#include "mzexport/platform/desktop/clipboard.h"
#include "mzexport/platform/desktop/process.h"

namespace mz {

namespace {

using std::chrono::milliseconds;

// Runs one of the two programs; a program that cannot be started or does not finish in
// time is the clipboard's error.
TProgramResult Run(const std::vector<std::string>& Argv, std::string_view Input, milliseconds Timeout) {
    try {
        return RunProgram(Argv, Input, Timeout);
    } catch (const EProcessError& e) {
        throw EClipboardError(e.Message());
    }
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
        TProgramResult r = Run({FPaste, "--list-types"}, {}, FTimeout);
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
        TProgramResult r = Run({FPaste, "--no-newline", "--type", "text"}, {}, FTimeout);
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
        TProgramResult r = Run({FCopy, "--clear"}, {}, FTimeout);
        if (r.Status != 0) throw EClipboardError(FCopy + ": " + FirstLine(r.Err));
    }

private:
    void Publish() {
        FDirty = false;
        TProgramResult r = Run({FCopy, "--type", "text/plain;charset=utf-8"}, FText, FTimeout);
        if (r.Status != 0) throw EClipboardError(FCopy + ": " + FirstLine(r.Err));
        FPublished = FText.size();
    }

    std::string FCopy, FPaste;
    milliseconds FTimeout;
    std::string FText;
    std::size_t FPublished = 0;
    bool FPlaced = false, FDirty = false;
};

}  // namespace

std::unique_ptr<TClipboard> CreateWaylandClipboard(const std::string& CopyProgram, const std::string& PasteProgram,
                                                   milliseconds Timeout) {
    return std::make_unique<TWaylandClipboard>(CopyProgram, PasteProgram, Timeout);
}

}  // namespace mz
