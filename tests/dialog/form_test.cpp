// The export form: the kinds list from AllowedExports, page visibility per kind, the
// file-extension change, the clipboard rules, the two enabling rules, and the Fields page
// with its buttons, double clicks and drops.
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>

#include "dialog_support.h"
#include "mzexport/dialog/fieldlistbox.h"

using namespace dialogtest;
using K = TAllowedExport;

namespace {

using KindsList = TDialogFixture;
using Pages = TDialogFixture;
using FileName = TDialogFixture;
using FieldsPage = TDialogFixture;

}  // namespace

// Each Run executes the dialog again with a new form, so properties changed between two runs take
// effect in the next one.
TEST_F(KindsList, FollowsAllowedExportsInOrdinalOrder) {
    Run([](TfrmExport& f) {
        EXPECT_EQ(KindTexts(f),
                  (std::vector<std::string>{"MS Excel", "MS Word", "RTF", "HTML", "Text file", "XML", "DBF", "CSV file",
                                            "DIFF file", "SYLK file", "LaTeX", "SQL", "Windows Clipboard"}));
        EXPECT_EQ(f.GetExportType(), K::aeExcel);
    });
    // Set in another order: still listed by ordinal, the first one selected.
    Dialog.SetAllowedExports({K::aeCSV, K::aeHTML});
    Run([](TfrmExport& f) {
        EXPECT_EQ(KindTexts(f), (std::vector<std::string>{"HTML", "CSV file"}));
        EXPECT_EQ(f.GetExportType(), K::aeHTML);
        EXPECT_EQ(f.CurrentExporter(), f.HTMLExp);
        EXPECT_TRUE(PageShown(f, f.tsHTMLOptions));
    });
    // The workbook, JSON and Markdown follow the classic thirteen when the application
    // allows them; the default above leaves them out.
    Dialog.SetAllowedExports({K::aeMarkdown, K::aeCSV, K::aeJSON, K::aeXLSX});
    Run([](TfrmExport& f) {
        EXPECT_EQ(KindTexts(f), (std::vector<std::string>{"CSV file", "MS Excel (xlsx)", "JSON", "Markdown"}));
        // The filter, the default extension and the current exporter all follow the chosen kind,
        // so a kind is chosen before its values are checked.
        ChooseKind(f, K::aeXLSX);
        EXPECT_EQ(f.CurrentExporter(), f.XLSXExp);
        EXPECT_EQ(f.ExportFileFilter(), "Microsoft Excel workbooks (*.xlsx)|*.xlsx");
        ChooseKind(f, K::aeJSON);
        EXPECT_EQ(f.CurrentExporter(), f.JSONExp);
        EXPECT_EQ(f.ExportFileDefaultExt(), "json");
        ChooseKind(f, K::aeMarkdown);
        EXPECT_EQ(f.CurrentExporter(), f.MarkdownExp);
        EXPECT_EQ(f.ExportFileFilter(), "Markdown files (*.md, *.markdown)|*.md;*.markdown");
    });
    Dialog.SetAllowedExports(EveryAllowedExport);
    // Sixteen is the thirteen kinds of the default set plus the workbook, JSON and Markdown.
    Run([](TfrmExport& f) { EXPECT_EQ(KindTexts(f).size(), 16u); });
}

TEST_F(KindsList, ClipboardAloneStartsWithoutADestination) {
    TMemoryClipboardScope clipboard;
    Dialog.SetAllowedExports({K::aeClipboard});
    // With the option off, the run does not try to open a result afterwards. The check box itself
    // still stays enabled for the clipboard, as checked below.
    Dialog.SetShowFile(false);
    Run([&](TfrmExport& f) {
        EXPECT_EQ(f.GetExportType(), K::aeClipboard);
        EXPECT_EQ(f.CurrentExporter(), f.ClipboardExp);
        EXPECT_FALSE(f.edFileName->isEnabled());
        EXPECT_FALSE(f.btSelectFile->isEnabled());
        EXPECT_TRUE(f.edFileName->text().isEmpty());
        EXPECT_TRUE(f.btStart->isEnabled());
        EXPECT_TRUE(f.cbShowFile->isEnabled());
        // After a run to the clipboard Start is enabled again at once.
        QTest::mouseClick(f.btStart, Qt::LeftButton);
        EXPECT_TRUE(Dialogs.Errors.empty());
        EXPECT_EQ(Dialogs.Messages, (std::vector<std::string>{"3 record(s) are exported!"}));
        EXPECT_TRUE(f.btStart->isEnabled());
    });
    // Name3 belongs to the last of the three customers, so finding it shows that the export ran
    // through to the final row and replaced the text the clipboard held before.
    EXPECT_NE(clipboard.Clip->GetText().find("Name3"), std::string::npos);
}

