// Fixed-width text and CSV: whole files compared byte for byte.
#include <gtest/gtest.h>

#include "support/files.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "mzexport/data/memdataset.h"
#include "mzexport/platform/formatting/codepage.h"
#include "mzexport/platform/formatting/strutils.h"
#include "mzexport/text/asciiexport.h"

using namespace mz;
namespace fs = std::filesystem;
using mztest::ReadFile;

namespace {

// Joins the lines with CRLF after each one, the last included. An empty string stands for a blank
// line: {"a", ""} gives "a\r\n\r\n".
std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// One text column with values of 2 and 8 characters in a field declared with size 10, so a width
// taken from the data (8) can be told from one taken from the declaration. The display label makes
// the heading "Name" differ from the field name NAME.
std::unique_ptr<TMemoryDataSet> Names() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("NAME", TFieldType::ftString, 10);
    ds->AppendRecord({std::string("Al")});
    ds->AppendRecord({std::string("Beatrice")});
    ds->Open();
    ds->FieldByName("NAME")->SetDisplayLabel("Name");
    return ds;
}

// An exporter wired to its data set, to a file in the test's directory and to a log of its events.
// Data is declared before Export and so destroyed after it, because the exporter is given only a
// raw pointer. The handlers capture this, so a Fixture must stay where it was built.
struct Fixture {
    std::unique_ptr<TMemoryDataSet> Data;
    TMzASCIIExport Export;
    fs::path File;
    std::vector<std::string> Events;

    Fixture(std::unique_ptr<TMemoryDataSet> d, TASCIIExportType type, const std::string& name)
        : Data(std::move(d)), File((mztest::TestDir() / name)) {
        Export.SetDataset(Data.get());
        Export.SetFileName(File.string());
        Export.SetExportType(type);
        Export.OnBeginExport = [this](TObject*) { Events.push_back("begin"); };
        Export.OnEndExport = [this](TObject*) { Events.push_back("end"); };
        Export.OnStopExport = [this](TObject*) { Events.push_back("stop"); };
        // The number tells which record the event was for. "fetched" comes from the measuring pass
        // and "exported" from the writing pass, so the log shows which passes ran and in what
        // order.
        Export.OnRecordExported = [this](TObject*, int n) { Events.push_back("exported " + std::to_string(n)); };
        Export.OnRecordFetched = [this](TObject*, int n) { Events.push_back("fetched " + std::to_string(n)); };
    }
    // The check on Execute does not end the test, so the file is still read and compared after a
    // false result. Tests that expect an exception call Export.Execute themselves.
    std::string Run() {
        EXPECT_TRUE(Export.Execute());
        return ReadFile(File);
    }
};

// Values that put CSV quoting to the test: a string with quotes and a semicolon, one with a line
// break, a null price, and 1234.5, whose default text 1,234.50 holds a comma.
std::unique_ptr<TMemoryDataSet> Mixed() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 30);
    ds->AddFieldDef("PRICE", TFieldType::ftFloat);
    ds->AppendRecord({std::int64_t{1}, std::string("say \"hi\"; ok"), 1234.5});
    ds->AppendRecord({std::int64_t{2}, std::string("line\r\nbreak"), std::monostate{}});
    ds->Open();
    return ds;
}

}  // namespace

// The longest text, Beatrice, has 8 characters and the spacing adds 1, so each cell is 9 wide and
// Name gets 5 blanks in front. A blank line follows the headings and another the data. In the log
// both records are fetched before the first is exported: the widths must be known before a line
// can be written.
TEST(FixedWidth, WidthsFromTheDataRightAligned) {
    Fixture f(Names(), TASCIIExportType::etTxt, "a.txt");
    EXPECT_EQ(f.Run(), Lines({"     Name", "", "       Al", " Beatrice", ""}));
    EXPECT_EQ(f.Events,
              (std::vector<std::string>{"begin", "fetched 1", "fetched 2", "exported 1", "exported 2", "end"}));
}

