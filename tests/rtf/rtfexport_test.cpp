// The RTF table export: the document's lines, cell formatting by the handler, column
// widths measured from the installed font, the stop protocol and the failures.
#include <gtest/gtest.h>

#include <algorithm>

#include "mzexport/core/exportkinds.h"
#include "mzexport/data/memdataset.h"
#include "mzexport/rtf/rtfexport.h"
#include "rtftest.h"

using namespace mz;
using mztest::ReadFile;
using mztest::TempDir;
using rtftest::FontToolsWidth;
using rtftest::Lines;

namespace {

// Exports small in-memory tables to a temporary file and compares the document, or its decisive
// lines, with RTF spelled out in the tests. Column edges depend on the installed fonts, so
// RowDefinition builds the expected row definition from widths that CaptionWidth measures with the
// exporter's current header font. In the fixture a test defines fields, appends records, opens the
// data set and sets handlers or options before it calls Export; DataRows then picks out the record
// lines. The tests at the end use no data set and check the options object, the published
// properties and the export kinds.
const std::string Borders = "\\clbrdrl\\brdrth \\clbrdrr\\brdrth \\clbrdrt\\brdrth \\clbrdrb\\brdrth";

// The row definition for columns of the given pixel widths.
std::string RowDefinition(const std::vector<int>& Widths) {
    std::string s = "\\trowd\\trql\\trgaph0\\trleft36\r\n";
    std::int64_t x = 36;
    for (int w : Widths) {
        // Every edge builds on the one before it: widths 14 and 30 give 36 + 290 = 326 and then
        // 326 + 610 = 936.
        x += 20 * std::int64_t{w} + 10;
        s += Borders + "\r\n\\cellx" + std::to_string(x) + "\r\n";
    }
    return s;
}

// Measures with the header font as it is at the time of the call, so tests that change the font
// must do so first. Pass the caption unescaped, because the escapes take no room on the page.
int CaptionWidth(const TMzRTFExport& E, const std::string& Caption) {
    return FontToolsWidth(*E.RTFOptions()->HeaderFont(), Caption);
}

class RTFExport : public ::testing::Test {
protected:
    // The exporter is given the data set while that is still empty and closed; tests fill and open
    // it afterwards.
    void SetUp() override {
        E.SetDataset(&Data);
        E.SetFileName(Path);
    }

    // ID integer and NAME string, one record (1, Smith): the example data set.
    void ExampleData() {
        Data.AddFieldDef("ID", TFieldType::ftInteger);
        Data.AddFieldDef("NAME", TFieldType::ftString, 20);
        Data.AppendRecord({std::int64_t{1}, std::string("Smith")});
        Data.Open();
    }

    std::string Export() {
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns a string.
        EXPECT_TRUE(E.Execute());
        return ReadFile(Path);
    }

    // The data rows of the document (lines ending in \row after the caption row).
    std::vector<std::string> DataRows(const std::string& Doc) {
        std::vector<std::string> rows;
        // The size test must come first: for a line shorter than four characters, size() - 4 would
        // wrap round and compare would throw.
        for (const auto& l : Lines(Doc))
            if (l.size() >= 4 && l.compare(l.size() - 4, 4, "\\row") == 0) rows.push_back(l);
        // With captions on, the first row found is the caption row, so it is dropped. Call this
        // with the same ColHeaders setting the document was exported with.
        if (E.ColHeaders() && !rows.empty()) rows.erase(rows.begin());
        return rows;
    }

