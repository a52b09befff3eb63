// dBase III table: header, descriptors and records byte for byte, the column rules as
// tables, the record count while the file grows, stop and failure.
#include "mzexport/formats/dbfexport.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>

#include "mzexport/data/memdataset.h"
#include "mzexport/platform/formatting/codepage.h"
#include "mzexport/platform/formatting/formatsettings.h"
#include "xml_dbf_support.h"

using namespace mz;
using namespace xmldbf;

namespace {

// Checks the dBase III export byte for byte against expected files put together here from U16,
// U32, Header and Descriptor, which write the format's little-endian layout by hand. Fixture wires
// a dataset to the export, fixes the clock and logs the events; its Run executes the export and
// returns the file's bytes. Tests compare that result whole or cut one column out of it with
// Column, and OneColumn builds a table around a single field. The later tests cover code pages,
// stop and failure, the record count during the run, and the writer TDBF on its own.
std::string U16(unsigned V) { return std::string{static_cast<char>(V & 0xFF), static_cast<char>(V >> 8)}; }
std::string U32(unsigned V) { return U16(V & 0xFFFF) + U16(V >> 16); }

// Goes through unsigned char because a plain char may be signed, and a byte such as 0xC1 would
// then spread ones over the higher bits. With at(), a file that is too short throws instead of
// giving garbage.
unsigned ReadU32(const std::string& S, std::size_t At) {
    auto b = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(S.at(At + i))); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}
unsigned ReadU16(const std::string& S, std::size_t At) {
    return static_cast<unsigned>(static_cast<unsigned char>(S.at(At))) |
           static_cast<unsigned>(static_cast<unsigned char>(S.at(At + 1))) << 8;
}

// The fields before the zeros take 1 + 3 + 4 + 2 + 2 = 12 bytes, so 17 zeros put the language
// driver at offset 29, and two more bytes make 32. HeaderLen covers this block, 32 bytes per
// column and one end byte: 32 + 5 * 32 + 1 = 193 for Orders. RecordLen includes the flag byte
// before each record: 1 + 55 = 56.
std::string Header(int Year, int Month, int Day, unsigned Count, unsigned HeaderLen, unsigned RecordLen,
                   unsigned char Ldid = 0x03) {
    std::string h;
    h += '\x03';
    // One byte holds the years since 1900, so it wraps after 2155: 2156 gives 0.
    h += static_cast<char>(Year - 1900);
    h += static_cast<char>(Month);
    h += static_cast<char>(Day);
    h += U32(Count) + U16(HeaderLen) + U16(RecordLen);
    h += std::string(17, '\0');
    h += static_cast<char>(Ldid);
    h += std::string(2, '\0');
    return h;
}

// Builds the 32 bytes of one column. Name may have at most 11 bytes, since 11 - Name.size() is
// unsigned and would wrap to a huge length. Offset counts from the first column, without the flag
// byte.
std::string Descriptor(const std::string& Name, char Type, unsigned Offset, unsigned Width, unsigned Decimals = 0) {
    std::string d = Name + std::string(11 - Name.size(), '\0');
    d += Type;
    d += U32(Offset);
    d += static_cast<char>(Width);
    d += static_cast<char>(Decimals);
    d += std::string(14, '\0');
    return d;
}

// NAME (string 20), QTY (integer), PRICE (float), PAID (Boolean), DUE (date).
std::unique_ptr<TMemoryDataSet> Orders() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("NAME", TFieldType::ftString, 20);
    ds->AddFieldDef("QTY", TFieldType::ftInteger);
    ds->AddFieldDef("PRICE", TFieldType::ftFloat);
    ds->AddFieldDef("PAID", TFieldType::ftBoolean);
    ds->AddFieldDef("DUE", TFieldType::ftDate);
    ds->AppendRecord({std::string("Widget"), std::int64_t{42}, 3.14159, true, TDateTimeValue{EncodeDate(2024, 2, 29)}});
    // A record of nulls must still take its full 56 bytes, all blanks.
    ds->AppendRecord({std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}});
    ds->AppendRecord({std::string("A name longer than twenty"), std::int64_t{-7}, -0.5, false,
                      TDateTimeValue{EncodeDate(1899, 12, 30)}});
    ds->Open();
    return ds;
}

// Each offset is the sum of the widths before it: 20, 20 + 11 = 31, 31 + 15 = 46, 46 + 1 = 47.
const std::string OrdersColumns = Descriptor("NAME", 'C', 0, 20) + Descriptor("QTY", 'N', 20, 11) +
                                  Descriptor("PRICE", 'N', 31, 15, 4) + Descriptor("PAID", 'L', 46, 1) +
                                  Descriptor("DUE", 'D', 47, 8);
