// The export kinds: each maps a name (the kind's default extension) to its component
// and, for the components that serve several kinds, the settings that select the kind.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/export.h"

namespace mz {

struct TExportKind {
    std::string Name;         // "csv", "xls", "clipboard" ...
    std::string Description;  // "CSV (semicolon separated text)"
    std::string Extension;    // ".csv"; empty for the clipboard
    std::string ClassName;    // "TMzASCIIExport"
    // Creates the component, configured for this kind (ExportType ...).
    std::function<std::unique_ptr<TMzExport>(TComponent* Owner)> Create;
    bool NeedsFile = true;    // false for the clipboard
    bool CanStream = true;    // writes front to back, so standard output will do
    bool MultiFile = false;   // may write more files than FileName (HTML pages, CSS)
};

// Registers a kind (formats do this from their own module, at load time).
void RegisterExportKind(TExportKind Kind);

// The kinds in their fixed order: xls doc rtf html txt xml dbf csv dif slk tex sql clipboard.
const std::vector<std::string>& ExportKindNames();
// The registered kind of that name, or nullptr when it is not built (or unknown).
const TExportKind* FindExportKind(const std::string& Name);

// Runs F at load time: `static TExportKindRegistration reg{...};`.
struct TExportKindRegistration {
    explicit TExportKindRegistration(TExportKind Kind) { RegisterExportKind(std::move(Kind)); }
};

} // namespace mz