    // The order of these members matters. Path is built from Dir, and E is destroyed before the
    // data set it was pointed at.
    TempDir Dir;
    std::string Path = Dir / "t.rtf";
    TMemoryDataSet Data;
    TMzRTFExport E;
};

TEST_F(RTFExport, ExampleDocument) {
    ExampleData();
    std::string doc = Export();
    // The font table lists the header font and then the default font, even if both are Arial. Data
    // text then refers to \f0, the first entry of that name. Size 10 is written as \fs20, in half
    // points.
    EXPECT_EQ(doc,
              "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
              "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}}\r\n"
              "{\\colortbl\\red0\\green0\\blue0;}\r\n"
              "\\f0\\fs20\r\n"
              "\\par\r\n" +
                  RowDefinition({CaptionWidth(E, "ID"), CaptionWidth(E, "NAME")}) +
                  "\\f0\\fs20\r\n"
                  "\\pard\\intbl\\li30\\ri30{\\b ID}\\cell\\pard\\intbl\\li30\\ri30{\\b NAME}\\cell\\row\r\n"
                  "\\f0\\fs20\r\n"
                  "\\pard\\intbl\\li30\\ri30\\qr{1}\\cell\\pard\\intbl\\li30\\ri30{Smith}\\cell\\row\r\n"
                  "\\pard\r\n"
                  "\\par\r\n"
                  "}");
}

TEST_F(RTFExport, HeaderFooterAndCaptions) {
    ExampleData();
    E.Header()->Add("{\\b Report}");
    E.Header()->Add("second \xC3\xA9");
    E.Footer()->Add("\\i End");
    // The blanks around "=" belong to neither the column name nor the caption, as the width
    // expected below shows.
    E.Captions()->Add("NAME = Name {and} \\ more");
    std::string doc = Export();
    std::vector<std::string> l = Lines(doc);
    // Header lines are raw RTF (only characters above 127 escaped), each followed by \par.
    ASSERT_GE(l.size(), 9u);
    EXPECT_EQ(l[3], "\\f0\\fs20");
    EXPECT_EQ(l[4], "{\\b Report}");
    EXPECT_EQ(l[5], "\\par");
    EXPECT_EQ(l[6], "second \\u233\\'e9");
    EXPECT_EQ(l[7], "\\par");
    // This \par closes the header part. It is written without any header lines too, as the example
    // document shows.
    EXPECT_EQ(l[8], "\\par");
    // The caption is text: measured as it stands, written escaped.
    EXPECT_NE(doc.find(RowDefinition({CaptionWidth(E, "ID"), CaptionWidth(E, "Name {and} \\ more")})),
              std::string::npos);
    EXPECT_NE(doc.find("{\\b ID}\\cell\\pard\\intbl\\li30\\ri30{\\b Name \\{and\\} \\\\ more}\\cell\\row\r\n"),
              std::string::npos);
    // The footer follows the closing part, each line after a \par.
    EXPECT_TRUE(doc.ends_with("\\pard\r\n\\par\r\n\\par\r\n\\i End\r\n}")) << doc;
}

TEST_F(RTFExport, ValuesAreEscapedAfterTheHandlersText) {
    Data.AddFieldDef("TEXT", TFieldType::ftString, 40);
    Data.AppendRecord({std::string("C:\\dir {x}")});
    Data.AppendRecord({std::string("two\r\nlines\nand\rmore")});
    Data.AppendRecord({std::string("M\xC3\xBCller \xE6\x97\xA5\xE6\x9C\xAC")});
    Data.AppendRecord({std::string("replace me")});
    // A null value, which must come out as an empty pair of braces rather than a missing cell.
    Data.AppendRecord({std::monostate{}});
    Data.Open();
    // The replacement looks like RTF on purpose. Handler text is escaped like a field value, so a
    // handler cannot format a cell this way.
    E.OnGetExportText = [](TObject*, TField*, std::string& Text) {
        if (Text == "replace me") Text = "{\\b not bold}";
    };
    std::vector<std::string> rows = DataRows(Export());
    ASSERT_EQ(rows.size(), 5u);
    const std::string c = "\\pard\\intbl\\li30\\ri30";
    EXPECT_EQ(rows[0], c + "{C:\\\\dir \\{x\\}}\\cell\\row");
    // CR LF counts as one break, and a lone LF or CR as one each, so three breaks give three \line
    // codes.
    EXPECT_EQ(rows[1], c + "{two\\line lines\\line and\\line more}\\cell\\row");
    // The two Japanese characters, 26085 and 26412, have no Windows-1252 byte and get "?" in its
    // place.
    EXPECT_EQ(rows[2], c + "{M\\u252\\'fcller \\u26085?\\u26412?}\\cell\\row");
    EXPECT_EQ(rows[3], c + "{\\{\\\\b not bold\\}}\\cell\\row");
    EXPECT_EQ(rows[4], c + "{}\\cell\\row");
}

TEST_F(RTFExport, NumericFieldsAreRightAligned) {
    // One column per field type, with a value that suits it and whether the cell should be
    // right-aligned by default.
    struct Col {
        const char* Name;
        TFieldType Type;
        TMemValue Value;
        bool Numeric;
    };
    const std::vector<Col> cols = {
        {"I", TFieldType::ftInteger, std::int64_t{7}, true},       {"S", TFieldType::ftSmallint, std::int64_t{8}, true},
        {"W", TFieldType::ftWord, std::int64_t{9}, true},          {"A", TFieldType::ftAutoInc, std::int64_t{10}, true},
        {"L", TFieldType::ftLargeint, std::int64_t{11}, true},     {"F", TFieldType::ftFloat, 2.5, true},
        {"C", TFieldType::ftCurrency, Currency::FromInt(3), true}, {"B", TFieldType::ftBCD, Currency::FromInt(4), true},
        {"T", TFieldType::ftString, std::string("12"), false},     {"O", TFieldType::ftBoolean, true, false},
        {"D", TFieldType::ftDate, TDateTimeValue{36526}, false},
    };
    std::vector<TMemValue> rec;
    for (const Col& c : cols) {
        // Only the string field needs a length.
        Data.AddFieldDef(c.Name, c.Type, c.Type == TFieldType::ftString ? 10 : 0);
        rec.push_back(c.Value);
    }
    Data.AppendRecord(rec);
    Data.Open();
    std::vector<std::string> rows = DataRows(Export());
    ASSERT_EQ(rows.size(), 1u);
    std::vector<std::string> cells;
    std::string row = rows[0];
    // Cuts the row at each "\cell": the text before it is kept, then that text and the five
    // characters of the code are erased. What is left at the end is "\row", which stops the loop.
    for (std::size_t p; (p = row.find("\\cell")) != std::string::npos; row.erase(0, p + 5))
        cells.push_back(row.substr(0, p));
    ASSERT_EQ(cells.size(), cols.size());
    // The prefix includes the opening brace, so \qr must be the last code before the text. The
    // string "12" shows that the field type decides, not the look of the value.
    for (std::size_t i = 0; i < cols.size(); ++i)
        EXPECT_EQ(cells[i].starts_with("\\pard\\intbl\\li30\\ri30\\qr{"), cols[i].Numeric) << cols[i].Name;

    // The handler decides in the end.
    E.OnGetRTFCellParams = [](TObject*, TField* F, TRTFAlign& Align, TFont*, TColor&) {
        // alNone takes away the alignment that the integer column would have had, so no code at
        // all is written for it.
        if (F->FieldName() == "I") Align = TRTFAlign::alNone;
        if (F->FieldName() == "S") Align = TRTFAlign::alCenter;
        if (F->FieldName() == "T") Align = TRTFAlign::alLeft;
        if (F->FieldName() == "O") Align = TRTFAlign::alRight;
    };
    // The same exporter runs again and overwrites the file, now with the handler in place.
    rows = DataRows(Export());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].starts_with("\\pard\\intbl\\li30\\ri30{7}\\cell\\pard\\intbl\\li30\\ri30\\qc{8}\\cell"));
    EXPECT_NE(rows[0].find("\\pard\\intbl\\li30\\ri30\\ql{12}\\cell\\pard\\intbl\\li30\\ri30\\qr{True}\\cell"),
              std::string::npos);
}

