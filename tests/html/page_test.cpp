// One HTML page, line by line: head, style rules, caption row, data rows, cell styling,
// escaping, external style sheet.
#include <gtest/gtest.h>

#include "html_util.h"
#include "mzexport/html/htmlescape.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/desktop/shell.h"

using namespace mz;
using namespace htmltest;

namespace {

// Exports one small data set to a single page and compares the file with the expected lines. Page
// owns the data set, the exporter and a temporary directory, logs the export events, and Run
// executes the export and reads the file back as CR LF lines. Tests change the exporter's options
// before calling Run, then look at the whole page, at a stretch cut out with Between, or at the
// data cells picked by CellLines. Run can be called again on the same Page, in which case the
// options and the event log carry over.
struct Page {
    std::unique_ptr<TMemoryDataSet> Data;
    TMzHTMLExport Export;
    TempDir Dir{"p"};
    fs::path File;
    std::vector<std::string> Events;

    // Members are initialised in the order of their declaration, so Dir has to stand before File,
    // which is built from it, and Data before Export, which is then destroyed first. The handlers
    // capture this, so a Page must stay at the address where it was constructed.
    explicit Page(std::unique_ptr<TMemoryDataSet> d, const std::string& name = "page.html")
        : Data(std::move(d)), File(Dir / name) {
        Export.SetDataset(Data.get());
        Export.SetFileName(File.string());
        Export.OnBeginExport = [this](TObject*) { Events.push_back("begin"); };
        Export.OnEndExport = [this](TObject*) { Events.push_back("end"); };
        Export.OnStopExport = [this](TObject*) { Events.push_back("stop"); };
        // A test that assigns its own OnRecordExported replaces this handler, and the "exported"
        // entries are then missing unless the new one adds them.
        Export.OnRecordExported = [this](TObject*, int n) { Events.push_back("exported " + std::to_string(n)); };
    }
    std::vector<std::string> Run() {
        // A failed export does not stop here: the file is read all the same, and whatever it holds
        // is returned.
        EXPECT_TRUE(Export.Execute());
        return FileLines(File);
    }
};

// The data rows of a page: the lines between the caption row (or the table opening)
// and "</Table>".
std::vector<std::string> CellLines(const std::vector<std::string>& lines) {
    // Cells are known by the start of the line, indentation included. "Tr" matches TrOdd and
    // TrRows but not the caption class ThRows, and the wrapper's "<tr><td>" is not indented.
    std::vector<std::string> cells;
    for (const auto& l : lines)
        if (l.rfind("    <td class=\"Tr", 0) == 0) cells.push_back(l);
    return cells;
}

// The rules of an exporter left at its defaults. They have no font-size lines because doFontSize
// is set by default. The same list serves for rules inside the page and for those in a style sheet
// file, so a change here affects both.
const std::vector<std::string> ClassicRulesFontFamily = {
    "  BODY { background: #333399; color: #FFFFFF;",
    "         font-family: Arial;",
    "  }",
    "  A:link { color: #69EF7D }",
    "  A:visited { color: #FF00FF }",
    "  A:active { color: #00FF00 }",
    "  .ThRows { background-color: #FF0000;  color: #FFFFFF;",
    "            font-weight: bold; text-align: center;",
    "            font-family: Arial;",
    "  }",
    "  .TrRows { background-color: #007AEC;  color: #FFFFFF;",
    "            font-family: Arial;",
    "  }",
    "  .TrOdd  { background-color: #006BCE;  color: #FFFFFF;",
    "            font-family: Arial;",
    "  }",
};

}  // namespace

TEST(HtmlPage, DefaultComponentWritesTheWholePageLineByLine) {
    Page p(NameData({"a<b"}));
    std::vector<std::string> want = {
        "<HTML>",
        "<HEAD>",
        R"( <meta http-equiv="Content-Type" content="text/html; charset=utf-8">)",
        " <Title></Title>",
        R"( <Style type="text/css">)",
    };
    // The rules stand between the opening and closing Style lines, so they have to be added before
    // the rest of the page.
    want.insert(want.end(), ClassicRulesFontFamily.begin(), ClassicRulesFontFamily.end());
    for (const char* l :
         {" </Style>", "</HEAD>", "<BODY>", "<br>", R"(<Table Border="1" Cellpadding="4" Cellspacing="1">)", "  <tr>",
          R"(    <td class="ThRows">Name</td>)", "  </tr>", "  <tr>", R"(    <td class="TrOdd">a&lt;b</td>)", "  </tr>",
          "</Table>", "<br>", "</BODY>", "</HTML>"})
        want.push_back(l);
    EXPECT_EQ(p.Run(), want);
    EXPECT_EQ(p.Events, (std::vector<std::string>{"begin", "exported 1", "end"}));
    EXPECT_EQ(p.Export.StyleRules(), std::vector<std::string>()) << "the rules live only during the export";
}

