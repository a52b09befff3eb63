// The worksheets read back by independent readers: xlrd and LibreOffice.
#include <gtest/gtest.h>

#include "mzexport/data/memdataset.h"
#include "mzexport/excel/excelexport.h"
#include "support/files.h"
#include "support/readers.h"

using namespace mz;
namespace fs = std::filesystem;

namespace {

// Exports one small dataset of awkward values to an .xls worksheet and checks what two independent
// programs make of it. HardValues builds the records, HardSheet configures the export and runs it
// in its constructor, and each test then hands the finished file to a reader and compares the
// whole output. xlrd gives the stored types, values and formats, while LibreOffice gives the text
// a user would see. Lines joins the expected rows, each ended by a newline as in the readers'
// output.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// The hard values: the integer record's limits, texts with non-ASCII letters, quotes and
// a separator, a character Windows-1252 lacks, a leap day, the last second of a day,
// Booleans and nulls of every type.
std::unique_ptr<TMemoryDataSet> HardValues() {
    auto ds = std::make_unique<TMemoryDataSet>();
    // Values in AppendRecord are positional, so each record below lists eight, in the order of
    // these definitions, with std::monostate for a null.
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 30);
    ds->AddFieldDef("PRICE", TFieldType::ftFloat);
    ds->AddFieldDef("AMOUNT", TFieldType::ftCurrency);
    ds->AddFieldDef("DAY", TFieldType::ftDate);
    ds->AddFieldDef("AT", TFieldType::ftTime);
    ds->AddFieldDef("STAMP", TFieldType::ftDateTime);
    ds->AddFieldDef("FLAG", TFieldType::ftBoolean);
    ds->AppendRecord({std::int64_t{1}, std::string("M\xC3\xBCller"), 1234.5, Currency::FromDouble(12.5),
                      TDateTimeValue{EncodeDate(2000, 2, 29)}, TDateTimeValue{EncodeTime(23, 59, 59, 0)},
                      TDateTimeValue{EncodeDate(2024, 5, 17) + EncodeTime(14, 32, 5, 0)}, true});
    // 65535 is the last integer expected with the column's format: 65536 and -1 in the next two
    // records come back as plain numbers in General.
    ds->AppendRecord({std::int64_t{65535}, std::string("Zo\xC3\xAB"), -0.25, Currency::FromDouble(-3),
                      TDateTimeValue{EncodeDate(1999, 12, 31)}, TDateTimeValue{EncodeTime(0, 0, 0, 0)},
                      TDateTimeValue{EncodeDate(1900, 3, 1)}, false});
    ds->AppendRecord({std::int64_t{65536}, std::string("say \"hi\"; ok"), 1e10, Currency::FromDouble(0),
                      TDateTimeValue{EncodeDate(2024, 1, 1)}, TDateTimeValue{EncodeTime(12, 0, 0, 0)},
                      TDateTimeValue{EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 0, 0)}, true});
    ds->AppendRecord({std::int64_t{-1}, std::string("\xE6\x97\xA5\xE6\x9C\xAC"), std::monostate{}, std::monostate{},
                      std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}});
    // A zero price beside null texts: the zero must show as 0.00 while a null shows as an empty
    // cell.
    ds->AppendRecord({std::monostate{}, std::monostate{}, 0.0, Currency::FromDouble(1),
                      TDateTimeValue{EncodeDate(2024, 2, 29)}, std::monostate{}, std::monostate{}, std::monostate{}});
    ds->Open();
    return ds;
}

// Export is handed the addresses of FS and Data, so it is declared after them and destroyed before
// them.
struct HardSheet {
    TFormatSettings FS = TFormatSettings::CLocale();
    std::unique_ptr<TMemoryDataSet> Data = HardValues();
    TMzExcelExport Export;
    fs::path File;

    explicit HardSheet(const std::string& Name) : File(mztest::TestDir() / Name) {
        Export.SetFormatSettings(&FS);
        Export.Formats()->ResetFormats();
        // Set after ResetFormats, so that the reset cannot put the default back.
        Export.Formats()->SetTimeFormat("h:nn:ss am/pm");
        Export.SetDataset(Data.get());
        Export.SetFileName(File.string());
        // The format applies by field name to the whole column, nulls included: the fourth
        // record's empty AMOUNT cell still carries #,##0.00 "EUR", where the other empty cells are
        // General.
        Export.UserFormats()->Add("AMOUNT=#,##0.00 'EUR'");
        Export.ExcelOptions()->SetRowHeaderFontColor(TExcelColor::eclRed);
        Export.ColumnsWidth()->Add("NAME=25");
        // ASSERT_TRUE returns from its function in a way a constructor does not allow, so a failed
        // export is only reported here and the test goes on to the reader.
        EXPECT_TRUE(Export.Execute());
    }
};

}  // namespace