// Pins the order of the blocks: title, a rule of 80 dashes, a blank line, header, data, a blank
// line, footer. With spacing 0 the column is exactly 8 wide, so Al gets 6 blanks.
TEST(FixedWidth, TitleHeaderFooterLayout) {
    Fixture f(Names(), TASCIIExportType::etTxt, "b.txt");
    f.Export.SetTitle("Report");
    f.Export.Header()->Add("head");
    f.Export.Footer()->Add("foot 1");
    f.Export.Footer()->Add("foot 2");
    f.Export.SetColHeaders(false);
    f.Export.TxtOptions()->SetSpacing(0);
    EXPECT_EQ(f.Run(),
              Lines({"Report", std::string(80, '-'), "", "head", "      Al", "Beatrice", "", "foot 1", "foot 2"}));
}

// The first 6 bytes are already the header line with its CRLF, so neither the rule nor the blank
// line is written without a title.
TEST(FixedWidth, NoTitleMeansNoTitleBlock) {
    Fixture f(Names(), TASCIIExportType::etTxt, "c.txt");
    f.Export.Header()->Add("head");
    f.Export.SetColHeaders(false);
    EXPECT_EQ(f.Run().substr(0, 6), "head\r\n");
}

// The entry " name = 3" applies to NAME in spite of its case and blanks. The cell is 3 + 1 = 4
// wide, which pads Al with 2 blanks; Beatrice is longer and is written whole.
TEST(FixedWidth, GivenWidthsSkipTheMeasuringPassAndNeverCut) {
    Fixture f(Names(), TASCIIExportType::etTxt, "d.txt");
    f.Export.TxtOptions()->SetAutoCalc(false);
    f.Export.TxtOptions()->ColumnsWidth()->Add(" name = 3");
    f.Export.SetColHeaders(false);
    EXPECT_EQ(f.Run(), Lines({"  Al", "Beatrice", ""}));
    // No "fetched" event may appear: with every width given, the data is read only once.
    for (const auto& e : f.Events) EXPECT_EQ(e.rfind("fetched", 0), std::string::npos) << e;
}

// N is invisible and never written, but as an integer without a given width it still brings on the
// measuring pass. That pass then sizes NAME too: the line is 8 + 1 = 9 wide, where the given 3
// would have left Beatrice without a blank in front.
TEST(FixedWidth, AnUnsizedFieldStillCausesAMeasuringPass) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("NAME", TFieldType::ftString, 10);
    ds->AddFieldDef("N", TFieldType::ftInteger);
    ds->AppendRecord({std::string("Beatrice"), std::int64_t{1}});
    ds->Open();
    ds->FieldByName("N")->SetVisible(false);
    Fixture f(std::move(ds), TASCIIExportType::etTxt, "e.txt");
    f.Export.TxtOptions()->SetAutoCalc(false);
    f.Export.TxtOptions()->ColumnsWidth()->Add("NAME=3");
    f.Export.SetColHeaders(false);
    EXPECT_EQ(f.Run(), Lines({" Beatrice", ""}));
    // Event 0 is "begin", so a measuring pass shows up as event 1.
    EXPECT_EQ(f.Events[1], "fetched 1");
}

// Both lines have 12 characters (10 + 2 and 4 + 8). The width follows the field's size of 10, not
// the longest text of 8.
TEST(FixedWidth, StringWidthFromTheDeclaredSizeWhenNotAutoCalc) {
    Fixture f(Names(), TASCIIExportType::etTxt, "f.txt");
    f.Export.TxtOptions()->SetAutoCalc(false);
    f.Export.SetColHeaders(false);
    EXPECT_EQ(f.Run(), Lines({std::string(10, ' ') + "Al", std::string(4, ' ') + "Beatrice", ""}));  // 11 + 1
}

