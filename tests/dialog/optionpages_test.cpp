// The format option pages: the HTML preview (colours in its pixels, clicks, templates and
// template files), the Basic and Advanced rules and what a run takes from them, the font
// samples of the Excel and Word/RTF pages, the SQL page, the number check, and runs from
// the dialog read back by a browser and by sqlite3.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "dialog_support.h"
#include "mzexport/dialog/exceloptionspage.h"
#include "mzexport/dialog/fontsample.h"
#include "mzexport/dialog/htmloptionspage.h"
#include "mzexport/dialog/numbercheck.h"
#include "mzexport/dialog/radiogroup.h"
#include "mzexport/dialog/rtfoptionspage.h"
#include "mzexport/dialog/sqloptionspage.h"
#include "mzexport/platform/errors/exceptions.h"
#include "support/readers.h"

using namespace dialogtest;
using K = TAllowedExport;

namespace {

// A shown form on the customers, as the dialog shows it (the show handler has run).
struct FormFixture : ::testing::Test {
    // Declaration order matters here. The form gets a raw pointer to the data set and works with
    // the scripted dialogs, so both stand above F and are destroyed after it. Html and Preview are
    // references to pages that F has created, so they must stay below F.
    TScriptedDialogs Dialogs;
    std::unique_ptr<TMemoryDataSet> Data = Customers();
    TfrmExport F;
    TempDir Dir;
    THTMLOptionsPage& Html = *F.HTMLOptionsPage;
    THTMLPreview& Preview = *F.HTMLOptionsPage->Preview;
    // The data set goes in before show(), so the show handler finds it in place. Waiting for
    // exposure lets the tests grab pixels and send clicks at once. The check is an EXPECT because
    // googletest's ASSERT macros return from the function and cannot be used in a constructor.
    FormFixture() {
        F.SetDataSet(Data.get());
        F.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&F));
    }
    // Shows a page (and an HTML sub-page) as the user would open it.
    void Open(K Kind, QWidget* Page, QWidget* SubPage = nullptr) {
        ChooseKind(F, Kind);
        F.Pages->setCurrentWidget(Page);
        if (SubPage) Html.pcHTML->setCurrentWidget(SubPage);
        // Handles the show, layout and paint events left by the page change, so a caller can click
        // or grab the new page straight away.
        QApplication::processEvents();
    }
    // Looks a child up by object name and by type, so a widget of the right name but another class
    // counts as missing. A miss is recorded as a failure, yet the test runs on with the null that
    // is returned.
    template <typename T = QWidget>
    T* Named(const char* Name) {
        T* w = F.findChild<T*>(QString::fromLatin1(Name));
        EXPECT_NE(w, nullptr) << Name;
        return w;
    }
};

// The colour a widget shows at a point, as TColor (red in the low byte).
TColor PixelAt(QWidget* W, QPoint P = {1, 1}) {
    // Renders the widget into an image instead of reading the screen. Blue ends up in the high
    // byte: a pixel with red 0, green 0x6B and blue 0xCE gives 0xCE6B00, the form in which the
    // tests below write their colours.
    QColor c = W->grab().toImage().pixelColor(P);
    return c.red() | c.green() << 8 | c.blue() << 16;
}

// The pixels of a widget that are clearly of one colour family.
int RedPixels(QWidget* W) {
    // Counts pixels with red above 150 and the other two channels below 90. The pale edge of
    // smoothed text is left out: halfway between red and white is about (255, 128, 128), which
    // fails on green and blue. Black fails on red, so a black frame adds nothing.
    QImage img = W->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QColor c = img.pixelColor(x, y);
            n += c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    return n;
}
// Counts pixels whose three channels are all below 90. The loops leave out the outermost row and
// column on each side, because a font sample has a black frame there that would otherwise pass for
// text.
int DarkPixels(QWidget* W) {
    QImage img = W->grab().toImage();
    int n = 0;
    for (int y = 1; y < img.height() - 1; ++y)
        for (int x = 1; x < img.width() - 1; ++x) {
            QColor c = img.pixelColor(x, y);
            n += c.red() < 90 && c.green() < 90 && c.blue() < 90;
        }
    return n;
}

// Hits the point one pixel inside the top left corner, the same one PixelAt reads by default.
void Click(QWidget* W) { QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(1, 1)); }
// A click on a check box's indicator.
void Toggle(QCheckBox* B) { QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(6, B->height() / 2)); }

using HtmlPreview = FormFixture;
using HtmlPages = FormFixture;
using FontPages = FormFixture;
using SqlPage = FormFixture;
using NumberCheck = FormFixture;
using OptionPageShots = FormFixture;

}  // namespace

// Covers the fixed make-up of the preview: which child names exist, the tags and hints they carry,
// and the order of the template list. Other tests find the elements by these names and select
// templates by position in the list, so a renamed child or a moved entry breaks them too.
TEST_F(HtmlPreview, HasEveryElementWithItsTagHintAndTheTenTemplates) {
    for (const char* n : {"BackPanel", "cbxTemplate", "btSaveTemplate", "btLoadTemplate", "pcHTML", "tsHTMLPreview",
                          "tsHTMLBasic", "tsHTMLAdvanced"})
        Named(n);
    // Names are built as prefix plus number, from ColHead1 to ColHead3 and so on up to Data12, 30
    // in total. Gaps are collected first and reported after the loop, as one failure that names
    // the first of them.
    std::vector<std::string> missing;
    for (auto [prefix, count] : {std::pair{"ColHead", 3}, {"Head", 3}, {"Row", 6}, {"OddRow", 6}, {"Data", 12}})
        for (int i = 1; i <= count; ++i)
            if (!F.findChild<QWidget*>(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i)))
                missing.push_back(prefix + std::to_string(i));
    // googletest evaluates the streamed message only when the check fails, so front() is not
    // reached while the vector is empty. The checks on Dialogs.Errors further down rely on the
    // same behaviour.
    EXPECT_TRUE(missing.empty()) << missing.front();
    for (auto [name, tag] :
         {std::pair{"lbHTMLDefaultText", 1}, {"lbHTMLLink", 11}, {"lbHTMLVLink", 12}, {"lbHTMLALink", 13}})
        EXPECT_EQ(Named<THTMLPreviewLabel>(name)->Tag(), tag) << name;
    EXPECT_EQ(Named("BackPanel")->toolTip(), "Click here for select background color");
    EXPECT_EQ(Named("ColHead1")->toolTip(), "Click here for header row color select");
    EXPECT_EQ(Named("ColHead2")->toolTip(), "Click for header row color select");
    EXPECT_EQ(Named("Row4")->toolTip(), "Click for odd row color change");
    EXPECT_EQ(Named("OddRow6")->toolTip(), "Click for even row color change");
    EXPECT_EQ(Named<QLabel>("Head2")->text(), "Name");
    QComboBox* t = Preview.cbxTemplate;
    // An ASSERT, since the lines below read entries by index up to 9.
    ASSERT_EQ(t->count(), 10);
    EXPECT_EQ(t->itemText(0), "Custom");
    EXPECT_EQ(t->itemText(1), "Black&White");
    EXPECT_EQ(t->itemText(9), "Simple");
    EXPECT_FALSE(t->isEditable());
    EXPECT_EQ(Html.pcHTML->currentWidget(), Html.tsHTMLPreview);
}