// An option in the set leaves its line out: doFontName drops font-family and doFontSize drops
// font-size. The empty set therefore gives the longest rules and both options together give rules
// without font lines.
TEST(HtmlPage, FontLinesFollowDefaultOptions) {
    struct Case {
        TDefaultOptions Options;
        std::vector<std::string> Body;  // the BODY rule
        std::vector<std::string> Odd;   // the .TrOdd rule
    };
    const std::vector<Case> cases = {
        {{},
         {"  BODY { background: #333399; color: #FFFFFF;", "         font-family: Arial;", "         font-size: 10pt;",
          "  }"},
         {"  .TrOdd  { background-color: #006BCE;  color: #FFFFFF;", "            font-family: Arial;",
          "            font-size: 10pt;", "  }"}},
        {{TDefaultOption::doFontName},
         {"  BODY { background: #333399; color: #FFFFFF;", "         font-size: 10pt;", "  }"},
         {"  .TrOdd  { background-color: #006BCE;  color: #FFFFFF;", "            font-size: 10pt;", "  }"}},
        {{TDefaultOption::doFontSize},
         {"  BODY { background: #333399; color: #FFFFFF;", "         font-family: Arial;", "  }"},
         {"  .TrOdd  { background-color: #006BCE;  color: #FFFFFF;", "            font-family: Arial;", "  }"}},
        {{TDefaultOption::doFontName, TDefaultOption::doFontSize},
         {"  BODY { background: #333399; color: #FFFFFF;", "  }"},
         {"  .TrOdd  { background-color: #006BCE;  color: #FFFFFF;", "  }"}},
    };
    for (const auto& c : cases) {
        Page p(NameData({"x"}));
        p.Export.HTMLOptions()->SetDefaultOptions(c.Options);
        p.Export.HTMLOptions()->TextFont()->SetSize(10);
        auto lines = p.Run();
        SCOPED_TRACE(SetToText(c.Options.Bits(), {"doFontName", "doFontSize"}));
        // The cut begins at the first line of the expected rule and ends at the next closing
        // brace. If the first line differs, the result is empty and the comparison fails.
        EXPECT_EQ(Between(lines, c.Body.front(), "  }"), c.Body);
        EXPECT_EQ(Between(lines, c.Odd.front(), "  }"), c.Odd);
        // The caption rule carries the same font lines as the row rules.
        auto th = Between(lines, "  .ThRows { background-color: #FF0000;  color: #FFFFFF;", "  }");
        // With both options set the rule has just three lines: its opening, the weight line and
        // the brace. Fewer would make begin() + 2 run past the end.
        ASSERT_GE(th.size(), 3u);
        EXPECT_EQ(th[1], "            font-weight: bold; text-align: center;");
        // Compares what is left after the two lines peculiar to the caption rule and the one
        // opening line of the odd-row rule.
        EXPECT_EQ(std::vector<std::string>(th.begin() + 2, th.end()),
                  std::vector<std::string>(c.Odd.begin() + 1, c.Odd.end()));
    }
}

TEST(HtmlPage, BackgroundPictureAndSystemColours) {
    Page p(NameData({"x"}));
    p.Export.HTMLOptions()->SetBackgroundFileName("paper.png");
    p.Export.HTMLOptions()->SetBackgroundColor(clWindow);  // resolved to its RGB value
    p.Export.HTMLOptions()->SetLinkColor(clHighlight);     // 51, 153, 255
    auto lines = p.Run();
    // The picture comes last in the BODY rule, after the font line, and its name is written as a
    // quoted CSS string.
    EXPECT_EQ(Between(lines, "  BODY { background: #FFFFFF; color: #FFFFFF;", "  }"),
              (std::vector<std::string>{"  BODY { background: #FFFFFF; color: #FFFFFF;", "         font-family: Arial;",
                                        "background-image: url(\"paper.png\")", "  }"}));
    EXPECT_TRUE(Contains(lines, "  A:link { color: #3399FF }"));
}

TEST(HtmlPage, ColourConversionSwapsRedAndBlue) {
    EXPECT_EQ(D2HTMLColor(clRed), 0xFF0000);
    // A TColor keeps red in its low byte. 0x123456 is red 56, green 34 and blue 12, so with red
    // first it reads 563412. The swap is its own inverse, which the next line shows.
    EXPECT_EQ(D2HTMLColor(0x123456), 0x563412);
    EXPECT_EQ(HTML2DColor(0x563412), 0x123456);
    EXPECT_EQ(D2HTMLColor(static_cast<TColor>(0x7F123456)), 0x563412) << "the high byte is dropped";
    EXPECT_EQ(HTMLColorText(clRed), "#FF0000");
    EXPECT_EQ(HTMLColorText(0x993333), "#333399");
    // Each part keeps its leading zero; without the padding the text would have fewer than six
    // digits.
    EXPECT_EQ(HTMLColorText(0x0A0B0C), "#0C0B0A");
    // A system colour is an index and not an RGB value, so it has to be looked up before its bytes
    // are swapped.
    EXPECT_EQ(HTMLColorText(clBtnFace), "#F0F0F0");
}

