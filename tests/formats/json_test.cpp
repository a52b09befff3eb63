// The JSON export read back by Python's json module and by jq: every value and type.
#include <gtest/gtest.h>

#include "mzexport/data/memdataset.h"
#include "mzexport/formats/jsonexport.h"
#include "support/files.h"
#include "support/readers.h"
#include "support/run.h"

using namespace mz;
namespace fs = std::filesystem;

namespace {

// Returns the 32 characters below 0x20, then DEL, the quote, the backslash and the slash. The loop
// starts at NUL, which a plain literal could not carry. The result is 36 bytes long and fits the
// NAME field of size 40; the ctl string in CheckScript must stay equal to it.
std::string EveryControlCharacter() {
    std::string s;
    for (int c = 0; c < 0x20; ++c) s += static_cast<char>(c);
    return s + "\x7F\"\\/";
}

// Every type with its hard values; the last record holds the nulls.
std::unique_ptr<TMemoryDataSet> Hard() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("BIG", TFieldType::ftLargeint);
    ds->AddFieldDef("NAME", TFieldType::ftString, 40);
    ds->AddFieldDef("PRICE", TFieldType::ftFloat);
    ds->AddFieldDef("AMOUNT", TFieldType::ftBCD);
    ds->AddFieldDef("PAID", TFieldType::ftBoolean);
    ds->AddFieldDef("DAY", TFieldType::ftDate);
    ds->AddFieldDef("AT", TFieldType::ftTime);
    ds->AddFieldDef("STAMP", TFieldType::ftDateTime);
    // Values where a weak writer would slip: 2^53 + 1 is lost if it passes through a double,
    // 125000 must keep its trailing zero as 12.50, the time carries 250 milliseconds, and STAMP
    // must show its date even though that date is 1899-12-30.
    ds->AppendRecord({std::int64_t{1}, std::int64_t{9007199254740993}, EveryControlCharacter(), 0.1,
                      Currency::FromRaw(125000), true, TDateTimeValue{EncodeDate(2024, 2, 29)},
                      TDateTimeValue{EncodeTime(13, 5, 9, 250)},
                      TDateTimeValue{EncodeDate(1899, 12, 30) + EncodeTime(0, 0, 1, 0)}});
    // The lowest integers are written as a subtraction because C++ reads a minus sign and a
    // positive literal separately, and 9223372036854775808 does not fit a signed 64-bit type. The
    // \xFF byte at the end of NAME is not UTF-8; it makes this the one value that LostValueCount
    // reports.
    ds->AppendRecord({std::int64_t{-2147483647 - 1}, std::int64_t{-9223372036854775807 - 1},
                      std::string("\xD0\x96\xD1\x83\xD0\xBA \xF0\x9F\x98\x80 bad:\xFF"), 1e300, Currency::FromRaw(-5),
                      false, TDateTimeValue{EncodeDate(1, 1, 1)}, TDateTimeValue{EncodeTime(0, 0, 0, 0)},
                      TDateTimeValue{EncodeDate(9999, 12, 31)}});
    // One monostate for each of the nine fields. The keys must still be written, each with null,
    // since CheckScript compares whole dictionaries.
    ds->AppendRecord({std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                      std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}});
    ds->Open();
    return ds;
}

// What both readers must see, as Python literals: keys, values and their types.
const char* const CheckScript = R"(
import decimal, json, sys
ndjson = sys.argv[2] == 'ndjson'
text = open(sys.argv[1], encoding='utf-8').read()
rows = [json.loads(l, parse_float=decimal.Decimal) for l in text.splitlines()] if ndjson else \
    json.loads(text, parse_float=decimal.Decimal)
ctl = ''.join(map(chr, range(0x20))) + '\x7f"\\/'
expected = [
    {'No.': 1, 'BIG': 9007199254740993, 'NAME': ctl, 'PRICE': decimal.Decimal('0.1'),
     'AMOUNT': decimal.Decimal('12.50'), 'PAID': True, 'DAY': '2024-02-29', 'AT': '13:05:09.250',
     'STAMP': '1899-12-30T00:00:01'},
    {'No.': -2147483648, 'BIG': -9223372036854775808, 'NAME': '\u0416\u0443\u043a \U0001F600 bad:\ufffd',
     'PRICE': decimal.Decimal('1E+300'), 'AMOUNT': decimal.Decimal('-0.0005'), 'PAID': False,
     'DAY': '0001-01-01', 'AT': '00:00:00', 'STAMP': '9999-12-31T00:00:00'},
    dict.fromkeys(['No.', 'BIG', 'NAME', 'PRICE', 'AMOUNT', 'PAID', 'DAY', 'AT', 'STAMP']),
]
assert rows == expected, rows
assert [type(v).__name__ for v in rows[0].values()] == \
    ['int', 'int', 'str', 'Decimal', 'Decimal', 'bool', 'str', 'str', 'str'], rows[0]
