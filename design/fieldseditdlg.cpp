/*
 * Shows two lists side by side and moves text lines between them by button, double click or drag
 * and drop. Each way ends in a transfer followed by SetButtons, which brings the buttons in line
 * with the new item counts. The button handlers also restore focus and selection through SetItem,
 * which a drop leaves alone. The list items are the data being edited: a caller fills them with
 * AddLines before showing the dialog and reads the result back with Lines.
 */
#include "fieldseditdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace mz {

TfmMzFieldsEditDlg::TfmMzFieldsEditDlg(QWidget* Parent) : QDialog(Parent) {
    setObjectName("fmMzFieldsEditDlg");
    setWindowTitle("Fields Editor");
    SrcLabel = new QLabel("Available fields:", this);
    SrcLabel->setObjectName("SrcLabel");
    SrcList = new TFieldListBox(this);
    SrcList->setObjectName("SrcList");
    // Qt sorts on insertion here, so a plain addItem is enough to put a returned field in its
    // place.
    SrcList->setSortingEnabled(true);
    DstLabel = new QLabel("Exported fields:", this);
    DstLabel->setObjectName("DstLabel");
    DstList = new TFieldListBox(this);
    DstList->setObjectName("DstList");
    SrcList->SetPartner(DstList);
    DstList->SetPartner(SrcList);
    auto button = [this](const char* Name, const char* Text) {
        auto* b = new QPushButton(Text, this);
        b->setObjectName(Name);
        // A push button in a QDialog is auto-default unless told otherwise, and Enter would click
        // the one with the focus. With this off, Enter goes to the default button, OK.
        b->setAutoDefault(false);
        return b;
    };
    IncludeBtn = button("IncludeBtn", ">");
    IncAllBtn = button("IncAllBtn", ">>");
    ExcludeBtn = button("ExcludeBtn", "<");
    ExAllBtn = button("ExAllBtn", "<<");
    ExcludeBtn->setEnabled(false);
    ExAllBtn->setEnabled(false);
    OKBtn = button("OKBtn", "OK");
    OKBtn->setDefault(true);
    CancelBtn = button("CancelBtn", "Cancel");

    auto* grid = new QGridLayout;
    grid->addWidget(SrcLabel, 0, 0);
    grid->addWidget(DstLabel, 0, 2);
    grid->addWidget(SrcList, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton* b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn}) middle->addWidget(b);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(DstList, 1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(OKBtn);
    bottom->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);
    setFixedSize(440, 320);

    connect(IncludeBtn, &QPushButton::clicked, this, [this] { IncludeBtnClick(); });
    connect(IncAllBtn, &QPushButton::clicked, this, [this] { IncAllBtnClick(); });
    connect(ExcludeBtn, &QPushButton::clicked, this, [this] { ExcludeBtnClick(); });
    connect(ExAllBtn, &QPushButton::clicked, this, [this] { ExcAllBtnClick(); });
    // A double click takes the button's path, so it moves the whole selection and not just the
    // item under the mouse.
    connect(SrcList, &TFieldListBox::DoubleClicked, this, [this] { IncludeBtnClick(); });
    connect(DstList, &TFieldListBox::DoubleClicked, this, [this] { ExcludeBtnClick(); });
    connect(SrcList, &TFieldListBox::FieldsDropped, this, [this](TFieldListBox* s) { SrcListDragDrop(s); });
    connect(DstList, &TFieldListBox::FieldsDropped, this, [this](TFieldListBox* s) { DstListDragDrop(s); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList TfmMzFieldsEditDlg::Lines(const QListWidget* List) {
    QStringList out;
    for (int i = 0; i < List->count(); ++i) out << List->item(i)->text();
    return out;
}

void TfmMzFieldsEditDlg::AddLines(QListWidget* List, const QStringList& Lines) {
    for (const QString& s : Lines) List->addItem(s);
}

void TfmMzFieldsEditDlg::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored; they must not reset the focus and selection.
    if (!Event->spontaneous()) FormShow();
}

void TfmMzFieldsEditDlg::FormShow() {
    SetButtons();
    if (SrcList->count() > 0)
        SetItem(SrcList, 0);
    else
        SetItem(DstList, 0);
}

int TfmMzFieldsEditDlg::GetFirstSelection(const QListWidget* List) const {
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->isSelected()) return i;
    return -1;
}

void TfmMzFieldsEditDlg::MoveSelected(QListWidget* From, QListWidget* To) {
    // Runs from the bottom up because takeItem shifts the rows below the taken one. With rows 1
    // and 3 of A B C D selected, D goes first and B second, so an unsorted target receives D, B.
    for (int i = From->count() - 1; i >= 0; --i) {
        if (!From->item(i)->isSelected()) continue;
        To->addItem(From->item(i)->text());  // a sorted list puts it in its place
        // takeItem removes the item from the list and passes its ownership to the caller, so it
        // has to be deleted here.
        delete From->takeItem(i);
    }
}

void TfmMzFieldsEditDlg::SetItem(QListWidget* List, int Index) {
    List->setFocus();
    int last = List->count() - 1;
    // Clamps the row to what is left after a move. If row 4 of five items was moved, last is 3 and
    // row 3 is chosen; a -1 from GetFirstSelection becomes 0. For index 0 on an emptied list, last
    // is -1, so no row is set.
    if (Index < 0)
        Index = 0;
    else if (Index > last)
        Index = last;
    if (Index >= 0) List->setCurrentRow(Index, QItemSelectionModel::Select);
    SetButtons();
}

void TfmMzFieldsEditDlg::SetButtons() {
    bool src = SrcList->count() > 0, dst = DstList->count() > 0;
    IncludeBtn->setEnabled(src);
    IncAllBtn->setEnabled(src);
    ExcludeBtn->setEnabled(dst);
    ExAllBtn->setEnabled(dst);
}

void TfmMzFieldsEditDlg::IncludeBtnClick() {
    // Taken before the move, because afterwards the selected items are gone from the list.
    int f = GetFirstSelection(SrcList);
    MoveSelected(SrcList, DstList);
    SetItem(SrcList, f);
}

void TfmMzFieldsEditDlg::ExcludeBtnClick() {
    int f = GetFirstSelection(DstList);
    MoveSelected(DstList, SrcList);
    SetItem(DstList, f);
}

void TfmMzFieldsEditDlg::IncAllBtnClick() {
    // Copies from the top down, so the fields arrive in the order shown, unlike with MoveSelected.
    // The copy must come before clear, which deletes the items.
    for (int i = 0; i < SrcList->count(); ++i) DstList->addItem(SrcList->item(i)->text());
    SrcList->clear();
    SetItem(SrcList, 0);
}

void TfmMzFieldsEditDlg::ExcAllBtnClick() {
    for (int i = 0; i < DstList->count(); ++i) SrcList->addItem(DstList->item(i)->text());
    DstList->clear();
    SetItem(DstList, 0);
}

void TfmMzFieldsEditDlg::DropOn(QListWidget* Target, QListWidget* Source) {
    if (Source == Target || (Source != SrcList && Source != DstList)) return;
    // Holds back repainting until all the items have moved.
    Target->setUpdatesEnabled(false);
    MoveSelected(Source, Target);
    Target->setUpdatesEnabled(true);
    SetButtons();
}

void TfmMzFieldsEditDlg::SrcListDragDrop(QListWidget* Source) {
    if (SrcListDragOver(Source)) DropOn(SrcList, Source);
}

void TfmMzFieldsEditDlg::DstListDragDrop(QListWidget* Source) {
    if (DstListDragOver(Source)) DropOn(DstList, Source);
}

}  // namespace mz
