// A data set over an SQLite table or query, read through a streaming cursor.
#pragma once

#include "data/db.h"

struct sqlite3;
struct sqlite3_stmt;

namespace mz {

// Field types come from the declared column types (see the mapping in the README);
// records are stepped one at a time, never all loaded. First runs the statement again.
class TSQLiteDataSet : public TDataSet {
public:
    explicit TSQLiteDataSet(TComponent* AOwner = nullptr);
    ~TSQLiteDataSet() override;

    // The database file, opened read-only. An unreadable file is an EDatabaseError naming it.
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value) { FDatabaseName = Value; }
    // Either a table name (quoted as an identifier, never pasted into SQL) or a query.
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value) { FTableName = Value; }
    const std::string& SQL() const { return FSQL; }
    void SetSQL(const std::string& Value) { FSQL = Value; }

    std::int64_t RecordCount() override;

protected:
    void DoOpen() override;
    void DoClose() override;
    bool DoFirst() override;
    bool DoNext() override;
    TFieldValue GetFieldValue(int FieldIndex) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
    std::string FDatabaseName, FTableName, FSQL;
};

} // namespace mz
