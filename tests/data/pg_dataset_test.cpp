// The PostgreSQL data set against a real server: the type mapping with values and nulls,
// numeric scales and limits, time zones, dates outside the calendar, string sizes, the
// COPY stream (escapes, rows of any width, stopping early, First mid-way), the snapshot,
// table names and the read-only transaction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "mzexport/data/pgdataset.h"
#include "pg_helpers.h"

using namespace mz;
using ::testing::HasSubstr;
using FT = TFieldType;

namespace {

// SetUp runs before each test, so each gets a schema object of its own. The tests create their
// tables through S and read them through data sets that Open and Query return already positioned
// on the first record. Those data sets are locals of the test body and are therefore gone before
// the fixture, and S with it, is destroyed.
class PgDataSet : public ::testing::Test {
protected:
    void SetUp() override {
        MZ_REQUIRE_PG();
        S = std::make_unique<pgtest::Schema>();
    }

    // Reads either a table or a query; callers leave the other one empty. The session's time zone
    // is pinned to UTC by default, so that timestamps with a zone do not depend on the settings of
    // the machine or the server. Tests about zones pass their own Options.
    std::unique_ptr<TPGDataSet> Open(const std::string& Table, const std::string& Sql = "",
                                     const std::string& Options = "-c TimeZone=UTC") {
        auto ds = std::make_unique<TPGDataSet>();
        ds->SetConnectionString(S->Conninfo(Options));
        ds->SetTableName(Table);
        ds->SetSQL(Sql);
        ds->Open();
        return ds;
    }
    std::unique_ptr<TPGDataSet> Query(const std::string& Sql, const std::string& Options = "-c TimeZone=UTC") {
        // The empty table name leaves the SQL as the only source of records.
        return Open("", Sql, Options);
    }

    // The message of the EDatabaseError that opening raises, or "" when it opens.
    std::string OpenError(const std::string& Table, const std::string& Sql) {
        TPGDataSet ds;
        ds.SetConnectionString(S->Conninfo());
        ds.SetTableName(Table);
        ds.SetSQL(Sql);
        try {
            ds.Open();
        } catch (const EDatabaseError& e) {
            // A failed Open must not leave a half-open data set behind. Checking it here covers
            // each failing name that is passed through this helper.
            EXPECT_FALSE(ds.Active());
            EXPECT_EQ(ds.FieldCount(), 0);
            return e.Message();
        }
        // Callers look for a part of the message, so an Open that unexpectedly succeeds fails
        // their check as well.
        return "";
    }

