// The SQLite data set: type mapping, values, dates, conversion errors, the cursor, error
// messages, identifier quoting, lazy string sizes and the bundled sample database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "mzexport/data/sqlitedataset.h"
#include "support/files.h"

using namespace mz;
using ::testing::HasSubstr;
using FT = TFieldType;

namespace {

// A database file made from an SQL script, removed at the end of the test.
class TempDb {
public:
    // Dir is declared before Path, so the directory exists by the time Path is built from it;
    // swapping the two members would break this initializer. A script that fails marks the test as
    // failed, but the constructor still completes, because ASSERT inside Exec returns from Exec
    // only.
    explicit TempDb(const std::string& Script) : Path((Dir / "test.sqlite").string()) { Exec(Script); }
    TempDb(const TempDb&) = delete;
    TempDb& operator=(const TempDb&) = delete;

    // Runs SQL on a writable connection of its own.
    void Exec(const std::string& Sql) const {
        // A connection that lives only for this call holds no lock afterwards, so a test can add
        // rows between two reads of a data set.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Path.c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        const int rc = sqlite3_exec(db, Sql.c_str(), nullptr, nullptr, &err);
        // The message is copied before sqlite3_free releases it, and the connection is closed
        // before the check, because a failing ASSERT_EQ returns at once and would skip both steps.
        const std::string msg = err ? err : "";
        sqlite3_free(err);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << msg;
    }

    // The data set comes back already open and on its first record. It reads a file that goes away
    // with the TempDb, so the TempDb has to outlive it; the tests declare db first, and locals are
    // destroyed in reverse order.
    std::unique_ptr<TSQLiteDataSet> Table(const std::string& Name) const {
        auto ds = std::make_unique<TSQLiteDataSet>();
        ds->SetDatabaseName(Path);
        ds->SetTableName(Name);
        ds->Open();
        return ds;
    }
    std::unique_ptr<TSQLiteDataSet> Query(const std::string& Sql) const {
        auto ds = std::make_unique<TSQLiteDataSet>();
        ds->SetDatabaseName(Path);
        ds->SetSQL(Sql);
        ds->Open();
        return ds;
    }

    // Owns the directory that holds the database file, and must stay above Path, whose initial
    // value is derived from it.
    mztest::TempDir Dir{"db"};
    std::string Path;
};

// The message of the EDatabaseError that opening raises, or "" when it opens.
std::string OpenError(const std::string& File, const std::string& Table, const std::string& Sql) {
    // Both the table and the SQL are handed over unconditionally, so a caller can also provoke the
    // errors for giving both or neither.
    TSQLiteDataSet ds;
    ds.SetDatabaseName(File);
    ds.SetTableName(Table);
    ds.SetSQL(Sql);
    try {
        ds.Open();
    } catch (const EDatabaseError& e) {
        // A failed Open must leave the set closed and without fields, not half set up. These
        // checks run for every failing case that goes through this helper. An exception of another
        // type is not caught here and fails the calling test.
        EXPECT_FALSE(ds.Active());
        EXPECT_EQ(ds.FieldCount(), 0);
        return e.Message();
    }
    return "";
}

template <class C>
bool Is(TField* F) {
    // A class derived from C passes as well, so this alone does not pin down the exact class; the
    // type table compares DataType next to it.
    return dynamic_cast<C*>(F) != nullptr;
}

// Dates are day numbers counted from 1899-12-30, which is day 0, and the time is the fraction of
// the day.
constexpr TDateTime May17 = 45429;  // 2024-05-17
// 52325 seconds out of 86400, about 0.6056 of a day.
constexpr TDateTime At143205 = (14 * 3600 + 32 * 60 + 5) / 86400.0;

}  // namespace