// Each record starts with a blank flag byte. Texts are padded on the right and numbers on the
// left, 3.14159 is rounded to four decimals and the long name is cut to 20 characters.
const std::string OrdersRecords = std::string(" Widget              ") + "         42" + "         3.1416" + "T" +
                                  "20240229" + " " + std::string(55, ' ') + " A name longer than t" + "         -7" +
                                  "        -0.5000" + "F" + "18991230";

struct Fixture {
    std::unique_ptr<TMemoryDataSet> Data;
    TMzDBFExport Export;
    fs::path File;
    std::vector<std::string> Events;

    // The handlers keep this, so a Fixture must stay where it was built. The fixed clock makes the
    // date in the header predictable.
    explicit Fixture(std::unique_ptr<TMemoryDataSet> D, const std::string& Name = "t.dbf")
        : Data(std::move(D)), File(TestDir() / Name) {
        Export.SetDataset(Data.get());
        Export.SetFileName(File.string());
        Export.Clock = [] { return EncodeDate(2024, 3, 5); };
        Export.OnBeginExport = [this](TObject*) { Events.push_back("begin"); };
        Export.OnEndExport = [this](TObject*) { Events.push_back("end"); };
        Export.OnStopExport = [this](TObject*) { Events.push_back("stop"); };
        Export.OnRecordExported = [this](TObject*, int N) { Events.push_back("record " + std::to_string(N)); };
    }
    std::string Run() {
        EXPECT_TRUE(Export.Execute());
        return ReadFile(File);
    }
};

// The bytes of one column of record Index.
std::string Column(const std::string& File, unsigned Index, unsigned Offset, unsigned Width) {
    // Both lengths come from the file's own header, so this works for any column layout. The + 1
    // below skips the flag byte: QTY of the second record of Orders is at 193 + 1 * 56 + 1 + 20 =
    // 270.
    unsigned headerLen = ReadU16(File, 8), recordLen = ReadU16(File, 10);
    return File.substr(headerLen + Index * recordLen + 1 + Offset, Width);
}

std::unique_ptr<TMemoryDataSet> OneColumn(TFieldType Type, std::vector<TMemValue> Values, int Size = 0) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("V", Type, Size);
    // A guard column: a value written too wide or too narrow would shift its "end".
    ds->AddFieldDef("AFTER", TFieldType::ftString, 3);
    for (auto& v : Values) ds->AppendRecord({v, std::string("end")});
    ds->Open();
    return ds;
}

}  // namespace

TEST(DbfLayout, HeaderDescriptorsAndRecords) {
    Fixture f(Orders());
    std::string file = f.Run();
    EXPECT_EQ(file, Header(2024, 3, 5, 3, 193, 56) + OrdersColumns + "\x0D" + OrdersRecords + "\x1A");
    // The number passed to OnRecordExported runs one ahead of the records: 2 after the first and 4
    // after the third.
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "record 2", "record 3", "record 4", "end"}));
}

TEST(DbfLayout, HeaderDate) {
    struct Case {
        int Year, Month, Day;
        unsigned char Byte1;
    };
    for (const Case& c :
         {Case{1999, 12, 31, 99}, Case{2000, 1, 1, 100}, Case{2156, 6, 15, 0}, Case{2024, 2, 29, 124}}) {
        Fixture f(Orders());
        // 0.75 adds 18 hours, which must not change the day.
        f.Export.Clock = [c] { return EncodeDate(c.Year, c.Month, c.Day) + 0.75; };
        std::string file = f.Run();
        EXPECT_EQ(static_cast<unsigned char>(file[1]), c.Byte1);
        EXPECT_EQ(file[2], c.Month);
        EXPECT_EQ(file[3], c.Day);
    }
    // Without a clock the header holds today's date.
    Fixture f(Orders());
    f.Export.Clock = nullptr;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string file = f.Run();
    // tm_year counts from 1900 as the header byte does, so only the wrap at 256 has to be applied.
    EXPECT_EQ(static_cast<unsigned char>(file[1]), (local.tm_year) % 256);
    EXPECT_EQ(file[2], local.tm_mon + 1);
}

TEST(DbfLayout, EmptyDataSet) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("NAME", TFieldType::ftString, 20);
    ds->AddFieldDef("QTY", TFieldType::ftInteger);
    ds->AddFieldDef("PRICE", TFieldType::ftFloat);
    ds->AddFieldDef("PAID", TFieldType::ftBoolean);
    ds->AddFieldDef("DUE", TFieldType::ftDate);
    ds->Open();
    Fixture f(std::move(ds));
    // 0x0D closes the descriptors and 0x1A ends the file, even with no record between them.
    EXPECT_EQ(f.Run(), Header(2024, 3, 5, 0, 193, 56) + OrdersColumns + "\x0D\x1A");
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "end"}));
}

