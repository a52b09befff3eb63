// The tool's --codepage option: which kinds take it, applying it, and the note about
// values that lost characters.
#pragma once

#include <string>

#include "mzexport/core/export.h"

namespace mzexport {

// Sets CodePage on Exporter (the first published property of that name, nested ones
// included) and checks that the kind can be written in it. Raises UsageError naming the
// code page, or the kinds that take one when Format does not.
void ApplyCodePage(mz::TMzExport& Exporter, int CodePage, const std::string& Format);

// Checks the code page that Exporter's settings (--codepage, --set CodePage=N) resolve
// to, before anything is opened; returns it. Raises UsageError naming the code page.
int CheckedCodePage(const mz::TMzExport& Exporter);

// One line on standard error when values of the run lost characters, else nothing.
void ReportLostValues(const mz::TMzExport& Exporter, int CodePage);

}  // namespace mzexport
