// SQL script layout: whole scripts compared byte for byte, the escapers' tables, the
// type names of every dialect and the stop protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "mzexport/formats/sqlexport.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/formatting/codepage.h"
#include "sql_support.h"

using namespace mz;
using namespace mztest;

namespace {

// Runs the SQL exporter over small in-memory datasets and compares the scripts byte for byte, then
// checks the escapers and type names by calling them directly. A layout test builds a fixture
// around a dataset, sets options on its exporter and calls Run, which exports and reads the file
// back. The fixture's handlers log events in order, which tells a finished run from a stopped or
// failed one. Options and logged events stay between runs of one fixture, so a second run in a
// test builds on the settings of the first.
struct SqlFixture {
    // Declared before the exporter, so it is destroyed after it: the exporter holds a plain
    // pointer to this dataset.
    std::unique_ptr<TMemoryDataSet> Data;
    TMzSQLExport Export;
    fs::path File;
    std::vector<std::string> Events;

    // The handlers capture this, so a fixture has to stay where it was built. A test that assigns
    // its own handler replaces the logging one and must log the event itself if it checks Events.
    explicit SqlFixture(std::unique_ptr<TMemoryDataSet> D, const std::string& Name = "script.sql")
        : Data(std::move(D)), File(TestDir() / Name) {
        Export.SetDataset(Data.get());
        Export.SetFileName(File.string());
        Export.OnBeginExport = [this](TObject*) { Events.push_back("begin"); };
        Export.OnEndExport = [this](TObject*) { Events.push_back("end"); };
        Export.OnStopExport = [this](TObject*) { Events.push_back("stop"); };
        Export.OnRecordExported = [this](TObject*, int n) { Events.push_back("rec " + std::to_string(n)); };
    }
    // A false result is recorded and the file is read anyway, so the comparison still shows what
    // was written. An exception from the export passes through before the file is read.
    std::string Run() {
        EXPECT_TRUE(Export.Execute());
        return ReadFile(File);
    }
};

// Names must not be null, since each is turned into a std::string. An empty list gives an open
// dataset with two fields and no records.
std::unique_ptr<TMemoryDataSet> IdName(std::initializer_list<std::pair<int, const char*>> Rows) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 20);
    for (auto& [id, name] : Rows) ds->AppendRecord({std::int64_t{id}, std::string(name)});
    ds->Open();
    return ds;
}

// IDs run from 1, so the value in a statement is also its record number, which makes the commit
// positions easy to follow.
std::unique_ptr<TMemoryDataSet> Ids(int Count) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    for (int i = 1; i <= Count; ++i) ds->AppendRecord({std::int64_t{i}});
    ds->Open();
    return ds;
}

// Values go in as finished SQL text: the caller writes the quotes, as in "1,'Ann'". The statement
// ends with a blank line, which is part of the expected bytes.
std::string Insert(const std::string& Table, const std::string& Cols, const std::string& Values, char Term = ';') {
    return "INSERT INTO " + Table + "\r\n  (" + Cols + ")\r\nVALUES\r\n  (" + Values + ")" + Term + "\r\n\r\n";
}

}  // namespace

// The default dialect writes the text size plus one, so the size 20 of NAME becomes CHAR[21]. The
// closing commit ends with a single CR LF, without the blank line that follows a statement.
TEST(SqlLayout, ScriptWithCreateTableAndFinalCommit) {
    SqlFixture f(IdName({{1, "Ann"}}));
    f.Export.SetTableName("T");
    f.Export.SetCreateTableStatement(true);
    f.Export.SetCommitAfterScript(true);
    EXPECT_EQ(f.Run(),
              "CREATE TABLE T(\r\n"
              "  ID  INTEGER,\r\n"
              "  NAME  CHAR[21]);\r\n"
              "\r\n"
              "INSERT INTO T\r\n"
              "  (ID,NAME)\r\n"
              "VALUES\r\n"
              "  (1,'Ann');\r\n"
              "\r\n"
              "COMMIT WORK;\r\n");
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "rec 1", "end"}));
}

// With five records and an interval of 2, commits follow records 2 and 4, and record 5 is left to
// the closing commit. Only the interval commits are followed by a blank line, and the footer comes
// after the closing commit.
TEST(SqlLayout, CommitsFollowRecordNumbersThatAreMultiples) {
    SqlFixture f(Ids(5));
    f.Export.SetTableName("T");
    f.Export.SetCommitRecCount(2);
    f.Export.SetCommitAfterScript(true);
    f.Export.Header()->Add("-- header");
    f.Export.Footer()->Add("-- footer");
    const std::string commit = "COMMIT WORK;\r\n\r\n";
    EXPECT_EQ(f.Run(), "-- header\r\n" + Insert("T", "ID", "1") + Insert("T", "ID", "2") + commit +
                           Insert("T", "ID", "3") + Insert("T", "ID", "4") + commit + Insert("T", "ID", "5") +
                           "COMMIT WORK;\r\n-- footer\r\n");
}