assert list(rows[0]) == list(expected[0]), list(rows[0])
print('ok')
)";

// One export of the hard records, ready to execute. Data is declared before Export and so is
// destroyed after it, which matters because the exporter is given a raw pointer to the dataset.
struct Doc {
    std::unique_ptr<TMemoryDataSet> Data = Hard();
    TMzJSONExport Export;
    fs::path File;

    explicit Doc(bool NDJSON) : File(mztest::TestDir() / (NDJSON ? "hard.ndjson" : "hard.json")) {
        Export.SetDataset(Data.get());
        Export.SetFileName(File.string());
        Export.SetNDJSON(NDJSON);
        // The caption replaces the field name as the key, so ID is read back as "No." by both
        // checks. The dot in it also makes jq need the quoted form of the key.
        Export.Captions()->Add("ID=No.");
    }
};

}  // namespace

TEST(JSONExport, EveryValueAndTypeReadBackByPython) {
    for (bool nd : {false, true}) {
        Doc d(nd);
        ASSERT_TRUE(d.Export.Execute());
        // The script treats its second argument as a mode: "ndjson" parses line by line, and
        // another word, here "array", parses the file as one document.
        auto r = mztest::Python({"-c", CheckScript, d.File.string(), nd ? "ndjson" : "array"});
        // A failed Python assert prints the offending rows to stderr and leaves out the "ok", so
        // the comparison fails and r.Err shows the reason.
        EXPECT_EQ(r.Out, "ok\n") << r.Err << "\n" << mztest::ReadFile(d.File);
        // The one value with a byte that is not UTF-8 is counted.
        EXPECT_EQ(d.Export.LostValueCount(), 1);
    }
}

TEST(JSONExport, ReadBackByJq) {
    ASSERT_TRUE(mztest::HaveProgram("jq")) << "install jq";
    for (bool nd : {false, true}) {
        // The same records go out in both forms, and one expected text serves both. The array form
        // is unpacked by .[], while for NDJSON jq runs the program once per line by itself.
        Doc d(nd);
        ASSERT_TRUE(d.Export.Execute());
        // jq 1.6 holds numbers as doubles, so the exact digits are Python's to check; jq
        // checks the types, the strings and the numbers a double holds.
        const std::string program =
            std::string(nd ? "" : ".[] | ") + "[(.[] | type), .NAME, .\"No.\", .PRICE, .DAY, .STAMP] | tojson";
        // tojson turns the result into a string, and -r prints that string raw, so a record
        // becomes one plain line without a second layer of quotes.
        auto r = mztest::Run({"jq", "-r", program, d.File.string()});
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(
            r.Out,
            "[\"number\",\"number\",\"string\",\"number\",\"number\",\"boolean\",\"string\",\"string\",\"string\","
            "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
            "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d"
            "\\u001e\\u001f\\u007f\\\"\\\\/\",1,0.1,\"2024-02-29\",\"1899-12-30T00:00:01\"]\n"
            "[\"number\",\"number\",\"string\",\"number\",\"number\",\"boolean\",\"string\",\"string\",\"string\","
            "\"\xD0\x96\xD1\x83\xD0\xBA \xF0\x9F\x98\x80 bad:\xEF\xBF\xBD\",-2147483648,1e+300,\"0001-01-01\","
            "\"9999-12-31T00:00:00\"]\n"
            "[\"null\",\"null\",\"null\",\"null\",\"null\",\"null\",\"null\",\"null\",\"null\",null,null,null,"
            "null,null]\n");
    }
}