TEST(SQLiteTypes, DeclaredTypesMapToFieldClasses) {
    // The single record sets only id, so no other column has a value to guess from and its type
    // must come from the declaration. Mixed case, the extra spaces in DOUBLE   PRECISION and the
    // space inside DECIMAL(8, 4) are there to show that the spelling does not matter.
    TempDb db(R"(CREATE TABLE t (
        id INTEGER PRIMARY KEY, i INT, i2 integer, si SMALLINT, ti TINYINT, bi BIGINT, i8 INT8,
        r REAL, d DOUBLE, dp DOUBLE   PRECISION, fl FLOAT,
        n102 NUMERIC(10,2), d84 DECIMAL(8, 4), n NUMERIC, d206 DECIMAL(20,6), n10 NUMERIC(10),
        m MONEY, b BOOLEAN, b2 bool, dt DATE, tm TIME, dtm DATETIME, ts TIMESTAMP,
        c5 CHAR(5), vc VARCHAR(20), nc NCHAR(3), nvc NVARCHAR(9), ch CHARACTER(4), tx TEXT, st STRING,
        cl CLOB, bl BLOB,
        mi MEDIUMINT, v2 VARCHAR2(10), lb LONGBLOB, f8 FLOAT8, pt POINT, untyped, nm NUMBER);
        INSERT INTO t (id) VALUES (1);)");
    // Type is the tag the field reports and Class tests the C++ object behind it; the two are
    // checked separately because either could be wrong alone.
    struct Case {
        const char* Column;
        FT Type;
        std::function<bool(TField*)> Class;
    };
    // The entries must stand in the order of the columns in CREATE TABLE, since the loop pairs
    // them by index. Among the decimals, NUMERIC(10,2) and DECIMAL(8, 4) become BCD, while a bare
    // NUMERIC, NUMERIC(10) without a scale and DECIMAL(20,6) with six decimals become floats.
    const Case cases[] = {
        {"id", FT::ftAutoInc, Is<TAutoIncField>},
        {"i", FT::ftInteger, Is<TIntegerField>},
        {"i2", FT::ftInteger, Is<TIntegerField>},
        {"si", FT::ftSmallint, Is<TSmallintField>},
        {"ti", FT::ftSmallint, Is<TSmallintField>},
        {"bi", FT::ftLargeint, Is<TLargeintField>},
        {"i8", FT::ftLargeint, Is<TLargeintField>},
        {"r", FT::ftFloat, Is<TFloatField>},
        {"d", FT::ftFloat, Is<TFloatField>},
        {"dp", FT::ftFloat, Is<TFloatField>},
        {"fl", FT::ftFloat, Is<TFloatField>},
        {"n102", FT::ftBCD, Is<TBCDField>},
        {"d84", FT::ftBCD, Is<TBCDField>},
        {"n", FT::ftFloat, Is<TFloatField>},
        {"d206", FT::ftFloat, Is<TFloatField>},
        {"n10", FT::ftFloat, Is<TFloatField>},
        {"m", FT::ftCurrency, Is<TCurrencyField>},
        {"b", FT::ftBoolean, Is<TBooleanField>},
        {"b2", FT::ftBoolean, Is<TBooleanField>},
        {"dt", FT::ftDate, Is<TDateField>},
        {"tm", FT::ftTime, Is<TTimeField>},
        {"dtm", FT::ftDateTime, Is<TDateTimeField>},
        {"ts", FT::ftDateTime, Is<TDateTimeField>},
        {"c5", FT::ftString, Is<TStringField>},
        {"vc", FT::ftString, Is<TStringField>},
        {"nc", FT::ftString, Is<TStringField>},
        {"nvc", FT::ftString, Is<TStringField>},
        {"ch", FT::ftString, Is<TStringField>},
        {"tx", FT::ftString, Is<TStringField>},
        {"st", FT::ftString, Is<TStringField>},
        {"cl", FT::ftMemo, Is<TMemoField>},
        {"bl", FT::ftBlob, Is<TBlobField>},
        // Unknown names: SQLite's affinity rules (POINT contains INT).
        {"mi", FT::ftLargeint, Is<TLargeintField>},
        {"v2", FT::ftString, Is<TStringField>},
        {"lb", FT::ftBlob, Is<TBlobField>},
        {"f8", FT::ftFloat, Is<TFloatField>},
        {"pt", FT::ftLargeint, Is<TLargeintField>},
        // No type, or NUMERIC affinity, with only nulls: a string field.
        {"untyped", FT::ftString, Is<TStringField>},
        {"nm", FT::ftString, Is<TStringField>},
    };
    auto ds = db.Table("t");
    // A fatal check, because the loop below indexes the fields by the position of the case.
    ASSERT_EQ(ds->FieldCount(), static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        TField* f = ds->Fields(static_cast<int>(i));
        EXPECT_EQ(f->FieldName(), c.Column);
        EXPECT_EQ(f->DataType(), c.Type) << c.Column << " is " << FieldTypeName(f->DataType());
        EXPECT_TRUE(c.Class(f)) << c.Column;
    }
    // A cast to a reference throws std::bad_cast on the wrong class, so the test fails here
    // instead of going on with a null pointer.
    auto& bcd = dynamic_cast<TBCDField&>(*ds->FieldByName("n102"));
    EXPECT_EQ(bcd.Precision(), 10);
    EXPECT_EQ(bcd.Scale(), 2);
    EXPECT_EQ(dynamic_cast<TBCDField&>(*ds->FieldByName("d84")).Scale(), 4);
    EXPECT_TRUE(ds->FieldByName("cl")->IsBlob());
    EXPECT_TRUE(ds->FieldByName("bl")->IsBlob());
    EXPECT_FALSE(ds->FieldByName("tx")->IsBlob());
}

