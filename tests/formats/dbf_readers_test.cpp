// dBase tables read back by a real reader: Python's dbfread must see the right column
// types and the values of the data set, non-ASCII text included.
#include "mzexport/data/memdataset.h"
#include "mzexport/formats/dbfexport.h"
#include "mzexport/platform/formatting/codepage.h"
#include "xml_dbf_support.h"

using namespace mz;
using namespace xmldbf;

namespace {

// What the reader script reported about one table. Encoding is the name under which the reader
// decoded the text, Fields keeps the order of the columns, and a row holds one text per column
// with the type tag in front, such as "i:42", "b:True" or "None". The tests can therefore compare
// types and values in one step.
struct Table {
    std::string Encoding;
    std::vector<std::string> Fields;             // "NAME TYPE LENGTH DECIMALS"
    std::vector<std::vector<std::string>> Rows;  // typed texts (dbf_read.py)
};

// The expected form of a text cell. The bytes are compared as hex of their UTF-8 form, so a line
// break inside a value cannot split a line of the script's output, which ReadBack takes apart by
// lines and tabs.
std::string Text(const std::string& Utf8) { return "s:" + Hex(Utf8); }

// Turns the script's tab-separated lines into a Table. The first part of a line is its tag:
// ENCODING and FIELD are recognized, and a line with some other tag counts as a row, without the
// tag. A failed script is only recorded here, so the caller still gets whatever was printed and
// has to check the row count before indexing.
Table ReadBack(const fs::path& File) {
    Table t;
    RunResult r = Reader("dbf_read.py", {File});
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::istringstream lines(r.Out);
    std::string line;
    while (std::getline(lines, line)) {
        auto parts = Split(line, '\t');
        if (parts[0] == "ENCODING")
            t.Encoding = parts[1];
        else if (parts[0] == "FIELD")
            t.Fields.push_back(parts[1] + " " + parts[2] + " " + parts[3] + " " + parts[4]);
        else
            t.Rows.emplace_back(parts.begin() + 1, parts.end());
    }
    return t;
}

bool HaveDbfread() { return NeedPythonModule("dbfread", "python3-dbfread"); }

// Setup runs after the data set and file name are assigned and just before Execute, so it can
// attach handlers. The exporter is destroyed on return, before a caller opens the file.
fs::path Export(TDataSet& Data, const std::string& Name, const std::function<void(TMzDBFExport&)>& Setup = {}) {
    TMzDBFExport x;
    x.SetDataset(&Data);
    fs::path file = TestDir() / Name;
    x.SetFileName(file.string());
    if (Setup) Setup(x);
    EXPECT_TRUE(x.Execute());
    return file;
}

}  // namespace