TEST(HtmlPage, WithoutColHeadersThereIsNoCaptionRuleOrRow) {
    Page p(NameData({"x"}));
    p.Export.SetColHeaders(false);
    auto lines = p.Run();
    // Looks through the whole page, since the class name would appear both in the style rules and
    // in the caption cells.
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("ThRows"), std::string::npos) << l;
    }
    // The first data row follows the table tag directly and is still odd: the caption row takes no
    // part in the alternation.
    EXPECT_EQ(Between(lines, R"(<Table Border="1" Cellpadding="4" Cellspacing="1">)", "</Table>"),
              (std::vector<std::string>{R"(<Table Border="1" Cellpadding="4" Cellspacing="1">)", "  <tr>",
                                        R"(    <td class="TrOdd">x</td>)", "  </tr>", "</Table>"}));
}

TEST(HtmlPage, BorderColourWrapperOnlyWhenNotWhite) {
    {
        Page p(NameData({"x"}));
        auto lines = p.Run();
        // The border colour is white by default, so neither the TrBC rule nor the wrapper table
        // may appear, and one closing table tag is left.
        for (const auto& l : lines) EXPECT_EQ(l.find("TrBC"), std::string::npos) << l;
        EXPECT_EQ(Count(lines, "</Table>"), 1);
    }
    Page p(NameData({"x"}));
    // One step away from white is enough. The low byte is red, so 0xFFFFFE is written as #FEFFFF.
    p.Export.TableOptions()->SetBorderColor(0xFFFFFE);
    p.Export.TableOptions()->SetBorder(2);
    p.Export.TableOptions()->SetCellPadding(0);
    p.Export.TableOptions()->SetCellSpacing(12);
    auto lines = p.Run();
    EXPECT_EQ(Between(lines, "  .TrOdd  { background-color: #006BCE;  color: #FFFFFF;", " </Style>"),
              (std::vector<std::string>{"  .TrOdd  { background-color: #006BCE;  color: #FFFFFF;",
                                        "            font-family: Arial;", "  }",
                                        "  .TrBC { background-color: #FEFFFF }", " </Style>"}));
    EXPECT_EQ(
        Between(lines, "<BODY>", "  <tr>"),
        (std::vector<std::string>{"<BODY>", "<br>", R"(<Table cellspacing=0 cellpadding=0 class="TrBC">)", "<tr><td>",
                                  R"(<Table Border="2" Cellpadding="0" Cellspacing="12">)", "  <tr>"}));
    // The inner table closes first, then the wrapper's cell and row, then the wrapper itself; the
    // footer follows after both.
    std::vector<std::string> tail(lines.end() - 6, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"</Table>", "</td></tr>", "</Table>", "<br>", "</BODY>", "</HTML>"}));
}

TEST(HtmlPage, RowsAlternateOddAndEven) {
    Page p(NameData({"one", "two", "three"}));
    EXPECT_EQ(CellLines(p.Run()),
              (std::vector<std::string>{R"(    <td class="TrOdd">one</td>)", R"(    <td class="TrRows">two</td>)",
                                        R"(    <td class="TrOdd">three</td>)"}));
}

// Without a line in ColumnsAllign the integer column is set to the right and the string and
// boolean columns get no align attribute. A valid line for a field overrides what its type would
// give, as PRICE shows by going to the left.
TEST(HtmlPage, AlignmentFromFieldClassAndColumnsAllign) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("NAME", TFieldType::ftString, 10);
    ds->AddFieldDef("QTY", TFieldType::ftInteger);
    ds->AddFieldDef("PRICE", TFieldType::ftFloat);
    ds->AddFieldDef("OK", TFieldType::ftBoolean);
    ds->AddFieldDef("NOTE", TFieldType::ftString, 10);
    ds->AppendRecord({std::string("n"), std::int64_t{7}, 2.0, true, std::string("m")});
    ds->Open();
    Page p(std::move(ds));
    p.Export.Formats()->SetFloatFormat("0");
    p.Export.ColumnsAllign()->Add("name = center");  // any case, blanks trimmed
    p.Export.ColumnsAllign()->Add("price=alLeft");
    p.Export.ColumnsAllign()->Add("price=sideways");  // unknown word: the earlier line stays
    p.Export.ColumnsAllign()->Add("Note=middle");     // unknown word: nothing
    // A line without an equals sign is passed over without an error.
    p.Export.ColumnsAllign()->Add("no equals sign");
    auto cells = CellLines(p.Run());
    EXPECT_EQ(cells, (std::vector<std::string>{
                         R"(    <td class="TrOdd" align=Center>n</td>)", R"(    <td class="TrOdd" align=Right>7</td>)",
                         R"(    <td class="TrOdd" align=Left>2</td>)", R"(    <td class="TrOdd">True</td>)",
                         R"(    <td class="TrOdd">m</td>)"}));

    // A second run against another data set takes its alignments from that data set only.
    auto other = std::make_unique<TMemoryDataSet>();
    // The names are those of the first data set with their types exchanged. Had the first run's
    // alignments been kept by field name, NAME would still be centred here instead of
    // right-aligned as an integer.
    other->AddFieldDef("QTY", TFieldType::ftString, 5);
    other->AddFieldDef("NAME", TFieldType::ftInteger);
    other->AppendRecord({std::string("q"), std::int64_t{1}});
    other->Open();
    p.Export.SetDataset(other.get());
    p.Export.ColumnsAllign()->Clear();
    p.Export.ColumnsAllign()->Add("QTY=R");
    EXPECT_EQ(CellLines(p.Run()), (std::vector<std::string>{R"(    <td class="TrOdd" align=Right>q</td>)",
                                                            R"(    <td class="TrOdd" align=Right>1</td>)"}));
}

