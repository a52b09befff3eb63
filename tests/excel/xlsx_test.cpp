// The .xlsx workbook read back by openpyxl and LibreOffice: typed cells with their
// formats, the caption row, page texts, widths, stops and limits.
#include <gtest/gtest.h>

#include <clocale>

#include "mzexport/data/memdataset.h"
#include "mzexport/excel/xlsxexport.h"
#include "support/files.h"
#include "support/readers.h"
#include "support/run.h"

using namespace mz;
namespace fs = std::filesystem;

namespace {

// Checks the .xlsx export by reading its files back, as text lines that a Python script prints
// through openpyxl or as LibreOffice's CSV. Hard supplies the awkward values and Book an export
// set up for them, but Book leaves Execute to the test, which first changes options or attaches
// handlers. ReadXlsx then returns the script's lines and Contains looks for the ones that matter.
// Further tests cover the row, text and page header limits, the process locale, a long run and the
// command-line tool.
bool Contains(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

// A failing script is reported with its output but does not end the test, so the checks after it
// run on whatever text came back. Rows and columns in that text count from 0.
std::string ReadXlsx(const fs::path& File) {
    auto r = mztest::Python({MZ_SOURCE_DIR "/tests/excel/read_xlsx.py", File.string()}, mztest::RunOptions().Merged());
    EXPECT_EQ(r.Status, 0) << r.Out;
    return r.Out;
}

// Every type with its hard values: Cyrillic and emoji text, the largest exact integer and
// 2^53 + 1, a fixed-point amount, dates around the spreadsheet's 1900 leap-year quirk
// and before 1900, times with milliseconds, Booleans, and a record of nulls.
std::unique_ptr<TMemoryDataSet> Hard() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 20);
    ds->AddFieldDef("BIG", TFieldType::ftLargeint);
    ds->AddFieldDef("PRICE", TFieldType::ftFloat);
    ds->AddFieldDef("AMOUNT", TFieldType::ftBCD);
    ds->AddFieldDef("DAY", TFieldType::ftDate);
    ds->AddFieldDef("AT", TFieldType::ftTime);
    ds->AddFieldDef("STAMP", TFieldType::ftDateTime);
    ds->AddFieldDef("PAID", TFieldType::ftBoolean);
    // Raw currency counts ten-thousandths: 125000 is 12.5 and, in the next record, -5 is -0.0005.
    ds->AppendRecord({std::int64_t{1}, std::string("\xD0\x96\xD1\x83\xD0\xBA \xF0\x9F\x98\x80"),
                      std::int64_t{999999999999999}, 1234.5, Currency::FromRaw(125000),
                      TDateTimeValue{EncodeDate(2024, 2, 29)}, TDateTimeValue{EncodeTime(13, 5, 9, 250)},
                      TDateTimeValue{EncodeDate(2024, 5, 17) + EncodeTime(14, 32, 5, 0)}, true});
    ds->AppendRecord({std::int64_t{-7}, std::string("a\nb"), std::int64_t{9007199254740993}, -0.25,
                      Currency::FromRaw(-5), TDateTimeValue{EncodeDate(1900, 2, 28)},
                      TDateTimeValue{EncodeTime(0, 0, 0, 0)}, TDateTimeValue{EncodeDate(1900, 1, 1)}, false});
    ds->AppendRecord({std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                      TDateTimeValue{EncodeDate(1899, 12, 29)}, std::monostate{}, std::monostate{}, std::monostate{}});
    ds->Open();
    return ds;
}

struct Book {
    TFormatSettings FS = TFormatSettings::CLocale();
    std::unique_ptr<TMemoryDataSet> Data = Hard();
    TMzXLSXExport Export;
    fs::path File;

    explicit Book(const std::string& Name = "hard.xlsx") : File(mztest::TestDir() / Name) {
        Export.SetFormatSettings(&FS);
        Export.Formats()->ResetFormats();
        // "/" is the locale's date separator: "-" in the C locale.
        Export.Formats()->SetDateFormat("dd/mm/yyyy");
        Export.Formats()->SetTimeFormat("hh:nn:ss");
        Export.Formats()->SetDateTimeFormat("yyyy-mm-dd hh:nn");
        Export.SetDataset(Data.get());
        Export.SetFileName(File.string());
    }
};

}  // namespace

