// The two dialogs on their own: the fields editor's lists, buttons and drops, and the
// HTML template editor's values, preview, templates and template files.
#include "design_support.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

#include "fieldseditdlg.h"
#include "htmltemplateeditdlg.h"
#include "mzexport/platform/files/inifiles.h"
#include "support/files.h"

using namespace designtest;

namespace {

// Rows are returned in list order, so a comparison with a QStringList checks the order of the
// fields as well as their names.
QStringList Items(const QListWidget* L) { return TfmMzFieldsEditDlg::Lines(L); }

// The old selection is cleared first because setSelected on a multiple-selection list adds to it.
// Every name must be in the list, since front() has nothing to return when findItems comes back
// empty.
void SelectOnly(QListWidget* L, const QStringList& Names) {
    L->clearSelection();
    for (const QString& n : Names) L->findItems(n, Qt::MatchExactly).front()->setSelected(true);
}

}  // namespace

TEST(FieldsEditorDialog, ShownWithNothingAvailableSelectsTheFirstExportedField) {
    TfmMzFieldsEditDlg dlg;
    EXPECT_EQ(dlg.objectName(), "fmMzFieldsEditDlg");
    EXPECT_EQ(dlg.windowTitle(), "Fields Editor");
    EXPECT_FALSE(dlg.ExcludeBtn->isEnabled());
    EXPECT_FALSE(dlg.ExAllBtn->isEnabled());
    TfmMzFieldsEditDlg::AddLines(dlg.DstList, {"Name", "Id"});
    dlg.show();
    EXPECT_FALSE(dlg.IncludeBtn->isEnabled());
    EXPECT_FALSE(dlg.IncAllBtn->isEnabled());
    EXPECT_TRUE(dlg.ExcludeBtn->isEnabled());
    EXPECT_TRUE(dlg.DstList->item(0)->isSelected());
    // The exported list keeps the order it was given: sorted, Id would stand here instead of Name.
    EXPECT_EQ(dlg.DstList->item(0)->text(), "Name");
}

// The available list sorts itself and the exported list does not. Taking Price and Amount out of
// Price, Id, Amount leaves Id, while Born, Name grows to Amount, Born, Name, Price. The handlers
// are called directly, so the dialog need not be shown.
TEST(FieldsEditorDialog, MovedBackFieldsTakeTheirAlphabeticalPlace) {
    TfmMzFieldsEditDlg dlg;
    TfmMzFieldsEditDlg::AddLines(dlg.SrcList, {"Name", "Born"});
    TfmMzFieldsEditDlg::AddLines(dlg.DstList, {"Price", "Id", "Amount"});
    EXPECT_EQ(Items(dlg.SrcList), (QStringList{"Born", "Name"}));
    SelectOnly(dlg.DstList, {"Price", "Amount"});
    dlg.ExcludeBtnClick();
    EXPECT_EQ(Items(dlg.SrcList), (QStringList{"Amount", "Born", "Name", "Price"}));
    EXPECT_EQ(Items(dlg.DstList), (QStringList{"Id"}));
    // Double clicks act as the buttons; ">>" and "<<" move everything.
    emit dlg.DstList->DoubleClicked();
    // Id was the only field left, and it moves although the test selected nothing before the
    // double click. The exported list is now empty, which is why its button is disabled.
    EXPECT_EQ(Items(dlg.DstList), QStringList{});
    EXPECT_FALSE(dlg.ExcludeBtn->isEnabled());
    dlg.IncAllBtnClick();
    // The result is alphabetical only because the fields arrive in the order of the sorted
    // available list.
    EXPECT_EQ(Items(dlg.DstList), (QStringList{"Amount", "Born", "Id", "Name", "Price"}));
    EXPECT_FALSE(dlg.IncludeBtn->isEnabled());
}