TEST(HtmlPage, CellParamsBecomeAlignAndInlineStyle) {
    Page p(Numbered(2));
    // The handler gets the alignment, font and background of the cell by reference or pointer and
    // changes them in place. Only what differs from the defaults reaches the style attribute:
    // record 2 leaves the font alone and gets a background and nothing else. Setting alNone
    // removes the right alignment that an integer has by default.
    p.Export.OnGetHTMLCellParams = [](TObject*, TField* f, TAlign& a, TFont* font, TColor& bg) {
        if (f->AsInteger() == 2) {
            a = TAlign::alRight;
            bg = clRed;
        } else {
            a = TAlign::alNone;
            font->SetName("Courier New");
            font->SetSize(14);
            font->SetColor(clBlue);
            font->SetStyle(
                {TFontStyle::fsBold, TFontStyle::fsItalic, TFontStyle::fsUnderline, TFontStyle::fsStrikeOut});
        }
    };
    EXPECT_EQ(
        CellLines(p.Run()),
        (std::vector<std::string>{
            R"(    <td class="TrOdd" style="font-family: Courier New; font-size: 14pt; color: #0000FF; font-weight: bold; font-style: italic; text-decoration: underline">1</td>)",
            R"(    <td class="TrRows" align=Right style="background-color: #FF0000">2</td>)"}));
}

// Without a handler the cells are opened from tags made once per run; a handler that
// leaves every cell as it is, one assigned in the middle of the run, and a descendant
// that overrides GetHTMLCellParams all go through the general path.
TEST(HtmlPage, CellsWithoutAHandlerEqualCellsThatAHandlerLeavesAsTheyAre) {
    // Builds a new data set on each call, because a Page takes ownership of the one it is given.
    // The values include quotes, markup, a negative number, a line break, an empty string and
    // nulls, so that the two paths are compared on more than plain text.
    auto data = [] {
        auto ds = std::make_unique<TMemoryDataSet>();
        ds->AddFieldDef("NAME", TFieldType::ftString, 20);
        ds->AddFieldDef("QTY", TFieldType::ftInteger);
        ds->AddFieldDef("OK", TFieldType::ftBoolean);
        ds->AddFieldDef("NOTE", TFieldType::ftString, 20);
        ds->AppendRecord({std::string("a \"q\" <b>"), std::int64_t{-1234}, true, std::string("x\r\ny")});
        ds->AppendRecord({std::string(""), std::monostate{}, false, std::monostate{}});
        ds->AppendRecord({std::string("plain"), std::int64_t{7}, true, std::string("&")});
        ds->Open();
        return ds;
    };
    auto setUp = [](TMzHTMLExport& e) {
        e.SetBoolAsCheckBox(true);
        e.ColumnsAllign()->Add("NOTE=C");
    };
    Page plain(data());
    setUp(plain.Export);
    const auto lines = plain.Run();
    // Three records of four fields.
    EXPECT_EQ(CellLines(lines).size(), 12u);
    EXPECT_EQ(CellLines(lines)[0], R"(    <td class="TrOdd">a &quot;q&quot; &lt;b&gt;</td>)");

    Page handled(data());
    setUp(handled.Export);
    int calls = 0;
    handled.Export.OnGetHTMLCellParams = [&](TObject*, TField*, TAlign&, TFont*, TColor&) { ++calls; };
    // Compares whole pages and not just the cells, so a difference in the head or the style rules
    // would show too.
    EXPECT_EQ(handled.Run(), lines);
    // The handler is called once for each data cell; the caption cells do not reach it.
    EXPECT_EQ(calls, 12);

    Page later(data());
    setUp(later.Export);
    // The handler is assigned once the first record has been exported. Cells 0 to 3 are therefore
    // written without it, and cell 4, the first of the second record, is the first to turn red.
    later.Export.OnRecordExported = [&](TObject*, int) {
        later.Export.OnGetHTMLCellParams = [](TObject*, TField*, TAlign&, TFont*, TColor& bg) { bg = clRed; };
    };
    auto cells = CellLines(later.Run());
    ASSERT_EQ(cells.size(), 12u);
    EXPECT_EQ(cells[0], CellLines(lines)[0]);
    EXPECT_EQ(cells[4], R"(    <td class="TrRows" style="background-color: #FF0000">&nbsp</td>)");

    // No event is assigned here, so the exporter has to notice the override by itself; taking the
    // ready-made tags would leave these cells without their colour.
    struct Red : TMzHTMLExport {
        void GetHTMLCellParams(TField*, TAlign& Align, TFont*, TColor& Background) override {
            Align = TAlign::alLeft;
            Background = clRed;
        }
    };
    auto ds = data();
    Red red;
    TempDir dir("red");
    red.SetDataset(ds.get());
    red.SetFileName((dir / "red.html").string());
    ASSERT_TRUE(red.Execute());
    cells = CellLines(FileLines(dir / "red.html"));
    ASSERT_EQ(cells.size(), 12u);
    // The last cell of the third record. setUp was not applied to this exporter, so the left
    // alignment comes from the override.
    EXPECT_EQ(cells[11], R"(    <td class="TrOdd" align=Left style="background-color: #FF0000">&amp;</td>)");
}

TEST(HtmlPage, CellParamsComparedWithThePageFont) {
    Page p(NameData({"x", "y"}));
    // The page font itself is bold, italic and underlined. Clearing the styles in a cell is then a
    // difference, which has to be written out as "normal" and "none".
    p.Export.HTMLOptions()->TextFont()->SetStyle({TFontStyle::fsBold, TFontStyle::fsItalic, TFontStyle::fsUnderline});
    int calls = 0;
    p.Export.OnGetHTMLCellParams = [&](TObject* sender, TField*, TAlign& a, TFont* font, TColor& bg) {
        EXPECT_EQ(sender, &p.Export);
        EXPECT_EQ(a, TAlign::alNone);
        // The values are TColors with red in the low byte: 0xCE6B00 is the #006BCE of odd rows and
        // 0xEC7A00 the #007AEC of even rows.
        EXPECT_EQ(bg, calls == 0 ? 0xCE6B00 : 0xEC7A00) << "the reference background of the row";
        EXPECT_EQ(font->Name(), "Arial");
        // Changes the first cell alone. The second must start from the page font again, so its
        // name is "Arial" once more and its tag has no style.
        if (calls++ == 0) {
            font->SetName("ARIAL");  // the same name in another case is no difference
            font->SetStyle({});
        }
    };
    EXPECT_EQ(
        CellLines(p.Run()),
        (std::vector<std::string>{
            R"(    <td class="TrOdd" style="font-weight: normal; font-style: normal; text-decoration: none">x</td>)",
            R"(    <td class="TrRows">y</td>)"}));
    EXPECT_EQ(calls, 2);
}

TEST(HtmlPage, CellTextIsEscapedAfterOnGetExportTextAndEmptyBecomesNbsp) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("T", TFieldType::ftString, 40);
    for (std::string v : {"x\r\n\r\ny", "a\nb\nc", "p\n\nq", "say \"hi\" & <bye>",
                          "M\xC3\xBCller \xE6\x9D\xB1\xE4\xBA\xAC", "", "<keep>"})
        ds->AppendRecord({v});
    // The null is the eighth record. It is offered to the handler like the others and ends up as
    // &nbsp, the same as the empty string.
    ds->AppendRecord({std::monostate{}});
    ds->Open();
    Page p(std::move(ds));
    std::vector<std::string> seen;
    // Records the text before any change, which shows that escaping comes after the handler: the
    // line break is still CR LF here.
    p.Export.OnGetExportText = [&](TObject*, TField*, std::string& text) {
        seen.push_back(text);
        if (text == "<keep>") text = "<b>&";  // the handler's text is escaped too
    };
    auto cells = CellLines(p.Run());
    std::vector<std::string> texts;
    // Takes what lies between the first ">", which ends the opening tag, and the last "</td>".
    // Escaped text contains no ">" of its own except in <br>, and that comes after the first one.
    for (const auto& c : cells) texts.push_back(c.substr(c.find('>') + 1, c.rfind("</td>") - c.find('>') - 1));
    EXPECT_EQ(texts,
              (std::vector<std::string>{"x<br><br>y", "a<br>b<br>c", "p<br>q", "say &quot;hi&quot; &amp; &lt;bye&gt;",
                                        "M\xC3\xBCller \xE6\x9D\xB1\xE4\xBA\xAC", "&nbsp", "&lt;b&gt;&amp;", "&nbsp"}));
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0], "x\r\n\r\ny") << "the handler sees the raw text";
}

TEST(HtmlPage, TitleAndCaptionsAreTextHeaderAndFooterAreMarkup) {
    Page p(NameData({"x"}));
    p.Export.SetTitle("Sales & <Costs> \"2024\"");
    // The blanks around the caption are trimmed and the rest is escaped, so " A<B & C " is shown
    // as "A<B & C".
    p.Export.Captions()->Add("Name= A<B & C ");
    // The header holds "<br>" by default and is emptied first. The footer is not, so its default
    // line comes before the added paragraph.
    p.Export.Header()->Clear();
    p.Export.Header()->Add("<h1>Report & more</h1>");
    p.Export.Footer()->Add("<p>end</p>");
    auto lines = p.Run();
    EXPECT_TRUE(Contains(lines, " <Title>Sales &amp; &lt;Costs&gt; &quot;2024&quot;</Title>"));
    EXPECT_TRUE(Contains(lines, R"(    <td class="ThRows">A&lt;B &amp; C</td>)"));
    EXPECT_EQ(Between(lines, "<BODY>", "<Table Border=\"1\" Cellpadding=\"4\" Cellspacing=\"1\">"),
              (std::vector<std::string>{"<BODY>", "<h1>Report & more</h1>",
                                        R"(<Table Border="1" Cellpadding="4" Cellspacing="1">)"}));
    std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"</Table>", "<br>", "<p>end</p>", "</BODY>", "</HTML>"}));
}