TEST_F(RTFExport, HandlerBackgroundsAreInsertedOnceAndReused) {
    Data.AddFieldDef("ID", TFieldType::ftInteger);
    Data.AddFieldDef("NAME", TFieldType::ftString, 20);
    for (int i = 1; i <= 3; ++i) Data.AppendRecord({std::int64_t{i}, std::string("n") + std::to_string(i)});
    Data.Open();
    int calls = 0;
    E.OnGetRTFCellParams = [&](TObject* Sender, TField* F, TRTFAlign&, TFont*, TColor& Background) {
        EXPECT_EQ(Sender, &E);
        ++calls;
        if (F->FieldName() == "NAME") Background = clRed;
        if (F->FieldName() == "ID" && F->AsInteger() == 3) Background = clBtnFace;  // a system colour
    };
    std::string doc = Export();
    // Three records with two fields each make six calls; caption cells do not reach the handler.
    EXPECT_EQ(calls, 6);
    std::vector<std::string> l = Lines(doc);
    // Colours are numbered in the order of first use, after black at 0: red from the first record
    // is 1, and the system colour from the third is 2, written as its RGB value. Red is used three
    // times but listed once.
    EXPECT_EQ(l[2], "{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red240\\green240\\blue240;}");
    std::vector<std::string> rows = DataRows(doc);
    ASSERT_EQ(rows.size(), 3u);
    const std::string c = "\\pard\\intbl\\li30\\ri30";
    EXPECT_EQ(rows[0], c + "\\qr{1}\\cell" + c + "\\cbpat1{n1}\\cell\\row");
    EXPECT_EQ(rows[1], c + "\\qr{2}\\cell" + c + "\\cbpat1{n2}\\cell\\row");
    // The background code comes before the alignment code.
    EXPECT_EQ(rows[2], c + "\\cbpat2\\qr{3}\\cell" + c + "\\cbpat1{n3}\\cell\\row");
}

