/*
 * Turns the published properties of one component into tree rows and writes edits back to it.
 * Inspect stores the component and its designer, and Refresh then rebuilds the whole tree, with
 * AddRows and AddRow calling each other to descend into nested objects. Signals from the value
 * widgets reach Commit or RunEdit carrying just the row's dotted path, which Find resolves again
 * at that moment. Both report failures and queue another Refresh. Rows, items and editors last
 * until the next Refresh, so pointers to them must not be kept across one.
 */
#include "inspector.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "intf/propeditors.h"
#include "mzexport/dialog/commondialogs.h"
#include "mzexport/forms/formfile.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mzdesigner {

using namespace mz;

namespace {

// Takes the bytes as UTF-8, the same encoding toStdString() produces when edited text comes back.
QString Q(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

TInspector::TInspector(QWidget* Parent) : QTreeWidget(Parent) {
    setObjectName("Inspector");
    setColumnCount(2);
    setHeaderLabels({"Property", "Value"});
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(true);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
}

// Neither pointer is owned. Call this again with another component or nullptr before the inspected
// one is destroyed, because the rows' editors are built on it as well.
void TInspector::Inspect(TComponent* Component, IDesigner* Designer) {
    FComponent = Component;
    FDesigner = Designer;
    Refresh();
}

// Rebuilds every row while keeping expansion and selection by path, so they carry over even to
// another component that has rows with the same paths. A null component leaves the tree empty.
void TInspector::Refresh() {
    if (FRefreshing) return;
    // While set, a nested Refresh returns at once, and the widget handlers ignore signals raised
    // as rows are torn down or filled, which would otherwise commit a half-built state.
    FRefreshing = true;
    // Keep the rows that were open.
    std::vector<std::string> open;
    for (const auto& r : FRows)
        if (r->Item && r->Item->isExpanded()) open.push_back(r->Path);
    std::string current;
    if (QTreeWidgetItem* c = currentItem())
        for (const auto& r : FRows)
            if (r->Item == c) current = r->Path;
    // clear() deletes the tree items, so the open and current paths have to be collected before
    // it, and FRows is emptied right after because its Item pointers are now stale.
    clear();
    FRows.clear();
    if (FComponent) {
        AddNameRow();
        AddRows(nullptr, {FComponent}, "");
    }
    for (const auto& r : FRows) {
        if (std::find(open.begin(), open.end(), r->Path) != open.end()) r->Item->setExpanded(true);
        if (r->Path == current) setCurrentItem(r->Item);
    }
    FRefreshing = false;
}

// The name row has no property editor; Commit recognises it by the path "Name" and sets the name
// on the component directly.
void TInspector::AddNameRow() {
    auto row = std::make_unique<TRow>();
    row->Path = "Name";
    row->Item = new QTreeWidgetItem(this, {"Name"});
    TRow& r = *row;
    FRows.push_back(std::move(row));
    auto* edit = new QLineEdit(Q(FComponent->Name()));
    edit->setObjectName("Value:Name");
    // isModified() is true only after the user has typed, so merely tabbing through the field
    // commits nothing.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        if (!FRefreshing && edit->isModified()) Commit("Name", edit->text().toStdString());
    });
    setItemWidget(r.Item, 1, edit);
}

// The property list comes from the first holder, while each editor receives all of them. Prefix is
// empty at the top level or ends in a dot: "Formats." and "DateFormat" give the path
// "Formats.DateFormat".
void TInspector::AddRows(QTreeWidgetItem* Parent, const std::vector<TPersistent*>& Holders, const std::string& Prefix) {
    if (Holders.empty()) return;
    for (const TPropInfo& p : PublishedPropertiesOf(*Holders.front()).Properties())
        AddRow(Parent, GetPropertyEditor(FDesigner, Holders, p), Prefix + p.Name);
}