// Zoë is 3 characters but 4 bytes in UTF-8. The width is 4 + 1 = 5, so it needs 2 blanks; counting
// bytes would give it only 1.
TEST(FixedWidth, NonAsciiTextAlignsByCharacters) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("NAME", TFieldType::ftString, 10);
    ds->AppendRecord({std::string("Zoë")});
    ds->AppendRecord({std::string("Anna")});
    ds->Open();
    Fixture f(std::move(ds), TASCIIExportType::etTxt, "g.txt");
    f.Export.SetColHeaders(false);
    EXPECT_EQ(f.Run(), Lines({"  Zoë", " Anna", ""}));
}

// A date column whose pattern gives every value a text of one length is measured without
// making its texts; the widths must be those of the texts all the same: nulls count as
// empty, a pattern of varying length and a handler's texts are measured one by one.
TEST(FixedWidth, DateColumnsAreAsWideAsTheirLongestText) {
    // Builds a new data set for each case, since the Fixture takes ownership. EMPTY holds nothing
    // but nulls, and FIXED has one null in the last record.
    auto data = [] {
        auto ds = std::make_unique<TMemoryDataSet>();
        for (const char* name : {"FIXED", "NAMED", "EMPTY"}) ds->AddFieldDef(name, TFieldType::ftDate);
        const TDateTimeValue jan{EncodeDate(2024, 1, 5)}, dec{EncodeDate(2024, 12, 25)};
        ds->AppendRecord({jan, jan, std::monostate{}});
        ds->AppendRecord({dec, dec, std::monostate{}});
        ds->AppendRecord({std::monostate{}, jan, std::monostate{}});
        ds->Open();
        return ds;
    };
    // FIXED is 10 + 1 wide, or 12 + 1 when the handler adds "!!". NAMED is 16 + 1, from "25
    // December 2024", so "5 January 2024" with its 14 characters gets 3 blanks. EMPTY has width 0
    // and leaves only its spacing, the blank that ends each line.
    const struct {
        const char* Name;
        bool Handler;
        std::string Expected;
    } cases[] = {
        {"patterns", false,
         Lines(
             {" 2024-01-05   5 January 2024 ", " 2024-12-25 25 December 2024 ", "              5 January 2024 ", ""})},
        {"handler", true,
         Lines({" 2024-01-05!!   5 January 2024 ", " 2024-12-25!! 25 December 2024 ", "                5 January 2024 ",
                ""})},
    };
    for (const auto& c : cases) {
        Fixture f(data(), TASCIIExportType::etTxt, std::string("dates-") + c.Name + ".txt");
        f.Export.SetColHeaders(false);
        f.Export.UserFormats()->Add("FIXED=yyyy-mm-dd");
        f.Export.UserFormats()->Add("NAMED=d mmmm yyyy");
        if (c.Handler)
            f.Export.OnGetExportText = [](TObject*, TField* field, std::string& text) {
                // Empty texts are left alone, so the null in FIXED stays blank and the last line
                // shows only padding there.
                if (field->FieldName() == "FIXED" && !text.empty()) text += "!!";
            };
        EXPECT_EQ(f.Run(), c.Expected) << c.Name;
    }
}

// The measuring pass formats only the extreme values of a number column whose pattern
// gives texts that grow with the magnitude, and takes a string's length without its text.
// Each case is checked against a descendant class, which measures every cell (a descendant
// may change any text), and against the width its longest text has.
namespace {
// Adds nothing of its own: its being another type is what matters, and its files serve as the
// reference.
struct TCellByCell : TMzASCIIExport {};
}  // namespace

