// The export wizard form (frmExport): a modal, tabbed form with one embedded exporter of
// each format. The user picks the kind and the destination, the exported fields, the
// value formats, captions, header and footer; Start runs the chosen exporter inside its
// click handler, processing pending events now and then so that the form stays
// responsive and Cancel can stop the run.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <QDialog>

#include "mzexport/dialog/dialogtypes.h"
#include "mzexport/excel/excelexport.h"
#include "mzexport/excel/xlsxexport.h"
#include "mzexport/formats/dbfexport.h"
#include "mzexport/formats/jsonexport.h"
#include "mzexport/formats/latexexport.h"
#include "mzexport/formats/markdownexport.h"
#include "mzexport/formats/sqlexport.h"
#include "mzexport/formats/xmlexport.h"
#include "mzexport/text/asciiexport.h"
#include "mzexport/text/clipboardexport.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace mz {

class TExcelOptionsPage;
class TFieldListBox;
class THTMLOptionsPage;
class TRadioGroup;
class TRTFOptionsPage;
class TSQLOptionsPage;

enum class TWorkState { wsNone, wsRun };

// The callbacks of the dialog that the form calls.
struct TExportFormEvents {
    TMzExportEvent OnBeginExport;
    TMzExportEvent OnEndExport;
    TMzRecordExportedEvent OnRecordExported;
    TMzGetExportTextEvent OnGetExportText;
    TMzExportEvent OnStopExport;
    TMzGetHTMLCellParamsEvent OnGetHTMLCellParams;
    TMzGetRTFCellParamsEvent OnGetRTFCellParams;
};

class TfrmExport : public QDialog, public TComponent {
    Q_OBJECT
public:
    // The interval at which a run repaints the record count and processes pending events.
    static constexpr std::chrono::milliseconds EventInterval{30};

    explicit TfrmExport(TComponent* AOwner = nullptr, QWidget* Parent = nullptr);
    ~TfrmExport() override;

    // ---- what the dialog hands over
    void SetDataSet(TDataSet* DataSet);
    TDataSet* DataSet() const { return FDataSet; }
    void SetFileName(const std::string& Name);
    void SetShowFile(bool Value);
    void SetSaveLoadButtons(bool Value);
    // Copies the values into the form's own formats (the fallback of the options file
    // and the starting texts of the format edits).
    void SetDefaultFormats(const TMzFormats* Formats);
    const TMzFormats& DefaultFormats() const { return *FFormats; }
    void SetOnlyVisibleFields(bool Value) { FOnlyVisibleFields = Value; }
    void SetCommonOptions(TCommonOptions Value) { FCommonOptions = Value; }
    TCommonOptions CommonOptions() const { return FCommonOptions; }
    // Rebuilds the kinds list; the first kind is selected.
    void SetAllowedExports(TAllowedExports Value);
    void SetAutoChangeFileExt(bool Value) { FAutoChangeFileExt = Value; }
    void SetConfirmAbort(bool Value) { FConfirmAbort = Value; }
    void SetSaveFileName(const std::string& Value) { FSaveFileName = Value; }
    void SetSaveOptions(TSaveOptions Value) { FSaveOptions = Value; }
    // The idle caption (also shown now), the run caption, the start button's caption and
    // the second button's captions while idle and while running.
    void SetTexts(const std::string& Title, const std::string& ExportTitle, const std::string& StartCaption,
                  const std::string& CloseCaption, const std::string& CancelCaption);
    // The form's text handler is attached to the exporters only while the dialog has one:
    // an exporter with a text handler passes every cell through it.
    void SetEvents(TExportFormEvents Events);
    TMzExport* CurrentExporter() const { return FCurrentExporter; }
    void SetCurrentExporter(TMzExport* Exporter) { FCurrentExporter = Exporter; }

