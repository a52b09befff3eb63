// The property editors and component editors of the plug-in: attributes, values, the
// file dialogs they ask for, the about box, the verbs and the fields editor verb.
#include "design_support.h"

#include <QListWidget>

#include "expdsgn.h"
#include "fieldseditdlg.h"
#include "mzexport/data/sqlitedataset.h"
#include "mzexport/dialog/exportdialog.h"
#include "mzexport/excel/excelexport.h"
#include "mzexport/excel/xlsxexport.h"
#include "mzexport/formats/dbfexport.h"
#include "mzexport/formats/jsonexport.h"
#include "mzexport/formats/latexexport.h"
#include "mzexport/formats/markdownexport.h"
#include "mzexport/formats/sqlexport.h"
#include "mzexport/formats/xmlexport.h"
#include "mzexport/html/htmlexport.h"
#include "mzexport/platform/formatting/formatsettings.h"
#include "mzexport/rtf/rtfexport.h"
#include "mzexport/text/asciiexport.h"
#include "mzexport/text/clipboardexport.h"

using namespace designtest;

TEST(FileNameEditors, EachOffersItsFilterAndDefaultExtension) {
    TMzExcelExport xls;
    TMzRTFExport rtf;
    TMzHTMLExport html;
    TMzLaTeXExport tex;
    TMzSQLExport sql;
    TMzClipboardExport clip;
    TMzXMLExport xml;
    TMzDBFExport dbf;
    TMzXLSXExport xlsx;
    TMzJSONExport json;
    TMzMarkdownExport md;
    TMzExportDialog dialog;
    // One row for each file name property. The HTML export has two rows, because the property and
    // not just the component decides which editor serves. The rows point at the objects above,
    // which must outlive the table.
    struct Case {
        TPersistent* Component;
        const char* Property;
        const char* Ext;
        const char* Filter;
    } cases[] = {
        {&xls, "FileName", "xls", "Microsoft Excel files (*.xls)|*.xls"},
        {&rtf, "FileName", "doc", "Microsoft Word files (*.doc)|*.doc|RTF files (*.rtf)|*.rtf"},
        {&html, "FileName", "html", "HTML files (*.html, *.htm)|*.html;*.htm"},
        {&html, "CSSFileName", "css", "Cascading style sheets files (*.css)|*.css"},
        {&tex, "FileName", "tex", "LaTeX files (*.tex)|*.tex"},
        {&sql, "FileName", "sql", "SQL files (*.sql)|*.sql"},
        {&clip, "ClipboardViewer", "exe", "Executable files (*.exe)|*.exe"},
        {&xml, "FileName", "xml", "XML files (*.xml)|*.xml"},
        {&dbf, "FileName", "dbf", "DBF files (*.dbf)|*.dbf"},
        {&xlsx, "FileName", "xlsx", "Microsoft Excel workbooks (*.xlsx)|*.xlsx"},
        {&json, "FileName", "json", "JSON files (*.json)|*.json"},
        {&md, "FileName", "md", "Markdown files (*.md, *.markdown)|*.md;*.markdown"},
        {&dialog, "SaveFileName", "cfg", "Configurations files (*.cfg)|*.cfg"},
    };
    for (const Case& c : cases) {
        // Names the failing row in the test output by its filter text.
        SCOPED_TRACE(c.Filter);
        auto ed = EditorFor(nullptr, *c.Component, c.Property);
        // The cast fails if the lookup fell back to the standard string editor, so it also checks
        // that a file name editor is registered for the property.
        auto* f = dynamic_cast<TMzFileNameProperty*>(ed.get());
        ASSERT_TRUE(f);
        EXPECT_EQ(f->GetDefaultExt(), c.Ext);
        EXPECT_EQ(f->GetFilter(), c.Filter);
        EXPECT_TRUE(f->GetAttributes() & paDialog);
        // Apart from the dialog flag, the attributes must equal those of a plain string editor
        // built over the same property.
        EXPECT_EQ(f->GetAttributes() & ~paDialog, TStringProperty(nullptr, {}, &f->PropInfo()).GetAttributes());
    }
}

