/*
 * Edits a form of components: palette buttons place them, a list shows them, and an inspector
 * edits the selected one, which can also be run if it is an export. FForm owns the form being
 * edited, while FSelected and the inspector refer to a component inside it, so both are cleared
 * before that component is deleted or the form is replaced. Edits go through Modified(), which
 * marks the form as changed and queues a rebuild of the list and the inspector. Free functions
 * ahead of the window load a design-time plug-in and register a palette page.
 */
#include "designerwindow.h"

#include <dlfcn.h>

#include <filesystem>

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "inspector.h"
#include "mzexport/core/export.h"
#include "mzexport/data/pgdataset.h"
#include "mzexport/data/sqlitedataset.h"
#include "mzexport/dialog/commondialogs.h"
#include "mzexport/platform/components/classes.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/files/filenames.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mzdesigner {

using namespace mz;
namespace fs = std::filesystem;

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

const char* const FormFilter = "Form files (*.mzf)|*.mzf";

// A relative file name of the form is taken from the form file's folder.
std::string FromFormFolder(const std::string& FormFile, const std::string& Name) {
    // Empty and absolute names pass unchanged, as do all names while the form has no file; with
    // the form /a/f.mzf, "x.db" becomes "/a/x.db".
    if (Name.empty() || Name[0] == '/' || FormFile.empty()) return Name;
    return (fs::path(FormFile).parent_path() / Name).string();
}

}  // namespace

// ---- the plug-in ----

void LoadDesignPlugin(const std::string& FileName) {
    // The handle is not kept or closed, so the library stays mapped and whatever its entry point
    // registers remains usable after this function returns.
    void* handle = ::dlopen(FileName.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) throw Exception("cannot load the design-time plug-in " + FileName + ": " + ::dlerror());
    using TEntry = void (*)();
    // The lookup uses an unmangled name, so the plug-in has to export the function with C linkage,
    // taking no arguments and returning nothing.
    auto entry = reinterpret_cast<TEntry>(::dlsym(handle, "MzExportDesignRegister"));
    if (!entry) throw Exception("the design-time plug-in " + FileName + " has no entry point MzExportDesignRegister");
    entry();
}

std::string DefaultPluginPath() {
    std::error_code ec;
    // The error code overload keeps an unreadable link from throwing. The installed place is taken
    // relative to the running program, and the build path serves when nothing exists there.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path installed = exe.parent_path() / MZ_DESIGN_PLUGIN_FROM_BINDIR;
        if (fs::exists(installed)) return installed.lexically_normal().string();
    }
    return MZ_DESIGN_PLUGIN_BUILD_PATH;
}

// Has to run before a TDesignerWindow is constructed for its page to show, since BuildPalette
// reads the pages once, in the constructor.
void RegisterDataAccessPage() {
    RegisterComponents(DataAccessPage,
                       {TClassRef::Of<TSQLiteDataSet>("TSQLiteDataSet"), TClassRef::Of<TPGDataSet>("TPGDataSet")});
}

// ---- the window ----

TDesignerWindow::TDesignerWindow(QWidget* Parent) : QMainWindow(Parent) {
    setObjectName("DesignerWindow");
    Palette = new QTabWidget(this);
    Palette->setObjectName("Palette");
    Surface = new QListWidget(this);
    Surface->setObjectName("FormSurface");
    Surface->setViewMode(QListView::IconMode);
    Surface->setIconSize(QSize(32, 32));
    Surface->setGridSize(QSize(140, 64));
    Surface->setMovement(QListView::Static);
    Surface->setContextMenuPolicy(Qt::CustomContextMenu);
    Surface->setSelectionMode(QAbstractItemView::SingleSelection);
    Inspector = new TInspector(this);
    Inspector->OnChanged = [this] { Modified(); };

    auto* splitter = new QSplitter(this);
    splitter->addWidget(Inspector);
    splitter->addWidget(Surface);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({380, 500});
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Palette);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
    Palette->setMaximumHeight(80);

    // An item carries only the component's name, so the form is searched by that name. Comparing
    // with FSelected avoids inspecting the same component again.
    connect(Surface, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* Item) {
        TComponent* c = Item ? FForm->FindComponent(Item->text().toStdString()) : nullptr;
        if (c != FSelected) {
            FSelected = c;
            Inspector->Inspect(c, this);
        }
    });
    connect(Surface, &QListWidget::itemDoubleClicked, this, [this] { EditSelected(); });
    connect(Surface, &QListWidget::customContextMenuRequested, this, &TDesignerWindow::ShowContextMenu);

    BuildPalette();
    BuildMenus();
    // NewForm gives FForm its first value and uses both the inspector and the list, so they have
    // to exist by now.
    NewForm();
    resize(900, 600);
}

