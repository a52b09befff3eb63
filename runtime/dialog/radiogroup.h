// A radio group: a captioned box of exclusive choices arranged in columns, each item a
// text with an integer attached. Items fill the columns from top to bottom, as the
// framework's radio group arranges them.
#pragma once

#include <QGroupBox>
#include <QList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace mz {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(const QString& Caption, int Columns, QWidget* Parent = nullptr);

    void Clear();
    // Appends an item; the buttons are laid out again.
    void AddItem(const QString& Text, int Object);
    int Count() const { return static_cast<int>(FItems.size()); }
    QString ItemText(int Index) const;
    int ItemObject(int Index) const;
    // The position of the item whose object is Object, or -1.
    int IndexOfObject(int Object) const;
    QRadioButton* Button(int Index) const;

    // The selected position, or -1. Setting it does not emit Clicked.
    int ItemIndex() const;
    void SetItemIndex(int Index);

signals:
    // The user chose an item.
    void Clicked();

private:
    void Arrange();

    struct TItem {
        QRadioButton* Button;
        int Object;
    };
    int FColumns;
    QList<TItem> FItems;
    QButtonGroup* FGroup;
    QGridLayout* FLayout;
};

}  // namespace mz
