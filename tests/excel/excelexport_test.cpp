// The Excel export: records, their order and numbering, cells, widths, stop and limits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "biffread.h"
#include "mzexport/data/memdataset.h"
#include "mzexport/excel/excelexport.h"
#include "mzexport/platform/formatting/codepage.h"
#include "support/files.h"

using namespace mz;
using namespace biffread;
namespace fs = std::filesystem;

namespace {

// Hex digits of the bytes of S, blank-separated.
std::string A(const std::string& S) {
    static const char* digits = "0123456789ABCDEF";
    std::string h;
    // A blank goes before each byte, the first included, so a result can be appended to hex text
    // that is already there.
    for (unsigned char c : S) {
        h += ' ';
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

// Drops the leading blank. Bytes must not be empty, as there would be no blank to drop and substr
// would throw.
std::string Hex(const std::string& Bytes) { return A(Bytes).substr(1); }

TDateTime Date(int y, int m, int d) { return EncodeDate(y, m, d); }

// One export ready to run, with its data, its format settings and a log of its events. FS and Data
// stand before Export because Export holds pointers to them and must be destroyed first. The
// handlers capture this, so a Sheet has to stay at its address; where several are kept in a
// vector, they are held by pointer.
struct Sheet {
    TFormatSettings FS = TFormatSettings::CLocale();
    std::unique_ptr<TMemoryDataSet> Data;
    TMzExcelExport Export;
    fs::path File;
    std::vector<std::string> Events;

    Sheet(std::unique_ptr<TMemoryDataSet> d, const std::string& name)
        : Data(std::move(d)), File(mztest::TestDir() / name) {
        // The C locale replaces the settings of the machine, so the expected texts do not depend
        // on where the test runs.
        Export.SetFormatSettings(&FS);
        Export.Formats()->ResetFormats();
        Export.SetDataset(Data.get());
        Export.SetFileName(File.string());
        // The handlers record the order of events. A test that sets one of them itself replaces
        // the logging for that event.
        Export.OnBeginExport = [this](TObject*) { Events.push_back("begin"); };
        Export.OnEndExport = [this](TObject*) { Events.push_back("end"); };
        Export.OnStopExport = [this](TObject*) { Events.push_back("stop"); };
        Export.OnRecordExported = [this](TObject*, int n) { Events.push_back("exported " + std::to_string(n)); };
    }
    // Runs the export again at each call and reads the file afterwards, so two calls mean two runs
    // and two sets of events.
    std::string Bytes() {
        EXPECT_TRUE(Export.Execute());
        return mztest::ReadFile(File);
    }
    std::vector<Record> Run() { return Parse(Bytes()); }
};

// Takes the texts in file order. The position in the result is the number by which an XF record
// refers to the format.
std::vector<std::string> FormatTexts(const std::vector<Record>& rs) {
    std::vector<std::string> t;
    for (const auto& r : Only(rs, 0x001E)) t.push_back(Counted(r));
    return t;
}

// Each XF as (font, format).
std::vector<std::pair<int, int>> XFs(const std::vector<Record>& rs) {
    std::vector<std::pair<int, int>> x;
    for (const auto& r : Only(rs, 0x0043)) {
        EXPECT_EQ(r.Data.size(), 4u);
        EXPECT_EQ(U8(r.Data, 2) & 0xC0, 0x40);
        // The format number is in the low six bits of the third byte, below the bits checked
        // above. The data 02 00 49 00 gives font 2 and format 9.
        x.emplace_back(U8(r.Data, 0), U8(r.Data, 2) & 0x3F);
    }
    return x;
}

std::vector<std::pair<int, int>> ColWidths(const std::vector<Record>& rs) {
    std::vector<std::pair<int, int>> w;
    for (const auto& r : Only(rs, 0x0024)) {
        // First and last column must be equal: the export writes a separate record for a column
        // and no ranges. The width follows in 256ths of a character.
        EXPECT_EQ(U8(r.Data, 0), U8(r.Data, 1));
        w.emplace_back(U8(r.Data, 0), U16(r.Data, 2));
    }
    return w;
}

// Covers a column of integers, texts, floats and dates, in this order. The tests refer to the
// columns by number: ID is 0, NAME 1, PRICE 2 and DAY 3.
std::unique_ptr<TMemoryDataSet> Shop() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 20);
    ds->AddFieldDef("PRICE", TFieldType::ftFloat);
    ds->AddFieldDef("DAY", TFieldType::ftDate);
    ds->AppendRecord({std::int64_t{1}, std::string("Ann"), 1234.5, TDateTimeValue{Date(2000, 2, 29)}});
    ds->AppendRecord({std::int64_t{2}, std::string("Bob"), 0.25, TDateTimeValue{Date(1999, 12, 31)}});
    ds->Open();
    return ds;
}

// An empty list gives an open data set without records, which the tests of fonts and page texts
// use.
std::unique_ptr<TMemoryDataSet> OneInteger(std::vector<TMemValue> values) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    for (auto& v : values) ds->AppendRecord({v});
    ds->Open();
    return ds;
}

}  // namespace

TEST(ExcelExport, WholeFileByteForByte) {
    Sheet s(OneInteger({std::int64_t{7}}), "whole.xls");
    // The length 0A covers two bytes of height, two of style, the count and five letters. C8 is
    // 200 twentieths of a point, so 10 points; the bold font differs by the 01 in its style.
    const std::string font = "31 00 0A 00 C8 00 00 00 05" + A("Arial");
    const std::string bold = "31 00 0A 00 C8 00 01 00 05" + A("Arial");
    // A record's length counts the bytes after its four-byte header. FOOTER has 0E, one count byte
    // and 13 characters. The XF records pair a font with a format: XF 0 is for text, XF 1 for
    // captions with the bold font 2, and XF 2 to 7 take the six standard formats in order. The
    // integer 7 therefore carries XF 2, written 42.
    std::string expected =
        "09 00 04 00 00 00 10 00"                        // BOF (BIFF2)
        " 42 00 02 00 E4 04"                             // CODEPAGE 1252
        " 00 02 0A 00 00 00 04 00 00 00 0E 00 00 00 " +  // DIMENSIONS
        font +
        " " + font + " " + bold +                           // fonts 0, 1, 2
        " 15 00 0E 00 0D" + A("Page &P of &N") +            // FOOTER
        " 1E 00 08 00 07" + A("General") +                  // FORMAT 0
        " 1E 00 0A 00 09" + A("#,###,##0") +                // 1 integer
        " 1E 00 0D 00 0C" + A("#,###,##0.00") +             // 2 float
        " 1E 00 0B 00 0A" + A("yyyy-mm-dd") +               // 3 date
        " 1E 00 06 00 05" + A("hh:mm") +                    // 4 time
        " 1E 00 11 00 10" + A("yyyy-mm-dd hh:mm") +         // 5 date-time
        " 1E 00 07 00 06" + A("00.00$") +                   // 6 currency
        " 43 00 04 00 01 00 40 00 43 00 04 00 02 00 40 00"  // XF 0, 1
        " 43 00 04 00 01 00 41 00 43 00 04 00 01 00 42 00"  // XF 2, 3
        " 43 00 04 00 01 00 43 00 43 00 04 00 01 00 44 00"  // XF 4, 5
        " 43 00 04 00 01 00 45 00 43 00 04 00 01 00 46 00"  // XF 6, 7
        " 04 00 0A 00 00 00 00 00 41 00 00 02" +
        A("ID") +                                  // caption, XF 1
        " 02 00 09 00 01 00 00 00 42 00 00 07 00"  // INTEGER 7, XF 2
        " 24 00 04 00 00 00 00 0C"                 // COLWIDTH 3072
        " 0A 00 00 00";                            // EOF
    EXPECT_EQ(Hex(s.Bytes()), expected);
    EXPECT_EQ(s.Events, (std::vector<std::string>{"begin", "exported 1", "end"}));
}