    std::unique_ptr<pgtest::Schema> S;
};

// The field's class, most derived first.
std::string ClassOf(const TField* F) {
    // A dynamic_cast also matches base classes. TGuidField is a TStringField, so testing for the
    // string class first would report "TStringField" for it. A class that is not listed comes out
    // under its first listed base.
    if (dynamic_cast<const TAutoIncField*>(F)) return "TAutoIncField";
    if (dynamic_cast<const TSmallintField*>(F)) return "TSmallintField";
    if (dynamic_cast<const TIntegerField*>(F)) return "TIntegerField";
    if (dynamic_cast<const TLargeintField*>(F)) return "TLargeintField";
    if (dynamic_cast<const TCurrencyField*>(F)) return "TCurrencyField";
    if (dynamic_cast<const TFloatField*>(F)) return "TFloatField";
    if (dynamic_cast<const TBCDField*>(F)) return "TBCDField";
    if (dynamic_cast<const TBooleanField*>(F)) return "TBooleanField";
    if (dynamic_cast<const TDateField*>(F)) return "TDateField";
    if (dynamic_cast<const TTimeField*>(F)) return "TTimeField";
    if (dynamic_cast<const TDateTimeField*>(F)) return "TDateTimeField";
    if (dynamic_cast<const TGuidField*>(F)) return "TGuidField";
    if (dynamic_cast<const TStringField*>(F)) return "TStringField";
    if (dynamic_cast<const TMemoField*>(F)) return "TMemoField";
    if (dynamic_cast<const TBlobField*>(F)) return "TBlobField";
    return "TField";
}

// Year, month, day, hour, minute, second and microsecond of a date-time value.
std::string Stamp(TDateTime V) {
    // The clock part is decoded to whole milliseconds, for example "2024-02-29 09:00:00.125".
    // Finer differences do not show in this text, which is why the check of the time column uses
    // SecondsOfDay.
    int y, mo, d, h, mi, s, ms;
    DecodeDate(V, y, mo, d);
    DecodeTime(V, h, mi, s, ms);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
    return buf;
}

// Seconds since midnight of the time part, to the microsecond.
double SecondsOfDay(TDateTime V) { return std::round(std::fabs(V - std::trunc(V)) * 86400e6) / 1e6; }

// One column of the table "types". Column, SqlType and Literal go into the CREATE and INSERT
// statements, the rest describes the field that has to come out. The literal DEFAULT marks columns
// that the server numbers itself, and these are treated differently in the second row.
struct TypeCase {
    const char* Column;
    const char* SqlType;
    const char* Literal;  // SQL for the first row's value
    FT Type;
    const char* Class;
    std::function<void(const TField&)> Check;
};

TEST_F(PgDataSet, EveryMappedTypeReadsBackWithItsFieldClassAndValue) {
    // Both types have to exist before the table that uses them. The domain is read as its base
    // type integer, the enum as text.
    S->Exec("CREATE TYPE mood AS ENUM ('sad', 'happy'); CREATE DOMAIN posint AS integer CHECK (VALUE > 0);");
    // The less obvious mappings: a numeric with up to four decimals becomes a decimal field, while
    // six decimals or no declared scale give a float, because Currency ends at four. A bigserial
    // is a plain large integer, since the auto-increment field holds only 32 bits. Types without a
    // field class of their own, such as arrays, intervals and json, arrive as the server's text.
    const std::vector<TypeCase> cases = {
        {"c_smallint", "smallint", "-32768", FT::ftSmallint, "TSmallintField",
         [](const TField& f) { EXPECT_EQ(f.AsInteger(), -32768); }},
        {"c_integer", "integer", "2147483647", FT::ftInteger, "TIntegerField",
         [](const TField& f) { EXPECT_EQ(f.AsInteger(), 2147483647); }},
        {"c_domain", "posint", "5", FT::ftInteger, "TIntegerField",
         [](const TField& f) { EXPECT_EQ(f.AsInteger(), 5); }},
        {"c_serial", "serial", "DEFAULT", FT::ftAutoInc, "TAutoIncField",
         [](const TField& f) { EXPECT_EQ(f.AsInteger(), 1); }},
        {"c_identity", "smallint GENERATED ALWAYS AS IDENTITY", "DEFAULT", FT::ftAutoInc, "TAutoIncField",
         [](const TField& f) { EXPECT_EQ(f.AsInteger(), 1); }},
        {"c_bigint", "bigint", "9007199254740993", FT::ftLargeint, "TLargeintField",
         [](const TField& f) { EXPECT_EQ(f.AsLargeInt(), 9007199254740993LL); }},
        {"c_bigserial", "bigserial", "DEFAULT", FT::ftLargeint, "TLargeintField",
         [](const TField& f) { EXPECT_EQ(f.AsLargeInt(), 1); }},
        {"c_real", "real", "0.1", FT::ftFloat, "TFloatField", [](const TField& f) { EXPECT_EQ(f.AsFloat(), 0.1); }},
        {"c_double", "double precision", "-1.7976931348623157e308", FT::ftFloat, "TFloatField",
         [](const TField& f) { EXPECT_EQ(f.AsFloat(), -DBL_MAX); }},
        {"c_num2", "numeric(12,2)", "-1999.99", FT::ftBCD, "TBCDField",
         [](const TField& f) {
             // The raw value counts ten-thousandths whatever the scale of the column: -1999.99 is
             // -19999900.
             EXPECT_EQ(f.AsCurrency().Raw, -19999900);
             EXPECT_EQ(dynamic_cast<const TBCDField&>(f).Scale(), 2);
             EXPECT_EQ(dynamic_cast<const TBCDField&>(f).Precision(), 12);
         }},
        {"c_num4", "numeric(18,4)", "12345678901234.5678", FT::ftBCD, "TBCDField",
         [](const TField& f) {
             // Eighteen significant digits are more than a double can carry, so the last ones
             // survive only when the text is converted to the raw integer directly.
             EXPECT_EQ(f.AsCurrency().Raw, 123456789012345678LL);
             EXPECT_EQ(dynamic_cast<const TBCDField&>(f).Scale(), 4);
         }},
        {"c_num0", "numeric(9)", "-123456789", FT::ftBCD, "TBCDField",
         [](const TField& f) {
             EXPECT_EQ(f.AsCurrency().Raw, -1234567890000LL);
             EXPECT_EQ(dynamic_cast<const TBCDField&>(f).Scale(), 0);
         }},
        {"c_num6", "numeric(20,6)", "1.000001", FT::ftFloat, "TFloatField",
         [](const TField& f) { EXPECT_EQ(f.AsFloat(), 1.000001); }},
        {"c_numeric", "numeric", "3.14159265358979323846264338327950288", FT::ftFloat, "TFloatField",
         [](const TField& f) { EXPECT_EQ(f.AsFloat(), M_PI); }},
        {"c_money", "money", "-1234567.89", FT::ftCurrency, "TCurrencyField",
         [](const TField& f) {
             EXPECT_EQ(f.AsCurrency().Raw, -12345678900LL);
             EXPECT_EQ(f.AsFloat(), -1234567.89);
         }},
        {"c_bool", "boolean", "true", FT::ftBoolean, "TBooleanField",
         [](const TField& f) { EXPECT_TRUE(f.AsBoolean()); }},
        {"c_date", "date", "'1899-06-01'", FT::ftDate, "TDateField",
         [](const TField& f) { EXPECT_EQ(Stamp(f.AsDateTime()), "1899-06-01 00:00:00.000"); }},
        {"c_time", "time", "'23:59:59.999999'", FT::ftTime, "TTimeField",
         [](const TField& f) { EXPECT_DOUBLE_EQ(SecondsOfDay(f.AsDateTime()), 86399.999999); }},
        {"c_timestamp", "timestamp", "'2024-02-29 09:00:00.125'", FT::ftDateTime, "TDateTimeField",
         [](const TField& f) { EXPECT_EQ(Stamp(f.AsDateTime()), "2024-02-29 09:00:00.125"); }},
        {"c_old", "timestamp", "'1899-12-29 18:00:00'", FT::ftDateTime, "TDateTimeField",
         [](const TField& f) {
             // Six hours before day 0 is day -1 with 0.75 of a day subtracted, not added: -1.75.
             EXPECT_EQ(Stamp(f.AsDateTime()), "1899-12-29 18:00:00.000");
             EXPECT_DOUBLE_EQ(f.AsDateTime(), -1.75);
         }},
        {"c_tstz", "timestamp with time zone", "'2024-01-15 20:00:00+00'", FT::ftDateTime, "TDateTimeField",
         [](const TField& f) { EXPECT_EQ(Stamp(f.AsDateTime()), "2024-01-15 20:00:00.000"); }},
        {"c_char", "char(5)", "'ab'", FT::ftString, "TStringField",
         [](const TField& f) {
             // PostgreSQL pads char(n) with blanks. They are part of the value and are not
             // trimmed, so two letters come back as five characters.
             EXPECT_EQ(f.AsString(), "ab   ");
             EXPECT_EQ(f.Size(), 5);
             EXPECT_EQ(f.DataSize(), 6);
         }},
        {"c_varchar", "varchar(60)", "'Zoë Lefèvre'", FT::ftString, "TStringField",
         [](const TField& f) {
             EXPECT_EQ(f.AsString(), "Zoë Lefèvre");
             EXPECT_EQ(f.Size(), 60);
         }},
        {"c_text", "text", "'山田 太郎 — ÄÖÜ'", FT::ftString, "TStringField",
         [](const TField& f) {
             // A text column has no declared length, so Size is taken from the longest value. This
             // one has 11 characters in 24 bytes of UTF-8.
             EXPECT_EQ(f.AsString(), "山田 太郎 — ÄÖÜ");
             EXPECT_EQ(f.Size(), 11);  // characters, not bytes
         }},
        {"c_bytea", "bytea", "'\\x00ff0a'", FT::ftBlob, "TBlobField",
         [](const TField& f) {
             // The leading zero byte must not end the value; all three bytes are expected.
             EXPECT_EQ(f.AsString(), std::string("\0\xff\n", 3));
             EXPECT_TRUE(f.IsBlob());
         }},
        {"c_uuid", "uuid", "'A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11'", FT::ftString, "TStringField",
         [](const TField& f) {
             // The literal is upper case, but the server writes a uuid in lower case, and its text
             // form has 36 characters.
             EXPECT_EQ(f.AsString(), "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
             EXPECT_EQ(f.Size(), 36);
         }},
        {"c_json", "json", "'{\"b\": 1,  \"a\": [1, 2]}'", FT::ftString, "TStringField",
         [](const TField& f) { EXPECT_EQ(f.AsString(), "{\"b\": 1,  \"a\": [1, 2]}"); }},
        {"c_jsonb", "jsonb", "'{\"b\": 1,  \"a\": [1, 2]}'", FT::ftString, "TStringField",
         [](const TField& f) {
             // The server stores jsonb parsed, so the keys come back in its own order and with its
             // own spacing, 21 characters here. The json column above keeps the text as it was
             // entered.
             EXPECT_EQ(f.AsString(), "{\"a\": [1, 2], \"b\": 1}");
             EXPECT_EQ(f.Size(), 21);
         }},
        {"c_intarray", "integer[]", "'{1,2,3}'", FT::ftString, "TStringField",
         [](const TField& f) { EXPECT_EQ(f.AsString(), "{1,2,3}"); }},
        {"c_textarray", "text[]", "ARRAY['a b', 'c']", FT::ftString, "TStringField",
         [](const TField& f) { EXPECT_EQ(f.AsString(), "{\"a b\",c}"); }},
        {"c_interval", "interval", "'1 day 02:03:04'", FT::ftString, "TStringField",
         [](const TField& f) { EXPECT_EQ(f.AsString(), "1 day 02:03:04"); }},
        {"c_timetz", "time with time zone", "'10:00:00+02'", FT::ftString, "TStringField",
         [](const TField& f) { EXPECT_EQ(f.AsString(), "10:00:00+02"); }},
        {"c_enum", "mood", "'happy'", FT::ftString, "TStringField",
         [](const TField& f) { EXPECT_EQ(f.AsString(), "happy"); }},
    };
    std::string create = "CREATE TABLE types (", first = "INSERT INTO types VALUES (",
                second = "INSERT INTO types VALUES (";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Serial and identity columns cannot take a null, so the second row lets the server number
        // them again while the other columns are null.
        const bool server = std::string(cases[i].Literal) == "DEFAULT";
        create += std::string(i ? ", " : "") + cases[i].Column + " " + cases[i].SqlType;
        first += std::string(i ? ", " : "") + cases[i].Literal;
        second += std::string(i ? ", " : "") + (server ? "DEFAULT" : "NULL");
    }
    // Two separate INSERT statements make the generated numbers predictable: 1 in the first row
    // and 2 in the second.
    S->Exec(create + "); " + first + "); " + second + ");");

    auto ds = Open("types");
    ASSERT_EQ(ds->FieldCount(), static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TField& f = *ds->Fields(static_cast<int>(i));
        SCOPED_TRACE(cases[i].SqlType);
        EXPECT_EQ(f.FieldName(), cases[i].Column);
        EXPECT_EQ(FieldTypeName(f.DataType()), std::string(FieldTypeName(cases[i].Type)));
        EXPECT_EQ(ClassOf(&f), cases[i].Class);
        EXPECT_FALSE(f.IsNull());
        cases[i].Check(f);
    }
    ds->Next();
    ASSERT_FALSE(ds->Eof());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const TField& f = *ds->Fields(static_cast<int>(i));
        SCOPED_TRACE(cases[i].SqlType);
        if (std::string(cases[i].Literal) == "DEFAULT") {
            EXPECT_EQ(f.AsInteger(), 2);
        } else {
            EXPECT_TRUE(f.IsNull());
            EXPECT_EQ(f.AsString(), "");
        }
    }
    ds->Next();
    EXPECT_TRUE(ds->Eof());
}

