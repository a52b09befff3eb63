// Colour templates and the .htf template file.
#include <gtest/gtest.h>

#include "html_util.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/errors/exceptions.h"

using namespace mz;
using namespace htmltest;

namespace {

// Checks how a template choice fills the component's colours and font, how those values reach the
// exported page, and how they are saved to and loaded from a template file. Read gathers twelve
// values from the HTML and table options into one Colours, so a test can compare a whole component
// at once. The return there fills the fields by position, so its order has to follow the order
// here. Colour numbers run blue, green, red: 0x669933 comes out as #339966 on the page.
struct Colours {
    TColor Background, Link, VLink, ALink, Text;
    std::string Font;
    TColor HeadersBg, HeadersFont, TableBg, TableFont, OddBg, Border;
    bool operator==(const Colours&) const = default;
};

// TableBg is what the template file calls Even_row-bgcolor, and TableFont is its Table-color. Font
// size and background file name are not gathered, so tests that care about them ask for them
// separately.
Colours Read(const TMzHTMLExport& e) {
    const THTMLOptions& h = *e.HTMLOptions();
    const TTableOptions& t = *e.TableOptions();
    return {h.BackgroundColor(),   h.LinkColor(),        h.VLinkColor(),        h.ALinkColor(),
            h.TextFont()->Color(), h.TextFont()->Name(), t.HeadersRowBgColor(), t.HeadersRowFontColor(),
            t.TableBgColor(),      t.TableFontColor(),   t.OddRowBgColor(),     t.BorderColor()};
}

// GoogleTest finds this by argument-dependent lookup, as it shares the unnamed namespace with
// Colours, and prints readable values when a comparison fails. The closing std::dec is needed
// because hex would stay set on the stream.
std::ostream& operator<<(std::ostream& os, const Colours& c) {
    return os << std::hex << c.Background << " " << c.Link << " " << c.VLink << " " << c.ALink << " " << c.Text << " "
              << c.Font << " " << c.HeadersBg << " " << c.HeadersFont << " " << c.TableBg << " " << c.TableFont << " "
              << c.OddBg << " " << c.Border << std::dec;
}

// The exact bytes an untouched component saves: CR LF line ends, the HTML section first, and
// colours as six hex digits. The order of keys counts too, since one test compares the whole text.
const std::string ClassicFile =
    "[HTML options]\r\n"
    "Background-color=0x993333\r\n"
    "Font-color=0xFFFFFF\r\n"
    "Font-family=Arial\r\n"
    "LinkColor=0x7DEF69\r\n"
    "VLinkColor=0xFF00FF\r\n"
    "ALinkColor=0x00FF00\r\n"
    "[Table options]\r\n"
    "Header-bgcolor=0x0000FF\r\n"
    "Header-color=0xFFFFFF\r\n"
    "Table-color=0xFFFFFF\r\n"
    "Even_row-bgcolor=0xEC7A00\r\n"
    "Odd_row-bgcolor=0xCE6B00\r\n"
    "Border-color=0xFFFFFF\r\n";

}  // namespace

// Besides reporting htClassic, a new component must already hold its colours. The white border is
// the component's own starting value: the cases below show that Classic does not set one.
TEST(HtmlTemplates, NewComponentCarriesClassic) {
    TMzHTMLExport e;
    EXPECT_EQ(e.HTMLTemplate(), THTMLTemplate::htClassic);
    EXPECT_EQ(Read(e), (Colours{0x993333, 0x7DEF69, 0xFF00FF, 0x00FF00, 0xFFFFFF, "Arial", 0x0000FF, 0xFFFFFF, 0xEC7A00,
                                0xFFFFFF, 0xCE6B00, 0xFFFFFF}));
    EXPECT_EQ(GetPropertyByPath(e, "HTMLTemplate"), "htClassic");
}