TEST_F(HtmlPreview, ANewFormPaintsClassicOddRowsInTheOddRowColour) {
    EXPECT_EQ(Preview.cbxTemplate->currentText(), "Classic");
    EXPECT_EQ(F.HTMLExp->HTMLTemplate(), THTMLTemplate::htClassic);
    Open(K::aeHTML, F.tsHTMLOptions);
    // Data rows 1 and 3 (Row panels) and rows 2 and 4 (OddRow panels), in the framework's
    // colour order.
    for (const char* odd : {"Row1", "Row3", "Row4", "Row6"}) EXPECT_EQ(PixelAt(Named(odd)), 0xCE6B00) << odd;
    // OddRow panels show the even data rows in spite of their name. Their colour is the one stored
    // as TableBgColor, while the Row panels take OddRowBgColor.
    for (const char* even : {"OddRow1", "OddRow6"}) EXPECT_EQ(PixelAt(Named(even)), 0xEC7A00) << even;
    EXPECT_EQ(PixelAt(Named("ColHead2")), RhtClassic.HeadersRowBgColor);
    EXPECT_EQ(PixelAt(Named("BackPanel"), {3, 3}), RhtClassic.BackgroundColor);
}

// Follows one click through the whole chain: the colour dialog opens preset to the stored colour,
// the answer goes into the exporter's table options, the panels that share this colour repaint,
// and the template falls back to Custom. Row5 is clicked but Row1 and Row6 are read, which shows
// that the colour belongs to the group and not to the one panel.
TEST_F(HtmlPreview, AClickOnARowAnsweredRedMakesTheColoursCustomUntilClassicIsChosenAgain) {
    Open(K::aeHTML, F.tsHTMLOptions);
    Dialogs.ColorAnswers = {clRed};
    Click(Named("Row5"));
    ASSERT_EQ(Dialogs.ColorInitials.size(), 1u);
    EXPECT_EQ(Dialogs.ColorInitials[0], RhtClassic.OddRowBgColor);
    EXPECT_EQ(F.HTMLExp->TableOptions()->OddRowBgColor(), clRed);
    EXPECT_EQ(PixelAt(Named("Row1")), clRed);
    EXPECT_EQ(PixelAt(Named("Row6")), clRed);
    EXPECT_EQ(PixelAt(Named("OddRow1")), 0xEC7A00);
    EXPECT_EQ(Preview.cbxTemplate->currentIndex(), 0);
    EXPECT_EQ(F.HTMLExp->HTMLTemplate(), THTMLTemplate::htCustom);

    // The enumerator's value doubles as the index in the list, with htCustom at 0. Choosing a
    // named template writes its colours over the present ones, so the red from the click is gone
    // afterwards.
    Preview.cbxTemplate->setCurrentIndex(static_cast<int>(THTMLTemplate::htClassic));
    EXPECT_EQ(F.HTMLExp->TableOptions()->OddRowBgColor(), 0xCE6B00);
    EXPECT_EQ(PixelAt(Named("Row1")), 0xCE6B00);
    EXPECT_EQ(F.HTMLExp->HTMLTemplate(), THTMLTemplate::htClassic);
}

// Clicks one element for each of ten colours and checks three things: the dialog was preset with
// the stored value, the answer reached that same value, and the template became Custom.
TEST_F(HtmlPreview, EveryElementEditsItsOwnColourPresetToIt) {
    Open(K::aeHTML, F.tsHTMLOptions);
    THTMLOptions* h = F.HTMLExp->HTMLOptions();
    TTableOptions* t = F.HTMLExp->TableOptions();
    struct Case {
        const char* Element;
        // A function and not a value, because the loop reads the exporter's colour both before and
        // after the click. The lambdas copy the option pointers, which stay valid as long as the
        // form's exporter does.
        std::function<TColor()> Stored;
    };
    const Case cases[] = {
        {"BackPanel", [h] { return h->BackgroundColor(); }},
        {"lbHTMLDefaultText", [h] { return h->TextFont()->Color(); }},
        {"lbHTMLLink", [h] { return h->LinkColor(); }},
        {"lbHTMLVLink", [h] { return h->VLinkColor(); }},
        {"lbHTMLALink", [h] { return h->ALinkColor(); }},
        {"ColHead3", [t] { return t->HeadersRowBgColor(); }},
        {"Head1", [t] { return t->HeadersRowFontColor(); }},
        {"Row2", [t] { return t->OddRowBgColor(); }},
        {"OddRow4", [t] { return t->TableBgColor(); }},
        {"Data12", [t] { return t->TableFontColor(); }},
    };
    // Raised before each use, so the ten cases get different colours, from 0x102031 for BackPanel
    // to 0x10203A for Data12. None can pass on a colour that an earlier case left behind.
    TColor answer = 0x102030;
    for (const Case& c : cases) {
        // Back to a named template each time. Without this the second case would start as Custom,
        // and the last check in the loop would hold even if the click had not changed the
        // template.
        Preview.cbxTemplate->setCurrentIndex(static_cast<int>(THTMLTemplate::htGray));
        TColor before = c.Stored();
        Dialogs.ColorAnswers = {++answer};
        Click(Named(c.Element));
        ASSERT_FALSE(Dialogs.ColorInitials.empty());
        // The list of presets grows through the loop, so the latest entry belongs to this click.
        EXPECT_EQ(Dialogs.ColorInitials.back(), before) << c.Element;
        EXPECT_EQ(c.Stored(), answer) << c.Element;
        EXPECT_EQ(F.HTMLExp->HTMLTemplate(), THTMLTemplate::htCustom) << c.Element;
    }
    // A cancelled dialog changes nothing.
    Preview.cbxTemplate->setCurrentIndex(static_cast<int>(THTMLTemplate::htOlive));
    // In the scripted dialogs an empty optional stands for Cancel.
    Dialogs.ColorAnswers = {std::nullopt};
    Click(Named("Row1"));
    EXPECT_EQ(t->OddRowBgColor(), RhtOlive.OddRowBgColor);
    EXPECT_EQ(Preview.cbxTemplate->currentText(), "Olive");
}