TEST_F(RTFExport, HandlerFontsColoursAndStyles) {
    Data.AddFieldDef("A", TFieldType::ftString, 10);
    Data.AddFieldDef("B", TFieldType::ftString, 10);
    Data.AddFieldDef("C", TFieldType::ftString, 10);
    Data.AddFieldDef("D", TFieldType::ftString, 10);
    Data.AppendRecord({std::string("a1"), std::string("b1"), std::string("c1"), std::string("d1")});
    Data.AppendRecord({std::string("a2"), std::string("b2"), std::string("c2"), std::string("d2")});
    Data.Open();
    E.OnGetRTFCellParams = [](TObject*, TField* F, TRTFAlign&, TFont* Font, TColor& Background) {
        const std::string& n = F->FieldName();
        if (n == "A") Font->SetSize(30);  // a size alone is not written
        if (n == "B") {
            Font->SetName("Courier New");
            Font->SetSize(12);
        }
        if (n == "C") {
            Font->SetName("ARIAL");  // same name in another case: no font part
            Font->SetColor(clBlue);
            Font->SetStyle(TFontStyles{TFontStyle::fsItalic, TFontStyle::fsStrikeOut});
        }
        if (n == "D") {
            Font->SetName("courier new");
            Font->SetSize(8);
            Font->SetColor(clGreen);
            Font->SetStyle(TFontStyles{TFontStyle::fsBold, TFontStyle::fsUnderline});
            Background = clYellow;
        }
    };
    std::string doc = Export();
    std::vector<std::string> l = Lines(doc);
    // Columns B and D spell the name in different case yet share the one entry \f2, under the
    // spelling met first.
    EXPECT_EQ(l[1], "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}{\\f2\\fnil Courier New;}}");
    // Blue comes from column C, then green and yellow from D, so a cell's font colour is entered
    // before its background. That gives \cf1, \cf2 and \cbpat3 in the rows.
    EXPECT_EQ(l[2],
              "{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green128\\blue0;"
              "\\red255\\green255\\blue0;}");
    std::vector<std::string> rows = DataRows(doc);
    ASSERT_EQ(rows.size(), 2u);
    const std::string c = "\\pard\\intbl\\li30\\ri30";
    // Both records must give the same codes. The second finds its fonts and colours already in the
    // tables, and C has no font part although B changed the font just before it, so a handler's
    // changes last for one cell.
    for (int r = 0; r < 2; ++r) {
        std::string k = std::to_string(r + 1);
        EXPECT_EQ(rows[static_cast<std::size_t>(r)], c + "{a" + k + "}\\cell" + c + "{\\f2\\fs24 b" + k + "}\\cell" +
                                                         c + "{\\cf1\\i\\strike c" + k + "}\\cell" + c +
                                                         "\\cbpat3{\\f2\\fs16\\cf2\\b\\ul d" + k + "}\\cell\\row");
    }
}

