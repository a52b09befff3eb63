// Helpers of the dialog's tests: a Qt application on the offscreen platform, scripted
// answers of the common dialogs, small data sets, and running the dialog with a script
// that drives the form once it is shown.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "mzexport/data/memdataset.h"
#include "mzexport/dialog/commondialogs.h"
#include "mzexport/dialog/exportdialog.h"
#include "mzexport/dialog/exportform.h"
#include "mzexport/dialog/fieldlistbox.h"
#include "mzexport/dialog/radiogroup.h"
#include "mzexport/platform/desktop/clipboard.h"
#include "mzexport/platform/desktop/shell.h"
#include "support/files.h"

namespace dialogtest {

namespace fs = std::filesystem;
using namespace mz;
using mztest::ReadFile;
using mztest::TempDir;

// The common dialogs answered from queues; every question asked is recorded. A question
// without a queued answer fails the test and is answered as cancelled (No).
class TScriptedDialogs : public ICommonDialogs {
public:
    TScriptedDialogs() { FPrevious = SetCommonDialogs(this); }
    ~TScriptedDialogs() override { SetCommonDialogs(FPrevious); }

    std::deque<std::optional<std::string>> FileAnswers;
    std::vector<TFileDialogRequest> FileRequests;
    std::vector<std::string> FileKinds;  // "save" or "open", per request
    std::deque<std::optional<TColor>> ColorAnswers;
    std::vector<TColor> ColorInitials;  // the colour each colour dialog was preset to
    // Each answer edits the font the dialog shows, as the user does; an empty answer cancels.
    std::deque<std::function<void(TFont&)>> FontAnswers;
    std::vector<std::string> FontInitials;                // the name of the font each font dialog was preset to
    std::deque<std::optional<std::string>> InputAnswers;  // nothing: cancelled
    struct TInput {
        std::string Caption, Prompt, Default;
    };
    std::vector<TInput> Inputs;
    std::deque<bool> YesNoAnswers;
    std::vector<std::string> Questions;
    std::vector<std::string> Messages;
    std::vector<std::string> Errors;
    // Called with each question before it is answered (the state of the form at that moment).
    std::function<void(const std::string&)> OnQuestion;