TEST(DbfLayout, NoExportedField) {
    Fixture f(Orders());
    // A name that matches no field leaves no column to write: the header is 32 + 1 = 33 bytes, a
    // record would be the flag byte alone, and the count stays 0 although the three records are
    // still walked through.
    f.Export.ExportedFields()->Add("nothing");
    EXPECT_EQ(f.Run(), Header(2024, 3, 5, 0, 33, 1) + "\x0D\x1A");
    EXPECT_EQ(f.Events.size(), 5u);  // begin, three records, end
}

TEST(DbfLayout, BlobFieldsGetNoColumn) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftSmallint);
    ds->AddFieldDef("MEMO", TFieldType::ftMemo);
    ds->AddFieldDef("PIC", TFieldType::ftGraphic);
    ds->AppendRecord({std::int64_t{5}, std::string("long text"), std::string("\x89PNG")});
    ds->Open();
    Fixture f(std::move(ds));
    f.Export.ExportedFields()->Add("ID");
    f.Export.ExportedFields()->Add("MEMO");
    f.Export.ExportedFields()->Add("PIC");
    // The memo and the graphic are left out although they were asked for by name, so the header is
    // 32 + 32 + 1 = 65 bytes and a record 1 + 6 = 7.
    EXPECT_EQ(f.Run(), Header(2024, 3, 5, 1, 65, 7) + Descriptor("ID", 'N', 0, 6) + "\x0D" + "      5" + "\x1A");
}

TEST(DbfLayout, ColumnTypesAndWidths) {
    struct Case {
        TFieldType Type;
        int Size;
        char DbfType;
        unsigned Width, Decimals;
    };
    // String columns follow the field's size within 1 to 254, so 300 becomes 254 and 0 becomes 1.
    // Integer widths hold the longest value with its sign, such as the 11 characters of
    // "-2147483648". A time is text of 12 characters, enough for "07:05:03.250".
    const Case cases[] = {
        {TFieldType::ftString, 20, 'C', 20, 0},     {TFieldType::ftString, 300, 'C', 254, 0},
        {TFieldType::ftString, 0, 'C', 1, 0},       {TFieldType::ftFixedChar, 7, 'C', 7, 0},
        {TFieldType::ftWideString, 12, 'C', 12, 0}, {TFieldType::ftGuid, 0, 'C', 38, 0},
        {TFieldType::ftSmallint, 0, 'N', 6, 0},     {TFieldType::ftInteger, 0, 'N', 11, 0},
        {TFieldType::ftAutoInc, 0, 'N', 11, 0},     {TFieldType::ftWord, 0, 'N', 5, 0},
        {TFieldType::ftLargeint, 0, 'N', 20, 0},    {TFieldType::ftBoolean, 0, 'L', 1, 0},
        {TFieldType::ftFloat, 0, 'N', 15, 4},       {TFieldType::ftCurrency, 0, 'N', 15, 4},
        {TFieldType::ftBCD, 2, 'N', 15, 4},         {TFieldType::ftDate, 0, 'D', 8, 0},
        {TFieldType::ftDateTime, 0, 'D', 8, 0},     {TFieldType::ftTime, 0, 'C', 12, 0},
        {TFieldType::ftBytes, 16, 'C', 10, 0},
    };
    auto ds = std::make_unique<TMemoryDataSet>();
    int n = 0;
    for (const auto& c : cases) ds->AddFieldDef("F" + std::to_string(n++), c.Type, c.Size);
    ds->Open();
    Fixture f(std::move(ds));
    std::string file = f.Run();
    unsigned offset = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(file.substr(32 + 32 * i, 32),
                  Descriptor("F" + std::to_string(i), c.DbfType, offset, c.Width, c.Decimals))
            << "column " << i;
        offset += c.Width;
    }
    EXPECT_EQ(ReadU16(file, 10), offset + 1);
}