TEST(HtmlPage, CaptionLineBreaksBecomeBr) {
    Page p(NameData({"x"}));
    p.Export.SetColHeaders(true);
    // The label is changed after the exporter was given the data set; it still counts, because
    // captions are worked out during the run.
    p.Data->FieldByName("NAME")->SetDisplayLabel("first\nsecond");
    EXPECT_TRUE(Contains(p.Run(), R"(    <td class="ThRows">first<br>second</td>)"));
}

TEST(HtmlPage, BoolAsCheckBoxCentresAndKeepsTheWord) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("OK", TFieldType::ftBoolean);
    ds->AddFieldDef("T", TFieldType::ftString, 10);
    ds->AppendRecord({true, std::string("a&b")});
    ds->AppendRecord({false, std::string("c")});
    ds->Open();
    Page p(std::move(ds));
    p.Export.SetBoolAsCheckBox(true);
    // With the option on, these words go into the page as markup, unescaped, and the cell is
    // centred.
    p.Export.Formats()->SetBooleanTrue("<input type=checkbox checked>");
    p.Export.Formats()->SetBooleanFalse("<input type=checkbox>");
    std::vector<std::string> offered;
    // Notes which fields are offered to the text handler. With the option on the boolean field
    // bypasses it, so two records give just "T" twice.
    p.Export.OnGetExportText = [&](TObject*, TField* f, std::string&) { offered.push_back(f->FieldName()); };
    EXPECT_EQ(CellLines(p.Run()),
              (std::vector<std::string>{R"(    <td class="TrOdd" align=Center><input type=checkbox checked></td>)",
                                        R"(    <td class="TrOdd">a&amp;b</td>)",
                                        R"(    <td class="TrRows" align=Center><input type=checkbox></td>)",
                                        R"(    <td class="TrRows">c</td>)"}));
    EXPECT_EQ(offered, (std::vector<std::string>{"T", "T"}));

    // Without the option the word is ordinary text.
    p.Export.SetBoolAsCheckBox(false);
    auto cells = CellLines(p.Run());
    EXPECT_EQ(cells[0], R"(    <td class="TrOdd">&lt;input type=checkbox checked&gt;</td>)");
}