TEST(XlsxExport, TypedCellsReadBackByOpenpyxl) {
    ASSERT_TRUE(mztest::HavePythonModule("openpyxl", "python3-openpyxl"));
    Book b;
    // The lower-case name and the blanks around "=" must not matter: PRICE cells come back with
    // 0.0 instead of #,###,##0.00.
    b.Export.UserFormats()->Add("price = 0.0");
    b.Export.Header()->Add("Report \xE2\x82\xAC");
    b.Export.Footer()->Add("End");
    ASSERT_TRUE(b.Export.Execute());
    const std::string x = ReadXlsx(b.File);
    // The header line takes row 0, so the captions are in row 1, the records in rows 2 to 4 and
    // the footer in row 5. The freeze at A3 keeps header and captions in view, and the filter
    // A2:I5, whose rows count from 1, runs from the captions to the last record without the
    // footer. The date before 1900 is text in year-month-day order although the column's format
    // puts the day first.
    for (const char* line : {
             "0 0 str 'Report \xE2\x82\xAC' General\n",
             "1 0 str 'ID' General\n",
             "1 8 str 'PAID' General\n",
             "2 0 int 1 #,###,##0\n",
             "2 1 str '\xD0\x96\xD1\x83\xD0\xBA \xF0\x9F\x98\x80' General\n",
             "2 2 int 999999999999999 #,###,##0\n",
             "2 3 float 1234.5 0.0\n",  // the user format
             "2 4 float 12.5 #,###,##0.00\n",
             "2 5 datetime 2024-02-29T00:00:00 dd-mm-yyyy\n",
             "2 6 time 13:05:09.250000 hh:mm:ss\n",
             "2 7 datetime 2024-05-17T14:32:05 yyyy-mm-dd hh:mm\n",
             "2 8 bool True General\n",
             "3 0 int -7 #,###,##0\n",
             "3 1 str 'a\\nb' General\n",
             "3 2 str '9007199254740993' #,###,##0\n",  // beyond 15 digits: its digits as text
             "3 3 float -0.25 0.0\n",
             "3 4 float -0.0005 #,###,##0.00\n",
             "3 5 datetime 1900-02-28T00:00:00 dd-mm-yyyy\n",  // before the quirk's 29 February
             "3 6 time 00:00:00 hh:mm:ss\n",
             "3 7 datetime 1900-01-01T00:00:00 yyyy-mm-dd hh:mm\n",
             "3 8 bool False General\n",
             "4 5 str '1899-12-29' dd-mm-yyyy\n",  // no spreadsheet date before 1900
             "5 0 str 'End' General\n",
             "freeze A3\n",
             "filter A2:I5\n",
             "footer Page &P of &N\n",
         })
        EXPECT_TRUE(Contains(x, line)) << line << "\n" << x;
    // The record of nulls has no other cells.
    EXPECT_FALSE(Contains(x, "\n4 0 ")) << x;
    // The leading newline ties the match to the start of a line, so that a row number merely
    // ending in 4 cannot match.
    EXPECT_FALSE(Contains(x, "\n4 8 ")) << x;
    // Widths: a string field its size, other fields 12 characters.
    EXPECT_TRUE(Contains(x, "width 1 21\n")) << x;
    // Read back, a width is one more than the one set: 12 gives 13 and 20 gives 21.
    EXPECT_TRUE(Contains(x, "width 0 13\n")) << x;
}

