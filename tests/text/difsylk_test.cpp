// DIF and SYLK: whole files line by line, the counting pass, stops, escapes, code pages,
// and LibreOffice reading both back.
#include <gtest/gtest.h>

#include "mzexport/data/memdataset.h"
#include "mzexport/platform/formatting/codepage.h"
#include "mzexport/text/asciiexport.h"
#include "support/files.h"
#include "support/readers.h"

using namespace mz;
namespace fs = std::filesystem;

namespace {

// Ends each line with CRLF, the last one too. A whole-file comparison therefore also checks the
// final line end, and a searched fragment can only match where its last line stops: "0,1" is not
// found in "0,10".
std::string Crlf(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// Runs one export of a dataset into a file of the test directory and logs the component's events
// in order. Export gets plain pointers to FS and Data, so both are declared before it and are
// destroyed after it. The handlers capture this, so the object has to stay where it was built.
struct Interchange {
    TFormatSettings FS = TFormatSettings::CLocale();
    std::unique_ptr<TMemoryDataSet> Data;
    TMzASCIIExport Export;
    fs::path File;
    std::vector<std::string> Events;

    // Takes ownership of the dataset. The formats are reset only after FS has been handed over,
    // because they are built from its separators; a test that changes FS later has to call
    // ResetFormats again.
    Interchange(std::unique_ptr<TMemoryDataSet> d, TASCIIExportType type, const std::string& name)
        : Data(std::move(d)), File(mztest::TestDir() / name) {
        Export.SetFormatSettings(&FS);
        Export.Formats()->ResetFormats();
        Export.SetDataset(Data.get());
        Export.SetFileName(File.string());
        Export.SetExportType(type);
        Export.OnBeginExport = [this](TObject*) { Events.push_back("begin"); };
        Export.OnEndExport = [this](TObject*) { Events.push_back("end"); };
        Export.OnStopExport = [this](TObject*) { Events.push_back("stop"); };
        Export.OnRecordExported = [this](TObject*, int n) { Events.push_back("exported " + std::to_string(n)); };
        Export.OnRecordFetched = [this](TObject*, int n) { Events.push_back("fetched " + std::to_string(n)); };
    }
    // May be called repeatedly on one object to export again with changed settings. Events is not
    // cleared in between, so a test that compares it does so after the first run.
    std::string Run() {
        EXPECT_TRUE(Export.Execute());
        return mztest::ReadFile(File);
    }
};

// Values are matched to the fields by position, and the dataset is opened only once the fields and
// records are in place. ID is a number and NAME a text, so each record gives one cell of either
// kind.
std::unique_ptr<TMemoryDataSet> AnnAndBob() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 10);
    ds->AppendRecord({std::int64_t{1}, std::string("Ann")});
    ds->AppendRecord({std::int64_t{2}, std::string("Bob")});
    ds->Open();
    return ds;
}

// Holds the values 1 to n, so a record's value equals its position. With n = 0 the result is an
// open dataset that has a field but no records.
std::unique_ptr<TMemoryDataSet> Numbers(int n) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("N", TFieldType::ftInteger);
    for (int i = 1; i <= n; ++i) ds->AppendRecord({std::int64_t{i}});
    ds->Open();
    return ds;
}

// The DIF header for title "T", two exported fields (VECTORS) and two records (TUPLES). The
// caption row is not part of the TUPLES number: the same header stands before files with three BOT
// rows.
const std::string DifHeadOf2 =
    Crlf({"TABLE", "0,1", "\"T\"", "VECTORS", "0,2", "\"\"", "TUPLES", "0,2", "\"\"", "DATA", "0,0", "\"\""});

}  // namespace

// The title ends up in the TABLE entry, while the Header and Footer lines must leave no trace. A
// number is written as "0,value" followed by V, a text as "1,0" followed by the quoted string.
TEST(Dif, TheTwoRecordTableLineByLine) {
    Interchange x(AnnAndBob(), TASCIIExportType::etDIF, "two.dif");
    x.Export.SetTitle("T");
    x.Export.Header()->Add("not in DIF");
    x.Export.Footer()->Add("not in DIF");
    EXPECT_EQ(x.Run(), DifHeadOf2 + Crlf({"-1,0", "BOT", "1,0", "\"ID\"", "1,0", "\"NAME\"",  //
                                          "-1,0", "BOT", "0,1", "V",      "1,0", "\"Ann\"",   //
                                          "-1,0", "BOT", "0,2", "V",      "1,0", "\"Bob\"",   //
                                          "-1,0", "EOD"}));
    // TUPLES stands ahead of the data, so the records are counted in a pass of their own: both
    // "fetched" events come before the first "exported" one.
    EXPECT_EQ(x.Events,
              (std::vector<std::string>{"begin", "fetched 1", "fetched 2", "exported 1", "exported 2", "end"}));
}

