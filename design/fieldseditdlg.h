// The fields editor: chooses the lines of an export component's ExportedFields. The
// caller fills SrcList with the field names not exported yet and DstList with the
// exported ones, shows it modally and on OK takes DstList's lines in their order.
// SrcList keeps its items in alphabetical order at all times, DstList in arrival order;
// either list accepts a drop only from the other one.
#pragma once

#include <QDialog>
#include <QStringList>

#include "mzexport/dialog/fieldlistbox.h"

class QLabel;
class QPushButton;

namespace mz {

class TfmMzFieldsEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfmMzFieldsEditDlg(QWidget* Parent = nullptr);

    // The lines of a list, in its order.
    static QStringList Lines(const QListWidget* List);
    static void AddLines(QListWidget* List, const QStringList& Lines);

    void FormShow();
    void IncludeBtnClick();
    void ExcludeBtnClick();
    void IncAllBtnClick();
    void ExcAllBtnClick();
    // A drop of Source's selected items on the list (only from the other list).
    void SrcListDragDrop(QListWidget* Source);
    void DstListDragDrop(QListWidget* Source);
    bool SrcListDragOver(const QListWidget* Source) const { return Source == DstList; }
    bool DstListDragOver(const QListWidget* Source) const { return Source == SrcList; }

    int GetFirstSelection(const QListWidget* List) const;
    // Appends the selected items of From to To, from the last selected to the first.
    void MoveSelected(QListWidget* From, QListWidget* To);
    void SetItem(QListWidget* List, int Index);
    void SetButtons();

    QLabel* SrcLabel;
    TFieldListBox* SrcList;
    QLabel* DstLabel;
    TFieldListBox* DstList;
    QPushButton* IncludeBtn;
    QPushButton* IncAllBtn;
    QPushButton* ExcludeBtn;
    QPushButton* ExAllBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void DropOn(QListWidget* Target, QListWidget* Source);
};

}  // namespace mz
