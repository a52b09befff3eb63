// The object inspector: the published properties of the selected component, built from
// its property tables, each row edited through its property editor (the registered one,
// or the standard one of its kind). Nested option objects, fonts and sets open below
// their row; a value list is an editable drop-down (GetValues, typed text still taken);
// a dialog editor adds an ellipsis button that runs Edit; read-only values cannot be
// typed into; events are shown, not editable.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QTreeWidget>

#include "intf/designintf.h"

class QComboBox;
class QLineEdit;
class QToolButton;

namespace mzdesigner {

class TInspector : public QTreeWidget {
    Q_OBJECT
public:
    explicit TInspector(QWidget* Parent = nullptr);

    // Shows the properties of Component (nullptr: none), edited through Designer.
    void Inspect(mz::TComponent* Component, mz::IDesigner* Designer);
    mz::TComponent* Inspected() const { return FComponent; }
    // Builds the rows again from the component's current values.
    void Refresh();

    // The row of a property by its dotted path ("Formats.DateFormat"); nullptr when absent.
    QTreeWidgetItem* Row(const std::string& Path) const;
    // The property editor of a row.
    mz::TPropertyEditor* EditorOf(const std::string& Path) const;
    // The value widget of a row: a QLineEdit or an editable QComboBox (with the object
    // name "Value:" + the path), and the ellipsis button ("Edit:" + the path) of a dialog
    // editor.
    QWidget* ValueWidget(const std::string& Path) const;
    QToolButton* EditButton(const std::string& Path) const;

    // Sets a property as typing the text and pressing Enter does; returns false (and
    // reports the error) when the value was refused.
    bool SetValueText(const std::string& Path, const std::string& Text);
    // Clicks the ellipsis button of a row.
    void RunEdit(const std::string& Path);
    // Selects the row of a property.
    void ShowProperty(const std::string& Path);

    // Where refused values and failed edits are reported (default: the common dialogs'
    // error box).
    std::function<void(const std::string&)> OnError;
    // Called after a value was changed (the form was modified).
    std::function<void()> OnChanged;

private:
    struct TRow {
        std::string Path;
        std::unique_ptr<mz::TPropertyEditor> Editor;
        QTreeWidgetItem* Item = nullptr;
        std::string Element;  // a set's element row: the element's name
    };
    void AddRows(QTreeWidgetItem* Parent, const std::vector<mz::TPersistent*>& Holders, const std::string& Prefix);
    void AddRow(QTreeWidgetItem* Parent, std::unique_ptr<mz::TPropertyEditor> Editor, const std::string& Path);
    void AddNameRow();
    QWidget* MakeValueWidget(TRow& Row);
    void Commit(const std::string& Path, const std::string& Text);
    void Report(const std::string& Message);
    TRow* Find(const std::string& Path) const;

    mz::TComponent* FComponent = nullptr;
    mz::IDesigner* FDesigner = nullptr;
    std::vector<std::unique_ptr<TRow>> FRows;
    bool FRefreshing = false;
};

}  // namespace mzdesigner