// FForm is destroyed right after this body, but the inspector is a child widget and goes later,
// with the base class, so it must drop its component first.
TDesignerWindow::~TDesignerWindow() { Inspector->Inspect(nullptr, nullptr); }

void TDesignerWindow::BuildPalette() {
    for (const TPalettePage& page : PalettePages()) {
        auto* bar = new QToolBar(Palette);
        bar->setObjectName(Q("Page:" + page.Name));
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        for (const TClassRef& cls : page.Classes) {
            QAction* a = bar->addAction(Q(cls.Name()));
            a->setObjectName(Q(cls.Name()));
            a->setToolTip(Q("Place a " + cls.Name() + " on the form"));
            // The slot runs long after the loop has ended, so it captures its own copy of the
            // name.
            std::string name = cls.Name();
            connect(a, &QAction::triggered, this, [this, name] { PlaceComponent(name); });
        }
        Palette->addTab(bar, Q(page.Name));
    }
}

void TDesignerWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    auto add = [this](QMenu* Menu, const char* Name, const char* Text, QKeySequence Keys, auto Slot) {
        QAction* a = Menu->addAction(Text);
        a->setObjectName(Name);
        a->setShortcut(Keys);
        connect(a, &QAction::triggered, this, Slot);
        return a;
    };
    add(file, "actNew", "&New", QKeySequence::New, [this] {
        if (ConfirmDiscard()) NewForm();
    });
    add(file, "actOpen", "&Open...", QKeySequence::Open, [this] { OpenForm(); });
    add(file, "actSave", "&Save", QKeySequence::Save, [this] { SaveForm(); });
    add(file, "actSaveAs", "Save &As...", QKeySequence::SaveAs, [this] { SaveFormAs(); });
    file->addSeparator();
    add(file, "actQuit", "&Quit", QKeySequence::Quit, [this] { close(); });
    QMenu* comp = menuBar()->addMenu("&Component");
    add(comp, "actRun", "&Run", QKeySequence(Qt::Key_F9), [this] { RunSelected(); });
    add(comp, "actDelete", "&Delete", QKeySequence::Delete, [this] { DeleteSelected(); });
}

void TDesignerWindow::Modified() {
    FModified = true;
    UpdateTitle();
    // Names and values may have changed under the inspector's own widgets: rebuild once
    // the current event is done.
    if (!FRefreshQueued) {
        // Several edits within one event share one rebuild. The flag is cleared before the work
        // starts, so a change made during the refresh queues another.
        FRefreshQueued = true;
        QTimer::singleShot(0, this, [this] {
            FRefreshQueued = false;
            RebuildSurface();
            Inspector->Refresh();
        });
    }
}

void TDesignerWindow::ShowProperty(const std::string& Name) { Inspector->ShowProperty(Name); }

// A new form with changes reads "*Untitled - mzexport designer".
void TDesignerWindow::UpdateTitle() {
    std::string name = FFileName.empty() ? std::string("Untitled") : ExtractFileName(FFileName);
    setWindowTitle(Q((FModified ? "*" : "") + name + " - mzexport designer"));
}

void TDesignerWindow::RebuildSurface() {
    // Clearing and refilling the list would otherwise fire currentItemChanged and overwrite
    // FSelected, which is needed below to find the current item again.
    QSignalBlocker block(Surface);
    Surface->clear();
    QListWidgetItem* current = nullptr;
    for (int i = 0; i < FForm->ComponentCount(); ++i) {
        TComponent* c = FForm->Components(i);
        const TComponentClass* cls = ComponentClassOf(*c);
        auto* item = new QListWidgetItem(Q(c->Name()), Surface);
        item->setToolTip(Q(c->Name() + ": " + (cls ? cls->Name : std::string("?"))));
        item->setIcon(style()->standardIcon(dynamic_cast<TDataSet*>(c) ? QStyle::SP_DriveHDIcon
                                                                       : QStyle::SP_FileDialogDetailedView));
        // Matched by pointer and not by name, so a component that was just renamed stays selected.
        if (c == FSelected) current = item;
    }
    if (current) Surface->setCurrentItem(current);
}

