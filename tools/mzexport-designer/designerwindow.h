// The designer's main window: the palette pages of the registered components, the form
// surface on which the non-visual components sit as named icons, the object inspector,
// and the commands New, Open, Save, Save As and Run.
#pragma once

#include <memory>
#include <string>

#include <QMainWindow>

#include "intf/designintf.h"
#include "mzexport/forms/formfile.h"

class QListWidget;
class QListWidgetItem;
class QMenu;
class QTabWidget;

namespace mzdesigner {

class TInspector;

// Loads a design-time plug-in and calls its entry point; raises mz::Exception naming the
// file and what failed.
void LoadDesignPlugin(const std::string& FileName);
// Where the plug-in is looked for when no path is given: beside the program's install
// location, then in the build tree.
std::string DefaultPluginPath();

// The page of the data-set components, registered by the designer itself.
inline constexpr const char* DataAccessPage = "Data Access";
void RegisterDataAccessPage();

class TDesignerWindow : public QMainWindow, public mz::IDesigner {
    Q_OBJECT
public:
    explicit TDesignerWindow(QWidget* Parent = nullptr);
    ~TDesignerWindow() override;

    // IDesigner
    void Modified() override;
    mz::TComponent* Root() const override { return FForm.get(); }
    QWidget* DialogParent() const override { return const_cast<TDesignerWindow*>(this); }
    void ShowProperty(const std::string& Name) override;

    // Places a new component of a registered class (by its name) on the form, named after
    // its class (Orders: "SQLiteDataSet1"), and selects it. Returns it, or nullptr.
    mz::TComponent* PlaceComponent(const std::string& ClassName);
    void Select(mz::TComponent* Component);
    mz::TComponent* Selected() const { return FSelected; }
    void DeleteSelected();
    // The selected component's verbs and double click (its component editor).
    void ExecuteVerb(int Index);
    void EditSelected();

    // The commands. Open and Save As ask for a file name with the common dialogs; the
    // ...File variants take it. They report errors in an error box and return false.
    void NewForm();
    bool OpenForm();
    bool OpenFormFile(const std::string& FileName);
    bool SaveForm();
    bool SaveFormAs();
    bool SaveFormFile(const std::string& FileName);
    // Executes the selected export component (its data set opened for the run and closed
    // again when it was closed); relative names are taken from the form file's folder.
    bool RunSelected();

    mz::TForm* Form() const { return FForm.get(); }
    const std::string& FileName() const { return FFileName; }
    bool IsModified() const { return FModified; }

    QTabWidget* Palette;
    QListWidget* Surface;
    TInspector* Inspector;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void BuildPalette();
    void BuildMenus();
    void RebuildSurface();
    void UpdateTitle();
    bool ConfirmDiscard();
    void ShowContextMenu(const QPoint& At);
    void ReportError(const std::string& Message);

    std::unique_ptr<mz::TForm> FForm;
    mz::TComponent* FSelected = nullptr;
    std::string FFileName;
    bool FModified = false;
    bool FRefreshQueued = false;
};

}  // namespace mzdesigner
