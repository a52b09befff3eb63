// The Qt application of the design-time tests (offscreen), with the plug-in loaded as
// the designer loads it, and the helpers' bodies.
#include "design_support.h"

#include <QWidget>

#include <filesystem>
#include <memory>

#include "designerwindow.h"

namespace designtest {

namespace {

// Sets up what the design-time tests share and drives dialogs and property editors for them. A
// global gtest environment owns the QApplication and loads the design plug-in before the first
// test runs. WithModal runs a blocking action and lets timers find its dialog and hand it to a
// script, while EditorFor walks a dotted property path down to the editor of its last name. Both
// helpers report failures through gtest.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Has to be set before the QApplication is constructed, which reads it to pick its
        // platform.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            std::filesystem::path dir = std::filesystem::temp_directory_path() / "mz-test-design-runtime";
            std::filesystem::create_directories(dir);
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
            qputenv("XDG_RUNTIME_DIR", dir.string().c_str());
        }
        // QApplication keeps references to argc and argv, so they are static to outlive it.
        static int argc = 1;
        static char name[] = "test_design";
        static char* argv[] = {name, nullptr};
        App = std::make_unique<QApplication>(argc, argv);
        mzdesigner::LoadDesignPlugin(MZ_DESIGN_PLUGIN);
        mzdesigner::RegisterDataAccessPage();
    }
    void TearDown() override { App.reset(); }
    std::unique_ptr<QApplication> App;
};

[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void WithModal(const std::function<void()>& Action, const std::function<void(QDialog&)>& Script) {
    // The polling outlives this call only as long as its timers: it stops once the
    // action has returned.
    struct TState {
        bool Ran = false, Over = false;
        int Tries = 0;
        std::function<void(QDialog&)> Script;
    };
    auto state = std::make_shared<TState>();
    state->Script = Script;
    // The function holds only a weak pointer to itself, since a strong one would be a cycle that
    // never frees; each pending timer holds the strong one.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [state, weak = std::weak_ptr<std::function<void()>>(poll)] {
        if (state->Over || state->Ran) return;
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg) {
            // With 10 ms between tries, the polling gives up after about five seconds.
            if (++state->Tries < 500)
                if (auto p = weak.lock()) QTimer::singleShot(10, [p] { (*p)(); });
            return;
        }
        state->Ran = true;
        state->Script(*dlg);
        // A dialog left open would keep Action from ever returning.
        if (dlg->isVisible()) dlg->reject();  // a script that failed half-way
    };
    // Queued before Action, because Action blocks in the dialog's event loop, and that loop fires
    // the timer.
    QTimer::singleShot(0, [poll] { (*poll)(); });
    Action();
    state->Over = true;
    EXPECT_TRUE(state->Ran) << "no modal dialog came up";
}

std::unique_ptr<TPropertyEditor> EditorFor(IDesigner* Designer, TPersistent& Component, const std::string& Path) {
    TPersistent* holder = &Component;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = Path.find('.', start);
        std::string name = Path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const TPropInfo* info = PublishedPropertiesOf(*holder).Find(name);
        if (!info) {
            ADD_FAILURE() << "no property " << Path;
            return nullptr;
        }
        if (dot == std::string::npos) return GetPropertyEditor(Designer, {holder}, *info);
        // For "Formats.DateFormat" the first pass moves holder to the Formats object; the second
        // finds no further dot and returns the editor of DateFormat.
        holder = info->GetObject(*holder);
        start = dot + 1;
    }
}

}  // namespace designtest