TEST(SQLiteTypes, ColumnsWithoutTypeTakeTheFirstNonNullValue) {
    // Column v has no declared type and holds null, then 5, then 'x'. The first value that is not
    // null is the integer 5, which makes the field a Largeint although the first record is null
    // and the third holds text.
    TempDb db("CREATE TABLE t (k INTEGER, v); INSERT INTO t VALUES (1, NULL), (2, 5), (3, 'x');");
    // Apart from v, each column is an expression and so has no declared type. 2.5 * 2 is the real
    // 5.0 and gives a float although it is whole, k * 1 loses the INTEGER of k and gives a
    // Largeint, and z has no value at all and falls back to a string. ORDER BY k fixes which value
    // of v comes first.
    auto ds = db.Query(
        "SELECT (SELECT count(*) FROM t) AS n, 2.5 * 2 AS r, 'a' || 'b' AS s, x'00ff' AS bl, NULL AS z,"
        " (SELECT v FROM t WHERE k = 2) AS sub, k * 1 AS expr, v FROM t ORDER BY k");
    const std::pair<const char*, FT> expected[] = {
        {"n", FT::ftLargeint}, {"r", FT::ftFloat},      {"s", FT::ftString},      {"bl", FT::ftBlob},
        {"z", FT::ftString},   {"sub", FT::ftLargeint}, {"expr", FT::ftLargeint}, {"v", FT::ftLargeint}};
    for (auto [name, type] : expected)
        EXPECT_EQ(ds->FieldByName(name)->DataType(), type)
            << name << " is " << FieldTypeName(ds->FieldByName(name)->DataType());
    // The length is passed explicitly because the value starts with a zero byte, at which a plain
    // C string would end.
    EXPECT_EQ(ds->FieldByName("bl")->AsString(), std::string("\x00\xff", 2));
    // The typed-by-first-value column v holds text later on: a conversion error there.
    EXPECT_TRUE(ds->FieldByName("v")->IsNull());
    ds->Next();
    EXPECT_EQ(ds->FieldByName("v")->AsInteger(), 5);
    ds->Next();
    // Moving to the record with 'x' succeeds; the error comes only when the value is read as the
    // Largeint chosen from the earlier record.
    EXPECT_THROW(ds->FieldByName("v")->AsString(), EConvertError);
}

TEST(SQLiteTypes, RowidAndItsAliasAreAutoIncOnlyForRowidTables) {
    // Table a needs its record: a.id + 0 is an expression, which takes its type from a value and
    // would be a string field without one. The tables composite, nr and ipk stay empty, so their
    // types come from the schema alone.
    TempDb db(R"(
        CREATE TABLE a (id INTEGER PRIMARY KEY, x INT);
        CREATE TABLE plain (x INT);
        CREATE TABLE composite (p INTEGER, q INTEGER, PRIMARY KEY (p, q));
        CREATE TABLE nr (id INTEGER PRIMARY KEY, x INT) WITHOUT ROWID;
        CREATE TABLE ipk (id INT PRIMARY KEY);  -- INT, not INTEGER: no alias
        CREATE VIEW va AS SELECT id, x FROM a;
        INSERT INTO a VALUES (1, 2); INSERT INTO plain VALUES (3);)");
    // An alias or a view keeps the link to the rowid column, so AutoInc survives both, while
    // arithmetic on the column breaks it. A composite key, WITHOUT ROWID and INT PRIMARY KEY each
    // give a plain integer, because none of them makes the column an alias of the rowid.
    const std::pair<const char*, std::vector<FT>> cases[] = {
        {"SELECT * FROM a", {FT::ftAutoInc, FT::ftInteger}},
        {"SELECT a.id AS key, a.id + 0 AS plus FROM a", {FT::ftAutoInc, FT::ftLargeint}},
        {"SELECT * FROM va", {FT::ftAutoInc, FT::ftInteger}},
        {"SELECT rowid, x FROM plain", {FT::ftAutoInc, FT::ftInteger}},
        {"SELECT p, q FROM composite", {FT::ftInteger, FT::ftInteger}},
        {"SELECT id, x FROM nr", {FT::ftInteger, FT::ftInteger}},
        {"SELECT id FROM ipk", {FT::ftInteger}},
    };
    for (const auto& [sql, types] : cases) {
        auto ds = db.Query(sql);
        ASSERT_EQ(ds->FieldCount(), static_cast<int>(types.size())) << sql;
        for (std::size_t i = 0; i < types.size(); ++i)
            EXPECT_EQ(ds->Fields(static_cast<int>(i))->DataType(), types[i])
                << sql << " column " << i << " is " << FieldTypeName(ds->Fields(static_cast<int>(i))->DataType());
    }
}

