// A data set over an SQLite table or query, read through a streaming cursor.
#pragma once

#include "mzexport/api.h"
#include "mzexport/data/db.h"
#include "mzexport/platform/components/properties_fwd.h"

struct sqlite3;
struct sqlite3_stmt;

namespace mz {

// Records are stepped one at a time, never all loaded; First runs the statement again.
//
// Field types follow the declared column type (sqlite3_column_decltype; case and blanks
// do not matter, "(n)" / "(p,s)" are read where they mean something); docs/sqlite-types.md
// has the same table with the details:
//
//   INTEGER, INT                         ftInteger   TIntegerField (beyond 32 bits: EConvertError when read)
//   INTEGER PRIMARY KEY (rowid alias)    ftAutoInc   TAutoIncField; also rowid / oid / _rowid_ themselves
//   SMALLINT, TINYINT                    ftSmallint  TSmallintField
//   BIGINT, INT8                         ftLargeint  TLargeintField
//   REAL, DOUBLE, DOUBLE PRECISION,
//   FLOAT                                ftFloat     TFloatField
//   NUMERIC(p,s), DECIMAL(p,s), s <= 4   ftBCD       TBCDField (Currency; more than four decimals or
//                                                    beyond the Currency range: EConvertError when read)
//   NUMERIC, DECIMAL, NUMERIC(p),
//   NUMERIC(p,s) with s > 4              ftFloat     TFloatField
//   MONEY                                ftCurrency  TCurrencyField
//   BOOLEAN, BOOL                        ftBoolean   TBooleanField (0/1, 'true'/'false'/'t'/'f')
//   DATE                                 ftDate      TDateField
//   TIME                                 ftTime      TTimeField
//   DATETIME, TIMESTAMP                  ftDateTime  TDateTimeField
//   CHAR(n), VARCHAR(n), NCHAR(n),
//   NVARCHAR(n), CHARACTER(n), TEXT,
//   STRING                               ftString    TStringField
//   CLOB                                 ftMemo      TMemoField
//   BLOB                                 ftBlob      TBlobField
//
// Other declared types get the field of their SQLite affinity: a name containing "INT"
// ftLargeint, "CHAR"/"CLOB"/"TEXT" ftString, "BLOB" ftBlob, "REAL"/"FLOA"/"DOUB" ftFloat.
// Columns without a declared type (expressions, untyped table columns) and the remaining
// names (NUMERIC affinity: the values may be numbers or text) take the storage class of
// their first non-null value: integer ftLargeint, real ftFloat, text ftString, blob ftBlob;
// a column with only nulls is ftString.
//
// Date and time columns accept ISO text ("YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]", the
// same with "T" between date and time, "HH:MM[:SS[.fff]]", optionally ending in "Z"),
// Julian day numbers (REAL) and Unix times in seconds (INTEGER). A date field keeps the
// day, a time field the time of day. Note that a Julian day with no fraction (noon) is
// stored as an INTEGER in a column of NUMERIC affinity and then reads as a Unix time.
// A value of a storage class or text that the field's type cannot hold raises EConvertError
// naming the field when it is read.
//
// A string field's Size is the larger of the declared n and the longest value in the
// source (characters, at least 1). It is computed by one pass over the data the first time
// the Size of a string field is asked for, for all string fields together.
class MZEXPORT_API TSQLiteDataSet : public TDataSet, public IPublished {
public:
    explicit TSQLiteDataSet(TComponent* AOwner = nullptr);
    ~TSQLiteDataSet() override;
    // DatabaseName, TableName, SQL, Active (data/datasetproperties.cpp).
    const TPropertyTable& PublishedProperties() const override;

    // The database file, opened read-only. An unreadable file is an EDatabaseError naming it.
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value) { FDatabaseName = Value; }
    // Either a table name (quoted as an identifier, never pasted into SQL) or a query (a
    // single statement). Changes take effect when the data set is next opened.
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value) { FTableName = Value; }
    const std::string& SQL() const { return FSQL; }
    void SetSQL(const std::string& Value) { FSQL = Value; }

    // Counts the records with one extra query the first time it is asked while open;
    // -1 when closed.
    std::int64_t RecordCount() override;
    // The count RecordCount took since the data set was opened, or -1.
    std::int64_t KnownRecordCount() const override;

    // An SQL identifier in double quotes, inner double quotes doubled.
    static std::string QuoteIdentifier(const std::string& Name);

    struct Impl;

protected:
    void DoOpen() override;
    void DoClose() override;
    bool DoFirst() override;
    bool DoNext() override;
    TFieldValue GetFieldValue(int FieldIndex) const override;
    bool GetFieldIsNull(int FieldIndex) const override;

private:
    std::unique_ptr<Impl> FImpl;
    std::string FDatabaseName, FTableName, FSQL;
};

}  // namespace mz