TEST(FixedWidth, ColumnWidthsFromExtremeValuesEqualThoseOfEveryCell) {
    const TMemValue null = std::monostate{};
    // The widest text need not belong to the largest number, and these cases cover the exceptions.
    // -15000 becomes -15,000 (7 characters) against 12,000 (6). -0.001 keeps its sign as -0.00
    // (5), while -0.0 stays within 4. 5e16 has 17 digits, 5 commas and .00, 25 characters in all,
    // more than 2e18 takes in the general format. With a section for zero, 0 gives the 10
    // characters of "zero value".
    const struct {
        const char* Name;
        TFieldType Type;
        std::vector<TMemValue> Values;
        // nullptr leaves the exporter's default pattern for the type in force.
        const char* UserFormat;
        std::size_t Width;  // of the longest text
    } cases[] = {
        {"rounding decides", TFieldType::ftFloat, {9.5, 9.996}, nullptr, 5},  // 10.00
        {"negative extreme", TFieldType::ftSmallint, {std::int64_t{12000}, std::int64_t{-15000}}, nullptr, 7},
        {"negative rounding to zero", TFieldType::ftFloat, {0.5, -0.001}, nullptr, 5},  // -0.00
        {"negative zero", TFieldType::ftFloat, {-0.0, 1.0}, nullptr, 4},
        {"thousands", TFieldType::ftInteger, {std::int64_t{999}, std::int64_t{1000}}, nullptr, 5},
        {"nulls", TFieldType::ftInteger, {null, std::int64_t{7}, null}, nullptr, 1},
        {"only nulls", TFieldType::ftFloat, {null, null}, nullptr, 0},
        {"optional decimals", TFieldType::ftFloat, {1.25, 2.0}, "0.##", 4},  // 1.25
        {"zero section", TFieldType::ftInteger, {std::int64_t{5}, std::int64_t{0}}, "0;-0;'zero value'", 10},
        {"general format from 1e18", TFieldType::ftFloat, {5e16, 2e18}, nullptr, 25},
        {"not finite", TFieldType::ftFloat, {1.0, std::numeric_limits<double>::quiet_NaN()}, nullptr, 4},
        {"currency", TFieldType::ftCurrency, {Currency::FromDouble(3), Currency::FromDouble(-12.5)}, "0.00", 6},
        {"Boolean words", TFieldType::ftBoolean, {true, null, false, true}, nullptr, 5},
        {"Boolean user format", TFieldType::ftBoolean, {false, true}, "0.0", 3},
        {"text", TFieldType::ftString, {std::string("Zoë"), std::string("abc d"), null}, nullptr, 5},
    };
    // Takes the exporter by its base class, so that both types go through exactly the same
    // settings and data.
    auto run = [](TMzASCIIExport& e, const auto& c, const std::string& name, bool handler) {
        auto ds = std::make_unique<TMemoryDataSet>();
        ds->AddFieldDef("V", c.Type, c.Type == TFieldType::ftString ? 10 : 0);
        for (const TMemValue& v : c.Values) ds->AppendRecord({v});
        ds->Open();
        e.SetDataset(ds.get());
        e.SetFileName((mztest::TestDir() / name).string());
        e.SetColHeaders(false);
        // Without spacing the length of a line is the column width itself.
        e.TxtOptions()->SetSpacing(0);
        if (c.UserFormat) e.UserFormats()->Add(std::string("V=") + c.UserFormat);
        // A handler that lengthens the shortest text makes it the widest.
        if (handler)
            e.OnGetExportText = [](TObject*, TField*, std::string& text) {
                // Only texts of one character grow, such as the 5 in "zero section", which then
                // outgrows "zero value". A measuring pass that judged by the values alone would
                // miss this.
                if (text.size() == 1) text += "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";
            };
        EXPECT_TRUE(e.Execute());
        // The data set ends with this call while the exporter lives on in the caller, so it is
        // detached first.
        e.SetDataset(nullptr);
        return ReadFile(mztest::TestDir() / name);
    };
    for (const auto& c : cases) {
        for (bool handler : {false, true}) {
            TMzASCIIExport extremes;
            TCellByCell everyCell;
            const std::string got = run(extremes, c, "extremes.txt", handler);
            // The whole files are compared, so a difference in padding on any line shows up, not
            // only a wrong first line.
            EXPECT_EQ(got, run(everyCell, c, "every-cell.txt", handler)) << c.Name << (handler ? " (handler)" : "");
            // The expected widths are those of the texts before a handler changes them.
            if (handler) continue;
            // The cells of the single column are padded to its width, so the first line is enough
            // to read it. Its characters are counted, not its bytes, because of Zoë; for "only
            // nulls" the line is empty and the width 0.
            const std::string first = got.substr(0, got.find("\r\n"));
            EXPECT_EQ(Utf8Length(first), c.Width) << c.Name << ": " << got;
        }
    }
}