TEST_F(Pages, ShowOrHideByKindAndKeepTheirPlaces) {
    // One letter per page when shown: Fields, forMats, Header and footer, Captions,
    // Web (HTML options), Excel, SQL and RTF options.
    struct Row {
        K Kind;
        const char* Shown;
    };
    // A dot marks a hidden page. For example "F.H...S." for SQL means that Fields, Header and
    // footer and the SQL options are shown, while formats, captions and the HTML, Excel and RTF
    // options are hidden.
    const Row rows[] = {
        {K::aeExcel, "FMHC.E.."},     {K::aeWord, "FMHC...R"}, {K::aeRTF, "FMHC...R"},   {K::aeHTML, "FMHCW..."},
        {K::aeText, "FMHC...."},      {K::aeXML, "FM......"},  {K::aeDBF, "F......."},   {K::aeCSV, "FMHC...."},
        {K::aeDIFF, "FMHC...."},      {K::aeSylk, "FMHC...."}, {K::aeLaTeX, "FMHC...."}, {K::aeSQL, "F.H...S."},
        {K::aeClipboard, "FMHC...."}, {K::aeXLSX, "FMHC.E.."}, {K::aeJSON, "F..C...."},  {K::aeMarkdown, "FMHC...."},
    };
    Dialog.SetAllowedExports(EveryAllowedExport);
    Run([&](TfrmExport& f) {
        // This array, the letters below and the columns of the Shown strings share one order. A
        // new page has to be added at the same position in all three, and the loop bound of 8 has
        // to grow with them.
        QWidget* pages[] = {f.tsFields,      f.tsFormats,      f.tsHeaderFooter, f.tsCaptions,
                            f.tsHTMLOptions, f.tsExcelOptions, f.tsSQLOptions,   f.tsRTFOptions};
        const char letters[] = "FMHCWESR";
        for (const Row& r : rows) {
            ChooseKind(f, r.Kind);
            std::string shown;
            for (int i = 0; i < 8; ++i) shown += PageShown(f, pages[i]) ? letters[i] : '.';
            // A plain EXPECT lets the loop go on, so one run reports the pages of all kinds that
            // differ.
            EXPECT_EQ(shown, r.Shown) << "kind " << static_cast<int>(r.Kind);
            EXPECT_TRUE(PageShown(f, f.tsExportType));
        }
        // A hidden page keeps its place among the tabs.
        ChooseKind(f, K::aeDBF);
        // The export type page and the eight pages above make nine tabs. DBF hides both Formats
        // and the RTF options, yet they keep the indexes 2 and 8: pages are made invisible, not
        // removed, so code may rely on fixed positions.
        EXPECT_EQ(f.Pages->indexOf(f.tsFormats), 2);
        EXPECT_EQ(f.Pages->indexOf(f.tsRTFOptions), 8);
        EXPECT_EQ(f.Pages->count(), 9);
    });
}

TEST_F(Pages, CommonOptionsHideTheSharedPagesAndLeaveCaptionsAlone) {
    Dialog.SetCommonOptions({});
    Dialog.SetAllowedExports({K::aeCSV});
    Dialog.SetFileName(Dir / "out.csv");
    Dialog.SetShowFile(false);
    Run([&](TfrmExport& f) {
        for (QWidget* p : {f.tsFields, f.tsFormats, f.tsHeaderFooter, f.tsCaptions}) EXPECT_FALSE(PageShown(f, p));
        // The caption is set on the exporter directly because the page for editing it is hidden.
        // Starting the export must not overwrite it from that page's empty or default contents.
        f.ASCIIExp->Captions()->Add("NAME=Customer");
        f.btStartExportClick();
        EXPECT_EQ(f.ASCIIExp->Captions()->Text(), "NAME=Customer\r\n");
    });
    // The expected header line has 24 characters: 22 for "Id;Customer;Price;Born" and two for the
    // line end. The key NAME reaches the field Name, so case does not matter, and fields without
    // an entry keep their own name.
    EXPECT_EQ(ReadFile(Dir / "out.csv").substr(0, 24), "Id;Customer;Price;Born\r\n");
}

