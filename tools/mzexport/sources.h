// Data sources of the tool: the data set named by --db/--pg and --table/--query.
#pragma once

#include <memory>

#include "cli.h"
#include "data/db.h"

namespace mzexport {

// Opens the source; raises mz::Exception (exit status 1) when it cannot be read.
std::unique_ptr<mz::TDataSet> OpenSource(const Options& O);

} // namespace mzexport