TEST(JSONExport, DocumentForms) {
    TMemoryDataSet ds;
    ds.AddFieldDef("A", TFieldType::ftInteger);
    ds.AddFieldDef("B", TFieldType::ftString, 5);
    ds.AddFieldDef("C", TFieldType::ftFloat);
    // The dataset is opened while empty for the first two exports; the records are appended to it
    // later, without reopening.
    ds.Open();
    TMzJSONExport e;
    e.SetDataset(&ds);
    const fs::path file = mztest::TestDir() / "forms.json";
    e.SetFileName(file.string());
    // No records: an empty array, or nothing.
    ASSERT_TRUE(e.Execute());
    EXPECT_EQ(mztest::ReadFile(file), "[]\n");
    e.SetNDJSON(true);
    ASSERT_TRUE(e.Execute());
    // The run before left "[]" in the same file, so an empty result also shows that the old
    // content is replaced.
    EXPECT_EQ(mztest::ReadFile(file), "");

    // Keys from the captions, made unique; a user format gives the formatted text.
    ds.AppendRecord({std::int64_t{1}, std::string("x"), 2.5});
    ds.AppendRecord({std::int64_t{2}, std::string("y"), std::numeric_limits<double>::quiet_NaN()});
    // The caption gives field B the key A, which field A already has by its name. The later column
    // gets the suffix, hence A_2, and a JSON object never ends up with the same key twice.
    e.Captions()->Add("B=A");
    // A user format turns the number into formatted text, so 2.5 is expected as the string "2.50"
    // and no longer as a number.
    e.UserFormats()->Add("C=0.00");
    // From here on fs is this variable and hides the namespace alias. The C locale fixes the
    // decimal point whatever the machine's settings, and the object outlasts the exports below
    // that use it.
    TFormatSettings fs = TFormatSettings::CLocale();
    e.SetFormatSettings(&fs);
    e.SetNDJSON(false);
    ASSERT_TRUE(e.Execute());
    EXPECT_EQ(mztest::ReadFile(file),
              "[\n{\"A\":1,\"A_2\":\"x\",\"C\":\"2.50\"},\n{\"A\":2,\"A_2\":\"y\",\"C\":\"Nan\"}\n]\n");
    // Without the user format C is a plain number again, and NaN is spelled "NaN" as the JSON
    // writer does, not "Nan" as the formatter did.
    e.UserFormats()->Clear();
    ASSERT_TRUE(e.Execute());
    EXPECT_EQ(mztest::ReadFile(file),
              "[\n{\"A\":1,\"A_2\":\"x\",\"C\":2.5},\n{\"A\":2,\"A_2\":\"y\",\"C\":\"NaN\"}\n]\n");

    // The handler sees the value's JSON text; a text it changes becomes a string.
    e.OnGetExportText = [](TObject*, TField* F, std::string& Text) {
        // The test is on the field name, not on the key, so B is untouched although its key is
        // A_2. Only the second record has the text 2; it becomes the string "two", while texts
        // left alone keep their JSON type, such as 2.5 as a number.
        if (F->FieldName() == "A" && Text == "2") Text = "two";
        if (F->FieldName() == "C") {
            EXPECT_TRUE(Text == "2.5" || Text == "NaN") << Text;
        }
    };
    // A stop after the first record closes the array.
    e.OnRecordExported = [&](TObject*, int) { e.Stop(); };
    ASSERT_TRUE(e.Execute());
    EXPECT_EQ(mztest::ReadFile(file), "[\n{\"A\":1,\"A_2\":\"x\",\"C\":2.5}\n]\n");
    // With the stopping handler removed the next run writes both records, so the earlier stop must
    // not carry over.
    e.OnRecordExported = nullptr;
    ASSERT_TRUE(e.Execute());
    EXPECT_EQ(mztest::ReadFile(file),
              "[\n{\"A\":1,\"A_2\":\"x\",\"C\":2.5},\n{\"A\":\"two\",\"A_2\":\"y\",\"C\":\"NaN\"}\n]\n");
}

TEST(JSONExport, Tool) {
    const fs::path out = mztest::TestDir() / "customers.ndjson";
    // ExportedFields+= adds to the list of fields, and with id alone in it an object has a single
    // key. NDJSON is set by its property name.
    auto r = mztest::Mzexport({"--db", MZ_SAMPLE_DB, "--table", "customers", "--format", "json", "--set", "NDJSON=true",
                               "--set", "ExportedFields+=id", "-o", out.string()},
                              mztest::RunOptions().Merged());
    ASSERT_EQ(r.Status, 0) << r.Out;
    // Nine characters are exactly the first line: eight for {"id":1} and one for the line feed. A
    // second key or a leading bracket would break the match.
    EXPECT_EQ(mztest::ReadFile(out).substr(0, 9), "{\"id\":1}\n");
    // No --format is given here. The .json ending picks the format, as the error text that names
    // json shows.
    r = mztest::Mzexport({"--db", MZ_SAMPLE_DB, "--table", "customers", "-o", (mztest::TestDir() / "c.json").string(),
                          "--codepage", "1251"},
                         mztest::RunOptions().Merged());
    EXPECT_EQ(r.Status, 2) << r.Out;
    EXPECT_NE(r.Out.find("--codepage does not apply to --format json"), std::string::npos) << r.Out;
}
