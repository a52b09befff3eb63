/*
 * Moves fields between two partner lists by passing an identity instead of items: a drag carries
 * the source list's address as decimal text, and the target compares it with its own partner's
 * address. An accepted drop changes neither list; it emits FieldsDropped, and the receiver of that
 * signal does the move. A list without a partner refuses every drop.
 */
#include "mzexport/dialog/fieldlistbox.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>

namespace mz {

namespace {
constexpr int FieldRole = Qt::UserRole + 1;

// The address is compared as text and not turned back into a pointer; the pointer that dropEvent
// emits is FPartner.
QByteArray Identity(const TFieldListBox* List) { return QByteArray::number(reinterpret_cast<quintptr>(List)); }
}  // namespace

TFieldListBox::TFieldListBox(QWidget* Parent) : QListWidget(Parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
}

// The item stores the bare address and does not own the field, so the field must outlive any use
// of what FieldAt returns.
void TFieldListBox::AddField(const QString& Text, TField* Field) {
    auto* item = new QListWidgetItem(Text, this);
    item->setData(FieldRole, QVariant::fromValue(reinterpret_cast<quintptr>(Field)));
}

// A row out of range, such as -1 for no current row, gives nullptr.
TField* TFieldListBox::FieldAt(int Row) const {
    QListWidgetItem* it = item(Row);
    return it ? reinterpret_cast<TField*>(it->data(FieldRole).value<quintptr>()) : nullptr;
}

QStringList TFieldListBox::mimeTypes() const { return {QString::fromLatin1(MimeType)}; }

QMimeData* TFieldListBox::mimeData(const QList<QListWidgetItem*>&) const { return DragData(); }

QMimeData* TFieldListBox::DragData() const {
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(MimeType), Identity(this));
    return data;
}

bool TFieldListBox::AcceptsDrag(const QMimeData* Data) const {
    return FPartner && Data && Data->hasFormat(QString::fromLatin1(MimeType)) &&
           Data->data(QString::fromLatin1(MimeType)) == Identity(FPartner);
}

void TFieldListBox::mouseDoubleClickEvent(QMouseEvent* Event) {
    QListWidget::mouseDoubleClickEvent(Event);
    emit DoubleClicked();
}

void TFieldListBox::dragEnterEvent(QDragEnterEvent* Event) {
    if (AcceptsDrag(Event->mimeData()))
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TFieldListBox::dragMoveEvent(QDragMoveEvent* Event) {
    if (AcceptsDrag(Event->mimeData()))
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TFieldListBox::dropEvent(QDropEvent* Event) {
    if (!AcceptsDrag(Event->mimeData())) {
        Event->ignore();
        return;
    }
    // The form moves the items itself; the source must not remove anything on its side.
    Event->setDropAction(Qt::CopyAction);
    // acceptProposedAction() would put the proposed action back in place of the copy set above.
    Event->accept();
    emit FieldsDropped(FPartner);
}

void TFieldListBox::startDrag(Qt::DropActions) {
    if (selectedItems().isEmpty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(DragData());
    // The result is ignored and no rows are removed here, unlike in the base class, which removes
    // the dragged rows after a move.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

}  // namespace mz
