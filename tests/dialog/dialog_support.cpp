// The Qt application of the dialog's tests (offscreen) and the helpers' bodies.
#include "dialog_support.h"

#include <QListWidget>
#include <QTest>

namespace dialogtest {

namespace {

// Googletest calls SetUp before the first test and TearDown after the last, so the one
// QApplication outlives the widgets created by the tests.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Logic tests need no display; the end-to-end tests start programs on Xvfb.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // RuntimeDir is set only when the variable was empty. TearDown relies on that: an empty
        // path means the directory belongs to someone else and must not be removed. The process id
        // keeps test programs running in parallel apart.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            RuntimeDir = fs::temp_directory_path() / ("mz-dialog-runtime-" + std::to_string(::getpid()));
            fs::create_directories(RuntimeDir);
            fs::permissions(RuntimeDir, fs::perms::owner_all);
            qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(RuntimeDir.string()));
        }
        // QApplication keeps references to argc and argv, so they must live as long as it does and
        // cannot be plain locals.
        static int argc = 1;
        static char name[] = "test_dialog";
        static char* argv[] = {name, nullptr};
        App = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("test_dialog"));
    }
    void TearDown() override {
        App.reset();
        if (!RuntimeDir.empty()) fs::remove_all(RuntimeDir);
    }

private:
    std::unique_ptr<QApplication> App;
    fs::path RuntimeDir;
};

// Googletest takes ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void ChooseKind(TfrmExport& F, TAllowedExport Kind) {
    int i = F.rgExpType->IndexOfObject(static_cast<int>(Kind));
    // A failed ASSERT leaves only this helper; the calling script continues with the former kind.
    ASSERT_GE(i, 0) << "kind " << static_cast<int>(Kind) << " is not offered";
    QRadioButton* b = F.rgExpType->Button(i);
    // On the indicator, not the middle of the stretched button.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    ASSERT_EQ(F.GetExportType(), Kind);
}

void DoubleClickItem(QListWidget* List, int Row) {
    QPoint at = List->visualItemRect(List->item(Row)).center();
    // visualItemRect gives viewport coordinates, so the events go to the viewport.
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(List->viewport(), Qt::LeftButton, {}, at);
}

std::vector<std::string> Items(const QListWidget* List) {
    std::vector<std::string> out;
    for (int i = 0; i < List->count(); ++i) out.push_back(List->item(i)->text().toStdString());
    return out;
}

}  // namespace dialogtest
