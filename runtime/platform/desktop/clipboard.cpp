/*
 * Implements the in-memory clipboard and picks the one clipboard that the process shares. The
 * memory clipboard keeps its last placed text apart from the flag that says whether it is still on
 * offer, so that appending works after the content was replaced. The shared instance is created on
 * first use, and a mutex guards creating and swapping it, but not the calls made on it afterwards.
 */
#include "mzexport/platform/desktop/clipboard.h"

#include <cstdlib>
#include <mutex>

namespace mz {

TClipboard::~TClipboard() = default;

// ---- TMemoryClipboard --------------------------------------------------------------------

void TMemoryClipboard::SetText(std::string_view Text) {
    FText.assign(Text);
    FHoldsText = true;
    FPlaced = true;
    FOther.clear();
}

void TMemoryClipboard::AppendText(std::string_view Text) {
    if (!FPlaced) {
        SetText(Text);
        return;
    }
    // FText outlives Clear and SetData: after SetText("a"), Clear() and AppendText("b") the
    // clipboard holds "ab".
    FText.append(Text);
    FHoldsText = true;
    FOther.clear();
}

void TMemoryClipboard::Clear() {
    FHoldsText = false;
    FOther.clear();
}

void TMemoryClipboard::SetData(const std::string& Format, std::string Data) {
    // Without text on offer the earlier formats stay, so successive calls can offer one content in
    // several formats.
    if (FHoldsText) FOther.clear();
    FHoldsText = false;
    FOther[Format] = std::move(Data);
}

std::vector<std::string> TMemoryClipboard::Formats() const {
    std::vector<std::string> f;
    if (FHoldsText) f.push_back("text/plain;charset=utf-8");
    for (const auto& [name, data] : FOther) f.push_back(name);
    return f;
}

std::string TMemoryClipboard::GetData(const std::string& Format) const {
    if (FHoldsText && Format == "text/plain;charset=utf-8") return FText;
    auto it = FOther.find(Format);
    return it == FOther.end() ? std::string() : it->second;
}

// ---- the desktop's and the process's clipboard -------------------------------------------

std::unique_ptr<TClipboard> CreateDesktopClipboard() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset.
    if (wayland && *wayland) return CreateWaylandClipboard();
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return CreateX11Clipboard(display);
    throw EClipboardError("No desktop session for the clipboard: neither DISPLAY nor WAYLAND_DISPLAY is set");
}

namespace {
std::mutex ProcessClipboardMutex;
std::unique_ptr<TClipboard>& ProcessClipboard() {
    static std::unique_ptr<TClipboard> clipboard;
    return clipboard;
}
}  // namespace

TClipboard& Clipboard() {
    std::lock_guard<std::mutex> lock(ProcessClipboardMutex);
    auto& c = ProcessClipboard();
    // If creation throws, the pointer stays null and the next call tries again.
    if (!c) c = CreateDesktopClipboard();
    return *c;
}

std::unique_ptr<TClipboard> SetClipboard(std::unique_ptr<TClipboard> Value) {
    std::lock_guard<std::mutex> lock(ProcessClipboardMutex);
    // The previous clipboard leaves through Value; references handed out by Clipboard() last only
    // as long as the caller keeps it.
    std::swap(ProcessClipboard(), Value);
    return Value;
}

}  // namespace mz
