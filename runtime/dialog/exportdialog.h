// The export dialog component (module MzExportDlg): one ready-made dialog that lets an
// application's end users export a data set to any of the supported formats. Execute
// creates the wizard form (TfrmExport) for the length of the call, hands it the
// component's settings, shows it modally and frees it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "mzexport/core/valueformats.h"
#include "mzexport/dialog/dialogtypes.h"
#include "mzexport/platform/components/properties.h"

class QWidget;

namespace mz {

class TfrmExport;

class TMzExportDialog : public TComponent, public IPublished {
public:
    explicit TMzExportDialog(TComponent* AOwner = nullptr);
    ~TMzExportDialog() override;

    // Shows the dialog and returns when the user has closed it; true whenever it returns
    // normally, also when Dataset is none and nothing was shown. An empty
    // AllowedExports raises before any form is created.
    bool Execute();
    // While Execute runs and FileName is not empty: the form's operations of these
    // names (the options file); otherwise nothing.
    void LoadExportOptions(const std::string& FileName);
    void SaveExportOptions(const std::string& FileName);

    // The form, while Execute runs; nullptr otherwise.
    TfrmExport* Form() const { return FForm; }
    // The window the form is shown over (not owned, not published); none by default.
    QWidget* ParentWidget() const { return FParentWidget; }
    void SetParentWidget(QWidget* Value) { FParentWidget = Value; }

    // ---- published properties, in their order
    TDataSet* Dataset() const { return FDataset; }
    void SetDataset(TDataSet* Value);
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    const std::string& ExportTitle() const { return FExportTitle; }
    void SetExportTitle(const std::string& Value) { FExportTitle = Value; }
    const std::string& StartExportCaption() const { return FStartExportCaption; }
    void SetStartExportCaption(const std::string& Value) { FStartExportCaption = Value; }
    const std::string& CloseCaption() const { return FCloseCaption; }
    void SetCloseCaption(const std::string& Value) { FCloseCaption = Value; }
    const std::string& CancelCaption() const { return FCancelCaption; }
    void SetCancelCaption(const std::string& Value) { FCancelCaption = Value; }
    TAllowedExports AllowedExports() const { return FAllowedExports; }
    void SetAllowedExports(TAllowedExports Value) { FAllowedExports = Value; }
    TCommonOptions CommonOptions() const { return FCommonOptions; }
    void SetCommonOptions(TCommonOptions Value) { FCommonOptions = Value; }
    bool AutoChangeFileExt() const { return FAutoChangeFileExt; }
    void SetAutoChangeFileExt(bool Value) { FAutoChangeFileExt = Value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { FFileName = Value; }
    bool ShowFile() const { return FShowFile; }
    void SetShowFile(bool Value) { FShowFile = Value; }
    bool ConfirmAbort() const { return FConfirmAbort; }
    void SetConfirmAbort(bool Value) { FConfirmAbort = Value; }
    // Owned; the setter copies the values. They survive Execute.
    TMzFormats* DefaultFormats() const { return FDefaultFormats.get(); }
    void SetDefaultFormats(const TMzFormats* Value) {
        if (Value) FDefaultFormats->Assign(Value);
    }
    bool AutoSaveOptions() const { return FAutoSaveOptions; }
    void SetAutoSaveOptions(bool Value) { FAutoSaveOptions = Value; }
    bool AutoLoadOptions() const { return FAutoLoadOptions; }
    void SetAutoLoadOptions(bool Value) { FAutoLoadOptions = Value; }
    const std::string& SaveFileName() const { return FSaveFileName; }
    void SetSaveFileName(const std::string& Value) { FSaveFileName = Value; }
    TSaveOptions SaveOptions() const { return FSaveOptions; }
    void SetSaveOptions(TSaveOptions Value) { FSaveOptions = Value; }
    bool SaveLoadButtons() const { return FSaveLoadButtons; }
    void SetSaveLoadButtons(bool Value) { FSaveLoadButtons = Value; }
    bool OnlyVisibleFields() const { return FOnlyVisibleFields; }
    void SetOnlyVisibleFields(bool Value) { FOnlyVisibleFields = Value; }

    TMzExportEvent OnBeginExport;
    TMzExportEvent OnEndExport;
    TMzRecordExportedEvent OnRecordExported;
    // Called when a stop request ends a run.
    TMzExportEvent OnStopExport;
    TMzGetExportTextEvent OnGetExportText;
    TMzGetHTMLCellParamsEvent OnGetHTMLCellParams;
    TMzGetRTFCellParamsEvent OnGetRTFCellParams;
    TMzGetExportColonEvent OnGetExportHeader;
    TMzGetExportColonEvent OnGetExportFooter;

    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string& Value) { FAbout = Value; }

    const TPropertyTable& PublishedProperties() const override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Hands the component's settings to a new form (Execute steps 3 to 18).
    void PrepareForm(TfrmExport& Form);

    TDataSet* FDataset = nullptr;
    std::string FTitle, FExportTitle, FStartExportCaption, FCloseCaption, FCancelCaption;
    TAllowedExports FAllowedExports = AllAllowedExports;
    TCommonOptions FCommonOptions = AllCommonOptions;
    bool FAutoChangeFileExt = true;
    std::string FFileName;
    bool FShowFile = true;
    bool FConfirmAbort = true;
    std::unique_ptr<TMzFormats> FDefaultFormats;
    bool FAutoSaveOptions = false;
    bool FAutoLoadOptions = false;
    std::string FSaveFileName;
    TSaveOptions FSaveOptions;
    bool FSaveLoadButtons = true;
    bool FOnlyVisibleFields = false;
    std::string FAbout;
    TfrmExport* FForm = nullptr;
    QWidget* FParentWidget = nullptr;
};

}  // namespace mz