TEST_F(FileName, ExtensionFollowsTheKindButNotForTheClipboard) {
    Run([](TfrmExport& f) {
        f.SetFileName("C:\\out\\data.xls");
        ChooseKind(f, K::aeCSV);
        EXPECT_EQ(f.edFileName->text().toStdString(), "C:\\out\\data.csv");
        // The clipboard has no file extension, so the name stays as the previous kind left it.
        // Choosing HTML next replaces .csv as if the clipboard had not been chosen between.
        ChooseKind(f, K::aeClipboard);
        EXPECT_EQ(f.edFileName->text().toStdString(), "C:\\out\\data.csv");
        // The save dialog keeps the filter and extension of the kind chosen before.
        EXPECT_EQ(f.ExportFileFilter(), "CSV files (*.csv)|*.csv");
        EXPECT_EQ(f.ExportFileDefaultExt(), "csv");
        ChooseKind(f, K::aeHTML);
        EXPECT_EQ(f.edFileName->text().toStdString(), "C:\\out\\data.html");
        // A name without an extension gets one: "report" becomes "report.tex" and is not left as
        // it is.
        f.SetFileName("report");
        ChooseKind(f, K::aeLaTeX);
        EXPECT_EQ(f.edFileName->text().toStdString(), "report.tex");
    });
    Dialog.SetAutoChangeFileExt(false);
    Run([](TfrmExport& f) {
        f.SetFileName("C:\\out\\data.xls");
        ChooseKind(f, K::aeCSV);
        EXPECT_EQ(f.edFileName->text().toStdString(), "C:\\out\\data.xls");
    });
}

TEST_F(FileName, SelectFileAsksWithTheKindsFilter) {
    // The answers are used in order: the first click gets a path, the second gets an empty answer,
    // which stands for a cancelled dialog and must leave the edit unchanged.
    Dialogs.FileAnswers = {std::string("/tmp/chosen.sql"), std::nullopt};
    Run([&](TfrmExport& f) {
        f.SetFileName("old.xls");
        ChooseKind(f, K::aeSQL);
        QTest::mouseClick(f.btSelectFile, Qt::LeftButton);
        EXPECT_EQ(f.edFileName->text().toStdString(), "/tmp/chosen.sql");
        QTest::mouseClick(f.btSelectFile, Qt::LeftButton);  // cancelled
        EXPECT_EQ(f.edFileName->text().toStdString(), "/tmp/chosen.sql");
    });
    // The count is asserted before the requests are indexed. The cancelled request counts too,
    // since a request is recorded before it is answered.
    ASSERT_EQ(Dialogs.FileRequests.size(), 2u);
    EXPECT_EQ(Dialogs.FileKinds[0], "save");
    EXPECT_EQ(Dialogs.FileRequests[0].Filter, "SQL files (*.sql)|*.sql");
    EXPECT_EQ(Dialogs.FileRequests[0].DefaultExt, "sql");
    // The edit held a name when the button was clicked, but the request leaves the file name
    // empty, so the dialog is not preset to it.
    EXPECT_EQ(Dialogs.FileRequests[0].FileName, "");
}

TEST_F(FileName, StartAndOpenAfterExportNeedANameOrTheClipboard) {
    Run([](TfrmExport& f) {
        struct Row {
            const char* Text;
            K Kind;
            bool Enabled;
        };
        // A name made only of blanks and tabs counts as no name, while " b " counts as one despite
        // the spaces around it. The clipboard rows are enabled with either kind of empty text
        // because no file is needed.
        const Row rows[] = {
            {"", K::aeExcel, false},  {"  \t ", K::aeCSV, false}, {"a.csv", K::aeCSV, true},
            {" b ", K::aeText, true}, {"", K::aeClipboard, true}, {" ", K::aeClipboard, true},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string("'") + r.Text + "'");
            f.SetAutoChangeFileExt(false);
            ChooseKind(f, r.Kind);
            // The text is set after the kind, so this change alone has to bring both controls up
            // to date for the row. It also works for the clipboard, where the edit is disabled for
            // the user.
            f.edFileName->setText(QString::fromUtf8(r.Text));
            EXPECT_EQ(f.btStart->isEnabled(), r.Enabled);
            EXPECT_EQ(f.cbShowFile->isEnabled(), r.Enabled);
        }
        // Typed into the edit as a user does.
        ChooseKind(f, K::aeCSV);
        f.edFileName->clear();
        EXPECT_FALSE(f.btStart->isEnabled());
        QTest::keyClicks(f.edFileName, "x.csv");
        EXPECT_TRUE(f.btStart->isEnabled());
        // Not while running: the state rule comes first.
        f.SetWorkState(TWorkState::wsRun);
        EXPECT_FALSE(f.btStart->isEnabled());
        f.SetWorkState(TWorkState::wsNone);
        // Leaving the running state applies the name rule again. The edit still holds "x.csv", so
        // Start comes back; with an empty edit it would stay disabled.
        EXPECT_TRUE(f.btStart->isEnabled());
    });
}

