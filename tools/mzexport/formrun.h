// --form FILE [--component NAME]: the export component of a form file, with its data set.
#pragma once

#include <memory>
#include <string>

#include "cli.h"
#include "mzexport/core/exportkinds.h"
#include "mzexport/forms/formfile.h"

namespace mzexport {

struct FormExport {
    std::unique_ptr<mz::TForm> Form;  // owns the components
    mz::TMzExport* Exporter = nullptr;
    const mz::TExportKind* Kind = nullptr;
    mz::TDataSet* Data = nullptr;  // the exporter's data set, still closed
    std::string Output;            // the component's FileName from the form's folder ("" for none)
};

// Raises UsageError for options that --form does not take, and mz::Exception when the
// file cannot be read or holds no such export component with a data set.
FormExport LoadFormExport(const Options& O);

// The export kind of a component: the kind of its class whose ExportType it has; among
// several (doc and rtf), the one that writes Output's extension, else the first.
const mz::TExportKind& KindOfComponent(mz::TMzExport& Exporter, const std::string& Output);

}  // namespace mzexport
