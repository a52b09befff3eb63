// SQL scripts loaded by the real databases: sqlite3 and a PostgreSQL server (psql). The
// loaded tables are read back and compared value by value with the data set.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "data/pg_helpers.h"
#include "mzexport/data/sqlitedataset.h"
#include "mzexport/formats/sqlexport.h"
#include "sql_support.h"

using namespace mz;
using namespace mztest;

namespace {

// About 12,690 bytes over 400 lines, each with single and double quotes, a backslash, a semicolon,
// a comment marker and a CR LF. One value therefore tests both its length and every kind of
// escaping. Only the note column of one record carries it.
const std::string LongText = [] {
    std::string s;
    for (int i = 0; i < 400; ++i) s += "line " + std::to_string(i) + " it's \"quoted\", \\ ; --\r\n";
    return s;
}();

// Hard values in every column; the last record is all NULL but for the ID.
std::unique_ptr<TMemoryDataSet> HardValues(bool WithNulText) {
    // The field names matter as much as the types: "order" is an SQL keyword and "Big Number"
    // holds a space, so both load only when the script quotes them. The order of these definitions
    // fixes the order in which each record's values must be pushed below.
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("name", TFieldType::ftString, 40);
    ds->AddFieldDef("order", TFieldType::ftSmallint);
    ds->AddFieldDef("Big Number", TFieldType::ftLargeint);
    ds->AddFieldDef("price", TFieldType::ftFloat);
    ds->AddFieldDef("amount", TFieldType::ftCurrency);
    ds->AddFieldDef("exact", TFieldType::ftBCD, 4);
    ds->AddFieldDef("flag", TFieldType::ftBoolean);
    ds->AddFieldDef("day", TFieldType::ftDate);
    ds->AddFieldDef("at", TFieldType::ftTime);
    ds->AddFieldDef("stamp", TFieldType::ftDateTime);
    ds->AddFieldDef("note", TFieldType::ftMemo);
    ds->AddFieldDef("raw", TFieldType::ftBlob);
    const std::string texts[] = {"",
                                 "'",
                                 "O'Brien",
                                 "a\"b",
                                 ",;",
                                 "\r",
                                 "\n",
                                 "\r\n",
                                 "tab\there",
                                 "ctl\x01\x1f",
                                 "Müller",
                                 "山田 太郎",
                                 "Ελληνικά",
                                 "😀 emoji",
                                 "\\'",
                                 "back\\slash",
                                 "-- x",
                                 "/* c */ x",
                                 "1); DROP TABLE t; --",
                                 std::string(40, 'w')};
    // The extremes of a double are here: 1.7976931348623157e308 is the largest finite value and
    // 5e-324 the smallest above zero. 0.1 and 1.0 / 3 have no exact binary form, so they come back
    // bit for bit only if the script writes enough digits.
    const double floats[] = {0.1, -1e-300, 1.7976931348623157e308, 5e-324, 1.0 / 3, 123456789.125, -2.5, 1e16};
    // Raw currency counts in ten-thousandths: 123456789 stands for 12345.6789 and 50000 for 5.
    const std::int64_t raws[] = {0, 1, -1, 123456789, -99999999999999, 50000};
    // 1899-12-30 is day 0 of TDateTime, so 1800-01-01 is negative (-36522). 28 February and 1
    // March 1900 are neighbours, days 60 and 61, because 1900 was not a leap year.
    const TDateTime days[] = {EncodeDate(1899, 12, 30), EncodeDate(1800, 1, 1),  EncodeDate(1900, 2, 28),
                              EncodeDate(1900, 3, 1),   EncodeDate(2000, 2, 29), EncodeDate(9999, 12, 31)};
    const TDateTime times[] = {EncodeTime(0, 0, 0, 0), EncodeTime(13, 45, 30, 123), EncodeTime(23, 59, 59, 999),
                               EncodeTime(12, 0, 0, 1)};
    const std::int64_t ints[] = {-32768, 32767, 0, -1};
    const std::int64_t bigs[] = {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), 0,
                                 4294967296};
    // The first blob needs the explicit length 4, since it starts with a NUL byte and a plain C
    // string would end there.
    const std::string blobs[] = {std::string("\0\x01\xff'", 4), "", "\x89PNG\r\n\x1a\n", "plain"};
    const int n = static_cast<int>(std::size(texts));
    // One record is made for each of the 20 texts, and the shorter lists wrap round with the
    // modulo. Days repeat every 6 records and times every 4, so the pairs of day and time change
    // from one cycle to the next.
    for (int i = 0; i < n; ++i) {
        std::vector<TMemValue> r;
        r.push_back(std::int64_t{i + 1});
        r.push_back(texts[i]);
        r.push_back(ints[i % std::size(ints)]);
        r.push_back(bigs[i % std::size(bigs)]);
        r.push_back(floats[i % std::size(floats)]);
        // The amount column takes the float list three places further on, with anything above 1e15
        // replaced by 0.25. For i = 4 the index is 7, so 1e16 becomes 0.25; for i = 0 the index is
        // 3 and 5e-324 stays.
        r.push_back(floats[(i + 3) % std::size(floats)] > 1e15 ? 0.25 : floats[(i + 3) % std::size(floats)]);
        r.push_back(Currency::FromRaw(raws[i % std::size(raws)]));
        r.push_back(i % 2 == 0);
        r.push_back(TDateTimeValue{days[i % std::size(days)]});
        r.push_back(TDateTimeValue{times[i % std::size(times)]});
        // Before 1899-12-30 the time counts away from zero.
        const TDateTime day = days[(i + 1) % std::size(days)], time = times[(i + 2) % std::size(times)];
        // For i = 0 the day is 1800-01-01 (-36522) and the time 23:59:59.999, so the stamp is
        // about -36522.99999. Its whole part is still the day and its fraction the time. Adding
        // the time instead would give a number whose whole part is -36521, the next day.
        r.push_back(TDateTimeValue{day >= 0 ? day + time : day - time});
        // Record 4 gets the long text. The others take the text five places on, so note and name
        // differ within a record, and the empty string turns up in note at i = 15.
        r.push_back(i == 3 ? LongText : texts[(i + 5) % n]);
        std::string blob = blobs[i % std::size(blobs)];
        // Callers pass false when their script cannot carry a NUL, as when BLOB contents are
        // written as text literals. The same bytes without the NUL then take its place in every
        // fourth record, starting with the first.
        if (!WithNulText && i % std::size(blobs) == 0) blob = "\x01\xff'";
        r.push_back(blob);
        ds->AppendRecord(std::move(r));
    }
    // A default TMemValue is NULL. The 13 must equal the number of fields defined above, so adding
    // a field means changing it too.
    std::vector<TMemValue> nulls(13);
    nulls[0] = std::int64_t{n + 1};
    ds->AppendRecord(std::move(nulls));
    ds->Open();
    return ds;
}