TEST(FileNameEditors, TheTextComponentsFilterFollowsItsExportType) {
    TMzASCIIExport a;
    struct Case {
        const char* Type;
        const char* Ext;
        const char* Filter;
    } cases[] = {{"etTxt", "txt", "Text files (*.txt)|*.txt"},
                 {"etCSV", "csv", "CSV files (*.csv)|*.csv"},
                 {"etDIF", "dif", "DIF files (*.dif)|*.dif"},
                 {"etSYLK", "slk", "SYLK files (*.slk)|*.slk"}};
    for (const Case& c : cases) {
        // The same component is switched from type to type, so the editor has to read the type
        // from the component. The extension need not match the type's name: etSYLK gives slk.
        SetPropertyByPath(a, "ExportType", c.Type);
        auto ed = EditorFor(nullptr, a, "FileName");
        auto* f = dynamic_cast<TMzFileNameProperty*>(ed.get());
        ASSERT_TRUE(f);
        EXPECT_EQ(f->GetDefaultExt(), c.Ext);
        EXPECT_EQ(f->GetFilter(), c.Filter);
    }
}

TEST(FileNameEditors, EditAsksTheOpenDialogAndStoresTheChoice) {
    TScriptedDialogs dialogs;
    TTestDesigner designer;
    TMzASCIIExport a;
    SetPropertyByPath(a, "ExportType", "etSYLK");
    a.SetFileName("old.slk");
    // The answers are used in order: the first Edit gets a path, the second gets a cancel.
    dialogs.FileAnswers = {std::string("/data/new.slk"), std::nullopt};
    auto ed = EditorFor(&designer, a, "FileName");
    ed->Edit();
    ASSERT_EQ(dialogs.FileRequests.size(), 1u);
    EXPECT_EQ(dialogs.FileKinds[0], "open");
    EXPECT_EQ(dialogs.FileRequests[0].Filter, "SYLK files (*.slk)|*.slk");
    EXPECT_EQ(dialogs.FileRequests[0].DefaultExt, "slk");
    // The property's current value is offered as the starting file name.
    EXPECT_EQ(dialogs.FileRequests[0].FileName, "old.slk");
    EXPECT_EQ(a.FileName(), "/data/new.slk");
    // Storing a choice reports one change to the designer. The cancelled call below must leave
    // both the value and this count as they are.
    EXPECT_EQ(designer.ModifiedCount, 1);
    ed->Edit();  // cancelled
    EXPECT_EQ(a.FileName(), "/data/new.slk");
    EXPECT_EQ(designer.ModifiedCount, 1);
}

TEST(FormatEditors, PickListsComeFromTheLocaleWhenTheListOpens) {
    TMzASCIIExport a;
    TFormatSettings& f = DefaultFormatSettings();
    // DefaultFormatSettings returns a reference to shared settings, so a copy is kept and put back
    // below; otherwise later tests in the process would see these formats.
    TFormatSettings saved = f;
    // The editors are made before the settings change. That the lists below show the new formats
    // proves they are built in GetValues and not when the editor is created.
    auto dt = EditorFor(nullptr, a, "Formats.DateTimeFormat");
    auto d = EditorFor(nullptr, a, "Formats.DateFormat");
    auto t = EditorFor(nullptr, a, "Formats.TimeFormat");
    EXPECT_TRUE(dt->GetAttributes() & paValueList);
    EXPECT_FALSE(dt->GetAttributes() & paReadOnly);
    f.ShortDateFormat = "dd.mm.yy";
    f.LongDateFormat = "d. mmmm yyyy";
    f.ShortTimeFormat = "hh:nn";
    f.LongTimeFormat = "hh:nn:ss";
    // With two dates and two times the list has eight entries: each date, short one first, joined
    // with the short and then the long time (four), then the two dates alone, then the two times
    // alone.
    EXPECT_EQ(dt->GetValues(),
              (std::vector<std::string>{"dd.mm.yy hh:nn", "dd.mm.yy hh:nn:ss", "d. mmmm yyyy hh:nn",
                                        "d. mmmm yyyy hh:nn:ss", "dd.mm.yy", "d. mmmm yyyy", "hh:nn", "hh:nn:ss"}));
    EXPECT_EQ(d->GetValues(), (std::vector<std::string>{"dd.mm.yy", "d. mmmm yyyy"}));
    f.ShortTimeFormat = "h:nn AMPM";
    // Only the short time was changed again, so the first entry differs and the long time is still
    // the one set above.
    EXPECT_EQ(t->GetValues(), (std::vector<std::string>{"h:nn AMPM", "hh:nn:ss"}));
    f = saved;
    // The chosen text goes through the property's setter; other text may be typed.
    d->SetValue("yyyy-mm-dd");
    // The path went through Formats, so the value lands in the export's nested options object.
    EXPECT_EQ(a.Formats()->DateFormat(), "yyyy-mm-dd");
}