TEST(DbfLayout, ValuesOfEachType) {
    struct Case {
        TFieldType Type;
        int Size;
        TMemValue Value;
        std::string Bytes;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A floating-point column has 15 characters. 12345678901.23456 needs 11 for its digits and one
    // for the point, which leaves three decimals; -123456789012345 needs 16 and becomes asterisks.
    // The smallest integers are written as a subtraction because their positive part does not fit
    // the signed type.
    const Case cases[] = {
        {TFieldType::ftSmallint, 0, std::int64_t{-32768}, "-32768"},
        {TFieldType::ftInteger, 0, std::int64_t{42}, "         42"},
        {TFieldType::ftInteger, 0, std::int64_t{-2147483647 - 1}, "-2147483648"},
        {TFieldType::ftWord, 0, std::int64_t{65535}, "65535"},
        {TFieldType::ftLargeint, 0, std::int64_t{-9223372036854775807 - 1}, "-9223372036854775808"},
        {TFieldType::ftLargeint, 0, std::int64_t{12345678901234}, "      12345678901234"},
        {TFieldType::ftFloat, 0, 3.14159, "         3.1416"},
        {TFieldType::ftFloat, 0, 0.00005, "         0.0001"},
        {TFieldType::ftFloat, 0, -1234567.125, "  -1234567.1250"},
        {TFieldType::ftFloat, 0, 9999999999.9999, "9999999999.9999"},
        // Numbers that need the room lose decimals, never digits before the point...
        {TFieldType::ftFloat, 0, 12345678901.23456, "12345678901.235"},
        {TFieldType::ftFloat, 0, -1e10, "-10000000000.00"},
        {TFieldType::ftFloat, 0, 123456789012345.0, "123456789012345"},
        // ...and those that cannot fit at all are marked, in their own column only.
        {TFieldType::ftFloat, 0, 1234567890123456.0, "***************"},
        {TFieldType::ftFloat, 0, -123456789012345.0, "***************"},
        {TFieldType::ftFloat, 0, nan, "***************"},
        {TFieldType::ftFloat, 0, inf, "***************"},
        {TFieldType::ftCurrency, 0, Currency::FromRaw(123456), "        12.3456"},
        {TFieldType::ftCurrency, 0, 0.1 + 0.2, "         0.3000"},
        {TFieldType::ftBCD, 2, Currency::FromRaw(-5), "        -0.0005"},
        {TFieldType::ftBoolean, 0, true, "T"},
        {TFieldType::ftBoolean, 0, false, "F"},
        {TFieldType::ftDate, 0, TDateTimeValue{EncodeDate(1900, 2, 28)}, "19000228"},
        {TFieldType::ftDate, 0, TDateTimeValue{EncodeDate(1, 1, 1)}, "00010101"},
        {TFieldType::ftDateTime, 0, TDateTimeValue{EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 59, 999)}, "20241231"},
        {TFieldType::ftTime, 0, TDateTimeValue{EncodeTime(7, 5, 3, 250)}, "07:05:03.250"},
        {TFieldType::ftTime, 0, TDateTimeValue{EncodeTime(7, 5, 3, 0)}, "07:05:03    "},
        {TFieldType::ftString, 5, std::string("ab"), "ab   "},
        {TFieldType::ftString, 5, std::string("abcdefgh"), "abcde"},
        {TFieldType::ftString, 5, std::string(""), "     "},
        {TFieldType::ftString, 5, std::string("  x"), "  x  "},
    };
    for (const auto& c : cases) {
        // The expected bytes also give the column's width, so each must be written out in full
        // with its padding.
        unsigned width = static_cast<unsigned>(c.Bytes.size());
        Fixture f(OneColumn(c.Type, {c.Value}, c.Size));
        std::string file = f.Run();
        EXPECT_EQ(Column(file, 0, 0, width), c.Bytes) << c.Bytes;
        EXPECT_EQ(Column(file, 0, width, 3), "end") << c.Bytes;
        EXPECT_EQ(file.size(), ReadU16(file, 8) + ReadU16(file, 10) + 1u);
    }
}

TEST(DbfLayout, NullsAreBlank) {
    for (TFieldType t : {TFieldType::ftString, TFieldType::ftSmallint, TFieldType::ftInteger, TFieldType::ftLargeint,
                         TFieldType::ftFloat, TFieldType::ftCurrency, TFieldType::ftBCD, TFieldType::ftBoolean,
                         TFieldType::ftDate, TFieldType::ftDateTime, TFieldType::ftTime}) {
        Fixture f(OneColumn(t, {std::monostate{}}, 4));
        std::string file = f.Run();
        unsigned width = ReadU16(file, 10) - 1 - 3;
        EXPECT_EQ(Column(file, 0, 0, width), std::string(width, ' ')) << FieldTypeName(t);
        EXPECT_EQ(Column(file, 0, width, 3), "end");
    }
}