void ExportAll(TMzSQLExport& E, TDataSet& Data, const fs::path& File, TSQLDialect Dialect, const std::string& Table,
               int CommitEvery = 7) {
    // Only the settings below are touched, so a caller can add header lines or a commit statement
    // to E before the call and they stay in force. A CommitEvery of 0 turns the interval commits
    // off.
    E.SetDataset(&Data);
    E.SetFileName(File.string());
    E.SetSQLDialect(Dialect);
    E.SetTableName(Table);
    E.SetCreateTableStatement(true);
    E.SetCommitRecCount(CommitEvery);
    // Naming every field in data set order makes column i of the loaded table belong to field i.
    // Both table comparisons index columns and fields with the same number and depend on this.
    E.ExportedFields()->Clear();
    for (int i = 0; i < Data.FieldCount(); ++i) E.ExportedFields()->Add(Data.Fields(i)->FieldName());
    // A fatal assertion returns from this helper only, not from the test that called it, and it
    // needs the helper to return void.
    ASSERT_TRUE(E.Execute());
}

std::string IsoDate(TDateTime V) {
    int y, m, d;
    DecodeDate(V, y, m, d);
    char b[16];
    // The year is padded to four digits, so 1800-01-01 and 9999-12-31 both take ten characters and
    // fit the buffer with their terminator. SQLite dates are compared as text, so the padding has
    // to match the script exactly.
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
    return b;
}

std::string IsoTime(TDateTime V) {
    int h, n, s, ms;
    DecodeTime(V, h, n, s, ms);
    char b[16];
    // Milliseconds appear only when there are some: 12:00:00.001 keeps its three digits, while
    // midnight is plain 00:00:00. The comparison is on text, so a trailing ".000" would count as a
    // difference.
    if (ms)
        std::snprintf(b, sizeof b, "%02d:%02d:%02d.%03d", h, n, s, ms);
    else
        std::snprintf(b, sizeof b, "%02d:%02d:%02d", h, n, s);
    return b;
}

bool IsTextType(TFieldType T) {
    // Memo counts as text. Types not listed here, such as ftBlob, are treated as binary by the
    // SQLite comparison.
    return T == TFieldType::ftString || T == TFieldType::ftMemo || T == TFieldType::ftWideString ||
           T == TFieldType::ftFixedChar;
}

// ---- SQLite -----------------------------------------------------------------------------------

void LoadIntoSQLite(const fs::path& Script, const fs::path& Db) {
    ASSERT_TRUE(HaveProgram("sqlite3")) << "sqlite3 (Debian package sqlite3) is needed to load the scripts";
    // The script creates its table, so a database left from an earlier run would make it fail.
    // Removing a file that does not exist is no error.
    fs::remove(Db);
    // With -bail the shell stops at the first failing statement and exits with a non-zero status,
    // which the next line checks. The merged output puts the shell's error message into the
    // failure text.
    auto r = Run({"sqlite3", "-bail", Db}, RunOptions().WithInput(ReadFile(Script)).Merged());
    ASSERT_EQ(r.Status, 0) << r.Out;
}

// Compares every exported field of every record with the loaded table.
std::string CrLfToLf(std::string S) {
    // The search starts again from the front after each erase, so "a\r\nb" becomes "a\nb" and a
    // row of several CRs before one LF shrinks to the LF alone. A CR with no LF after it stays.
    for (std::size_t p; (p = S.find("\r\n")) != std::string::npos;) S.erase(p, 1);
    return S;
}

