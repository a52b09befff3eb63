/*
 * Holds each choice as a radio button with an integer attached. An item's position in FItems is
 * also its id in the exclusive FGroup, which makes the checked id the selected index, or -1 when
 * nothing is checked. Clicked is driven by idClicked, which Qt emits for a click but not for
 * setChecked, so SetItemIndex stays silent.
 */
#include "mzexport/dialog/radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace mz {

TRadioGroup::TRadioGroup(const QString& Caption, int Columns, QWidget* Parent)
    : QGroupBox(Caption, Parent),
      FColumns(Columns < 1 ? 1 : Columns),
      FGroup(new QButtonGroup(this)),
      FLayout(new QGridLayout(this)) {
    FGroup->setExclusive(true);
    connect(FGroup, &QButtonGroup::idClicked, this, [this](int) { emit Clicked(); });
}

void TRadioGroup::Clear() {
    for (auto& item : FItems) {
        FGroup->removeButton(item.Button);
        delete item.Button;
    }
    FItems.clear();
}

void TRadioGroup::AddItem(const QString& Text, int Object) {
    auto* b = new QRadioButton(Text, this);
    // Built from the group's own object name, which therefore has to be set before items are
    // added.
    b->setObjectName(objectName() + QStringLiteral("Item") + QString::number(FItems.size()));
    FGroup->addButton(b, static_cast<int>(FItems.size()));
    FItems.push_back({b, Object});
    Arrange();
}

// Deletes the old layout items, not the buttons, and places the buttons again. The rows per column
// are rounded up: 7 items in 3 columns give (7 + 2) / 3 = 3, so item 5 lands in row 2, column 1.
void TRadioGroup::Arrange() {
    while (FLayout->count() > 0) delete FLayout->takeAt(0);
    int n = Count();
    int perColumn = (n + FColumns - 1) / FColumns;
    for (int i = 0; i < n; ++i) FLayout->addWidget(FItems[i].Button, i % perColumn, i / perColumn);
}

QString TRadioGroup::ItemText(int Index) const {
    return Index >= 0 && Index < Count() ? FItems[Index].Button->text() : QString();
}

int TRadioGroup::ItemObject(int Index) const { return Index >= 0 && Index < Count() ? FItems[Index].Object : -1; }

int TRadioGroup::IndexOfObject(int Object) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].Object == Object) return i;
    return -1;
}

QRadioButton* TRadioGroup::Button(int Index) const {
    return Index >= 0 && Index < Count() ? FItems[Index].Button : nullptr;
}

int TRadioGroup::ItemIndex() const { return FGroup->checkedId(); }

void TRadioGroup::SetItemIndex(int Index) {
    if (Index >= 0 && Index < Count()) {
        FItems[Index].Button->setChecked(true);
    } else if (QAbstractButton* checked = FGroup->checkedButton()) {
        // An exclusive group keeps one button checked; lift that for "no selection".
        FGroup->setExclusive(false);
        checked->setChecked(false);
        FGroup->setExclusive(true);
    }
}

}  // namespace mz
