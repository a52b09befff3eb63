/*
 * Checks which data source and which rows the options name, then builds the matching dataset and
 * hands it to the caller already open.
 */
#include "datasource.h"

#include "mzexport/data/pgdataset.h"
#include "mzexport/data/sqlitedataset.h"

namespace mztools {

std::string SourceUsageError(const TSourceOptions& O) {
    // Equal emptiness means both or neither were given: Db "a.db" with an empty Pg passes, while
    // two empty strings compare equal and are refused.
    if (O.Db.empty() == O.Pg.empty()) return "give exactly one of --db FILE or --pg CONNINFO";
    if (O.Table.empty() == O.Query.empty()) return "give exactly one of --table NAME or --query SQL";
    return {};
}

std::unique_ptr<mz::TDataSet> OpenSource(const TSourceOptions& O) {
    if (!O.Pg.empty()) {
        auto ds = std::make_unique<mz::TPGDataSet>();
        ds->SetConnectionString(O.Pg);
        if (!O.Table.empty())
            ds->SetTableName(O.Table);
        else
            ds->SetSQL(O.Query);
        ds->Open();
        return ds;
    }
    auto ds = std::make_unique<mz::TSQLiteDataSet>();
    ds->SetDatabaseName(O.Db);
    if (!O.Table.empty())
        ds->SetTableName(O.Table);
    else
        ds->SetSQL(O.Query);
    ds->Open();
    return ds;
}

}  // namespace mztools
