// A data set over a PostgreSQL table or query, streamed by COPY ... TO STDOUT.
#pragma once

#include <memory>
#include <string>

#include "mzexport/api.h"
#include "mzexport/data/db.h"
#include "mzexport/platform/components/properties_fwd.h"

namespace mz {

// The records are streamed by COPY (<query>) TO STDOUT in text form, one row at a time as
// it arrives: memory holds the row and what libpq has read of the following ones. Opening
// connects, starts a read-only REPEATABLE READ transaction and starts the COPY; every
// later query of the data set (RecordCount, the string sizes, First) sees the same
// snapshot, so counts, sizes and records agree. While a COPY occupies the connection,
// counts and sizes are asked on a second connection that imports the snapshot. First runs
// the query again with a new COPY (not when the data set is still on its first record:
// the same snapshot would give the same records); a COPY left before its end is cancelled
// on the server, and closing mid-way cancels it too.
//
// Field types follow the column's type on the server (a domain counts as its base type):
//
//   smallint                             ftSmallint  TSmallintField
//   integer                              ftInteger   TIntegerField
//   smallint/integer filled by the
//     server (identity, serial)          ftAutoInc   TAutoIncField (columns of a table only)
//   bigint (also bigserial)              ftLargeint  TLargeintField
//   real, double precision               ftFloat     TFloatField (real read as its shortest
//                                                    decimal text: 0.1 stays 0.1)
//   numeric(p,s), s <= 4                 ftBCD       TBCDField, Precision p, Scale s (Currency;
//                                                    beyond its range: EConvertError when read)
//   numeric, numeric(p,s) with s > 4     ftFloat     TFloatField (NaN and Infinity as doubles)
//   money                                ftCurrency  TCurrencyField, exact to the cent
//   boolean                              ftBoolean   TBooleanField
//   date                                 ftDate      TDateField
//   time (without time zone)             ftTime      TTimeField; microseconds kept, 24:00:00
//                                                    reads as 0:00
//   timestamp (without time zone)        ftDateTime  TDateTimeField
//   timestamp with time zone             ftDateTime  TDateTimeField: the wall-clock time in the
//                                                    session's time zone (the server's or
//                                                    role's setting, PGTZ, or the conninfo's
//                                                    options='-c TimeZone=...'); no offset
//   char(n), varchar(n)                  ftString    TStringField, Size at least n (char(n)
//                                                    values keep their padding blanks)
//   text, uuid, json, jsonb, xml, name,
//   interval, time with time zone,
//   arrays, enums, every other type      ftString    TStringField: the server's text form
//   bytea                                ftBlob      TBlobField: the bytes
//
// Dates and times outside the framework's calendar (years 1 to 9999: BC dates, 'infinity')
// raise EConvertError naming the field when they are read.
//
// A string field's Size is the larger of the declared n and the longest value in the
// source (characters, at least 1). Columns without a declared length are measured by one
// query on the server the first time the Size of a string field is asked for, for all
// of them together.
//
// The session uses UTF-8 and the ISO date style whatever the connection asks for; the
// values are parsed in those forms. The transaction is read-only: a query cannot change
// the database.
class MZEXPORT_API TPGDataSet : public TDataSet, public IPublished {
public:
    explicit TPGDataSet(TComponent* AOwner = nullptr);
    ~TPGDataSet() override;
    // DatabaseName, TableName, SQL, Active (data/datasetproperties.cpp).
    const TPropertyTable& PublishedProperties() const override;

    // A libpq connection string, key=value pairs or a postgresql:// URI. libpq's
    // environment variables (PGHOST, PGUSER, PGPASSWORD, PGTZ ...) and its password file
    // fill in what it leaves out. Error messages name host, port, database and user only;
    // a password never appears in them.
    const std::string& ConnectionString() const { return FConnectionString; }
    void SetConnectionString(const std::string& Value) { FConnectionString = Value; }
    // Either a table name or a query. The table name is read as SQL reads a name:
    // unquoted letters fold to lower case, double quotes keep case, blanks and dots;
    // schema.table names the schema, otherwise the search path decides. It is resolved by
    // the server and quoted as an identifier, never pasted into SQL. The query is one
    // SELECT, VALUES or TABLE statement. Changes take effect when the data set is next
    // opened.
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value) { FTableName = Value; }
    const std::string& SQL() const { return FSQL; }
    void SetSQL(const std::string& Value) { FSQL = Value; }
    // Counts the records on the server the first time it is asked while open; -1 when closed.
    std::int64_t RecordCount() override;
    // The count RecordCount took since the data set was opened, or -1.
    std::int64_t KnownRecordCount() const override;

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
    std::string FConnectionString, FTableName, FSQL;
};

}  // namespace mz
