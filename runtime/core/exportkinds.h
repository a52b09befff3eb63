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

// A kind served by component class T; Setup configures a new component for the kind
// (for the components that serve several kinds).
template <class T>
TExportKind ExportKindOf(std::string Name, std::string Description, std::string Extension, std::string ClassName,
                         bool CanStream = true, std::function<void(T&)> Setup = {}) {
    TExportKind k;
    k.Name = std::move(Name);
    k.Description = std::move(Description);
    k.Extension = std::move(Extension);
    k.ClassName = std::move(ClassName);
    k.CanStream = CanStream;
    k.Create = [Setup](TComponent* Owner) {
        auto e = std::make_unique<T>(Owner);
        if (Setup) Setup(*e);
        return std::unique_ptr<TMzExport>(std::move(e));
    };
    return k;
}

// Registers a kind at load time: `const TExportKindRegistration reg{ExportKindOf<T>(...)};`.
struct TExportKindRegistration {
    explicit TExportKindRegistration(TExportKind Kind) { RegisterExportKind(std::move(Kind)); }
};

} // namespace mz