TEST(SqlLayout, RecordNumbersDecideCommitsWhenStartingMidway) {
    SqlFixture f(Ids(5));
    f.Export.SetTableName("T");
    f.Export.SetCommitRecCount(2);
    // Without this the export would go back to record 1 and undo the positioning below.
    f.Export.SetGoToFirstRecord(false);
    f.Data->First();
    f.Data->Next();
    f.Data->Next();  // record 3
    // Records 1 and 2 are absent. The commit falls after record 4, and record 5 has none after it
    // because no closing commit was asked for.
    EXPECT_EQ(f.Run(),
              Insert("T", "ID", "3") + Insert("T", "ID", "4") + "COMMIT WORK;\r\n\r\n" + Insert("T", "ID", "5"));
}

// An empty dataset still yields a complete script: the closing commit does not depend on a record
// having been written.
TEST(SqlLayout, NoRecordsWritesHeaderTableCommitAndFooter) {
    SqlFixture f(IdName({}));
    f.Export.SetTableName("T");
    f.Export.SetCreateTableStatement(true);
    f.Export.SetCommitAfterScript(true);
    f.Export.Header()->Add("-- h");
    f.Export.Footer()->Add("-- f");
    EXPECT_EQ(f.Run(),
              "-- h\r\nCREATE TABLE T(\r\n  ID  INTEGER,\r\n  NAME  CHAR[21]);\r\n\r\nCOMMIT WORK;\r\n-- f\r\n");
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "end"}));
}

TEST(SqlLayout, SettingsThatWriteNothingOrSomethingElse) {
    // An empty commit statement writes no commit, whatever else asks for one.
    {
        // Each block has its own fixture, so no setting carries over into the next one.
        SqlFixture f(Ids(2));
        f.Export.SetTableName("T");
        f.Export.SetCommitRecCount(1);
        f.Export.SetCommitAfterScript(true);
        // Both kinds of commit are switched on above, so that only the empty statement can be what
        // suppresses them.
        f.Export.SetCommitStatement("");
        EXPECT_EQ(f.Run(), Insert("T", "ID", "1") + Insert("T", "ID", "2"));
    }
    // Another terminator ends the INSERT statements only.
    {
        SqlFixture f(IdName({{7, "x"}}));
        f.Export.SetTableName("T");
        f.Export.SetCreateTableStatement(true);
        f.Export.SetStatementTerm('/');
        EXPECT_EQ(f.Run(), "CREATE TABLE T(\r\n  ID  INTEGER,\r\n  NAME  CHAR[21]);\r\n\r\n" +
                               Insert("T", "ID,NAME", "7,'x'", '/'));
    }
    // No table name: no CREATE TABLE, and the INSERT names none.
    {
        SqlFixture f(Ids(1));
        f.Export.SetCreateTableStatement(true);
        // The statement keeps the blank after INTO, where the name would have been.
        EXPECT_EQ(f.Run(), Insert("", "ID", "1"));
    }
    // No exported field: empty column and value lists.
    {
        SqlFixture f(Ids(1));
        f.Export.SetTableName("T");
        f.Export.SetCreateTableStatement(true);
        // A filled list limits the export to the fields it names, and no field has this name. The
        // record still produces a statement.
        f.Export.ExportedFields()->Add("nothing");
        EXPECT_EQ(f.Run(), "CREATE TABLE T(\r\n);\r\n\r\n" + Insert("T", "", ""));
    }
    TMzSQLExport e;
    // A negative interval is stored as 0, the value that turns interval commits off.
    e.SetCommitRecCount(-5);
    EXPECT_EQ(e.CommitRecCount(), 0);
}

