// The dialog component: its published properties with their defaults, the texts of a new
// component, DefaultFormats ownership, the free notification of the data set, the
// failure rules of Execute and what Execute hands to the form.
#include <QPlainTextEdit>

#include "dialog_support.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/formatting/codepage.h"

using namespace dialogtest;

// Rows are compared by index, so the declaration order of the properties is part of what is
// tested. A property added in the middle shifts the rows after it and needs its row here at the
// same place.
TEST(DialogComponent, PublishesItsPropertiesInOrderWithDefaults) {
    TMzExportDialog d;
    struct Row {
        const char* Name;
        const char* Type;
        const char* Default;
    };
    // (Default "-": none declared.)
    const Row expected[] = {
        {"Dataset", "TDataSet", "-"},
        {"Title", "string", "-"},
        {"ExportTitle", "string", "-"},
        {"StartExportCaption", "string", "-"},
        {"CloseCaption", "string", "-"},
        {"CancelCaption", "string", "-"},
        {"AllowedExports", "TAllowedExports",
         "[aeExcel,aeWord,aeRTF,aeHTML,aeText,aeXML,aeDBF,aeCSV,aeDIFF,aeSylk,aeLaTeX,aeSQL,aeClipboard]"},
        {"CommonOptions", "TCommonOptions", "[coFields,coFormats,coColons,coCaptions]"},
        {"AutoChangeFileExt", "Boolean", "True"},
        {"FileName", "string", "-"},
        {"ShowFile", "Boolean", "True"},
        {"ConfirmAbort", "Boolean", "True"},
        {"DefaultFormats", "TMzFormats", "-"},
        {"AutoSaveOptions", "Boolean", "False"},
        {"AutoLoadOptions", "Boolean", "False"},
        {"SaveFileName", "string", "-"},
        {"SaveOptions", "TSaveOptions", "[]"},
        {"SaveLoadButtons", "Boolean", "True"},
        {"OnlyVisibleFields", "Boolean", "False"},
        {"OnBeginExport", "TMzExportEvent", "-"},
        {"OnEndExport", "TMzExportEvent", "-"},
        {"OnRecordExported", "TMzRecordExportedEvent", "-"},
        {"OnStopExport", "TMzExportEvent", "-"},
        {"OnGetExportText", "TMzGetExportTextEvent", "-"},
        {"OnGetHTMLCellParams", "TMzGetHTMLCellParamsEvent", "-"},
        {"OnGetRTFCellParams", "TMzGetRTFCellParamsEvent", "-"},
        {"OnGetExportHeader", "TMzGetExportColonEvent", "-"},
        {"OnGetExportFooter", "TMzGetExportColonEvent", "-"},
        {"About", "string", "-"},
    };
    const auto& props = PublishedPropertiesOf(d).Properties();
    // This has to stop the test on a mismatch: the loop below runs to props.size() and uses the
    // same index on expected, so a longer property list would read past the end of the array.
    ASSERT_EQ(props.size(), std::size(expected));
    for (std::size_t i = 0; i < props.size(); ++i) {
        SCOPED_TRACE(expected[i].Name);
        EXPECT_EQ(props[i].Name, expected[i].Name);
        EXPECT_EQ(props[i].TypeName, expected[i].Type);
        // The conversion to std::string makes this a comparison of characters. Comparing the const
        // char* with a literal directly would compare addresses.
        if (std::string(expected[i].Default) == "-") {
            EXPECT_FALSE(props[i].HasDefault);
        } else {
            ASSERT_TRUE(props[i].HasDefault);
            EXPECT_EQ(props[i].Default, expected[i].Default);
            // A new component holds its declared defaults.
            EXPECT_EQ(props[i].GetText(d), expected[i].Default);
        }
    }
}