    std::optional<std::string> SaveFile(QWidget*, const TFileDialogRequest& R) override { return File("save", R); }
    std::optional<std::string> OpenFile(QWidget*, const TFileDialogRequest& R) override { return File("open", R); }
    std::optional<TColor> PickColor(QWidget*, TColor Initial) override {
        ColorInitials.push_back(Initial);
        if (ColorAnswers.empty()) {
            ADD_FAILURE() << "unexpected colour dialog";
            return std::nullopt;
        }
        auto a = ColorAnswers.front();
        ColorAnswers.pop_front();
        return a;
    }
    bool PickFont(QWidget*, TFont& Font) override {
        FontInitials.push_back(Font.Name());
        if (FontAnswers.empty()) {
            ADD_FAILURE() << "unexpected font dialog";
            return false;
        }
        auto a = FontAnswers.front();
        FontAnswers.pop_front();
        if (!a) return false;
        a(Font);
        return true;
    }
    std::string InputBox(QWidget*, const std::string& Caption, const std::string& Prompt,
                         const std::string& Default) override {
        Inputs.push_back({Caption, Prompt, Default});
        if (InputAnswers.empty()) {
            ADD_FAILURE() << "unexpected input box";
            return Default;
        }
        auto a = InputAnswers.front();
        InputAnswers.pop_front();
        return a ? *a : Default;
    }
    void ShowMessage(QWidget*, const std::string& Text) override { Messages.push_back(Text); }
    bool AskYesNo(QWidget*, const std::string& Text) override {
        Questions.push_back(Text);
        if (OnQuestion) OnQuestion(Text);
        if (YesNoAnswers.empty()) {
            ADD_FAILURE() << "unexpected question: " << Text;
            return false;
        }
        bool a = YesNoAnswers.front();
        YesNoAnswers.pop_front();
        return a;
    }
    void ShowError(QWidget*, const std::string& Message) override { Errors.push_back(Message); }

private:
    std::optional<std::string> File(const char* Kind, const TFileDialogRequest& R) {
        FileRequests.push_back(R);
        FileKinds.push_back(Kind);
        if (FileAnswers.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return std::nullopt;
        }
        auto a = FileAnswers.front();
        FileAnswers.pop_front();
        return a;
    }
    ICommonDialogs* FPrevious;
};

// Records the shell's open and print requests instead of starting programs.
struct TShellLog {
    std::vector<std::vector<std::string>> Commands;
    TShellLog() {
        SetShellRunner([this](const std::vector<std::string>& a) { Commands.push_back(a); });
    }
    ~TShellLog() { SetShellRunner(nullptr); }
};

// The process's clipboard in memory for the test's length (holding text, as the clipboard
// export requires).
struct TMemoryClipboardScope {
    TMemoryClipboard* Clip;
    TMemoryClipboardScope() {
        auto c = std::make_unique<TMemoryClipboard>();
        c->SetText("before");
        Clip = c.get();
        SetClipboard(std::move(c));
    }
    ~TMemoryClipboardScope() { SetClipboard(nullptr); }
};

// Id (integer), Name (string), Price (currency), Born (date), with Records rows.
inline std::unique_ptr<TMemoryDataSet> Customers(int Records = 3) {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("Id", TFieldType::ftInteger);
    ds->AddFieldDef("Name", TFieldType::ftString, 20);
    ds->AddFieldDef("Price", TFieldType::ftCurrency);
    ds->AddFieldDef("Born", TFieldType::ftDate);
    for (int i = 1; i <= Records; ++i)
        ds->AppendRecord({std::int64_t{i}, std::string("Name") + std::to_string(i), Currency::FromDouble(i * 1.5),
                          TDateTimeValue{EncodeDate(1990, 1 + i % 12, 1 + i % 28)}});
    ds->Open();
    return ds;
}

// Runs Dialog.Execute(); once the form is shown, Script drives it. Afterwards the form is
// closed if it is still open and idle. Returns Execute's result.
inline bool RunDialog(TMzExportDialog& Dialog, const std::function<void(TfrmExport&)>& Script) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
        TfrmExport* f = Dialog.Form();
        if (!f) {
            ADD_FAILURE() << "no form while Execute runs";
            return;
        }
        EXPECT_TRUE(f->isVisible());
        // Keyboard input goes to the active window.
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        ran = true;
        Script(*f);
        if (Dialog.Form() && Dialog.Form()->isVisible()) Dialog.Form()->btCancelClick();
    });
    bool result = Dialog.Execute();
    EXPECT_TRUE(ran) << "the form was not shown";
    return result;
}

// A dialog on a data set (Customers() unless the test gives another), with scripted
// common dialogs and a directory of the test's own.
struct TDialogFixture : ::testing::Test {
    TScriptedDialogs Dialogs;
    std::unique_ptr<TMemoryDataSet> Data;
    TMzExportDialog Dialog;
    TempDir Dir;
    explicit TDialogFixture(std::unique_ptr<TMemoryDataSet> D = Customers()) : Data(std::move(D)) {
        Dialog.SetDataset(Data.get());
    }
    void Run(const std::function<void(TfrmExport&)>& Script) { RunDialog(Dialog, Script); }
};

// The texts of the kinds list, in their order.
inline std::vector<std::string> KindTexts(const TfrmExport& F) {
    std::vector<std::string> out;
    for (int i = 0; i < F.rgExpType->Count(); ++i) out.push_back(F.rgExpType->ItemText(i).toStdString());
    return out;
}

// Chooses a kind as the user does: a click on its radio button.
void ChooseKind(TfrmExport& F, TAllowedExport Kind);

// A double click on a list's item as a user makes it (the first click selects it).
void DoubleClickItem(QListWidget* List, int Row);

// The texts of a list widget's items.
std::vector<std::string> Items(const QListWidget* List);

// Whether a page's tab is shown.
inline bool PageShown(const TfrmExport& F, const QWidget* Page) {
    return F.Pages->isTabVisible(F.Pages->indexOf(const_cast<QWidget*>(Page)));
}

}  // namespace dialogtest