// BlobsAsText: the classic script writes BLOB contents as text literals, and the sqlite3
// shell reads the CR LF line ends inside them as LF.
void ExpectSQLiteTableEquals(const fs::path& Db, const std::string& Table, TDataSet& Data, bool BlobsAsText = false) {
    sqlite3* db = nullptr;
    // Opened read-only, a missing database file is an error here; the default mode would create an
    // empty one.
    ASSERT_EQ(sqlite3_open_v2(Db.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string quoted;
    // Inside a quoted identifier a double quote is written twice, so the name a"b becomes a""b.
    // The quoting is done by hand here, which keeps this check independent of the library's own
    // identifier functions.
    for (char c : Table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    // SQLite gives each inserted row a higher rowid than the last, so this order is the order of
    // the INSERT statements and matches the pass over the data set.
    std::string sql = "SELECT * FROM \"" + quoted + "\" ORDER BY rowid";
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_column_count(st), Data.FieldCount());
    int rows = 0;
    for (Data.First(); !Data.Eof(); Data.Next(), ++rows) {
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << "missing record " << Data.RecNo();
        for (int i = 0; i < Data.FieldCount(); ++i) {
            TField* f = Data.Fields(i);
            const std::string where = Table + " record " + std::to_string(Data.RecNo()) + " field " + f->FieldName();
            // NULL is settled first and by column type, because SQLite's read functions turn a
            // NULL into 0 or an empty value. Without this check a NULL and an empty string would
            // look alike.
            if (f->IsNull()) {
                EXPECT_EQ(sqlite3_column_type(st, i), SQLITE_NULL) << where;
                continue;
            }
            auto text = [&] {
                // Reading bytes with their length keeps NULs inside a value. SQLite returns a null
                // pointer for a zero-length blob, hence the fallback to an empty string. The
                // length is asked for after the pointer, the order SQLite advises.
                const void* p = sqlite3_column_blob(st, i);
                return std::string(static_cast<const char*>(p ? p : ""),
                                   static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
            };
            switch (f->DataType()) {
                case TFieldType::ftBoolean:
                    // SQLite reads the words True and False as the integers 1 and 0, so one
                    // numeric check serves both ways of writing a boolean.
                    EXPECT_EQ(sqlite3_column_int64(st, i), f->AsBoolean() ? 1 : 0) << where;
                    break;
                case TFieldType::ftSmallint:
                case TFieldType::ftInteger:
                case TFieldType::ftWord:
                case TFieldType::ftAutoInc:
                case TFieldType::ftLargeint:
                    // The type is checked as well as the value, because sqlite3_column_int64 would
                    // quietly convert a text such as '42' and hide a number stored as a string.
                    EXPECT_EQ(sqlite3_column_type(st, i), SQLITE_INTEGER) << where;
                    EXPECT_EQ(sqlite3_column_int64(st, i), f->AsLargeInt()) << where;
                    break;
                case TFieldType::ftFloat:
                case TFieldType::ftCurrency:
                    // Comparing the bit patterns asks for the very same double, with no tolerance,
                    // and also tells -0.0 from 0.0. The message prints rounded values, so two
                    // numbers that look equal there may still differ in the last bits.
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(sqlite3_column_double(st, i)),
                              std::bit_cast<std::uint64_t>(f->AsFloat()))
                        << where << ": " << sqlite3_column_double(st, i) << " vs " << f->AsFloat();
                    break;
                case TFieldType::ftBCD:
                    // SQLite hands the decimal back as a double, so it is turned into
                    // ten-thousandths before comparing. 12345.6789 has no exact binary form but
                    // still gives the raw value 123456789.
                    EXPECT_EQ(Currency::FromDouble(sqlite3_column_double(st, i)).Raw, f->AsCurrency().Raw) << where;
                    break;
                case TFieldType::ftDate:
                    EXPECT_EQ(text(), IsoDate(f->AsDateTime())) << where;
                    break;
                case TFieldType::ftTime:
                    EXPECT_EQ(text(), IsoTime(f->AsDateTime())) << where;
                    break;
                case TFieldType::ftDateTime:
                    EXPECT_EQ(text(), IsoDate(f->AsDateTime()) + " " + IsoTime(f->AsDateTime())) << where;
                    break;
                default:
                    // Texts, memos and blobs end here. A blob must be stored as a BLOB, except in
                    // the classic script, where it arrives as TEXT.
                    EXPECT_EQ(sqlite3_column_type(st, i),
                              IsTextType(f->DataType()) || BlobsAsText ? SQLITE_TEXT : SQLITE_BLOB)
                        << where;
                    // Hex keeps control bytes and broken UTF-8 readable in a failure message. The
                    // CR LF change applies to text columns as well as blobs in the classic case;
                    // otherwise a CR LF has to survive the load untouched.
                    EXPECT_EQ(Hex(text()), Hex(BlobsAsText ? CrLfToLf(f->AsString()) : f->AsString())) << where;
                    break;
            }
        }
    }
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << "the loaded table has more rows than the data set";
    sqlite3_finalize(st);
    sqlite3_close(db);
    // An empty data set would pass through the loop without a single comparison, so at least one
    // record is required.
    EXPECT_GT(rows, 0);
}

}  // namespace

TEST(SqlReaders, SQLiteDialectLoadsIntoSQLiteWithEqualValues) {
    auto dir = TestDir();
    auto data = HardValues(true);
    TMzSQLExport e;
    ExportAll(e, *data, dir / "hard.sql", TSQLDialect::sdSQLite, "hard values");
    LoadIntoSQLite(dir / "hard.sql", dir / "hard.sqlite");
    ExpectSQLiteTableEquals(dir / "hard.sqlite", "hard values", *data);
}

TEST(SqlReaders, DefaultDialectLoadsIntoSQLite) {
    // The classic script: CHAR[n] and DATE columns, True/False words, dates quoted.
    auto dir = TestDir();
    auto data = HardValues(false);
    TMzSQLExport e;
    // The BEGIN in the header and the COMMIT after the script wrap the whole load in one
    // transaction.
    e.SetCommitAfterScript(true);
    e.SetCommitStatement("COMMIT;");
    e.Header()->Add("BEGIN;");
    // No interval commits: SQLite needs a BEGIN before each, which this dialect does not write.
    ExportAll(e, *data, dir / "classic.sql", TSQLDialect::sdDefault, "classic", 0);
    const std::string script = ReadFile(dir / "classic.sql");
    EXPECT_NE(script.find("  \"day\"  DATE,\r\n"), std::string::npos);
    // The field was defined with size 40 and the classic layout writes 41. The name stands
    // unquoted here, while "day" above is quoted.
    EXPECT_NE(script.find("  name  CHAR[41],\r\n"), std::string::npos);
    LoadIntoSQLite(dir / "classic.sql", dir / "classic.sqlite");
    ExpectSQLiteTableEquals(dir / "classic.sqlite", "classic", *data, true);
}

TEST(SqlReaders, SampleTablesRoundTripThroughSQLite) {
    auto dir = TestDir();
    for (const char* table : {"customers", "orders"}) {
        TSQLiteDataSet source;
        source.SetDatabaseName(MZ_SAMPLE_DB);
        source.SetTableName(table);
        source.Open();
        TMzSQLExport e;
        e.SetCommitAfterScript(true);
        ExportAll(e, source, dir / (std::string(table) + ".sql"), TSQLDialect::sdSQLite, table);
        LoadIntoSQLite(dir / (std::string(table) + ".sql"), dir / (std::string(table) + ".sqlite"));
        ExpectSQLiteTableEquals(dir / (std::string(table) + ".sqlite"), table, source);

        // Read back through the data set too: each column keeps its kind of value.
        TSQLiteDataSet loaded;
        loaded.SetDatabaseName((dir / (std::string(table) + ".sqlite")).string());
        loaded.SetTableName(table);
        loaded.Open();
        ASSERT_EQ(loaded.FieldCount(), source.FieldCount());
        // All numeric fields count as one kind, so an integer column may come back as a wider
        // integer type. Dates, times and the remaining types are compared by their exact type
        // name, so a date that returns as a date and time is a failure.
        auto kind = [](TField* f) {
            return dynamic_cast<TNumericField*>(f)    ? "number"
                   : dynamic_cast<TStringField*>(f)   ? "string"
                   : dynamic_cast<TDateTimeField*>(f) ? FieldTypeToStr(f->DataType())
                                                      : FieldTypeToStr(f->DataType());
        };
        for (int i = 0; i < source.FieldCount(); ++i)
            EXPECT_EQ(kind(loaded.Fields(i)), kind(source.Fields(i))) << table << "." << source.Fields(i)->FieldName();
    }
}

// ---- PostgreSQL -------------------------------------------------------------------------------

namespace {

const char* PgConnInfo() {
    const char* c = std::getenv("MZ_PG_CONNINFO");
    // A variable that is set but empty counts as not set.
    return c && *c ? c : nullptr;
}

RunResult Psql(const std::vector<std::string>& Args) {
    // PgConnInfo must not be null here, since a string is built from it; the fixture skips its
    // tests before any call in that case. -X ignores a personal psqlrc file, and ON_ERROR_STOP
    // makes psql end with an error status when a statement in a script fails, where it would
    // otherwise carry on and report success.
    std::vector<std::string> argv{"psql", PgConnInfo(), "-X", "-q", "-v", "ON_ERROR_STOP=1"};
    argv.insert(argv.end(), Args.begin(), Args.end());
    return Run(argv, RunOptions().Merged());
}

// A query whose result has one text per value: hex for texts, blobs and doubles, so
// that nothing in a value can be mistaken for a separator.
std::string PgSelect(TDataSet& Data, const std::string& Table) {
    std::string cols;
    for (int i = 0; i < Data.FieldCount(); ++i) {
        TField* f = Data.Fields(i);
        std::string c = SQLIdentifier(f->FieldName(), TSQLDialect::sdPostgreSQL), e;
        switch (f->DataType()) {
            case TFieldType::ftFloat:
            case TFieldType::ftCurrency:
                // float8send gives the eight bytes of the double, highest first, so -2.5 reads
                // c004000000000000. No decimal rounding comes between the stored value and the
                // comparison.
                e = "encode(float8send(" + c + "),'hex')";
                break;
            case TFieldType::ftBCD:
                // Scaling by 10000 turns 12345.6789 into 123456789, the raw form that PgExpected
                // prints.
                e = "(" + c + " * 10000)::bigint::text";
                break;
            case TFieldType::ftDate:
                // Subtracting two dates gives whole days in PostgreSQL, here counted from day 0 of
                // TDateTime: 1900-03-01 gives 61 and 1800-01-01 gives -36522.
                e = "(" + c + " - date '1899-12-30')::text";
                break;
            case TFieldType::ftTime:
                // The time becomes milliseconds since midnight: 13:45:30.123 gives 49530123.
                e = "round(extract(epoch from " + c + ") * 1000)::text";
                break;
            case TFieldType::ftDateTime:
                e = "round(extract(epoch from " + c + ") * 1000)::text";
                break;
            case TFieldType::ftBlob:
            case TFieldType::ftGraphic:
            case TFieldType::ftBytes:
            case TFieldType::ftVarBytes:
                e = "encode(" + c + ",'hex')";
                break;
            default:
                // convert_to fixes the bytes as UTF-8 whatever encoding the database uses.
                // Integers and booleans are cast to text as they are.
                e = IsTextType(f->DataType()) ? "encode(convert_to(" + c + ",'UTF8'),'hex')" : c + "::text";
                break;
        }
        if (i) cols += ",";
        // A lone "-" marks NULL. Hex never contains it and a negative number always has digits
        // after it, while an empty string gives an empty value, so the two cannot be confused.
        cols += "coalesce(" + e + ",'-')";
    }
    // Rows are ordered by the first field, so the data set must deliver its records with that
    // field unique and rising. A set without such a field would be compared against the wrong
    // rows.
    return "SELECT " + cols + " FROM " + SQLTableName(Table, TSQLDialect::sdPostgreSQL) + " ORDER BY " +
           SQLIdentifier(Data.Fields(0)->FieldName(), TSQLDialect::sdPostgreSQL);
}

std::string PgExpected(TField* F) {
    // Each branch from here on has to print exactly what the matching expression in PgSelect
    // returns, so the two functions must be changed together.
    if (F->IsNull()) return "-";
    switch (F->DataType()) {
        case TFieldType::ftBoolean:
            return F->AsBoolean() ? "true" : "false";
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc:
        case TFieldType::ftLargeint:
            return std::to_string(F->AsLargeInt());
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency: {
            std::uint64_t bits = std::bit_cast<std::uint64_t>(F->AsFloat());
            char b[20];
            // Sixteen lower-case digits with leading zeros, the form encode gives for eight bytes:
            // 5e-324 is fifteen zeros and a 1.
            std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(bits));
            return b;
        }
        case TFieldType::ftBCD:
            return std::to_string(F->AsCurrency().Raw);
        case TFieldType::ftDate:
            // trunc cuts towards zero, which gives the right day before 1899-12-30 too, where the
            // time part makes the number more negative.
            return std::to_string(static_cast<long long>(std::trunc(F->AsDateTime())));
        case TFieldType::ftTime:
        case TFieldType::ftDateTime: {
            const TDateTime v = F->AsDateTime();
            int h, n, s, ms;
            DecodeTime(v, h, n, s, ms);
            // 25569 is the day number of 1970-01-01, where PostgreSQL's epoch starts. For
            // 1800-01-01 23:59:59.999 the day is -36522 - 25569 = -62091, and the result is -62091
            // * 86400000 + 86399999 = -5364576000001. A plain time has no day, so it counts from
            // midnight.
            long long day = F->DataType() == TFieldType::ftTime ? 0 : static_cast<long long>(std::trunc(v)) - 25569;
            return std::to_string(day * 86400000LL + ((h * 60LL + n) * 60 + s) * 1000 + ms);
        }
        default:
            return Hex(F->AsString());
    }
}

void ExpectPgTableEquals(TDataSet& Data, const std::string& Table) {
    // -At prints bare rows without headers or padding. PgSelect yields only digits, signs, hex and
    // the words true and false, so each record is one line and each bar is a separator.
    auto r = Psql({"-At", "-F", "|", "-c", PgSelect(Data, Table)});
    ASSERT_EQ(r.Status, 0) << r.Out;
    std::stringstream rows(r.Out);
    std::string line;
    for (Data.First(); !Data.Eof(); Data.Next()) {
        ASSERT_TRUE(std::getline(rows, line)) << Table << ": missing record " << Data.RecNo();
        std::vector<std::string> got;
        // Empty parts are kept, also at the end of the line: "1||-" splits into "1", "" and "-".
        // An empty string in the table therefore still takes its place, and the count checked
        // below stays right.
        for (std::size_t start = 0;;) {
            std::size_t bar = line.find('|', start);
            got.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        ASSERT_EQ(static_cast<int>(got.size()), Data.FieldCount()) << line;
        for (int i = 0; i < Data.FieldCount(); ++i)
            EXPECT_EQ(got[static_cast<std::size_t>(i)], PgExpected(Data.Fields(i)))
                << Table << " record " << Data.RecNo() << " field " << Data.Fields(i)->FieldName();
    }
    EXPECT_FALSE(std::getline(rows, line)) << "the loaded table has more rows: " << line;
}

// Shared base of the PostgreSQL tests. Without a connection string they are skipped, since a
// server is optional, but a configured server without the psql program is a failure. The suffix
// made from the process id keeps runs that use one server at the same time from touching each
// other's tables.
class SqlPostgres : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PgConnInfo())
            GTEST_SKIP()
                << "MZ_PG_CONNINFO is not set: start a server with scripts/services/postgres (scripts/test does)";
        ASSERT_TRUE(HaveProgram("psql")) << "psql (Debian package postgresql-client) is needed to load the scripts";
        Suffix = "_" + std::to_string(::getpid());
    }
    void Drop(const std::string& Table) {
        // The result is ignored on purpose: tests call this before loading, when the table usually
        // does not exist, and again at the end to clean up.
        Psql({"-c", "DROP TABLE IF EXISTS " + SQLTableName(Table, TSQLDialect::sdPostgreSQL)});
    }
    std::string Suffix;
};

}  // namespace