TEST(ExcelExport, FormatAndXFNumbering) {
    const std::vector<std::string> standard = {"#,###,##0", "#,###,##0.00",     "yyyy-mm-dd",
                                               "hh:mm",     "yyyy-mm-dd hh:mm", "00.00$"};
    // Builds the expected FORMAT list: General as number 0, the user formats from 1, the six
    // standard formats after them and, with a caption colour, its format last. Each user format
    // therefore moves the standard ones up by one.
    auto with = [&](std::vector<std::string> user, std::vector<std::string> extra = {}) {
        std::vector<std::string> f = {"General"};
        f.insert(f.end(), user.begin(), user.end());
        f.insert(f.end(), standard.begin(), standard.end());
        f.insert(f.end(), extra.begin(), extra.end());
        return f;
    };
    using XFList = std::vector<std::pair<int, int>>;
    struct Case {
        const char* Name;
        std::vector<std::string> UserFormats;
        std::vector<std::string> Exported;
        TExcelColor Colour;
        std::vector<std::string> Formats;
        XFList XF;
        // The XF numbers expected in the cells. A PriceXF of -1 says that PRICE is not exported.
        int CaptionXF, IdXF, PriceXF, DayXF;
    };
    // After XF 0 and 1 come the exported fields that have a user format, in field order, then the
    // six standard formats, then the coloured caption. With one format for PRICE, that field gets
    // XF 2 and the standard ones start at 3, so ID as an integer has 3 and DAY as a date 5. A
    // format for a field that is not exported is still written as FORMAT but gets no XF. Names
    // match with blanks and case aside, and the slashes of DAY's format come out as hyphens.
    const Case cases[] = {
        {"no user formats",
         {},
         {},
         TExcelColor::eclDefault,
         with({}),
         {{1, 0}, {2, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}},
         1,
         2,
         3,
         4},
        {"one user format",
         {" price = #,##0.00 "},
         {},
         TExcelColor::eclDefault,
         with({"#,##0.00"}),
         {{1, 0}, {2, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}},
         1,
         3,
         2,
         5},
        {"user format of a field not exported",
         {"PRICE=0.0"},
         {"ID", "NAME", "DAY"},
         TExcelColor::eclDefault,
         with({"0.0"}),
         {{1, 0}, {2, 0}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}},
         1,
         2,
         -1,
         4},
        {"caption colour",
         {},
         {},
         TExcelColor::eclRed,
         with({}, {"[Red]General"}),
         {{1, 0}, {2, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 7}},
         8,
         2,
         3,
         4},
        {"the last line for a field wins; lines without a field do not count",
         {"PRICE=0.0", "nothing", "NOSUCH=0", "DAY=dd/mm/yyyy", "PRICE=0.000"},
         {},
         TExcelColor::eclDefault,
         with({"0.0", "dd-mm-yyyy", "0.000"}),
         {{1, 0}, {2, 0}, {1, 3}, {1, 2}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}},
         1,
         4,
         2,
         3},
        {"user formats and colour",
         {"ID=0"},
         {},
         TExcelColor::eclBlue,
         with({"0"}, {"[Blue]General"}),
         {{1, 0}, {2, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 8}},
         9,
         2,
         4,
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new export for each case, so that formats, fields and colours of the case before do
        // not carry over.
        Sheet s(Shop(), "numbering.xls");
        for (const auto& l : c.UserFormats) s.Export.UserFormats()->Add(l);
        for (const auto& l : c.Exported) s.Export.ExportedFields()->Add(l);
        s.Export.ExcelOptions()->SetRowHeaderFontColor(c.Colour);
        auto rs = s.Run();
        EXPECT_EQ(FormatTexts(rs), c.Formats);
        EXPECT_EQ(XFs(rs), c.XF);
        auto cells = Cells(rs);
        // Without PRICE the columns are ID, NAME and DAY, and column 2 is DAY. The -1 matches no
        // column, so such a cell falls through to DayXF.
        int priceCol = c.PriceXF < 0 ? -1 : 2;
        for (const Cell& cell : cells) {
            int expected = cell.Row == 0          ? c.CaptionXF
                           : cell.Col == 0        ? c.IdXF
                           : cell.Col == 1        ? 0
                           : cell.Col == priceCol ? c.PriceXF
                                                  : c.DayXF;
            EXPECT_EQ(cell.XF, expected) << "row " << cell.Row << " column " << cell.Col;
        }
        // Three rows, the captions and two records, with three or four columns.
        EXPECT_EQ(cells.size(), 3u * (c.PriceXF < 0 ? 3 : 4));
    }
}