TEST(FieldsEditorDialog, ADropAppendsFromTheLastSelectedUpAndOnlyFromTheOtherList) {
    TfmMzFieldsEditDlg dlg;
    // The list sorts these to Amount, Name, Price, so the selection below covers rows 0 and 2, in
    // whatever order the names are passed.
    TfmMzFieldsEditDlg::AddLines(dlg.SrcList, {"Price", "Amount", "Name"});
    SelectOnly(dlg.SrcList, {"Price", "Amount"});
    EXPECT_TRUE(dlg.DstListDragOver(dlg.SrcList));
    EXPECT_FALSE(dlg.DstListDragOver(dlg.DstList));
    dlg.DstListDragDrop(dlg.SrcList);
    // Price stands below Amount in the sorted list, so it arrives first.
    EXPECT_EQ(Items(dlg.DstList), (QStringList{"Price", "Amount"}));
    EXPECT_EQ(Items(dlg.SrcList), (QStringList{"Name"}));
    EXPECT_TRUE(dlg.ExcludeBtn->isEnabled());
    // A drop of the exported list on itself is refused.
    SelectOnly(dlg.DstList, {"Price"});
    // The drop handler is called without asking the drag-over handler first, so it has to refuse
    // its own list by itself.
    dlg.DstListDragDrop(dlg.DstList);
    EXPECT_EQ(Items(dlg.DstList), (QStringList{"Price", "Amount"}));
    EXPECT_FALSE(dlg.SrcListDragOver(dlg.SrcList));
}

namespace {

// The template choice followed by the eleven values that belong to it. ValuesOf and OfRecord fill
// the members by position, and ten of them are colours, so two swapped entries would still
// compile; keep all three in the same order.
struct TEleven {
    THTMLTemplate Template;
    TColor Back, Text, Link, VLink, ALink;
    std::string Font;
    TColor HeadBg, HeadFont, OddBg, TableBg, TableFont;
    // The defaulted comparison covers every member, including one added later.
    bool operator==(const TEleven&) const = default;
};

// Reads what the dialog holds, not what its preview paints; the tests check the colours of the
// preview widgets separately.
TEleven ValuesOf(const TfmMzHTMLTemplateEditDlg& d) {
    return {d.Template(),     d.BackGroundColor(), d.DefaultTextColor(),  d.LinkColor(),           d.VLinkColor(),
            d.ALinkColor(),   d.TextFontName(),    d.HeadersRowBgColor(), d.HeadersRowFontColor(), d.OddRowBgColor(),
            d.TableBgColor(), d.TableFontColor()};
}

// The record pointer is dereferenced unchecked, so T must be a template that has a record.
TEleven OfRecord(THTMLTemplate T) {
    const RHTMLTemplate& r = *TemplateRecord(T);
    return {T,
            r.BackgroundColor,
            r.TextColor,
            r.LinkColor,
            r.VLinkColor,
            r.ALinkColor,
            std::string(r.FontName),
            r.HeadersRowBgColor,
            r.HeadersRowFontColor,
            r.OddRowBgColor,
            r.TableBgColor,
            r.TableFontColor};
}

}  // namespace

TEST(TemplateEditorDialog, ANewEditorHoldsBlackAndShowsWhatItHolds) {
    TfmMzHTMLTemplateEditDlg dlg;
    EXPECT_EQ(dlg.objectName(), "fmMzHTMLTemplateEditDlg");
    EXPECT_EQ(dlg.windowTitle(), "Editing HTML Template");
    // Zero is black for each of the ten colours, and the font name starts out empty.
    EXPECT_EQ(ValuesOf(dlg), (TEleven{THTMLTemplate::htCustom, 0, 0, 0, 0, 0, "", 0, 0, 0, 0, 0}));
    EXPECT_EQ(dlg.cbxTemplate->count(), 10);
    EXPECT_EQ(dlg.cbxTemplate->itemText(0), "Custom");
    // Black handed in changes nothing, and the preview shows black already.
    dlg.SetBackGroundColor(clBlack);
    EXPECT_EQ(dlg.BackPanel->Color(), clBlack);
    EXPECT_EQ(dlg.findChild<THTMLPreviewLabel*>("Data7")->FontColor(), clBlack);
}

TEST(TemplateEditorDialog, ChoosingATemplateInTheListTakesOverItsElevenValues) {
    TfmMzHTMLTemplateEditDlg dlg;
    dlg.show();
    // The entry is looked up by its text, so the test does not depend on its position; findText
    // gives -1 when there is no such entry.
    int bw = dlg.cbxTemplate->findText("Black&White");
    ASSERT_GE(bw, 0);
    dlg.cbxTemplate->setCurrentIndex(bw);
    EXPECT_EQ(ValuesOf(dlg), OfRecord(THTMLTemplate::htBW));
    EXPECT_EQ(dlg.TextFontName(), "Arial");
    // The widget names do not tell which value a row shows: Row4 carries the odd row colour and
    // OddRow2 the table colour.
    EXPECT_EQ(dlg.findChild<THTMLPreviewPanel*>("Row4")->Color(), TemplateRecord(THTMLTemplate::htBW)->OddRowBgColor);
    EXPECT_EQ(dlg.findChild<THTMLPreviewPanel*>("OddRow2")->Color(), TemplateRecord(THTMLTemplate::htBW)->TableBgColor);
}