// The handler gets the text as it would stand in the script, quotes included, and what it returns
// is written without further quoting. A null value skips the handler and writes the null text
// directly, which is why NOTE of the first record and ID of the second are missing from the list
// of seen texts.
TEST(SqlLayout, NullsQuotesAndTheTextEvent) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 20);
    ds->AddFieldDef("NOTE", TFieldType::ftString, 20);
    ds->AppendRecord({std::int64_t{1}, std::string("O'Brien"), std::monostate{}});
    ds->AppendRecord({std::monostate{}, std::string("''"), std::string("x")});
    ds->Open();
    SqlFixture f(std::move(ds));
    f.Export.SetTableName("T");
    f.Export.SetNullString("null");
    std::vector<std::string> seen;
    f.Export.OnGetExportText = [&](TObject*, TField* field, std::string& text) {
        seen.push_back(field->FieldName() + "=" + text);
        // Replaces a literal by an expression. If the result were quoted again, the script would
        // hold a string and not a function call.
        if (field->FieldName() == "NOTE") text = "upper('x')";
    };
    EXPECT_EQ(f.Run(),
              Insert("T", "ID,NAME,NOTE", "1,'O''Brien',null") + Insert("T", "ID,NAME,NOTE", "null,'''''',upper('x')"));
    EXPECT_EQ(seen, (std::vector<std::string>{"ID=1", "NAME='O''Brien'", "NAME=''''''", "NOTE='x'"}));
}

// A stop at record 2 drops records 3 and 4 and the footer but keeps the closing commit, so the
// statements already written are committed. The stop event takes the place of the end event.
TEST(SqlLayout, StopEndsAfterTheCurrentStatement) {
    for (TSQLDialect d : {TSQLDialect::sdDefault, TSQLDialect::sdSQLite}) {
        SqlFixture f(Ids(4));
        f.Export.SetSQLDialect(d);
        f.Export.SetTableName("T");
        f.Export.SetCommitAfterScript(true);
        f.Export.Footer()->Add("-- footer");
        // Takes over from the fixture's own handler, so it repeats the logging that the check of
        // Events relies on.
        f.Export.OnRecordExported = [&](TObject*, int n) {
            f.Events.push_back("rec " + std::to_string(n));
            if (n == 2) f.Export.Stop();
        };
        const std::string commit = d == TSQLDialect::sdSQLite ? "COMMIT;\r\n" : "COMMIT WORK;\r\n";
        const std::string begin = d == TSQLDialect::sdSQLite ? "BEGIN;\r\n\r\n" : "";
        EXPECT_EQ(f.Run(), begin + Insert("T", "ID", "1") + Insert("T", "ID", "2") + commit);
        EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "rec 1", "rec 2", "stop"}));
        // The request is cleared by the end of the run, so it does not carry over into a later
        // one.
        EXPECT_FALSE(f.Export.StopRequested());
    }
}

// A commit needs an open transaction in these dialects, so a BEGIN stands before the first
// statement and again after each interval commit that has records following it.
TEST(SqlLayout, SQLiteAndPostgreSQLOpenTheTransactionsTheyCommit) {
    SqlFixture f(Ids(5));
    f.Export.SetSQLDialect(TSQLDialect::sdSQLite);
    f.Export.SetTableName("T");
    f.Export.SetCommitRecCount(2);
    const std::string begin = "BEGIN;\r\n\r\n", commit = "COMMIT;\r\n\r\n";
    // The records after the last interval commit are committed too: SQLite would roll
    // them back at the end of the script.
    EXPECT_EQ(f.Run(), begin + Insert("T", "ID", "1") + Insert("T", "ID", "2") + commit + begin +
                           Insert("T", "ID", "3") + Insert("T", "ID", "4") + commit + begin + Insert("T", "ID", "5") +
                           "COMMIT;\r\n");

    // The same fixture goes on with a new dialect, so the interval of 2 has to be switched off
    // explicitly.
    f.Export.SetSQLDialect(TSQLDialect::sdPostgreSQL);
    f.Export.SetCommitRecCount(0);
    f.Export.SetCommitAfterScript(true);
    f.Export.SetCommitStatement("END;");
    f.Export.SetCreateTableStatement(true);
    f.Export.Header()->Add("-- h");
    std::string inserts;
    for (int i = 1; i <= 5; ++i) inserts += Insert("T", "ID", std::to_string(i));
    // The encoding line comes before even the header. BEGIN stands between the header and CREATE
    // TABLE, so the table is created inside the transaction that END closes.
    EXPECT_EQ(f.Run(), "SET client_encoding = 'UTF8';\r\n-- h\r\n" + begin +
                           "CREATE TABLE T(\r\n  ID  INTEGER);\r\n\r\n" + inserts + "END;\r\n");

    // Without commits every statement stands alone.
    f.Export.SetCommitAfterScript(false);
    f.Export.SetCreateTableStatement(false);
    f.Export.Header()->Clear();
    // With the interval at 0 and the closing commit off there is nothing to commit, and so no
    // BEGIN either. The encoding line does not depend on commits and stays.
    EXPECT_EQ(f.Run(), "SET client_encoding = 'UTF8';\r\n" + inserts);
}

// ---- escapers -------------------------------------------------------------------------------

