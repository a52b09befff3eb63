// The common dialogs behind one small service interface: the save and open file
// dialogs, the colour and font dialogs, the input box, the message box, the Yes/No
// question and the report of an error. The dialog's forms and the design-time editors
// ask the process's service (CommonDialogs()); an application gets Qt's dialogs, tests
// install scripted answers.
#pragma once

#include <optional>
#include <string>

#include <QStringList>

#include "mzexport/platform/components/fonts.h"

class QWidget;

namespace mz {

// What a file dialog is asked to show.
struct TFileDialogRequest {
    std::string Title;       // empty: the dialog's own title
    std::string Filter;      // "description|pattern|description|pattern", patterns joined by ";"
    int FilterIndex = 1;     // 1-based, as the framework counts
    std::string DefaultExt;  // without the dot ("xls"); appended to a name typed without one
    std::string FileName;    // the proposed name (may hold a directory part)
};

class ICommonDialogs {
public:
    virtual ~ICommonDialogs();

    // The chosen file name, or nothing when the user cancelled.
    virtual std::optional<std::string> SaveFile(QWidget* Parent, const TFileDialogRequest& Request) = 0;
    virtual std::optional<std::string> OpenFile(QWidget* Parent, const TFileDialogRequest& Request) = 0;
    // The chosen colour, or nothing when the user cancelled.
    virtual std::optional<TColor> PickColor(QWidget* Parent, TColor Initial) = 0;
    // Lets the user change Font (name, size, style and colour); false when cancelled.
    virtual bool PickFont(QWidget* Parent, TFont& Font) = 0;
    // The framework's input box: the text typed, or Default when the user cancelled.
    virtual std::string InputBox(QWidget* Parent, const std::string& Caption, const std::string& Prompt,
                                 const std::string& Default) = 0;
    // A message with an OK button.
    virtual void ShowMessage(QWidget* Parent, const std::string& Text) = 0;
    // A warning question with the buttons Yes and No; true for Yes.
    virtual bool AskYesNo(QWidget* Parent, const std::string& Text) = 0;
    // Reports an error that ended an action the user started (the framework's default
    // handling of an exception): an error box with the message.
    virtual void ShowError(QWidget* Parent, const std::string& Message) = 0;
};

// The process's service: Qt's dialogs unless another was installed.
ICommonDialogs& CommonDialogs();
// Installs a service (not owned; nullptr: Qt's dialogs again) and returns the previous
// one (nullptr when that was Qt's).
ICommonDialogs* SetCommonDialogs(ICommonDialogs* Dialogs);

// Qt's dialogs, never the platform's native ones (which a desktop theme may bring in and
// which would ignore the options below).
class TQtCommonDialogs : public ICommonDialogs {
public:
    std::optional<std::string> SaveFile(QWidget* Parent, const TFileDialogRequest& Request) override;
    std::optional<std::string> OpenFile(QWidget* Parent, const TFileDialogRequest& Request) override;
    std::optional<TColor> PickColor(QWidget* Parent, TColor Initial) override;
    bool PickFont(QWidget* Parent, TFont& Font) override;
    std::string InputBox(QWidget* Parent, const std::string& Caption, const std::string& Prompt,
                         const std::string& Default) override;
    void ShowMessage(QWidget* Parent, const std::string& Text) override;
    bool AskYesNo(QWidget* Parent, const std::string& Text) override;
    void ShowError(QWidget* Parent, const std::string& Message) override;
};

// Qt's name filters for a filter of the framework's form: each pair "description|pattern"
// becomes "description (pattern pattern ...)" (the patterns of a pair are separated by
// ";"); empty patterns are dropped, a pair without pattern lists "*".
QStringList QtNameFilters(const std::string& Filter);

// The application's window title for the boxes without one of their own.
QString ApplicationTitle();

}  // namespace mz