TEST(Dif, EveryTupleBeginsBeforeItsFirstExportedCell) {
    Interchange x(AnnAndBob(), TASCIIExportType::etDIF, "second.dif");
    // Leaves out ID, the dataset's first field. BOT must therefore depend on the first exported
    // column; tied to the dataset's first field it would be missing here.
    x.Export.ExportedFields()->Add("NAME");
    x.Export.SetColHeaders(false);
    std::string f = x.Run();
    EXPECT_NE(f.find(Crlf({"DATA", "0,0", "\"\"", "-1,0", "BOT", "1,0", "\"Ann\"", "-1,0", "BOT", "1,0", "\"Bob\"",
                           "-1,0", "EOD"})),
              std::string::npos)
        << f;
    // VECTORS counts the exported fields, one here, and not the two fields of the dataset.
    EXPECT_NE(f.find(Crlf({"VECTORS", "0,1"})), std::string::npos);
}

// Whether a cell is numeric depends on the field type and on the final text together: the field
// must be a number and its text must still read as one once grouping and currency symbol are
// removed.
TEST(Dif, NumericCellsOnlyForNumbers) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("F", TFieldType::ftFloat);
    ds->AddFieldDef("C", TFieldType::ftCurrency);
    ds->AddFieldDef("L", TFieldType::ftLargeint);
    ds->AddFieldDef("D", TFieldType::ftDate);
    ds->AddFieldDef("B", TFieldType::ftBoolean);
    ds->AddFieldDef("W", TFieldType::ftWideString, 10);
    ds->AddFieldDef("I", TFieldType::ftInteger);
    ds->AppendRecord({1234.5, Currency::FromDouble(12.5), std::int64_t{-9000000000},
                      TDateTimeValue{EncodeDate(2000, 2, 29)}, true, std::string("12"), std::int64_t{1234567}});
    // Nulls in the currency, large integer, date and wide string fields: a null becomes an empty
    // text cell even where the field is numeric.
    ds->AppendRecord(
        {-0.5, std::monostate{}, std::monostate{}, std::monostate{}, false, std::monostate{}, std::int64_t{7}});
    ds->Open();
    Interchange x(std::move(ds), TASCIIExportType::etDIF, "numbers.dif");
    x.Export.SetColHeaders(false);
    x.Export.OnGetExportText = [](TObject*, TField* f, std::string& t) {
        if (f->FieldName() == "I" && f->DataSet()->RecNo() == 2) t = "n/a";
    };
    std::string f = x.Run();
    const std::string data = Crlf({"-1,0",          "BOT",
                                   "0,1234.50",     "V",               // 1,234.50: grouping dropped
                                   "0,12.50",       "V",               // 12.50$: the currency symbol dropped
                                   "0,-9000000000", "V",               //
                                   "1,0",           "\"2000-02-29\"",  // dates and Booleans are texts
                                   "1,0",           "\"True\"",        //
                                   "1,0",           "\"12\"",          // a text field stays text
                                   "0,1234567",     "V",               // 1,234,567
                                   "-1,0",          "BOT",             //
                                   "0,-0.50",       "V",               //
                                   "1,0",           "\"\"",            // nulls are empty texts
                                   "1,0",           "\"\"",            //
                                   "1,0",           "\"\"",            //
                                   "1,0",           "\"False\"",       //
                                   "1,0",           "\"\"",            //
                                   "1,0",           "\"n/a\"",         // a number's text that is none
                                   "-1,0",          "EOD"});
    // Compares only the tail of the file, which leaves the header out but still proves that
    // nothing follows EOD.
    EXPECT_EQ(f.substr(f.size() - data.size()), data) << f;

    // A locale with a decimal comma and period grouping.
    x.FS.DecimalSeparator = ',';
    // Export reads these settings through its pointer to FS, but the number formats made from the
    // old values stay in force until the ResetFormats call below.
    x.FS.ThousandSeparator = '.';
    x.FS.CurrencyString = "\xE2\x82\xAC";
    x.Export.Formats()->ResetFormats();
    // Narrows the second run to the two fields with decimals. DIF numbers keep the period whatever
    // the locale, so 1234.5, shown as 1.234,50 here, must again be written as 1234.50.
    x.Export.ExportedFields()->Add("F");
    x.Export.ExportedFields()->Add("C");
    f = x.Run();
    EXPECT_NE(f.find(Crlf({"BOT", "0,1234.50", "V", "0,12.50", "V"})), std::string::npos) << f;
}

