/*
 * Implements the component side of the export dialog: it keeps the settings between runs and lends
 * them to a wizard form that exists for the length of one Execute call. Execute creates the form,
 * PrepareForm copies the settings into it in a fixed order, and a local guard frees it when the
 * call ends. FForm is the shared state that tells the options-file methods whether a form is there
 * to work on. The data set is borrowed, so its pointer is guarded by free notifications. The
 * published-property table exposes the same settings by name.
 */
#include "mzexport/dialog/exportdialog.h"

#include "mzexport/dialog/expconsts.h"
#include "mzexport/dialog/exportform.h"

namespace mz {

TMzExportDialog::TMzExportDialog(TComponent* AOwner)
    : TComponent(AOwner),
      FTitle(ExpString(TExpString::SDefCaption)),
      FExportTitle(ExpString(TExpString::SDefExportCaption)),
      FStartExportCaption(ExpString(TExpString::SStartExportCaption)),
      FCloseCaption(ExpString(TExpString::SCloseCaption)),
      FCancelCaption(ExpString(TExpString::SCancelCaption)),
      FDefaultFormats(std::make_unique<TMzFormats>()) {}

TMzExportDialog::~TMzExportDialog() {
    // The data set may outlive this component; without this it would later notify a destroyed
    // object.
    if (FDataset) FDataset->RemoveFreeNotification(this);
}

void TMzExportDialog::SetDataset(TDataSet* Value) {
    if (Value == FDataset) return;
    // Leave the old data set before joining the new one, so that a notification registered here
    // belongs to the current FDataset alone.
    if (FDataset) FDataset->RemoveFreeNotification(this);
    FDataset = Value;
    if (FDataset) FDataset->FreeNotification(this);
}

void TMzExportDialog::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The data set was freed elsewhere. With the pointer cleared, a later Execute returns early
    // instead of handing a dangling pointer to a form.
    if (Operation == TOperation::opRemove && AComponent == FDataset) FDataset = nullptr;
}

void TMzExportDialog::LoadExportOptions(const std::string& FileName) {
    // An empty name is skipped quietly, so AutoLoadOptions with no SaveFileName loads nothing and
    // raises nothing. SaveExportOptions follows the same rule.
    if (FForm && !FileName.empty()) FForm->LoadExportOptions(FileName);
}

void TMzExportDialog::SaveExportOptions(const std::string& FileName) {
    if (FForm && !FileName.empty()) FForm->SaveExportOptions(FileName);
}

void TMzExportDialog::PrepareForm(TfrmExport& F) {
    // Must come before SetDataSet, which fills the field list at once and tests each field's
    // visibility against this flag.
    F.SetOnlyVisibleFields(FOnlyVisibleFields);
    F.SetDataSet(FDataset);
    F.SetTexts(FTitle, FExportTitle, FStartExportCaption, FCloseCaption, FCancelCaption);
    F.SetCommonOptions(FCommonOptions);
    F.SetAllowedExports(FAllowedExports);
    F.SetAutoChangeFileExt(FAutoChangeFileExt);
    F.SetFileName(FFileName);
    F.SetShowFile(FShowFile);
    F.SetConfirmAbort(FConfirmAbort);
    // The list is positional. The header and footer events are missing from it because they are
    // called below, before the form is shown.
    F.SetEvents({OnBeginExport, OnEndExport, OnRecordExported, OnGetExportText, OnStopExport, OnGetHTMLCellParams,
                 OnGetRTFCellParams});
    // A starting value: when the form is shown, rgExpTypeClick replaces it with the exporter of
    // the selected kind.
    F.SetCurrentExporter(F.ExcelExp);
    F.SetSaveFileName(FSaveFileName);
    F.SetSaveOptions(FSaveOptions);
    F.SetDefaultFormats(FDefaultFormats.get());
    F.SetSaveLoadButtons(FSaveLoadButtons);
    F.InitFormats();
    F.InitColons();
    // Comes after the settings above, so that they do not overwrite what the options file brings.
    // It works here because Execute has already set FForm.
    if (FAutoLoadOptions) LoadExportOptions(FSaveFileName);
    // Puts the exporters on the standard formats. A run then sets the values of the form's Formats
    // page in ExpBeginExport, except for the SQL exporter.
    const TMzFormats standard;
    for (int i = 0; i < F.ComponentCount(); ++i)
        if (auto* e = dynamic_cast<TMzExport*>(F.Components(i))) e->SetFormats(&standard);
    // A second pass, so the application's handlers run when the formats of all exporters are
    // already set. They are called once per exporter, whichever kind the user picks later.
    for (int i = 0; i < F.ComponentCount(); ++i)
        if (auto* e = dynamic_cast<TMzExport*>(F.Components(i))) {
            if (OnGetExportHeader) OnGetExportHeader(e, e->Header());
            if (OnGetExportFooter) OnGetExportFooter(e, e->Footer());
        }
}

bool TMzExportDialog::Execute() {
    // Tested before the allowed kinds: with no data set and an empty AllowedExports the call
    // returns true and does not raise.
    if (!FDataset) return true;
    if (FAllowedExports.Empty()) throw Exception(SNoAllowedExports);
    // The form lives for this call; it is freed on every way out.
    struct TFormGuard {
        // Declared before the form is created, so an exception from PrepareForm or exec also frees
        // the form and resets FForm.
        TMzExportDialog& D;
        ~TFormGuard() {
            delete D.FForm;
            D.FForm = nullptr;
        }
    } guard{*this};
    FForm = new TfrmExport(this, FParentWidget);
    PrepareForm(*FForm);
    FForm->exec();
    // The result of exec is not looked at, so the options are saved however the user closed the
    // dialog. It must run while the guard still holds the form.
    if (FAutoSaveOptions) SaveExportOptions(FSaveFileName);
    return true;
}

