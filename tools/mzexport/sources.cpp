#include "sources.h"

#include "data/sqlitedataset.h"

namespace mzexport {

std::unique_ptr<mz::TDataSet> OpenSource(const Options& O) {
    if (!O.Pg.empty()) throw UsageError{"--pg is not available in this version"};
    auto ds = std::make_unique<mz::TSQLiteDataSet>();
    ds->SetDatabaseName(O.Db);
    if (!O.Table.empty()) ds->SetTableName(O.Table);
    else ds->SetSQL(O.Query);
    ds->Open();
    return ds;
}

} // namespace mzexport