void TInspector::AddRow(QTreeWidgetItem* Parent, std::unique_ptr<TPropertyEditor> Editor, const std::string& Path) {
    auto row = std::make_unique<TRow>();
    row->Path = Path;
    row->Item = Parent ? new QTreeWidgetItem(Parent, {Q(Editor->GetName())})
                       : new QTreeWidgetItem(this, {Q(Editor->GetName())});
    TPropertyEditor* editor = Editor.get();
    row->Editor = std::move(Editor);
    // The row lives on the heap, so this reference and the editor pointer stay valid when the
    // nested calls below make FRows grow and move its unique_ptrs.
    TRow& r = *row;
    FRows.push_back(std::move(row));
    setItemWidget(r.Item, 1, MakeValueWidget(r));

    if (!(editor->GetAttributes() & paSubProperties)) return;
    if (auto* cls = dynamic_cast<TClassProperty*>(editor)) {
        AddRows(r.Item, cls->Objects(), Path + ".");
    } else if (auto* set = dynamic_cast<TSetProperty*>(editor)) {
        // One True/False row per element of the set.
        for (const std::string& element : editor->PropInfo().Identifiers) {
            auto e = std::make_unique<TRow>();
            e->Path = Path + "." + element;
            e->Element = element;
            e->Item = new QTreeWidgetItem(r.Item, {Q(element)});
            auto* box = new QComboBox;
            box->setObjectName(Q("Value:" + e->Path));
            // These texts are what Commit receives; it compares with "True" to include the
            // element.
            box->addItems({"False", "True"});
            box->setCurrentIndex(set->HasElement(element) ? 1 : 0);
            std::string path = e->Path;
            connect(box, &QComboBox::activated, this, [this, box, path] {
                if (!FRefreshing) Commit(path, box->currentText().toStdString());
            });
            setItemWidget(e->Item, 1, box);
            FRows.push_back(std::move(e));
        }
    }
}

// The handlers capture a copy of the path, not the row, since the row may have been replaced by
// the time a signal arrives.
QWidget* TInspector::MakeValueWidget(TRow& Row) {
    TPropertyEditor& ed = *Row.Editor;
    const TPropertyAttributes attrs = ed.GetAttributes();
    const std::string path = Row.Path;
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString value = Q(ed.GetValue());
    if (attrs & paValueList) {
        auto* box = new QComboBox;
        box->setObjectName(Q("Value:" + path));
        std::vector<std::string> values = ed.GetValues();
        if (attrs & paSortList) std::sort(values.begin(), values.end());
        for (const auto& v : values) box->addItem(Q(v));
        // Typed text is still taken, unless the value is read-only.
        box->setEditable(!(attrs & paReadOnly));
        box->setInsertPolicy(QComboBox::NoInsert);
        if (box->isEditable())
            box->setEditText(value);
        else
            box->setCurrentText(value);
        connect(box, &QComboBox::activated, this, [this, box, path] {
            if (!FRefreshing) Commit(path, box->currentText().toStdString());
        });
        // Only an editable box has a line edit. Picking an entry arrives through activated, typed
        // text through editingFinished.
        if (box->lineEdit())
            connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, box, path] {
                if (!FRefreshing && box->lineEdit()->isModified()) Commit(path, box->currentText().toStdString());
            });
        layout->addWidget(box, 1);
    } else {
        auto* edit = new QLineEdit(value);
        edit->setObjectName(Q("Value:" + path));
        edit->setReadOnly(attrs & paReadOnly);
        if (ed.PropInfo().Kind == TPropKind::pkEvent) edit->setEnabled(false);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, path] {
            if (!FRefreshing && edit->isModified() && !edit->isReadOnly()) Commit(path, edit->text().toStdString());
        });
        layout->addWidget(edit, 1);
    }
    if (attrs & paDialog) {
        auto* button = new QToolButton;
        button->setObjectName(Q("Edit:" + path));
        button->setText("...");
        connect(button, &QToolButton::clicked, this, [this, path] { RunEdit(path); });
        layout->addWidget(button);
    }
    return cell;
}

TInspector::TRow* TInspector::Find(const std::string& Path) const {
    for (const auto& r : FRows)
        if (SameText(r->Path, Path)) return r.get();
    return nullptr;
}

QTreeWidgetItem* TInspector::Row(const std::string& Path) const {
    TRow* r = Find(Path);
    return r ? r->Item : nullptr;
}