// The formats are compared with a freshly constructed TMzFormats instead of literals, so this test
// holds if the standard formats change, as long as the component still starts from them.
TEST(DialogComponent, NewComponentHoldsTheTextsAndTheStandardFormats) {
    TMzExportDialog d;
    EXPECT_EQ(d.Title(), "Export data");
    EXPECT_EQ(d.ExportTitle(), "Exporting data...");
    EXPECT_EQ(d.StartExportCaption(), "&Start Export");
    EXPECT_EQ(d.CloseCaption(), "Close");
    EXPECT_EQ(d.CancelCaption(), "Cancel");
    // 8191 is 2^13 - 1, the thirteen lowest bits, one for each of the thirteen kinds in the
    // declared default. In the same way 15 is 2^4 - 1 for the four common options. A kind added to
    // the default set changes this number as well as the text in the table above.
    EXPECT_EQ(d.AllowedExports().Bits(), 8191u);
    EXPECT_EQ(d.CommonOptions().Bits(), 15u);
    TMzFormats standard;
    EXPECT_EQ(d.DefaultFormats()->IntegerFormat(), standard.IntegerFormat());
    EXPECT_EQ(d.DefaultFormats()->CurrencyFormat(), standard.CurrencyFormat());
    EXPECT_EQ(d.DefaultFormats()->DateTimeFormat(), standard.DateTimeFormat());
}

TEST(DialogComponent, PropertiesAreSetThroughTheTables) {
    TMzExportDialog d;
    SetPropertyByPath(d, "AllowedExports", "[aeHTML,aeCSV]");
    SetPropertyByPath(d, "SaveOptions", "[soExportType,soFields]");
    SetPropertyByPath(d, "ShowFile", "False");
    SetPropertyByPath(d, "SaveFileName", "orders.cfg");
    // The dotted path goes through the DefaultFormats object to a property of its own, so the
    // change is visible through d.DefaultFormats() without replacing that object.
    SetPropertyByPath(d, "DefaultFormats.FloatFormat", "0.0");
    EXPECT_EQ(d.AllowedExports(), (TAllowedExports{TAllowedExport::aeHTML, TAllowedExport::aeCSV}));
    EXPECT_EQ(d.SaveOptions(), (TSaveOptions{TSaveOption::soExportType, TSaveOption::soFields}));
    EXPECT_FALSE(d.ShowFile());
    EXPECT_EQ(d.SaveFileName(), "orders.cfg");
    EXPECT_EQ(d.DefaultFormats()->FloatFormat(), "0.0");
    // Assigning a set text replaces the former value and does not add to it: aeHTML and aeCSV from
    // the first assignment are gone afterwards.
    SetPropertyByPath(d, "AllowedExports", "[aeXLSX,aeMarkdown]");
    EXPECT_EQ(d.AllowedExports(), (TAllowedExports{TAllowedExport::aeXLSX, TAllowedExport::aeMarkdown}));
    // An element name that the set does not know raises EPropertyError. The names are matched as
    // declared, so aeXLS does not stand for aeExcel or aeXLSX.
    EXPECT_THROW(SetPropertyByPath(d, "AllowedExports", "[aeXLS]"), EPropertyError);
    EXPECT_THROW(SetPropertyByPath(d, "Dataset", "x"), EPropertyError);
}

TEST(DialogComponent, DefaultFormatsAreCopiedNotShared) {
    TMzExportDialog d;
    TMzFormats mine;
    mine.SetDateFormat("dd.mm.yyyy");
    d.SetDefaultFormats(&mine);
    // This change comes after the call on purpose. If the setter kept the pointer, the dialog
    // would now report "yyyy" and would also depend on the lifetime of a local object.
    mine.SetDateFormat("yyyy");
    EXPECT_EQ(d.DefaultFormats()->DateFormat(), "dd.mm.yyyy");
    // A null argument is ignored: the formats copied earlier stay, and the dialog does not fall
    // back to the standard ones.
    d.SetDefaultFormats(nullptr);
    EXPECT_EQ(d.DefaultFormats()->DateFormat(), "dd.mm.yyyy");
}

TEST(DialogComponent, WithoutDataSetExecuteShowsNothing) {
    TMzExportDialog d;
    bool shown = false;
    // A zero timer fires as soon as an event loop runs. If Execute opened a modal form, its loop
    // would fire the timer while the form is active and shown would become true.
    QTimer::singleShot(0, [&] { shown = QApplication::activeModalWidget() != nullptr; });
    EXPECT_TRUE(d.Execute());
    // With no form there was no loop inside Execute, so the timer is still pending. It has to fire
    // here, while the captured variable shown still exists.
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(d.Form(), nullptr);
}