TEST_F(FieldsPage, ListsTheLabelsAndMovesSelectionsInReverseOrder) {
    // The label is set before the dialog runs because the lists are filled for the form. They show
    // display labels, not field names.
    Data->FieldByName("Name")->SetDisplayLabel("Customer");
    Run([](TfrmExport& f) {
        EXPECT_EQ(Items(f.SrcList), (std::vector<std::string>{"Id", "Customer", "Price", "Born"}));
        EXPECT_TRUE(Items(f.DstList).empty());
        EXPECT_TRUE(f.btInclude->isEnabled());
        EXPECT_TRUE(f.btIncludeAll->isEnabled());
        EXPECT_FALSE(f.btExclude->isEnabled());
        EXPECT_FALSE(f.btExcludeAll->isEnabled());
        for (int i : {0, 1, 2}) f.SrcList->item(i)->setSelected(true);
        QTest::mouseClick(f.btInclude, Qt::LeftButton);
        // The selected items are moved from the last to the first: of rows 0, 1 and 2, Price goes
        // over first and Id last.
        EXPECT_EQ(Items(f.DstList), (std::vector<std::string>{"Price", "Customer", "Id"}));
        EXPECT_EQ(Items(f.SrcList), (std::vector<std::string>{"Born"}));
        // The item at the first selected position (clamped to the last) is selected next.
        EXPECT_TRUE(f.SrcList->item(0)->isSelected());
        // The entry labelled Customer still leads to the field Name. Items carry their field with
        // them, so a move does not look it up again by its text.
        EXPECT_EQ(f.DstList->FieldAt(1), f.DataSet()->FieldByName("Name"));
        EXPECT_TRUE(f.btExclude->isEnabled());
        QTest::mouseClick(f.btExcludeAll, Qt::LeftButton);
        // Moving everything keeps the order of the list it comes from, unlike moving a selection.
        // Price, Customer and Id are appended after Born, which had never left.
        EXPECT_EQ(Items(f.SrcList), (std::vector<std::string>{"Born", "Price", "Customer", "Id"}));
        EXPECT_TRUE(Items(f.DstList).empty());
        EXPECT_FALSE(f.btExclude->isEnabled());
        EXPECT_FALSE(f.btExcludeAll->isEnabled());
        QTest::mouseClick(f.btIncludeAll, Qt::LeftButton);
        EXPECT_EQ(Items(f.DstList), (std::vector<std::string>{"Born", "Price", "Customer", "Id"}));
        EXPECT_FALSE(f.btInclude->isEnabled());
        EXPECT_FALSE(f.btIncludeAll->isEnabled());
    });
}