TEST_F(RTFExport, BoldDefaultFontCannotBeSwitchedOff) {
    ExampleData();
    E.RTFOptions()->DefaultFont()->SetStyle(TFontStyles{TFontStyle::fsBold});
    // The handler clears the style for every cell, but \b from the default font is still written.
    E.OnGetRTFCellParams = [](TObject*, TField*, TRTFAlign&, TFont* Font, TColor&) { Font->SetStyle({}); };
    std::vector<std::string> rows = DataRows(Export());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "\\pard\\intbl\\li30\\ri30\\qr{\\b 1}\\cell\\pard\\intbl\\li30\\ri30{\\b Smith}\\cell\\row");
}

TEST_F(RTFExport, HeaderFontShapesCaptionsAndWidths) {
    ExampleData();
    TFont* h = E.RTFOptions()->HeaderFont();
    h->SetName("Times New Roman");
    h->SetSize(14);
    h->SetStyle(TFontStyles{TFontStyle::fsItalic, TFontStyle::fsUnderline});
    std::string doc = Export();
    std::vector<std::string> l = Lines(doc);
    // With two different names the header font is \f0 and the default font \f1, so body text now
    // refers to \f1.
    EXPECT_EQ(l[1], "{\\fonttbl{\\f0\\fnil Times New Roman;}{\\f1\\fnil Arial;}}");
    EXPECT_EQ(l[3], "\\f1\\fs20");
    // The caption row switches to \f0\fs28, which is size 14, and the body font is set again
    // straight after it. Without that switch back the records would appear in the header font.
    EXPECT_NE(
        doc.find("\\par\r\n" + RowDefinition({CaptionWidth(E, "ID"), CaptionWidth(E, "NAME")}) +
                 "\\f0\\fs28\r\n"
                 "\\pard\\intbl\\li30\\ri30{\\i\\ul ID}\\cell\\pard\\intbl\\li30\\ri30{\\i\\ul NAME}\\cell\\row\r\n"
                 "\\f1\\fs20\r\n"),
        std::string::npos)
        << doc;

    // Without any style the caption has no blank in front.
    h->SetStyle({});
    doc = Export();
    EXPECT_NE(doc.find("\\pard\\intbl\\li30\\ri30{ID}\\cell\\pard\\intbl\\li30\\ri30{NAME}\\cell\\row\r\n"),
              std::string::npos);
}

TEST_F(RTFExport, NonAsciiCaptionIsMeasuredFromTheFont) {
    Data.AddFieldDef("SIZE", TFieldType::ftString, 10);
    // No records are needed, since the width comes from the caption alone.
    Data.Open();
    E.Captions()->Add(
        "SIZE=Gr\xC3\xB6\xC3\x9F"
        "e \xE2\x82\xAC");
    std::string doc = Export();
    // The width is that of the characters themselves, not of the longer escaped form written to
    // the cell.
    EXPECT_NE(doc.find(RowDefinition({CaptionWidth(E,
                                                   "Gr\xC3\xB6\xC3\x9F"
                                                   "e \xE2\x82\xAC")})),
              std::string::npos);
    EXPECT_NE(doc.find("{\\b Gr\\u246\\'f6\\u223\\'dfe \\u8364\\'80}\\cell\\row"), std::string::npos);
}