TEST(SqlEscapers, StringLiterals) {
    struct Case {
        std::string In;
        std::string Standard, SQLite, PostgreSQL;
    };
    // A quote is doubled in each dialect. A backslash is ordinary text except for PostgreSQL,
    // which gets an E literal with the backslash doubled; there the input \' becomes \\'', since a
    // single backslash would escape the quote. For SQLite the value with CR LF and a tab is
    // written as hexadecimal bytes cast to text, while a lone LF stays in a plain literal.
    const Case cases[] = {
        {"", "''", "''", "''"},
        {"plain", "'plain'", "'plain'", "'plain'"},
        {"O'Brien", "'O''Brien'", "'O''Brien'", "'O''Brien'"},
        {"'", "''''", "''''", "''''"},
        {"a\\b", "'a\\b'", "'a\\b'", "E'a\\\\b'"},
        {"\\'; DROP TABLE t; --", "'\\''; DROP TABLE t; --'", "'\\''; DROP TABLE t; --'",
         "E'\\\\''; DROP TABLE t; --'"},
        {"line\r\nbreak\ttab", "'line\r\nbreak\ttab'", "CAST(X'6C696E650D0A627265616B09746162' AS TEXT)",
         "'line\r\nbreak\ttab'"},
        {"lf\nonly", "'lf\nonly'", "'lf\nonly'", "'lf\nonly'"},
        {"\"dq\" ; -- /* */", "'\"dq\" ; -- /* */'", "'\"dq\" ; -- /* */'", "'\"dq\" ; -- /* */'"},
        {"Müller 山", "'Müller 山'", "'Müller 山'", "'Müller 山'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SQLString(c.In, TSQLDialect::sdDefault), c.Standard) << c.In;
        EXPECT_EQ(SQLString(c.In, TSQLDialect::sdSQLite), c.SQLite) << c.In;
        EXPECT_EQ(SQLString(c.In, TSQLDialect::sdPostgreSQL), c.PostgreSQL) << c.In;
    }
    // The length is given because a plain C string would end at the NUL. In hexadecimal the three
    // bytes are 61 00 62, a form that lets SQLite keep the NUL.
    const std::string nul("a\0b", 3);
    EXPECT_EQ(SQLString(nul, TSQLDialect::sdSQLite), "CAST(X'610062' AS TEXT)");
    std::string out;
    // Caught by hand because the message matters: it must carry the field name passed as the last
    // argument. Returning normally counts as a failure.
    try {
        AppendSQLString(out, nul, TSQLDialect::sdPostgreSQL, "NOTE");
        ADD_FAILURE() << "no error for a NUL character";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(),
                  "The value of field 'NOTE' contains a NUL character, which an SQL string literal cannot hold");
    }
    EXPECT_THROW(SQLString(nul, TSQLDialect::sdDefault), EConvertError);
}

TEST(SqlEscapers, BinaryLiterals) {
    // Four bytes: a NUL, a line feed, FF and a quote. In hexadecimal the quote is 27, so it cannot
    // end the literal.
    const std::string bytes("\x00\x0a\xff'", 4);
    std::string std_, pg;
    AppendSQLBinary(std_, bytes, TSQLDialect::sdDefault);
    AppendSQLBinary(pg, bytes, TSQLDialect::sdPostgreSQL);
    EXPECT_EQ(std_, "X'000AFF27'");
    // The script holds two backslashes. The E literal reduces them to one, which leaves the \x
    // form that PostgreSQL reads as bytes.
    EXPECT_EQ(pg, "E'\\\\x000aff27'");
}

