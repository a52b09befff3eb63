// Helpers of the design-time tests: a Qt application on the offscreen platform with the
// plug-in loaded through its entry point, the scripted common dialogs of the dialog's
// tests, a designer for the editors, and running a modal dialog with a script.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>

#include "dialog/dialog_support.h"
#include "intf/designintf.h"
#include "mzexport/forms/formfile.h"

namespace designtest {

using namespace mz;
using dialogtest::TScriptedDialogs;
namespace fs = std::filesystem;

// The form's designer as the editors see it: counts "the form was modified".
class TTestDesigner : public IDesigner {
public:
    explicit TTestDesigner(TComponent* Root = nullptr) : FRoot(Root) {}
    void Modified() override { ++ModifiedCount; }
    TComponent* Root() const override { return FRoot; }
    void ShowProperty(const std::string& Name) override { Shown = Name; }
    int ModifiedCount = 0;
    std::string Shown;

private:
    TComponent* FRoot;
};

// Runs Action, which shows a modal dialog; Script gets the dialog once it is up and
// must close it. Fails the test when no dialog came up.
void WithModal(const std::function<void()>& Action, const std::function<void(QDialog&)>& Script);

// The property editor of a property path on one component ("Formats.DateFormat").
std::unique_ptr<TPropertyEditor> EditorFor(IDesigner* Designer, TPersistent& Component, const std::string& Path);

// The sample database of the tests.
inline const std::string SampleDb = MZ_SAMPLE_DB;

}  // namespace designtest