TEST_F(RTFExport, ColumnsWidthCountsWidthsOfW) {
    ExampleData();
    // Measured once before the loop, as no case changes the header font.
    const int w = CaptionWidth(E, "W");
    const int id = CaptionWidth(E, "ID"), name = CaptionWidth(E, "NAME");
    struct Case {
        std::vector<std::string> Lines;
        std::vector<int> Widths;
    };
    // Each case pairs the lines of ColumnsWidth with the pixel widths expected for ID and NAME. A
    // line that is ignored leaves the caption's width. Zero is accepted: the ID column then ends
    // at 36 + 0 + 10 = 46.
    const std::vector<Case> cases = {
        {{"ID=5"}, {5 * w, name}},
        {{"id=5"}, {5 * w, name}},
        {{"  Id  =  3  "}, {3 * w, name}},
        {{"ID=5", "ID=2"}, {2 * w, name}},     // the later line wins
        {{"ID=5", "ID=wide"}, {5 * w, name}},  // not a number: no change
        {{"ID=2.5"}, {id, name}},
        {{"ID"}, {id, name}},  // no "="
        {{"ID=0", "NAME=10"}, {0, 10 * w}},
        {{"ID=-4"}, {id, name}},  // no negative widths
        {{"ID NAME=4"}, {id, name}},
    };
    for (const Case& c : cases) {
        // Without this the lines of earlier cases would stay in the list and still count.
        E.ColumnsWidth()->Clear();
        for (const auto& line : c.Lines) E.ColumnsWidth()->Add(line);
        std::string doc = Export();
        EXPECT_NE(doc.find(RowDefinition(c.Widths)), std::string::npos) << c.Lines[0];
    }
}

TEST_F(RTFExport, ColHeadersOff) {
    ExampleData();
    // Leaving out the captions removes their row but not their influence: the columns are still as
    // wide as the captions in the header font.
    E.SetColHeaders(false);
    EXPECT_EQ(Export(),
              "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
              "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}}\r\n"
              "{\\colortbl\\red0\\green0\\blue0;}\r\n"
              "\\f0\\fs20\r\n"
              "\\par\r\n" +
                  RowDefinition({CaptionWidth(E, "ID"), CaptionWidth(E, "NAME")}) +
                  "\\f0\\fs20\r\n"
                  "\\pard\\intbl\\li30\\ri30\\qr{1}\\cell\\pard\\intbl\\li30\\ri30{Smith}\\cell\\row\r\n"
                  "\\pard\r\n"
                  "\\par\r\n"
                  "}");
}

TEST_F(RTFExport, OnlyExportedFieldsMakeColumns) {
    Data.AddFieldDef("ID", TFieldType::ftInteger);
    Data.AddFieldDef("HIDDEN", TFieldType::ftString, 5);
    Data.AddFieldDef("NAME", TFieldType::ftString, 20);
    // Two reasons to leave out a field are tested together: HIDDEN is switched to invisible below,
    // and MEMO is visible but of a type that gets no column.
    Data.AddFieldDef("MEMO", TFieldType::ftMemo);
    Data.AppendRecord({std::int64_t{1}, std::string("h"), std::string("Smith"), std::string("memo")});
    Data.Open();
    Data.FieldByName("HIDDEN")->SetVisible(false);
    std::string doc = Export();
    // The text on both sides of the row definition pins it down, so an extra column at either end
    // would make the search fail.
    EXPECT_NE(doc.find("\\par\r\n" + RowDefinition({CaptionWidth(E, "ID"), CaptionWidth(E, "NAME")}) + "\\f0"),
              std::string::npos);
    std::vector<std::string> rows = DataRows(doc);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "\\pard\\intbl\\li30\\ri30\\qr{1}\\cell\\pard\\intbl\\li30\\ri30{Smith}\\cell\\row");
}

TEST_F(RTFExport, StopInFirstRecordEvent) {
    Data.AddFieldDef("ID", TFieldType::ftInteger);
    for (int i = 1; i <= 3; ++i) Data.AppendRecord({std::int64_t{i}});
    Data.Open();
    E.Footer()->Add("bye");
    std::vector<std::string> events;
    E.OnRecordExported = [&](TObject*, int RecNo) {
        events.push_back("record " + std::to_string(RecNo));
        // Stopping here still keeps record 1, whose row is complete, but records 2 and 3 are not
        // written.
        E.Stop();
    };
    E.OnStopExport = [&](TObject*) { events.push_back("stop"); };
    E.OnEndExport = [&](TObject*) { events.push_back("end"); };
    std::string doc = Export();
    // A stopped export reports the stop event in place of the end event. Execute still returns
    // true, which Export checks.
    EXPECT_EQ(events, (std::vector<std::string>{"record 1", "stop"}));
    // The request is cleared by the time Execute returns, so it does not carry over to a later
    // run.
    EXPECT_FALSE(E.StopRequested());
    // A stop is an orderly end, so the closing part and the footer follow the last row.
    EXPECT_TRUE(
        doc.ends_with("\\pard\\intbl\\li30\\ri30{\\b ID}\\cell\\row\r\n"
                      "\\f0\\fs20\r\n"
                      "\\pard\\intbl\\li30\\ri30\\qr{1}\\cell\\row\r\n"
                      "\\pard\r\n\\par\r\n\\par\r\nbye\r\n}"))
        << doc;
}