TEST(XlsxExport, CaptionRowStyledFromTheExcelOptions) {
    ASSERT_TRUE(mztest::HavePythonModule("openpyxl", "python3-openpyxl"));
    Book b;
    TExcelOptions& o = *b.Export.ExcelOptions();
    o.DefaultFont()->SetName("Verdana");
    o.DefaultFont()->SetSize(9);
    // The caption font is separate from the default font: its size changes here, yet the captions
    // come back in Arial while the records turn to Verdana.
    o.RowHeaderFont()->SetSize(12);
    o.RowHeaderFont()->SetStyle({TFontStyle::fsBold, TFontStyle::fsItalic, TFontStyle::fsUnderline});
    o.SetRowHeaderFontColor(TExcelColor::eclRed);
    o.SetPageHeader("&LOrders&RPage &P");
    // An empty text switches off the default footer, "Page &P of &N", which the test before this
    // one sees.
    o.SetPageFooter("");
    b.Export.ColumnsWidth()->Add(" name = 30 ");
    // A width that is no number is passed over and ID keeps the default of 12.
    b.Export.ColumnsWidth()->Add("ID=x");
    b.Export.Captions()->Add("ID=No.");
    ASSERT_TRUE(b.Export.Execute());
    const std::string x = ReadXlsx(b.File);
    EXPECT_TRUE(Contains(x, "0 0 str 'No.' General\n")) << x;
    EXPECT_TRUE(Contains(x, "font 0 0 Arial 12.0 True True single False FFFF0000\n")) << x;
    EXPECT_TRUE(Contains(x, "font 1 0 Verdana 9.0 False False None False")) << x;
    EXPECT_TRUE(Contains(x, "freeze A2\n")) << x;
    EXPECT_TRUE(Contains(x, "width 1 31\n")) << x;  // ColumnsWidth; "x" is no width
    EXPECT_TRUE(Contains(x, "width 0 13\n")) << x;
    EXPECT_TRUE(Contains(x, "footer None\n")) << x;
    EXPECT_TRUE(Contains(x, "header None\n")) << x;  // left and right sections only
}

TEST(XlsxExport, LibreOfficeShowsTheValuesWithTheirFormats) {
    ASSERT_TRUE(mztest::HaveLibreOffice());
    Book b;
    b.Export.SetColHeaders(false);
    ASSERT_TRUE(b.Export.Execute());
    auto csv = mztest::LibreOfficeCsv({b.File});
    // Checked first because operator[] would add an empty text for a missing file, and the failure
    // would then look like wrong cells.
    ASSERT_EQ(csv.count(b.File.string()), 1u);
    const std::string& t = csv[b.File.string()];
    // The formats are applied here, unlike in the values from openpyxl: the time loses its 250
    // milliseconds, and in the next record -0.0005 shows as 0.00.
    EXPECT_TRUE(Contains(t,
                         "1\t\"\xD0\x96\xD1\x83\xD0\xBA \xF0\x9F\x98\x80\"\t999,999,999,999,999\t1,234.50\t12.50\t"
                         "29-02-2024\t13:05:09\t2024-05-17 14:32\tTRUE\n"))
        << t;
    // The serials before 1900-03-01 are Excel's, which counts a 29 February 1900 (openpyxl
    // reads them back as written, above); LibreOffice counts them without it, a day early.
    EXPECT_TRUE(
        Contains(t, "-7\t\"a\nb\"\t\"9007199254740993\"\t-0.25\t0.00\t27-02-1900\t00:00:00\t1899-12-31 00:00\tFALSE\n"))
        << t;
}

