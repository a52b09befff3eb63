// Qt's common dialogs behind the service, answered by keyboard input offscreen: the
// question box with its mnemonics, the message box, the input box, and the file dialog
// with the filters, the default extension and the proposed name of a request.
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <chrono>

#include "dialog_support.h"

using namespace dialogtest;

namespace {

// Runs Action on the modal dialog that the next call opens, once it is shown and active
// (keyboard shortcuts such as mnemonics reach only the active window). A dialog that does
// not become active within ten seconds is closed and the test fails.
template <class D>
void WhenShown(std::function<void(D&)> Action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto started = std::chrono::steady_clock::now();
    QObject::connect(timer, &QTimer::timeout, [timer, Action, started] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        if (!d->isActiveWindow()) {
            if (std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
                d->activateWindow();
                return;
            }
            ADD_FAILURE() << "the dialog did not become the active window";
            timer->stop();
            timer->deleteLater();
            d->close();
            return;
        }
        timer->stop();
        timer->deleteLater();
        Action(*d);
    });
    timer->start();
}

}  // namespace

TEST(QtDialogs, QuestionBoxAnswersWithItsMnemonics) {
    TQtCommonDialogs dialogs;
    struct Row {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        bool Answer;
    };
    const Row rows[] = {{Qt::Key_Y, Qt::AltModifier, true},
                        {Qt::Key_N, Qt::AltModifier, false},
                        {Qt::Key_Return, Qt::NoModifier, true},
                        {Qt::Key_Escape, Qt::NoModifier, false}};
    for (const Row& r : rows) {
        std::string text, icon;
        WhenShown<QMessageBox>([&](QMessageBox& box) {
            text = box.text().toStdString();
            icon = box.icon() == QMessageBox::Warning ? "warning" : "other";
            QTest::keyClick(&box, r.Key, r.Modifiers);
        });
        EXPECT_EQ(dialogs.AskYesNo(nullptr, "Abort export?"), r.Answer) << r.Key;
        EXPECT_EQ(text, "Abort export?");
        EXPECT_EQ(icon, "warning");
    }
}

TEST(QtDialogs, MessageAndInputBoxes) {
    TQtCommonDialogs dialogs;
    std::string shown;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        shown = box.text().toStdString();
        QTest::keyClick(&box, Qt::Key_Return);
    });
    dialogs.ShowMessage(nullptr, "120 record(s) are exported!");
    EXPECT_EQ(shown, "120 record(s) are exported!");

    WhenShown<QInputDialog>([&](QInputDialog& d) {
        shown = d.windowTitle().toStdString() + "|" + d.labelText().toStdString() + "|" + d.textValue().toStdString();
        QLineEdit* edit = d.findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(edit, "#0.0");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.InputBox(nullptr, "New format value", "Enter Value:", "0.00"), "#0.0");
    EXPECT_EQ(shown, "New format value|Enter Value:|0.00");
    WhenShown<QInputDialog>([](QInputDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.InputBox(nullptr, "New format value", "Enter Value:", "0.00"), "0.00");
}

TEST(QtDialogs, FileDialogShowsTheRequest) {
    TQtCommonDialogs dialogs;
    TempDir dir;
    TFileDialogRequest r;
    r.Title = "Save as HTML template";
    r.Filter = "Configuration files (*.cfg)|*.cfg|All files (*.*)|*.*";
    r.DefaultExt = "cfg";
    r.FileName = dir / "proposed";
    std::vector<std::string> seen;
    WhenShown<QFileDialog>([&](QFileDialog& d) {
        seen.push_back(d.windowTitle().toStdString());
        for (const QString& f : d.nameFilters()) seen.push_back(f.toStdString());
        seen.push_back(d.defaultSuffix().toStdString());
        seen.push_back(d.testOption(QFileDialog::DontUseNativeDialog) ? "qt" : "native");
        seen.push_back(d.acceptMode() == QFileDialog::AcceptSave ? "save" : "open");
        // Accepted as a user does: Enter in the dialog.
        QTest::keyClick(&d, Qt::Key_Return);
    });
    auto chosen = dialogs.SaveFile(nullptr, r);
    EXPECT_EQ(seen, (std::vector<std::string>{"Save as HTML template", "Configuration files (*.cfg) (*.cfg)",
                                              "All files (*.*) (*.*)", "cfg", "qt", "save"}));
    // The proposed name, with the default extension appended.
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, dir / "proposed.cfg");
    WhenShown<QFileDialog>([](QFileDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_FALSE(dialogs.OpenFile(nullptr, r).has_value());
}