TEST(ExcelExport, CellRecordByFieldTypeAndValue) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("I", TFieldType::ftInteger);
    ds->AddFieldDef("S", TFieldType::ftSmallint);
    ds->AddFieldDef("F", TFieldType::ftFloat);
    ds->AddFieldDef("C", TFieldType::ftCurrency);
    ds->AddFieldDef("D", TFieldType::ftDate);
    ds->AddFieldDef("T", TFieldType::ftTime);
    ds->AddFieldDef("DT", TFieldType::ftDateTime);
    ds->AddFieldDef("B", TFieldType::ftBoolean);
    ds->AddFieldDef("TXT", TFieldType::ftString, 10);
    ds->AddFieldDef("L", TFieldType::ftLargeint);
    ds->AddFieldDef("M", TFieldType::ftMemo);
    const TDateTime t = EncodeTime(23, 59, 59, 0), dt = Date(2024, 5, 17) + EncodeTime(14, 32, 5, 0);
    // The first record has ordinary values and 65535, the largest number an INTEGER record can
    // hold. The second steps past it with 65536 and has zeros and empty texts, the third is null
    // but for its -1, and the fourth mixes a null with small values.
    ds->AppendRecord({std::int64_t{65535}, std::int64_t{-3}, 1.5, Currency::FromDouble(2.25),
                      TDateTimeValue{Date(2000, 2, 29)}, TDateTimeValue{t}, TDateTimeValue{dt}, true,
                      std::string(" padded "), std::int64_t{5000000000}, std::string("memo text")});
    ds->AppendRecord({std::int64_t{65536}, std::int64_t{0}, -0.5, Currency::FromDouble(-1), TDateTimeValue{0.0},
                      TDateTimeValue{0.5}, TDateTimeValue{Date(1899, 12, 30)}, false, std::string(""), std::int64_t{-1},
                      std::string("")});
    ds->AppendRecord({std::int64_t{-1}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                      std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                      std::monostate{}});
    ds->AppendRecord({std::monostate{}, std::int64_t{1}, 0.0, Currency::FromDouble(0), TDateTimeValue{1.0},
                      TDateTimeValue{0.0}, TDateTimeValue{1.0}, true, std::string("x"), std::int64_t{0},
                      std::string("m")});
    ds->Open();
    Sheet s(std::move(ds), "kinds.xls");
    for (const char* f : {"I", "S", "F", "C", "D", "T", "DT", "B", "TXT", "L", "M"}) s.Export.ExportedFields()->Add(f);
    // Without captions the first record is in row 0, so the cell number divided by 11 is the
    // record and the remainder the field.
    s.Export.SetColHeaders(false);
    auto cells = Cells(s.Run());
    // This must end the test on a mismatch, because the loop uses the cell number as an index into
    // the table.
    ASSERT_EQ(cells.size(), 44u);
    const std::uint16_t INTEGER = 2, NUMBER = 3, LABEL = 4;
    struct Expect {
        std::uint16_t Id;
        int XF;
        double Number;
        std::string Text;
    };
    // Integers from 0 to 65535 become INTEGER with XF 2; below or above they become NUMBER with XF
    // 0. Floats, dates, times, date-times and currency are NUMBER with XF 3, 4, 5, 6 and 7.
    // Booleans, texts, memos and large integers are LABEL with XF 0, which is why 5000000000
    // appears as text. A null is an empty LABEL whatever the type, so it differs from the number
    // 0.
    const std::vector<Expect> rows[] = {
        {{INTEGER, 2, 65535, ""},
         {NUMBER, 0, -3, ""},
         {NUMBER, 3, 1.5, ""},
         {NUMBER, 7, 2.25, ""},
         {NUMBER, 4, Date(2000, 2, 29), ""},
         {NUMBER, 5, t, ""},
         {NUMBER, 6, dt, ""},
         {LABEL, 0, 0, "True"},
         {LABEL, 0, 0, "padded"},
         {LABEL, 0, 0, "5000000000"},
         {LABEL, 0, 0, "memo text"}},
        {{NUMBER, 0, 65536, ""},
         {INTEGER, 2, 0, ""},
         {NUMBER, 3, -0.5, ""},
         {NUMBER, 7, -1, ""},
         {NUMBER, 4, 0, ""},
         {NUMBER, 5, 0.5, ""},
         {NUMBER, 6, 0, ""},
         {LABEL, 0, 0, "False"},
         {LABEL, 0, 0, ""},
         {LABEL, 0, 0, "-1"},
         {LABEL, 0, 0, ""}},
        {{NUMBER, 0, -1, ""},
         {LABEL, 0, 0, ""},
         {LABEL, 0, 0, ""},
         {LABEL, 0, 0, ""},
         {LABEL, 0, 0, ""},
         {LABEL, 0, 0, ""},
         {LABEL, 0, 0, ""},
         {LABEL, 0, 0, ""},
         {LABEL, 0, 0, ""},
         {LABEL, 0, 0, ""},
         {LABEL, 0, 0, ""}},
        {{LABEL, 0, 0, ""},
         {INTEGER, 2, 1, ""},
         {NUMBER, 3, 0, ""},
         {NUMBER, 7, 0, ""},
         {NUMBER, 4, 1, ""},
         {NUMBER, 5, 0, ""},
         {NUMBER, 6, 1, ""},
         {LABEL, 0, 0, "True"},
         {LABEL, 0, 0, "x"},
         {LABEL, 0, 0, "0"},
         {LABEL, 0, 0, "m"}},
    };
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        const Expect& e = rows[i / 11][i % 11];
        SCOPED_TRACE("row " + std::to_string(i / 11) + " column " + std::to_string(i % 11));
        EXPECT_EQ(c.Row, i / 11);
        EXPECT_EQ(c.Col, i % 11);
        EXPECT_EQ(c.Id, e.Id);
        EXPECT_EQ(c.XF, e.XF);
        // A label has no number and a number no text, so the field that belongs to the record is
        // compared.
        if (e.Id == LABEL) {
            EXPECT_EQ(c.Text, e.Text);
        } else {
            EXPECT_DOUBLE_EQ(c.Number, e.Number);
        }
    }
}

TEST(ExcelExport, TextsAreTrimmedConvertedAndCutTo255Bytes) {
    auto ds = std::make_unique<TMemoryDataSet>();
    // The field is longer than 255, so the cut seen below comes from the worksheet and not from
    // the field's size.
    ds->AddFieldDef("S", TFieldType::ftString, 400);
    ds->AppendRecord({std::string(300, 'a')});
    ds->AppendRecord({std::string("  M\xC3\xBCller Zo\xC3\xAB\t")});
    std::string ue;
    for (int i = 0; i < 300; ++i) ue += "\xC3\xBC";
    ds->AppendRecord({ue});
    ds->Open();
    Sheet s(std::move(ds), "texts.xls");
    s.Export.SetColHeaders(false);
    auto rs = s.Run();
    auto labels = Only(rs, 0x0004);
    ASSERT_EQ(labels.size(), 3u);
    // Seven bytes of cell header, the count byte and 255 characters make 263.
    EXPECT_EQ(labels[0].Data.size(), 263u);
    EXPECT_EQ(labels[0].Data.substr(8), std::string(255, 'a'));
    EXPECT_EQ(labels[1].Data.substr(8), "M\xFCller Zo\xEB");
    // The comparison starts at the count byte, FF. The 600 bytes of UTF-8 become 300 characters,
    // and the first 255 of them stay.
    EXPECT_EQ(labels[2].Data.substr(7), "\xFF" + std::string(255, '\xFC'));
}

TEST(ExcelExport, TheOwnValueIsWrittenUnlessTheEventChangesTheText) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("I", TFieldType::ftInteger);
    ds->AddFieldDef("F", TFieldType::ftFloat);
    ds->AddFieldDef("D", TFieldType::ftDateTime);
    ds->AddFieldDef("S", TFieldType::ftString, 10);
    // The year 1920 and the milliseconds would be lost if the date went through a text with a
    // two-digit year, so the stamp shows whether the value itself was written.
    const TDateTime stamp = Date(1920, 1, 2) + EncodeTime(3, 4, 5, 678);
    ds->AppendRecord({std::int64_t{10}, 0.1 + 0.2, TDateTimeValue{stamp}, std::string("a")});
    ds->AppendRecord({std::int64_t{20}, 1.0 / 3.0, TDateTimeValue{stamp}, std::string("b")});
    ds->Open();
    Sheet s(std::move(ds), "event.xls");
    s.Export.SetColHeaders(false);
    s.FS.ShortDateFormat = "dd/mm/yy";  // how the changed date text is read
    std::vector<std::string> seen;
    // The handler gets the text of the value. In record 1 it alters the string alone, so the
    // number and date cells must hold the field's own values; in record 2 the altered texts are
    // converted back.
    s.Export.OnGetExportText = [&](TObject*, TField* f, std::string& text) {
        seen.push_back(text);
        if (f->Index() == 3) text += "!";
        if (f->DataSet()->RecNo() == 2 && f->Index() == 0) text = "70000";
        if (f->DataSet()->RecNo() == 2 && f->Index() == 1) text = "2.5";
        // Read with the day first, as the format set above asks: 3 February 2001, 10:00.
        if (f->DataSet()->RecNo() == 2 && f->Index() == 2) text = "03-02-01 10:00";
    };
    auto cells = Cells(s.Run());
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_EQ(seen[0], "10");
    EXPECT_EQ(cells[0].Number, 10);
    // The comparison is exact on purpose: a value rebuilt from its text would be 0.3, which is
    // another double.
    EXPECT_EQ(cells[1].Number, 0.1 + 0.2);  // all 17 digits, not the 15 of the text
    EXPECT_EQ(cells[2].Number, stamp);      // milliseconds and century kept
    EXPECT_EQ(cells[3].Text, "a!");
    EXPECT_EQ(cells[4].Id, 3);  // 70000 does not fit an INTEGER record
    EXPECT_EQ(cells[4].Number, 70000);
    EXPECT_EQ(cells[4].XF, 0);
    EXPECT_EQ(cells[5].Number, 2.5);
    EXPECT_DOUBLE_EQ(cells[6].Number, Date(2001, 2, 3) + EncodeTime(10, 0, 0, 0));
}