TEST(DbfLayout, NumbersUseAPointWhateverTheSettingsSay) {
    TFormatSettings& shared = DefaultFormatSettings();
    // A copy, because shared is a reference to the settings the whole process uses; the last line
    // of the test puts them back for the tests that follow.
    const TFormatSettings saved = shared;
    shared.DecimalSeparator = ',';
    shared.ThousandSeparator = '.';
    std::vector<char> seen;
    {
        Fixture f(OneColumn(TFieldType::ftFloat, {1234.5, -0.25}));
        f.Export.OnRecordExported = [&](TObject*, int) { seen.push_back(DefaultFormatSettings().DecimalSeparator); };
        std::string file = f.Run();
        EXPECT_EQ(Column(file, 0, 0, 15), "      1234.5000");
        EXPECT_EQ(Column(file, 1, 0, 15), "        -0.2500");
    }
    EXPECT_EQ(seen, (std::vector<char>{',', ','}));  // never switched, not even during the loop
    EXPECT_EQ(shared.DecimalSeparator, ',');
    shared = saved;
}

TEST(DbfLayout, ColumnNames) {
    struct Case {
        std::vector<std::string> In, Out;
    };
    // Names are cut to 10 bytes and a duplicate gets _1, _2 and so on, its stem shortened to make
    // room: CUSTOMERNU is taken, so CustomerNuance becomes CUSTOMER_1. A name that a later column
    // has by itself is left to it, so ABCDEFGHIJ2 skips ABCDEFGH_1 and takes ABCDEFGH_2. An empty
    // name becomes FIELD. The literal for Straße is split because its "e" would be read as another
    // hex digit after \x9F.
    const Case cases[] = {
        {{"CustomerNumber"}, {"CUSTOMERNU"}},
        {{"qty", "Qty_2"}, {"QTY", "QTY_2"}},
        {{"CustomerNumber", "CustomerName", "CustomerNuance"}, {"CUSTOMERNU", "CUSTOMERNA", "CUSTOMER_1"}},
        {{"ABCDEFGHIJ1", "ABCDEFGHIJ2", "ABCDEFGH_1"}, {"ABCDEFGHIJ", "ABCDEFGH_2", "ABCDEFGH_1"}},
        {{"a", "A"}, {"A", "A_1"}},
        {{"x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x"},
         {"X", "X_1", "X_2", "X_3", "X_4", "X_5", "X_6", "X_7", "X_8", "X_9", "X_10"}},
        {{"", "FIELD"}, {"FIELD", "FIELD_1"}},
        {{"Stra\xC3\x9F"
          "e"},
         {"STRA\xDF"
          "E"}},  // cp1252; only a-z are upper-cased
        {{"\xC3\xA9t\xC3\xA9_long_name"}, {"\xE9T\xE9_LONG_N"}},
    };
    for (const auto& c : cases) EXPECT_EQ(DBFColumnNames(c.In, 1252), c.Out) << c.In[0];
    // In a double-byte code page a name is never cut inside a character.
    EXPECT_EQ(DBFColumnNames({"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x90\x8D\xE5\x89\x8D"}, 932),
              (std::vector<std::string>{"\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x96\xBC"}));  // 日本語の名 (10 bytes)
    // One byte for A and two for each other character: a fifth of those would make 11, so the name
    // ends at 9 bytes.
    EXPECT_EQ(DBFColumnNames({"a\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x90\x8D"}, 932),
              (std::vector<std::string>{"A\x93\xFA\x96\x7B\x8C\xEA\x82\xCC"}));  // A日本語の (9 bytes)
}

TEST(DbfLayout, TextInTheTablesCodePage) {
    // The first block depends on this: with UTF-8 as the system's code page the table is written
    // in Windows-1252, whose driver byte is 0x03.
    ASSERT_EQ(SystemCodePage(), CP_UTF8);
    {
        Fixture f(OneColumn(TFieldType::ftString, {std::string("M\xC3\xBCller \xE2\x82\xAC \xCE\xA9")}, 12));
        std::string file = f.Run();
        EXPECT_EQ(static_cast<unsigned char>(file[29]), 0x03);
        EXPECT_EQ(Column(file, 0, 0, 12), "M\xFCller \x80 ?  ");  // Ω is not in Windows-1252
    }
    // The destructor runs on each way out, so later tests get UTF-8 back even if an exception or a
    // failed assertion ends this one early.
    struct Restore {
        ~Restore() { SetSystemCodePage(CP_UTF8); }
    } restore;
    SetSystemCodePage(1251);
    {
        Fixture f(OneColumn(TFieldType::ftString, {std::string("\xD0\x9C\xD0\xB8\xD1\x80")}, 4));  // Мир
        std::string file = f.Run();
        EXPECT_EQ(static_cast<unsigned char>(file[29]), 0xC9);
        EXPECT_EQ(Column(file, 0, 0, 4), "\xCC\xE8\xF0 ");
    }
    SetSystemCodePage(932);
    {
        // 日本語 is six bytes in Shift-JIS: a column of five holds two characters.
        Fixture f(OneColumn(TFieldType::ftString, {std::string("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E")}, 5));
        std::string file = f.Run();
        EXPECT_EQ(static_cast<unsigned char>(file[29]), 0x7B);
        EXPECT_EQ(Column(file, 0, 0, 5), "\x93\xFA\x96\x7B ");
    }
    // The text is still converted to this code page; only the driver byte stays 0.
    SetSystemCodePage(28591);  // ISO-8859-1: no language driver
    {
        Fixture f(OneColumn(TFieldType::ftString, {std::string("\xC3\xA9")}, 1));
        std::string file = f.Run();
        EXPECT_EQ(static_cast<unsigned char>(file[29]), 0);
        EXPECT_EQ(Column(file, 0, 0, 1), "\xE9");
    }
    SetSystemCodePage(99999);
    {
        Fixture f(OneColumn(TFieldType::ftString, {std::string("x")}, 1));
        // An existing file shows that the code page is checked before the output is opened: its
        // content survives.
        WriteFile(f.File, "precious");
        EXPECT_THROW(f.Export.Execute(), EConvertError);
        EXPECT_EQ(ReadFile(f.File), "precious");
        EXPECT_EQ(f.Events, (std::vector<std::string>{"begin"}));
    }
}