// A row handler of the measuring pass that changes a pattern: the records after it are
// measured by the new one.
TEST(FixedWidth, APatternChangedWhileMeasuringWidensTheColumn) {
    // Runs the same export with either exporter type; both start from the pattern "0" and change
    // it in the same place.
    auto run = [](TMzASCIIExport& e, const std::string& name) {
        auto ds = std::make_unique<TMemoryDataSet>();
        ds->AddFieldDef("V", TFieldType::ftFloat);
        for (double v : {1.0, 2.0, 30.0}) ds->AppendRecord({v});
        ds->Open();
        e.SetDataset(ds.get());
        e.SetFileName((mztest::TestDir() / name).string());
        e.SetColHeaders(false);
        e.TxtOptions()->SetSpacing(0);
        e.Formats()->SetFloatFormat("0");
        // The handler refers to e, which belongs to the caller and so outlives the run.
        e.OnRecordFetched = [&e](TObject*, int n) {
            // Record 1 has been measured as "1" by now. Records 2 and 3 are measured as 2.000000
            // (8 characters) and 30.000000 (9).
            if (n == 1) e.Formats()->SetFloatFormat("0.000000");
        };
        EXPECT_TRUE(e.Execute());
        e.SetDataset(nullptr);
        return ReadFile(mztest::TestDir() / name);
    };
    TMzASCIIExport extremes;
    TCellByCell everyCell;
    const std::string got = run(extremes, "changed-extremes.txt");
    // The width is the 9 of 30.000000. Record 1 is written after the measuring pass and so by the
    // new pattern, with one blank in front.
    EXPECT_EQ(got, Lines({" 1.000000", " 2.000000", "30.000000", ""}));
    EXPECT_EQ(got, run(everyCell, "changed-every-cell.txt"));
}

// Stop is called before the run and still takes effect: the first record is fetched, then the
// export ends. The title block was written before measuring began; neither data nor footer
// follows, and the log closes with "stop" in place of "end".
TEST(FixedWidth, StopWhileMeasuringLeavesOnlyTheTitleBlock) {
    Fixture f(Names(), TASCIIExportType::etTxt, "h.txt");
    f.Export.SetTitle("T");
    f.Export.Footer()->Add("foot");
    f.Export.Stop();
    EXPECT_EQ(f.Run(), Lines({"T", std::string(80, '-'), ""}));
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "fetched 1", "stop"}));
}

// Here the stop comes while the first record is being written. Beatrice is left out, but the blank
// line and the footer still follow. Al is padded to 9 because the measuring pass had already seen
// both records.
TEST(FixedWidth, StopWhileWritingClosesWithTheFooter) {
    Fixture f(Names(), TASCIIExportType::etTxt, "i.txt");
    f.Export.Footer()->Add("foot");
    f.Export.SetColHeaders(false);
    // This replaces the Fixture's own handler, so no "exported" events are logged in this test.
    f.Export.OnRecordExported = [&](TObject*, int) { f.Export.Stop(); };
    EXPECT_EQ(f.Run(), Lines({"       Al", "", "foot"}));
}

// Strings are put in quotes with inner quotes doubled, and a line break stays as it is inside
// them. The price 1,234.50 stays bare because the separator is a semicolon, and the null price
// leaves nothing after the last separator. Header and title are ignored, and without column widths
// to find there is no "fetched" event.
TEST(Csv, QuotesStringsAndKeepsOtherValuesAsTheyAre) {
    Fixture f(Mixed(), TASCIIExportType::etCSV, "a.csv");
    f.Export.Header()->Add("no header in CSV");
    f.Export.SetTitle("no title either");
    EXPECT_EQ(f.Run(), Lines({"ID;NAME;PRICE", "1;\"say \"\"hi\"\"; ok\";1,234.50", "2;\"line\r\nbreak\";"}));
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin", "exported 1", "exported 2", "end"}));
}