    // The six format edits from the form's formats.
    void InitFormats();
    // The header and footer memos from the current exporter.
    void InitColons();
    // The options file: the groups of SaveOptions.
    void SaveExportOptions(const std::string& FileName);
    void LoadExportOptions(const std::string& FileName);

    // ---- state
    // The kind of the selected item of the kinds list.
    TAllowedExport GetExportType() const;
    bool IsVisibleField(const TField* Field) const;
    void SetWorkState(TWorkState State);
    TWorkState WorkState() const { return FWorkState; }
    // Stores the count of the run; the label shows it (when above 0) at the next repaint.
    void SetRecordsExported(int Count);
    int RecordsExported() const { return FRecordsExported; }
    // The exporter that serves a kind.
    TMzExport* ExporterFor(TAllowedExport Kind) const;
    // The save dialog's filter and default extension (the kind chosen last that has a file).
    const std::string& ExportFileFilter() const { return FExportFilter; }
    const std::string& ExportFileDefaultExt() const { return FExportDefaultExt; }

    // ---- the embedded exporters, in the form's component order
    TMzDBFExport* DBFExp;
    TMzXMLExport* XMLExp;
    TMzClipboardExport* ClipboardExp;
    TMzSQLExport* SQLExp;
    TMzASCIIExport* ASCIIExp;
    TMzRTFExport* RTFExp;
    TMzHTMLExport* HTMLExp;
    TMzLaTeXExport* LaTeXExp;
    TMzExcelExport* ExcelExp;
    TMzXLSXExport* XLSXExp;
    TMzJSONExport* JSONExp;
    TMzMarkdownExport* MarkdownExp;

    // ---- handlers (also reachable by programs that drive the form)
    void rgExpTypeClick();
    void edFileNameChange();
    void btSelectFileClick();
    void btIncludeClick();
    void btIncludeAllClick();
    void btExcludeClick();
    void btExcludeAllClick();
    void PagesChange();
    void btStartExportClick();
    void btCancelClick();
    void btSaveOptionsClick();
    void btLoadOptionsClick();
    void cbxFieldNamesChange();
    void btAddUserFormatClick();
    void btEditUserFormatClick();
    void btDeleteUserFormatClick();
    void btClearUserFormatsClick();
    void SetUserFormatsButtons();

    // Escape (and any other rejection) acts as the second button: it closes the idle
    // form, and during a run asks to stop; it never closes the form in the middle of a run.
    void reject() override;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void CreateExporters();
    void BuildLayout();
    QWidget* BuildExportTypePage();
    QWidget* BuildFieldsPage();
    QWidget* BuildFormatsPage();
    QWidget* BuildCaptionsPage();
    QWidget* BuildHeaderFooterPage();
    void FormCreate();
    void FormShow();
    // Fills the kinds list from AllowedExports; a kind selected before stays selected
    // when it is still offered, otherwise the first kind is.
    void BuildKindsList();
    void ShowPages(TAllowedExport Kind);
    void ApplyEnablingRules();
    bool ClipboardChosen() const;

    // Fields page.
    void InitFieldsNames();
    int GetFirstSelection(QListWidget* List) const;
    void MoveSelected(TFieldListBox* From, TFieldListBox* To);
    void SetItem(QListWidget* List, int Index);
    void SetButtons();
    void MoveAll(TFieldListBox* From, TFieldListBox* To);

    // Formats, captions, header and footer pages.
    void InitUserFormatFields();
    void InitCaptions();
    // The lines of the user-format list, and of a memo, into Lines.
    void GetUserFormatLines(TStrings& Lines) const;
    static void GetMemoLines(const QPlainTextEdit* Memo, TStrings& Lines);