TEST(SQLiteValues, EachTypeReadsItsValueAndNull) {
    // The first record fills every column and the second only id, so the same list of cases checks
    // values and then nulls. 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour
    // through floating point would show up as ...992.
    TempDb db(R"(CREATE TABLE t (
        id INTEGER PRIMARY KEY, i INT, si SMALLINT, bi BIGINT, r REAL, n NUMERIC(10,2), m MONEY,
        b BOOLEAN, b2 BOOLEAN, dt DATE, tm TIME, dtm DATETIME, vc VARCHAR(20), tx TEXT, cl CLOB, bl BLOB);
        INSERT INTO t VALUES (1, -2147483648, -32768, 9007199254740993, -0.125, 12.34, 1234.5,
            1, 'false', '2024-05-17', '14:32:05', '2024-05-17 14:32:05', 'Łukasz "Ł"', 'a;b,c' || char(9) || 'd' || char(13, 10),
            'memo', x'00FF7F');
        INSERT INTO t (id) VALUES (2);)");
    // A null Text skips the text comparison and an empty Check skips the typed one; each case
    // gives at least one of them.
    struct Case {
        const char* Column;
        const char* Text;
        std::function<void(TField&)> Check;
    };
    // Currency counts ten-thousandths, so 12.34 is the raw value 123400.
    const Case cases[] = {
        {"id", "1", [](TField& f) { EXPECT_EQ(f.AsInteger(), 1); }},
        {"i", "-2147483648", [](TField& f) { EXPECT_EQ(f.AsInteger(), INT32_MIN); }},
        {"si", "-32768", [](TField& f) { EXPECT_EQ(f.AsInteger(), -32768); }},
        {"bi", "9007199254740993", [](TField& f) { EXPECT_EQ(f.AsLargeInt(), 9007199254740993); }},
        {"r", "-0.125", [](TField& f) { EXPECT_EQ(f.AsFloat(), -0.125); }},
        {"n", "12.34", [](TField& f) { EXPECT_EQ(f.AsCurrency(), Currency::FromRaw(123400)); }},
        {"m", "1234.5", [](TField& f) { EXPECT_EQ(f.AsFloat(), 1234.5); }},
        {"b", "True", [](TField& f) { EXPECT_TRUE(f.AsBoolean()); }},
        {"b2", "False", [](TField& f) { EXPECT_FALSE(f.AsBoolean()); }},
        {"dt", "2024-05-17", [](TField& f) { EXPECT_EQ(f.AsDateTime(), May17); }},
        {"tm", "14:32:05", [](TField& f) { EXPECT_NEAR(f.AsDateTime(), At143205, 1e-12); }},
        {"dtm", "2024-05-17 14:32:05", [](TField& f) { EXPECT_NEAR(f.AsDateTime(), May17 + At143205, 1e-9); }},
        {"vc", "Łukasz \"Ł\"", nullptr},
        {"tx", "a;b,c\td\r\n", nullptr},
        {"cl", "memo", nullptr},
        {"bl", nullptr, [](TField& f) { EXPECT_EQ(f.AsString(), std::string("\x00\xff\x7f", 3)); }},
    };
    auto ds = db.Table("t");
    ASSERT_FALSE(ds->Eof());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Column);
        TField& f = *ds->FieldByName(c.Column);
        EXPECT_FALSE(f.IsNull());
        // The blob case has no Text: its value begins with a zero byte and is compared with an
        // explicit length in Check instead.
        if (c.Text) {
            EXPECT_EQ(f.AsString(), c.Text);
        }
        if (c.Check) c.Check(f);
    }
    ds->Next();
    ASSERT_FALSE(ds->Eof());
    for (const Case& c : cases) {
        // id is the one column that the second record sets.
        if (std::string(c.Column) == "id") continue;
        TField& f = *ds->FieldByName(c.Column);
        EXPECT_TRUE(f.IsNull()) << c.Column;
        // Reading a null as text gives an empty string rather than an error, so only IsNull tells
        // a null from an empty value.
        EXPECT_EQ(f.AsString(), "") << c.Column;
    }
}

TEST(SQLiteValues, DecimalsAreExactOrAnError) {
    // Records 1 to 6 have at most four significant decimals and fit the range; '1.50000' counts
    // because its extra digits are zeros. Records 7 to 13 must fail: 0.1 + 0.2, for one, is
    // 0.30000000000000004 as a double and is not quietly rounded to 0.3.
    TempDb db(R"(CREATE TABLE t (k INTEGER, n NUMERIC(18,4));
        INSERT INTO t VALUES (1, 0.1), (2, '123456789012.3456'), (3, 7), (4, -0.5), (5, '1.50000'),
            (6, 922337203685477), (7, 1.23456), (8, '0.00001'), (9, 1e20), (10, 'abc'), (11, 0.1 + 0.2),
            (12, x'01'), (13, 1e-7);)");
    auto ds = db.Query("SELECT n FROM t ORDER BY k");
    // Raw values are the number times 10000. The last one, 922337203685477 * 10000, lies just
    // under the 64-bit limit of 9223372036854775807. The count of entries also decides where the
    // loop over the failing records starts.
    const std::int64_t exact[] = {1000, 1234567890123456, 70000, -5000, 15000, 9223372036854770000};
    for (std::int64_t raw : exact) {
        EXPECT_EQ(ds->Fields(0)->AsCurrency(), Currency::FromRaw(raw)) << ds->RecNo();
        ds->Next();
    }
    // More than four decimals, beyond the Currency range, no number.
    for (; !ds->Eof(); ds->Next()) {
        // The null test must not convert, so it answers even for a value that cannot be read.
        EXPECT_FALSE(ds->Fields(0)->IsNull());
        try {
            ds->Fields(0)->AsString();
            // Reached only when the read did not throw; it reports the wrongly accepted value with
            // its record number.
            ADD_FAILURE() << "record " << ds->RecNo() << " read as " << ds->Fields(0)->AsString();
        } catch (const EConvertError& e) {
            EXPECT_THAT(e.Message(), HasSubstr("'n'")) << ds->RecNo();
        }
    }
}

