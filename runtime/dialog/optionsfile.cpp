// The export options file (.cfg) of the export form: the groups of SaveOptions as keys of
// an INI file, written key by key into an existing file and read back with the defaults
// of the form.
#include <QCheckBox>
#include <QLineEdit>

#include "mzexport/dialog/commondialogs.h"
#include "mzexport/dialog/exportform.h"
#include "mzexport/dialog/fieldlistbox.h"
#include "mzexport/dialog/qtstrings.h"
#include "mzexport/dialog/radiogroup.h"
#include "mzexport/platform/files/inifiles.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

namespace {

constexpr const char* General = "General";
constexpr const char* FormatsSection = "Formats";
constexpr const char* FieldsSection = "Fields";

// The six format keys with their edits and the DefaultFormats value each falls back to.
struct TFormatKey {
    const char* Key;
    QLineEdit* TfrmExport::*Edit;
    const std::string& (TMzFormats::*Default)() const;
};
// Saving and loading both walk this table, so they agree on the key of each edit. The member
// pointers are applied to the form at hand (this->*k.Edit) and to its FFormats.
const TFormatKey FormatKeys[] = {
    {"Integer", &TfrmExport::eIntFormat, &TMzFormats::IntegerFormat},
    {"Float", &TfrmExport::eFloatFormat, &TMzFormats::FloatFormat},
    {"Date", &TfrmExport::eDateFormat, &TMzFormats::DateFormat},
    {"Time", &TfrmExport::eTimeFormat, &TMzFormats::TimeFormat},
    {"DateTime", &TfrmExport::eDateTimeFormat, &TMzFormats::DateTimeFormat},
    {"Currency", &TfrmExport::eCurFormat, &TMzFormats::CurrencyFormat},
};

// Only marked for translation here; OptionsFileRequest translates it at run time through
// TfrmExport::tr, whose context must match the one named in the macro.
const char* OptionsFilter =
    QT_TRANSLATE_NOOP("mz::TfrmExport", "Configuration files (*.cfg)|*.cfg|All files (*.*)|*.*");

}  // namespace

// Writes just the groups named in FSaveOptions; with none chosen it returns before the file is
// opened.
void TfrmExport::SaveExportOptions(const std::string& FileName) {
    if (FSaveOptions.Empty()) return;
    TIniFile ini(FileName);
    if (FSaveOptions.Contains(TSaveOption::soExportType))
        ini.WriteInteger(General, "ExportType", static_cast<int>(GetExportType()));
    if (FSaveOptions.Contains(TSaveOption::soFileName)) ini.WriteString(General, "FileName", S(edFileName->text()));
    if (FSaveOptions.Contains(TSaveOption::soOpenAfterExport))
        ini.WriteBool(General, "OpenFileAfterExport", cbShowFile->isChecked());
    if (FSaveOptions.Contains(TSaveOption::soFormats))
        for (const auto& k : FormatKeys) ini.WriteString(FormatsSection, k.Key, S((this->*k.Edit)->text()));
    // Every field of the data set gets a key, those not exported as false, so a true from an
    // earlier save to the same file does not survive. The keys are display labels: fields that
    // share a label share one entry.
    if (FSaveOptions.Contains(TSaveOption::soFields) && FDataSet) {
        for (int i = 0; i < FDataSet->FieldCount(); ++i) {
            QString label = Q(FDataSet->Fields(i)->DisplayLabel());
            bool exported = false;
            for (int j = 0; j < DstList->count() && !exported; ++j)
                exported = AnsiSameText(S(DstList->item(j)->text()), S(label));
            ini.WriteBool(FieldsSection, S(label), exported);
        }
    }
}

// Applies the groups to the controls one after another, so those already applied stay if a later
// step throws.
void TfrmExport::LoadExportOptions(const std::string& FileName) {
    TIniFile ini(FileName);
    // A missing key reads as 0 and so asks for the item whose object is 0, not for the current
    // selection.
    if (FSaveOptions.Contains(TSaveOption::soExportType)) {
        // A kind that is not offered keeps the current selection.
        int i = rgExpType->IndexOfObject(ini.ReadInteger(General, "ExportType", 0));
        if (i >= 0) rgExpType->SetItemIndex(i);
    }
    if (FSaveOptions.Contains(TSaveOption::soFileName))
        edFileName->setText(Q(ini.ReadString(General, "FileName", S(edFileName->text()))));
    if (FSaveOptions.Contains(TSaveOption::soOpenAfterExport))
        cbShowFile->setChecked(ini.ReadBool(General, "OpenFileAfterExport", false));
    if (FSaveOptions.Contains(TSaveOption::soFormats))
        for (const auto& k : FormatKeys) {
            // Needed twice: ReadString returns it when the key is missing, and below it replaces
            // an entry that is present but empty.
            const std::string& fallback = (FFormats.get()->*k.Default)();
            std::string value = ini.ReadString(FormatsSection, k.Key, fallback);
            (this->*k.Edit)->setText(Q(value.empty() ? fallback : value));
        }
    // Both lists are rebuilt from the data set, and without one they end up empty. Fields go in by
    // data set order: with A before B there, a DstList of B, A is saved as two true entries and
    // comes back as A, B.
    if (FSaveOptions.Contains(TSaveOption::soFields)) {
        SrcList->clear();
        DstList->clear();
        if (FDataSet)
            for (int i = 0; i < FDataSet->FieldCount(); ++i) {
                TField* f = FDataSet->Fields(i);
                if (!IsVisibleField(f)) continue;
                // A field without a key in the file reads as false and goes to SrcList.
                TFieldListBox* to = ini.ReadBool(FieldsSection, f->DisplayLabel(), false) ? DstList : SrcList;
                to->AddField(Q(f->DisplayLabel()), f);
            }
        SetButtons();
    }
    // SetItemIndex does not emit Clicked, so the handler is called by hand to let the form follow
    // the loaded kind.
    rgExpTypeClick();
}

namespace {

// The options save and open dialogs propose the dialog's SaveFileName.
TFileDialogRequest OptionsFileRequest(const std::string& Proposed) {
    TFileDialogRequest r;
    r.DefaultExt = "cfg";
    r.Filter = S(TfrmExport::tr(OptionsFilter));
    r.FileName = Proposed;
    return r;
}

}  // namespace

void TfrmExport::btSaveOptionsClick() {
    if (auto name = CommonDialogs().SaveFile(this, OptionsFileRequest(FSaveFileName))) {
        // Caught here because an exception must not travel on into Qt's event loop.
        try {
            SaveExportOptions(*name);
        } catch (const std::exception& e) {
            CommonDialogs().ShowError(this, e.what());
        }
    }
}

void TfrmExport::btLoadOptionsClick() {
    if (auto name = CommonDialogs().OpenFile(this, OptionsFileRequest(FSaveFileName))) {
        try {
            LoadExportOptions(*name);
        } catch (const std::exception& e) {
            CommonDialogs().ShowError(this, e.what());
        }
    }
}

}  // namespace mz