TEST(ExcelExport, AnUnconvertibleTextEndsTheExportWithoutEof) {
    Sheet s(OneInteger({std::int64_t{1}, std::int64_t{2}}), "bad.xls");
    s.Export.OnGetExportText = [](TObject*, TField* f, std::string& text) {
        // The field is an integer, so its altered text has to be converted back, and "two" cannot
        // be.
        if (f->DataSet()->RecNo() == 2) text = "two";
    };
    EXPECT_THROW(s.Export.Execute(), EConvertError);
    // The file stays on disk after the error. Parse expects each record to be complete, so the
    // output must break off between records.
    auto rs = Parse(mztest::ReadFile(s.File));
    ASSERT_FALSE(rs.empty());
    EXPECT_NE(rs.back().Id, 0x000A);
    EXPECT_EQ(Cells(rs).size(), 2u);  // the caption and the first record
    // An export that fails reports neither an end nor a stop.
    EXPECT_EQ(s.Events, (std::vector<std::string>{"begin", "exported 1"}));
}

TEST(ExcelExport, RowsOfHeaderCaptionsDataAndFooter) {
    struct Case {
        const char* Name;
        int Header, Footer, Records;
        bool ColHeaders;
        // Number cells are shown as "#", because this test is about where the rows fall and not
        // about their values.
        std::vector<std::pair<int, std::string>> Col0;  // row and text (or "#" for a number)
    };
    // Rows are numbered without gaps from 0 through header, captions, records and footer; a part
    // that is absent takes no row. An empty data set still gets its captions.
    const Case cases[] = {
        {"all parts", 2, 1, 2, true, {{0, "h0"}, {1, "h1"}, {2, "ID"}, {3, "#"}, {4, "#"}, {5, "f0"}}},
        {"no captions, no header", 0, 1, 2, false, {{0, "#"}, {1, "#"}, {2, "f0"}}},
        {"no captions after a header", 1, 0, 1, false, {{0, "h0"}, {1, "#"}}},
        {"empty data set", 1, 2, 0, true, {{0, "h0"}, {1, "ID"}, {2, "f0"}, {3, "f1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TMemValue> values;
        for (int i = 0; i < c.Records; ++i) values.push_back(std::int64_t{i});
        Sheet s(OneInteger(values), "rows.xls");
        for (int i = 0; i < c.Header; ++i) s.Export.Header()->Add("h" + std::to_string(i));
        for (int i = 0; i < c.Footer; ++i) s.Export.Footer()->Add("f" + std::to_string(i));
        s.Export.SetColHeaders(c.ColHeaders);
        auto rs = s.Run();
        std::vector<std::pair<int, std::string>> got;
        for (const Cell& cell : Cells(rs)) {
            EXPECT_EQ(cell.Col, 0);
            got.emplace_back(cell.Row, cell.Id == 4 ? cell.Text : "#");
            // Picks out the header and footer lines, which must have the text XF 0 and not the
            // caption's XF 1. A number cell has an empty text, so the size test also guards the
            // access to its first letter.
            bool line = cell.Text.size() == 2 && (cell.Text[0] == 'h' || cell.Text[0] == 'f');
            if (line) {
                EXPECT_EQ(cell.XF, 0);
            }
        }
        EXPECT_EQ(got, c.Col0);
        EXPECT_EQ(rs.back().Id, 0x000A);
        // The column widths follow the last cell, directly before EOF.
        EXPECT_EQ(rs[rs.size() - 2].Id, 0x0024);
    }
}

TEST(ExcelExport, PageHeaderAndFooterRecords) {
    struct Case {
        const char* Header;
        const char* Footer;
        std::vector<std::pair<int, std::string>> Records;
    };
    // An empty page text writes no record at all, and the texts are converted to the code page
    // like cells: Zoë ends in the byte EB.
    const Case cases[] = {
        {"", "Page &P of &N", {{0x15, "Page &P of &N"}}},
        {"&LLeft&RRight", "", {{0x14, "&LLeft&RRight"}}},
        {"Zo\xC3\xAB", "&D", {{0x14, "Zo\xEB"}, {0x15, "&D"}}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        Sheet s(OneInteger({}), "page.xls");
        s.Export.ExcelOptions()->SetPageHeader(c.Header);
        s.Export.ExcelOptions()->SetPageFooter(c.Footer);
        std::vector<std::pair<int, std::string>> got;
        auto rs = s.Run();
        for (std::size_t i = 0; i < rs.size(); ++i) {
            if (rs[i].Id != 0x14 && rs[i].Id != 0x15) continue;
            // Nothing logged yet means that this is the first of the two, which must follow a FONT
            // record (31); the second must follow HEADER (14). The index i - 1 is valid because
            // the file starts with BOF.
            EXPECT_EQ(rs[i - 1].Id, got.empty() ? 0x31 : 0x14);  // after the fonts, HEADER before FOOTER
            got.emplace_back(rs[i].Id, Counted(rs[i]));
        }
        EXPECT_EQ(got, c.Records) << c.Header << "|" << c.Footer;
    }
}

TEST(ExcelExport, FontsFromTheOptions) {
    Sheet s(OneInteger({}), "fonts.xls");
    TFont f;
    f.SetName("Courier New");
    f.SetSize(12);
    f.SetStyle({TFontStyle::fsItalic, TFontStyle::fsStrikeOut});
    s.Export.ExcelOptions()->SetDefaultFont(&f);
    // The same object is changed and used again. The default font must keep the earlier style and
    // size, so the setter has to copy the font and not keep the pointer.
    f.SetStyle({TFontStyle::fsBold, TFontStyle::fsUnderline});
    f.SetColor(clRed);
    f.SetSize(1000);  // beyond the largest font size spreadsheets take
    s.Export.ExcelOptions()->SetRowHeaderFont(&f);
    auto fonts = Only(s.Run(), 0x0031);
    ASSERT_EQ(fonts.size(), 3u);
    // Font 0 stays Arial at 10 points whatever the options say; the two fonts of the options
    // follow as 1 and 2.
    EXPECT_EQ(Hex(fonts[0].Data), "C8 00 00 00 05" + A("Arial"));
    // Styles are bits: bold 1, italic 2, underline 4 and strikeout 8. Italic with strikeout is 0A,
    // and the 12 points are 240 twentieths, F0.
    EXPECT_EQ(Hex(fonts[1].Data), "F0 00 0A 00 0B" + A("Courier New"));
    // Bold with underline is 05. The size 1000 is cut to 409 points, 8180 twentieths or 1FF4,
    // written low byte first. The red is not part of the FONT record.
    EXPECT_EQ(Hex(fonts[2].Data), "F4 1F 05 00 0B" + A("Courier New"));  // 409 points
}

TEST(ExcelExport, ColumnWidths) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("NAME", TFieldType::ftString, 30);
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("TWELVE_CHARS", TFieldType::ftFloat);
    ds->AddFieldDef("FIFTEEN_CHARSXX", TFieldType::ftFloat);
    ds->AddFieldDef("WIDE", TFieldType::ftString, 1000);
    ds->AddFieldDef("N", TFieldType::ftInteger);
    ds->AddFieldDef("HIDDEN", TFieldType::ftInteger);
    ds->AppendRecord({std::string("x"), std::int64_t{1}, 1.0, 2.0, std::string("w"), std::int64_t{3}, std::int64_t{4}});
    ds->Open();
    ds->FieldByName("HIDDEN")->SetVisible(false);
    ds->FieldByName("N")->SetDisplayLabel("Number");
    Sheet s(std::move(ds), "widths.xls");
    s.Export.Captions()->Add("ID=Identification no.");  // 18 characters
    // Entries name a field by its display name or its own name. "NAME=abc" and "name" have no
    // number, so the string field keeps its size of 30. "hidden=5" has no effect, as the invisible
    // field is not exported, and TWELVE_CHARS would have been 12 wide without its entry.
    for (const char* l : {"  number  =  20 ", "NAME=abc", "name", "hidden=5", "TWELVE_CHARS=300", "FIFTEEN_CHARSXX=3",
                          "fifteen_charsxx=0"})
        s.Export.ColumnsWidth()->Add(l);
    auto widths = ColWidths(s.Run());
    EXPECT_EQ(widths,
              (std::vector<std::pair<int, int>>{{0, 30 * 256},     // string field: its size
                                                {1, 18 * 256},     // caption longer than 12 characters
                                                {2, 255 * 256},    // 300 characters: the widest column
                                                {3, 0},            // the last matching line wins
                                                {4, 255 * 256},    // a size of 1000: the widest column
                                                {5, 20 * 256}}));  // matched by display name, blanks and case aside
}

TEST(ExcelExport, StopAfterTheFirstRecordFinishesTheFile) {
    Sheet s(Shop(), "stop.xls");
    s.Export.Footer()->Add("not written");
    s.Export.ColumnsWidth()->Add("DAY=9");
    // This takes the place of the Sheet's handler, so it has to log the event itself.
    s.Export.OnRecordExported = [&](TObject*, int n) {
        s.Events.push_back("exported " + std::to_string(n));
        s.Export.Stop();
    };
    auto rs = s.Run();
    // A stopped run reports "stop" in place of "end", while Execute still returns true.
    EXPECT_EQ(s.Events, (std::vector<std::string>{"begin", "exported 1", "stop"}));
    // The request is used up by the run, so the export could be started again.
    EXPECT_FALSE(s.Export.StopRequested());
    // The slice below goes back five records from the end: four widths and EOF.
    ASSERT_GE(rs.size(), 5u);
    EXPECT_EQ(rs.back().Id, 0x000A);
    // Caption-length widths, no 12-character minimum, no string-field rule; ColumnsWidth applies.
    EXPECT_EQ(ColWidths(std::vector<Record>(rs.end() - 5, rs.end() - 1)),
              (std::vector<std::pair<int, int>>{{0, 2 * 256}, {1, 4 * 256}, {2, 5 * 256}, {3, 9 * 256}}));
    auto cells = Cells(rs);
    EXPECT_EQ(cells.size(), 8u);  // captions and one record
    EXPECT_EQ(cells.back().Row, 1);
}

TEST(ExcelExport, StopRequestedBeforeExecuteExportsOneRecord) {
    Sheet s(Shop(), "stop-before.xls");
    // Starting the export does not clear a request made earlier. It takes effect after the first
    // record, not before it, hence one "exported" event and then the stop.
    s.Export.Stop();
    auto rs = s.Run();
    EXPECT_EQ(s.Events, (std::vector<std::string>{"begin", "exported 1", "stop"}));
    EXPECT_EQ(Cells(rs).back().Row, 1);
}

TEST(ExcelExport, CellParamsForCaptionsAndDataCellsOnly) {
    Sheet s(Shop(), "params.xls");
    s.Export.Header()->Add("header line");
    s.Export.Footer()->Add("footer line");
    // The names are listed against the order of the data set. The calls below show ID before NAME,
    // so the list selects the fields but does not order them.
    s.Export.ExportedFields()->Add("NAME");
    s.Export.ExportedFields()->Add("ID");
    std::vector<std::string> calls;
    // Logs the field with "caption" or the record number. The lines of the header and footer
    // belong to no field and must not appear in the log.
    s.Export.OnGetExcelCellParams = [&](TObject* sender, TField* f, bool caption, TCellBorders borders) {
        EXPECT_EQ(sender, &s.Export);
        EXPECT_TRUE(borders.Empty());
        calls.push_back(f->FieldName() + (caption ? " caption" : " " + std::to_string(f->DataSet()->RecNo())));
    };
    s.Run();
    EXPECT_EQ(calls, (std::vector<std::string>{"ID caption", "NAME caption", "ID 1", "NAME 1", "ID 2", "NAME 2"}));
}

TEST(ExcelExport, GoToFirstRecordFalseStartsAtTheCursor) {
    Sheet s(OneInteger({std::int64_t{1}, std::int64_t{2}, std::int64_t{3}}), "cursor.xls");
    s.Export.SetGoToFirstRecord(false);
    // The cursor is placed on the second record, and the export must go on from there without
    // returning to the first.
    s.Data->First();
    s.Data->Next();
    auto cells = Cells(s.Run());
    // The caption is cell 0, and the records 2 and 3 follow it.
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[1].Number, 2);
    EXPECT_EQ(cells[2].Number, 3);
}

TEST(ExcelExport, CodePageFollowsTheTextSetting) {
    // The code page set here holds for the whole process. The old value is read when the guard is
    // made, so it must stand before the change, and the destructor puts it back even when an
    // assertion leaves the test early.
    struct Restore {
        int Cp = SystemCodePage();
        ~Restore() { SetSystemCodePage(Cp); }
    } restore;
    SetSystemCodePage(1251);
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("S", TFieldType::ftString, 10);
    ds->AppendRecord({std::string("\xD0\x96\xD1\x83\xD0\xBA")});  // Жук
    ds->Open();
    Sheet s(std::move(ds), "cp1251.xls");
    s.Export.SetColHeaders(false);
    auto rs = s.Run();
    // CODEPAGE is the second record of the file, directly after BOF.
    ASSERT_EQ(rs[1].Id, 0x0042);
    EXPECT_EQ(U16(rs[1].Data, 0), 1251);
    EXPECT_EQ(Cells(rs).at(0).Text, "\xC6\xF3\xEA");
}

TEST(ExcelExport, TheComponentsCodePageAndTheValuesThatLostCharacters) {
    // The checks that fall back to the process setting rest on its being UTF-8, so the test ends
    // at once if another test left it changed.
    ASSERT_EQ(SystemCodePage(), CP_UTF8);
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("\xD0\x98\xD0\xBC\xD1\x8F", TFieldType::ftString, 10);  // Имя
    ds->AddFieldDef("N", TFieldType::ftInteger);
    ds->AppendRecord({std::string("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"), std::int64_t{1}});  // Иван
    ds->AppendRecord({std::string("\xC5\x81ukasz"), std::int64_t{2}});                     // Łukasz
    ds->AppendRecord({std::string("Zo\xC3\xAB"), std::int64_t{3}});
    ds->Open();
    Sheet s(std::move(ds), "own-codepage.xls");
    s.Export.Header()->Add("\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82");  // Отчёт
    s.Export.SetCodePage(1251);
    auto rs = s.Run();
    ASSERT_EQ(rs[1].Id, 0x0042);
    EXPECT_EQ(U16(rs[1].Data, 0), 1251);
    std::vector<std::string> texts;
    for (const auto& c : Cells(rs))
        if (c.Id == 0x0004) texts.push_back(c.Text);
    // Header line, the two captions and then the names. Code page 1251 has neither Ł nor ë, and
    // each becomes a question mark.
    EXPECT_EQ(texts, (std::vector<std::string>{"\xCE\xF2\xF7\xB8\xF2", "\xC8\xEC\xFF", "N", "\xC8\xE2\xE0\xED",
                                               "?ukasz", "Zo?"}));
    // Values are counted, not characters: Łukasz and Zoë are one each. In the next run Иван loses
    // four letters and still counts once, while Zoë is no longer lost, as Windows-1252 has ë.
    EXPECT_EQ(s.Export.LostValueCount(), 2);
    EXPECT_EQ(SystemCodePage(), CP_UTF8);  // the component's setting is its own

    // Each run counts afresh: in Windows-1252 the header line, the caption, Иван and Łukasz.
    s.Export.SetCodePage(1252);
    rs = s.Run();
    EXPECT_EQ(U16(rs[1].Data, 0), 1252);
    EXPECT_EQ(s.Export.LostValueCount(), 4);
    s.Export.SetCodePage(0);  // the process setting: Windows-1252 while it is UTF-8
    EXPECT_EQ(U16(s.Run()[1].Data, 0), 1252);
    EXPECT_EQ(s.Export.LostValueCount(), 4);
    // The same setting by its published name, as text; TextCodePage gives the code page that
    // results.
    SetPropertyByPath(s.Export, "CodePage", "866");
    EXPECT_EQ(s.Export.TextCodePage(), 866);
}

TEST(ExcelExport, ACodePageTheWorksheetCannotHoldIsRefusedBeforeTheFile) {
    const std::pair<int, const char*> cases[] = {
        {1234, "Unknown code page 1234"},
        {65001,
         "Code page 65001 (UTF-8) cannot be used for an Excel worksheet, which holds single- or double-byte text"},
        {1200,
         "Code page 1200 (UTF-16LE) cannot be used for an Excel worksheet, which is written in an 8-bit code page"},
    };
    for (const auto& [cp, message] : cases) {
        Sheet s(Shop(), "refused.xls");
        // A file already exists under the name. The refusal must come before it is opened for
        // writing, or its content would be gone.
        mztest::WriteFile(s.File, "precious");
        s.Export.SetCodePage(cp);
        try {
            s.Export.Execute();
            ADD_FAILURE() << cp << " was accepted";
        } catch (const EConvertError& e) {
            // Just the start of the message is compared, so it may go on after the expected text.
            EXPECT_EQ(e.Message().substr(0, std::string(message).size()), message);
        }
        EXPECT_EQ(mztest::ReadFile(s.File), "precious");
        // The begin event has already come, so the code page is judged after that handler has run
        // and could have changed it.
        EXPECT_EQ(s.Events, (std::vector<std::string>{"begin"})) << cp;
    }
}

TEST(ExcelExport, ExportsOnSeveralThreadsKeepTheirOwnCodePages) {
    // Жук, Ζεύς, Łódź: each in the code page that has it, at the same time.
    const std::string word = "\xD0\x96\xD1\x83\xD0\xBA \xCE\x96\xCE\xB5\xCF\x8D\xCF\x82 \xC5\x81\xC3\xB3\x64\xC5\xBA";
    struct Case {
        int CodePage;
        std::string Expected;
    };
    // Each code page keeps its own part of the words: 1251 and 866 the Cyrillic, 1253 the Greek
    // and 1250 the Polish word. The letter d is plain ASCII and survives in them all. The literal
    // for 1250 is split because the d would otherwise be read as a further digit of the hex
    // escape.
    const Case cases[] = {
        {1251, "\xC6\xF3\xEA ???? ??d?"},
        {1253, "??? \xC6\xE5\xFD\xF2 ??d?"},
        {1250,
         "??? ???? \xA3\xF3"
         "d\x9F"},
        {866, "\x86\xE3\xAA ???? ??d?"},
    };
    constexpr int rows = 3000;
    // Held by pointer, so that a growing vector does not move a Sheet whose handlers refer to it.
    std::vector<std::unique_ptr<Sheet>> sheets;
    for (const auto& c : cases) {
        auto ds = std::make_unique<TMemoryDataSet>();
        ds->AddFieldDef("S", TFieldType::ftString, 20);
        for (int i = 0; i < rows; ++i) ds->AppendRecord({word});
        ds->Open();
        sheets.push_back(std::make_unique<Sheet>(std::move(ds), "thread-" + std::to_string(c.CodePage) + ".xls"));
        sheets.back()->Export.SetCodePage(c.CodePage);
        sheets.back()->Export.SetColHeaders(false);
    }
    std::vector<std::thread> threads;
    // The lambda refers to the element of the vector, which does not change until the threads are
    // joined. An exception leaving Execute here would end the whole program, since nothing in the
    // thread catches it.
    for (auto& s : sheets) threads.emplace_back([&s] { s->Export.Execute(); });
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        auto rs = Parse(mztest::ReadFile(sheets[i]->File));
        EXPECT_EQ(U16(rs.at(1).Data, 0), cases[i].CodePage);
        auto cells = Cells(rs);
        ASSERT_EQ(cells.size(), static_cast<std::size_t>(rows));
        for (const auto& c : cells) ASSERT_EQ(c.Text, cases[i].Expected) << cases[i].CodePage << " row " << c.Row;
        // Each record has the same words and loses letters in each of these code pages, so there
        // is one lost value per row.
        EXPECT_EQ(sheets[i]->Export.LostValueCount(), rows);
    }
}

TEST(ExcelExport, LimitsAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* Name;
        std::function<std::unique_ptr<TMemoryDataSet>()> Data;
        std::function<void(TMzExcelExport&)> Setup;
        const char* Message;
    };
    // Makes n integer columns named F0, F1 and so on, with the record number as the value in each
    // column.
    auto fields = [](int n, int records) {
        auto ds = std::make_unique<TMemoryDataSet>();
        for (int i = 0; i < n; ++i) ds->AddFieldDef("F" + std::to_string(i), TFieldType::ftInteger);
        for (int r = 0; r < records; ++r)
            ds->AppendRecord(std::vector<TMemValue>(static_cast<std::size_t>(n), std::int64_t{r}));
        ds->Open();
        return ds;
    };
    // The row limit includes the caption: 65536 records are 65537 rows, and so are 65530 records
    // with a caption, three header and three footer lines. The limits on formats leave 64 FORMAT
    // records, General and six standard ones besides 57 user formats, or 56 with a caption colour.
    // Two fixed XF records, six standard and 55 for fields make 63.
    const Case cases[] = {
        {"257 columns", [&] { return fields(257, 1); }, [](TMzExcelExport&) {},
         "Too many columns for an Excel worksheet: 257 exported fields, at most 256"},
        {"58 user formats", [&] { return fields(1, 1); },
         [](TMzExcelExport& e) {
             // The formats differ but name one field, so the limit on fields with a user format is
             // not what stops this export.
             for (int i = 0; i < 58; ++i) e.UserFormats()->Add("F0=0." + std::string(static_cast<std::size_t>(i), '0'));
         },
         "Too many number formats for an Excel worksheet: 58 user formats, at most 57"},
        {"57 user formats and a caption colour", [&] { return fields(1, 1); },
         [](TMzExcelExport& e) {
             // Repeated lines count as well, although the format and the field are the same.
             for (int i = 0; i < 57; ++i) e.UserFormats()->Add("F0=0");
             e.ExcelOptions()->SetRowHeaderFontColor(TExcelColor::eclGreen);
         },
         "Too many number formats for an Excel worksheet: 57 user formats, at most 56"},
        {"56 fields with a user format", [&] { return fields(56, 1); },
         [](TMzExcelExport& e) {
             // The 56 formats are within their own limit of 57; it is the 56 fields, each needing
             // an XF, that are too many.
             for (int i = 0; i < 56; ++i) e.UserFormats()->Add("F" + std::to_string(i) + "=0");
         },
         "Too many exported fields with a user format for an Excel worksheet: 56, at most 55"},
        {"65537 rows", [&] { return fields(1, 65536); }, [](TMzExcelExport&) {},
         "Too many rows for an Excel worksheet: 65537 rows, at most 65536"},
        {"65537 rows with header and footer", [&] { return fields(1, 65530); },
         [](TMzExcelExport& e) {
             for (int i = 0; i < 3; ++i) e.Header()->Add("h"), e.Footer()->Add("f");
         },
         "Too many rows for an Excel worksheet: 65537 rows, at most 65536"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Sheet s(c.Data(), std::string("limit-") + c.Name + ".xls");
        c.Setup(s.Export);
        try {
            s.Export.Execute();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_FALSE(fs::exists(s.File));
        // The layout is the one the begin handler leaves, so the limits are judged after it.
        EXPECT_EQ(s.Events, (std::vector<std::string>{"begin"}));
    }

    // A begin handler that narrows the selection brings a table too wide for a sheet
    // within the limits.
    Sheet s(fields(257, 1), "limit-narrowed.xls");
    // Replaces the logging handler. One of the 257 fields is left, which only works if the limits
    // are judged after this event.
    s.Export.OnBeginExport = [&](TObject*) { s.Export.ExportedFields()->Add("F256"); };
    EXPECT_TRUE(s.Export.Execute());
    EXPECT_TRUE(fs::exists(s.File));
}

TEST(ExcelExport, TheMostFormatsAndRowsFitExactly) {
    // 54 fields with a user format and 56 user formats with the caption colour: 64 FORMAT
    // and 63 XF records.
    auto ds = std::make_unique<TMemoryDataSet>();
    for (int i = 0; i < 54; ++i) ds->AddFieldDef("F" + std::to_string(i), TFieldType::ftInteger);
    ds->AppendRecord(std::vector<TMemValue>(54, std::int64_t{1}));
    ds->Open();
    Sheet s(std::move(ds), "most-formats.xls");
    // The remainder gives F0 and F1 a second format, so 56 formats serve 54 fields. FORMAT: 1 + 56
    // + 6 + 1 = 64. XF: 2 + 54 + 6 + 1 = 63.
    for (int i = 0; i < 56; ++i) s.Export.UserFormats()->Add("F" + std::to_string(i % 54) + "=0");
    s.Export.ExcelOptions()->SetRowHeaderFontColor(TExcelColor::eclGreen);
    auto rs = s.Run();
    EXPECT_EQ(Only(rs, 0x001E).size(), 64u);
    EXPECT_EQ(Only(rs, 0x0043).size(), 63u);
    // The last cell is the one of F53. The XFs of the fields start at 2, so its number is 55.
    EXPECT_EQ(Cells(rs).back().XF, 2 + 53);

    // A header line, the captions, 65533 records and a footer line: 65536 rows.
    std::vector<TMemValue> values(65533, std::int64_t{3});
    Sheet rows(OneInteger(values), "most-rows.xls");
    rows.Export.Header()->Add("h");
    rows.Export.Footer()->Add("f");
    auto cells = Cells(rows.Run());
    ASSERT_EQ(cells.size(), 65536u);
    // Rows count from 0, so the last is 65535, the largest number that the two-byte row of a cell
    // record can hold.
    EXPECT_EQ(cells.back().Row, 65535);
    EXPECT_EQ(cells.back().Text, "f");
}

namespace {

// A data set that cannot count its records ahead.
class TCountingDataSet : public TDataSet {
public:
    // Records need not be stored: the value of a record is its position, counted from 0.
    explicit TCountingDataSet(int Records) : FRecords(Records) {}

protected:
    void DoOpen() override { AddField(CreateField(this, "N", TFieldType::ftInteger)); }
    void DoClose() override {}
    // Returns whether there is a first record; with a count of 0 it reports false at once.
    bool DoFirst() override {
        FAt = 0;
        return FRecords > 0;
    }
    // Moves on first and then tells whether a record is there. With three records the calls give
    // true, true, false, and the position stays one past the last.
    bool DoNext() override { return ++FAt < FRecords; }
    TFieldValue GetFieldValue(int) const override {
        TFieldValue v;
        // Past the end the value is returned as it was constructed, with neither type nor number
        // set.
        if (FAt >= FRecords) return v;
        v.Type = TFieldValue::Kind::Integer;
        v.Int = FAt;
        return v;
    }

private:
    int FRecords, FAt = 0;
};

}  // namespace

TEST(ExcelExport, ReachingTheRowLimitUnannouncedEndsAReadableFileAndRaises) {
    // The data set is declared before the export that points to it, so it outlives it.
    TCountingDataSet ds(70000);
    ds.Open();
    TMzExcelExport e;
    auto file = mztest::TestDir() / "unannounced.xls";
    e.SetDataset(&ds);
    e.SetFileName(file.string());
    bool ended = false, stopped = false;
    e.OnEndExport = [&](TObject*) { ended = true; };
    e.OnStopExport = [&](TObject*) { stopped = true; };
    try {
        e.Execute();
        ADD_FAILURE() << "no error";
    } catch (const Exception& x) {
        EXPECT_EQ(x.Message(),
                  "Too many rows for an Excel worksheet: row 65537 does not fit, at most 65536 rows; the file ends "
                  "before it");
    }
    // The run raises an error, so neither handler is called, although the file is completed with
    // its widths and EOF.
    EXPECT_FALSE(ended);
    EXPECT_FALSE(stopped);
    auto rs = Parse(mztest::ReadFile(file));
    EXPECT_EQ(rs.back().Id, 0x000A);
    EXPECT_EQ(rs[rs.size() - 2].Id, 0x0024);
    auto cells = Cells(rs);
    EXPECT_EQ(cells.size(), 65536u);
    EXPECT_EQ(cells.back().Row, 65535);
    // Row 0 is the caption, so the value in row r is r - 1, and row 65535 holds 65534.
    EXPECT_EQ(cells.back().Number, 65534);
}

TEST(ExcelExport, AFileThatCannotBeCreated) {
    Sheet s(Shop(), "x.xls");
    // The directory does not exist, so creating the file fails. By then the begin event has come,
    // and no other follows.
    s.Export.SetFileName((mztest::TestDir() / "no-such-dir" / "x.xls").string());
    EXPECT_THROW(s.Export.Execute(), EFCreateError);
    EXPECT_EQ(s.Events, (std::vector<std::string>{"begin"}));
}

TEST(ExcelColors, ConversionBothWays) {
    // A TColor has red in its lowest byte and blue in the third: 0x0000FF is red and 0xFF0000 is
    // blue.
    const std::pair<TColor, TExcelColor> exact[] = {
        {0x000000, TExcelColor::eclBlack},   {0x0000FF, TExcelColor::eclRed},    {0x008000, TExcelColor::eclGreen},
        {0xFF0000, TExcelColor::eclBlue},    {0x00FFFF, TExcelColor::eclYellow}, {0xFFFF00, TExcelColor::eclCyan},
        {0xFF00FF, TExcelColor::eclMagenta}, {0xFFFFFF, TExcelColor::eclWhite},
    };
    for (auto [color, excel] : exact) {
        EXPECT_EQ(ColorToExcelColor(color), excel) << color;
        // The second argument is the colour to use for eclDefault. For the eight named colours it
        // must be ignored.
        EXPECT_EQ(ExcelColorToColor(excel, clGray), color);
    }
    // The match is exact and looks for no nearest colour: 0x0000FE, one step from red, already
    // gives the default.
    for (TColor other : {clGray, clLime, clWindowText, clBtnFace, clNone, static_cast<TColor>(0x0000FE)})
        EXPECT_EQ(ColorToExcelColor(other), TExcelColor::eclDefault) << other;
    EXPECT_EQ(ExcelColorToColor(TExcelColor::eclDefault, clTeal), clTeal);
}

TEST(ExcelOptions, DefaultsSettersAndAssign) {
    TExcelOptions o;
    EXPECT_EQ(o.PageHeader(), "");
    EXPECT_EQ(o.PageFooter(), "Page &P of &N");
    EXPECT_EQ(o.DefaultFont()->Name(), "Arial");
    EXPECT_EQ(o.DefaultFont()->Size(), 10);
    EXPECT_TRUE(o.DefaultFont()->Style().Empty());
    EXPECT_EQ(o.RowHeaderFont()->Style(), TFontStyles({TFontStyle::fsBold}));
    EXPECT_EQ(o.RowHeaderFont()->Name(), "Arial");
    EXPECT_EQ(o.RowHeaderFontColor(), TExcelColor::eclDefault);

    TFont red;
    red.SetColor(clRed);
    o.SetRowHeaderFont(&red);
    // The font's colour and the Excel colour are kept in step: setting the font derives the Excel
    // colour, and setting the Excel colour below changes the font.
    EXPECT_EQ(o.RowHeaderFontColor(), TExcelColor::eclRed);
    o.SetRowHeaderFontColor(TExcelColor::eclBlue);
    EXPECT_EQ(o.RowHeaderFont()->Color(), clBlue);
    o.SetRowHeaderFontColor(TExcelColor::eclDefault);
    EXPECT_EQ(o.RowHeaderFont()->Color(), clBlue);  // the default leaves the font alone
    TFont gray;
    gray.SetColor(clGray);
    o.SetRowHeaderFont(&gray);
    EXPECT_EQ(o.RowHeaderFontColor(), TExcelColor::eclDefault);
    // A null font is ignored, so the grey of the font set before is still there.
    o.SetRowHeaderFont(nullptr);
    o.SetDefaultFont(nullptr);
    EXPECT_EQ(o.RowHeaderFont()->Color(), clGray);

    TExcelOptions copy;
    o.SetPageHeader("H");
    o.SetPageFooter("");
    o.SetRowHeaderFontColor(TExcelColor::eclGreen);
    copy.Assign(&o);
    EXPECT_EQ(copy.PageHeader(), "H");
    EXPECT_EQ(copy.PageFooter(), "");
    EXPECT_EQ(copy.RowHeaderFontColor(), TExcelColor::eclGreen);
    EXPECT_EQ(*copy.RowHeaderFont(), *o.RowHeaderFont());
    // Assign looks at the class of its source: a font has none of these options and changes
    // nothing.
    copy.Assign(&red);  // another class: ignored
    EXPECT_EQ(copy.PageHeader(), "H");

    TMzExcelExport e;
    TStringList widths{"A=1"};
    e.SetColumnsWidth(&widths);
    e.SetExcelOptions(&o);
    EXPECT_EQ(e.ColumnsWidth()->Text(), "A=1\r\n");
    EXPECT_EQ(e.ExcelOptions()->PageHeader(), "H");
    // The setters copy the content. The export keeps its own objects, and the caller's o and
    // widths remain the caller's.
    EXPECT_NE(e.ExcelOptions(), &o);
}

TEST(ExcelOptions, PublishedPropertiesInOrder) {
    TMzExcelExport e;
    std::vector<std::string> names;
    for (const auto& p : e.PublishedProperties().Properties()) names.push_back(p.Name);
    // The order is part of the check, so a newly published property has to be entered here at its
    // place.
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "About",       "ExportedFields", "GoToFirstRecord", "PrintFile", "ExcelOptions",     "ColumnsWidth",
                  "FileName",    "Dataset",        "UserFormats",     "Formats",   "Captions",         "ShowFile",
                  "ColHeaders",  "Header",         "Footer",          "CodePage",  "OnRecordExported", "OnBeginExport",
                  "OnEndExport", "OnStopExport",   "OnGetExportText"}));
    names.clear();
    for (const auto& p : e.ExcelOptions()->PublishedProperties().Properties()) names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"PageHeader", "PageFooter", "DefaultFont", "RowHeaderFont",
                                               "RowHeaderFontColor"}));
    // A path steps into the nested object and goes through its setter, as the colour of the
    // caption font shows: eclMagenta arrives there as clFuchsia.
    SetPropertyByPath(e, "ExcelOptions.RowHeaderFontColor", "eclMagenta");
    SetPropertyByPath(e, "ExcelOptions.DefaultFont.Name", "Times New Roman");
    EXPECT_EQ(e.ExcelOptions()->RowHeaderFontColor(), TExcelColor::eclMagenta);
    EXPECT_EQ(e.ExcelOptions()->RowHeaderFont()->Color(), clFuchsia);
    EXPECT_EQ(e.ExcelOptions()->DefaultFont()->Name(), "Times New Roman");
    // An unknown value of an enumeration is an error, as is a property that the class does not
    // publish.
    EXPECT_THROW(SetPropertyByPath(e, "ExcelOptions.RowHeaderFontColor", "eclPurple"), EPropertyError);
    EXPECT_THROW(SetPropertyByPath(e, "Title", "x"), EPropertyError);  // not published by this format
}