TEST(AboutProperty, ReadsTheSuitesNameAndCannotBeTypedInto) {
    TScriptedDialogs dialogs;
    TMzHTMLExport html;
    TMzExportDialog dialog;
    // The export and the dialog have separate registrations for About, so both are tried. The
    // casts give the list one element type.
    for (TPersistent* c : {static_cast<TPersistent*>(&html), static_cast<TPersistent*>(&dialog)}) {
        auto ed = EditorFor(nullptr, *c, "About");
        EXPECT_EQ(ed->GetValue(), "(About Orvane Kormeld)");
        // An exact comparison, so any further attribute would fail the test as well.
        EXPECT_EQ(ed->GetAttributes(), static_cast<TPropertyAttributes>(paDialog | paReadOnly));
        ed->Edit();
    }
    // Each Edit shows one message. The count is asserted because the next lines index into the
    // list.
    ASSERT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_NE(dialogs.Messages[0].find("Orvane Kormeld"), std::string::npos);
    EXPECT_NE(dialogs.Messages[0].find(MZEXPORT_VERSION), std::string::npos) << dialogs.Messages[0];
}

TEST(ComponentEditors, Verbs) {
    TMzASCIIExport csv;
    TMzHTMLExport html;
    auto e = GetComponentEditor(csv, nullptr);
    // The HTML editor keeps the common verbs at 0 and 1 and adds its own at 2, so an index means
    // the same for both editors.
    ASSERT_EQ(e->GetVerbCount(), 2);
    EXPECT_EQ(e->GetVerb(0), "F&ields editor...");
    EXPECT_EQ(e->GetVerb(1), "&About Orvane Kormeld...");
    auto h = GetComponentEditor(html, nullptr);
    ASSERT_EQ(h->GetVerbCount(), 3);
    EXPECT_EQ(h->GetVerb(0), "F&ields editor...");
    EXPECT_EQ(h->GetVerb(2), "Edit HTML template...");
    TScriptedDialogs dialogs;
    e->ExecuteVerb(1);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0], AboutText());
    // A plain export's double click is the default editing walk: its first event is shown.
    TTestDesigner designer;
    GetComponentEditor(csv, &designer)->Edit();
    // rfind with position 0 can match only at the start of the string, so this tests for the
    // prefix "On", as event names begin.
    EXPECT_EQ(designer.Shown.rfind("On", 0), 0u) << designer.Shown;
}

namespace {

// A form with a closed SQLite data set over the sample's orders and a CSV export on it.
struct TFieldsFixture {
    // The form is passed as owner to both objects created below, and the fixture itself deletes
    // neither.
    TForm Form;
    TSQLiteDataSet* Data;
    TMzASCIIExport* Csv;
    TFieldsFixture() {
        // The form's and the export's names matter: the fields editor shows them in its title as
        // ExportForm.OrdersCSV.
        Form.SetName("ExportForm");
        Data = new TSQLiteDataSet(&Form);
        Data->SetName("Orders");
        Data->SetDatabaseName(SampleDb);
        Data->SetTableName("orders");
        Csv = new TMzASCIIExport(&Form);
        Csv->SetName("OrdersCSV");
        Csv->SetDataset(Data);
    }
};

QStringList Items(const QListWidget* L) { return TfmMzFieldsEditDlg::Lines(L); }

}  // namespace