// Also nullptr for the name row and for a set's element rows, which exist without an editor.
TPropertyEditor* TInspector::EditorOf(const std::string& Path) const {
    TRow* r = Find(Path);
    return r ? r->Editor.get() : nullptr;
}

QWidget* TInspector::ValueWidget(const std::string& Path) const {
    // findChild compares object names exactly, whereas Find goes through SameText, so the name is
    // built from the row's stored spelling.
    return findChild<QWidget*>(Q("Value:" + (Find(Path) ? Find(Path)->Path : Path)));
}

QToolButton* TInspector::EditButton(const std::string& Path) const {
    return findChild<QToolButton*>(Q("Edit:" + (Find(Path) ? Find(Path)->Path : Path)));
}

void TInspector::Report(const std::string& Message) {
    if (OnError)
        OnError(Message);
    else
        CommonDialogs().ShowError(window(), Message);
}

// Writes one value by kind of row: the name, a set element, or a property through its editor. An
// unknown path is ignored. OnChanged and the queued rebuild follow a refused value too, so the
// rejected text gives way to the component's current one.
void TInspector::Commit(const std::string& Path, const std::string& Text) {
    TRow* r = Find(Path);
    if (!r) return;
    try {
        if (Path == "Name") {
            std::string name = Trim(Text);
            if (!IsValidComponentName(name)) throw EPropertyError("'" + name + "' is not a valid component name");
            TComponent* root = FDesigner ? FDesigner->Root() : nullptr;
            // The component itself is skipped, so committing its present name again is no clash.
            for (int i = 0; root && i < root->ComponentCount(); ++i)
                if (root->Components(i) != FComponent && SameText(root->Components(i)->Name(), name))
                    throw EPropertyError("a component named '" + name + "' already exists");
            FComponent->SetName(name);
            if (FDesigner) FDesigner->Modified();
        } else if (!r->Element.empty()) {
            // Cuts the element and its dot off the path: "Style.fsBold" has 12 characters, 12 - 6
            // - 1 = 5, which leaves "Style", the row holding the set's editor.
            TRow* parent = Find(Path.substr(0, Path.size() - r->Element.size() - 1));
            if (auto* set = parent ? dynamic_cast<TSetProperty*>(parent->Editor.get()) : nullptr)
                set->SetElement(r->Element, Text == "True");
        } else {
            // Checked here as well as in the widgets, because a drop-down choice or SetValueText
            // can still arrive for a read-only property.
            if (r->Editor->GetAttributes() & paReadOnly) throw EPropertyError("property " + Path + " is read-only");
            r->Editor->SetValue(Text);
        }
    } catch (const Exception& e) {
        Report(e.Message());
    }
    if (OnChanged) OnChanged();
    // The widget that called here is replaced: rebuild once its signal has returned.
    QTimer::singleShot(0, this, [this] { Refresh(); });
}

// Learns whether Commit failed by putting its own handler in OnError for the call; the previous
// handler, or the error box, still gets the message.
bool TInspector::SetValueText(const std::string& Path, const std::string& Text) {
    bool failed = false;
    auto previous = OnError;
    OnError = [&](const std::string& M) {
        failed = true;
        if (previous)
            previous(M);
        else
            CommonDialogs().ShowError(window(), M);
    };
    Commit(Path, Text);
    OnError = previous;
    // Rebuilds at once, so the caller sees the new value without waiting for the refresh Commit
    // queued.
    Refresh();
    return !failed;
}

void TInspector::RunEdit(const std::string& Path) {
    TRow* r = Find(Path);
    if (!r) return;
    try {
        r->Editor->Edit();
    } catch (const Exception& e) {
        Report(e.Message());
    }
    // Called whatever Edit did, even when it changed nothing or failed.
    if (OnChanged) OnChanged();
    QTimer::singleShot(0, this, [this] { Refresh(); });
}

void TInspector::ShowProperty(const std::string& Path) {
    if (QTreeWidgetItem* item = Row(Path)) {
        // Opens each ancestor so that a nested row becomes visible; an unknown path leaves the
        // selection alone.
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
        setCurrentItem(item);
        scrollToItem(item);
    }
}

}  // namespace mzdesigner