// With a comma as the separator the price text 1,234.50 would read as two cells, so it is quoted
// although it is a number.
TEST(Csv, AValueOfAnotherTypeHoldingTheSeparatorIsQuoted) {
    Fixture f(Mixed(), TASCIIExportType::etCSV, "b.csv");
    f.Export.SetCSVComma(',');
    f.Export.SetColHeaders(false);
    EXPECT_EQ(f.Run(), Lines({"1,\"say \"\"hi\"\"; ok\",\"1,234.50\"", "2,\"line\r\nbreak\","}));
}

// An empty string gives a pair of quotes, unlike a null, which gives nothing. A text of one quote
// gives four: the doubled one and the pair around it.
TEST(Csv, QuotesAreDoubledWhereverTheyStand) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("S", TFieldType::ftString, 40);
    ds->AddFieldDef("T", TFieldType::ftString, 40);
    const std::pair<const char*, const char*> cases[] = {
        {"", "\"\""},
        {"\"", "\"\"\"\""},
        {"\"\"", "\"\"\"\"\"\""},
        {"\"at both ends\"", "\"\"\"at both ends\"\"\""},
        {"a\"\"b\"", "\"a\"\"\"\"b\"\"\""},
        {"no quote; but the separator", "\"no quote; but the separator\""},
    };
    std::vector<std::string> lines;
    for (const auto& [text, quoted] : cases) {
        // The same text goes into both columns, so each case is tried as the first and as the last
        // cell of a line.
        ds->AppendRecord({std::string(text), std::string(text)});
        lines.push_back(std::string(quoted) + ";" + quoted);
    }
    ds->Open();
    Fixture f(std::move(ds), TASCIIExportType::etCSV, "quotes.csv");
    f.Export.SetColHeaders(false);
    std::string expected;
    for (const std::string& l : lines) expected += l + "\r\n";
    EXPECT_EQ(f.Run(), expected);
}

// Values of other types are quoted when they hold the separator, however long their text
// and wherever it stands in the line.
TEST(Csv, AnyLengthOfValueHoldingTheSeparatorIsQuoted) {
    // F gives texts of 4, 16 and 17 characters and G of 1, 16 and 15, so the search for the
    // separator meets short and long texts at different places in the line.
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("F", TFieldType::ftFloat);
    ds->AddFieldDef("G", TFieldType::ftFloat);
    ds->AppendRecord({1.5, 2.0});
    ds->AppendRecord({1234567890123.5, 1234567890123456.0});
    ds->AppendRecord({12345678901234.5, 123456789012345.0});
    ds->Open();
    Fixture f(std::move(ds), TASCIIExportType::etCSV, "long.csv");
    f.Export.SetColHeaders(false);
    // With a point as the separator, F's pattern 0.00 puts it into every value and all of them
    // need quotes. G's pattern 0 has no point, so its values stay bare.
    f.Export.SetCSVComma('.');
    f.Export.Formats()->SetFloatFormat("0.00");
    f.Export.UserFormats()->Add("G=0");
    EXPECT_EQ(f.Run(),
              Lines({"\"1.50\".2", "\"1234567890123.50\".1234567890123456", "\"12345678901234.50\".123456789012345"}));
}

