/*
 * Picks the data set class from the options, configures it, and returns it already open and owned
 * by the caller; a non-empty O.Pg takes precedence over O.Db.
 */
#include "sources.h"

#include "data/pgdataset.h"
#include "data/sqlitedataset.h"

namespace mzexport {

std::unique_ptr<mz::TDataSet> OpenSource(const Options& O) {
    if (!O.Pg.empty()) {
        auto ds = std::make_unique<mz::TPGDataSet>();
        ds->SetConnectionString(O.Pg);
        // O.Query is ignored when a table is named.
        if (!O.Table.empty()) ds->SetTableName(O.Table);
        else ds->SetSQL(O.Query);
        ds->Open();
        return ds;
    }
    auto ds = std::make_unique<mz::TSQLiteDataSet>();
    ds->SetDatabaseName(O.Db);
    if (!O.Table.empty()) ds->SetTableName(O.Table);
    else ds->SetSQL(O.Query);
    ds->Open();
    return ds;
}

} // namespace mzexport