TEST(FieldsEditorVerb, WithoutADataSetOrOneThatCannotOpen) {
    TScriptedDialogs dialogs;
    TFieldsFixture f;
    f.Csv->SetDataset(nullptr);
    // Neither call here is wrapped in WithModal: with no data set, or one that fails to open, the
    // verb shows a message and returns without opening the editor.
    GetComponentEditor(*f.Csv, nullptr)->ExecuteVerb(0);
    f.Csv->SetDataset(f.Data);
    f.Data->SetDatabaseName("/nonexistent/shop.sqlite");
    GetComponentEditor(*f.Csv, nullptr)->ExecuteVerb(0);
    EXPECT_EQ(dialogs.Messages, (std::vector<std::string>{"Sorry, Dataset property not assigned :-(",
                                                          "Sorry, could not open Dataset :-("}));
    EXPECT_FALSE(f.Data->Active());
}

TEST(FieldsEditorVerb, ExportedFieldsStayOutOfTheAvailableListAndOKReplacesThem) {
    TFieldsFixture f;
    TTestDesigner designer(&f.Form);
    f.Csv->ExportedFields()->Add("PRODUCT");  // letter case aside
    f.Csv->ExportedFields()->Add("order_id");
    // The first function runs the verb, which blocks while the editor is open; the second is
    // handed the open dialog and must close it, or the verb would not return.
    WithModal([&] { GetComponentEditor(*f.Csv, &designer)->ExecuteVerb(0); },
              [&](QDialog& d) {
                  // A cast to a reference throws if some other dialog was opened.
                  auto& dlg = dynamic_cast<TfmMzFieldsEditDlg&>(d);
                  EXPECT_EQ(dlg.windowTitle(), "ExportForm.OrdersCSV -- Fields Editor");
                  EXPECT_TRUE(f.Data->Active());  // opened for the editor
                  // The exported names keep their own spelling and order, even where the column is
                  // spelled product.
                  EXPECT_EQ(Items(dlg.DstList), (QStringList{"PRODUCT", "order_id"}));
                  QStringList src = Items(dlg.SrcList);
                  // PRODUCT is matched to the column without regard to case, so the field is not
                  // offered a second time.
                  EXPECT_FALSE(src.contains("product"));
                  EXPECT_FALSE(src.contains("order_id"));
                  EXPECT_TRUE(src.contains("customer_id"));
                  QStringList sorted = src;
                  sorted.sort();
                  EXPECT_EQ(src, sorted);
                  // Move customer_id over and confirm.
                  dlg.SrcList->clearSelection();
                  dlg.SrcList->findItems("customer_id", Qt::MatchExactly).front()->setSelected(true);
                  dlg.IncludeBtn->click();
                  dlg.OKBtn->click();
              });
    // The new field goes after those already exported. Text ends each line with CR LF, the last
    // one too.
    EXPECT_EQ(f.Csv->ExportedFields()->Text(), "PRODUCT\r\norder_id\r\ncustomer_id\r\n");
    // Confirming counts as one change, however many fields were moved.
    EXPECT_EQ(designer.ModifiedCount, 1);
    EXPECT_FALSE(f.Data->Active());  // closed again
}

TEST(FieldsEditorVerb, AClosedDataSetIsClosedAgainAfterCancelAndAnOpenOneStaysOpen) {
    TFieldsFixture f;
    TTestDesigner designer(&f.Form);
    WithModal([&] { GetComponentEditor(*f.Csv, &designer)->ExecuteVerb(0); },
              [&](QDialog& d) {
                  auto& dlg = dynamic_cast<TfmMzFieldsEditDlg&>(d);
                  dlg.IncAllBtn->click();
                  dlg.CancelBtn->click();
              });
    // Moving fields changes only the dialog's lists; the component's list is written on OK, so
    // after a cancel it is still empty and no change is reported.
    EXPECT_EQ(f.Csv->ExportedFields()->Count(), 0);
    EXPECT_EQ(designer.ModifiedCount, 0);
    EXPECT_FALSE(f.Data->Active());

    // Now the data set is open before the verb runs, and the editor must close only what it opened
    // itself.
    f.Data->Open();
    WithModal([&] { GetComponentEditor(*f.Csv, &designer)->ExecuteVerb(0); },
              [&](QDialog& d) { dynamic_cast<TfmMzFieldsEditDlg&>(d).OKBtn->click(); });
    EXPECT_TRUE(f.Data->Active());
}