TEST_F(RTFExport, HandlerExceptionLeavesAClosedDocumentWithoutClosingPart) {
    Data.AddFieldDef("ID", TFieldType::ftInteger);
    for (int i = 1; i <= 3; ++i) Data.AppendRecord({std::int64_t{i}});
    Data.Open();
    bool ended = false;
    E.OnEndExport = [&](TObject*) { ended = true; };
    E.OnGetExportText = [](TObject*, TField* F, std::string&) {
        // Thrown while the only cell of record 2 is being prepared, so nothing of that row has
        // reached the file.
        if (F->AsInteger() == 2) throw Exception("handler failed");
    };
    try {
        E.Execute();
        // Reached only if Execute returns normally, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.Message(), "handler failed");
    }
    EXPECT_FALSE(ended);
    // Only the closing brace follows the row of record 1. The \pard and \par lines of a normal or
    // stopped export are absent.
    EXPECT_TRUE(ReadFile(Path).ends_with("\\pard\\intbl\\li30\\ri30\\qr{1}\\cell\\row\r\n}"));
}

TEST_F(RTFExport, SharedChecksComeFirst) {
    bool began = false;
    E.OnBeginExport = [&](TObject*) { began = true; };
    // Both the file name and the data set are unusable at this point, so the message shows which
    // check runs first.
    E.SetFileName("");
    // EXPECT_THROW checks only the type, so the inner block checks the message and then throws the
    // exception on.
    EXPECT_THROW(
        {
            try {
                E.Execute();
            } catch (const Exception& ex) {
                EXPECT_EQ(ex.Message(), "Invalid file name!");
                throw;
            }
        },
        Exception);
    E.SetFileName(Path);
    try {
        E.Execute();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.Message(), "Dataset not active!");
    }
    // Neither failed check may fire the begin event or create a file.
    EXPECT_FALSE(began);
    EXPECT_FALSE(rtftest::fs::exists(Path));

    ExampleData();
    // The directory does not exist, so creating the file fails. By then the checks have passed and
    // the begin event has fired, as the last line confirms.
    E.SetFileName(Dir / "missing/t.rtf");
    EXPECT_THROW(E.Execute(), EFCreateError);
    EXPECT_TRUE(began);
}

TEST_F(RTFExport, EmptyDataSet) {
    Data.AddFieldDef("ID", TFieldType::ftInteger);
    Data.Open();
    int ended = 0, records = 0;
    E.OnEndExport = [&](TObject*) { ++ended; };
    E.OnRecordExported = [&](TObject*, int) { ++records; };
    std::string doc = Export();
    // An empty table is a normal export: the end event fires once and the caption row and closing
    // part are written, with no rows between them.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(records, 0);
    EXPECT_TRUE(doc.ends_with("{\\b ID}\\cell\\row\r\n\\f0\\fs20\r\n\\pard\r\n\\par\r\n}"));
}