// Takes the template buttons through loading, saving, a cancelled save and a failing save. The
// dialogs' records build up over the whole test, so the indexes below count from the first load.
TEST_F(HtmlPreview, TemplateFilesAreSavedAndLoadedThroughTheirDialogs) {
    Open(K::aeHTML, F.tsHTMLOptions);
    // A file with the Gray colours, written by an exporter of its own.
    TMzHTMLExport other;
    other.SetHTMLTemplate(THTMLTemplate::htGray);
    fs::path gray = Dir.Path() / "gray.htf";
    other.SaveTemplateToFile(gray.string());

    Dialogs.FileAnswers = {gray.string()};
    Preview.btLoadTemplate->click();
    ASSERT_EQ(Dialogs.FileRequests.size(), 1u);
    EXPECT_EQ(Dialogs.FileKinds[0], "open");
    EXPECT_EQ(Dialogs.FileRequests[0].Title, "Load HTML template");
    EXPECT_EQ(Dialogs.FileRequests[0].Filter, "HTML template file (*.htf)|*.htf");
    EXPECT_EQ(Dialogs.FileRequests[0].DefaultExt, "htf");
    // The colours are now those of Gray, but the list shows Custom: loading a file brings in
    // colours and does not select the template they came from.
    EXPECT_EQ(Preview.cbxTemplate->currentText(), "Custom");
    EXPECT_EQ(F.HTMLExp->HTMLTemplate(), THTMLTemplate::htCustom);
    EXPECT_EQ(PixelAt(Named("ColHead1")), RhtGray.HeadersRowBgColor);
    EXPECT_EQ(PixelAt(Named("Row1")), RhtGray.OddRowBgColor);

    // Saving writes the current colours; a cancelled dialog writes nothing.
    Dialogs.ColorAnswers = {clLime};
    Click(Named("OddRow2"));
    fs::path saved = Dir.Path() / "mine.htf";
    // Two answers for the two clicks that follow: the first save gets a path, the second is
    // cancelled.
    Dialogs.FileAnswers = {saved.string(), std::nullopt};
    Preview.btSaveTemplate->click();
    Preview.btSaveTemplate->click();
    // Entry 0 is the earlier load, so the first save is entry 1.
    EXPECT_EQ(Dialogs.FileKinds[1], "save");
    EXPECT_EQ(Dialogs.FileRequests[1].Title, "Save as HTML template");
    EXPECT_EQ(Dialogs.FileRequests[1].Filter, "HTML template file (*.htf)|*.htf");
    // A fresh exporter reads the file, so the values checked can only have come from it. Lime is
    // the colour just clicked and the heading colour is still Gray's, which shows that the file
    // holds the edited set and not a stock template.
    TMzHTMLExport back;
    back.LoadTemplateFromFile(saved.string());
    EXPECT_EQ(back.TableOptions()->TableBgColor(), clLime);
    EXPECT_EQ(back.TableOptions()->HeadersRowBgColor(), RhtGray.HeadersRowBgColor);

    // A file that cannot be written is reported and the form goes on.
    Dialogs.FileAnswers = {(Dir.Path() / "no such dir" / "x.htf").string()};
    Preview.btSaveTemplate->click();
    // Exactly one error in the whole test, so neither the load, the good save nor the cancelled
    // one reported anything.
    EXPECT_EQ(Dialogs.Errors.size(), 1u);
}