TEST(DbfReaders, TypesAndValues) {
    if (!HaveDbfread()) return;
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("Name", TFieldType::ftString, 24);
    ds->AddFieldDef("Qty", TFieldType::ftSmallint);
    // The next two names agree in their first ten letters, the length to which a column name is
    // cut. The first becomes CUSTOMERNU, and the second must give way to a numbered form,
    // CUSTOMER_1.
    ds->AddFieldDef("CustomerNumber", TFieldType::ftInteger);
    ds->AddFieldDef("CustomerNuance", TFieldType::ftLargeint);
    ds->AddFieldDef("Price", TFieldType::ftFloat);
    ds->AddFieldDef("Amount", TFieldType::ftCurrency);
    ds->AddFieldDef("Paid", TFieldType::ftBoolean);
    ds->AddFieldDef("Due", TFieldType::ftDate);
    ds->AddFieldDef("Stamp", TFieldType::ftDateTime);
    ds->AddFieldDef("At", TFieldType::ftTime);
    // The memo field gets no column: eleven fields are defined here, but ten columns and ten
    // values per row are expected below.
    ds->AddFieldDef("Notes", TFieldType::ftMemo);
    // Before 1899-12-30 the time of day counts away from zero, as the date does.
    ds->AppendRecord({std::string("M\xC3\xBCller & S\xC3\xB6hne \xE2\x82\xAC"), std::int64_t{-32768},
                      std::int64_t{2147483647}, std::int64_t{-9007199254740993}, 3.14159, Currency::FromRaw(-19999900),
                      true, TDateTimeValue{EncodeDate(2000, 2, 29)},
                      TDateTimeValue{EncodeDate(1850, 6, 1) - EncodeTime(12, 30, 0, 0)},
                      TDateTimeValue{EncodeTime(23, 59, 59, 999)}, std::string("memo")});
    ds->AppendRecord({std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                      std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                      std::monostate{}});
    // The name fills its 24 bytes in cp1252, where each quotation mark takes one byte: the cut
    // falls right after "break; ", and the final space is lost on reading as padding. Counted in
    // UTF-8, the marks would take two bytes each and the semicolon would be cut off as well. The
    // leading spaces must survive.
    ds->AppendRecord({std::string("  \xC2\xABquoted\xC2\xBB, line\nbreak; a text too long to fit"), std::int64_t{0},
                      std::int64_t{-1}, std::int64_t{0}, 12345678901.23456, Currency::FromRaw(1), false,
                      TDateTimeValue{EncodeDate(9999, 12, 31)}, TDateTimeValue{EncodeDate(1900, 3, 1)},
                      TDateTimeValue{0.0}, std::monostate{}});
    ds->Open();
    fs::path file = Export(*ds, "types.dbf");
    Table t = ReadBack(file);
    EXPECT_EQ(t.Encoding, "cp1252");
    // Integer widths fit the longest value with its sign: -32768 needs 6 characters, -2147483648
    // needs 11 and -9223372036854775808 needs 20. A date with time keeps only the date, while a
    // time becomes text of 12 characters, as in 23:59:59.999.
    EXPECT_EQ(t.Fields, (std::vector<std::string>{"NAME C 24 0", "QTY N 6 0", "CUSTOMERNU N 11 0", "CUSTOMER_1 N 20 0",
                                                  "PRICE N 15 4", "AMOUNT N 15 4", "PAID L 1 0", "DUE D 8 0",
                                                  "STAMP D 8 0", "AT C 12 0"}));
    ASSERT_EQ(t.Rows.size(), 3u);
    // The large integer is -(2^53 + 1), which a double cannot hold, so a detour through floating
    // point would change its last digit. The stamp lies half a day further from zero than June 1;
    // rounding down instead of toward zero would give May 31.
    EXPECT_EQ(t.Rows[0], (std::vector<std::string>{Text("M\xC3\xBCller & S\xC3\xB6hne \xE2\x82\xAC"), "i:-32768",
                                                   "i:2147483647", "i:-9007199254740993", "f:3.1416", "f:-1999.99",
                                                   "b:True", "d:2000-02-29", "d:1850-06-01", Text("23:59:59.999")}));
    // Null everywhere: text reads as "", every other type as None.
    EXPECT_EQ(t.Rows[1], (std::vector<std::string>{Text(""), "None", "None", "None", "None", "None", "None", "None",
                                                   "None", Text("")}));
    // With four decimals the price would need 16 characters, one more than the column has, so it
    // is written with three: 12345678901.235. The smallest currency step, 0.0001, is kept.
    // Midnight is a value and not a null, and its zero milliseconds are left out.
    EXPECT_EQ(t.Rows[2], (std::vector<std::string>{Text("  \xC2\xABquoted\xC2\xBB, line\nbreak;"), "i:0", "i:-1", "i:0",
                                                   "f:12345678901.235", "f:0.0001", "b:False", "d:9999-12-31",
                                                   "d:1900-03-01", Text("00:00:00")}));
}

TEST(DbfReaders, OtherCodePagesAreDeclared) {
    if (!HaveDbfread()) return;
    // The code page is global state that would leak into later tests. The destructor restores it
    // even when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() { SetSystemCodePage(CP_UTF8); }
    } restore;
    struct Case {
        int CodePage;
        std::string Encoding, Value;
    };
    // The values are UTF-8. The 1250 one is split after \xB3 because the following "be" are hex
    // digits and would be read as part of the escape.
    const Case cases[] = {
        {1251, "cp1251",
         "\xD0\x9E\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xB0 "
         "\xD0\x9A\xD0\xBE\xD0\xB2\xD0\xB0\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xBA\xD0\xBE"},
        {1250, "cp1250",
         "\xC5\x81ukasz Wr\xC3\xB3"
         "bel, Krak\xC3\xB3w"},
        {1253, "cp1253", "\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7"},
        {866, "cp866", "\xD0\x9C\xD0\xB8\xD1\x80"},
        {932, "cp932", "\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E"},
    };
    for (const auto& c : cases) {
        SetSystemCodePage(c.CodePage);
        auto ds = std::make_unique<TMemoryDataSet>();
        ds->AddFieldDef("\xD0\x98\xD0\xBC\xD1\x8F", TFieldType::ftString, 30);  // Имя: a name the code page may lack
        ds->AppendRecord({c.Value});
        ds->Open();
        Table t = ReadBack(Export(*ds, "cp" + std::to_string(c.CodePage) + ".dbf"));
        // Only the encoding and the value are checked; what becomes of the field name is left
        // open.
        EXPECT_EQ(t.Encoding, c.Encoding);
        ASSERT_EQ(t.Rows.size(), 1u);
        EXPECT_EQ(t.Rows[0][0], Text(c.Value)) << c.CodePage;
    }
}

