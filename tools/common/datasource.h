// The data source of the tools: an SQLite file (--db) or a PostgreSQL connection (--pg),
// with a table (--table) or a query (--query).
#pragma once

#include <memory>
#include <string>

#include "mzexport/data/db.h"

namespace mztools {

struct TSourceOptions {
    std::string Db;     // --db FILE
    std::string Pg;     // --pg CONNINFO
    std::string Table;  // --table NAME
    std::string Query;  // --query SQL
};

// The usage error of a source that is not named exactly once ("" when it is).
std::string SourceUsageError(const TSourceOptions& O);

// Opens the source; raises mz::Exception when it cannot be read.
std::unique_ptr<mz::TDataSet> OpenSource(const TSourceOptions& O);

}  // namespace mztools