TEST(DbfLayout, TheComponentsCodePageNamesTheDriverAndCountsTheValuesThatLostCharacters) {
    ASSERT_EQ(SystemCodePage(), CP_UTF8);
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("\xD0\x98\xD0\xBC\xD1\x8F", TFieldType::ftString, 6);  // Имя
    ds->AddFieldDef("N", TFieldType::ftInteger);
    ds->AppendRecord({std::string("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"), std::int64_t{1}});  // Иван
    ds->AppendRecord({std::string("\xC5\x81ukasz"), std::int64_t{2}});                     // Łukasz
    ds->AppendRecord({std::string("abcdef\xC3\xAB"), std::int64_t{3}});                    // the lost ë is cut away
    ds->Open();
    Fixture f(std::move(ds));
    f.Export.SetCodePage(1251);
    std::string file = f.Run();
    EXPECT_EQ(static_cast<unsigned char>(file[29]), 0xC9);
    // The length 4 is given because the constructor would otherwise stop at the zero byte, which
    // shows that the name ends after three letters.
    EXPECT_EQ(file.substr(32, 4), std::string("\xC8\xEC\xFF\0", 4));  // only a-z are upper-cased
    EXPECT_EQ(Column(file, 0, 0, 6), "\xC8\xE2\xE0\xED  ");
    EXPECT_EQ(Column(file, 1, 0, 6), "?ukasz");
    EXPECT_EQ(Column(file, 2, 0, 6), "abcdef");
    // Only the second record counts: its first letter became "?", while the third lost nothing
    // that the column had room for.
    EXPECT_EQ(f.Export.LostValueCount(), 1);
    EXPECT_EQ(SystemCodePage(), CP_UTF8);

    // In Windows-1252 the column name and Иван lose theirs as well; each run counts afresh.
    f.Export.SetCodePage(1252);
    file = f.Run();
    EXPECT_EQ(static_cast<unsigned char>(file[29]), 0x03);
    EXPECT_EQ(file.substr(32, 4), std::string("???\0", 4));
    // One column name and two texts make 3; a count carried over from the first run would make it
    // 4.
    EXPECT_EQ(f.Export.LostValueCount(), 3);
}

TEST(DbfLayout, ACodePageTheTableCannotHoldIsRefusedBeforeTheFile) {
    const std::pair<int, const char*> cases[] = {
        {1234, "Unknown code page 1234"},
        {65001, "Code page 65001 (UTF-8) cannot be used for a dBase table, which holds single- or double-byte text"},
        {1201, "Code page 1201 (UTF-16BE) cannot be used for a dBase table"},
    };
    for (const auto& [cp, message] : cases) {
        Fixture f(OneColumn(TFieldType::ftString, {std::string("x")}, 1));
        WriteFile(f.File, "precious");
        f.Export.SetCodePage(cp);
        try {
            f.Export.Execute();
            ADD_FAILURE() << cp << " was accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message().substr(0, std::string(message).size()), message);
        }
        EXPECT_EQ(ReadFile(f.File), "precious");
        EXPECT_EQ(f.Events, (std::vector<std::string>{"begin"})) << cp;
    }
}