TComponent* TDesignerWindow::PlaceComponent(const std::string& ClassName) {
    const TComponentClass* cls = FindComponentClass(ClassName);
    if (!cls) {
        ReportError("unknown component class " + ClassName);
        return nullptr;
    }
    // The leading T is dropped and the lowest free number added: the first TPGDataSet becomes
    // PGDataSet1, the next PGDataSet2.
    std::string base = ClassName.size() > 1 && ClassName[0] == 'T' ? ClassName.substr(1) : ClassName;
    std::string name;
    for (int n = 1;; ++n) {
        name = base + std::to_string(n);
        if (!FForm->FindComponent(name)) break;
    }
    TComponent* c = cls->Create(FForm.get());
    c->SetName(name);
    Modified();
    // Select rebuilds the list at once, so the new component shows before the rebuild queued by
    // Modified runs.
    Select(c);
    return c;
}

// FSelected is set before the rebuild, which picks the current item by it. The list's signals are
// blocked meanwhile, so the inspector has to be told here. Null clears the selection.
void TDesignerWindow::Select(TComponent* Component) {
    FSelected = Component;
    RebuildSurface();
    Inspector->Inspect(Component, this);
}

void TDesignerWindow::DeleteSelected() {
    if (!FSelected) return;
    TComponent* c = FSelected;
    Select(nullptr);
    delete c;  // references to it are cleared by the free notification
    Modified();
    // Select rebuilt the list while the component still existed, so this second rebuild is what
    // removes its item.
    RebuildSurface();
}

// Index counts from 0, as in the loop of ShowContextMenu. The inspector is refreshed after an
// Exception too, because the verb may have changed properties before it failed.
void TDesignerWindow::ExecuteVerb(int Index) {
    if (!FSelected) return;
    try {
        GetComponentEditor(*FSelected, this)->ExecuteVerb(Index);
    } catch (const Exception& e) {
        ReportError(e.Message());
    }
    Inspector->Refresh();
}

void TDesignerWindow::EditSelected() {
    if (!FSelected) return;
    try {
        GetComponentEditor(*FSelected, this)->Edit();
    } catch (const Exception& e) {
        ReportError(e.Message());
    }
    Inspector->Refresh();
}

void TDesignerWindow::ShowContextMenu(const QPoint& At) {
    QListWidgetItem* item = Surface->itemAt(At);
    if (!item) return;
    // Making the item current runs the currentItemChanged handler, which sets FSelected, so a
    // right click selects the component before its editor is asked for verbs.
    Surface->setCurrentItem(item);
    if (!FSelected) return;
    QMenu menu(this);
    menu.setObjectName("ComponentMenu");
    auto editor = GetComponentEditor(*FSelected, this);
    for (int i = 0; i < editor->GetVerbCount(); ++i) {
        QAction* a = menu.addAction(Q(editor->GetVerb(i)));
        connect(a, &QAction::triggered, this, [this, i] { ExecuteVerb(i); });
    }
    if (editor->GetVerbCount() > 0) menu.addSeparator();
    connect(menu.addAction("&Delete"), &QAction::triggered, this, [this] { DeleteSelected(); });
    // The position arrives in viewport coordinates, so the viewport has to map it to the screen.
    menu.exec(Surface->viewport()->mapToGlobal(At));
}

void TDesignerWindow::ReportError(const std::string& Message) { CommonDialogs().ShowError(this, Message); }

// True lets the caller go on, either because nothing is unsaved or because the user agreed; on
// false the form has to stay as it is.
bool TDesignerWindow::ConfirmDiscard() {
    if (!FModified) return true;
    return CommonDialogs().AskYesNo(this, "The form has changes that are not saved. Discard them?");
}

// The Quit action also ends up here through close(), so it needs no question of its own.
void TDesignerWindow::closeEvent(QCloseEvent* Event) {
    if (ConfirmDiscard())
        Event->accept();
    else
        Event->ignore();
}