TEST(HtmlPage, AdvancedAttributesGoIntoBodyAndTableTags) {
    Page p(NameData({"x"}));
    // Surrounding blanks are trimmed, empty entries are skipped and the others are joined with one
    // blank, so the tag contains no double blanks.
    p.Export.HTMLOptions()->AdvancedAttributes()->Add(" leftmargin=\"0\" ");
    p.Export.HTMLOptions()->AdvancedAttributes()->Add("");
    p.Export.HTMLOptions()->AdvancedAttributes()->Add("topmargin=\"0\"");
    p.Export.TableOptions()->AdvancedAttributes()->Add("width=\"100%\"");
    auto lines = p.Run();
    EXPECT_TRUE(Contains(lines, R"(<BODY leftmargin="0" topmargin="0">)"));
    EXPECT_TRUE(Contains(lines, R"(<Table Border="1" Cellpadding="4" Cellspacing="1" width="100%">)"));
}

TEST(HtmlPage, EmptyDataSetStillGivesAPage) {
    // Without records the caption row is still written, the begin and end events still fire, no
    // record event comes between them, and the page counts as one.
    Page p(NameData({}));
    auto lines = p.Run();
    EXPECT_EQ(Between(lines, R"(<Table Border="1" Cellpadding="4" Cellspacing="1">)", "</HTML>"),
              (std::vector<std::string>{R"(<Table Border="1" Cellpadding="4" Cellspacing="1">)", "  <tr>",
                                        R"(    <td class="ThRows">Name</td>)", "  </tr>", "</Table>", "<br>", "</BODY>",
                                        "</HTML>"}));
    EXPECT_EQ(p.Events, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(p.Export.PageCount(), 1);
}

TEST(HtmlPage, ExternalStyleSheetNextToThePage) {
    Page p(NameData({"x"}), "list.html");
    p.Export.SetUsingCSS(TUsingCSS::usExternal);
    auto lines = p.Run();
    // The link takes the place of the whole Style element. Its address is the bare file name,
    // since the sheet lies in the directory of the page.
    EXPECT_EQ(Between(lines, "<HEAD>", "</HEAD>"),
              (std::vector<std::string>{
                  "<HEAD>", R"( <meta http-equiv="Content-Type" content="text/html; charset=utf-8">)",
                  " <Title></Title>", R"( <link rel="stylesheet" type="text/css" href="list.css">)", "</HEAD>"}));
    EXPECT_EQ(p.Export.CSSFileName(), (p.Dir / "list.css").string());
    // The sheet holds the same rules as the page would, each ended by CR LF, without the Style
    // tags around them.
    EXPECT_EQ(ReadFile(p.Dir / "list.css"), Joined(ClassicRulesFontFamily));
}

TEST(HtmlPage, StyleSheetLinkResolvesFromThePageWithRelativeNames) {
    auto dir = TempDir("rel");
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "styles");
    auto cwd = fs::current_path();
    fs::current_path(dir);
    // Returns to the old directory on leaving the test, before dir is destroyed, since locals go
    // in reverse order.
    struct Back {
        fs::path P;
        ~Back() { fs::current_path(P); }
    } back{cwd};

    auto data = NameData({"x"});
    TMzHTMLExport e;
    e.SetDataset(data.get());
    e.SetFileName("out/list.html");
    e.SetUsingCSS(TUsingCSS::usExternal);
    ASSERT_TRUE(e.Execute());
    // The sheet's file name is relative to the current directory, like that of the page, whereas
    // the link is relative to the page: "out/list.css" on disk is "list.css" in the link.
    EXPECT_EQ(e.CSSFileName(), "out/list.css");
    EXPECT_TRUE(Contains(FileLines("out/list.html"), R"( <link rel="stylesheet" type="text/css" href="list.css">)"));
    EXPECT_TRUE(fs::exists("out/list.css"));

    // From out the way to this sheet leads one level up and into styles, and the blank in the name
    // becomes %20 in the link but stays in the file name.
    e.SetCSSFileName("styles/my site.css");
    ASSERT_TRUE(e.Execute());
    EXPECT_TRUE(Contains(FileLines("out/list.html"),
                         R"( <link rel="stylesheet" type="text/css" href="../styles/my%20site.css">)"));
    EXPECT_EQ(ReadFile("styles/my site.css"), Joined(ClassicRulesFontFamily));
}