TEST_F(SqlPostgres, PostgreSQLDialectLoadsWithEqualValues) {
    auto dir = TestDir();
    auto data = HardValues(false);  // PostgreSQL text cannot hold NUL characters
    const std::string table = "Hard Values" + Suffix;
    Drop(table);
    TMzSQLExport e;
    ExportAll(e, *data, dir / "hard.sql", TSQLDialect::sdPostgreSQL, table);
    auto r = Psql({"-f", dir / "hard.sql"});
    ASSERT_EQ(r.Status, 0) << r.Out;
    // psql still exits with success after a warning, such as the one PostgreSQL gives for a COMMIT
    // outside a transaction, so the output is searched as well.
    EXPECT_EQ(r.Out.find("WARNING"), std::string::npos) << r.Out;
    ExpectPgTableEquals(*data, table);
    Drop(table);
}

TEST_F(SqlPostgres, ScriptsReadTheSameWithOldStringSyntax) {
    // With standard_conforming_strings off, backslashes in plain literals would be
    // escapes; the script's escape strings read the same either way.
    auto dir = TestDir();
    auto data = HardValues(false);
    const std::string table = "old_strings" + Suffix;
    Drop(table);
    TMzSQLExport e;
    // These header lines run in the psql session that loads the script and end with it. The values
    // are read back by a separate psql process under the server's usual settings, so only the
    // reading of the literals is affected.
    e.Header()->Add("SET standard_conforming_strings = off;");
    e.Header()->Add("SET escape_string_warning = off;");
    ExportAll(e, *data, dir / "old.sql", TSQLDialect::sdPostgreSQL, table);
    auto r = Psql({"-f", dir / "old.sql"});
    ASSERT_EQ(r.Status, 0) << r.Out;
    ExpectPgTableEquals(*data, table);
    Drop(table);
}