TEST(HtmlTemplates, EachTemplateSetsItsRecordAndReachesThePage) {
    // Values by hand from the template table; the page writes them red first.
    struct Case {
        THTMLTemplate T;
        std::string Name;
        Colours Want;
        std::string BodyRule, HeaderRule, OddRule;
    };
    // Want ends in 0, the border, because the loop sets it to 0 first and none of these templates
    // changes it. The rules hold the same colours with the bytes swapped: Murky's table font
    // 0x60E7FF is #FFE760 in the odd-row rule.
    const std::vector<Case> cases = {
        {THTMLTemplate::htBW,
         "Black&White",
         {0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x000000, "Arial", 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xF3F3F3,
          0},
         "  BODY { background: #FFFFFF; color: #000000;",
         "  .ThRows { background-color: #000000;  color: #FFFFFF;",
         "  .TrOdd  { background-color: #F3F3F3;  color: #000000;"},
        {THTMLTemplate::htColorFul,
         "ColorFul",
         {0x669933, 0xCC6600, 0xC13F92, 0xFF0000, 0xFFFFFF, "Arial", 0x3300CC, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x00F1FA,
          0},
         "  BODY { background: #339966; color: #FFFFFF;",
         "  .ThRows { background-color: #CC0033;  color: #FFFFFF;",
         "  .TrOdd  { background-color: #FAF100;  color: #000000;"},
        {THTMLTemplate::htGray,
         "Gray",
         {0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x000000, "Arial", 0x808080, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xEEEEEE,
          0},
         "  BODY { background: #FFFFFF; color: #000000;",
         "  .ThRows { background-color: #808080;  color: #FFFFFF;",
         "  .TrOdd  { background-color: #EEEEEE;  color: #000000;"},
        {THTMLTemplate::htMS_Money,
         "MS_Money",
         {0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x000000, "Arial", 0xB5C6CE, 0x000000, 0xDEE7DE, 0x000000, 0xF0FBFF,
          0},
         "  BODY { background: #FFFFFF; color: #000000;",
         "  .ThRows { background-color: #CEC6B5;  color: #000000;",
         "  .TrOdd  { background-color: #FFFBF0;  color: #000000;"},
        {THTMLTemplate::htMurky,
         "Murky",
         {0x767631, 0x60E7FF, 0x39CCCC, 0x00FFFF, 0xFFFFFF, "Arial", 0x93933A, 0xFFFFFF, 0x626227, 0x60E7FF, 0x007836,
          0},
         "  BODY { background: #317676; color: #FFFFFF;",
         "  .ThRows { background-color: #3A9393;  color: #FFFFFF;",
         "  .TrOdd  { background-color: #367800;  color: #FFE760;"},
        {THTMLTemplate::htOlive,
         "Olive",
         {0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x5F605F, "Arial", 0x90C8CF, 0x000000, 0xFFFFFF, 0x5F605F, 0xCFFFFF,
          0},
         "  BODY { background: #FFFFFF; color: #5F605F;",
         "  .ThRows { background-color: #CFC890;  color: #000000;",
         "  .TrOdd  { background-color: #FFFFCF;  color: #5F605F;"},
        {THTMLTemplate::htPlain,
         "Plain",
         {0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x000000, "Arial", 0xE68F06, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xD9FCFF,
          0},
         "  BODY { background: #FFFFFF; color: #000000;",
         "  .ThRows { background-color: #068FE6;  color: #FFFFFF;",
         "  .TrOdd  { background-color: #FFFCD9;  color: #000000;"},
        {THTMLTemplate::htSimple,
         "Simple",
         {0xFFFFFF, 0x0000FF, 0x800080, 0xFF0000, 0x804000, "Arial", 0x996633, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xCFFFFF,
          0},
         "  BODY { background: #FFFFFF; color: #004080;",
         "  .ThRows { background-color: #336699;  color: #FFFFFF;",
         "  .TrOdd  { background-color: #FFFFCF;  color: #000000;"},
        {THTMLTemplate::htClassic,
         "Classic",
         {0x993333, 0x7DEF69, 0xFF00FF, 0x00FF00, 0xFFFFFF, "Arial", 0x0000FF, 0xFFFFFF, 0xEC7A00, 0xFFFFFF, 0xCE6B00,
          0},
         "  BODY { background: #333399; color: #FFFFFF;",
         "  .ThRows { background-color: #FF0000;  color: #FFFFFF;",
         "  .TrOdd  { background-color: #006BCE;  color: #FFFFFF;"},
    };
    auto dir = TempDir("t");
    auto data = NameData({"x"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMzHTMLExport e;
        // Moving to htCustom first makes the later choice a real change. A new component is
        // already Classic, and selecting the current template restores nothing, so the Classic
        // case would otherwise keep Verdana instead of returning to Arial.
        e.SetHTMLTemplate(THTMLTemplate::htCustom);
        e.TableOptions()->SetBorderColor(0);
        e.HTMLOptions()->TextFont()->SetName("Verdana");
        e.SetHTMLTemplate(c.T);
        EXPECT_EQ(e.HTMLTemplate(), c.T);
        EXPECT_EQ(Read(e), c.Want);
        EXPECT_EQ(TemplateToStr(c.T), c.Name);
        e.SetDataset(data.get());
        e.SetFileName((dir / "t.html").string());
        ASSERT_TRUE(e.Execute());
        auto lines = FileLines(dir / "t.html");
        EXPECT_TRUE(Contains(lines, c.BodyRule));
        EXPECT_TRUE(Contains(lines, c.HeaderRule));
        EXPECT_TRUE(Contains(lines, c.OddRule));
    }
    // htCustom has a name but no record: TemplateRecord gives null for it, so a caller has to test
    // the pointer before reading through it.
    EXPECT_EQ(TemplateToStr(THTMLTemplate::htCustom), "Custom");
    EXPECT_EQ(TemplateRecord(THTMLTemplate::htCustom), nullptr);
}

TEST(HtmlTemplates, GrayKeepsBorderColourAndCustomChangesNothing) {
    TMzHTMLExport e;
    // These three values lie outside what a template sets. The size and the file name are checked
    // one by one below, since Colours does not hold them.
    e.TableOptions()->SetBorderColor(clNavy);
    e.HTMLOptions()->TextFont()->SetSize(14);
    e.HTMLOptions()->SetBackgroundFileName("bg.png");
    SetPropertyByPath(e, "HTMLTemplate", "htGray");
    EXPECT_EQ(e.TableOptions()->OddRowBgColor(), 0xEEEEEE);
    EXPECT_EQ(e.TableOptions()->HeadersRowBgColor(), 0x808080);
    EXPECT_EQ(e.TableOptions()->BorderColor(), clNavy);
    EXPECT_EQ(e.HTMLOptions()->TextFont()->Size(), 14);
    EXPECT_EQ(e.HTMLOptions()->BackgroundFileName(), "bg.png");
    Colours gray = Read(e);
    e.SetHTMLTemplate(THTMLTemplate::htCustom);
    EXPECT_EQ(Read(e), gray);
    EXPECT_EQ(e.HTMLTemplate(), THTMLTemplate::htCustom);
}

TEST(HtmlTemplates, SelectingTheCurrentTemplateAgainRestoresNothing) {
    TMzHTMLExport e;
    // Choosing the template already in force is no change, so the red odd rows stay. To get
    // Classic's 0xCE6B00 back, a caller has to move to another template first.
    e.TableOptions()->SetOddRowBgColor(clRed);
    e.SetHTMLTemplate(THTMLTemplate::htClassic);
    EXPECT_EQ(e.TableOptions()->OddRowBgColor(), clRed);
    // Stored properties restored in published order: the template comes after the colours.
    TMzHTMLExport f;
    SetPropertyByPath(f, "TableOptions.OddRowBgColor", "clRed");
    SetPropertyByPath(f, "HTMLTemplate", "htPlain");
    EXPECT_EQ(f.TableOptions()->OddRowBgColor(), 0xD9FCFF);
}

TEST(HtmlTemplates, SavedClassicFileByteForByte) {
    auto dir = TempDir("s");
    TMzHTMLExport e;
    e.SaveTemplateToFile((dir / "classic.htf").string());
    EXPECT_EQ(ReadFile(dir / "classic.htf"), ClassicFile);
}

TEST(HtmlTemplates, SaveThenLoadReproducesEveryValueButNotTheTemplate) {
    auto dir = TempDir("r");
    auto file = (dir / "mine.htf").string();
    TMzHTMLExport a;
    a.SetHTMLTemplate(THTMLTemplate::htMurky);
    a.HTMLOptions()->SetLinkColor(0x123456);
    a.HTMLOptions()->TextFont()->SetName("Times New Roman");
    a.TableOptions()->SetBorderColor(clBtnFace);  // a system colour: all eight digits
    a.SaveTemplateToFile(file);
    EXPECT_TRUE(Contains(FileLines(file), "Border-color=0x8000000F"));
    EXPECT_TRUE(Contains(FileLines(file), "Font-family=Times New Roman"));

    TMzHTMLExport b;
    // Loading replaces values but not the template's name, so b ends with a's colours and still
    // says htSimple. Starting from Simple makes the change visible: its background goes from
    // 0xFFFFFF to Murky's 0x767631.
    b.SetHTMLTemplate(THTMLTemplate::htSimple);
    b.HTMLOptions()->TextFont()->SetSize(20);
    b.LoadTemplateFromFile(file);
    EXPECT_EQ(Read(b), Read(a));
    EXPECT_EQ(b.HTMLTemplate(), THTMLTemplate::htSimple);
    EXPECT_EQ(b.HTMLOptions()->TextFont()->Size(), 20) << "the file holds no size";
}

TEST(HtmlTemplates, LoadReadsOnlyWhatIsThere) {
    auto dir = TempDir("l");
    struct Case {
        std::string File;
        Colours Want;  // from a Classic component
    };
    Colours classic{0x993333, 0x7DEF69, 0xFF00FF, 0x00FF00, 0xFFFFFF, "Arial",
                    0x0000FF, 0xFFFFFF, 0xEC7A00, 0xFFFFFF, 0xCE6B00, 0xFFFFFF};
    // Copies the Classic values before changing one field, so the cases do not affect each other.
    auto with = [&](auto change) {
        Colours c = classic;
        change(c);
        return c;
    };
    // Section and key names match in any letter case, and blanks around the name and the value are
    // dropped. Numbers may be decimal or hex with 0x or 0X: 16777215 equals 0xFFFFFF. A value that
    // is no number, such as white or a bare 0x, leaves the colour as it was, and so does a key in
    // a foreign section.
    const std::vector<Case> cases = {
        {"[Table options]\r\nBorder-color=0x0000FF\r\n", with([](Colours& c) { c.Border = clRed; })},
        {"[Table options]\r\nOdd_row-bgcolor=16777215\r\n", with([](Colours& c) { c.OddBg = 0xFFFFFF; })},
        {"[Table options]\nOdd_row-bgcolor=white\nEven_row-bgcolor=0X00FF00\n",
         with([](Colours& c) { c.TableBg = 0x00FF00; })},
        {"[html OPTIONS]\r\nfont-FAMILY = Verdana \r\nLinkColor=0x\r\n", with([](Colours& c) { c.Font = "Verdana"; })},
        {"[Other]\r\nBackground-color=0x000000\r\n", classic},
        {"", classic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        WriteFile(dir / "t.htf", c.File);
        TMzHTMLExport e;
        e.LoadTemplateFromFile((dir / "t.htf").string());
        EXPECT_EQ(Read(e), c.Want);
        EXPECT_EQ(e.HTMLTemplate(), THTMLTemplate::htClassic);
    }
    // A missing file is no error for the component: the load returns normally and the values stay.
    // A caller that wants a message has to look for the file itself.
    TMzHTMLExport e;
    EXPECT_NO_THROW(e.LoadTemplateFromFile((dir / "missing.htf").string()));
    EXPECT_EQ(Read(e), classic);
}

TEST(HtmlTemplates, SaveUpdatesAnExistingFileKeyByKey) {
    auto dir = TempDir("u");
    auto file = dir / "t.htf";
    WriteFile(file, "; my colours\r\n[Notes]\r\nauthor=me\r\n[Table options]\r\nBorder-color=0x000000\r\nextra=1\r\n");
    TMzHTMLExport e;
    e.SetHTMLTemplate(THTMLTemplate::htGray);
    e.SaveTemplateToFile(file.string());
    auto lines = FileLines(file);
    // A key that is present is replaced where it stands, missing keys go to the end of their
    // section after extra=1, and the missing [HTML options] section goes to the end of the file.
    // The border becomes 0xFFFFFF, the component's starting value, since Gray does not set one.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "; my colours", "[Notes]", "author=me", "[Table options]", "Border-color=0xFFFFFF", "extra=1",
                         "Header-bgcolor=0x808080", "Header-color=0xFFFFFF", "Table-color=0x000000",
                         "Even_row-bgcolor=0xFFFFFF", "Odd_row-bgcolor=0xEEEEEE", "[HTML options]",
                         "Background-color=0xFFFFFF", "Font-color=0x000000", "Font-family=Arial", "LinkColor=0x0000FF",
                         "VLinkColor=0x800080", "ALinkColor=0xFF0000"}));
    TMzHTMLExport f;
    f.LoadTemplateFromFile(file.string());
    EXPECT_EQ(Read(f), Read(e));
}

TEST(HtmlTemplates, SaveToAnUnwritablePlaceRaisesNamingTheFile) {
    auto dir = TempDir("w");
    // The parent directory does not exist, so the file cannot be created. An exception of another
    // type would escape the catch below and fail the test as well.
    auto file = (dir / "no-such-dir" / "t.htf").string();
    TMzHTMLExport e;
    try {
        e.SaveTemplateToFile(file);
        FAIL() << "no error";
    } catch (const EInOutError& err) {
        EXPECT_NE(err.Message().find("t.htf"), std::string::npos) << err.Message();
    }
}