TEST(DbfReaders, StoppedAndFailedExportsAreValidTables) {
    if (!HaveDbfread()) return;
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("N", TFieldType::ftInteger);
    for (int i = 1; i <= 10; ++i) ds->AppendRecord({std::int64_t{i}});
    // 2^40 has 13 digits and does not fit the 11 characters of an integer column. It comes last,
    // so ten good records precede the failure.
    ds->AppendRecord({std::int64_t{1} << 40});
    ds->Open();
    fs::path stopped = Export(*ds, "stopped.dbf", [](TMzDBFExport& x) {
        // Stopping in the call with N equal to 4 leaves three rows, and Execute still returns
        // true, as Export expects.
        x.OnRecordExported = [&x](TObject*, int N) {
            if (N == 4) x.Stop();
        };
    });
    Table t = ReadBack(stopped);
    EXPECT_EQ(t.Rows, (std::vector<std::vector<std::string>>{{"i:1"}, {"i:2"}, {"i:3"}}));

    TMzDBFExport x;
    x.SetDataset(ds.get());
    fs::path failed = TestDir() / "failed.dbf";
    x.SetFileName(failed.string());
    EXPECT_THROW(x.Execute(), EConvertError);
    // The exporter is still alive here, so the table must already be readable when Execute throws,
    // with the ten records written before the bad one.
    EXPECT_EQ(ReadBack(failed).Rows.size(), 10u);
}

TEST(DbfReaders, SampleDatabaseThroughTheTool) {
    if (!HaveDbfread()) return;
    for (const std::string table : {"customers", "orders"}) {
        fs::path file = TestDir() / ("sample-" + table + ".dbf");
        RunResult r = mztest::Mzexport({"--db", MZ_SAMPLE_DB, "--table", table, "--format", "dbf", "-o", file});
        ASSERT_EQ(r.Status, 0) << r.Err;
        // The script's exit status is the verdict, and its output is shown only on failure.
        RunResult check = Reader("dbf_check_sqlite.py", {file, MZ_SAMPLE_DB, table});
        EXPECT_EQ(check.Status, 0) << table << ": " << check.Out << check.Err;
    }
    // A table is not written to standard output: the header changes while it is written.
    RunResult r = mztest::Mzexport({"--db", MZ_SAMPLE_DB, "--table", "customers", "--format", "dbf", "-o", "-"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("--format dbf cannot write to standard output"), std::string::npos) << r.Err;
}

TEST(DbfReaders, SecondReaderOpensTheTable) {
    // python3-dbf, a reader with its own header checks.
    if (!NeedPythonModule("dbf", "python3-dbf")) return;
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("NAME", TFieldType::ftString, 10);
    ds->AddFieldDef("QTY", TFieldType::ftInteger);
    ds->AddFieldDef("PRICE", TFieldType::ftFloat);
    ds->AddFieldDef("PAID", TFieldType::ftBoolean);
    ds->AddFieldDef("DUE", TFieldType::ftDate);
    ds->AppendRecord(
        {std::string("caf\xC3\xA9"), std::int64_t{42}, 2.5, true, TDateTimeValue{EncodeDate(2024, 2, 29)}});
    ds->AppendRecord({std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}});
    ds->Open();
    fs::path file = Export(*ds, "second.dbf");
    // The length counts the null record too, but only the first record is printed. The name is
    // stripped because a text column is padded with spaces to its width, here 10.
    const std::string script =
        "import dbf, sys\n"
        "t = dbf.Table(sys.argv[1]); t.open()\n"
        "print(t.codepage.name, len(t), t.field_names)\n"
        "r = t[0]; print(repr(r.name.strip()), r.qty, r.price, r.paid, r.due)\n";
    fs::path py = TestDir() / "second.py";
    WriteFile(py, script);
    RunResult r = mztest::Python({py, file});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "cp1252 2 ['name', 'qty', 'price', 'paid', 'due']\n'café' 42 2.5 True 2024-02-29\n");
}