// ---- published properties ---------------------------------------------------------------------

const TPropertyTable& TMzExportDialog::PublishedProperties() const {
    // Built on the first call and then shared by every instance; the accessors therefore take the
    // component as an argument and capture nothing.
    static const TPropertyTable table = [] {
        TPropertyTable t;
        using D = TMzExportDialog;
        // Values pass through the public setters, so Dataset gets its free notification here too.
        // The set names follow the ordinals: aeExcel is 0, aeClipboard 12 and aeMarkdown 15. The
        // closing true or false of a Boolean entry equals the field's initializer in the header,
        // such as true for ShowFile and false for AutoSaveOptions; change both together.
        TPropertyBuilder<D>(t)
            .Component<TDataSet>(
                "Dataset", "TDataSet", [](const D& d) { return d.Dataset(); },
                [](D& d, TDataSet* v) { d.SetDataset(v); })
            .String(
                "Title", [](const D& d) { return d.Title(); }, [](D& d, const std::string& v) { d.SetTitle(v); })
            .String(
                "ExportTitle", [](const D& d) { return d.ExportTitle(); },
                [](D& d, const std::string& v) { d.SetExportTitle(v); })
            .String(
                "StartExportCaption", [](const D& d) { return d.StartExportCaption(); },
                [](D& d, const std::string& v) { d.SetStartExportCaption(v); })
            .String(
                "CloseCaption", [](const D& d) { return d.CloseCaption(); },
                [](D& d, const std::string& v) { d.SetCloseCaption(v); })
            .String(
                "CancelCaption", [](const D& d) { return d.CancelCaption(); },
                [](D& d, const std::string& v) { d.SetCancelCaption(v); })
            .Set(
                "AllowedExports", "TAllowedExports",
                {"aeExcel", "aeWord", "aeRTF", "aeHTML", "aeText", "aeXML", "aeDBF", "aeCSV", "aeDIFF", "aeSylk",
                 "aeLaTeX", "aeSQL", "aeClipboard", "aeXLSX", "aeJSON", "aeMarkdown"},
                [](const D& d) { return d.AllowedExports().Bits(); },
                [](D& d, std::uint64_t v) { d.SetAllowedExports(TAllowedExports::FromBits(v)); },
                AllAllowedExports.Bits())
            .Set(
                "CommonOptions", "TCommonOptions", {"coFields", "coFormats", "coColons", "coCaptions"},
                [](const D& d) { return d.CommonOptions().Bits(); },
                [](D& d, std::uint64_t v) { d.SetCommonOptions(TCommonOptions::FromBits(v)); }, AllCommonOptions.Bits())
            .Boolean(
                "AutoChangeFileExt", [](const D& d) { return d.AutoChangeFileExt(); },
                [](D& d, bool v) { d.SetAutoChangeFileExt(v); }, true)
            .String(
                "FileName", [](const D& d) { return d.FileName(); },
                [](D& d, const std::string& v) { d.SetFileName(v); })
            .Boolean(
                "ShowFile", [](const D& d) { return d.ShowFile(); }, [](D& d, bool v) { d.SetShowFile(v); }, true)
            .Boolean(
                "ConfirmAbort", [](const D& d) { return d.ConfirmAbort(); }, [](D& d, bool v) { d.SetConfirmAbort(v); },
                true)
            .Object("DefaultFormats", "TMzFormats", [](D& d) -> TPersistent* { return d.DefaultFormats(); })
            .Boolean(
                "AutoSaveOptions", [](const D& d) { return d.AutoSaveOptions(); },
                [](D& d, bool v) { d.SetAutoSaveOptions(v); }, false)
            .Boolean(
                "AutoLoadOptions", [](const D& d) { return d.AutoLoadOptions(); },
                [](D& d, bool v) { d.SetAutoLoadOptions(v); }, false)
            .String(
                "SaveFileName", [](const D& d) { return d.SaveFileName(); },
                [](D& d, const std::string& v) { d.SetSaveFileName(v); })
            .Set(
                "SaveOptions", "TSaveOptions",
                {"soExportType", "soFileName", "soOpenAfterExport", "soFormats", "soFields"},
                [](const D& d) { return d.SaveOptions().Bits(); },
                [](D& d, std::uint64_t v) { d.SetSaveOptions(TSaveOptions::FromBits(v)); }, 0)
            .Boolean(
                "SaveLoadButtons", [](const D& d) { return d.SaveLoadButtons(); },
                [](D& d, bool v) { d.SetSaveLoadButtons(v); }, true)
            .Boolean(
                "OnlyVisibleFields", [](const D& d) { return d.OnlyVisibleFields(); },
                [](D& d, bool v) { d.SetOnlyVisibleFields(v); }, false)
            .Event("OnBeginExport", "TMzExportEvent")
            .Event("OnEndExport", "TMzExportEvent")
            .Event("OnRecordExported", "TMzRecordExportedEvent")
            .Event("OnStopExport", "TMzExportEvent")
            .Event("OnGetExportText", "TMzGetExportTextEvent")
            .Event("OnGetHTMLCellParams", "TMzGetHTMLCellParamsEvent")
            .Event("OnGetRTFCellParams", "TMzGetRTFCellParamsEvent")
            .Event("OnGetExportHeader", "TMzGetExportColonEvent")
            .Event("OnGetExportFooter", "TMzGetExportColonEvent")
            .String(
                "About", [](const D& d) { return d.About(); }, [](D& d, const std::string& v) { d.SetAbout(v); });
        return t;
    }();
    return table;
}

}  // namespace mz