TEST(ExcelReaders, XlrdReadsTypesValuesFormatsWidthsAndFonts) {
    // A missing module fails the test instead of skipping it, so a machine without xlrd does not
    // pass unnoticed.
    ASSERT_TRUE(mztest::HavePythonModule("xlrd", "python3-xlrd"));
    HardSheet sheet("hard-xlrd.xls");
    auto r = mztest::Python({MZ_SOURCE_DIR "/tests/excel/read_xls.py", sheet.File}, mztest::RunOptions().Merged());
    ASSERT_EQ(r.Status, 0) << r.Out;
    const std::string caption = " [Red]General";
    EXPECT_EQ(r.Out, Lines({
                         "0 0 text 'ID'" + caption,
                         "0 1 text 'NAME'" + caption,
                         "0 2 text 'PRICE'" + caption,
                         "0 3 text 'AMOUNT'" + caption,
                         "0 4 text 'DAY'" + caption,
                         "0 5 text 'AT'" + caption,
                         "0 6 text 'STAMP'" + caption,
                         "0 7 text 'FLAG'" + caption,
                         "1 0 number 1.0 #,###,##0",
                         "1 1 text 'Müller' General",
                         "1 2 number 1234.5 #,###,##0.00",
                         "1 3 number 12.5 #,##0.00 \"EUR\"",
                         "1 4 date 2000-02-29 00:00:00 yyyy-mm-dd",
                         "1 5 date 0000-00-00 23:59:59 h:mm:ss AM/PM",
                         "1 6 date 2024-05-17 14:32:05 yyyy-mm-dd hh:mm",
                         "1 7 text 'True' General",
                         "2 0 number 65535.0 #,###,##0",
                         "2 1 text 'Zoë' General",
                         "2 2 number -0.25 #,###,##0.00",
                         "2 3 number -3.0 #,##0.00 \"EUR\"",
                         "2 4 date 1999-12-31 00:00:00 yyyy-mm-dd",
                         "2 5 date 0000-00-00 00:00:00 h:mm:ss AM/PM",
                         "2 6 date 1900-03-01 00:00:00 yyyy-mm-dd hh:mm",
                         "2 7 text 'False' General",
                         "3 0 number 65536.0 General",
                         "3 1 text 'say \"hi\"; ok' General",
                         "3 2 number 10000000000.0 #,###,##0.00",
                         "3 3 number 0.0 #,##0.00 \"EUR\"",
                         "3 4 date 2024-01-01 00:00:00 yyyy-mm-dd",
                         "3 5 date 0000-00-00 12:00:00 h:mm:ss AM/PM",
                         "3 6 date 2024-12-31 23:59:00 yyyy-mm-dd hh:mm",
                         "3 7 text 'True' General",
                         "4 0 number -1.0 General",
                         "4 1 text '?\?' General",
                         "4 2 text '' General",
                         "4 3 text '' #,##0.00 \"EUR\"",
                         "4 4 text '' General",
                         "4 5 text '' General",
                         "4 6 text '' General",
                         "4 7 text '' General",
                         "5 0 text '' General",
                         "5 1 text '' General",
                         "5 2 number 0.0 #,###,##0.00",
                         "5 3 number 1.0 #,##0.00 \"EUR\"",
                         "5 4 date 2024-02-29 00:00:00 yyyy-mm-dd",
                         "5 5 text '' General",
                         "5 6 text '' General",
                         "5 7 text '' General",
                         "width 0 3072",
                         "width 1 6400",
                         "width 2 3072",
                         "width 3 3072",
                         "width 4 3072",
                         "width 5 3072",
                         "width 6 3072",
                         "width 7 3072",
                         "font 0 Arial 200 0 0",
                         "font 1 Arial 200 0 0",
                         "font 2 Arial 200 1 0",
                     }));
}

TEST(ExcelReaders, LibreOfficeShowsNumbersDatesAndTexts) {
    ASSERT_TRUE(mztest::HaveLibreOffice());
    HardSheet sheet("hard-lo.xls");
    auto csv = mztest::LibreOfficeCsv({sheet.File});
    // Cells are separated by tabs, texts are quoted with inner quotes doubled, and numbers appear
    // as formatted: 14:32:05 loses its seconds to hh:mm, and 65536 has no thousands separator
    // because its cell is General.
    EXPECT_EQ(csv[sheet.File.string()],
              Lines({
                  "\"ID\"\t\"NAME\"\t\"PRICE\"\t\"AMOUNT\"\t\"DAY\"\t\"AT\"\t\"STAMP\"\t\"FLAG\"",
                  "1\t\"Müller\"\t1,234.50\t12.50 EUR\t2000-02-29\t11:59:59 PM\t2024-05-17 14:32\t\"True\"",
                  "65,535\t\"Zoë\"\t-0.25\t-3.00 EUR\t1999-12-31\t12:00:00 AM\t1900-03-01 00:00\t\"False\"",
                  "65536\t\"say \"\"hi\"\"; ok\"\t10,000,000,000.00\t0.00 EUR\t2024-01-01\t12:00:00 PM\t2024-12-31 "
                  "23:59\t\"True\"",
                  "-1\t\"?\?\"\t\t\t\t\t\t",  // empty labels show as empty cells
                  "\t\t0.00\t1.00 EUR\t2024-02-29\t\t\t",
              }));
}
