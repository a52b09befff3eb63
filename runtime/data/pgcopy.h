// The text form of PostgreSQL's COPY ... TO STDOUT: a row's line split into its values,
// and each value read as the field type of its column's server type. No connection is
// involved: the data set hands in what libpq delivered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/data/db.h"

namespace mz::pgcopy {

// Type OIDs of the built-in types (fixed in the server's catalog).
enum : unsigned {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    Float4Oid = 700,
    Float8Oid = 701,
    MoneyOid = 790,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    NumericOid = 1700,
    UuidOid = 2950
};

// How a column's text is read.
enum class ReadAs { Text, Bytea, Integer, Float, Decimal, Money, Boolean, Date, Time, Timestamp };

// The field a column of a server type becomes.
struct ColumnType {
    TFieldType Type = TFieldType::ftString;
    ReadAs Read = ReadAs::Text;
    int DeclaredSize = 0;  // n of char(n) / varchar(n); 36 for uuid
    int Precision = 0, Scale = 0;
};

// The field type and reading of a column of the given type OID and type modifier (the
// table in pgdataset.h).
MZEXPORT_API ColumnType TypeOf(unsigned Type, int Mod);

// Splits one line of COPY text in place into exactly Values.size() values (Nulls has the
// same size): tab-separated, \N for null, backslash escapes decoded (a decoded value is
// never longer than its escaped form). A line end at the end is not part of the last
// value. False when the line holds another number of values.
MZEXPORT_API bool SplitLine(char* Line, std::size_t Length, std::vector<std::string_view>& Values,
                            std::vector<char>& Nulls);

// Reads the text of a non-null value as its column's type. A bytea value is decoded into
// Bytes, which the result's Text then views; other texts are viewed where they are. False
// when the text is not a value of the type, with Error telling why ("'x' is not a valid
// integer value"; the caller adds the field).
MZEXPORT_API bool ReadValue(const ColumnType& Column, std::string_view Text, std::string& Bytes, TFieldValue& Value,
                            std::string& Error);

// The date part of the last date or timestamp read with it: the values of a column that
// share their day (the timestamps of one day) have that day's date read once.
struct DateMemo {
    char Text[10] = {};  // "YYYY-MM-DD"
    std::int64_t Days = 0;
    bool Valid = false;
};

// ReadValue for the values of one column in turn, with the column's memo.
MZEXPORT_API bool ReadValue(const ColumnType& Column, std::string_view Text, std::string& Bytes, TFieldValue& Value,
                            std::string& Error, DateMemo& Dates);

}  // namespace mz::pgcopy