TEST_F(PgDataSet, NumericScalesAndValuesBeyondTheFieldRaiseNamingTheField) {
    S->Exec(
        "CREATE TABLE n (big numeric(30,2), nan2 numeric(10,2), nan numeric, huge numeric, tiny numeric,"
        " inf double precision, m money, neg numeric(5,-2));"
        "INSERT INTO n VALUES (123456789012345678.00, 'NaN', 'NaN', 1e400, 1e-400, '-Infinity',"
        " '92233720368547758.07', 12345);");
    auto ds = Open("n");
    // Opening and positioning succeed; the error belongs to reading this one field.
    // 123456789012345678 times 10000 is about 1.2e21, far beyond the 9.2e18 of a 64-bit raw value.
    try {
        ds->FieldByName("big")->AsCurrency();
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'123456789012345678.00' is out of range for field 'big'");
    }
    // Reading as text converts to the decimal value as well, so it fails like AsCurrency and does
    // not hand out the server's text.
    EXPECT_THROW(ds->FieldByName("big")->AsString(), EConvertError);
    try {
        ds->FieldByName("nan2")->AsString();
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'NaN' is not a valid decimal value for field 'nan2'");
    }
    // The same NaN that nan2 refuses is accepted here: without a declared scale the column is a
    // float, which can represent it.
    EXPECT_TRUE(std::isnan(ds->FieldByName("nan")->AsFloat()));
    // A value beyond the range of a double becomes infinity, and one too close to zero becomes 0.
    // Neither raises an error in a float field.
    EXPECT_EQ(ds->FieldByName("huge")->AsFloat(), HUGE_VAL);
    EXPECT_EQ(ds->FieldByName("tiny")->AsFloat(), 0.0);
    EXPECT_EQ(ds->FieldByName("inf")->AsFloat(), -HUGE_VAL);
    // The largest money value has only two decimals, but four are needed here, and the raw value
    // would overflow.
    EXPECT_THROW(ds->FieldByName("m")->AsCurrency(), EConvertError);
    // A negative scale rounds to hundreds: whole numbers, scale 0.
    EXPECT_EQ(ds->FieldByName("neg")->DataType(), FT::ftBCD);
    // The server stores 12345 as 12300 with this scale, which is raw 123000000.
    EXPECT_EQ(ds->FieldByName("neg")->AsCurrency().Raw, 123000000);
}