// Without records TUPLES is 0, yet the caption row is still written. No "fetched" or "exported"
// event fires, and the run finishes with "end" like any other.
TEST(Dif, EmptyDataSet) {
    Interchange x(Numbers(0), TASCIIExportType::etDIF, "empty.dif");
    EXPECT_EQ(x.Run(), Crlf({"TABLE", "0,1", "\"\"", "VECTORS", "0,1", "\"\"", "TUPLES", "0,0", "\"\"", "DATA", "0,0",
                             "\"\"", "-1,0", "BOT", "1,0", "\"N\"", "-1,0", "EOD"}));
    EXPECT_EQ(x.Events, (std::vector<std::string>{"begin", "end"}));
}

TEST(Dif, CountsFromTheCursorButWritesFromTheFirstRecord) {
    Interchange x(Numbers(10), TASCIIExportType::etDIF, "cursor.dif");
    x.Export.SetGoToFirstRecord(false);
    x.Export.SetColHeaders(false);
    x.Data->First();
    // Four steps from the first record put the cursor on record 5. Counting from there covers
    // records 5 to 10, which gives the 6 expected in TUPLES.
    for (int i = 1; i < 5; ++i) x.Data->Next();
    std::string f = x.Run();
    EXPECT_NE(f.find(Crlf({"TUPLES", "0,6"})), std::string::npos);
    // The data part holds all ten values, including 1 to 4 from before the cursor.
    for (int i = 1; i <= 10; ++i) EXPECT_NE(f.find(Crlf({"0," + std::to_string(i), "V"})), std::string::npos) << i;
}

TEST(Dif, AStopWhileCountingLeavesAnEmptyTable) {
    Interchange x(AnnAndBob(), TASCIIExportType::etDIF, "stop-count.dif");
    x.Export.SetTitle("T");
    // Requested before Execute, the stop is not discarded at the start; it takes effect in the
    // counting pass, after the first record is fetched.
    x.Export.Stop();
    // A broken-off count is written as 0, not as the one record seen so far, and the caption row
    // is dropped too. The file is still closed with EOD, and Execute still returns true, as Run
    // checks.
    EXPECT_EQ(x.Run(), Crlf({"TABLE", "0,1", "\"T\"", "VECTORS", "0,2", "\"\"", "TUPLES", "0,0", "\"\"", "DATA", "0,0",
                             "\"\"", "-1,0", "EOD"}));
    EXPECT_EQ(x.Events, (std::vector<std::string>{"begin", "fetched 1", "stop"}));
    // The request is used up by the run, so it would not stop the next Execute.
    EXPECT_FALSE(x.Export.StopRequested());
}

TEST(Dif, AStopAfterTheFirstRecordEndsTheData) {
    Interchange x(AnnAndBob(), TASCIIExportType::etDIF, "stop-data.dif");
    x.Export.SetTitle("T");
    // Replaces the handler set by Interchange, so it has to log the event itself before asking for
    // the stop.
    x.Export.OnRecordExported = [&](TObject*, int n) {
        x.Events.push_back("exported " + std::to_string(n));
        x.Export.Stop();
    };
    // Counting was complete before the stop, so the header keeps its 2 tuples although only Ann's
    // row follows. "stop" takes the place of "end" in the events.
    EXPECT_EQ(x.Run(), DifHeadOf2 + Crlf({"-1,0", "BOT", "1,0", "\"ID\"", "1,0", "\"NAME\"", "-1,0", "BOT", "0,1", "V",
                                          "1,0", "\"Ann\"", "-1,0", "EOD"}));
    EXPECT_EQ(x.Events, (std::vector<std::string>{"begin", "fetched 1", "fetched 2", "exported 1", "stop"}));
}