// A row handler that changes the separator: the values that hold the new one are quoted
// from the next record on.
TEST(Csv, ASeparatorChangedDuringTheRunQuotesByTheNewOne) {
    Fixture f(Mixed(), TASCIIExportType::etCSV, "separator.csv");
    f.Export.SetColHeaders(false);
    // The change comes after record 1 is complete, whose 1,234.50 therefore stays bare between
    // semicolons. Record 2 is joined with commas, and its null price is empty after the last one.
    f.Export.OnRecordExported = [&](TObject*, int) { f.Export.SetCSVComma(','); };
    EXPECT_EQ(f.Run(), Lines({"1;\"say \"\"hi\"\"; ok\";1,234.50", "2,\"line\r\nbreak\","}));
}

// The handler receives the text with its quotes already on and doubled, and what it returns is
// written unchanged: the brackets end up outside the quotes. Whoever changes the text here is
// therefore responsible for valid CSV.
TEST(Csv, TextEventSeesTheQuotedString) {
    Fixture f(Mixed(), TASCIIExportType::etCSV, "c.csv");
    f.Export.SetColHeaders(false);
    // Only NAME is exported, so the handler is called once for each record and seen[0] belongs to
    // the first.
    f.Export.ExportedFields()->Add("NAME");
    std::vector<std::string> seen;
    f.Export.OnGetExportText = [&](TObject*, TField*, std::string& t) {
        seen.push_back(t);
        t = "[" + t + "]";
    };
    EXPECT_EQ(f.Run(), Lines({"[\"say \"\"hi\"\"; ok\"]", "[\"line\r\nbreak\"]"}));
    EXPECT_EQ(seen[0], "\"say \"\"hi\"\"; ok\"");
}

// The patterns are parsed once per run, and again when a handler changes them.
TEST(Csv, PatternsChangedDuringTheRunApplyFromTheNextRecord) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("PRICE", TFieldType::ftFloat);
    ds->AddFieldDef("DAY", TFieldType::ftDate);
    for (std::int64_t i = 1; i <= 3; ++i)
        ds->AppendRecord({i * 1000, 1234.5, TDateTimeValue{EncodeDate(2024, 1, static_cast<int>(i))}});
    ds->Open();
    Fixture f(std::move(ds), TASCIIExportType::etCSV, "patterns.csv");
    f.Export.SetColHeaders(false);
    f.Export.UserFormats()->Add("DAY=yyyy-mm-dd");
    // A record is already written when its event comes. The change at 1 turns the price from
    // 1,234.50 into 1234.5 in record 2; the changes at 2 turn 3,000 into 3000 and give the date
    // its new form in record 3.
    f.Export.OnRecordExported = [&](TObject*, int n) {
        if (n == 1) f.Export.Formats()->SetFloatFormat("0.0");
        if (n == 2) {
            f.Export.UserFormats()->Add("ID=0");
            // Index 0 is the DAY entry added before the run; it is overwritten, so there are not
            // two patterns for one field. The slash stands for the date separator, and 3 January
            // comes out as 3-1.
            f.Export.UserFormats()->SetStrings(0, "DAY=d/m");
        }
    };
    EXPECT_EQ(f.Run(), Lines({"1,000;1,234.50;2024-01-01", "2,000;1234.5;2024-01-02", "3000;1234.5;3-1"}));
}

// A name that matches no field selects nothing; it does not fall back to all fields. The heading
// and the two records still each write their line, which makes three empty ones.
TEST(Csv, NoExportedFieldGivesEmptyLines) {
    Fixture f(Mixed(), TASCIIExportType::etCSV, "d.csv");
    f.Export.ExportedFields()->Add("none of them");
    EXPECT_EQ(f.Run(), Lines({"", "", ""}));
}

// The data set stands on record 2 when the export starts and the option to rewind is off, yet the
// first line is that of record 1.
TEST(Csv, RewindsWhateverGoToFirstRecordSays) {
    Fixture f(Mixed(), TASCIIExportType::etCSV, "e.csv");
    f.Data->Next();
    f.Export.SetGoToFirstRecord(false);
    f.Export.SetColHeaders(false);
    EXPECT_EQ(f.Run().substr(0, 2), "1;");
}