TEST_F(PgDataSet, TimestampsWithTimeZoneReadInTheSessionsZone) {
    S->Exec(
        "CREATE TABLE tz (t timestamptz); INSERT INTO tz VALUES ('2024-01-15 20:00:00+00'), ('1890-01-01 "
        "00:00:00+00');");
    struct Case {
        const char* Zone;
        const char* Recent;
        const char* Old;
    };
    // The offsets are chosen not to be whole hours: +5:30, -3:30 and +5:45 move 20:00 to 01:30,
    // 16:30 and 01:45. The 1890 values have offsets with seconds, such as 5:21:10, so a conversion
    // that reads only hours and minutes of the offset would fail.
    const Case cases[] = {
        {"UTC", "2024-01-15 20:00:00.000", "1890-01-01 00:00:00.000"},
        {"Asia/Kolkata", "2024-01-16 01:30:00.000", "1890-01-01 05:21:10.000"},  // local mean time before 1901
        {"America/St_Johns", "2024-01-15 16:30:00.000", "1889-12-31 20:29:08.000"},
        {"Asia/Kathmandu", "2024-01-16 01:45:00.000", "1890-01-01 05:41:16.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Zone);
        auto ds = Open("tz", "", std::string("-c TimeZone=") + c.Zone);
        EXPECT_EQ(Stamp(ds->Fields(0)->AsDateTime()), c.Recent);
        ds->Next();
        EXPECT_EQ(Stamp(ds->Fields(0)->AsDateTime()), c.Old);
    }
    // libpq's PGTZ sets the zone when the connection string does not.
    ::setenv("PGTZ", "Asia/Tokyo", 1);
    // The variable has to be set while the connection is made and is removed directly afterwards,
    // so that later connections do not pick it up. Options is empty because the default would set
    // UTC and win. Tokyo is nine hours ahead, so 20:00 becomes 05:00 of the next day.
    auto ds = Open("tz", "", "");
    ::unsetenv("PGTZ");
    EXPECT_EQ(Stamp(ds->Fields(0)->AsDateTime()), "2024-01-16 05:00:00.000");
}

TEST_F(PgDataSet, DatesOutsideTheCalendarRaiseWhenReadNamingFieldAndValue) {
    S->Exec(
        "CREATE TABLE d (id int, ts timestamp, dt date);"
        "INSERT INTO d VALUES (1, 'infinity', '0044-03-15 BC'), (2, '-infinity', '10000-01-01'),"
        " (3, '0001-01-01 00:00:00', '9999-12-31');");
    auto ds = Open("d");
    // A value that cannot be represented spoils only its own field: the id of the same record
    // still reads, and the cursor can move on to the next records.
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 1);
    // An infinite timestamp is a value. A caller who tests only IsNull must still expect the read
    // to throw.
    EXPECT_FALSE(ds->FieldByName("ts")->IsNull());
    try {
        ds->FieldByName("ts")->AsDateTime();
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'infinity' is not a valid date-time value for field 'ts'");
    }
    EXPECT_THAT([&] { ds->FieldByName("dt")->AsString(); },
                ::testing::ThrowsMessage<EConvertError>(HasSubstr("'0044-03-15 BC'")));
    ds->Next();
    EXPECT_THROW(ds->FieldByName("ts")->AsDateTime(), EConvertError);
    EXPECT_THAT([&] { ds->FieldByName("dt")->AsDateTime(); },
                ::testing::ThrowsMessage<EConvertError>(
                    HasSubstr("'10000-01-01' is not a valid date-time value for field 'dt'")));
    ds->Next();
    // The first and the last day of the supported calendar are still accepted. 10000-01-01 in the
    // record before is one day too late.
    EXPECT_EQ(Stamp(ds->FieldByName("ts")->AsDateTime()), "0001-01-01 00:00:00.000");
    EXPECT_EQ(Stamp(ds->FieldByName("dt")->AsDateTime()), "9999-12-31 00:00:00.000");
}

