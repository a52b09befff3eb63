// A list box of data-set fields: each item is a field's display label with the field
// attached. Several items can be selected; a drag starts by itself, and the list accepts
// a drop only from its partner list (the other list of the Fields page), never from
// itself or from anywhere else.
#pragma once

#include <QListWidget>

namespace mz {

class TField;

class TFieldListBox : public QListWidget {
    Q_OBJECT
public:
    // The MIME type of a drag from a field list; its data names the source list.
    static constexpr const char* MimeType = "application/x-mzexport-field-list";

    explicit TFieldListBox(QWidget* Parent = nullptr);

    void SetPartner(TFieldListBox* Partner) { FPartner = Partner; }
    TFieldListBox* Partner() const { return FPartner; }

    void AddField(const QString& Text, TField* Field);
    TField* FieldAt(int Row) const;
    // What a drag from this list carries (the test of acceptance looks at it alone).
    QMimeData* DragData() const;
    // Whether a drag carrying Data may be dropped here.
    bool AcceptsDrag(const QMimeData* Data) const;

signals:
    // A double click anywhere in the list, also on its empty part.
    void DoubleClicked();
    // Items of Source were dropped on this list.
    void FieldsDropped(TFieldListBox* Source);

protected:
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void startDrag(Qt::DropActions SupportedActions) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& Items) const override;

private:
    TFieldListBox* FPartner = nullptr;
};

}  // namespace mz