    // The run.
    // Sets up the kind's exporter for a run.
    void PrepareForKind(TAllowedExport Kind, TMzExport& Exporter);
    void ShowRecordsExported();
    // Repaints the count and processes pending events when EventInterval has passed.
    void KeepResponsive();
    void ExpBeginExport(TObject* Sender);
    void ExpRecordExported(TObject* Sender, int RecNo);
    void ExpEndExport(TObject* Sender);
    void ExpStopExport(TObject* Sender);
    void ExpGetExportText(TObject* Sender, TField* Field, std::string& Text);
    void HTMLExpGetHTMLCellParams(TObject* Sender, TField* Field, TAlign& Align, TFont* AFont, TColor& Background);
    void RTFExpGetRTFCellParams(TObject* Sender, TField* Field, TRTFAlign& Align, TFont* AFont, TColor& Background);

    // ---- state
    TMzExport* FCurrentExporter = nullptr;
    TDataSet* FDataSet = nullptr;
    TCommonOptions FCommonOptions = AllCommonOptions;
    TAllowedExports FAllowedExports = AllAllowedExports;
    bool FAutoChangeFileExt = true;
    bool FConfirmAbort = true;
    bool FOnlyVisibleFields = false;
    bool FSaveLoadButtons = true;
    std::string FSaveFileName;
    TSaveOptions FSaveOptions;
    std::string FFileName;
    bool FShowFile = false;
    TExportFormEvents FEvents;
    std::string FIdleCaption, FRunCaption, FStartCaption, FCloseCaption, FCancelCaption;
    std::unique_ptr<TMzFormats> FFormats;
    int FRecordsExported = 0;
    TWorkState FWorkState = TWorkState::wsNone;
    std::string FExportFilter, FExportDefaultExt;
    bool FShown = false;
    bool FCloseRequested = false;
    std::chrono::steady_clock::time_point FLastEvents;
    std::int64_t FRecordTotal = -1;

public:
    // ---- controls, by their object names
    QLineEdit* edFileName;
    QPushButton* btSelectFile;
    QCheckBox* cbShowFile;
    QTabWidget* Pages;
    QWidget* tsExportType;
    QWidget* tsFields;
    QWidget* tsFormats;
    QWidget* tsHeaderFooter;
    QWidget* tsCaptions;
    QWidget* tsHTMLOptions;
    QWidget* tsExcelOptions;
    QWidget* tsSQLOptions;
    QWidget* tsRTFOptions;
    // The option pages of the four kinds that have them (the same widgets as the tabs).
    THTMLOptionsPage* HTMLOptionsPage;
    TExcelOptionsPage* ExcelOptionsPage;
    TSQLOptionsPage* SQLOptionsPage;
    TRTFOptionsPage* RTFOptionsPage;
    TRadioGroup* rgExpType;
    QPushButton* btSaveOptions;
    QPushButton* btLoadOptions;
    TFieldListBox* SrcList;
    TFieldListBox* DstList;
    QPushButton* btInclude;
    QPushButton* btIncludeAll;
    QPushButton* btExclude;
    QPushButton* btExcludeAll;
    QLabel* lbRecExpCaption;
    QLabel* lbRecExported;
    // Beside the count while a run of a data set that knows its record count runs.
    QProgressBar* pbRecExported;
    QPushButton* btStart;
    QPushButton* btCancel;
    // Formats page.
    QGroupBox* gbStdFormats;
    QLineEdit* eIntFormat;
    QLineEdit* eFloatFormat;
    QLineEdit* eDateFormat;
    QLineEdit* eTimeFormat;
    QLineEdit* eDateTimeFormat;
    QLineEdit* eCurFormat;
    QGroupBox* gbUserFormats;
    QComboBox* cbxFieldNames;
    QComboBox* cbxUserFormats;
    QListWidget* lbUserFormats;
    QPushButton* btAddUserFormat;
    QPushButton* btEditUserFormat;
    QPushButton* btDeleteUserFormat;
    QPushButton* btClearUserFormats;
    // Captions page.
    QTableWidget* sgCaptions;
    // Header and Footer page.
    QPlainTextEdit* mmHeader;
    QPlainTextEdit* mmFooter;
};

}  // namespace mz