TEST(XlsxExport, EventTextAndStop) {
    ASSERT_TRUE(mztest::HavePythonModule("openpyxl", "python3-openpyxl"));
    Book b;
    int records = 0;
    // The handler sees each value's text; a changed text is converted for a number or
    // Boolean column, and kept as text where it is none.
    b.Export.OnGetExportText = [](TObject*, TField* F, std::string& Text) {
        if (F->FieldName() == "ID" && Text == "1") Text = "41";
        if (F->FieldName() == "PAID" && Text == "True") Text = "False";
        if (F->FieldName() == "NAME" && Text.empty()) Text = "(none)";
        if (F->FieldName() == "PRICE" && Text == "-0.25") Text = "n/a";
    };
    b.Export.OnRecordExported = [&](TObject*, int) {
        if (++records == 2) b.Export.Stop();
    };
    bool stopped = false, ended = false;
    b.Export.OnStopExport = [&](TObject*) { stopped = true; };
    b.Export.OnEndExport = [&](TObject*) { ended = true; };
    b.Export.Footer()->Add("not after a stop");
    // The first record passes and the second fails on its price, so this run leaves the counter at
    // 1.
    EXPECT_THROW(b.Export.Execute(), EConvertError);  // "n/a" is no number
    b.Export.OnGetExportText = [](TObject*, TField* F, std::string& Text) {
        if (F->FieldName() == "ID" && Text == "1") Text = "41";
        if (F->FieldName() == "PAID" && Text == "True") Text = "False";
    };
    // Without the reset the stop would come after one record and row 2 would be missing.
    records = 0;
    // A stopped export still returns true; what tells it from a complete one is OnStopExport in
    // place of OnEndExport.
    ASSERT_TRUE(b.Export.Execute());
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(ended);
    const std::string x = ReadXlsx(b.File);
    EXPECT_TRUE(Contains(x, "1 0 int 41 #,###,##0\n")) << x;
    EXPECT_TRUE(Contains(x, "1 8 bool False General\n")) << x;
    EXPECT_TRUE(Contains(x, "2 0 int -7 #,###,##0\n")) << x;
    EXPECT_FALSE(Contains(x, "\n3 ")) << x;  // neither the third record nor the footer
    EXPECT_TRUE(Contains(x, "filter A1:I3\n")) << x;
}

namespace {

// Records generated on the fly: N of them, counted in advance or not.
class TCountingDataSet : public TDataSet {
public:
    TCountingDataSet(std::int64_t N, bool Counted) : FN(N), FCounted(Counted) {}
    // -1 stands for a count not known in advance, with which the export finds the limit only when
    // it reaches the row.
    std::int64_t RecordCount() override { return FCounted ? FN : -1; }

protected:
    void DoOpen() override { AddField(CreateField(this, "N", TFieldType::ftInteger)); }
    void DoClose() override { ClearFields(); }
    // The assignment rewinds and the comparison tells whether there is a first record, so a count
    // of 0 gives an empty dataset.
    bool DoFirst() override { return (FAt = 0) < FN; }
    bool DoNext() override { return ++FAt < FN; }
    // The field index is ignored as there is one field. Its value is the record's position from 0,
    // computed on request, so a million records need no storage.
    TFieldValue GetFieldValue(int) const override {
        TFieldValue v;
        v.Type = TFieldValue::Kind::Integer;
        v.Int = FAt;
        return v;
    }

private:
    std::int64_t FN, FAt = 0;
    bool FCounted;
};

}  // namespace