TEST(SqlEscapers, Identifiers) {
    struct Case {
        std::string In;
        std::string Standard, SQLite, PostgreSQL;
    };
    // A name stays bare if it is made of ASCII letters, digits and underscores, does not start
    // with a digit and is not a keyword of the dialect. Otherwise it is quoted and its inner
    // quotes are doubled. Case does not hide a keyword, as "Select" shows, and the keyword sets
    // differ: "key" needs quotes in SQLite but not in PostgreSQL.
    const Case cases[] = {
        {"name", "name", "name", "name"},
        {"Customer_ID2", "Customer_ID2", "Customer_ID2", "Customer_ID2"},
        {"_x", "_x", "_x", "_x"},
        {"order", "\"order\"", "\"order\"", "\"order\""},
        {"Select", "\"Select\"", "\"Select\"", "\"Select\""},
        {"date", "\"date\"", "date", "date"},      // reserved in standard SQL only
        {"key", "\"key\"", "\"key\"", "key"},      // an SQLite keyword
        {"user", "\"user\"", "user", "\"user\""},  // reserved in PostgreSQL
        {"first name", "\"first name\"", "\"first name\"", "\"first name\""},
        {"2nd", "\"2nd\"", "\"2nd\"", "\"2nd\""},
        {"a\"b", "\"a\"\"b\"", "\"a\"\"b\"", "\"a\"\"b\""},
        {"x); DROP TABLE t; --", "\"x); DROP TABLE t; --\"", "\"x); DROP TABLE t; --\"", "\"x); DROP TABLE t; --\""},
        {"straße", "\"straße\"", "\"straße\"", "\"straße\""},
        {"a.b", "\"a.b\"", "\"a.b\"", "\"a.b\""},
        {"", "\"\"", "\"\"", "\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SQLIdentifier(c.In, TSQLDialect::sdDefault), c.Standard) << c.In;
        EXPECT_EQ(SQLIdentifier(c.In, TSQLDialect::sdSQLite), c.SQLite) << c.In;
        EXPECT_EQ(SQLIdentifier(c.In, TSQLDialect::sdPostgreSQL), c.PostgreSQL) << c.In;
    }
    // Table names are qualified at their dots.
    EXPECT_EQ(SQLTableName("sales.orders", TSQLDialect::sdPostgreSQL), "sales.orders");
    // Each part is judged by itself: the first is quoted for its blank, the second because it is a
    // keyword.
    EXPECT_EQ(SQLTableName("my schema.order", TSQLDialect::sdPostgreSQL), "\"my schema\".\"order\"");
    EXPECT_EQ(SQLTableName("t; DROP TABLE x", TSQLDialect::sdDefault), "\"t; DROP TABLE x\"");
    // An empty table name stays empty, whereas an empty identifier becomes a pair of quotes. The
    // script without a table name depends on this difference.
    EXPECT_EQ(SQLTableName("", TSQLDialect::sdDefault), "");
    // Parts already quoted stay as they are, dots inside them included; anything that is
    // not one well-formed quoted identifier is quoted as a whole.
    const std::pair<const char*, const char*> quoted[] = {
        {R"("My T")", R"("My T")"},
        {R"("my.schema"."My ""T""")", R"("my.schema"."My ""T""")"},
        {R"(sales."Order Lines")", R"(sales."Order Lines")"},
        {R"("sales".order)", R"("sales"."order")"},
        {R"("a"; DROP TABLE x; --")", R"("""a""; DROP TABLE x; --""")"},
        {R"("unclosed)", R"("""unclosed")"},
        {R"("")", R"("""""")"},
    };
    // In the DROP TABLE case text follows the closing quote, so the name is not well formed. It
    // becomes a single identifier with its quotes doubled, and the semicolon stays inside the
    // name. An empty pair of quotes is treated the same way and ends up as six quotes.
    for (const auto& [name, want] : quoted) EXPECT_EQ(SQLTableName(name, TSQLDialect::sdPostgreSQL), want) << name;
}

// CREATE TABLE and INSERT must quote a name alike, or the second would not find what the first
// created.
TEST(SqlLayout, QuotedNamesInStatements) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("order", TFieldType::ftInteger);
    ds->AddFieldDef("unit price", TFieldType::ftInteger);
    ds->AppendRecord({std::int64_t{1}, std::int64_t{2}});
    ds->Open();
    SqlFixture f(std::move(ds));
    f.Export.SetTableName("my table");
    f.Export.SetCreateTableStatement(true);
    EXPECT_EQ(f.Run(), "CREATE TABLE \"my table\"(\r\n  \"order\"  INTEGER,\r\n  \"unit price\"  INTEGER);\r\n\r\n" +
                           Insert("\"my table\"", "\"order\",\"unit price\"", "1,2"));
}

// ---- types and values -------------------------------------------------------------------------

TEST(SqlTypes, TypeNamesOfEveryDialect) {
    struct Case {
        TFieldType Type;
        int Size;
        std::string Standard, SQLite, PostgreSQL;
    };
    // The size matters for only some types. Text of size 30 is CHAR[31] in the default dialect and
    // VARCHAR(30) in the others, which write TEXT when the size is 0. For a BCD field the size is
    // the number of decimals, so 4 gives NUMERIC(18,4).
    const Case cases[] = {
        {TFieldType::ftString, 30, "CHAR[31]", "VARCHAR(30)", "VARCHAR(30)"},
        {TFieldType::ftString, 0, "CHAR[1]", "TEXT", "TEXT"},
        {TFieldType::ftSmallint, 0, "INTEGER", "SMALLINT", "SMALLINT"},
        {TFieldType::ftInteger, 0, "INTEGER", "INTEGER", "INTEGER"},
        {TFieldType::ftWord, 0, "INTEGER", "INTEGER", "INTEGER"},
        {TFieldType::ftAutoInc, 0, "INTEGER", "INTEGER", "INTEGER"},
        {TFieldType::ftLargeint, 0, "INTEGER", "BIGINT", "BIGINT"},
        {TFieldType::ftBoolean, 0, "INTEGER", "BOOLEAN", "BOOLEAN"},
        {TFieldType::ftFloat, 0, "DOUBLE PRECISION", "REAL", "DOUBLE PRECISION"},
        {TFieldType::ftCurrency, 0, "DOUBLE PRECISION", "REAL", "DOUBLE PRECISION"},
        {TFieldType::ftBCD, 4, "DOUBLE PRECISION", "NUMERIC(18,4)", "NUMERIC(18,4)"},
        {TFieldType::ftDate, 0, "DATE", "DATE", "DATE"},
        {TFieldType::ftTime, 0, "DATE", "TIME", "TIME"},
        {TFieldType::ftDateTime, 0, "DATE", "DATETIME", "TIMESTAMP"},
        {TFieldType::ftMemo, 0, "BLOB", "TEXT", "TEXT"},
        {TFieldType::ftBlob, 0, "BLOB", "BLOB", "BYTEA"},
        {TFieldType::ftGraphic, 0, "BLOB", "BLOB", "BYTEA"},
        {TFieldType::ftBytes, 8, "UNKNOWN", "BLOB", "BYTEA"},
        {TFieldType::ftVarBytes, 8, "UNKNOWN", "BLOB", "BYTEA"},
        {TFieldType::ftWideString, 10, "UNKNOWN", "VARCHAR(10)", "VARCHAR(10)"},
        {TFieldType::ftGuid, 0, "UNKNOWN", "VARCHAR(38)", "VARCHAR(38)"},
    };
    for (const auto& c : cases) {
        // A field without a dataset is enough here, since the type name depends on the definition
        // and not on a value.
        auto f = CreateField(nullptr, "F", c.Type, c.Size);
        EXPECT_EQ(SQLTypeName(*f, TSQLDialect::sdDefault), c.Standard) << FieldTypeToStr(c.Type);
        EXPECT_EQ(SQLTypeName(*f, TSQLDialect::sdSQLite), c.SQLite) << FieldTypeToStr(c.Type);
        EXPECT_EQ(SQLTypeName(*f, TSQLDialect::sdPostgreSQL), c.PostgreSQL) << FieldTypeToStr(c.Type);
    }
}

namespace {

// One column per kind of value, in two records: the first has the lowest 64-bit integer and dates
// with a fraction, the second has the highest integer, infinity, NaN and zero dates.
std::unique_ptr<TMemoryDataSet> TypedRecord() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("B", TFieldType::ftBoolean);
    ds->AddFieldDef("I", TFieldType::ftLargeint);
    ds->AddFieldDef("F", TFieldType::ftFloat);
    ds->AddFieldDef("C", TFieldType::ftCurrency);
    ds->AddFieldDef("N", TFieldType::ftBCD, 4);
    ds->AddFieldDef("D", TFieldType::ftDate);
    ds->AddFieldDef("T", TFieldType::ftTime);
    ds->AddFieldDef("DT", TFieldType::ftDateTime);
    ds->AddFieldDef("BIN", TFieldType::ftBytes, 3);
    // The lowest integer is written as a subtraction because its positive counterpart does not fit
    // a 64-bit literal. The raw currency value -12345 stands for -1.2345.
    ds->AppendRecord({true, std::int64_t{-9223372036854775807LL - 1}, 1234567.25, 0.1, Currency::FromRaw(-12345),
                      TDateTimeValue{EncodeDate(1800, 1, 1)}, TDateTimeValue{EncodeTime(13, 45, 30, 123)},
                      TDateTimeValue{EncodeDate(2000, 2, 29) + EncodeTime(23, 59, 59, 0)},
                      std::string("\x01'\xff", 3)});
    // A date value of 0 is 30 December 1899 at midnight, so the same number prints as a date, a
    // time or both, depending on the field type.
    ds->AppendRecord({false, std::int64_t{9223372036854775807LL}, std::numeric_limits<double>::infinity(), std::nan(""),
                      Currency::FromRaw(50000), TDateTimeValue{0.0}, TDateTimeValue{0.0},
                      TDateTimeValue{EncodeDate(1899, 12, 30)}, std::string("')", 2)});
    ds->Open();
    return ds;
}

}  // namespace

TEST(SqlTypes, ValuesInEveryDialectIgnoreTheLocale) {
    // Separators of a German-like locale must not reach the script.
    TFormatSettings saved = DefaultFormatSettings();
    // These settings are global to the process, so they are saved before the change and put back
    // at the end of the test.
    DefaultFormatSettings().DecimalSeparator = ',';
    DefaultFormatSettings().ThousandSeparator = '.';
    DefaultFormatSettings().ShortDateFormat = "dd.mm.yyyy";
    DefaultFormatSettings().DateSeparator = '.';
    SqlFixture f(TypedRecord());
    f.Export.SetTableName("T");
    const std::string cols = "B,I,F,C,N,D,T,DT,BIN";
    // Infinity and NaN have no plain numeric literal here and are written as quoted words. The
    // currency field keeps its four decimals, but 50000 raw prints as 5 without trailing zeros.
    EXPECT_EQ(f.Run(), Insert("T", cols,
                              "True,-9223372036854775808,1234567.25,0.1,-1.2345,'1800-01-01','13:45:30.123',"
                              "'2000-02-29 23:59:59',X'0127FF'") +
                           Insert("T", cols,
                                  "False,9223372036854775807,'Infinity','NaN',5,'1899-12-30','00:00:00',"
                                  "'1899-12-30 00:00:00',X'2729'"));
    f.Export.SetSQLDialect(TSQLDialect::sdSQLite);
    // SQLite gets booleans as 1 and 0. Infinity is written as 9e999, a number too large for a
    // double that reads back as infinity, and NaN becomes NULL.
    EXPECT_EQ(f.Run(), Insert("T", cols,
                              "1,-9223372036854775808,1234567.25,0.1,-1.2345,'1800-01-01','13:45:30.123',"
                              "'2000-02-29 23:59:59',X'0127FF'") +
                           Insert("T", cols,
                                  "0,9223372036854775807,9e999,NULL,5,'1899-12-30','00:00:00',"
                                  "'1899-12-30 00:00:00',X'2729'"));
    f.Export.SetSQLDialect(TSQLDialect::sdPostgreSQL);
    // The values match the default dialect except for upper case booleans and the form of the
    // binary literal.
    EXPECT_EQ(f.Run(), "SET client_encoding = 'UTF8';\r\n" +
                           Insert("T", cols,
                                  "TRUE,-9223372036854775808,1234567.25,0.1,-1.2345,'1800-01-01','13:45:30.123',"
                                  "'2000-02-29 23:59:59',E'\\\\x0127ff'") +
                           Insert("T", cols,
                                  "FALSE,9223372036854775807,'Infinity','NaN',5,'1899-12-30','00:00:00',"
                                  "'1899-12-30 00:00:00',E'\\\\x2729'"));
    DefaultFormatSettings() = saved;
}

TEST(SqlTypes, BlobsAndMemosNamedInExportedFields) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("M", TFieldType::ftMemo);
    ds->AddFieldDef("G", TFieldType::ftBlob);
    ds->AppendRecord({std::string("it's"), std::string("\x89PNG", 4)});
    ds->Open();
    SqlFixture f(std::move(ds));
    f.Export.SetTableName("T");
    EXPECT_EQ(f.Run(), Insert("T", "", ""));  // BLOB fields are not exported by default
    // Naming the fields is what brings them into the script; the run before this had two empty
    // lists.
    f.Export.ExportedFields()->Add("M");
    f.Export.ExportedFields()->Add("G");
    EXPECT_EQ(f.Run(), Insert("T", "M,G", "'it''s','\x89PNG'"));  // as text in the classic script
    f.Export.SetSQLDialect(TSQLDialect::sdSQLite);
    // Only the binary field changes to hexadecimal. The memo is text and keeps its quoted literal
    // in this dialect too.
    EXPECT_EQ(f.Run(), Insert("T", "M,G", "'it''s',X'89504E47'"));
}

TEST(SqlLayout, TextIsInTheSystemCodePageOnlyInTheDefaultDialect) {
    // The code page is a setting of the whole process, so the last line of the test sets it back
    // to UTF-8.
    SetSystemCodePage(1252);
    SqlFixture f(IdName({{1, "é"}}));
    f.Export.SetTableName("T");
    // In code page 1252 the letter is the single byte E9; the SQLite script below has its two
    // UTF-8 bytes, C3 A9, under the same setting.
    EXPECT_EQ(f.Run(), Insert("T", "ID,NAME", "1,'\xE9'"));
    f.Export.SetSQLDialect(TSQLDialect::sdSQLite);
    EXPECT_EQ(f.Run(), Insert("T", "ID,NAME", "1,'\xC3\xA9'"));
    SetSystemCodePage(CP_UTF8);
}

TEST(SqlLayout, FailuresLeaveTheirMessageAndThePartialScript) {
    // A NUL character cannot be written as PostgreSQL text: the error names the field.
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("NOTE", TFieldType::ftString, 10);
    ds->AppendRecord({std::string("ok")});
    ds->AppendRecord({std::string("a\0b", 3)});
    ds->Open();
    SqlFixture f(std::move(ds));
    f.Export.SetTableName("T");
    f.Export.SetSQLDialect(TSQLDialect::sdPostgreSQL);
    EXPECT_THROW(f.Export.Execute(), EConvertError);
    // The first record is in the file even though the export ended with an exception, and nothing
    // of the failed statement follows it.
    EXPECT_EQ(ReadFile(f.File), "SET client_encoding = 'UTF8';\r\n" + Insert("T", "NOTE", "'ok'"));
    // A failure raises neither the end nor the stop event, so a handler that waits for one of them
    // is not called.
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "rec 1"}));

    // The folder does not exist and the exporter does not create it. The begin event is still
    // logged, so it fires before the file is opened.
    SqlFixture g(Ids(1));
    g.Export.SetFileName((TestDir() / "missing-dir" / "x.sql").string());
    EXPECT_THROW(g.Export.Execute(), EFCreateError);
    EXPECT_EQ(g.Events, (std::vector<std::string>{"begin"}));
}

TEST(SqlLayout, EveryPublishedPropertyCanBeSetByName) {
    TMzSQLExport e;
    SetPropertyByPath(e, "TableName", "sales.orders");
    // Setting by name keeps the rule of the setter: the negative count arrives as 0.
    SetPropertyByPath(e, "CommitRecCount", "-3");
    SetPropertyByPath(e, "CommitAfterScript", "True");
    SetPropertyByPath(e, "CommitStatement", "COMMIT;");
    SetPropertyByPath(e, "CreateTableStatement", "true");
    SetPropertyByPath(e, "NullString", "DEFAULT");
    SetPropertyByPath(e, "StatementTerm", "/");
    SetPropertyByPath(e, "SQLDialect", "sdPostgreSQL");
    // A list property takes one more line instead of a whole new value. Its text ends each line
    // with CR LF.
    AppendToListProperty(e, "Header", "-- h");
    EXPECT_EQ(e.TableName(), "sales.orders");
    EXPECT_EQ(e.CommitRecCount(), 0);
    EXPECT_TRUE(e.CommitAfterScript());
    EXPECT_EQ(e.CommitStatement(), "COMMIT;");
    EXPECT_TRUE(e.CreateTableStatement());
    EXPECT_EQ(e.NullString(), "DEFAULT");
    EXPECT_EQ(e.StatementTerm(), '/');
    EXPECT_EQ(e.SQLDialect(), TSQLDialect::sdPostgreSQL);
    EXPECT_EQ(e.Header()->Text(), "-- h\r\n");
    // A name outside the enumeration is an error and is not replaced by a default.
    EXPECT_THROW(SetPropertyByPath(e, "SQLDialect", "sdOracle"), EPropertyError);

    std::vector<std::string> names;
    for (const auto& p : e.PublishedProperties().Properties()) names.push_back(p.Name);
    // The order is compared as well as the names, so adding, renaming or moving a published
    // property means changing this list.
    EXPECT_EQ(names, (std::vector<std::string>{"About",
                                               "ExportedFields",
                                               "GoToFirstRecord",
                                               "PrintFile",
                                               "TableName",
                                               "CommitRecCount",
                                               "CommitAfterScript",
                                               "CommitStatement",
                                               "CreateTableStatement",
                                               "NullString",
                                               "StatementTerm",
                                               "SQLDialect",
                                               "FileName",
                                               "Dataset",
                                               "ShowFile",
                                               "Header",
                                               "Footer",
                                               "OnRecordExported",
                                               "OnBeginExport",
                                               "OnEndExport",
                                               "OnStopExport",
                                               "OnGetExportText"}));
}

// On Linux this device opens normally and then refuses each write for lack of space. The error
// therefore comes from writing, and its type differs from the one for a file that cannot be
// created.
TEST(SqlLayout, AFullDiskIsAnErrorNotASuccess) {
    ASSERT_TRUE(fs::exists("/dev/full"));
    SqlFixture f(Ids(3));
    f.Export.SetTableName("T");
    // Changes the exporter's target only; the fixture's own path still names the file in the test
    // folder, so the test calls Execute directly.
    f.Export.SetFileName("/dev/full");
    EXPECT_THROW(f.Export.Execute(), EInOutError);
    // Only the end event is ruled out. How many records are logged before the error shows is left
    // open.
    EXPECT_EQ(std::count(f.Events.begin(), f.Events.end(), "end"), 0);
}