TEST_F(SqlPostgres, SampleTablesLoadWithEqualValues) {
    auto dir = TestDir();
    for (const char* name : {"customers", "orders"}) {
        TSQLiteDataSet source;
        source.SetDatabaseName(MZ_SAMPLE_DB);
        source.SetTableName(name);
        source.Open();
        const std::string table = std::string(name) + Suffix;
        Drop(table);
        TMzSQLExport e;
        e.SetCommitAfterScript(true);
        ExportAll(e, source, dir / (table + ".sql"), TSQLDialect::sdPostgreSQL, table);
        auto r = Psql({"-f", dir / (table + ".sql")});
        ASSERT_EQ(r.Status, 0) << r.Out;
        ExpectPgTableEquals(source, table);
        Drop(table);
    }
}

TEST_F(SqlPostgres, AQuotedTableNameFromTheToolCreatesThatTable) {
    auto dir = TestDir();
    const std::string table = "My T" + Suffix;
    Drop(table);
    // The double quotes are part of the setting's value. They must be taken as quoting and not as
    // letters of the name, so the table is expected without them.
    auto r = Mzexport({"--db", MZ_SAMPLE_DB, "--query", "SELECT id, name FROM customers WHERE id <= 3", "--format",
                       "sql", "-o", dir / "quoted.sql", "--set", "SQLDialect=sdPostgreSQL", "--set",
                       "TableName=\"" + table + "\"", "--set", "CreateTableStatement=True", "--no-progress"},
                      RunOptions().Merged());
    ASSERT_EQ(r.Status, 0) << r.Out;
    auto load = Psql({"-f", dir / "quoted.sql"});
    ASSERT_EQ(load.Status, 0) << load.Out;
    // pg_class holds the bare name, so this compares it as a plain string. The second query finds
    // the three rows with ids up to 3, and psql prints both results one after the other.
    auto t = Psql({"-At", "-c", "SELECT relname FROM pg_class WHERE relname = '" + table + "'", "-c",
                   "SELECT count(*) FROM \"" + table + "\""});
    EXPECT_EQ(t.Out, table + "\n3\n");
    Drop(table);
}

