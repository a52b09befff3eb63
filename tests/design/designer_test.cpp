// The designer program's window, offscreen: placing components, setting properties
// through the inspector with the registered editors, saving and loading form files
// (identical bytes on a second save), and the saved form run by mzexport --form giving
// the same file as the same settings on the command line. Writes the screenshots of
// the designer and of the two editors into the build tree.
#include "design_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "designerwindow.h"
#include "fieldseditdlg.h"
#include "htmltemplateeditdlg.h"
#include "inspector.h"
#include "mzexport/data/sqlitedataset.h"
#include "mzexport/html/htmlexport.h"
#include "mzexport/platform/formatting/formatsettings.h"
#include "mzexport/text/asciiexport.h"
#include "support/files.h"
#include "support/run.h"

using namespace designtest;
using mzdesigner::TDesignerWindow;

namespace {

// Drives the designer window as a user would and checks the result in the components, the saved
// form file and the exported output. TDesigned builds a form with one data set and one CSV export,
// which the save-and-run test and the screenshot test start from; the other tests place their own
// components. Edits go through the inspector and apply to the selected component, so the order of
// placing, selecting and setting matters throughout. Scripted dialogs supply file and colour
// answers and collect the error messages.
fs::path ShotDir() {
    fs::path d = fs::path(MZ_BINARY_DIR) / "screenshots";
    fs::create_directories(d);
    return d;
}

// Sizes the widget to its contents and lets pending layout events run before grabbing it, so the
// picture shows the final layout. A failed save is a non-fatal failure, and the test goes on.
void Shot(QWidget& W, const std::string& Name) {
    W.adjustSize();
    QApplication::processEvents();
    EXPECT_TRUE(W.grab().save(QString::fromStdString((ShotDir() / Name).string()))) << Name;
}

// Places a data set on the sample database and a CSV export on it, through the palette
// and the inspector as a user does.
struct TDesigned {
    // Declared before the window, so it is constructed first and destroyed last, and the scripted
    // answers are there for the window's whole life.
    TScriptedDialogs Dialogs;
    TDesignerWindow Window;
    TComponent* Data = nullptr;
    TComponent* Csv = nullptr;
    fs::path Dir = mztest::TestDir();

    // The ASSERT macros return from this function only, so a caller has to check HasFatalFailure()
    // before it uses Data or Csv. The data set is placed and named first, because the export's
    // Dataset list is expected to offer it by that name.
    void Build() {
        // The form names this copy without a folder, and the test that saves the form puts it in
        // the same folder.
        fs::copy_file(SampleDb, Dir / "shop.sqlite", fs::copy_options::overwrite_existing);
        auto* page = Window.Palette->findChild<QToolBar*>("Page:Data Access");
        ASSERT_TRUE(page);
        // Triggering the palette action leaves the new component selected, which is how Data is
        // obtained on the next line.
        page->findChild<QAction*>("TSQLiteDataSet")->trigger();
        Data = Window.Selected();
        ASSERT_TRUE(Data);
        mzdesigner::TInspector& in = *Window.Inspector;
        ASSERT_TRUE(in.SetValueText("Name", "Orders"));
        ASSERT_TRUE(in.SetValueText("DatabaseName", "shop.sqlite"));
        ASSERT_TRUE(in.SetValueText("TableName", "orders"));

        Window.PlaceComponent("TMzASCIIExport");
        Csv = Window.Selected();
        ASSERT_TRUE(in.SetValueText("Name", "OrdersCSV"));
        // ExportType from its list, the Dataset from the form's data sets.
        auto* type = qobject_cast<QComboBox*>(in.ValueWidget("ExportType"));
        ASSERT_TRUE(type);
        EXPECT_GE(type->findText("etCSV"), 0);
        ASSERT_TRUE(in.SetValueText("ExportType", "etCSV"));
        auto* dataset = qobject_cast<QComboBox*>(in.ValueWidget("Dataset"));
        ASSERT_TRUE(dataset);
        // Just one data set is on the form, so the list must hold it and nothing else.
        EXPECT_EQ(dataset->count(), 1);
        EXPECT_EQ(dataset->itemText(0), "Orders");
        ASSERT_TRUE(in.SetValueText("Dataset", "Orders"));
        // The file name through its editor's open dialog.
        QToolButton* edit = in.EditButton("FileName");
        ASSERT_TRUE(edit);
        // The answer has to be queued before the click that makes the editor ask for a file.
        Dialogs.FileAnswers = {std::string("orders.csv")};
        edit->click();
        QApplication::processEvents();
        ASSERT_EQ(Dialogs.FileRequests.size(), 1u);
        EXPECT_EQ(Dialogs.FileRequests.back().Filter, "CSV files (*.csv)|*.csv");
        // A date format from its pick list (the locale's long date).
        in.ShowProperty("Formats.DateFormat");
        auto* date = qobject_cast<QComboBox*>(in.ValueWidget("Formats.DateFormat"));
        ASSERT_TRUE(date);
        // Entry 1 is the long date format; the check on the count guards the itemText(1) call
        // below.
        ASSERT_EQ(date->count(), 2);
        std::string longDate = date->itemText(1).toStdString();
        EXPECT_EQ(longDate, DefaultFormatSettings().LongDateFormat);
        ASSERT_TRUE(in.SetValueText("Formats.DateFormat", longDate));
        // This and the date format are the settings the command-line run repeats with --set;
        // change them in both places or the two files will differ.
        ASSERT_TRUE(in.SetValueText("ColHeaders", "False"));
        QApplication::processEvents();
    }
};

}  // namespace