TEST(Dif, TextsAreWrittenUnchangedInTheSpreadsheetCodePage) {
    // The code page is a setting of the whole process. Restoring it in a destructor keeps the
    // tests that run later unaffected, even when this one is left early by an exception.
    struct Restore {
        int Cp = SystemCodePage();
        ~Restore() { SetSystemCodePage(Cp); }
    } restore;
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("S", TFieldType::ftString, 30);
    // Combines what a text cell must pass on untouched (inner quotes, a semicolon, a line break)
    // with characters to convert: ü, ë and the euro sign exist in Windows-1252, the last character
    // does not.
    ds->AppendRecord({std::string("say \"hi\"; M\xC3\xBCller\r\nZo\xC3\xAB \xE2\x82\xAC \xE6\x97\xA5")});
    ds->Open();
    Interchange x(std::move(ds), TASCIIExportType::etDIF, "texts.dif");
    x.Export.SetColHeaders(false);
    x.Export.SetTitle("Z\xC3\xBCrich");
    std::string f = x.Run();  // the text setting is UTF-8: Windows-1252
    EXPECT_NE(f.find("\"Z\xFCrich\"\r\n"), std::string::npos);
    // The inner quotes are not doubled and the line break stays inside the cell. The euro sign
    // becomes byte 80, and the character without a counterpart becomes "?".
    EXPECT_NE(f.find("\r\n\"say \"hi\"; M\xFCller\r\nZo\xEB \x80 ?\"\r\n"), std::string::npos) << f;
    // A setting other than UTF-8 is used for DIF as it is. Windows-1250 has the same bytes as 1252
    // for ü, ë and the euro sign, so the expected text does not change.
    SetSystemCodePage(1250);
    f = x.Run();
    EXPECT_NE(f.find("\"say \"hi\"; M\xFCller\r\nZo\xEB \x80 ?\"\r\n"), std::string::npos) << f;
    EXPECT_NE(f.find("\"Z\xFCrich\"\r\n"), std::string::npos);
}

TEST(TextCodePages, TheComponentsCodePageAndTheValuesThatLostCharacters) {
    // The cases with code page 0 fall back to the process setting, and their expected bytes hold
    // only while that is UTF-8.
    ASSERT_EQ(SystemCodePage(), CP_UTF8);
    const std::string ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", mir = "\xD0\x9C\xD0\xB8\xD1\x80";  // Иван, Мир
    const std::string lukasz = "\xC5\x81ukasz", zoe = "Zo\xC3\xAB";
    // Builds a new dataset per case, since Interchange takes ownership. Each record pairs a
    // Cyrillic name with a Latin one, so under 1251 each row has one value that survives and one
    // that loses a character.
    auto make = [&] {
        auto ds = std::make_unique<TMemoryDataSet>();
        ds->AddFieldDef("A", TFieldType::ftString, 10);
        ds->AddFieldDef("B", TFieldType::ftString, 10);
        ds->AppendRecord({ivan, zoe});
        ds->AppendRecord({lukasz, mir});
        ds->Open();
        return ds;
    };
    // Present lists byte sequences the file must contain. Lost counts values, not characters: in
    // the 1250 case four letters of one name and three of the other are replaced, and the count is
    // 2.
    struct Case {
        TASCIIExportType Type;
        int CodePage;
        std::vector<std::string> Present;
        std::int64_t Lost;
    };
    // Lost values are counted one by one, also where a whole row is one line.
    const Case cases[] = {
        {TASCIIExportType::etTxt, 1251, {"\xC8\xE2\xE0\xED", "\xCC\xE8\xF0", "?ukasz", "Zo?"}, 2},
        {TASCIIExportType::etCSV, 1251, {"\"\xC8\xE2\xE0\xED\";\"Zo?\"", "\"?ukasz\";\"\xCC\xE8\xF0\""}, 2},
        {TASCIIExportType::etDIF, 1251, {"\"\xC8\xE2\xE0\xED\"", "\"\xCC\xE8\xF0\"", "\"?ukasz\"", "\"Zo?\""}, 2},
        {TASCIIExportType::etSYLK, 1251, {"K\"\xC8\xE2\xE0\xED\"", "K\"\xCC\xE8\xF0\"", "K\"?ukasz\"", "K\"Zo?\""}, 2},
        // The process setting: UTF-8, but Windows-1252 for DIF.
        {TASCIIExportType::etCSV, 0, {ivan, mir, lukasz, zoe}, 0},
        {TASCIIExportType::etSYLK, 0, {ivan, mir, lukasz, zoe}, 0},
        {TASCIIExportType::etDIF, 0, {"\"????\"", "\"???\"", "\"?ukasz\"", "\"Zo\xEB\""}, 3},
        // UTF-8 chosen: DIF readers are told at import.
        {TASCIIExportType::etDIF, CP_UTF8, {ivan, mir, lukasz, zoe}, 0},
        {TASCIIExportType::etTxt, 1250, {"????", "???", "\xA3ukasz", "Zo\xEB"}, 2},
    };
    for (const auto& c : cases) {
        Interchange x(make(), c.Type, "own-codepage.txt");
        x.Export.SetCodePage(c.CodePage);
        std::string f = x.Run();
        for (const auto& p : c.Present)
            EXPECT_NE(f.find(p), std::string::npos) << static_cast<int>(c.Type) << " " << c.CodePage << ": " << p;
        EXPECT_EQ(x.Export.LostValueCount(), c.Lost) << static_cast<int>(c.Type) << " " << c.CodePage;
    }
    // A code page chosen on the component must not change the setting of the process.
    EXPECT_EQ(SystemCodePage(), CP_UTF8);
}