// The preview works on any colour source: here one of its own, as the template editor has.
TEST(PreviewSource, TheWidgetPaintsAndEditsAnySource) {
    // A minimal source that keeps its colours in a map, with black for those not set. Setting a
    // colour leaves Template alone, which the checks at the end of the test depend on. The file
    // methods can be empty because the template buttons are not pressed here.
    struct TValues : IHTMLPreviewSource {
        std::map<THTMLPreviewColor, TColor> Colors;
        THTMLTemplate Template = THTMLTemplate::htCustom;
        TColor PreviewColor(THTMLPreviewColor W) const override {
            auto i = Colors.find(W);
            return i == Colors.end() ? clBlack : i->second;
        }
        void SetPreviewColor(THTMLPreviewColor W, TColor V) override { Colors[W] = V; }
        THTMLTemplate PreviewTemplate() const override { return Template; }
        void SetPreviewTemplate(THTMLTemplate V) override { Template = V; }
        void SaveTemplateFile(const std::string&) override {}
        void LoadTemplateFile(const std::string&) override {}
    } values;
    values.Colors[THTMLPreviewColor::pcOddRowBg] = clYellow;
    values.Template = THTMLTemplate::htMurky;
    // Not handed to the preview anywhere: that the object exists is enough for the colour dialog
    // to be answered from it. It has to be alive before the click below.
    TScriptedDialogs dialogs;
    // Declared after the source and the dialogs, so it is destroyed before them.
    THTMLPreview p;
    p.SetSource(&values);
    p.resize(500, 260);
    p.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    EXPECT_EQ(p.cbxTemplate->currentText(), "Murky");
    auto* row = p.findChild<THTMLPreviewPanel*>(QStringLiteral("Row3"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(PixelAt(row), clYellow);
    dialogs.ColorAnswers = {clBlue};
    Click(p.findChild<QWidget*>(QStringLiteral("Head2")));
    EXPECT_EQ(values.Colors[THTMLPreviewColor::pcHeadersRowFont], clBlue);
    // The source does not change its own template when a colour is set, so the step from Murky to
    // Custom is made by the preview, through SetPreviewTemplate.
    EXPECT_EQ(values.Template, THTMLTemplate::htCustom);
    EXPECT_EQ(p.cbxTemplate->currentIndex(), 0);
    p.SetSource(nullptr);
}

// Works the pages as a user does and checks which edits become enabled. Button 0 of the style
// sheet group stands for the internal sheet and button 1 for an external file, so the file edit
// and its browse button are enabled for button 1.
TEST_F(HtmlPages, BasicAndAdvancedControlsFollowTheirRules) {
    Open(K::aeHTML, F.tsHTMLOptions, Html.tsHTMLBasic);
    EXPECT_FALSE(Html.edHTMLCSS->isEnabled());
    EXPECT_FALSE(Html.btHTMLCSS->isEnabled());
    EXPECT_EQ(Html.rgHTMLCSS->title(), "Cascade Style Sheets using");
    Html.rgHTMLCSS->Button(1)->click();
    EXPECT_TRUE(Html.edHTMLCSS->isEnabled());
    EXPECT_TRUE(Html.btHTMLCSS->isEnabled());
    Dialogs.FileAnswers = {std::string("/styles/site.css")};
    Html.btHTMLCSS->click();
    EXPECT_EQ(Html.edHTMLCSS->text(), "/styles/site.css");
    EXPECT_EQ(Dialogs.FileRequests.back().Filter, "Style sheets files (*.css)|*.css|All F\\files (*.*)|*.*");
    Html.rgHTMLCSS->Button(0)->click();
    EXPECT_FALSE(Html.edHTMLCSS->isEnabled());

    Open(K::aeHTML, F.tsHTMLOptions, Html.tsHTMLAdvanced);
    EXPECT_GT(Html.HTMLDefaultFont->count(), 0) << "the screen's font names";
    EXPECT_TRUE(Html.HTMLDefaultFont->isEditable());
    EXPECT_EQ(Html.HTMLDefaultFont->currentText(), "");
    // The second click is answered with Cancel, so the path from the first one has to stay in the
    // edit.
    Dialogs.FileAnswers = {std::string("/pictures/back.gif"), std::nullopt};
    Html.btHTMLBackGround->click();
    Html.btHTMLBackGround->click();
    EXPECT_EQ(Html.edHTMLBackGround->text(), "/pictures/back.gif");
    EXPECT_EQ(Dialogs.FileRequests.back().Filter,
              "All (*.gif;*.jpg;*.jpeg;*.bmp)|*.gif;*.jpg;*.jpeg;*.bmp;|CompuServe GIF Image (*.gif)|*.gif|"
              "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp");
    EXPECT_FALSE(Html.seHTMLMaxRecords->isEnabled());
    Toggle(Html.cbHTMLMaxRecords);
    EXPECT_TRUE(Html.seHTMLMaxRecords->isEnabled());
    Toggle(Html.cbHTMLMaxRecords);
    EXPECT_FALSE(Html.seHTMLMaxRecords->isEnabled());
    // The numbers come from the exporter when the form is shown.
    EXPECT_EQ(Html.seHTMLTableCellPadding->text(), "4");
    EXPECT_EQ(Html.seHTMLTableCellSpacing->text(), "1");
    EXPECT_EQ(Html.seHTMLTableBorder->text(), "1");
    EXPECT_EQ(Html.seHTMLMaxRecords->text(), "0");
}

// Calls the copying step directly, without a run, and does so twice to show what is replaced, what
// is kept and what is added to.
TEST_F(HtmlPages, PreparingARunCopiesThePagesInOrder) {
    THTMLOptionsPage& h = Html;
    TMzHTMLExport& E = *F.HTMLExp;
    // With the internal style sheet chosen the file name edit is not copied, so this name must
    // survive the first call. After the switch to the external sheet, the second call replaces it
    // with site.css.
    E.SetCSSFileName("kept.css");
    h.edHTMLTitle->setText("Orders");
    h.HTMLDefaultFont->setEditText("Courier");
    h.edHTMLBodyAdvanced->setText("leftmargin=0");
    h.edHTMLBackGround->setText("back.gif");
    h.seHTMLTableCellPadding->setText("7");
    h.seHTMLTableCellSpacing->setText("x");  // not a number: kept
    h.seHTMLTableBorder->setText("0");
    h.edHTMLTableAdvanced->setText("width=100%");
    h.PrepareHTMLExport();
    EXPECT_EQ(E.Title(), "Orders");
    EXPECT_EQ(E.UsingCSS(), TUsingCSS::usInternal);
    EXPECT_EQ(E.CSSFileName(), "kept.css");
    EXPECT_EQ(E.HTMLOptions()->TextFont()->Name(), "Courier");
    EXPECT_EQ(E.HTMLOptions()->BackgroundFileName(), "back.gif");
    EXPECT_EQ(E.TableOptions()->CellPadding(), 7);
    // The value from before the call: the text "x" was skipped, while the edits on either side of
    // it, 7 and 0, were taken.
    EXPECT_EQ(E.TableOptions()->CellSpacing(), 1);
    EXPECT_EQ(E.TableOptions()->Border(), 0);
    h.rgHTMLCSS->Button(1)->click();
    h.edHTMLCSS->setText("site.css");
    h.HTMLDefaultFont->setEditText("");  // keeps the font name
    h.PrepareHTMLExport();
    EXPECT_EQ(E.UsingCSS(), TUsingCSS::usExternal);
    EXPECT_EQ(E.CSSFileName(), "site.css");
    EXPECT_EQ(E.HTMLOptions()->TextFont()->Name(), "Courier");
    // One line per run in each attribute list.
    EXPECT_EQ(E.HTMLOptions()->AdvancedAttributes()->Count(), 2);
    // The attribute lists are added to and not replaced, so two calls leave two lines even though
    // the text did not change in between.
    EXPECT_EQ(E.TableOptions()->AdvancedAttributes()->Count(), 2);
    EXPECT_EQ(E.TableOptions()->AdvancedAttributes()->Strings(1), "width=100%");
}

// Of the four cases only a checked box with a number above zero gives a limit. With "5x" the text
// is not a number, so the 0 set at the start of the case stays.
TEST_F(HtmlPages, MultiFileExportUsesTheMaximumOnlyWhenChecked) {
    struct Case {
        bool Checked;
        const char* Maximum;
        int Expected;
    };
    for (Case c : {Case{true, "50", 50}, Case{false, "50", 0}, Case{true, "0", 0}, Case{true, "5x", 0}}) {
        // Clears the 50 of the first case. Left in place, it would look in the second case as if
        // the unchecked box had been ignored.
        F.HTMLExp->SetMaxRecords(0);
        Html.cbHTMLMaxRecords->setChecked(c.Checked);
        // setChecked does not emit clicked in Qt, so the handler that a real click would start is
        // called by hand.
        Html.cbHTMLMaxRecordsClick();
        Html.seHTMLMaxRecords->setText(QString::fromLatin1(c.Maximum));
        Html.PrepareHTMLExport();
        EXPECT_EQ(F.HTMLExp->MaxRecords(), c.Expected) << c.Checked << " " << c.Maximum;
    }
}

// A colour click and a template choice both refresh the preview. The title sits on another
// sub-page, and text typed there must not be reset from the exporter by that refresh.
TEST_F(HtmlPages, ATypedTitleSurvivesColourAndTemplateChoices) {
    Open(K::aeHTML, F.tsHTMLOptions, Html.tsHTMLBasic);
    Html.edHTMLTitle->setText("My orders");
    Html.pcHTML->setCurrentWidget(Html.tsHTMLPreview);
    Dialogs.ColorAnswers = {clRed};
    Click(Named("BackPanel"));
    Preview.cbxTemplate->setCurrentIndex(3);
    EXPECT_EQ(Html.edHTMLTitle->text(), "My orders");
}

// The same adding up as in the direct calls above, seen through the start button: each run
// prepares the exporter again, so the second run appends a second line. The form stays usable
// between the two.
TEST_F(HtmlPages, TwoRunsLeaveTwoLinesInEachAttributeList) {
    Open(K::aeHTML, F.tsHTMLOptions, Html.tsHTMLAdvanced);
    F.SetFileName((Dir.Path() / "two.html").string());
    F.btIncludeAllClick();
    Html.edHTMLBodyAdvanced->setText("topmargin=0");
    F.btStartExportClick();
    F.btStartExportClick();
    EXPECT_TRUE(Dialogs.Errors.empty()) << Dialogs.Errors.front();
    EXPECT_EQ(F.HTMLExp->HTMLOptions()->AdvancedAttributes()->Count(), 2);
    EXPECT_EQ(F.HTMLExp->TableOptions()->AdvancedAttributes()->Count(), 2);
    EXPECT_EQ(F.HTMLExp->HTMLOptions()->AdvancedAttributes()->Strings(1), "topmargin=0");
}

// The message starts with the text itself, so "4a" gives "4a is not a valid integer value" and an
// empty edit gives a message that begins with the space before "is". 99999999999 is made of digits
// but lies above 2147483647, the largest 32-bit integer. Among the accepted texts, $1F is
// hexadecimal for 31.
TEST_F(NumberCheck, RefusesWhatStrToIntRefusesWithTheTextInTheMessage) {
    QLineEdit* e = Html.seHTMLTableCellPadding;
    for (const char* bad : {"4a", "", " ", "1.5", "99999999999"}) {
        e->setText(QString::fromLatin1(bad));
        try {
            CheckText(e);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const EConvertError& x) {
            EXPECT_EQ(std::string(x.what()), std::string(bad) + " is not a valid integer value");
        }
    }
    for (const char* good : {"4", "-12", "$1F", "0"}) {
        e->setText(QString::fromLatin1(good));
        EXPECT_NO_THROW(CheckText(e)) << good;
    }
    // CheckText takes objects of other kinds as well and lets them pass without a check.
    EXPECT_NO_THROW(CheckText(Html.edHTMLTitle->parent()));  // not an edit
}

// Checks that the number check is wired to the loss of focus of five edits. Each case names the
// page to open, the edit to leave and a neighbour on the same page that can take the focus.
TEST_F(NumberCheck, LeavingAnyNumberEditReportsABadText) {
    F.activateWindow();
    // Qt gives widgets the keyboard focus only in the active window. Without this wait setFocus
    // would send no focus events and no check would run.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&F));
    struct Case {
        K Kind;
        QWidget* Page;
        QWidget* SubPage;
        QLineEdit* Edit;
        QWidget* Next;
    };
    TSQLOptionsPage* sql = F.SQLOptionsPage;
    const Case cases[] = {
        {K::aeHTML, F.tsHTMLOptions, Html.tsHTMLAdvanced, Html.seHTMLTableCellPadding, Html.edHTMLTableAdvanced},
        {K::aeHTML, F.tsHTMLOptions, Html.tsHTMLAdvanced, Html.seHTMLTableCellSpacing, Html.edHTMLTableAdvanced},
        {K::aeHTML, F.tsHTMLOptions, Html.tsHTMLAdvanced, Html.seHTMLTableBorder, Html.edHTMLTableAdvanced},
        {K::aeHTML, F.tsHTMLOptions, Html.tsHTMLAdvanced, Html.seHTMLMaxRecords, Html.edHTMLTableAdvanced},
        {K::aeSQL, F.tsSQLOptions, nullptr, sql->seSQLCommitRecCount, sql->edSQLNullStr},
    };
    for (const Case& c : cases) {
        Open(c.Kind, c.Page, c.SubPage);
        // The record limit and the commit count are disabled until their boxes are checked, and a
        // disabled edit cannot take the focus.
        c.Edit->setEnabled(true);
        for (const char* text : {"4a", ""}) {
            Dialogs.Errors.clear();
            c.Edit->setFocus();
            c.Edit->setText(QString::fromLatin1(text));
            c.Next->setFocus();
            QApplication::processEvents();
            // Exactly one report per departure: none would mean the check is not connected, two
            // that it ran twice.
            ASSERT_EQ(Dialogs.Errors.size(), 1u) << c.Edit->objectName().toStdString() << " '" << text << "'";
            EXPECT_EQ(Dialogs.Errors[0], std::string(text) + " is not a valid integer value");
        }
        // The counterpart: a good number is left in the same way and reports nothing, so it is the
        // text and not the change of focus that causes the error.
        Dialogs.Errors.clear();
        c.Edit->setFocus();
        c.Edit->setText(QStringLiteral("12"));
        c.Next->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(Dialogs.Errors.empty());
    }
}

// Compares three things after a font choice: the stored font, the Excel colour derived from it and
// the pixels of the sample. The two samples differ on purpose here: the header sample shows the
// chosen colour, the default sample is drawn black whatever its font holds.
TEST_F(FontPages, ARedRowHeaderFontIsRedInExcelAndInItsSampleWhileTheDefaultSampleStaysBlack) {
    Open(K::aeExcel, F.tsExcelOptions);
    TExcelOptionsPage& x = *F.ExcelOptionsPage;
    EXPECT_EQ(x.edExcelPageFooter->text(), "Page &P of &N");
    EXPECT_EQ(x.edExcelPageHeader->text(), "");
    TExcelOptions* o = F.ExcelExp->ExcelOptions();
    auto red = [](TFont& f) {
        f.SetColor(clRed);
        f.SetSize(14);
    };
    // One answer for the button and one for the double click, used in that order. Each changes the
    // font it is given, as a user would in the dialog.
    Dialogs.FontAnswers = {red, red};
    x.btExcelHFontSelect->click();
    EXPECT_EQ(o->RowHeaderFontColor(), TExcelColor::eclRed);
    EXPECT_EQ(o->RowHeaderFont()->Size(), 14);
    EXPECT_GT(RedPixels(x.pbxExcelHeaderFont), 20);
    QTest::mouseDClick(x.pbxExcelDefaultFont, Qt::LeftButton);
    EXPECT_EQ(o->DefaultFont()->Color(), clRed);
    // The font's colour is red by now, so a sample that used it would show red pixels. The dark
    // count on the next line rules out an empty box.
    EXPECT_EQ(RedPixels(x.pbxExcelDefaultFont), 0);
    EXPECT_GT(DarkPixels(x.pbxExcelDefaultFont), 20);
    // A colour Excel cannot show is painted black and leaves the Excel colour default.
    Dialogs.FontAnswers = {[](TFont& f) { f.SetColor(0x3050D0); }, nullptr};
    x.btExcelHFontSelect->click();
    EXPECT_EQ(o->RowHeaderFontColor(), TExcelColor::eclDefault);
    // 0x3050D0 is red 208, green 80 and blue 48, which RedPixels would count. Zero therefore means
    // that the sample was painted in another colour, not that the test overlooked it.
    EXPECT_EQ(RedPixels(x.pbxExcelHeaderFont), 0);
    // A cancelled choice changes nothing.
    x.btExcelHFontSelect->click();
    // This click used up the null answer, which stands for Cancel, so the font keeps the colour of
    // the choice before it.
    EXPECT_EQ(o->RowHeaderFont()->Color(), 0x3050D0);
    x.edExcelPageHeader->setText("Orders");
    x.edExcelPageFooter->setText("");
    // An empty footer is copied like any other text and replaces "Page &P of &N", unlike the empty
    // font name on the HTML page and the empty terminator on the SQL page, which keep the old
    // value.
    F.ExcelOptionsPage->PrepareExcelExport();
    EXPECT_EQ(o->PageHeader(), "Orders");
    EXPECT_EQ(o->PageFooter(), "");
}

TEST_F(FontPages, TheSampleIsCentredByWholePixelsInsideABlackFrame) {
    Open(K::aeRTF, F.tsRTFOptions);
    TRTFOptionsPage& r = *F.RTFOptionsPage;
    TFontSampleBox* box = r.pbxRTFHeaderFont;
    QImage img = box->grab().toImage();
    const int w = img.width(), h = img.height();
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(w - 1, h - 1), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::white));
    // The ink of the text is spread evenly around the middle.
    int left = w, right = -1;
    // Finds the leftmost and rightmost dark columns inside the frame. The comma puts both updates
    // under the one condition. With no ink at all left stays at w and right at -1, so the ASSERT
    // below fails instead of measuring nothing.
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
            if (img.pixelColor(x, y).lightness() < 128) left = std::min(left, x), right = std::max(right, x);
    ASSERT_LT(left, right);
    // Allows three pixels, since glyphs have uneven side margins and the halves are rounded down.
    // In a box 200 wide with ink from 60 to 143 the middle is 101, one off 100.
    EXPECT_LE(std::abs((left + right) / 2 - w / 2), 3);
    // Both RTF fonts are chosen in the font dialog, by button or double click.
    Dialogs.FontAnswers = {[](TFont& f) { f.SetName("Courier"); },
                           [](TFont& f) { f.SetStyle(TFontStyles{TFontStyle::fsBold}); }};
    // The button takes the first answer and the double click the second, so Courier belongs to the
    // default font and bold to the header font.
    r.btRTFDFontSelect->click();
    QTest::mouseDClick(r.pbxRTFHeaderFont, Qt::LeftButton);
    EXPECT_EQ(F.RTFExp->RTFOptions()->DefaultFont()->Name(), "Courier");
    EXPECT_TRUE(F.RTFExp->RTFOptions()->HeaderFont()->Style().Contains(TFontStyle::fsBold));
    EXPECT_EQ(Dialogs.FontInitials.size(), 2u);
}