TEST(SQLiteValues, DatesFromTextJulianDaysAndUnixTimes) {
    // The same moment is stored as text, as a real Julian day and as integer Unix seconds, in a
    // DATETIME, a DATE and a TIME column. The DATE field drops the time of day and the TIME field
    // drops the date, whichever form the value has.
    TempDb db(R"(CREATE TABLE t (k INTEGER, d DATETIME, day DATE, t TIME);
        INSERT INTO t VALUES
          (1, '2024-05-17 14:32:05', '2024-05-17', '14:32:05'),
          (2, '2024-05-17T14:32:05', '2024-05-17 14:32:05', '2024-05-17 14:32:05'),
          (3, julianday('2024-05-17 14:32:05'), julianday('2024-05-17 14:32:05'), julianday('2024-05-17 14:32:05')),
          (4, unixepoch('2024-05-17 14:32:05'), unixepoch('2024-05-17 14:32:05'), unixepoch('2024-05-17 14:32:05')),
          (5, '2024-05-17 14:32', '2024-05-17T14:32:05Z', '14:32:05.000'),
          (6, '1899-12-29 06:00', '1899-12-29', '06:00'),
          (7, julianday('1899-12-29 06:00'), julianday('1899-12-29 06:00'), julianday('1899-12-29 06:00')),
          (8, unixepoch('1899-12-29 06:00'), unixepoch('1900-02-28 23:00'), '23:59:59.999'),
          (9, '14:32:05', '0001-01-01', '00:00');)");
    const TDateTime At1432 = (14 * 60 + 32) / 1440.0;
    // Before day 0 the whole part carries the sign and the fraction still counts forward from
    // midnight: 1899-12-29 06:00 is day -1 with a quarter day, written -1.25 and not -0.75.
    // 1900-02-28 is day 60 and 0001-01-01 is day -693593. A time without a date in the DATETIME
    // column lands on day 0.
    const TDateTime expected[][3] = {
        {May17 + At143205, May17, At143205},
        {May17 + At143205, May17, At143205},
        {May17 + At143205, May17, At143205},
        {May17 + At143205, May17, At143205},
        {May17 + At1432, May17, At143205},
        {-1.25, -1, 0.25},
        {-1.25, -1, 0.25},
        {-1.25, 60, (86400 - 0.001) / 86400},
        {At143205, -693593, 0},
    };
    auto ds = db.Query("SELECT d, day, t FROM t ORDER BY k");
    for (const auto& row : expected) {
        // Stops the test if the query yields fewer records than expected, before the fields are
        // read past the end.
        ASSERT_FALSE(ds->Eof());
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(ds->Fields(c)->AsDateTime(), row[c], 1e-8) << "record " << ds->RecNo() << " column " << c;
        ds->Next();
    }
    // The walk must end exactly with the expected list, so a surplus record is noticed too.
    EXPECT_TRUE(ds->Eof());
}

TEST(SQLiteValues, BadValuesAreConversionErrorsNamingTheField) {
    struct Case {
        const char* Decl;
        const char* Value;  // SQL literal
        std::function<void(TField&)> Read;
    };
    // Conversion happens on reading, so asking for the text is enough to trigger it for most of
    // the cases.
    auto asString = [](TField& f) { f.AsString(); };
    // 5000000000 does not fit in 32 bits, and an INTEGER column refuses it even through
    // AsLargeInt, because the limit belongs to the field and not to the accessor. A time with an
    // offset such as +02:00 is refused as well, although a trailing Z is accepted in the test
    // above.
    const Case cases[] = {
        {"BOOLEAN", "2", asString},
        {"BOOLEAN", "'yes'", asString},
        {"BOOLEAN", "1", [](TField& f) { f.AsInteger(); }},  // no integer representation
        {"INTEGER", "5000000000", asString},
        {"INTEGER", "5000000000", [](TField& f) { f.AsLargeInt(); }},
        {"INTEGER", "'abc'", asString},
        {"INTEGER", "2.5", asString},
        {"SMALLINT", "40000", asString},
        {"DATE", "'not a date'", asString},
        {"DATE", "'2024-02-30'", asString},
        {"DATETIME", "'2024-05-17 25:00'", asString},
        {"DATETIME", "'2024-05-17 14:32:05+02:00'", asString},
        {"TIME", "'14:60'", asString},
        {"DATE", "x'00'", asString},
        {"DATETIME", "1e300", asString},
        {"REAL", "'1,5'", asString},
        {"MONEY", "'n/a'", asString},
        {"NUMERIC(10,2)", "1.23456", asString},
        {"NUMERIC(10,2)", "'12.345678'", asString},
        {"NUMERIC(10,2)", "1e20", asString},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Decl) + " " + c.Value);
        // Each case gets a database of its own because the declared type changes. SQLite stores a
        // value that does not suit the declared type, such as 2.5 or 'abc' in an INTEGER column,
        // so the bad value reaches the field intact.
        TempDb db(std::string("CREATE TABLE t (fld ") + c.Decl + "); INSERT INTO t VALUES (" + c.Value + ");");
        auto ds = db.Table("t");
        TField& f = *ds->Fields(0);
        EXPECT_FALSE(f.IsNull());  // asking for null never converts
        try {
            c.Read(f);
            ADD_FAILURE() << "read without error";
        } catch (const EConvertError& e) {
            EXPECT_THAT(e.Message(), HasSubstr("'fld'"));
        }
    }
}