TEST(HtmlPage, StyleSheetThatWouldReplaceThePageIsRefused) {
    // The page name already ends in .css, so the sheet name derived from it is the same file.
    Page p(NameData({"x"}), "list.css");
    p.Export.SetUsingCSS(TUsingCSS::usExternal);
    try {
        // FAIL returns from the test at once, so it is reached only when Execute did not throw.
        p.Export.Execute();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("list.css"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(fs::exists(p.File)) << "nothing was written";
    // The refusal comes after the begin event but before the page is created, and neither the end
    // nor the stop event follows.
    EXPECT_EQ(p.Events, (std::vector<std::string>{"begin"}));
}

TEST(HtmlPage, StopEndsThePageAndSkipsTheEnd) {
    Page p(NameData({"a", "b", "c"}));
    // Stop is called while record 2 is being reported. That record is already in the page and the
    // third is not written, yet the closing tags still are, so the page stays complete.
    p.Export.OnRecordExported = [&](TObject*, int n) {
        p.Events.push_back("exported " + std::to_string(n));
        if (n == 2) p.Export.Stop();
    };
    p.Export.SetShowFile(true);
    std::vector<std::vector<std::string>> shell;
    // Commands are recorded instead of run. The list must stay empty, because a stopped export
    // does not show its file even with ShowFile on.
    SetShellRunner([&](const std::vector<std::string>& argv) { shell.push_back(argv); });
    auto lines = p.Run();
    // The runner holds a reference to the local list, so it has to be removed before the test
    // ends.
    SetShellRunner(nullptr);
    EXPECT_EQ(CellLines(lines).size(), 2u);
    std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"</Table>", "<br>", "</BODY>", "</HTML>"}));
    EXPECT_EQ(p.Events, (std::vector<std::string>{"begin", "exported 1", "exported 2", "stop"}));
    EXPECT_TRUE(shell.empty());
    // The request is cleared at the end of the run; a leftover one would affect the next export.
    EXPECT_FALSE(p.Export.StopRequested());
}

TEST(HtmlPage, ErrorFromAHandlerKeepsTheOldPageAndThePartialOneAndTheNextRunWorks) {
    Page p(NameData({"a", "b"}));
    // Stands in for an older result, which a failed run must not touch.
    WriteFile(p.File, "the page of an earlier run");
    p.Export.OnRecordExported = [&](TObject*, int n) {
        if (n == 2) throw Exception("handler failed");
    };
    EXPECT_THROW(p.Export.Execute(), Exception);
    EXPECT_EQ(ReadFile(p.File), "the page of an earlier run");
    // Rows are written to a file named after the page with ".partial" added. The second row is in
    // it because the handler is called after the record has been written, but the closing tags are
    // missing.
    auto partial = FileLines(p.File.string() + ".partial");
    EXPECT_EQ(CellLines(partial).size(), 2u) << "the rows written so far are kept beside the page";
    ASSERT_FALSE(partial.empty());
    EXPECT_NE(partial.back(), "</HTML>");
    // The same exporter has to work again once the handler is gone, so the exception must leave no
    // state behind that blocks the next run.
    p.Export.OnRecordExported = nullptr;
    auto lines = p.Run();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "</HTML>");
}