TEST(TemplateEditorDialog, AClickToWhiteMakesTheTemplateCustom) {
    TScriptedDialogs dialogs;
    TfmMzHTMLTemplateEditDlg dlg;
    dlg.SetTemplate(THTMLTemplate::htGray);
    dlg.show();
    EXPECT_EQ(dlg.cbxTemplate->currentText(), "Gray");
    // One answer is queued for the one click that follows; the scripted dialogs hand it out in
    // place of a real colour dialog.
    dialogs.ColorAnswers = {clWhite};
    auto* row = dlg.findChild<THTMLPreviewPanel*>("Row3");
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(dlg.OddRowBgColor(), clWhite);
    EXPECT_EQ(row->Color(), clWhite);
    EXPECT_EQ(dlg.cbxTemplate->currentText(), "Custom");
    // Starting from the full Gray record and changing two members also proves that the click left
    // the other ten alone.
    TEleven want = OfRecord(THTMLTemplate::htGray);
    want.Template = THTMLTemplate::htCustom;
    want.OddBg = clWhite;
    EXPECT_EQ(ValuesOf(dlg), want);
    // A cancelled colour dialog changes nothing.
    dialogs.ColorAnswers = {std::nullopt};
    QTest::mouseClick(dlg.findChild<THTMLPreviewLabel*>("Head2"), Qt::LeftButton);
    EXPECT_EQ(ValuesOf(dlg), want);
}

TEST(TemplateEditorDialog, SaveAndLoadReproduceTheElevenValuesWithoutABorderColour) {
    TScriptedDialogs dialogs;
    fs::path file = mztest::TestDir() / "colours.htf";
    TfmMzHTMLTemplateEditDlg a;
    a.SetTemplate(THTMLTemplate::htMurky);
    // These two values depart from the Murky record, so the file has to carry the values
    // themselves; a template name alone could not bring them back.
    a.SetTableFontColor(0x123456);
    a.SetTextFontName("Courier New");
    dialogs.FileAnswers = {file.string()};
    a.btSaveTemplateClick();
    ASSERT_EQ(dialogs.FileRequests.size(), 1u);
    EXPECT_EQ(dialogs.FileRequests[0].Title, "Save as HTML template");
    EXPECT_EQ(dialogs.FileRequests[0].Filter, "HTML template file (*.htf)|*.htf");
    EXPECT_EQ(dialogs.FileRequests[0].DefaultExt, "htf");
    std::string text = mztest::ReadFile(file);
    EXPECT_EQ(text.find("Border-color"), std::string::npos) << text;
    EXPECT_NE(text.find("Font-family=Courier New"), std::string::npos) << text;

    // A file with a border colour loads the same: the key is ignored.
    mztest::WriteFile(file, text + "Border-color=0x00ff00\r\n");
    // A fresh dialog holds black and an empty font name, so the values compared below can only
    // have come from the file.
    TfmMzHTMLTemplateEditDlg b;
    dialogs.FileAnswers = {file.string()};
    b.btLoadTemplateClick();
    EXPECT_EQ(dialogs.FileRequests[1].Title, "Load HTML template");
    TEleven want = ValuesOf(a);
    // Loading gives Custom whatever template the saved values started from.
    want.Template = THTMLTemplate::htCustom;
    EXPECT_EQ(ValuesOf(b), want);
    // A file that does not exist changes no value but makes the template custom.
    b.SetTemplate(THTMLTemplate::htOlive);
    TEleven olive = ValuesOf(b);
    // This goes past the file dialog, so no scripted answer is needed.
    b.LoadTemplateFile((mztest::TestDir() / "missing.htf").string());
    olive.Template = THTMLTemplate::htCustom;
    EXPECT_EQ(ValuesOf(b), olive);
}

TEST(TemplateEditorDialog, EscapeOnCancelClosesWithCancel) {
    TfmMzHTMLTemplateEditDlg dlg;
    dlg.show();
    dlg.btCancel->setFocus();
    QTest::keyClick(dlg.btCancel, Qt::Key_Escape);
    // A dialog's result is Rejected before it is closed too, so it is the visibility check below
    // that shows Escape really closed it.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
}