TEST_F(PgDataSet, StringSizesFitTheLongestValueAndAreMeasuredWithoutLosingThePlace) {
    S->Exec(
        "CREATE TABLE s (id int, t text, v varchar(8), j jsonb);"
        "INSERT INTO s SELECT i, repeat('x', i % 7), 'v', NULL FROM generate_series(1, 40) i;"
        "INSERT INTO s VALUES (41, 'Ωmega ☃ long ★ line', NULL, '[1]'), (42, NULL, NULL, NULL);");
    // Asked for mid-way, while the COPY occupies the connection.
    auto ds = Open("s");
    std::vector<int> ids;
    // Stops on the fifth record. The texts read so far have at most five characters.
    for (int k = 0; k < 4; ++k, ds->Next()) ids.push_back(ds->FieldByName("id")->AsInteger());
    // The longest text is in record 41, which the cursor has not reached, so the size has to come
    // from the whole result. It counts characters: 19, although several of them take more than one
    // byte.
    EXPECT_EQ(ds->FieldByName("t")->Size(), 19);
    EXPECT_EQ(ds->FieldByName("v")->Size(), 8);  // declared
    EXPECT_EQ(ds->FieldByName("j")->Size(), 3);
    EXPECT_EQ(ds->RecordCount(), 42);
    // Goes on from the fifth record. The list of ids then shows that measuring and counting
    // neither skipped nor repeated a record.
    for (; !ds->Eof(); ds->Next()) ids.push_back(ds->FieldByName("id")->AsInteger());
    ASSERT_EQ(ids.size(), 42u);
    for (int i = 0; i < 42; ++i) EXPECT_EQ(ids[static_cast<std::size_t>(i)], i + 1);

    // Expressions have no declared length; a column of nulls has size 1.
    auto q = Query("SELECT repeat('ä', 70) AS r, NULL::text AS n, 'x'::varchar(3) AS v FROM generate_series(1, 2)");
    // Seventy characters, although each takes two bytes in UTF-8.
    EXPECT_EQ(q->Fields(0)->Size(), 70);
    EXPECT_EQ(q->Fields(1)->Size(), 1);
    EXPECT_EQ(q->Fields(2)->Size(), 3);
}