TEST(XlsxExport, MoreRowsThanAWorksheetHolds) {
    struct Case {
        std::int64_t Records;
        bool Counted;
        bool Fits;
        std::string Message;
    };
    // A worksheet has 1048576 rows and the captions take one: 1048575 records just fit, and one
    // more makes 1048577 rows. The message names the total when the count is known and the failing
    // row when it is not.
    const std::vector<Case> cases = {
        {1048575, true, true, ""},
        {1048576, true, false, "Too many rows for an .xlsx worksheet: 1048577 rows, at most 1048576"},
        {1048576, false, false, "Too many rows for an .xlsx worksheet: row 1048577 does not fit, at most 1048576 rows"},
    };
    for (const auto& c : cases) {
        TCountingDataSet ds(c.Records, c.Counted);
        ds.Open();
        TMzXLSXExport e;
        e.SetDataset(&ds);
        const fs::path file = mztest::TestDir() / "rows.xlsx";
        // All cases share the name, and the file from the case that fits would spoil the check
        // that a refused export creates none.
        fs::remove(file);
        e.SetFileName(file.string());
        bool begun = false;
        e.OnBeginExport = [&](TObject*) { begun = true; };
        if (c.Fits) {
            EXPECT_TRUE(e.Execute());
            EXPECT_GT(fs::file_size(file), 1000u);
            continue;
        }
        try {
            e.Execute();
            ADD_FAILURE() << "no error for " << c.Records;
        } catch (const Exception& x) {
            EXPECT_EQ(x.Message(), c.Message);
        }
        // The begin event comes before the refusal, even when the count is known.
        EXPECT_TRUE(begun);
        // Counted in advance: refused before the file exists.
        if (c.Counted) {
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

TEST(XlsxExport, BadInputIsAClearError) {
    Book b;
    b.Export.ExcelOptions()->SetPageHeader(std::string(256, 'h'));
    try {
        b.Export.Execute();
        ADD_FAILURE() << "a page header of 256 characters";
    } catch (const Exception& x) {
        EXPECT_EQ(x.Message(), "The page header of an .xlsx worksheet holds at most 255 characters, not 256");
    }
    EXPECT_FALSE(fs::exists(b.File));

    TMemoryDataSet ds;
    ds.AddFieldDef("MEMO", TFieldType::ftMemo);
    // One character over the limit. The error counts rows and columns from 1 and the captions are
    // row 1, so the first record is row 2.
    ds.AppendRecord({std::string(32768, 'x')});
    ds.Open();
    TMzXLSXExport e;
    e.SetDataset(&ds);
    e.ExportedFields()->Add("MEMO");
    e.SetFileName((mztest::TestDir() / "long.xlsx").string());
    try {
        e.Execute();
        ADD_FAILURE() << "a text of 32768 characters";
    } catch (const Exception& x) {
        EXPECT_EQ(x.Message(),
                  "A text of 32768 characters in row 2, column 1 does not fit an .xlsx cell, which holds "
                  "at most 32767");
    }

    e.SetFileName((mztest::TestDir() / "no-such-dir" / "x.xlsx").string());
    EXPECT_THROW(e.Execute(), Exception);
}

// A host that sets the C library's locale from the environment (a Qt program does) may
// have a decimal comma: the values, widths and margins in the XML keep their point.
TEST(XlsxExport, NumbersWhateverTheProcessLocale) {
    ASSERT_TRUE(mztest::HavePythonModule("openpyxl", "python3-openpyxl"));
    // The destructor puts the locale back on every way out, including the early return of
    // GTEST_SKIP or a failed ASSERT, since the setting is shared by the whole process.
    struct Restore {
        // A null locale only asks for the current name, which is copied because a later setlocale
        // may overwrite the returned buffer.
        std::string Locale = std::setlocale(LC_ALL, nullptr);
        ~Restore() { std::setlocale(LC_ALL, Locale.c_str()); }
    } restore;
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed (Debian package locales-all)";
    Book b("comma.xlsx");
    ASSERT_TRUE(b.Export.Execute());
    const std::string x = ReadXlsx(b.File);
    for (const char* line : {
             "1 3 float 1234.5 #,###,##0.00\n",
             "1 6 time 13:05:09.250000 hh:mm:ss\n",
             "1 7 datetime 2024-05-17T14:32:05 yyyy-mm-dd hh:mm\n",
             "2 4 float -0.0005 #,###,##0.00\n",
             "width 0 13\n",
             "width 1 21\n",
         })
        EXPECT_TRUE(Contains(x, line)) << line << "\n" << x;
}

// Enough records for the cells to reach the library in many batches, some of them
// handed over in the middle of a row by a long text, and a text of the most characters a
// cell holds (two bytes each): every cell read back in its place.
TEST(XlsxExport, EveryCellOfALongRunInItsPlace) {
    ASSERT_TRUE(mztest::HavePythonModule("openpyxl", "python3-openpyxl"));
    TMemoryDataSet ds;
    ds.AddFieldDef("ID", TFieldType::ftInteger);
    ds.AddFieldDef("NOTE", TFieldType::ftMemo);
    ds.AddFieldDef("FLAG", TFieldType::ftBoolean);
    std::string expected;
    // Called once to fill the record and once for the expected line, so the result must depend on
    // i alone. Record 997 gets 5000 + 997 % 7 = 5003 times the letter 'j' (997 % 26 = 9), while an
    // ordinary record gets a short text such as "t1".
    const auto text = [](int i) {
        if (i == 12345) {
            std::string cyrillic;
            // 32767 characters of two bytes are 65534 bytes, which fit because the limit counts
            // characters.
            for (int k = 0; k < 32767; ++k) cyrillic += "\xD0\x96";
            return cyrillic;
        }
        if (i >= 20000 && i < 20100) return std::string(30000, static_cast<char>('a' + i % 26));
        return i % 997 == 0 ? std::string(5000 + i % 7, static_cast<char>('a' + i % 26)) : "t" + std::to_string(i);
    };
    for (int i = 0; i < 30000; ++i) {
        const bool null = i % 5 == 3;
        // Both branches are spelled TMemValue because the conditional operator needs one common
        // type. A null leaves no cell, hence no expected line for it below.
        ds.AppendRecord({std::int64_t{i}, null ? TMemValue{} : TMemValue{text(i)}, i % 2 == 0});
        const std::string row = std::to_string(i + 1);
        expected += row + " 0 int " + std::to_string(i) + " #,###,##0\n";
        if (!null) expected += row + " 1 str '" + text(i) + "' General\n";
        expected += row + " 2 bool " + (i % 2 == 0 ? "True" : "False") + " General\n";
    }
    ds.Open();
    TMzXLSXExport e;
    TFormatSettings fs = TFormatSettings::CLocale();
    e.SetFormatSettings(&fs);
    e.Formats()->ResetFormats();
    e.SetDataset(&ds);
    for (const char* name : {"ID", "NOTE", "FLAG"}) e.ExportedFields()->Add(name);
    const fs::path file = mztest::TestDir() / "long-run.xlsx";
    e.SetFileName(file.string());
    ASSERT_TRUE(e.Execute());
    const std::string x = ReadXlsx(file);
    // The part compared runs from the first record's line up to the freeze line, which leaves out
    // the captions in row 0 and the sheet's properties.
    const std::size_t from = x.find("\n1 0 "), to = x.find("freeze ");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // Compared with == instead of EXPECT_EQ, which would print megabytes of text on a mismatch.
    EXPECT_TRUE(x.substr(from + 1, to - from - 1) == expected) << "the cells read back differ";
    EXPECT_TRUE(Contains(x, "filter A1:C30001\n"));
}

TEST(XlsxExport, Tool) {
    ASSERT_TRUE(mztest::HavePythonModule("openpyxl", "python3-openpyxl"));
    const fs::path out = mztest::TestDir() / "orders.xlsx";
    // No format is given here: the .xlsx ending of the output name has to decide it.
    auto r = mztest::Mzexport({"--db", MZ_SAMPLE_DB, "--table", "orders", "--set", "ExportedFields+=order_id", "--set",
                               "ExportedFields+=order_date", "--set", "ExportedFields+=paid", "--set",
                               "ExcelOptions.PageHeader=&LOrders", "-o", out.string()},
                              mztest::RunOptions().Merged());
    ASSERT_EQ(r.Status, 0) << r.Out;
    const std::string x = ReadXlsx(out);
    EXPECT_TRUE(
        Contains(x,
                 "0 0 str 'order_id' General\n0 1 str 'order_date' General\n0 2 str 'paid' General\n"
                 "1 0 int 1001 #,###,##0\n1 1 datetime 2023-01-05T00:00:00 yyyy-mm-dd\n1 2 bool True General\n"))
        << x;
    EXPECT_TRUE(Contains(x, "freeze A2\n")) << x;
    r = mztest::Mzexport({"--db", MZ_SAMPLE_DB, "--table", "orders", "--format", "xlsx", "-o", "-"},
                         mztest::RunOptions().Merged());
    EXPECT_EQ(r.Status, 2);
    EXPECT_TRUE(Contains(r.Out, "--format xlsx cannot write to standard output")) << r.Out;
}