// The commit statement edit hangs on two boxes, the commit count on one. After both boxes are
// checked, clearing cbSQLUseCommit disables the count but leaves the statement enabled; it is
// disabled once cbSQLCommitAfter is cleared too.
TEST_F(SqlPage, ShowsTheExporterAndEnablesByItsBoxes) {
    TSQLOptionsPage& s = *F.SQLOptionsPage;
    EXPECT_EQ(s.edSQLNullStr->text(), "NULL");
    EXPECT_EQ(s.edSQLStatementTerm->text(), ";");
    EXPECT_EQ(s.edSQLStatementTerm->maxLength(), 1);
    EXPECT_EQ(s.seSQLCommitRecCount->text(), "0");
    EXPECT_EQ(s.edSQLCommitStatement->text(), "COMMIT WORK;");
    EXPECT_EQ(s.cbSQLCreateTable->text(), "Add \"CreateTable\" statement");
    // The casts give the braced list a single element type, which the range loop needs; QLineEdit
    // pointers alone would not fit QWidget* here if another class joined them.
    for (QWidget* w : {static_cast<QWidget*>(s.edSQLTableName), static_cast<QWidget*>(s.seSQLCommitRecCount),
                       static_cast<QWidget*>(s.edSQLCommitStatement)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    Open(K::aeSQL, F.tsSQLOptions);
    Toggle(s.cbSQLCreateTable);
    EXPECT_TRUE(s.edSQLTableName->isEnabled());
    Toggle(s.cbSQLUseCommit);
    EXPECT_TRUE(s.seSQLCommitRecCount->isEnabled());
    EXPECT_TRUE(s.edSQLCommitStatement->isEnabled());
    Toggle(s.cbSQLCommitAfter);
    Toggle(s.cbSQLUseCommit);
    EXPECT_FALSE(s.seSQLCommitRecCount->isEnabled());
    EXPECT_TRUE(s.edSQLCommitStatement->isEnabled()) << "commit after script still checked";
    Toggle(s.cbSQLCommitAfter);
    EXPECT_FALSE(s.edSQLCommitStatement->isEnabled());
}

TEST_F(SqlPage, AnEmptyTerminatorKeepsTheExportersAndABadCountKeepsItsCount) {
    TSQLOptionsPage& s = *F.SQLOptionsPage;
    s.edSQLStatementTerm->setText("");
    s.seSQLCommitRecCount->setText("ten");
    // Set on the exporter after the form was shown, so the 7 appears nowhere on the page. Finding
    // it after the call proves that the unreadable "ten" left the exporter's count alone.
    F.SQLExp->SetCommitRecCount(7);
    s.PrepareSQLExport();
    EXPECT_EQ(F.SQLExp->StatementTerm(), ';');
    EXPECT_EQ(F.SQLExp->CommitRecCount(), 7);
    s.edSQLStatementTerm->setText("#");
    s.seSQLCommitRecCount->setText("3");
    s.PrepareSQLExport();
    EXPECT_EQ(F.SQLExp->StatementTerm(), '#');
    EXPECT_EQ(F.SQLExp->CommitRecCount(), 3);
}

// ---- runs from the dialog, read back by the real readers ------------------------------------------------

namespace {

using Runs = TDialogFixture;

// The rows of the page's data table as headless Chromium renders them: first cell's
// class, computed background, computed text colour.
struct RenderedRow {
    std::string Class, Background, Color;
};
// Reads lines of tab-separated fields from the script, either "row" with class, background and
// colour or "title" with the text. Shorter lines are skipped. Title is written only when such a
// line comes, so the caller's string stays as it was otherwise.
std::vector<RenderedRow> RenderRows(const fs::path& Page, std::string& Title) {
    auto run = mztest::Python({MZ_SOURCE_DIR "/tests/html/render.py", "file://" + Page.string()},
                              mztest::RunOptions().WithTimeout(std::chrono::seconds(120)));
    std::vector<RenderedRow> rows;
    if (run.Status != 0) {
        ADD_FAILURE() << "render.py failed with status " << run.Status
                      << (run.Status == 2 ? " (headless Chromium is needed: Debian package chromium)" : "") << ": "
                      << run.Err;
        // An empty result, so the caller's check on the number of rows stops the test there.
        return rows;
    }
    std::istringstream in(run.Out);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::stringstream ls(line);
        for (std::string x; std::getline(ls, x, '\t');) f.push_back(x);
        if (f.size() >= 4 && f[0] == "row") rows.push_back({f[1], f[2], f[3]});
        if (f.size() >= 2 && f[0] == "title") Title = f[1];
    }
    return rows;
}

}  // namespace

// The order of the steps matters: loading the template replaces the colours, so the click on Row2
// has to come after it for its red to last. The title is typed before both and must still be in
// the page at the end.
TEST_F(Runs, AnHtmlPageTakesTheLoadedTemplateTheClickedColourAndTheTypedTitle) {
    TMzHTMLExport gray;
    gray.SetHTMLTemplate(THTMLTemplate::htGray);
    fs::path htf = Dir.Path() / "gray.htf";
    gray.SaveTemplateToFile(htf.string());
    fs::path page = Dir.Path() / "people.html";
    Dialog.SetFileName(page.string());
    Dialog.SetShowFile(false);
    Run([&](TfrmExport& f) {
        ChooseKind(f, K::aeHTML);
        f.btIncludeAllClick();
        THTMLOptionsPage& h = *f.HTMLOptionsPage;
        f.Pages->setCurrentWidget(f.tsHTMLOptions);
        h.pcHTML->setCurrentWidget(h.tsHTMLBasic);
        h.edHTMLTitle->setText("People");
        h.pcHTML->setCurrentWidget(h.tsHTMLPreview);
        Dialogs.FileAnswers = {htf.string()};
        h.Preview->btLoadTemplate->click();
        Dialogs.ColorAnswers = {clRed};
        Click(f.findChild<QWidget*>(QStringLiteral("Row2")));
        f.btStartExportClick();
    });
    EXPECT_TRUE(Dialogs.Errors.empty()) << Dialogs.Errors.front();
    ASSERT_TRUE(fs::exists(page));
    std::string title;
    auto rows = RenderRows(page, title);
    ASSERT_EQ(rows.size(), 4u) << "caption row and three records";
    EXPECT_EQ(title, "People");
    EXPECT_EQ(rows[0].Background, "rgb(128, 128, 128)") << "Gray's heading row";
    EXPECT_EQ(rows[0].Color, "rgb(255, 255, 255)");
    // Records 1 and 3 are odd and take the clicked red; record 2 lies between them in the table
    // colour, white in the loaded template.
    EXPECT_EQ(rows[1].Background, "rgb(255, 0, 0)") << "the first data row in the clicked odd-row colour";
    EXPECT_EQ(rows[2].Background, "rgb(255, 255, 255)") << "Gray's table colour";
    EXPECT_EQ(rows[3].Background, "rgb(255, 0, 0)");
}

TEST_F(Runs, AnSqlScriptWithCreateTableCommitsAndANullTextLoadsIntoSqlite) {
    auto data = std::make_unique<TMemoryDataSet>();
    data->AddFieldDef("Id", TFieldType::ftInteger);
    data->AddFieldDef("Name", TFieldType::ftString, 20);
    // Five records with a null name in the third, so the script has to write a null among ordinary
    // texts, and five is not a multiple of the commit count of 2.
    for (int i = 1; i <= 5; ++i)
        data->AppendRecord({std::int64_t{i}, i == 3 ? TMemValue{} : TMemValue{"N" + std::to_string(i)}});
    data->Open();
    // The dialog gets a raw pointer, so data has to stay alive until the run is over.
    Dialog.SetDataset(data.get());
    fs::path script = Dir.Path() / "people.sql";
    Dialog.SetFileName(script.string());
    Dialog.SetShowFile(false);
    Run([&](TfrmExport& f) {
        ChooseKind(f, K::aeSQL);
        f.btIncludeAllClick();
        TSQLOptionsPage& s = *f.SQLOptionsPage;
        f.Pages->setCurrentWidget(f.tsSQLOptions);
        Toggle(s.cbSQLCreateTable);
        s.edSQLTableName->setText("people");
        Toggle(s.cbSQLUseCommit);
        s.seSQLCommitRecCount->setText("2");
        Toggle(s.cbSQLCommitAfter);
        // sqlite3 commits only a transaction it was told to begin.
        s.edSQLCommitStatement->setText("COMMIT; BEGIN;");
        s.edSQLNullStr->setText("NULL");
        f.btStartExportClick();
    });
    EXPECT_TRUE(Dialogs.Errors.empty()) << Dialogs.Errors.front();
    std::string text = ReadFile(script);
    EXPECT_NE(text.find("CREATE TABLE"), std::string::npos) << text;
    // Commits after records 2 and 4 and after the script.
    std::size_t commits = 0;
    // With five records and a count of 2 the commits fall after 2, after 4 and at the end, which
    // makes three. The search moves on by one character after each hit, enough because the phrase
    // cannot overlap itself.
    for (std::size_t p = text.find("COMMIT; BEGIN;"); p != std::string::npos; p = text.find("COMMIT; BEGIN;", p + 1))
        ++commits;
    EXPECT_EQ(commits, 3u) << text;
    ASSERT_TRUE(mztest::HaveProgram("sqlite3")) << "sqlite3 (Debian package sqlite3) is needed to load the script";
    fs::path db = Dir.Path() / "people.db";
    // The script's own transaction statements are what sqlite3 runs.
    auto load = mztest::Run({"sqlite3", "-bail", db.string()},
                            mztest::RunOptions().WithInput("BEGIN;\n" + text + "COMMIT;\n").Merged());
    // The added BEGIN gives the first COMMIT of the script a transaction to end, and the added
    // COMMIT ends the one opened by the last "COMMIT; BEGIN;". With -bail sqlite3 stops at the
    // first failing statement, which shows in the status.
    ASSERT_EQ(load.Status, 0) << load.Out << "\n" << text;
    // coalesce prints "<null>" for a real null. Had the script stored the word NULL as text, the
    // third line would read "3|NULL".
    auto q = mztest::Run({"sqlite3", db.string(), "SELECT Id, coalesce(Name, '<null>') FROM people ORDER BY Id"});
    EXPECT_EQ(q.Out, "1|N1\n2|N2\n3|<null>\n4|N4\n5|N5\n");
}

// ---- pictures for review -----------------------------------------------------------------------------------

TEST_F(OptionPageShots, EveryOptionPageAndHtmlSubPage) {
    // Under the build directory and not in the fixture's temporary one, so the pictures remain
    // after the test.
    const fs::path dir = fs::path(MZ_BINARY_DIR) / "screenshots" / "dialog";
    fs::create_directories(dir);
    F.resize(640, 480);
    F.btIncludeAllClick();
    // Pending events are handled first, so the picture shows the page just opened with its final
    // layout.
    auto shoot = [&](const char* name) {
        QApplication::processEvents();
        QImage img = F.grab().toImage();
        EXPECT_TRUE(img.save(QString::fromStdString((dir / (std::string(name) + ".png")).string()), "PNG")) << name;
    };
    Open(K::aeHTML, F.tsHTMLOptions, Html.tsHTMLPreview);
    shoot("dialog-html-preview");
    Html.rgHTMLCSS->Button(1)->click();
    Html.edHTMLCSS->setText("/var/www/site.css");
    Html.edHTMLTitle->setText("Customers");
    Open(K::aeHTML, F.tsHTMLOptions, Html.tsHTMLBasic);
    shoot("dialog-html-basic");
    // click() runs the box's handler as well, which enables the edit next to it; setChecked alone
    // would not.
    Html.cbHTMLMaxRecords->click();
    Html.seHTMLMaxRecords->setText("50");
    Open(K::aeHTML, F.tsHTMLOptions, Html.tsHTMLAdvanced);
    shoot("dialog-html-advanced");
    Open(K::aeExcel, F.tsExcelOptions);
    shoot("dialog-excel-options");
    Open(K::aeRTF, F.tsRTFOptions);
    shoot("dialog-rtf-options");
    Open(K::aeSQL, F.tsSQLOptions);
    shoot("dialog-sql-options");
    for (const char* n : {"dialog-html-preview", "dialog-html-basic", "dialog-html-advanced", "dialog-excel-options",
                          "dialog-rtf-options", "dialog-sql-options"})
        EXPECT_TRUE(fs::exists(dir / (std::string(n) + ".png"))) << n;
}

// ---- Qt's font dialog offers the font's colour ---------------------------------------------------------

namespace {

// Runs Action on the font dialog once it is shown; it fails the test when none comes.
void WhenFontDialogShown(std::function<void(QDialog&)> Action) {
    // Has to be called before the dialog is opened: PickFont does not return until the dialog
    // closes, and the timer ticks inside the dialog's own event loop. A check every 10 ms for up
    // to 1000 tries gives about ten seconds.
    auto* timer = new QTimer;
    timer->setInterval(10);
    int tries = 0;
    // The lambda counts in its own copy of tries, which is why it is mutable; a reference would
    // point to a local that is gone once the function returns.
    QObject::connect(timer, &QTimer::timeout, [timer, Action, tries]() mutable {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Returns and waits for the next tick while the dialog is not there. Once it is, the left
        // side is false and the count is left alone. On the thousandth miss the condition fails
        // too and the code goes on to report the failure.
        if ((!d || !d->isVisible() || d->objectName() != QLatin1String("FontDialog")) && ++tries < 1000) return;
        timer->stop();
        // Stopped before Action runs, so no further tick can start it again. The deletion is
        // deferred because this lambda belongs to the timer's connection and is still running.
        timer->deleteLater();
        if (!d || d->objectName() != QLatin1String("FontDialog")) {
            ADD_FAILURE() << "no font dialog";
            return;
        }
        Action(*d);
    });
    timer->start();
}

}  // namespace

// Uses the real Qt dialog instead of the scripted one, once with OK and once with Cancel. The
// lambdas capture locals by reference, which works because they run while PickFont is still on the
// stack.
TEST(QtFontDialog, TheColourListPresetsTheFontsColourAndStoresTheChoice) {
    TQtCommonDialogs dialogs;
    TFont font;
    font.SetName("DejaVu Sans");
    font.SetColor(clBlue);
    std::vector<std::string> shown;
    WhenFontDialogShown([&](QDialog& d) {
        auto* colors = d.findChild<QComboBox*>(QStringLiteral("cbxFontColor"));
        ASSERT_NE(colors, nullptr);
        shown.push_back(colors->currentText().toStdString());
        colors->setCurrentIndex(colors->findText(QStringLiteral("Red")));
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(dialogs.PickFont(nullptr, font));
    EXPECT_EQ(font.Color(), clRed);
    EXPECT_EQ(font.Name(), "DejaVu Sans");

    // A colour outside the list is offered as it is, and Cancel keeps everything.
    font.SetColor(0x3050D0);
    WhenFontDialogShown([&](QDialog& d) {
        shown.push_back(d.findChild<QComboBox*>(QStringLiteral("cbxFontColor"))->currentText().toStdString());
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(dialogs.PickFont(nullptr, font));
    EXPECT_EQ(font.Color(), 0x3050D0);
    // One entry per dialog, read before anything was changed in it: the blue font is found in the
    // list by name, while 0x3050D0 has no name there and shows as Custom.
    EXPECT_EQ(shown, (std::vector<std::string>{"Blue", "Custom"}));
}