// A stop requested before the run is noticed only after a record has been written, so the heading
// and record 1 are in the file. The last event is "stop", not "end".
TEST(Csv, StopAfterTheFirstRecordWritesNothingMore) {
    Fixture f(Mixed(), TASCIIExportType::etCSV, "f.csv");
    f.Export.Stop();
    EXPECT_EQ(f.Run(), Lines({"ID;NAME;PRICE", "1;\"say \"\"hi\"\"; ok\";1,234.50"}));
    EXPECT_EQ(f.Events.back(), "stop");
}

// In code page 1252 the ü is the single byte FC, where UTF-8 would take two. In the expected text
// the hex escape ends before the l, which is not a hex digit.
TEST(Csv, WritesTheSystemCodePageWhenOneIsSet) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("NAME", TFieldType::ftString, 10);
    ds->AppendRecord({std::string("Müller")});
    ds->Open();
    Fixture f(std::move(ds), TASCIIExportType::etCSV, "g.csv");
    f.Export.SetColHeaders(false);
    SetSystemCodePage(1252);
    std::string got = f.Run();
    // The code page is a setting of the whole process, so it is put back before the check and
    // later tests write UTF-8 again.
    SetSystemCodePage(CP_UTF8);
    EXPECT_EQ(got, "\"M\xFCller\"\r\n");
}

TEST(Ascii, AFileThatCannotBeCreatedFailsAfterBeginExport) {
    Fixture f(Mixed(), TASCIIExportType::etCSV, "x.csv");
    // The directory no-dir is never created, so opening the file fails. "begin" has been raised by
    // then, and neither "end" nor "stop" follows the exception: a handler that sets something up
    // in OnBeginExport cannot count on being told of the end.
    f.Export.SetFileName(((mztest::TestDir() / "no-dir") / "x.csv").string());
    EXPECT_THROW(f.Export.Execute(), EInOutError);
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin"}));
}

TEST(Ascii, AnEventHandlerErrorLeavesThePartialFileClosed) {
    Fixture f(Mixed(), TASCIIExportType::etCSV, "y.csv");
    // Replaces the logging handler, so the log holds only "begin"; after the exception neither
    // "end" nor "stop" is raised.
    f.Export.OnRecordExported = [](TObject*, int n) {
        if (n == 2) throw Exception("handler failed");
    };
    EXPECT_THROW(f.Export.Execute(), Exception);
    // What was written before the error can be read back. The 14 characters are the 13 of the
    // heading and the CR after it.
    EXPECT_EQ(ReadFile(f.File).substr(0, 14), "ID;NAME;PRICE\r");
    EXPECT_EQ(f.Events, (std::vector<std::string>{"begin"}));
}

// Compares the complete list, so adding, renaming or moving a published property fails here until
// the list is changed to match.
TEST(Ascii, PublishedPropertiesInDeclarationOrder) {
    TMzASCIIExport e;
    std::vector<std::string> names;
    for (const auto& p : e.PublishedProperties().Properties()) names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"About",
                                               "ExportedFields",
                                               "GoToFirstRecord",
                                               "PrintFile",
                                               "ExportType",
                                               "CSVComma",
                                               "TxtOptions",
                                               "OnRecordFetched",
                                               "FileName",
                                               "Dataset",
                                               "Title",
                                               "Formats",
                                               "UserFormats",
                                               "Header",
                                               "Footer",
                                               "Captions",
                                               "ShowFile",
                                               "ColHeaders",
                                               "CodePage",
                                               "OnBeginExport",
                                               "OnRecordExported",
                                               "OnEndExport",
                                               "OnStopExport",
                                               "OnGetExportText",
                                               "NeutralizeFormulas"}));
    // Defaults that the tests above build on: the 1 added to each measured width, the measuring
    // pass without being asked for, and the semicolon in the CSV lines.
    EXPECT_EQ(e.TxtOptions()->Spacing(), 1);
    EXPECT_TRUE(e.TxtOptions()->AutoCalc());
    EXPECT_EQ(e.CSVComma(), ';');
}