TEST_F(FieldsPage, DoubleClicksMoveAndAnEmptyListIgnoresThem) {
    Run([](TfrmExport& f) {
        // The page has to be the current one, so that the list is visible and laid out before the
        // mouse events are sent to positions inside it.
        f.Pages->setCurrentWidget(f.tsFields);
        DoubleClickItem(f.SrcList, 2);
        EXPECT_EQ(Items(f.DstList), (std::vector<std::string>{"Price"}));
        DoubleClickItem(f.DstList, 0);
        EXPECT_TRUE(Items(f.DstList).empty());
        // A field that comes back is appended at the end. Price was third and is now last; the
        // original order is not restored.
        EXPECT_EQ(Items(f.SrcList), (std::vector<std::string>{"Id", "Name", "Born", "Price"}));
        // A double click on the empty exported list changes nothing.
        QTest::mouseDClick(f.DstList->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(Items(f.SrcList), (std::vector<std::string>{"Id", "Name", "Born", "Price"}));
        EXPECT_TRUE(Items(f.DstList).empty());
    });
}

TEST_F(FieldsPage, DropsAreAcceptedOnlyFromTheOtherList) {
    Run([](TfrmExport& f) {
        f.Pages->setCurrentWidget(f.tsFields);
        // Entering the page selects the first item, so without this Id would be dragged along with
        // Name.
        f.SrcList->clearSelection();
        f.SrcList->item(1)->setSelected(true);
        // Sends a whole drag by hand, since a real one would need its own event loop. The drop is
        // sent even when the enter or the move was refused, so the refusal cases also show that a
        // stray drop moves nothing. The result is true only if all three events were accepted.
        auto send = [](TFieldListBox* target, QMimeData* data) {
            QPoint at(5, 5);
            QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target->viewport(), &enter);
            bool accepted = enter.isAccepted();
            QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target->viewport(), &move);
            accepted = accepted && move.isAccepted();
            QDropEvent drop(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target->viewport(), &drop);
            return accepted && drop.isAccepted();
        };
        // The caller owns the returned data, and the events only point to it. It therefore has to
        // outlive the calls of send, and it is used for both targets below.
        std::unique_ptr<QMimeData> fromSrc(f.SrcList->DragData());
        // Onto itself: refused, nothing moves.
        EXPECT_FALSE(send(f.SrcList, fromSrc.get()));
        EXPECT_TRUE(Items(f.DstList).empty());
        // Something that is not a field list (text from another widget): refused.
        QMimeData text;
        text.setText(QStringLiteral("Name"));
        EXPECT_FALSE(send(f.DstList, &text));
        EXPECT_TRUE(Items(f.DstList).empty());
        // From the available list onto the exported list: acts as ">".
        EXPECT_TRUE(send(f.DstList, fromSrc.get()));
        EXPECT_EQ(Items(f.DstList), (std::vector<std::string>{"Name"}));
        // And back: acts as "<".
        f.DstList->item(0)->setSelected(true);
        // The data is taken after the item is selected, as a real drag would start from the
        // selection in the exported list.
        std::unique_ptr<QMimeData> fromDst(f.DstList->DragData());
        EXPECT_TRUE(send(f.SrcList, fromDst.get()));
        EXPECT_TRUE(Items(f.DstList).empty());
        EXPECT_EQ(Items(f.SrcList).back(), "Name");
    });
}

TEST_F(FieldsPage, EnteringThePageSelectsTheFirstItem) {
    Run([](TfrmExport& f) {
        EXPECT_TRUE(f.SrcList->selectedItems().isEmpty());
        f.Pages->setCurrentWidget(f.tsFields);
        // This must stop the script on a mismatch, because the next line reads the first selected
        // item.
        ASSERT_EQ(f.SrcList->selectedItems().size(), 1);
        EXPECT_EQ(f.SrcList->selectedItems()[0]->text().toStdString(), "Id");
        EXPECT_EQ(f.focusWidget(), f.SrcList);
        // With every field exported the exported list gets the selection.
        QTest::mouseClick(f.btIncludeAll, Qt::LeftButton);
        // The page is left and entered again because the selection is made on entering. Clearing
        // the exported list in between ensures that the item found below was selected by that step
        // and not by the earlier move.
        f.Pages->setCurrentWidget(f.tsExportType);
        f.DstList->clearSelection();
        f.Pages->setCurrentWidget(f.tsFields);
        EXPECT_EQ(f.DstList->selectedItems().size(), 1);
    });
}

TEST_F(FieldsPage, OnlyVisibleFieldsLeavesHiddenFieldsOut) {
    Data->FieldByName("Name")->SetVisible(false);
    // The option is off by default, so a field hidden in the data set is still offered for export.
    Run([](TfrmExport& f) { EXPECT_EQ(Items(f.SrcList), (std::vector<std::string>{"Id", "Name", "Price", "Born"})); });
    // The option takes effect in the next run, whose new form fills the list without Name while
    // the other fields keep their order.
    Dialog.SetOnlyVisibleFields(true);
    Run([](TfrmExport& f) { EXPECT_EQ(Items(f.SrcList), (std::vector<std::string>{"Id", "Price", "Born"})); });
}