TEST(Designer, ThePalettePagesHoldTheRegisteredComponents) {
    TDesignerWindow w;
    ASSERT_GE(w.Palette->count(), 2);
    EXPECT_EQ(w.Palette->tabText(0), "Orvane Kormeld");
    auto* page = w.Palette->findChild<QToolBar*>("Page:Orvane Kormeld");
    ASSERT_TRUE(page);
    // Pins the size of the page: registering another component on it means raising this number.
    EXPECT_EQ(page->actions().size(), 13);
    EXPECT_EQ(page->actions().front()->text(), "TMzExportDialog");
    EXPECT_EQ(w.Palette->tabText(1), "Data Access");
}

TEST(Designer, SavedFormLoadsAndSavesAgainToTheSameBytesAndRunsLikeTheCommandLine) {
    TDesigned d;
    d.Build();
    // A failed ASSERT inside Build ends Build but not this test, and Csv could still be null here.
    if (HasFatalFailure()) return;
    auto* csv = dynamic_cast<TMzASCIIExport*>(d.Csv);
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->FileName(), "orders.csv");
    EXPECT_TRUE(d.Window.IsModified());

    fs::path form = d.Dir / "shop.mzf";
    ASSERT_TRUE(d.Window.SaveFormFile(form.string()));
    std::string first = mztest::ReadFile(form);
    // The text is matched with its indentation and line ends, so the order of the two properties
    // and the lack of any others in this object are checked too.
    EXPECT_NE(
        first.find(
            "  object Orders: TSQLiteDataSet\n    DatabaseName = 'shop.sqlite'\n    TableName = 'orders'\n  end\n"),
        std::string::npos)
        << first;
    EXPECT_NE(first.find("    Formats.DateFormat = '" + DefaultFormatSettings().LongDateFormat + "'\n"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("    Dataset = Orders\n"), std::string::npos) << first;

    // A second window is used so that everything it saves can come only from the file, not from
    // state left in the first one.
    TDesignerWindow again;
    ASSERT_TRUE(again.OpenFormFile(form.string()));
    EXPECT_EQ(again.Form()->ComponentCount(), 2);
    fs::path second = d.Dir / "second.mzf";
    ASSERT_TRUE(again.SaveFormFile(second.string()));
    EXPECT_EQ(mztest::ReadFile(second), first);

    // The form run by mzexport, and the same settings on its command line.
    mztest::RunResult r = mztest::Mzexport({"--form", form.string(), "--component", "OrdersCSV"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    fs::path direct = d.Dir / "direct.csv";
    // Reads the sample database itself, while the form reads the copy made in Build; the contents
    // are the same, so the exports can be compared byte for byte.
    mztest::RunResult c = mztest::Mzexport({"--db", SampleDb, "--table", "orders", "--format", "csv", "--set",
                                            "Formats.DateFormat=" + DefaultFormatSettings().LongDateFormat, "--set",
                                            "ColHeaders=False", "-o", direct.string()});
    ASSERT_EQ(c.Status, 0) << c.Err;
    EXPECT_EQ(mztest::ReadFile(d.Dir / "orders.csv"), mztest::ReadFile(direct));

    // The designer's Run command writes the same file.
    fs::remove(d.Dir / "orders.csv");
    // RunSelected works on the selection, so the export has to be selected in the reopened form
    // first.
    again.Select(again.Form()->FindComponent("OrdersCSV"));
    ASSERT_TRUE(again.RunSelected()) << (d.Dialogs.Errors.empty() ? "" : d.Dialogs.Errors.back());
    EXPECT_EQ(mztest::ReadFile(d.Dir / "orders.csv"), mztest::ReadFile(direct));
    // A run has to leave the data set closed.
    EXPECT_FALSE(dynamic_cast<TDataSet*>(again.Form()->FindComponent("Orders"))->Active());
}

TEST(Designer, TheInspectorRefusesBadValuesAndReadOnlyText) {
    TScriptedDialogs dialogs;
    TDesignerWindow w;
    w.PlaceComponent("TMzHTMLExport");
    mzdesigner::TInspector& in = *w.Inspector;
    EXPECT_FALSE(in.SetValueText("ColHeaders", "maybe"));
    EXPECT_FALSE(in.SetValueText("Name", "two words"));
    auto* about = qobject_cast<QLineEdit*>(in.ValueWidget("About"));
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isReadOnly());
    EXPECT_EQ(about->text(), "(About Orvane Kormeld)");
    EXPECT_FALSE(in.SetValueText("About", "x"));
    // One error for each refusal above: the bad Boolean, the name with a space and the read-only
    // About.
    EXPECT_EQ(dialogs.Errors.size(), 3u);
    // Events are shown but not editable; nested objects and sets open below their row.
    auto* event = qobject_cast<QLineEdit*>(in.ValueWidget("OnBeginExport"));
    ASSERT_TRUE(event);
    EXPECT_FALSE(event->isEnabled());
    EXPECT_TRUE(in.Row("HTMLOptions.TextFont.Name"));
    // A set element is addressed as one more step of the path. Turning on fsBold alone makes the
    // whole set read back as "[fsBold]".
    ASSERT_TRUE(in.SetValueText("HTMLOptions.TextFont.Style.fsBold", "True"));
    EXPECT_EQ(GetPropertyByPath(*w.Selected(), "HTMLOptions.TextFont.Style"), "[fsBold]");
    // A value list still takes typed text.
    ASSERT_TRUE(in.SetValueText("Formats.DateFormat", "yy/m/d"));
    EXPECT_EQ(GetPropertyByPath(*w.Selected(), "Formats.DateFormat"), "yy/m/d");
}

TEST(Designer, DoubleClickOnAnHtmlExportOpensTheTemplateEditorAndDeleteClearsReferences) {
    TScriptedDialogs dialogs;
    TDesignerWindow w;
    w.show();
    TComponent* data = w.PlaceComponent("TSQLiteDataSet");
    auto* html = dynamic_cast<TMzHTMLExport*>(w.PlaceComponent("TMzHTMLExport"));
    ASSERT_TRUE(html);
    // The HTML export was placed last and is therefore the selected component that these two
    // values go to.
    ASSERT_TRUE(w.Inspector->SetValueText("Dataset", data->Name()));
    ASSERT_TRUE(w.Inspector->SetValueText("HTMLTemplate", "htGray"));
    WithModal([&] { w.EditSelected(); },
              [&](QDialog& d) {
                  auto& dlg = dynamic_cast<TfmMzHTMLTemplateEditDlg&>(d);
                  EXPECT_EQ(dlg.windowTitle(), "ExportForm.MzHTMLExport1 -- HTML Template Editor");
                  EXPECT_EQ(dlg.cbxTemplate->currentText(), "Gray");
                  // The colour must be queued before the click on the row, which asks for it.
                  dialogs.ColorAnswers = {clWhite};
                  QTest::mouseClick(dlg.findChild<THTMLPreviewPanel*>("Row1"), Qt::LeftButton);
                  Shot(dlg, "template-editor.png");
                  // Closes the dialog and applies its settings; EditSelected returns only after
                  // that, so the checks below see the result.
                  dlg.btStart->click();
              });
    // Changing one colour turns the htGray template into htCustom. Only the odd rows become white;
    // the header row keeps the colour of the Gray record.
    EXPECT_EQ(html->HTMLTemplate(), THTMLTemplate::htCustom);
    EXPECT_EQ(html->TableOptions()->OddRowBgColor(), clWhite);
    EXPECT_EQ(html->TableOptions()->HeadersRowBgColor(), TemplateRecord(THTMLTemplate::htGray)->HeadersRowBgColor);
    EXPECT_EQ(html->HTMLOptions()->TextFont()->Name(), "Arial");

    w.Select(data);
    w.DeleteSelected();
    // Deleting the data set must reset the export's reference to null, or it would point at a
    // destroyed object. The export itself stays, so the count falls from two to one.
    EXPECT_EQ(html->Dataset(), nullptr);
    EXPECT_EQ(w.Form()->ComponentCount(), 1);
}

TEST(Designer, Screenshots) {
    TDesigned d;
    d.Build();
    if (HasFatalFailure()) return;
    // The fields editor opens the data set from the working folder: name it fully.
    d.Window.Select(d.Data);
    ASSERT_TRUE(d.Window.Inspector->SetValueText("DatabaseName", (d.Dir / "shop.sqlite").string()));
    // Selection goes back to the export, because both ShowProperty and ExecuteVerb below depend on
    // it.
    d.Window.Select(d.Csv);
    d.Window.resize(960, 640);
    d.Window.show();
    d.Window.Inspector->ShowProperty("Formats.DateFormat");
    // Lets the resize and the inspector's changes take effect before the window is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(d.Window.grab().save(QString::fromStdString((ShotDir() / "designer.png").string())));
    WithModal([&] { d.Window.ExecuteVerb(0); },
              [&](QDialog& dlg) {
                  auto& f = dynamic_cast<TfmMzFieldsEditDlg&>(dlg);
                  EXPECT_GT(f.SrcList->count(), 5);
                  f.SrcList->item(0)->setSelected(true);
                  f.IncludeBtnClick();
                  Shot(f, "fields-editor.png");
                  // Closing the dialog lets ExecuteVerb return, and with it WithModal.
                  f.CancelBtn->click();
              });
}