// Does not ask about unsaved changes: the New action calls ConfirmDiscard first, and the
// constructor has no earlier form to lose.
void TDesignerWindow::NewForm() {
    Inspector->Inspect(nullptr, nullptr);
    FSelected = nullptr;
    FForm = std::make_unique<TForm>();
    FForm->SetName("ExportForm");
    FFileName.clear();
    FModified = false;
    RebuildSurface();
    UpdateTitle();
}

bool TDesignerWindow::OpenForm() {
    if (!ConfirmDiscard()) return false;
    TFileDialogRequest r{"Open form", FormFilter, 1, "mzf", FFileName};
    auto name = CommonDialogs().OpenFile(this, r);
    // A cancelled dialog gives no name, so it returns false just as a failed load does.
    return name && OpenFormFile(*name);
}

bool TDesignerWindow::OpenFormFile(const std::string& FileName) {
    std::vector<std::string> warnings;
    std::unique_ptr<TForm> form;
    try {
        form = LoadFormFromFile(FileName, {.ApplyLoaded = true, .LoadWarnings = &warnings});
    } catch (const Exception& e) {
        ReportError(e.Message());
        return false;  // the form that was open stays as it was
    }
    Inspector->Inspect(nullptr, nullptr);
    FSelected = nullptr;
    FForm = std::move(form);
    FFileName = FileName;
    FModified = false;
    RebuildSurface();
    UpdateTitle();
    // Warnings are shown once the new form is in place, and they do not turn the result into
    // false.
    for (const std::string& w : warnings) ReportError(w);
    return true;
}

bool TDesignerWindow::SaveForm() {
    if (FFileName.empty()) return SaveFormAs();
    return SaveFormFile(FFileName);
}

bool TDesignerWindow::SaveFormAs() {
    TFileDialogRequest r{"Save form as", FormFilter, 1, "mzf", FFileName};
    auto name = CommonDialogs().SaveFile(this, r);
    return name && SaveFormFile(*name);
}

bool TDesignerWindow::SaveFormFile(const std::string& FileName) {
    try {
        SaveFormToFile(*FForm, FileName);
    } catch (const Exception& e) {
        ReportError(e.Message());
        return false;
    }
    // Name and mark change only after a successful write: when saving under a new name fails, the
    // title keeps its star and the next Save still goes to the old file.
    FFileName = FileName;
    FModified = false;
    UpdateTitle();
    statusBar()->showMessage(Q("Saved " + FileName), 5000);
    return true;
}

bool TDesignerWindow::RunSelected() {
    // The cast also gives null when nothing is selected, so both cases get the same message.
    auto* e = dynamic_cast<TMzExport*>(FSelected);
    if (!e) {
        ReportError("Select an export component to run.");
        return false;
    }
    TDataSet* data = e->Dataset();
    if (!data) {
        ReportError("Dataset not assigned!");
        return false;
    }
    // The form's relative names are taken from its folder for the run, and stay as they
    // are in the form.
    const std::string fileName = e->FileName();
    auto* lite = dynamic_cast<TSQLiteDataSet*>(data);
    const std::string dbName = lite ? lite->DatabaseName() : std::string();
    // A dataset that is already open is used as it stands: its database name is not touched, and
    // it is not closed afterwards.
    const bool wasActive = data->Active();
    bool ok = true;
    try {
        if (!wasActive) {
            if (lite) lite->SetDatabaseName(FromFormFolder(FFileName, dbName));
            data->Open();
        }
        e->SetFileName(FromFormFolder(FFileName, fileName));
        e->Execute();
        statusBar()->showMessage(Q("Written " + e->FileName()), 5000);
    } catch (const Exception& ex) {
        ReportError(ex.Message());
        ok = false;
    }
    // The catch above does not return, so the original name comes back after a failed run too;
    // otherwise the next save would store the resolved path in the form.
    e->SetFileName(fileName);
    if (!wasActive) {
        try {
            // Close also runs when Open failed. Its own exceptions are dropped so that the
            // database name is still restored below.
            data->Close();
        } catch (...) {}
        if (lite) lite->SetDatabaseName(dbName);
    }
    Inspector->Refresh();
    return ok;
}

}  // namespace mzdesigner