TEST(DialogComponent, FreeingTheDataSetClearsTheReference) {
    TMzExportDialog d;
    auto data = Customers();
    // The text of a property that refers to a component is that component's name, so the data set
    // needs one before the text can be checked.
    data->SetName("Orders");
    d.SetDataset(data.get());
    EXPECT_EQ(GetPropertyByPath(d, "Dataset"), "Orders");
    // The dialog does not own the data set. Its destruction has to reset the reference, or the
    // next Execute would use a dangling pointer. With the reference cleared, Execute takes the
    // path without a data set and returns true.
    data.reset();
    EXPECT_EQ(d.Dataset(), nullptr);
    EXPECT_EQ(GetPropertyByPath(d, "Dataset"), "");
    EXPECT_TRUE(d.Execute());
}

TEST(DialogComponent, EmptyAllowedExportsIsRefusedBeforeAnyForm) {
    TMzExportDialog d;
    auto data = Customers();
    d.SetDataset(data.get());
    d.SetAllowedExports({});
    int headers = 0;
    // The counter shows how early the refusal comes: the header event is raised while the embedded
    // exporters are prepared, so zero calls mean that Execute threw before that step.
    d.OnGetExportHeader = [&](TMzExport*, TStrings*) { ++headers; };
    try {
        d.Execute();
        FAIL() << "Execute accepted an empty AllowedExports";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), SNoAllowedExports);
    }
    EXPECT_EQ(headers, 0);
    EXPECT_EQ(d.Form(), nullptr);
}

TEST(DialogComponent, OptionsOperationsOutsideExecuteDoNothing) {
    TempDir dir;
    TMzExportDialog d;
    // The set is not empty, so an empty choice of what to save cannot be the reason why no file
    // appears. The load that follows is given a file that does not exist and still must not throw.
    d.SetSaveOptions({TSaveOption::soExportType});
    d.SaveExportOptions(dir / "a.cfg");
    d.LoadExportOptions(dir / "a.cfg");
    EXPECT_FALSE(fs::exists(dir / "a.cfg"));
}

TEST(DialogComponent, HeaderAndFooterEventsReachEveryEmbeddedExporterOnce) {
    TScriptedDialogs dialogs;
    TMzExportDialog d;
    auto data = Customers();
    d.SetDataset(data.get());
    std::vector<std::string> headers, footers;
    std::vector<std::string> order;
    d.OnGetExportHeader = [&](TMzExport* e, TStrings* lines) {
        headers.push_back(e->Name());
        order.push_back("H" + e->Name());
        EXPECT_EQ(lines, e->Header());
        // The list passed to the handler is the exporter's own header, so Add changes the exporter
        // directly. Only the Excel exporter gets a line, which ties the memo text checked below to
        // that exporter.
        if (dynamic_cast<TMzExcelExport*>(e)) lines->Add("Sales report");
    };
    d.OnGetExportFooter = [&](TMzExport* e, TStrings* lines) {
        footers.push_back(e->Name());
        order.push_back("F" + e->Name());
        EXPECT_EQ(lines, e->Footer());
    };
    RunDialog(d, [&](TfrmExport& f) {
        // Excel is the first kind: its memo shows the line the handler added.
        EXPECT_EQ(f.GetExportType(), TAllowedExport::aeExcel);
        EXPECT_EQ(f.mmHeader->toPlainText().toStdString(), "Sales report");
    });
    // This is the order of the exporters as components of the form, not the order of the kinds
    // list: DBFExp comes first here although Excel is the first kind offered. There are fewer
    // exporters than kinds because ASCIIExp, for one, serves more than one kind.
    const std::vector<std::string> componentOrder = {"DBFExp",   "XMLExp",  "ClipboardExp", "SQLExp",
                                                     "ASCIIExp", "RTFExp",  "HTMLExp",      "LaTeXExp",
                                                     "ExcelExp", "XLSXExp", "JSONExp",      "MarkdownExp"};
    EXPECT_EQ(headers, componentOrder);
    EXPECT_EQ(footers, componentOrder);
    // Header then footer for each exporter in turn.
    ASSERT_EQ(order.size(), 24u);
    EXPECT_EQ(order[0], "HDBFExp");
    EXPECT_EQ(order[1], "FDBFExp");
}

