/*
 * Finds an exporter's code page property, sets it from --codepage and words the messages about it.
 * ApplyCodePage comes first, while settings are being applied; CheckedCodePage follows once they
 * are complete, and ReportLostValues runs after the export with the number that CheckedCodePage
 * returned. Conversion errors about a code page are turned into UsageError here, so they end with
 * the usage status.
 */
#include "codepages.h"

#include <iostream>

#include "cli.h"
#include "mzexport/core/exportkinds.h"
#include "mzexport/platform/formatting/codepage.h"

using namespace mz;

namespace mzexport {

namespace {

// The path of the kind's code page setting ("CodePage", "LaTeXOptions.CodePage"), or "".
std::string CodePagePath(TMzExport& Exporter) {
    for (const auto& l : ListProperties(Exporter))
        if (l.Info->Name == "CodePage" && l.Info->Kind == TPropKind::pkInteger) return l.Path;
    return {};
}

// Creates an exporter of each kind, because the property can be looked up only on an instance.
// This runs only to word an error message.
std::string KindsWithCodePage() {
    std::string kinds;
    for (const TExportKind* kind : ExportKinds()) {
        auto e = kind->MakeUnique();
        if (!CodePagePath(*e).empty()) kinds += (kinds.empty() ? "" : " ") + kind->Name;
    }
    return kinds;
}

}  // namespace

void ApplyCodePage(TMzExport& Exporter, int CodePage, const std::string& Format) {
    std::string path = CodePagePath(Exporter);
    if (path.empty())
        throw UsageError{"--codepage does not apply to --format " + Format +
                         ", which writes UTF-8 or escapes of its own; it applies to " + KindsWithCodePage()};
    try {
        // Any kind: the number must name a code page.
        if (!FindCodePage(CodePage)) CheckCodePage(CodePage, "--format " + Format, true);
    } catch (const EConvertError& e) {
        throw UsageError{e.Message()};
    }
    // Goes through the property's text form, as --set does, so a later --set of the same property
    // replaces it.
    SetPropertyByPath(Exporter, path, std::to_string(CodePage));
}

int CheckedCodePage(const TMzExport& Exporter) {
    try {
        return Exporter.TextCodePage();
    } catch (const EConvertError& e) {
        throw UsageError{e.Message()};
    }
}

// CodePage only selects the wording; the count comes from the exporter and has its meaning once
// Execute has run.
void ReportLostValues(const TMzExport& Exporter, int CodePage) {
    const std::int64_t n = Exporter.LostValueCount();
    if (n == 0) return;
    if (CodePage == CP_UTF8) {
        // A UTF-8 output loses nothing to its code page; it replaces bytes that are not UTF-8.
        std::cerr << "mzexport: " << n << (n == 1 ? " value" : " values")
                  << " held bytes that are not UTF-8 (written as U+FFFD)\n";
        return;
    }
    std::cerr << "mzexport: " << n << (n == 1 ? " value" : " values") << " lost characters that code page " << CodePage
              << " lacks (written as ?)\n";
}

}  // namespace mzexport