// The code page is checked before the target is opened, so a wrong setting cannot cost the user an
// existing file.
TEST(TextCodePages, ACodePageTheTextCannotBeWrittenInIsRefusedBeforeTheFile) {
    struct Case {
        TASCIIExportType Type;
        int CodePage;
        const char* Message;
    };
    const Case cases[] = {
        {TASCIIExportType::etDIF, 1234, "Unknown code page 1234"},
        {TASCIIExportType::etCSV, 1200, "Code page 1200 (UTF-16LE) cannot be used for a text file"},
        {TASCIIExportType::etDIF, 1201, "Code page 1201 (UTF-16BE) cannot be used for a DIF file"},
        {TASCIIExportType::etSYLK, 7, "Unknown code page 7"},
    };
    for (const auto& c : cases) {
        Interchange x(AnnAndBob(), c.Type, "refused.txt");
        // Gives the target some content first; opening the file for writing would already have
        // destroyed it.
        mztest::WriteFile(x.File, "precious");
        x.Export.SetCodePage(c.CodePage);
        try {
            x.Export.Execute();
            ADD_FAILURE() << c.CodePage << " was accepted";
        } catch (const EConvertError& e) {
            // Message is only the expected beginning, so the rest of the exception's text may
            // change freely.
            EXPECT_EQ(e.Message().substr(0, std::string(c.Message).size()), c.Message);
        }
        EXPECT_EQ(mztest::ReadFile(x.File), "precious");
        // The refusal comes after "begin" but before the counting pass, and neither "end" nor
        // "stop" follows it.
        EXPECT_EQ(x.Events, (std::vector<std::string>{"begin"})) << c.CodePage;
    }
}

// X is the column and Y the row, both starting at 1. The caption row takes Y1 and moves the first
// record to Y2. Numbers are written as quoted text as well.
TEST(Sylk, CellsRowByRow) {
    Interchange x(AnnAndBob(), TASCIIExportType::etSYLK, "two.slk");
    x.Export.SetTitle("not in SYLK");
    x.Export.Header()->Add("not in SYLK");
    EXPECT_EQ(x.Run(), Crlf({"ID;PMZASCIIEXPORT", "C;X1;Y1;K\"ID\"", "C;X2;Y1;K\"NAME\"", "C;X1;Y2;K\"1\"",
                             "C;X2;Y2;K\"Ann\"", "C;X1;Y3;K\"2\"", "C;X2;Y3;K\"Bob\"", "E"}));
    // There are no "fetched" events: SYLK states no record count up front, so it needs no counting
    // pass.
    EXPECT_EQ(x.Events, (std::vector<std::string>{"begin", "exported 1", "exported 2", "end"}));
    // Without captions the records start at Y1, and X counts the exported columns only, so NAME
    // moves from X2 to X1.
    x.Export.SetColHeaders(false);
    x.Export.ExportedFields()->Add("NAME");
    EXPECT_EQ(x.Run(), Crlf({"ID;PMZASCIIEXPORT", "C;X1;Y1;K\"Ann\"", "C;X1;Y2;K\"Bob\"", "E"}));
}