TEST_F(SqlPostgres, TheClassicScriptFailsWherePostgreSQLDisagrees) {
    // What the default dialect keeps from the classic layout: CHAR[n] is an array type
    // in PostgreSQL, so its string inserts fail. The PostgreSQL dialect exists for this.
    auto dir = TestDir();
    auto data = std::make_unique<TMemoryDataSet>();
    data->AddFieldDef("ID", TFieldType::ftInteger);
    data->AddFieldDef("NAME", TFieldType::ftString, 20);
    // One plain string is enough: PostgreSQL expects an array literal to begin with a brace, so
    // 'Ann' is refused by a CHAR[n] column.
    data->AppendRecord({std::int64_t{1}, std::string("Ann")});
    data->Open();
    const std::string table = "classic" + Suffix;
    Drop(table);
    TMzSQLExport e;
    ExportAll(e, *data, dir / "classic.sql", TSQLDialect::sdDefault, table);
    auto r = Psql({"-f", dir / "classic.sql"});
    EXPECT_NE(r.Status, 0);
    EXPECT_NE(r.Out.find("malformed array literal"), std::string::npos) << r.Out;
    Drop(table);
}

TEST(SqlReaders, AQuotedTableNameFromTheToolCreatesThatTableInSQLite) {
    // Quoted once more, the name would hold the quotes themselves.
    auto dir = TestDir();
    auto r = Mzexport({"--db", MZ_SAMPLE_DB, "--query", "SELECT id, name FROM customers WHERE id <= 3", "--format",
                       "sql", "-o", dir / "quoted.sql", "--set", "SQLDialect=sdSQLite", "--set", "TableName=\"My T\"",
                       "--set", "CreateTableStatement=True", "--no-progress"},
                      RunOptions().Merged());
    ASSERT_EQ(r.Status, 0) << r.Out;
    LoadIntoSQLite(dir / "quoted.sql", dir / "quoted.sqlite");
    // Run is written with its namespace because the test body is a member of a class derived from
    // testing::Test, whose own Run would be found first.
    auto t = mztest::Run({"sqlite3", dir / "quoted.sqlite",
                          "SELECT name FROM sqlite_master WHERE type = 'table'; SELECT count(*) FROM \"My T\";"});
    EXPECT_EQ(t.Out, "My T\n3\n") << t.Err;
}