TEST(DbfLayout, LanguageDrivers) {
    // A driver byte of 0 means that the code page has none, as for 65001.
    const std::pair<int, int> cases[] = {{1252, 0x03}, {437, 0x01},  {850, 0x02}, {1250, 0xC8}, {1251, 0xC9},
                                         {1253, 0xCB}, {1254, 0xCA}, {866, 0x65}, {932, 0x7B},  {65001, 0}};
    for (auto [cp, ld] : cases) EXPECT_EQ(DBFLanguageDriver(cp), ld) << cp;
    EXPECT_EQ(SpreadsheetCodePage(), 1252);
}

TEST(DbfLayout, StopAfterTheThirdRecord) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("N", TFieldType::ftInteger);
    for (int i = 1; i <= 6; ++i) ds->AppendRecord({std::int64_t{i}});
    ds->Open();
    Fixture f(std::move(ds));
    f.Export.OnRecordExported = [&](TObject*, int N) {
        f.Events.push_back("record " + std::to_string(N));
        if (N == 4) f.Export.Stop();
    };
    std::string file = f.Run();
    EXPECT_EQ(ReadU32(file, 4), 3u);
    // A stopped table has a correct count and complete records but no end byte 0x1A.
    EXPECT_EQ(file, Header(2024, 3, 5, 3, 65, 12) + Descriptor("N", 'N', 0, 11) + "\x0D" + "           1" +
                        "           2" + "           3");
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "record 2", "record 3", "record 4", "stop"}));

    f.Events.clear();
    f.Export.OnRecordExported = nullptr;
    // The same component runs again from the first record and replaces the stopped file.
    file = f.Run();
    EXPECT_EQ(ReadU32(file, 4), 6u);
    EXPECT_EQ(file.back(), '\x1A');
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "end"}));
}

TEST(DbfLayout, TheFileIsAValidTableAfterEveryRecord) {
    // Enough records for several blocks: the count in the file always equals the
    // complete records that are in it, never more.
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("N", TFieldType::ftInteger);
    ds->AddFieldDef("S", TFieldType::ftString, 40);
    const int total = 20000;
    for (int i = 1; i <= total; ++i) ds->AppendRecord({std::int64_t{i}, std::string("text ") + std::to_string(i)});
    ds->Open();
    Fixture f(std::move(ds));
    // 32 bytes of header, two descriptors and the end byte make 97; a record is 1 + 11 + 40 = 52.
    const unsigned headerLen = 32 * 3 + 1, recordLen = 52;
    int checks = 0, grew = 0;
    unsigned last = 0;
    f.Export.OnRecordExported = [&](TObject*, int) {
        std::string head(32, '\0');
        // A second handle sees just what has reached the file, not what the export still buffers.
        std::ifstream in(f.File, std::ios::binary);
        in.read(head.data(), 32);
        ASSERT_EQ(in.gcount(), 32);
        unsigned count = ReadU32(head, 4);
        auto size = fs::file_size(f.File);
        // Bytes beyond the counted records are allowed, but a count beyond the bytes is not. As
        // checks is raised only at the end of the handler, the record just finished is number
        // checks + 1.
        ASSERT_GE(size, headerLen + std::uintmax_t{count} * recordLen);
        ASSERT_LE(count, static_cast<unsigned>(checks + 1));
        if (count != last) ++grew;
        last = count;
        ++checks;
    };
    std::string file = f.Run();
    // A failed ASSERT in the handler only leaves the handler, before checks is raised, so the full
    // total also shows that none failed.
    EXPECT_EQ(checks, total);
    // Shows that the count in the file is updated on the way and not only at the end.
    EXPECT_GE(grew, 3);
    EXPECT_EQ(ReadU32(file, 4), static_cast<unsigned>(total));
    EXPECT_EQ(file.size(), headerLen + std::size_t{total} * recordLen + 1);
}