TEST(HtmlPage, PublishedPropertiesInOrderWithDefaults) {
    TMzHTMLExport e;
    std::vector<std::string> names;
    for (const auto& prop : e.PublishedProperties().Properties()) names.push_back(prop.Name);
    // The comparison includes the order, so adding, removing or moving a published property means
    // changing this list as well.
    EXPECT_EQ(names, (std::vector<std::string>{"About",
                                               "ExportedFields",
                                               "GoToFirstRecord",
                                               "PrintFile",
                                               "UsingCSS",
                                               "TableOptions",
                                               "HTMLOptions",
                                               "HTMLTemplate",
                                               "CSSFileName",
                                               "ColumnsAllign",
                                               "MaxRecords",
                                               "GenerateIndex",
                                               "BoolAsCheckBox",
                                               "OnGetHTMLCellParams",
                                               "FileName",
                                               "Dataset",
                                               "Title",
                                               "Footer",
                                               "Header",
                                               "Formats",
                                               "Captions",
                                               "UserFormats",
                                               "ShowFile",
                                               "ColHeaders",
                                               "OnBeginExport",
                                               "OnEndExport",
                                               "OnRecordExported",
                                               "OnStopExport",
                                               "OnGetExportText"}));
    // A string list reads as text in which each line ends with CR LF, the last one included.
    EXPECT_EQ(GetPropertyByPath(e, "Header"), "<br>\r\n");
    EXPECT_EQ(GetPropertyByPath(e, "Footer"), "<br>\r\n");
    EXPECT_EQ(GetPropertyByPath(e, "HTMLOptions.DefaultOptions"), "[doFontSize]");
    EXPECT_EQ(GetPropertyByPath(e, "HTMLOptions.TextFont.Name"), "Arial");
    EXPECT_EQ(GetPropertyByPath(e, "TableOptions.Border"), "1");
    EXPECT_EQ(GetPropertyByPath(e, "UsingCSS"), "usInternal");
    for (char c : {'"', '&', '<', '>'}) EXPECT_TRUE(e.SpecialCharacters().test(static_cast<unsigned char>(c)));
    // Together with the loop above this fixes the set exactly: those four characters and no
    // others.
    EXPECT_EQ(e.SpecialCharacters().count(), 4u);

    // A negative limit is stored as 0.
    SetPropertyByPath(e, "MaxRecords", "-5");
    EXPECT_EQ(e.MaxRecords(), 0);
    SetPropertyByPath(e, "HTMLOptions.DefaultOptions", "[doFontName,doFontSize]");
    EXPECT_TRUE(e.HTMLOptions()->DefaultOptions().Contains(TDefaultOption::doFontName));
    SetPropertyByPath(e, "TableOptions.OddRowBgColor", "clRed");
    EXPECT_EQ(e.TableOptions()->OddRowBgColor(), clRed);
    // An unknown word for an enumeration is an error here and is not passed over, unlike an
    // unknown word in ColumnsAllign.
    EXPECT_THROW(SetPropertyByPath(e, "UsingCSS", "usNowhere"), EPropertyError);
}

TEST(HtmlPage, OptionObjectsCopyOnlyTheirOwnKind) {
    TTableOptions t;
    t.SetBorder(3);
    t.SetBorderColor(clRed);
    t.AdvancedAttributes()->Add("width=1");
    TTableOptions t2;
    // Copies the values, the list of attributes among them.
    t2.Assign(&t);
    EXPECT_EQ(t2.Border(), 3);
    EXPECT_EQ(t2.BorderColor(), clRed);
    EXPECT_EQ(t2.AdvancedAttributes()->Count(), 1);
    THTMLOptions h;
    h.SetBackgroundFileName("x.png");
    t2.Assign(&h);  // another class: ignored
    EXPECT_EQ(t2.Border(), 3);
    THTMLOptions h2;
    h2.Assign(&h);
    EXPECT_EQ(h2.BackgroundFileName(), "x.png");
    // The same rule in the other direction: table options given to HTML options change nothing and
    // raise no error.
    h2.Assign(&t);
    EXPECT_EQ(h2.BackgroundFileName(), "x.png");

    TMzHTMLExport e;
    // The setter copies the values into the exporter's own object, so t stays with the caller and
    // can go away without harm to the exporter.
    e.SetTableOptions(&t);
    EXPECT_EQ(e.TableOptions()->Border(), 3);
    EXPECT_NE(e.TableOptions(), &t) << "the component keeps its own object";
    // A null pointer leaves the options as they are; the border stays 3 and is not reset to its
    // default of 1.
    e.SetTableOptions(nullptr);
    EXPECT_EQ(e.TableOptions()->Border(), 3);
}