TEST_F(PgDataSet, TheCopyDeliversEveryRecordWhateverTheRowWidth) {
    struct Case {
        const char* Name;
        int Rows;
        const char* Pad;  // SQL for a text value of the row
    };
    // Narrow rows arrive many to a read; a 300 KB row spans many reads of the socket.
    const Case cases[] = {
        {"narrow", 2500, "md5(i::text)"},
        {"wide", 12, "repeat(md5(i::text), 10000)"},
        {"mixed", 300, "CASE WHEN i % 50 = 0 THEN repeat('y', 100000 + i) ELSE '' END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The column "twice" stands behind the variable text on purpose: it is right only if the
        // end of a long or empty value was found correctly.
        const std::string sql = "SELECT i AS id, " + std::string(c.Pad) +
                                " AS pad, i * 2 AS twice FROM generate_series(1, " + std::to_string(c.Rows) +
                                ") i ORDER BY i";
        auto ds = Query(sql);
        // The server adds up the lengths in a query of its own, as an independent total to compare
        // with. It counts characters while the loop below counts bytes; the two agree because each
        // Pad produces plain ASCII.
        auto check = Query("SELECT sum(length(" + std::string(c.Pad) + ")) FROM generate_series(1, " +
                           std::to_string(c.Rows) + ") i");
        const std::int64_t want = check->Fields(0)->AsLargeInt();
        EXPECT_EQ(ds->RecNo(), 1);
        int expected = 1;
        std::int64_t length = 0;
        for (; !ds->Eof(); ds->Next(), ++expected) {
            ASSERT_EQ(ds->Fields(0)->AsInteger(), expected);
            ASSERT_EQ(ds->Fields(2)->AsInteger(), 2 * expected);
            ASSERT_EQ(ds->RecNo(), expected);
            length += static_cast<std::int64_t>(ds->Fields(1)->AsString().size());
        }
        // Started at 1 and raised once per record, so it ends one above the number of rows, as
        // RecNo does.
        EXPECT_EQ(expected, c.Rows + 1);
        EXPECT_EQ(length, want);
        EXPECT_EQ(ds->RecNo(), c.Rows + 1);
        EXPECT_TRUE(ds->Fields(0)->IsNull());
        EXPECT_EQ(ds->RecordCount(), c.Rows);
        // The result has been read to its end here, so First has to bring the records back and not
        // just reset a flag; the second record is checked as well.
        ds->First();
        EXPECT_FALSE(ds->Eof());
        EXPECT_EQ(ds->RecNo(), 1);
        EXPECT_EQ(ds->Fields(0)->AsInteger(), 1);
        ds->Next();
        EXPECT_EQ(ds->Fields(0)->AsInteger(), 2);
    }
}

TEST_F(PgDataSet, ValuesWithCopyEscapesReadBackUnchanged) {
    struct Case {
        // With PostgreSQL's standard strings a backslash between single quotes is an ordinary
        // character. The C++ text "'\\N'" therefore stores a backslash and an N, which must come
        // back as these two characters and not as a null.
        const char* Literal;   // SQL for the value
        std::string Expected;  // the text, or the bytes of a bytea
    };
    // COPY text writes tab, newline, carriage return, backspace, form feed, vertical tab
    // and backslash as escapes, and a null as \N.
    const std::vector<Case> text = {
        {"'a\tb'", "a\tb"},
        {"'line 1\nline 2\r\n'", "line 1\nline 2\r\n"},
        {"'back\\slash \\\\ two'", "back\\slash \\\\ two"},
        {"'\\N'", "\\N"},
        {"'\\'", "\\"},
        {"'\\t is not a tab'", "\\t is not a tab"},
        {"'\\x41 \\101 \\.'", "\\x41 \\101 \\."},
        {"'\b\f\v\x01\x1f'", "\b\f\v\x01\x1f"},
        {"'\t'", "\t"},
        {"'\t\t\n\\'", "\t\t\n\\"},
        {"'ends in a backslash and a tab\\\t'", "ends in a backslash and a tab\\\t"},
        {"''", ""},
        {"'Zoë\t山\\'", "Zoë\t山\\"},
    };
    std::string values;
    // Each row gets its index as id, so that ORDER BY id returns the values in the order of the
    // table above.
    for (std::size_t i = 0; i < text.size(); ++i)
        values += std::string(i ? ", " : "") + "(" + std::to_string(i) + ", " + text[i].Literal + ")";
    S->Exec("CREATE TABLE esc (id int, t text); INSERT INTO esc VALUES " + values + ";");
    // The bytea holds the text's bytes: its hex form starts with a backslash, which COPY doubles.
    auto ds = Query("SELECT id, t, convert_to(t, 'UTF8') AS b, NULL::text AS n, t AS again FROM esc ORDER BY id");
    for (const Case& c : text) {
        SCOPED_TRACE(c.Literal);
        ASSERT_FALSE(ds->Eof());
        EXPECT_FALSE(ds->FieldByName("t")->IsNull());
        EXPECT_EQ(ds->FieldByName("t")->AsString(), c.Expected);
        EXPECT_EQ(ds->FieldByName("b")->AsString(), c.Expected);
        EXPECT_TRUE(ds->FieldByName("n")->IsNull());
        // Follows the bytea and the null in the same row, so it also proves that tabs inside
        // earlier values were not taken for column ends.
        EXPECT_EQ(ds->FieldByName("again")->AsString(), c.Expected);
        ds->Next();
    }
    EXPECT_TRUE(ds->Eof());
    // Every value of a row empty or null: a line of tabs, or of \N.
    auto empty = Query("SELECT '' AS a, NULL::text AS b, '' AS c UNION ALL SELECT NULL, '', NULL");
    // Both an empty text and a null read as "", so only IsNull tells them apart. The second row
    // swaps the two kinds, so each column has to give both answers.
    EXPECT_EQ(empty->Fields(0)->AsString(), "");
    EXPECT_FALSE(empty->Fields(0)->IsNull());
    EXPECT_TRUE(empty->Fields(1)->IsNull());
    EXPECT_FALSE(empty->Fields(2)->IsNull());
    empty->Next();
    EXPECT_TRUE(empty->Fields(0)->IsNull());
    EXPECT_FALSE(empty->Fields(1)->IsNull());
    EXPECT_TRUE(empty->Fields(2)->IsNull());
    // An array's text form escapes backslashes and quotes itself; COPY escapes that again.
    auto array = Query("SELECT ARRAY['a\\b', 'x\"y', 'tab\there', NULL] AS a");
    // The element a\b is written by the server as "a\\b" inside the array, and COPY doubles each
    // backslash once more. Reading has to undo COPY's layer only and leave the array's own escapes
    // in place.
    EXPECT_EQ(array->Fields(0)->AsString(), "{\"a\\\\b\",\"x\\\"y\",\"tab\there\",NULL}");
}

TEST_F(PgDataSet, FirstAfterAPartialReadRunsTheQueryAgainInTheSameSnapshot) {
    // Large enough that the server is still writing when the reading stops.
    S->Exec("CREATE TABLE part AS SELECT i AS id, repeat(md5(i::text), 8) AS h FROM generate_series(1, 100000) i;");
    auto ds = Open("", "SELECT id, h FROM part ORDER BY id");
    // Made after the data set was opened. If a repeated query saw these changes, the first id
    // would be 0 and 50000 would be missing, which the checks of the first id, the count and the
    // sum below would reveal.
    S->Exec("INSERT INTO part VALUES (0, 'new'); DELETE FROM part WHERE id = 50000;");
    // Where First is called: the second record, mid-way, the last record, past the end.
    for (int stop : {2, 20000, 100000, 100001, 3}) {
        SCOPED_TRACE("stop at " + std::to_string(stop));
        // Each pass starts over, walks to the chosen record, calls First there and then reads to
        // the end. For 100001 the walk ends at Eof, where RecNo is one past the last record. The
        // final 3 repeats an early stop after that.
        ds->First();
        while (ds->RecNo() < stop && !ds->Eof()) ds->Next();
        ASSERT_EQ(ds->RecNo(), stop);
        ds->First();
        ASSERT_EQ(ds->RecNo(), 1);
        EXPECT_EQ(ds->Fields(0)->AsInteger(), 1);
        std::int64_t n = 0, sum = 0;
        for (; !ds->Eof(); ds->Next()) {
            ++n;
            sum += ds->Fields(0)->AsInteger();
        }
        EXPECT_EQ(n, 100000);
        // The sum of 1 to 100000 is 5000050000. Together with the count it would expose a lost row
        // made up for by a repeated one.
        EXPECT_EQ(sum, 100000LL * 100001 / 2);
        EXPECT_EQ(ds->RecordCount(), 100000);
    }
}

TEST_F(PgDataSet, ClosingBeforeTheEndStopsTheQueryOnTheServer) {
    // The rows after the fifth take a minute each; each row fills the server's send buffer,
    // so the first ones arrive at once.
    S->Exec(
        "CREATE FUNCTION slow(i int) RETURNS int LANGUAGE plpgsql AS"
        " $$ BEGIN IF i > 5 THEN PERFORM pg_sleep(60); END IF; RETURN i; END $$;");
    // Put into the query as an SQL comment, so that the server's activity list shows it. The
    // schema name sets it apart from queries of other runs.
    const std::string marker = "early_stop_" + S->Name;
    // Counts the marked queries still active, over a connection of its own. The condition itself
    // contains the marker, so the counting query has to be excluded, by its process id and by its
    // mention of pg_stat_activity.
    auto running = [&] {
        auto q = Query(
            "SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND pid <> pg_backend_pid()"
            " AND query LIKE '%" +
            marker + "%' AND query NOT LIKE '%pg_stat_activity%'");
        return q->Fields(0)->AsInteger();
    };
    for (int reads : {1, 3}) {
        SCOPED_TRACE(std::to_string(reads) + " records read");
        auto ds = Query("SELECT slow(i) AS id, repeat('x', 20000) AS pad /* " + marker +
                        " */ FROM generate_series(1, 1000) i");
        // Starts at 1 because opening already stands on the first record.
        for (int k = 1; k < reads; ++k) ds->Next();
        EXPECT_EQ(ds->Fields(0)->AsInteger(), reads);
        // The premise of the test: the server is still busy, as it sleeps before the sixth row.
        // Without it, the 0 expected after Close would prove nothing.
        EXPECT_EQ(running(), 1);
        // Must not wait for the remaining rows: 995 of them at a minute each. The query has to be
        // cancelled instead of read to its end.
        ds->Close();
        // The cancelled query ends on the server; waits for that, for at most 20 seconds.
        int left = 1;
        for (int k = 0; k < 200 && (left = running()) != 0; ++k) ::usleep(100000);
        EXPECT_EQ(left, 0);
        // The data set opens again.
        ds->SetSQL("SELECT slow(i) AS id FROM generate_series(1, 3) i");
        // Three rows stay below the sleeping ones, so this query ends at once. It shows that the
        // cancelled query leaves no trace that would disturb the next Open.
        ds->Open();
        int n = 0;
        for (; !ds->Eof(); ds->Next()) ++n;
        EXPECT_EQ(n, 3);
    }
}

TEST_F(PgDataSet, EmptyResultsAndRecordCountsOfQueries) {
    S->Exec("CREATE TABLE e (id int, name text); INSERT INTO e SELECT i, 'n' FROM generate_series(1, 10) i;");
    auto empty = Query("SELECT * FROM e WHERE id > 100");
    EXPECT_TRUE(empty->Eof());
    EXPECT_EQ(empty->RecNo(), 0);
    EXPECT_EQ(empty->FieldCount(), 2);
    EXPECT_EQ(empty->RecordCount(), 0);
    // Without a value to measure, the size is 1 and not 0.
    EXPECT_EQ(empty->Fields(1)->Size(), 1);
    empty->First();
    EXPECT_TRUE(empty->Eof());

    // A query that ends in a semicolon and a line comment, with duplicate column names.
    auto q = Query("SELECT e.id, f.id, 'x' AS \"ID\" FROM e JOIN e f ON f.id = e.id + 1 -- pairs\n;\n");
    // Here -1 means "not known yet". KnownRecordCount only reports, whereas RecordCount determines
    // the number and keeps it, so the same call answers 9 afterwards.
    EXPECT_EQ(q->KnownRecordCount(), -1);
    // Ids 1 to 9 have a successor among the ten rows, 10 has none.
    EXPECT_EQ(q->RecordCount(), 9);
    EXPECT_EQ(q->KnownRecordCount(), 9);
    // Field lookup ignores case, so "ID" collides with "id" although SQL tells them apart. The
    // later columns get a suffix, which lets each field be found by name.
    EXPECT_EQ(q->Fields(0)->FieldName(), "id");
    EXPECT_EQ(q->Fields(1)->FieldName(), "id_1");
    EXPECT_EQ(q->Fields(2)->FieldName(), "ID_2");
    EXPECT_EQ(q->Fields(2)->Size(), 1);
    q->Close();
    // Closing discards the count, since the next Open may see other records.
    EXPECT_EQ(q->RecordCount(), -1);
    EXPECT_EQ(q->KnownRecordCount(), -1);
}

TEST_F(PgDataSet, FirstRunsTheQueryAgainWithinTheSameSnapshot) {
    S->Exec("CREATE TABLE snap (id int, t text); INSERT INTO snap SELECT i, 'a' FROM generate_series(1, 5) i;");
    // clock_timestamp() changes with every run of the query.
    auto ds = Open("", "SELECT id, t, clock_timestamp()::text AS c FROM snap ORDER BY id", "");
    // Remembers the clock reading of the first run. A different one after First shows that the
    // query was run again and the records were not replayed from memory.
    const std::string firstRun = ds->FieldByName("c")->AsString();
    ds->Next();
    ds->Next();
    ds->Next();
    // Rows that another connection adds now are not seen by counts, sizes or records.
    S->Exec("INSERT INTO snap VALUES (6, 'a much longer text'); UPDATE snap SET t = 'bbbb' WHERE id = 1;");
    EXPECT_EQ(ds->RecordCount(), 5);
    // The longer text inserted by the other connection has 18 characters. A size of 1 shows that
    // measuring uses the snapshot of the open data set.
    EXPECT_EQ(ds->FieldByName("t")->Size(), 1);
    ds->First();
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(ds->FieldByName("t")->AsString(), "a");
    EXPECT_NE(ds->FieldByName("c")->AsString(), firstRun);
    int n = 0;
    for (; !ds->Eof(); ds->Next()) ++n;
    EXPECT_EQ(n, 5);
    // Opened again: a new snapshot.
    ds->Close();
    ds->Open();
    // Both changes are visible now: the sixth row in the count and the new text in the first
    // record.
    EXPECT_EQ(ds->RecordCount(), 6);
    EXPECT_EQ(ds->FieldByName("t")->AsString(), "bbbb");
}

TEST_F(PgDataSet, TableNamesAreReadAsSqlReadsThemAndNeverPastedIntoSql) {
    // Each table holds a word of its own, so the value that is read tells which table a name led
    // to. The second "plain" in another schema is there to check names with a schema part.
    S->Exec(
        "CREATE TABLE plain (v text); INSERT INTO plain VALUES ('plain');"
        "CREATE TABLE \"Mixed Case\" (v text); INSERT INTO \"Mixed Case\" VALUES ('mixed');"
        "CREATE TABLE \"a.b\" (v text); INSERT INTO \"a.b\" VALUES ('dotted');"
        "CREATE TABLE \"q\"\"uote\" (v text); INSERT INTO \"q\"\"uote\" VALUES ('quote');"
        "CREATE SCHEMA " +
        S->Name + "_other; CREATE TABLE " + S->Name +
        "_other.plain (v text);"
        "INSERT INTO " +
        S->Name + "_other.plain VALUES ('other');");
    struct Case {
        // For the names that are found, Value is the content of the table; for the missing ones it
        // is a part of the expected error message.
        std::string Name, Value;
    };
    const std::vector<Case> found = {
        {"plain", "plain"},
        {"PLAIN", "plain"},  // unquoted names fold to lower case
        {"\"Mixed Case\"", "mixed"},
        {"\"a.b\"", "dotted"},
        {"\"q\"\"uote\"", "quote"},
        {S->Name + ".plain", "plain"},
        {S->Name + "_other.plain", "other"},
        {"\"" + S->Name + "_other\".\"plain\"", "other"},
    };
    for (const Case& c : found) {
        SCOPED_TRACE(c.Name);
        auto ds = Open(c.Name);
        EXPECT_EQ(ds->Fields(0)->AsString(), c.Value);
        EXPECT_EQ(ds->RecordCount(), 1);
    }
    const std::vector<Case> missing = {
        {"Mixed Case", "invalid PostgreSQL table name 'Mixed Case': invalid name syntax ("},
        {"\"PLAIN\"", "PostgreSQL table '\"PLAIN\"' does not exist ("},
        {"a.b", "PostgreSQL table 'a.b' does not exist ("},
        {"nosuch." + S->Name, "PostgreSQL table 'nosuch." + S->Name + "' does not exist ("},
        {"plain; DROP TABLE plain", "invalid PostgreSQL table name 'plain; DROP TABLE plain': invalid name syntax ("},
        {"plain\" ; DROP TABLE plain; --", "invalid PostgreSQL table name"},
        {"x.y.z.w",
         "invalid PostgreSQL table name 'x.y.z.w': improper relation name (too many dotted names): x.y.z.w ("},
    };
    // A name with SQL behind it is judged as a name and fails by its syntax. One that is well
    // formed but unknown gets the other message, and "a.b" without quotes means table b in schema
    // a, not the table with a dot in its name.
    for (const Case& c : missing) {
        SCOPED_TRACE(c.Name);
        EXPECT_THAT(OpenError(c.Name, ""), HasSubstr(c.Value));
    }
    auto ds = Open("plain");
    // Two of the rejected names contained DROP TABLE plain. That the table still opens shows that
    // no part of them was run as a statement.
    EXPECT_EQ(ds->RecordCount(), 1);
}

TEST_F(PgDataSet, QueriesCannotChangeTheDatabase) {
    // The function hides its DELETE, so the query text looks like a plain SELECT. It has to be
    // stopped by the read-only transaction when it runs.
    S->Exec(
        "CREATE TABLE keep (id int); INSERT INTO keep VALUES (1), (2);"
        "CREATE FUNCTION sneaky() RETURNS int LANGUAGE sql AS 'DELETE FROM keep RETURNING 0';");
    struct Case {
        const char* Sql;
        const char* Message;
    };
    // The positions refer to the query as the caller wrote it, whatever is sent around it: the x
    // in the fifth case is its 25th character.
    const Case cases[] = {
        {"DELETE FROM keep",
         "PostgreSQL query failed: syntax error at or near \"DELETE\" at character 1 of the query ("},
        {"SELECT 1; DELETE FROM keep",
         "PostgreSQL query failed: cannot insert multiple commands into a prepared statement ("},
        {"SELECT sneaky()", "PostgreSQL query failed: cannot execute DELETE in a read-only transaction ("},
        {"WITH d AS (DELETE FROM keep RETURNING id) SELECT * FROM d", "PostgreSQL query failed: "},
        {"SELECT * FROM keep FORM x",
         "PostgreSQL query failed: syntax error at or near \"x\" at character 25 of the query ("},
        {"SELECT nosuch FROM keep",
         "PostgreSQL query failed: column \"nosuch\" does not exist at character 8 of the query ("},
        {"  ;  ", "The SQL query is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sql);
        TPGDataSet ds;
        ds.SetConnectionString(S->Conninfo());
        ds.SetSQL(c.Sql);
        try {
            ds.Open();
            // Reads to the end because an error may also appear only when the server produces the
            // rows, after a successful Open.
            for (; !ds.Eof(); ds.Next()) {}
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_THAT(e.Message(), HasSubstr(c.Message));
            // Messages are kept to one line.
            EXPECT_EQ(e.Message().find('\n'), std::string::npos);
        }
    }
    auto ds = Open("keep");
    EXPECT_EQ(ds->RecordCount(), 2);
}

TEST_F(PgDataSet, ConnectionErrorsNameHostPortDatabaseAndUserButNoPassword) {
    const std::string host = pgtest::Env("MZ_PG_HOST"), port = pgtest::Env("MZ_PG_PORT");
    if (host.empty()) GTEST_SKIP() << "MZ_PG_HOST is not set";
    const std::string role = pgtest::Env("MZ_PG_PASSWORD_ROLE");
    // Built at run time and not meant to match the role's password, since the test needs the login
    // to fail.
    const std::string secret = "Wr0ng-" + std::to_string(::getpid()) + "-pass";
    TPGDataSet ds;
    ds.SetConnectionString("host=" + host + " port=" + port + " dbname=mztest user=" + role + " password=" + secret);
    // The connection fails before the table is looked up, so the name does not matter.
    ds.SetTableName("anything");
    try {
        ds.Open();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        // Compares the whole message and not a part of it, so a password appearing anywhere in the
        // text would make the test fail.
        EXPECT_EQ(e.Message(), "cannot connect to PostgreSQL (host " + host + ", port " + port +
                                   ", database mztest, user " + role + "): password authentication failed for user \"" +
                                   role + "\"");
    }
}

}  // namespace