TEST(SQLiteCursor, StepsRecordsAndFirstRunsTheQueryAgain) {
    TempDb db("CREATE TABLE t (k INTEGER, s TEXT); INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c');");
    auto ds = db.Query("SELECT k, s FROM t ORDER BY k");
    std::string seen;
    // First is called on a set that is already open and on its first record, and the walk must
    // still begin with record 1.
    for (ds->First(); !ds->Eof(); ds->Next()) seen += std::to_string(ds->RecNo()) + ds->Fields(1)->AsString();
    EXPECT_EQ(seen, "1a2b3c");
    // At the end RecNo stands one past the last record, 4 after three records, and the fields read
    // as null.
    EXPECT_EQ(ds->RecNo(), 4);
    EXPECT_TRUE(ds->Fields(0)->IsNull());

    // First re-runs the statement: a record added meanwhile is there on the next walk.
    db.Exec("INSERT INTO t VALUES (0, 'z')");
    // The insert before this works because the walk had reached the end and released the read
    // lock. The new record has k = 0 and sorts first.
    ds->First();
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(ds->Fields(1)->AsString(), "z");
    int n = 0;
    for (; !ds->Eof(); ds->Next()) ++n;
    EXPECT_EQ(n, 4);

    // An empty result is at its end at once with RecNo 0, unlike the end of a walk, where RecNo is
    // one past the last record.
    auto empty = db.Query("SELECT k FROM t WHERE k > 100");
    EXPECT_TRUE(empty->Eof());
    EXPECT_EQ(empty->RecNo(), 0);
    EXPECT_EQ(empty->RecordCount(), 0);
}

TEST(SQLiteCursor, AnErrorInALaterRecordSurfacesWhenReached) {
    // Records are produced one step at a time: opening and the first records work, the
    // failing third record raises when the cursor gets there.
    TempDb db("CREATE TABLE t (k INTEGER); INSERT INTO t VALUES (1), (2), (3);");
    // json('{bad') is evaluated only for k = 3. The query has no ORDER BY on purpose of the check:
    // a sort could need every record, the failing one included, before the first comes out.
    auto ds = db.Query("SELECT k, CASE WHEN k = 3 THEN json('{bad') ELSE 'ok' END AS j FROM t");
    EXPECT_EQ(ds->Fields(1)->AsString(), "ok");
    ds->Next();
    EXPECT_EQ(ds->RecNo(), 2);
    try {
        // The error belongs to the step itself, not to a later read of the field, and arrives as
        // an EDatabaseError carrying SQLite's own text.
        ds->Next();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_THAT(e.Message(), HasSubstr("JSON"));
    }
}

TEST(SQLiteCursor, RecordCountIsCountedOnceAndCached) {
    TempDb db("CREATE TABLE t (k INTEGER); INSERT INTO t VALUES (1), (2), (3), (4);");
    // The query ends in a line comment that contains a semicolon. Counting wraps the query in
    // another one, and anything appended on the same line would be swallowed by that comment.
    auto ds = db.Query("SELECT k FROM t WHERE k % 2 = 0 -- even ones;");
    // The count is known only once it was taken.
    EXPECT_EQ(ds->KnownRecordCount(), -1);
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(ds->KnownRecordCount(), 2);
    // While a record is current sqlite holds a read lock; at the end it is released.
    while (!ds->Eof()) ds->Next();
    // k = 6 also matches the query, so a fresh count would give 3; the open set must keep
    // answering 2 from its cache.
    db.Exec("INSERT INTO t VALUES (6)");
    EXPECT_EQ(ds->RecordCount(), 2);
    ds->Close();
    // Closing drops the cached count, and -1 stands for unknown. Opening again does not count by
    // itself; the next RecordCount does, and finds 2, 4 and 6.
    EXPECT_EQ(ds->RecordCount(), -1);
    EXPECT_EQ(ds->KnownRecordCount(), -1);
    ds->Open();
    EXPECT_EQ(ds->KnownRecordCount(), -1);
    EXPECT_EQ(ds->RecordCount(), 3);
    // A statement that cannot be wrapped in a query is counted by stepping it.
    auto pragma = db.Query("PRAGMA table_info(t)");
    EXPECT_EQ(pragma->RecordCount(), 1);
}

TEST(SQLiteCursor, RepeatedColumnNamesBecomeUnique) {
    TempDb db("CREATE TABLE a (id INTEGER, v TEXT); INSERT INTO a VALUES (1, 'x');");
    // Names are compared without regard to case: the third column clashes with id and becomes
    // ID_2, keeping its own spelling and taking the next number.
    auto ds = db.Query("SELECT a.id, b.id, c.id AS ID, a.v FROM a, a AS b, a AS c");
    ASSERT_EQ(ds->FieldCount(), 4);
    EXPECT_EQ(ds->Fields(0)->FieldName(), "id");
    EXPECT_EQ(ds->Fields(1)->FieldName(), "id_1");
    EXPECT_EQ(ds->Fields(2)->FieldName(), "ID_2");
}