TEST(DialogComponent, EmbeddedExportersHoldTheStandardFormatsAndTheirSettings) {
    TScriptedDialogs dialogs;
    TMzExportDialog d;
    auto data = Customers();
    d.SetDataset(data.get());
    RunDialog(d, [&](TfrmExport& f) {
        TMzFormats standard;
        // The exporters are found by walking the form's components, so one added later is checked
        // without touching this test. Components that are not exporters are skipped by the cast.
        for (int i = 0; i < f.ComponentCount(); ++i) {
            auto* e = dynamic_cast<TMzExport*>(f.Components(i));
            if (!e) continue;
            SCOPED_TRACE(e->Name());
            EXPECT_EQ(e->Formats()->CurrencyFormat(), standard.CurrencyFormat());
            EXPECT_EQ(e->Formats()->DateFormat(), standard.DateFormat());
        }
        EXPECT_EQ(f.ClipboardExp->ExportType(), TExportType::etFixed);
        EXPECT_EQ(f.ASCIIExp->TxtOptions()->Spacing(), 2);
        EXPECT_TRUE(f.HTMLExp->GenerateIndex());
        EXPECT_TRUE(f.HTMLExp->BoolAsCheckBox());
        // The expected code page is asked from the system at run time, so the test does not depend
        // on the machine's locale.
        EXPECT_EQ(f.LaTeXExp->LaTeXOptions()->CodePage(), SystemCodePage());
        EXPECT_EQ(f.LaTeXExp->Preambula()->Text(), "\\topmargin -2cm\r\n\\oddsidemargin -1cm\r\n");
        EXPECT_EQ(f.HTMLExp->Header()->Text(), "<br>\r\n");
    });
}

TEST(DialogComponent, FormatEditsStartFromDefaultFormatsWhichSurviveExecute) {
    TScriptedDialogs dialogs;
    TMzExportDialog d;
    auto data = Customers();
    d.SetDataset(data.get());
    TMzFormats mine;
    mine.SetCurrencyFormat("#,##0.00 EUR");
    mine.SetDateFormat("dd.mm.yyyy");
    d.SetDefaultFormats(&mine);
    // The second run builds a new form from the same DefaultFormats. It would show other texts if
    // the first run had changed or released them.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        RunDialog(d, [&](TfrmExport& f) {
            EXPECT_EQ(f.eCurFormat->text().toStdString(), "#,##0.00 EUR");
            EXPECT_EQ(f.eDateFormat->text().toStdString(), "dd.mm.yyyy");
            EXPECT_EQ(f.eIntFormat->text().toStdString(), mine.IntegerFormat());
        });
        EXPECT_EQ(d.DefaultFormats()->CurrencyFormat(), "#,##0.00 EUR");
    }
}

TEST(DialogComponent, TextsReachTheForm) {
    TScriptedDialogs dialogs;
    TMzExportDialog d;
    auto data = Customers();
    d.SetDataset(data.get());
    d.SetTitle("Orders");
    d.SetStartExportCaption("&Go");
    d.SetCloseCaption("&Done");
    d.SetFileName("out.xls");
    d.SetShowFile(false);
    d.SetSaveLoadButtons(false);
    RunDialog(d, [&](TfrmExport& f) {
        EXPECT_EQ(f.windowTitle().toStdString(), "Orders");
        EXPECT_EQ(f.btStart->text().toStdString(), "&Go");
        // With no export running, btCancel carries the close caption and not the cancel caption.
        EXPECT_EQ(f.btCancel->text().toStdString(), "&Done");
        EXPECT_EQ(f.edFileName->text().toStdString(), "out.xls");
        EXPECT_FALSE(f.cbShowFile->isChecked());
        EXPECT_FALSE(f.btSaveOptions->isVisible());
        EXPECT_FALSE(f.btLoadOptions->isVisible());
        EXPECT_EQ(f.focusWidget(), f.edFileName);
    });
    EXPECT_EQ(d.Form(), nullptr);
}

TEST(DialogComponent, AnExceptionBeforeTheFormIsShownLeavesExecuteAndFreesTheForm) {
    TScriptedDialogs dialogs;
    TMzExportDialog d;
    auto data = Customers();
    d.SetDataset(data.get());
    int calls = 0;
    d.OnGetExportFooter = [&](TMzExport*, TStrings*) {
        // Throwing on the third footer leaves the form half prepared: two exporters have had both
        // events and the third has had its header. The cleanup is thus tested in the middle of the
        // loop, not at its start.
        if (++calls == 3) throw Exception("no footer today");
    };
    bool shown = false;
    QTimer::singleShot(0, [&] { shown = QApplication::activeModalWidget() != nullptr; });
    EXPECT_THROW(d.Execute(), Exception);
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(d.Form(), nullptr);
    // A form that was left behind as a component of the dialog would still be counted here, even
    // if Form() already returned null.
    EXPECT_EQ(d.ComponentCount(), 0);
}