TEST(DbfWriter, RecordCountAfterEveryRecord) {
    auto path = TestDir() / "writer.dbf";
    TDBF dbf(path.string());
    TDBFFieldDescriptor a, b;
    std::memcpy(a.Name.data(), "A", 1);
    a.FieldType = 'N';
    a.Width = 3;
    std::memcpy(b.Name.data(), "B", 1);
    b.FieldType = 'L';
    b.Offset = 3;
    b.Width = 1;
    dbf.AddFieldDef(a);
    dbf.AddFieldDef(b);
    dbf.SetDate(2001, 2, 3);
    dbf.CreateDBF();
    // CreateDBF alone already leaves a readable header with a count of 0. No language driver was
    // set, so its byte is 0 here.
    EXPECT_EQ(ReadFile(path),
              Header(2001, 2, 3, 0, 97, 5, 0) + Descriptor("A", 'N', 0, 3) + Descriptor("B", 'L', 3, 1) + "\x0D");
    std::string records;
    const char* numbers[] = {"1", "22", "333", "4444", ""};
    const char* logical[] = {"True", "false", "T", "f", "?"};
    // "4444" is too wide for three characters and becomes asterisks, an empty number stays blank,
    // and so does a logical text that is neither true nor false.
    const char* written[] = {"  1T", " 22F", "333T", "***F", "    "};
    for (unsigned n = 1; n <= 5; ++n) {
        dbf.WriteData(0, numbers[n - 1]);
        EXPECT_EQ(dbf.RecordCount(), n - 1);  // the record is complete with its last column
        dbf.WriteData(1, logical[n - 1]);
        EXPECT_EQ(dbf.RecordCount(), n);
        dbf.Flush();
        std::string file = ReadFile(path);
        EXPECT_EQ(ReadU32(file, 4), n);
        records += std::string(" ") + written[n - 1];
        EXPECT_EQ(file.substr(97), records);
    }
    // A record cut short (a column not written) never reaches the file.
    dbf.WriteData(0, "1");
    dbf.Close();
    std::string file = ReadFile(path);
    EXPECT_EQ(ReadU32(file, 4), 5u);
    // Close adds no end byte of its own: what follows the header is exactly the five complete
    // records.
    EXPECT_EQ(file.substr(97), records);
    EXPECT_THROW(TDBF(path.string()).WriteData(1, "x"), Exception);
}

TEST(DbfLayout, AValueThatCannotBeReadFailsTheExportAndKeepsAValidTable) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("N", TFieldType::ftInteger);
    ds->AppendRecord({std::int64_t{1}});
    ds->AppendRecord({std::int64_t{2}});
    ds->AppendRecord({std::int64_t{1} << 40});  // beyond an integer field's range
    ds->AppendRecord({std::int64_t{4}});
    ds->Open();
    Fixture f(std::move(ds));
    EXPECT_THROW(f.Export.Execute(), EConvertError);
    std::string file = ReadFile(f.File);
    // The third record fails before any of its bytes reach the file, so the two before it stay
    // counted and complete, without an end byte. Neither "end" nor "stop" is logged after the
    // error.
    EXPECT_EQ(file,
              Header(2024, 3, 5, 2, 65, 12) + Descriptor("N", 'N', 0, 11) + "\x0D" + "           1" + "           2");
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "record 2", "record 3"}));
}

TEST(DbfLayout, TooWideForTheHeaderIsAnError) {
    auto ds = std::make_unique<TMemoryDataSet>();
    // 259 columns of 254 and the flag byte are 259 * 254 + 1 = 65787 bytes, over the 65535 that a
    // 16-bit length can hold. The header alone, 32 + 259 * 32 + 1 = 8321, would fit.
    for (int i = 0; i < 259; ++i) ds->AddFieldDef("F" + std::to_string(i), TFieldType::ftString, 254);
    ds->Open();
    Fixture f(std::move(ds));
    try {
        f.Export.Execute();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "The dBase table cannot hold 259 columns of 65787 bytes per record: header and record "
                  "are at most 65535 bytes long");
    }
}

TEST(DbfLayout, PublishedProperties) {
    TMzDBFExport x;
    std::vector<std::string> names;
    for (const auto& p : x.PublishedProperties().Properties()) names.push_back(p.Name);
    // The order counts as well: a property added or moved changes this list.
    EXPECT_EQ(names, (std::vector<std::string>{"About", "ExportedFields", "GoToFirstRecord", "PrintFile", "FileName",
                                               "Dataset", "ShowFile", "CodePage", "OnRecordExported", "OnBeginExport",
                                               "OnEndExport", "OnStopExport", "OnGetExportText"}));
    SetPropertyByPath(x, "ShowFile", "True");
    SetPropertyByPath(x, "GoToFirstRecord", "False");
    SetPropertyByPath(x, "CodePage", "866");
    EXPECT_TRUE(x.ShowFile());
    EXPECT_FALSE(x.GoToFirstRecord());
    EXPECT_EQ(x.CodePage(), 866);
}

TEST(DbfLayout, AFullDiskIsAnError) {
    // /dev/full is a Linux device on which each write fails for lack of space; systems without it
    // skip the test.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Fixture f(Orders());
    f.Export.SetFileName("/dev/full");
    try {
        f.Export.Execute();
        ADD_FAILURE() << "no exception";
    } catch (const EWriteError& e) {
        EXPECT_NE(e.Message().find("/dev/full"), std::string::npos) << e.Message();
    }
    // A write error may surface late, when buffered bytes are flushed, but it has to come before
    // the end event.
    EXPECT_EQ(std::count(f.Events.begin(), f.Events.end(), "end"), 0);
}