TEST(SqlReaders, ToolWritesTheScriptThatItsSettingsAskFor) {
    auto dir = TestDir();
    const fs::path script = dir / "customers.sql";
    TSQLiteDataSet source;
    source.SetDatabaseName(MZ_SAMPLE_DB);
    source.SetTableName("customers");
    source.Open();
    std::vector<std::string> args{"--db", MZ_SAMPLE_DB, "--table", "customers", "--format", "sql", "-o", script};
    for (int i = 0; i < source.FieldCount(); ++i) {  // every field, the BLOB ones too
        args.push_back("--set");
        // Each += adds one entry to the list, so the fields are exported in the order of these
        // arguments, which is the order the comparison at the end expects.
        args.push_back("ExportedFields+=" + source.Fields(i)->FieldName());
    }
    for (const char* s :
         {"SQLDialect=sdSQLite", "TableName=my customers", "CreateTableStatement=True", "CommitRecCount=5",
          "CommitAfterScript=True", "Header+=-- exported", "StatementTerm=;", "NullString=NULL"}) {
        args.push_back("--set");
        args.push_back(s);
    }
    args.push_back("--no-progress");
    auto r = Mzexport(args, RunOptions().Merged());
    ASSERT_EQ(r.Status, 0) << r.Out;
    const std::string text = ReadFile(script);
    // rfind with position 0 can match only at the very start, so this checks how the script
    // begins: the header line comes before the first BEGIN, and the table name with a space is
    // quoted although the setting gave it bare.
    EXPECT_EQ(text.rfind("-- exported\r\nBEGIN;\r\n\r\nCREATE TABLE \"my customers\"(\r\n", 0), 0u)
        << text.substr(0, 200);
    LoadIntoSQLite(script, dir / "customers.sqlite");
    ExpectSQLiteTableEquals(dir / "customers.sqlite", "my customers", source);

    // A dialect name the tool does not know must end in status 2 with the setting named in the
    // output. It uses the same output path, so it runs after the script has been read and loaded.
    auto bad = Mzexport({"--db", MZ_SAMPLE_DB, "--table", "customers", "--format", "sql", "-o", script, "--set",
                         "SQLDialect=sdOracle", "--no-progress"},
                        RunOptions().Merged());
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Out.find("SQLDialect"), std::string::npos) << bad.Out;
}

// ---- hostile names and values --------------------------------------------------------------

namespace {

// Names and values made to break out of an identifier or a literal and run a statement of
// their own: each must stay the name or the value it is.
const std::string HostileTable = "t\"; DROP TABLE victim; --";

std::unique_ptr<TMemoryDataSet> HostileNames() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("id", TFieldType::ftInteger);
    ds->AddFieldDef("a\"b", TFieldType::ftString, 40);
    // This name targets places where a field name might land inside single quotes, while the one
    // above targets double-quoted identifiers. The others add a keyword, letters outside ASCII,
    // comment openers and a trailing backslash.
    ds->AddFieldDef("x'); DROP TABLE victim; --", TFieldType::ftString, 40);
    ds->AddFieldDef("select", TFieldType::ftInteger);
    ds->AddFieldDef("Zoë Łódź", TFieldType::ftString, 40);
    ds->AddFieldDef("semi;colon -- c /* d", TFieldType::ftFloat);
    ds->AddFieldDef("back\\slash\\", TFieldType::ftString, 40);
    // The values follow the order of the field definitions. The dollar signs and the E'' form are
    // aimed at PostgreSQL, which knows both as ways to write strings.
    ds->AppendRecord({std::int64_t{1}, std::string("'); DROP TABLE victim; --"),
                      std::string("\"; DROP TABLE victim; --"), std::int64_t{7}, std::string("$$ $x$ E'\\'' "), 1.5,
                      std::string("\\'; --")});
    ds->AppendRecord({std::int64_t{2}, std::string("Robert'); DROP TABLE victim;--"), std::string("x\" || 'y"),
                      std::int64_t{0}, std::string("Zoë\r\nline */"), -2.25, std::string("\\\\")});
    // The texts NULL and 'NULL' stand beside real NULLs in the same record, so a script that mixes
    // up the word and the missing value is caught.
    ds->AppendRecord({std::int64_t{3}, std::monostate{}, std::string("NULL"), std::monostate{}, std::string("'NULL'"),
                      std::monostate{}, std::monostate{}});
    ds->Open();
    return ds;
}

std::vector<std::string> FieldNames(TDataSet& Data) {
    std::vector<std::string> names;
    for (int i = 0; i < Data.FieldCount(); ++i) names.push_back(Data.Fields(i)->FieldName());
    return names;
}

std::vector<std::string> Lines(const std::string& S) {
    std::vector<std::string> lines;
    std::stringstream in(S);
    // A final line end adds no empty entry, so "a\nb\n" gives two lines, and empty output gives
    // none.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A new SQLite database holding the table victim with one row.
void VictimDb(const fs::path& Db) {
    fs::remove(Db);
    // The table is bait: the hostile names and values all try to drop it, so its single row shows
    // afterwards whether one of them ran as a statement.
    auto r = mztest::Run({"sqlite3", "-bail", Db, "CREATE TABLE victim (v); INSERT INTO victim VALUES (1);"});
    ASSERT_EQ(r.Status, 0) << r.Err;
}

// The tables of an SQLite database by name, then the rows of victim.
std::vector<std::string> TablesAndVictim(const fs::path& Db) {
    // "victim" sorts after the hostile name, which starts with t, so callers expect the hostile
    // table, then victim, then the count 1. Had victim been dropped, both its name and the count
    // would be missing.
    return Lines(
        mztest::Run({"sqlite3", Db,
                     "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name; SELECT count(*) FROM victim;"})
            .Out);
}

}  // namespace