TEST(RTFOptions, DefaultsAssignAndSetters) {
    TRTFOptions o;
    EXPECT_EQ(o.DefaultFont()->Name(), "Arial");
    EXPECT_EQ(o.DefaultFont()->Size(), 10);
    EXPECT_EQ(o.DefaultFont()->Color(), clWindowText);
    EXPECT_TRUE(o.DefaultFont()->Style().Empty());
    EXPECT_EQ(o.HeaderFont()->Name(), "Arial");
    EXPECT_EQ(o.HeaderFont()->Style(), TFontStyles{TFontStyle::fsBold});

    TRTFOptions other;
    other.DefaultFont()->SetName("Courier New");
    // One property is changed in each font, which shows that Assign copies both of them.
    other.HeaderFont()->SetSize(20);
    o.Assign(&other);
    EXPECT_EQ(o.DefaultFont()->Name(), "Courier New");
    EXPECT_EQ(o.HeaderFont()->Size(), 20);
    EXPECT_NE(o.DefaultFont(), other.DefaultFont());  // copied, not shared

    TFont f;
    f.SetName("Verdana");
    o.Assign(&f);  // another class: ignored
    EXPECT_EQ(o.DefaultFont()->Name(), "Courier New");
    // The setter copies the values of the given font, and null leaves the present font as it is.
    o.SetHeaderFont(&f);
    EXPECT_EQ(o.HeaderFont()->Name(), "Verdana");
    o.SetHeaderFont(nullptr);
    EXPECT_EQ(o.HeaderFont()->Name(), "Verdana");
}

TEST(RTFExportProperties, PublishedInOrderAndSettable) {
    TMzRTFExport e;
    std::vector<std::string> names;
    for (const auto& p : e.PublishedProperties().Properties()) names.push_back(p.Name);
    // The order is compared too, so adding or moving a published property means changing this
    // list.
    EXPECT_EQ(names,
              (std::vector<std::string>{"About",          "ExportedFields",   "GoToFirstRecord",    "PrintFile",
                                        "RTFOptions",     "ColumnsWidth",     "OnGetRTFCellParams", "FileName",
                                        "Dataset",        "Formats",          "UserFormats",        "Header",
                                        "Footer",         "Captions",         "ShowFile",           "ColHeaders",
                                        "OnBeginExport",  "OnRecordExported", "OnEndExport",        "OnStopExport",
                                        "OnGetExportText"}));
    // The dotted path leads through the nested option and font objects, and the value is given as
    // text, which is converted to the type of the property.
    SetPropertyByPath(e, "RTFOptions.DefaultFont.Name", "Courier New");
    SetPropertyByPath(e, "RTFOptions.HeaderFont.Size", "12");
    SetPropertyByPath(e, "RTFOptions.HeaderFont.Style", "[fsItalic,fsUnderline]");
    SetPropertyByPath(e, "RTFOptions.DefaultFont.Color", "clRed");
    SetPropertyByPath(e, "ColHeaders", "False");
    AppendToListProperty(e, "ColumnsWidth", "ID=5");
    EXPECT_EQ(e.RTFOptions()->DefaultFont()->Name(), "Courier New");
    EXPECT_EQ(e.RTFOptions()->HeaderFont()->Size(), 12);
    EXPECT_EQ(e.RTFOptions()->HeaderFont()->Style(), (TFontStyles{TFontStyle::fsItalic, TFontStyle::fsUnderline}));
    EXPECT_EQ(e.RTFOptions()->DefaultFont()->Color(), clRed);
    EXPECT_FALSE(e.ColHeaders());
    // The list's text ends every line with CR LF, even a single one.
    EXPECT_EQ(e.ColumnsWidth()->Text(), "ID=5\r\n");
    EXPECT_THROW(SetPropertyByPath(e, "Title", "x"), EPropertyError);  // not published by this format
}

TEST(RTFExportKinds, RtfAndDocAreTheSameComponent) {
    for (const char* name : {"rtf", "doc"}) {
        const TExportKind* k = FindExportKind(name);
        ASSERT_NE(k, nullptr) << name;
        EXPECT_EQ(k->Extension, std::string(".") + name);
        EXPECT_EQ(k->ClassName, "TMzRTFExport");
        // This agrees with the command line, which refuses standard output for the rtf format.
        EXPECT_FALSE(k->CanStream);
        // The temporary owner lives until the end of the whole statement, so the pointer is still
        // valid while it is checked.
        EXPECT_NE(dynamic_cast<TMzRTFExport*>(k->MakeUnique().get()), nullptr);
    }
}

}  // namespace
