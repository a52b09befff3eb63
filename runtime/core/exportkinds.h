// The registry of export kinds: the one place where a kind is described. Each format
// module registers its kinds from its own source file; the tool's usage, its listings and
// special cases, the README's table and the export dialog's list of kinds, filters and
// default extensions all read these entries.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/core/export.h"
#include "mzexport/platform/components/classes.h"

namespace mz {

class TOutputFiles;

// Every member has an initializer, so that a registration names only what it sets
// (designated initializers, in the order below).
struct MZEXPORT_API TExportKind {
    std::string Name{};                          // command-line name: "csv", "xls", "clipboard" ...
    std::string Description{};                   // "CSV (delimited text)"
    std::string Extension{};                     // default extension: ".csv"; empty for the clipboard
    std::vector<std::string> ExtraExtensions{};  // further extensions of its files: {".htm"}
    std::string ClassName{};                     // "TMzASCIIExport"
    // The ExportType value that selects the kind, for a component that serves several
    // kinds ("etCSV"); empty otherwise.
    std::string ExportType{};

    // The export dialog: the kind's ordinal in its list of kinds (-1: not offered there),
    // the list item's text and the save dialog's "description|pattern" filter (empty for
    // the clipboard). English texts; the dialog translates them through its string table.
    int AllowedExport = -1;
    std::string ItemText{};  // "CSV file"
    std::string Filter{};    // "CSV files (*.csv)|*.csv"

    bool CanStream = true;        // writes front to back, so standard output will do
    bool MultiFile = false;       // may write more files than FileName (HTML pages, CSS)
    bool NeedsFile = true;        // false for the clipboard
    std::string Documentation{};  // the user documentation: "docs/text.md"

    // Filled in by ExportKindOf<T>; the hooks take a component of the kind's class.
    std::function<TMzExport*(TComponent* Owner)> Construct{};  // a bare component of the class
    // Kinds whose component measures in a first pass: attaches a handler to that pass.
    std::function<void(TMzExport&, TRecordExportedEvent)> SetOnRecordFetched{};
    // Kinds with colour template files (.htf): reads or writes one.
    std::function<void(TMzExport&, const std::string&FileName)> LoadTemplate{}, SaveTemplate{};
    // Set by a kind that can stream only in some configurations: why this component, as
    // it is set up, cannot write to standard output ("" when it can).
    std::function<std::string(const TMzExport&)> StreamRefusal{};
    // Kinds whose component stages its files itself (all of a multi-file run): makes it
    // stage them into the caller's set, which then decides what replaces what.
    std::function<void(TMzExport&, TOutputFiles*)> SetOutputFiles{};

    // Creates the component, configured for this kind. With an owner, the owner frees it
    // (the component's owner rule); without one, the caller does.
    TMzExport* Create(TComponent* Owner) const;
    // Creates a component without owner, held by the returned pointer.
    std::unique_ptr<TMzExport> MakeUnique() const;
    // Sets up a component of ClassName for this kind (its ExportType), as the dialog does
    // with the one component that serves several kinds.
    void Configure(TMzExport& E) const;

    // Extension and ExtraExtensions, in that order.
    std::vector<std::string> Extensions() const;
    // Whether Ext ("csv" or ".csv", any letter case) is one of the kind's extensions.
    bool HasExtension(std::string_view Ext) const;
};

// A set of kinds, kept in order: the kinds the dialog offers by their ordinal, then the
// others by name. Kinds are registered while the library loads, before any lookup; the
// registry is not locked.
class MZEXPORT_API TExportKindRegistry {
public:
    // Adds a kind. A second kind of the same name or the same dialog ordinal is a
    // programming error and raises std::logic_error.
    void Register(TExportKind Kind);

    const std::vector<const TExportKind*>& Kinds() const { return FOrder; }
    // The kind of that name (exact), or nullptr.
    const TExportKind* Find(std::string_view Name) const;
    // The kind with that dialog ordinal, or nullptr.
    const TExportKind* FindByAllowedExport(int Ordinal) const;
    // Every kind that writes files with that extension ("htm" or ".htm", any letter case).
    std::vector<const TExportKind*> KindsWithExtension(std::string_view Ext) const;
    // The one kind that writes that extension; nullptr when none does or several do.
    const TExportKind* FindByExtension(std::string_view Ext) const;
    // The name nearest to a mistyped one (letter case aside, a transposition counting as
    // one edit): at most one edit away for names up to four characters, two beyond.
    // "" when no name is that close.
    std::string Suggest(std::string_view Name) const;

private:
    std::map<std::string, std::unique_ptr<TExportKind>, std::less<>> FByName;
    std::vector<const TExportKind*> FOrder;
};

// The library's kinds: xls doc rtf html txt xml dbf csv dif slk tex sql clipboard.
MZEXPORT_API TExportKindRegistry& ExportKindRegistry();

MZEXPORT_API void RegisterExportKind(TExportKind Kind);
MZEXPORT_API const std::vector<const TExportKind*>& ExportKinds();
MZEXPORT_API const TExportKind* FindExportKind(std::string_view Name);
MZEXPORT_API const TExportKind* FindExportKindByAllowedExport(int Ordinal);
MZEXPORT_API const TExportKind* FindExportKindByExtension(std::string_view Ext);
MZEXPORT_API std::vector<const TExportKind*> ExportKindsWithExtension(std::string_view Ext);
MZEXPORT_API std::string SuggestExportKind(std::string_view Name);

// A kind served by component class T: Kind describes it, this adds what follows from
// the class (how to create it, a first measuring pass, template files, staging its own
// files).
// The class is also registered by its name, for the form files.
template <class T>
TExportKind ExportKindOf(TExportKind Kind) {
    RegisterComponentClass<T>(Kind.ClassName);
    Kind.Construct = [](TComponent* Owner) -> TMzExport* { return new T(Owner); };
    if constexpr (requires(T & e, TRecordExportedEvent h) { e.OnRecordFetched = h; })
        Kind.SetOnRecordFetched = [](TMzExport& e, TRecordExportedEvent h) {
            static_cast<T&>(e).OnRecordFetched = std::move(h);
        };
    if constexpr (requires(T & e, const std::string& f) {
                      e.LoadTemplateFromFile(f);
                      e.SaveTemplateToFile(f);
                  }) {
        Kind.LoadTemplate = [](TMzExport& e, const std::string& f) { static_cast<T&>(e).LoadTemplateFromFile(f); };
        Kind.SaveTemplate = [](TMzExport& e, const std::string& f) { static_cast<T&>(e).SaveTemplateToFile(f); };
    }
    if constexpr (requires(T & e, TOutputFiles * f) { e.SetOutputFiles(f); })
        Kind.SetOutputFiles = [](TMzExport& e, TOutputFiles* f) { static_cast<T&>(e).SetOutputFiles(f); };
    return Kind;
}

// Registers a kind at load time: `const TExportKindRegistration reg{ExportKindOf<T>({...})};`.
struct MZEXPORT_API TExportKindRegistration {
    explicit TExportKindRegistration(TExportKind Kind) { RegisterExportKind(std::move(Kind)); }
};

}  // namespace mz