TEST(SqlReaders, HostileNamesAndValuesLoadIntoSQLiteAsOneTableWithThoseValues) {
    auto dir = TestDir();
    auto data = HostileNames();
    for (TSQLDialect dialect : {TSQLDialect::sdSQLite, TSQLDialect::sdDefault}) {
        SCOPED_TRACE(static_cast<int>(dialect));
        const fs::path db = dir / "hostile.sqlite";
        VictimDb(db);
        TMzSQLExport e;
        // Three records stay below the default commit interval of 7, so the default dialect, which
        // writes no BEGIN of its own, can be loaded here without switching the interval off.
        ExportAll(e, *data, dir / "hostile.sql", dialect, HostileTable);
        // LoadIntoSQLite is not used because it deletes the database first, and victim with it.
        auto r = mztest::Run({"sqlite3", "-bail", db}, RunOptions().WithInput(ReadFile(dir / "hostile.sql")).Merged());
        ASSERT_EQ(r.Status, 0) << r.Out;
        EXPECT_EQ(TablesAndVictim(db), (std::vector<std::string>{HostileTable, "victim", "1"}));
        // The table's name as a literal: its single quotes doubled.
        auto columns = mztest::Run({"sqlite3", db, "SELECT name FROM pragma_table_info('t\"; DROP TABLE victim; --')"});
        EXPECT_EQ(Lines(columns.Out), FieldNames(*data));
        ExpectSQLiteTableEquals(db, HostileTable, *data, dialect == TSQLDialect::sdDefault);
    }
}

TEST(SqlReaders, AHostileSourceTableThroughTheToolLoadsAsOneTable) {
    // The table and its columns come from the source database; the tool names the script's
    // table after it.
    auto dir = TestDir();
    const fs::path source = dir / "source.sqlite";
    auto made = mztest::Run(
        {"sqlite3", "-bail", source},
        RunOptions()
            .WithInput(R"(CREATE TABLE "t""; DROP TABLE victim; --" ("a""b" TEXT, "x'); DROP TABLE victim; --" INTEGER);
INSERT INTO "t""; DROP TABLE victim; --" VALUES ('''); DROP TABLE victim; --', 1), (NULL, 2);)")
            .Merged());
    ASSERT_EQ(made.Status, 0) << made.Out;
    auto r = Mzexport({"--db", source, "--table", HostileTable, "--format", "sql", "--set", "SQLDialect=sdSQLite",
                       "--set", "CreateTableStatement=True", "-o", dir / "out.sql"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const fs::path db = dir / "loaded.sqlite";
    VictimDb(db);
    auto load = mztest::Run({"sqlite3", "-bail", db}, RunOptions().WithInput(ReadFile(dir / "out.sql")).Merged());
    ASSERT_EQ(load.Status, 0) << load.Out;
    EXPECT_EQ(TablesAndVictim(db), (std::vector<std::string>{HostileTable, "victim", "1"}));
    // quote() prints a value as an SQL literal, so a real NULL appears as NULL and a text in
    // quotes. The stored value starts with one single quote, which is doubled and follows the
    // opening one, hence three in the expected line.
    auto back = mztest::Run(
        {"sqlite3", db, R"(SELECT quote("a""b"), "x'); DROP TABLE victim; --" FROM "t""; DROP TABLE victim; --";)"});
    EXPECT_EQ(Lines(back.Out), (std::vector<std::string>{"'''); DROP TABLE victim; --'|1", "NULL|2"}));
}

TEST_F(SqlPostgres, HostileNamesAndValuesLoadAsOneTableWithThoseValues) {
    // The table names are fixed here, without the process id suffix, because every statement goes
    // through the connection of this schema.
    pgtest::Schema schema;
    auto dir = TestDir();
    auto data = HostileNames();
    schema.Exec("CREATE TABLE victim (v int); INSERT INTO victim VALUES (1);");
    TMzSQLExport e;
    ExportAll(e, *data, dir / "hostile.sql", TSQLDialect::sdPostgreSQL, HostileTable);
    // Does the work of Psql with the same switches but the schema's connection string. The
    // arguments are taken by value because the fixed ones are inserted in front of them.
    auto psql = [&](std::vector<std::string> Args) {
        Args.insert(Args.begin(), {"psql", schema.Conninfo(), "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1"});
        return mztest::Run(Args, RunOptions().Merged());
    };
    auto r = psql({"-f", dir / "hostile.sql"});
    ASSERT_EQ(r.Status, 0) << r.Out;
    // The "C" collation sorts by byte value, so the hostile name comes before victim whatever the
    // locale of the server.
    auto catalog = psql({"-c",
                         "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                         "ORDER BY table_name COLLATE \"C\"",
                         "-c", "SELECT count(*) FROM victim"});
    EXPECT_EQ(Lines(catalog.Out), (std::vector<std::string>{HostileTable, "victim", "1"}));
    // The check above has shown that only one other table exists, so leaving out victim is enough
    // and the hostile name need not be written as a literal.
    auto columns = psql({"-c",
                         "SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
                         "AND table_name <> 'victim' ORDER BY ordinal_position"});
    EXPECT_EQ(Lines(columns.Out), FieldNames(*data));
    // The values, as ExpectPgTableEquals reads them, through the schema's search path.
    auto values = psql({"-F", "|", "-c", PgSelect(*data, HostileTable)});
    ASSERT_EQ(values.Status, 0) << values.Out;
    std::vector<std::string> want;
    for (data->First(); !data->Eof(); data->Next()) {
        std::string row;
        for (int i = 0; i < data->FieldCount(); ++i) row += (i ? "|" : "") + PgExpected(data->Fields(i));
        // Joining the expected values with bars gives the very line psql prints, so whole rows are
        // compared at once, and a missing or extra row shows up as a difference too.
        want.push_back(row);
    }
    EXPECT_EQ(Lines(values.Out), want);
}