TEST(SQLiteErrors, MessagesNameWhatIsWrong) {
    TempDb db("CREATE TABLE customers (id INTEGER); INSERT INTO customers VALUES (1);");
    const std::string dir = std::filesystem::path(db.Path).parent_path().string();
    const std::string missing = dir + "/mz_no_such_dir/none.sqlite";
    const std::string notDb = db.Path + ".txt";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the data set opens it.
    std::ofstream(notDb) << "just some text, long enough to be looked at by sqlite as a header............\n";

    struct Case {
        std::string File, Table, Sql;
        std::vector<std::string> Parts;
    };
    const Case cases[] = {
        {missing, "customers", "", {"cannot open database '" + missing + "'", "unable to open database file"}},
        {notDb, "", "SELECT 1", {"cannot open database '" + notDb + "'", "file is not a database"}},
        {db.Path, "orders", "", {"no such table: orders"}},
        {db.Path, "", "SELEC * FROM customers", {"syntax error"}},
        {db.Path, "", "SELECT nope FROM customers", {"no such column: nope"}},
        {db.Path, "", "SELECT 1; SELECT 2", {"more than one statement"}},
        {db.Path, "", "DELETE FROM customers", {"returns no records"}},
        {db.Path, "", "  -- nothing\n", {"empty"}},
        {"", "customers", "", {"No database"}},
        {db.Path, "", "", {"No table name or SQL query"}},
        {db.Path, "customers", "SELECT 1", {"Both"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File + " | " + c.Table + " | " + c.Sql);
        const std::string msg = OpenError(c.File, c.Table, c.Sql);
        // An empty message means that the set opened, and looking for the parts would then say
        // nothing useful.
        ASSERT_FALSE(msg.empty()) << "opened";
        for (const std::string& part : c.Parts) EXPECT_THAT(msg, HasSubstr(part));
    }
    std::filesystem::remove(notDb);
    // Nothing was written: the database is opened read-only.
    EXPECT_EQ(db.Query("SELECT count(*) FROM customers")->Fields(0)->AsInteger(), 1);
}

TEST(SQLiteErrors, TableNamesAreQuotedNeverPasted) {
    TempDb db(R"(CREATE TABLE "odd ""name"" here" (v TEXT); INSERT INTO "odd ""name"" here" VALUES ('found');
                 CREATE TABLE y (v INTEGER); INSERT INTO y VALUES (1);
                 CREATE TABLE "select" (v INTEGER);)");
    // Callers pass the bare name with its inner quotes undoubled; the data set does the quoting.
    auto odd = db.Table("odd \"name\" here");
    EXPECT_EQ(odd->Fields(0)->AsString(), "found");
    EXPECT_TRUE(db.Table("select")->Eof());  // a keyword is a name like any other
    // The whole text is taken as one table name, so the error repeats it in full and nothing after
    // the semicolon runs.
    EXPECT_THAT(OpenError(db.Path, "x; DROP TABLE y", ""), HasSubstr("no such table: x; DROP TABLE y"));
    // Pasted between quotes as it is, this name would close the quote after y and comment out the
    // rest, and table y would open. With the inner quote doubled it is just a table that does not
    // exist.
    EXPECT_THAT(OpenError(db.Path, "y\" --", ""), HasSubstr("no such table"));
    EXPECT_EQ(db.Table("y")->Fields(0)->AsInteger(), 1);
    EXPECT_EQ(TSQLiteDataSet::QuoteIdentifier("a\"b"), "\"a\"\"b\"");
}

TEST(SQLiteSizes, StringSizeFitsTheLongestValueWhenAsked) {
    TempDb db(R"(CREATE TABLE t (k INTEGER, v10 VARCHAR(10), v3 VARCHAR(3), tx TEXT, none TEXT, num TEXT);
        INSERT INTO t VALUES (1, 'abcd', 'Müller', 'Zoë', NULL, 12345),
                             (2, NULL, 'ab', '東京都', NULL, 7);)");
    auto ds = db.Table("t");
    // Values added after opening still count: the sizes are computed when first asked.
    while (!ds->Eof()) ds->Next();  // releases sqlite's read lock
    // 'Ελένη' arrives after opening and is the longest value of tx, so the expected 5 can only
    // come from a scan made later.
    db.Exec("INSERT INTO t VALUES (3, 'x', 'y', 'Ελένη', NULL, NULL)");
    // Sizes count characters, not bytes. The declared length is a lower bound: v10 stays 10 with
    // short values, while v3 grows to 6 for 'Müller'. A column with only nulls gets 1, and the
    // number 12345 in a TEXT column counts as five characters.
    const std::pair<const char*, int> sizes[] = {{"v10", 10}, {"v3", 6}, {"tx", 5}, {"none", 1}, {"num", 5}};
    for (auto [name, size] : sizes) {
        TField* f = ds->FieldByName(name);
        EXPECT_TRUE(dynamic_cast<TStringField*>(f) != nullptr) << name;
        EXPECT_EQ(f->Size(), size) << name;
        // DataSize is one more than Size.
        EXPECT_EQ(f->DataSize(), size + 1) << name;
    }
    // Expressions have no declared length, so only the values count: 'abcd' doubled gives 8. The
    // trailing comment must again not swallow what is added around the query, and a field that is
    // not a string reports size 0.
    auto q = db.Query("SELECT upper(v3) AS u, v10 || v10 AS w, k FROM t -- comment at the end");
    EXPECT_EQ(q->FieldByName("u")->Size(), 6);
    EXPECT_EQ(q->FieldByName("w")->Size(), 8);
    EXPECT_EQ(q->FieldByName("k")->Size(), 0);
}

TEST(SQLiteSample, BundledDatabaseHasEveryMappedType) {
    ASSERT_TRUE(std::filesystem::exists(MZ_SAMPLE_DB)) << MZ_SAMPLE_DB;
    // The fields are listed in the order of the table's columns, as they are compared by index.
    const std::pair<const char*, std::vector<std::pair<const char*, FT>>> tables[] = {
        {"customers",
         {{"id", FT::ftAutoInc},
          {"name", FT::ftString},
          {"email", FT::ftString},
          {"street", FT::ftString},
          {"postal_code", FT::ftString},
          {"city", FT::ftString},
          {"country", FT::ftString},
          {"customer_since", FT::ftDate},
          {"last_contact", FT::ftDateTime},
          {"active", FT::ftBoolean},
          {"rating", FT::ftSmallint},
          {"loyalty_points", FT::ftLargeint},
          {"credit_limit", FT::ftCurrency},
          {"balance", FT::ftBCD},
          {"photo", FT::ftBlob},
          {"notes", FT::ftString}}},
        {"orders",
         {{"order_id", FT::ftAutoInc},
          {"customer_id", FT::ftInteger},
          {"order_date", FT::ftDate},
          {"order_time", FT::ftTime},
          {"shipped_at", FT::ftDateTime},
          {"product", FT::ftString},
          {"quantity", FT::ftSmallint},
          {"unit_price", FT::ftBCD},
          {"discount", FT::ftFloat},
          {"weight_kg", FT::ftFloat},
          {"paid", FT::ftBoolean},
          {"tracking_no", FT::ftLargeint},
          {"comment", FT::ftString}}},
        {"order_summary",
         {{"customer_id", FT::ftAutoInc},
          {"name", FT::ftString},
          {"country", FT::ftString},
          {"orders", FT::ftLargeint},
          {"revenue", FT::ftFloat},
          {"last_order", FT::ftString}}},
    };
    for (const auto& [table, fields] : tables) {
        SCOPED_TRACE(table);
        TSQLiteDataSet ds;
        ds.SetDatabaseName(MZ_SAMPLE_DB);
        ds.SetTableName(table);
        ds.Open();
        ASSERT_EQ(ds.FieldCount(), static_cast<int>(fields.size()));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(ds.Fields(static_cast<int>(i))->FieldName(), fields[i].first);
            EXPECT_EQ(ds.Fields(static_cast<int>(i))->DataType(), fields[i].second) << fields[i].first;
        }
        // Every value of every record reads without a conversion error.
        int records = 0, nulls = 0;
        // Reading each value as text forces its conversion, so a single value in the sample that
        // does not suit its column is reported with its field and record.
        for (; !ds.Eof(); ds.Next(), ++records)
            for (int i = 0; i < ds.FieldCount(); ++i) {
                nulls += ds.Fields(i)->IsNull();
                EXPECT_NO_THROW(ds.Fields(i)->AsString()) << ds.Fields(i)->FieldName() << " record " << ds.RecNo();
            }
        // Compares the count that the data set takes by itself with the number of records actually
        // walked.
        EXPECT_EQ(records, ds.RecordCount());
        if (std::string(table) != "order_summary") {
            EXPECT_GT(nulls, 0);
        }
    }

    TSQLiteDataSet counts;
    counts.SetDatabaseName(MZ_SAMPLE_DB);
    counts.SetSQL("SELECT (SELECT count(*) FROM customers), (SELECT count(*) FROM orders)");
    counts.Open();
    EXPECT_EQ(counts.Fields(0)->AsInteger(), 30);
    EXPECT_EQ(counts.Fields(1)->AsInteger(), 90);

    TSQLiteDataSet c;
    c.SetDatabaseName(MZ_SAMPLE_DB);
    c.SetSQL("SELECT name, customer_since, notes FROM customers WHERE id IN (1, 16, 29) ORDER BY id");
    c.Open();
    EXPECT_EQ(c.RecordCount(), 3);
    EXPECT_EQ(c.Fields(0)->AsString(), "Anna Müller");
    c.Next();
    // Day 61 is 1900-03-01, so the second of the three customers has a date of day 60 or earlier.
    EXPECT_LT(c.Fields(1)->AsDateTime(), 61);  // before 1900-03-01
    c.Next();
    // The carriage return and line feed inside the notes must come through unchanged.
    EXPECT_THAT(c.Fields(2)->AsString(), HasSubstr("\r\n"));
}