TEST(Sylk, SemicolonsDoubledAndLineBreaksEscaped) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("S;1", TFieldType::ftString, 30);
    // Contains the three kinds of line break. CRLF, LF and CR each turn into one escape sequence,
    // so the pair CRLF must not give two. Semicolons are doubled, in the caption as well, while
    // quotes stay single.
    ds->AppendRecord({std::string("a;b \"q\" c\r\nd\ne\rf")});
    ds->AppendRecord({std::string("Zo\xC3\xAB")});
    ds->Open();
    Interchange x(std::move(ds), TASCIIExportType::etSYLK, "escapes.slk");
    EXPECT_EQ(x.Run(), Crlf({"ID;PMZASCIIEXPORT", "C;X1;Y1;K\"S;;1\"", "C;X1;Y2;K\"a;;b \"q\" c\x1B :d\x1B :e\x1B :f\"",
                             "C;X1;Y3;K\"Zo\xC3\xAB\"", "E"}));
}

TEST(Sylk, AStopAfterTheFirstRecordEndsTheFile) {
    Interchange x(AnnAndBob(), TASCIIExportType::etSYLK, "stop.slk");
    x.Export.OnRecordExported = [&](TObject*, int n) {
        x.Events.push_back("exported " + std::to_string(n));
        x.Export.Stop();
    };
    // Even a stopped file gets its closing E record and so remains complete.
    EXPECT_EQ(x.Run(), Crlf({"ID;PMZASCIIEXPORT", "C;X1;Y1;K\"ID\"", "C;X2;Y1;K\"NAME\"", "C;X1;Y2;K\"1\"",
                             "C;X2;Y2;K\"Ann\"", "E"}));
    EXPECT_EQ(x.Events, (std::vector<std::string>{"begin", "exported 1", "stop"}));
}

TEST(DifSylkReaders, LibreOfficeShowsTheSameValues) {
    // A missing LibreOffice fails the test instead of skipping it.
    ASSERT_TRUE(mztest::HaveLibreOffice());
    auto make = [] {
        auto ds = std::make_unique<TMemoryDataSet>();
        ds->AddFieldDef("ID", TFieldType::ftInteger);
        ds->AddFieldDef("NAME", TFieldType::ftString, 40);
        ds->AddFieldDef("PRICE", TFieldType::ftFloat);
        ds->AddFieldDef("DAY", TFieldType::ftDate);
        ds->AddFieldDef("FLAG", TFieldType::ftBoolean);
        // The first record has a semicolon, quotes and umlauts in one text, the third a line
        // break, a grouped number and a negative one. The second is nulls and an empty string,
        // which must both come back as empty cells.
        ds->AppendRecord({std::int64_t{1}, std::string("M\xC3\xBCller; \"Zo\xC3\xAB\""), 1234.5,
                          TDateTimeValue{EncodeDate(2000, 2, 29)}, true});
        ds->AppendRecord({std::monostate{}, std::string(""), std::monostate{}, std::monostate{}, std::monostate{}});
        ds->AppendRecord({std::int64_t{1234567}, std::string("two\r\nlines"), -0.25,
                          TDateTimeValue{EncodeDate(1999, 12, 31)}, false});
        ds->Open();
        return ds;
    };
    Interchange dif(make(), TASCIIExportType::etDIF, "lo-values-dif.dif");
    Interchange slk(make(), TASCIIExportType::etSYLK, "lo-values-slk.slk");
    dif.Run();
    slk.Run();
    // Both files have to be finished before this call, which opens them in LibreOffice and returns
    // each one's content as tab-separated text under its path.
    auto csv = mztest::LibreOfficeCsv({dif.File, slk.File});
    // DIF keeps numbers numeric (bare in the CSV); LibreOffice shows them in its own
    // general format.
    EXPECT_EQ(csv[dif.File.string()],
              "\"ID\"\t\"NAME\"\t\"PRICE\"\t\"DAY\"\t\"FLAG\"\n"
              "1\t\"Müller; \"\"Zoë\"\"\"\t1234.5\t\"2000-02-29\"\t\"True\"\n"
              "\t\t\t\t\n"
              "1234567\t\"two\nlines\"\t-0.25\t\"1999-12-31\"\t\"False\"\n");
    // SYLK cells are text constants.
    EXPECT_EQ(csv[slk.File.string()],
              "\"ID\"\t\"NAME\"\t\"PRICE\"\t\"DAY\"\t\"FLAG\"\n"
              "\"1\"\t\"Müller; \"\"Zoë\"\"\"\t\"1,234.50\"\t\"2000-02-29\"\t\"True\"\n"
              "\t\t\t\t\n"
              "\"1,234,567\"\t\"two\nlines\"\t\"-0.25\"\t\"1999-12-31\"\t\"False\"\n");
}
