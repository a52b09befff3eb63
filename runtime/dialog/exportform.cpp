/*
 * Builds and drives the modal export wizard. The constructor creates the exporters, then the
 * widgets that refer to them, then the idle state; the caller hands over its settings, and the
 * first show event applies the selected kind. Choosing a kind picks FCurrentExporter, the file
 * extension and the visible tabs. Starting a run moves the page values into that exporter and
 * executes it on the GUI thread, where the exporter's events come back to the form to supply
 * fields, forward application handlers and process pending Qt events. FWorkState separates idle
 * from running and decides what the buttons do.
 */
#include "mzexport/dialog/exportform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "mzexport/core/exportkinds.h"
#include "mzexport/dialog/commondialogs.h"
#include "mzexport/dialog/exceloptionspage.h"
#include "mzexport/dialog/expconsts.h"
#include "mzexport/dialog/fieldlistbox.h"
#include "mzexport/dialog/htmloptionspage.h"
#include "mzexport/dialog/qtstrings.h"
#include "mzexport/dialog/radiogroup.h"
#include "mzexport/dialog/rtfoptionspage.h"
#include "mzexport/dialog/sqloptionspage.h"
#include "mzexport/platform/files/filenames.h"
#include "mzexport/platform/formatting/format.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

namespace {

// The registry's entry of a kind of the dialog (nullptr when the kind is not built).
const TExportKind* RegisteredKind(TAllowedExport Kind) { return FindExportKindByAllowedExport(static_cast<int>(Kind)); }

}  // namespace

TfrmExport::TfrmExport(TComponent* AOwner, QWidget* Parent) : QDialog(Parent), TComponent(AOwner) {
    setObjectName(QStringLiteral("frmExport"));
    SetName("frmExport");
    // A dialog border with only the system menu.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // The order is fixed: the option pages receive their exporters as constructor arguments, and
    // FormCreate works on widgets that BuildLayout has made.
    CreateExporters();
    BuildLayout();
    FormCreate();
}

TfrmExport::~TfrmExport() {
    // The data set is borrowed and may live on, so it must forget this form before the form is
    // gone.
    if (FDataSet) FDataSet->RemoveFreeNotification(this);
}

void TfrmExport::CreateExporters() {
    DBFExp = new TMzDBFExport(this);
    XMLExp = new TMzXMLExport(this);
    ClipboardExp = new TMzClipboardExport(this);
    SQLExp = new TMzSQLExport(this);
    ASCIIExp = new TMzASCIIExport(this);
    RTFExp = new TMzRTFExport(this);
    HTMLExp = new TMzHTMLExport(this);
    LaTeXExp = new TMzLaTeXExport(this);
    ExcelExp = new TMzExcelExport(this);
    XLSXExp = new TMzXLSXExport(this);
    JSONExp = new TMzJSONExport(this);
    MarkdownExp = new TMzMarkdownExport(this);
    DBFExp->SetName("DBFExp");
    XMLExp->SetName("XMLExp");
    ClipboardExp->SetName("ClipboardExp");
    SQLExp->SetName("SQLExp");
    ASCIIExp->SetName("ASCIIExp");
    RTFExp->SetName("RTFExp");
    HTMLExp->SetName("HTMLExp");
    LaTeXExp->SetName("LaTeXExp");
    ExcelExp->SetName("ExcelExp");
    XLSXExp->SetName("XLSXExp");
    JSONExp->SetName("JSONExp");
    MarkdownExp->SetName("MarkdownExp");

    ClipboardExp->SetExportType(TExportType::etFixed);
    ASCIIExp->TxtOptions()->SetSpacing(2);
    HTMLExp->SetGenerateIndex(true);
    HTMLExp->SetBoolAsCheckBox(true);
    // The LaTeX document keeps the system code page (UTF-8 unless the application chose
    // another), so that no letter is lost on the way.
    LaTeXExp->Preambula()->Clear();
    // The escaped backslash yields the preamble line \topmargin -2cm. Negative margins pull the
    // text block towards the top and left edges, which leaves more room for wide tables.
    LaTeXExp->Preambula()->Add("\\topmargin -2cm");
    LaTeXExp->Preambula()->Add("\\oddsidemargin -1cm");

    // The form may own components that are not exporters, hence the cast. The lambdas capture the
    // form, which owns the exporters. OnGetExportText is left out here because SetEvents installs
    // it on demand.
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* e = dynamic_cast<TMzExport*>(Components(i));
        if (!e) continue;
        e->OnBeginExport = [this](TObject* s) { ExpBeginExport(s); };
        e->OnRecordExported = [this](TObject* s, int n) { ExpRecordExported(s, n); };
        e->OnEndExport = [this](TObject* s) { ExpEndExport(s); };
        e->OnStopExport = [this](TObject* s) { ExpStopExport(s); };
    }
    // The measuring passes report no exported record; the form stays responsive through them too.
    ASCIIExp->OnRecordFetched = [this](TObject*, int) { KeepResponsive(); };
    ClipboardExp->OnRecordFetched = [this](TObject*, int) { KeepResponsive(); };
    // Installed whether or not the application has a handler; the form's method tests that at each
    // call. This differs from OnGetExportText, which SetEvents sets or clears.
    HTMLExp->OnGetHTMLCellParams = [this](TObject* s, TField* f, TAlign& a, TFont* font, TColor& bg) {
        HTMLExpGetHTMLCellParams(s, f, a, font, bg);
    };
    RTFExp->OnGetRTFCellParams = [this](TObject* s, TField* f, TRTFAlign& a, TFont* font, TColor& bg) {
        RTFExpGetRTFCellParams(s, f, a, font, bg);
    };
}

// ---- layout --------------------------------------------------------------------------------

void TfrmExport::BuildLayout() {
    auto* main = new QVBoxLayout(this);

    // The destination panel.
    auto* dest = new QGridLayout;
    auto* destLabel = new QLabel(tr("Destination file"), this);
    edFileName = new QLineEdit(this);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    destLabel->setBuddy(edFileName);
    btSelectFile = new QPushButton(tr("Select..."), this);
    btSelectFile->setObjectName(QStringLiteral("btSelectFile"));
    cbShowFile = new QCheckBox(tr("Open file after export"), this);
    cbShowFile->setObjectName(QStringLiteral("cbShowFile"));
    dest->addWidget(destLabel, 0, 0, 1, 2);
    dest->addWidget(edFileName, 1, 0);
    dest->addWidget(btSelectFile, 1, 1);
    dest->addWidget(cbShowFile, 2, 0, 1, 2);
    main->addLayout(dest);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // Adds the page and returns it, so that the member can be set in one expression. Later code
    // finds a tab by its page pointer through indexOf, so the tab order can change without
    // touching it.
    auto addPage = [this](QWidget* page, const char* name, const QString& caption) {
        page->setObjectName(QString::fromLatin1(name));
        Pages->addTab(page, caption);
        return page;
    };
    tsExportType = addPage(BuildExportTypePage(), "tsExportType", tr("Export &Type"));
    tsFields = addPage(BuildFieldsPage(), "tsFields", tr("F&ields"));
    tsFormats = addPage(BuildFormatsPage(), "tsFormats", tr("&Formats"));
    tsHeaderFooter = addPage(BuildHeaderFooterPage(), "tsHeaderFooter", tr("Hea&der && Footer"));
    tsCaptions = addPage(BuildCaptionsPage(), "tsCaptions", tr("&Captions"));
    // The per-format option pages.
    tsHTMLOptions = addPage(HTMLOptionsPage = new THTMLOptionsPage(HTMLExp), "tsHTMLOptions", tr("&HTML Options"));
    // This page serves both aeExcel and aeXLSX but is tied to ExcelExp; PrepareForKind passes the
    // options on to the workbook exporter.
    tsExcelOptions =
        addPage(ExcelOptionsPage = new TExcelOptionsPage(ExcelExp), "tsExcelOptions", tr("&Excel Options"));
    tsSQLOptions = addPage(SQLOptionsPage = new TSQLOptionsPage(SQLExp), "tsSQLOptions", tr("&SQL Options"));
    tsRTFOptions = addPage(RTFOptionsPage = new TRTFOptionsPage(RTFExp), "tsRTFOptions", tr("Word/RTFOptions"));
    main->addWidget(Pages, 1);

    // The button panel.
    auto* buttons = new QHBoxLayout;
    lbRecExpCaption = new QLabel(tr("Records exported:"), this);
    lbRecExpCaption->setObjectName(QStringLiteral("lbRecExpCaption"));
    lbRecExported = new QLabel(QStringLiteral("0"), this);
    lbRecExported->setObjectName(QStringLiteral("lbRecExported"));
    // Reserves ten digits, enough for the largest int (2147483647), so the row does not shift as
    // the count grows.
    lbRecExported->setMinimumWidth(lbRecExported->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    pbRecExported = new QProgressBar(this);
    pbRecExported->setObjectName(QStringLiteral("pbRecExported"));
    pbRecExported->setTextVisible(false);
    pbRecExported->setMaximumWidth(160);
    btStart = new QPushButton(this);
    btStart->setObjectName(QStringLiteral("btStart"));
    btStart->setDefault(true);
    btCancel = new QPushButton(this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // Qt makes a focused auto-default button the dialog's default; turning that off leaves Enter
    // with the start button.
    btCancel->setAutoDefault(false);
    buttons->addWidget(lbRecExpCaption);
    buttons->addWidget(lbRecExported);
    buttons->addWidget(pbRecExported);
    buttons->addStretch(1);
    buttons->addWidget(btStart);
    buttons->addWidget(btCancel);
    main->addLayout(buttons);

    connect(edFileName, &QLineEdit::textChanged, this, [this] { edFileNameChange(); });
    connect(btSelectFile, &QPushButton::clicked, this, [this] { btSelectFileClick(); });
    // Connected after the tabs were added, because QTabWidget reports a current change for the
    // first tab already.
    connect(Pages, &QTabWidget::currentChanged, this, [this] { PagesChange(); });
    connect(btStart, &QPushButton::clicked, this, [this] { btStartExportClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });

    resize(620, 460);
}

QWidget* TfrmExport::BuildExportTypePage() {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    rgExpType = new TRadioGroup(tr(" Export to  "), 3, page);
    rgExpType->setObjectName(QStringLiteral("rgExpType"));
    l->addWidget(rgExpType);
    l->addStretch(1);
    auto* row = new QHBoxLayout;
    btSaveOptions = new QPushButton(tr("Save Export Options..."), page);
    btSaveOptions->setObjectName(QStringLiteral("btSaveOptions"));
    btLoadOptions = new QPushButton(tr("Load Export Options..."), page);
    btLoadOptions->setObjectName(QStringLiteral("btLoadOptions"));
    row->addWidget(btSaveOptions);
    row->addWidget(btLoadOptions);
    row->addStretch(1);
    l->addLayout(row);
    connect(rgExpType, &TRadioGroup::Clicked, this, [this] { rgExpTypeClick(); });
    connect(btSaveOptions, &QPushButton::clicked, this, [this] { btSaveOptionsClick(); });
    connect(btLoadOptions, &QPushButton::clicked, this, [this] { btLoadOptionsClick(); });
    return page;
}

QWidget* TfrmExport::BuildFieldsPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* srcLabel = new QLabel(tr("Available fields:"), page);
    auto* dstLabel = new QLabel(tr("Exported fields:"), page);
    SrcList = new TFieldListBox(page);
    SrcList->setObjectName(QStringLiteral("SrcList"));
    DstList = new TFieldListBox(page);
    DstList->setObjectName(QStringLiteral("DstList"));
    SrcList->SetPartner(DstList);
    DstList->SetPartner(SrcList);
    auto button = [page](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, page);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps Enter from triggering a move button that merely has the focus.
        b->setAutoDefault(false);
        b->setFixedWidth(40);
        return b;
    };
    btInclude = button("btInclude", QStringLiteral(">"));
    btIncludeAll = button("btIncludeAll", QStringLiteral(">>"));
    btExclude = button("btExclude", QStringLiteral("<"));
    btExcludeAll = button("btExcludeAll", QStringLiteral("<<"));
    // The exported list starts empty, so nothing can be taken back yet; SetButtons updates this
    // after each move.
    btExclude->setEnabled(false);
    btExcludeAll->setEnabled(false);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    for (QPushButton* b : {btInclude, btIncludeAll, btExclude, btExcludeAll}) middle->addWidget(b);
    middle->addStretch(1);
    grid->addWidget(srcLabel, 0, 0);
    grid->addWidget(dstLabel, 0, 2);
    grid->addWidget(SrcList, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(DstList, 1, 2);

    connect(btInclude, &QPushButton::clicked, this, [this] { btIncludeClick(); });
    connect(btIncludeAll, &QPushButton::clicked, this, [this] { btIncludeAllClick(); });
    connect(btExclude, &QPushButton::clicked, this, [this] { btExcludeClick(); });
    connect(btExcludeAll, &QPushButton::clicked, this, [this] { btExcludeAllClick(); });
    connect(SrcList, &TFieldListBox::DoubleClicked, this, [this] { btIncludeClick(); });
    connect(DstList, &TFieldListBox::DoubleClicked, this, [this] { btExcludeClick(); });
    // A drop on the available list acts as "<", a drop on the exported list as ">".
    connect(SrcList, &TFieldListBox::FieldsDropped, this, [this] { btExcludeClick(); });
    // Since the button handlers do the work, a drop moves what is selected in the other list and
    // the buttons are refreshed in the same way.
    connect(DstList, &TFieldListBox::FieldsDropped, this, [this] { btIncludeClick(); });
    return page;
}

// ---- creation and showing ---------------------------------------------------------------------

void TfrmExport::FormCreate() {
    Pages->setCurrentWidget(tsExportType);
    // Must exist before SetDefaultFormats, which assigns into this object.
    FFormats = std::make_unique<TMzFormats>();
    SetTexts(ExpString(TExpString::SDefCaption), ExpString(TExpString::SDefExportCaption),
             ExpString(TExpString::SStartExportCaption), ExpString(TExpString::SCloseCaption),
             ExpString(TExpString::SCancelCaption));
    // Comes before edFileNameChange, whose enabling rules ask the kinds list whether the clipboard
    // is chosen.
    BuildKindsList();
    edFileNameChange();
    SetUserFormatsButtons();
    SetWorkState(TWorkState::wsNone);
}

void TfrmExport::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Spontaneous events come from the window system, for example on restoring a minimized window.
    // Together with FShown this runs the first-show work once, so a repeated show does not reset
    // the user's choices.
    if (FShown || Event->spontaneous()) return;
    FShown = true;
    // Qt places a dialog with a parent itself; this covers the case without one. On an available
    // area of 1920 x 1040 a form of 620 x 460 lands at (650, 290).
    if (!parentWidget()) {
        if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    }
    FormShow();
}

void TfrmExport::FormShow() {
    HTMLOptionsPage->FormShow();
    SQLOptionsPage->FormShow();
    BuildKindsList();
    // Applies the preselected kind as if the user had clicked it: exporter, filter, extension and
    // visible tabs. Without this, FCurrentExporter could still be the initial one while the list
    // shows another kind.
    rgExpTypeClick();
    SetRecordsExported(0);
    cbxFieldNamesChange();
    SetWorkState(TWorkState::wsNone);
    edFileName->setFocus();
}

void TfrmExport::SetEvents(TExportFormEvents Events) {
    FEvents = std::move(Events);
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* e = dynamic_cast<TMzExport*>(Components(i))) {
            // Hooked up only when the application handles the event, since it would otherwise cost
            // a call for each text. The else branch drops a hook left from an earlier SetEvents.
            if (FEvents.OnGetExportText)
                e->OnGetExportText = [this](TObject* s, TField* f, std::string& t) { ExpGetExportText(s, f, t); };
            else
                e->OnGetExportText = nullptr;
        }
}

void TfrmExport::SetAllowedExports(TAllowedExports Value) {
    FAllowedExports = Value;
    // Rebuilds the list but does not switch the exporter or the tabs; that follows in
    // rgExpTypeClick.
    BuildKindsList();
}

void TfrmExport::BuildKindsList() {
    // Remembers the kind by its ordinal and not by its row, because rows shift when the allowed
    // set changes.
    int selected = rgExpType->ItemObject(rgExpType->ItemIndex());
    rgExpType->setUpdatesEnabled(false);
    rgExpType->Clear();
    for (int i = 0; i < AllowedExportCount; ++i) {
        auto kind = static_cast<TAllowedExport>(i);
        // A kind needs both the application's permission and an entry in the export registry; a
        // kind that is not built in is left out silently.
        if (!FAllowedExports.Contains(kind) || !RegisteredKind(kind)) continue;
        rgExpType->AddItem(Q(ExpKindItemText(i)), i);
    }
    // With Excel and CSV allowed, CSV (ordinal 7) sits in row 1. If Word is then allowed too, and
    // all three are registered, the search for 7 finds row 2 and CSV stays selected. A kind that
    // has gone falls back to the first row.
    int keep = rgExpType->IndexOfObject(selected);
    rgExpType->SetItemIndex(keep >= 0 ? keep : 0);
    rgExpType->setUpdatesEnabled(true);
}

void TfrmExport::SetTexts(const std::string& Title, const std::string& ExportTitle, const std::string& StartCaption,
                          const std::string& CloseCaption, const std::string& CancelCaption) {
    FIdleCaption = Title;
    FRunCaption = ExportTitle;
    FStartCaption = StartCaption;
    FCloseCaption = CloseCaption;
    FCancelCaption = CancelCaption;
    // The texts can change in either state, so the title and the second button take the running or
    // the idle variant to match.
    bool running = FWorkState == TWorkState::wsRun;
    setWindowTitle(Q(running ? FRunCaption : FIdleCaption));
    btStart->setText(Q(FStartCaption));
    btCancel->setText(Q(running ? FCancelCaption : FCloseCaption));
}

void TfrmExport::SetDataSet(TDataSet* DataSet) {
    // Setting the same data set again must not go further: InitFieldsNames would throw away the
    // user's choice of exported fields.
    if (DataSet == FDataSet) return;
    if (FDataSet) FDataSet->RemoveFreeNotification(this);
    FDataSet = DataSet;
    if (FDataSet) FDataSet->FreeNotification(this);
    InitFieldsNames();
    InitCaptions();
}

void TfrmExport::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FDataSet) {
        FDataSet = nullptr;
        // The list entries carry TField pointers of the data set that is going away, so they must
        // not stay behind.
        SrcList->clear();
        DstList->clear();
    }
}

void TfrmExport::SetFileName(const std::string& Name) {
    FFileName = Name;
    edFileName->setText(Q(Name));
    // Called explicitly because QLineEdit does not emit textChanged when the new text equals the
    // old one.
    edFileNameChange();
}

void TfrmExport::SetShowFile(bool Value) {
    FShowFile = Value;
    cbShowFile->setChecked(Value);
}

void TfrmExport::SetSaveLoadButtons(bool Value) {
    FSaveLoadButtons = Value;
    btSaveOptions->setVisible(Value);
    btLoadOptions->setVisible(Value);
}

void TfrmExport::SetDefaultFormats(const TMzFormats* Formats) { FFormats->Assign(Formats); }

// ---- the kind ------------------------------------------------------------------------------------

TAllowedExport TfrmExport::GetExportType() const {
    int o = rgExpType->ItemObject(rgExpType->ItemIndex());
    // With no selection the answer is aeExcel, so a caller that must tell the two cases apart has
    // to test ItemIndex as well.
    return o >= 0 ? static_cast<TAllowedExport>(o) : TAllowedExport::aeExcel;
}

bool TfrmExport::ClipboardChosen() const {
    return rgExpType->ItemIndex() >= 0 && GetExportType() == TAllowedExport::aeClipboard;
}

TMzExport* TfrmExport::ExporterFor(TAllowedExport Kind) const {
    const TExportKind* k = RegisteredKind(Kind);
    if (!k) return nullptr;
    // Joins the registry to the form's own instances by class name. Kinds that share a class get
    // the same instance, as the text kinds do with ASCIIExp. A new exporter needs an entry here as
    // well as in CreateExporters, or its kind yields nullptr.
    const std::pair<const char*, TMzExport*> byClass[] = {
        {"TMzDBFExport", DBFExp},   {"TMzXMLExport", XMLExp},     {"TMzClipboardExport", ClipboardExp},
        {"TMzSQLExport", SQLExp},   {"TMzASCIIExport", ASCIIExp}, {"TMzRTFExport", RTFExp},
        {"TMzHTMLExport", HTMLExp}, {"TMzLaTeXExport", LaTeXExp}, {"TMzExcelExport", ExcelExp},
        {"TMzXLSXExport", XLSXExp}, {"TMzJSONExport", JSONExp},   {"TMzMarkdownExport", MarkdownExp},
    };
    for (const auto& [name, exporter] : byClass)
        if (k->ClassName == name) return exporter;
    return nullptr;
}

void TfrmExport::rgExpTypeClick() {
    if (rgExpType->ItemIndex() < 0) return;
    TAllowedExport kind = GetExportType();
    // When no exporter is found, the previous one stays current, so FCurrentExporter is not reset
    // to null here.
    if (TMzExport* e = ExporterFor(kind)) FCurrentExporter = e;
    // The clipboard has no filter and no file, so the values of the last file kind are kept.
    if (kind != TAllowedExport::aeClipboard) {
        FExportFilter = ExpKindFilter(static_cast<int>(kind));
        const TExportKind* k = RegisteredKind(kind);
        std::string ext = k ? k->Extension : std::string();
        // Kept without the dot, which is put back when the name is changed: an Extension of ".csv"
        // is stored as "csv" and turns report.xls into report.csv. An Extension without a dot is
        // taken as it is.
        FExportDefaultExt = !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext;
    }
    ShowPages(kind);
    // The extension of the save dialog: for the clipboard, that of the kind chosen before
    // (so the name keeps its extension); none yet when no kind with a file was chosen.
    if (FAutoChangeFileExt && !edFileName->text().isEmpty() && !FExportDefaultExt.empty())
        edFileName->setText(Q(ChangeFileExt(S(edFileName->text()), "." + FExportDefaultExt)));
    bool file = kind != TAllowedExport::aeClipboard;
    edFileName->setEnabled(file);
    btSelectFile->setEnabled(file);
    // Needed even when the file name is unchanged, because switching to or from the clipboard
    // alters whether a name is required.
    ApplyEnablingRules();
    InitColons();
}

void TfrmExport::ShowPages(TAllowedExport Kind) {
    using K = TAllowedExport;
    auto in = [Kind](std::initializer_list<K> kinds) {
        for (K k : kinds)
            if (k == Kind) return true;
        return false;
    };
    // Hiding keeps the tab in the widget, so indexOf still finds it when another kind shows it
    // again.
    auto show = [this](QWidget* page, bool visible) { Pages->setTabVisible(Pages->indexOf(page), visible); };
    show(tsFields, FCommonOptions.Contains(TCommonOption::coFields));
    // The general pages need both the caller's common option and a kind that uses them. With all
    // common options set, aeSQL shows Fields, Header & Footer and SQL Options but neither Formats
    // nor Captions.
    show(tsFormats, FCommonOptions.Contains(TCommonOption::coFormats) && !in({K::aeDBF, K::aeSQL, K::aeJSON}));
    show(tsHeaderFooter, FCommonOptions.Contains(TCommonOption::coColons) && !in({K::aeXML, K::aeDBF, K::aeJSON}));
    show(tsCaptions, FCommonOptions.Contains(TCommonOption::coCaptions) && !in({K::aeXML, K::aeDBF, K::aeSQL}));
    show(tsHTMLOptions, Kind == K::aeHTML);
    show(tsExcelOptions, in({K::aeExcel, K::aeXLSX}));
    show(tsSQLOptions, Kind == K::aeSQL);
    show(tsRTFOptions, in({K::aeWord, K::aeRTF}));
}

void TfrmExport::edFileNameChange() { ApplyEnablingRules(); }

void TfrmExport::ApplyEnablingRules() {
    // A name of blanks counts as no name. The clipboard needs none, so it passes with an empty
    // edit field.
    bool named = !Trim(S(edFileName->text())).empty() || ClipboardChosen();
    // Keeping the button off during a run matters because KeepResponsive processes user input
    // while the exporter is still working.
    btStart->setEnabled(FWorkState == TWorkState::wsNone && named);
    cbShowFile->setEnabled(named);
}

void TfrmExport::btSelectFileClick() {
    TFileDialogRequest r;
    r.Filter = FExportFilter;
    r.DefaultExt = FExportDefaultExt;
    // No value means the user cancelled, and the old name stays. A chosen name goes through
    // SetFileName, which also updates the start button.
    if (auto name = CommonDialogs().SaveFile(this, r)) SetFileName(*name);
}

// ---- the Fields page ---------------------------------------------------------------------------------

bool TfrmExport::IsVisibleField(const TField* Field) const { return !FOnlyVisibleFields || Field->Visible(); }

void TfrmExport::InitFieldsNames() {
    // Puts every field back on the available side; an earlier selection is lost.
    SrcList->clear();
    DstList->clear();
    if (FDataSet)
        for (int i = 0; i < FDataSet->FieldCount(); ++i) {
            // The user sees the display label, while the stored pointer lets ExpBeginExport pass
            // the real field name to the exporter.
            TField* f = FDataSet->Fields(i);
            if (IsVisibleField(f)) SrcList->AddField(Q(f->DisplayLabel()), f);
        }
    InitUserFormatFields();
    SetButtons();
}

int TfrmExport::GetFirstSelection(QListWidget* List) const {
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->isSelected()) return i;
    return -1;
}

void TfrmExport::MoveSelected(TFieldListBox* From, TFieldListBox* To) {
    // Runs from the bottom because taking a row out shifts those below it. With rows 1 and 3
    // selected, removing 3 leaves row 1 in place; from the top, the old row 3 would have moved to
    // 2.
    for (int i = From->count() - 1; i >= 0; --i) {
        if (!From->item(i)->isSelected()) continue;
        To->AddField(From->item(i)->text(), From->FieldAt(i));
        // QListWidget gives up ownership of an item that is taken out, so it must be deleted here.
        // Its text and field are read before that.
        delete From->takeItem(i);
    }
}

void TfrmExport::SetItem(QListWidget* List, int Index) {
    List->setFocus();
    // Keeps the index inside the list after rows have gone: index 4 in a list now four rows long
    // becomes 3. An index of -1, meaning there was no selection, becomes 0.
    int last = List->count() - 1;
    if (Index < 0)
        Index = 0;
    else if (Index > last)
        Index = last;
    if (Index >= 0) List->setCurrentRow(Index, QItemSelectionModel::Select);
    SetButtons();
}

void TfrmExport::SetButtons() {
    bool src = SrcList->count() > 0, dst = DstList->count() > 0;
    btInclude->setEnabled(src);
    btIncludeAll->setEnabled(src);
    btExclude->setEnabled(dst);
    btExcludeAll->setEnabled(dst);
}

void TfrmExport::btIncludeClick() {
    // Read before the move, while the selection still exists. With rows 2 and 3 of five moved, the
    // selection returns to row 2, where the former row 4 now stands.
    int f = GetFirstSelection(SrcList);
    MoveSelected(SrcList, DstList);
    SetItem(SrcList, f);
}

void TfrmExport::btExcludeClick() {
    int f = GetFirstSelection(DstList);
    MoveSelected(DstList, SrcList);
    SetItem(DstList, f);
}

void TfrmExport::MoveAll(TFieldListBox* From, TFieldListBox* To) {
    // Copies from top to bottom and then clears in one step, so no row shifts during the loop.
    for (int i = 0; i < From->count(); ++i) To->AddField(From->item(i)->text(), From->FieldAt(i));
    From->clear();
    // The list is empty here, so SetItem lowers index 0 to -1 and selects nothing; the call still
    // sets the focus and refreshes the buttons.
    SetItem(From, 0);
}

void TfrmExport::btIncludeAllClick() { MoveAll(SrcList, DstList); }

void TfrmExport::btExcludeAllClick() { MoveAll(DstList, SrcList); }

void TfrmExport::PagesChange() {
    if (Pages->currentWidget() != tsFields) return;
    // A current row of -1 or 0 means the user has not moved down the list, so focusing and
    // selecting its first row disturbs nothing. The available list is tried first, the exported
    // list after it.
    auto atTop = [](QListWidget* l) { return l->count() > 0 && (l->currentRow() == -1 || l->currentRow() == 0); };
    if (atTop(SrcList))
        SetItem(SrcList, 0);
    else if (atTop(DstList))
        SetItem(DstList, 0);
}

// ---- the run --------------------------------------------------------------------------------------------

void TfrmExport::SetWorkState(TWorkState State) {
    // The previous state is needed because wsNone is also set when the form is created and shown.
    // EnableControls may only answer a DisableControls made by a run.
    TWorkState before = FWorkState;
    FWorkState = State;
    if (State == TWorkState::wsRun) {
        if (FDataSet) FDataSet->DisableControls();
        setWindowTitle(Q(FRunCaption));
        btCancel->setText(Q(FCancelCaption));
    } else {
        if (before == TWorkState::wsRun && FDataSet) FDataSet->EnableControls();
        setWindowTitle(Q(FIdleCaption));
        btCancel->setText(Q(FCloseCaption));
    }
    SetRecordsExported(0);
    bool running = State == TWorkState::wsRun;
    lbRecExpCaption->setVisible(running);
    lbRecExported->setVisible(running);
    // The bar needs a known total, so FRecordTotal has to be set before the state changes to
    // wsRun.
    pbRecExported->setVisible(running && FRecordTotal > 0);
    ApplyEnablingRules();
    rgExpType->setEnabled(!running);
    // Pending events are processed during a run; with the pages disabled, the user cannot change
    // fields or options under a working exporter.
    Pages->setEnabled(!running);
}

void TfrmExport::SetRecordsExported(int Count) { FRecordsExported = Count; }

void TfrmExport::ShowRecordsExported() {
    // Zero is not written here; the start of a run sets the label to 0 itself.
    if (FRecordsExported > 0) lbRecExported->setText(QString::number(FRecordsExported));
    // QProgressBar ignores a value outside its range, so the count is capped: with a known total
    // of 100 and 103 exported records the bar is set to 100.
    if (FRecordTotal > 0)
        pbRecExported->setValue(static_cast<int>(std::min<std::int64_t>(FRecordsExported, FRecordTotal)));
}

void TfrmExport::KeepResponsive() {
    auto now = std::chrono::steady_clock::now();
    // Limits the updates to one per EventInterval; redrawing for each record would slow down a
    // long export.
    if (now - FLastEvents < EventInterval) return;
    ShowRecordsExported();
    // This is where a click on the cancel button gets through during a run, since the exporter
    // occupies the GUI thread.
    QApplication::processEvents();
    // The clock is read again so that time spent handling events does not count towards the next
    // interval.
    FLastEvents = std::chrono::steady_clock::now();
}

void TfrmExport::PrepareForKind(TAllowedExport Kind, TMzExport& Exporter) {
    // The text exporter serves four kinds: the kind's ExportType (etTxt, etCSV, etDIF,
    // etSYLK) as the registry describes it. Excel, HTML and SQL take their option pages (the
    // workbook shares the Excel page's options); Word, RTF, LaTeX, the clipboard, XML, DBF,
    // JSON and Markdown have nothing to prepare.
    if (const TExportKind* k = RegisteredKind(Kind)) k->Configure(Exporter);
    switch (Kind) {
        case TAllowedExport::aeExcel:
            ExcelOptionsPage->PrepareExcelExport();
            break;
        case TAllowedExport::aeXLSX:
            ExcelOptionsPage->PrepareExcelExport();
            // The page fills ExcelExp first; only then can the workbook exporter take over the
            // current options.
            XLSXExp->SetExcelOptions(ExcelExp->ExcelOptions());
            break;
        case TAllowedExport::aeWord:
        case TAllowedExport::aeRTF:
            // Word and RTF share this page, which was built on RTFExp.
            RTFOptionsPage->PrepareRTFExport();
            break;
        case TAllowedExport::aeHTML:
            HTMLOptionsPage->PrepareHTMLExport();
            break;
        case TAllowedExport::aeSQL:
            SQLOptionsPage->PrepareSQLExport();
            break;
        default:
            break;
    }
}

void TfrmExport::btStartExportClick() {
    // Refuses a start during a run, with a disabled button or before an exporter is known.
    if (FWorkState != TWorkState::wsNone || !btStart->isEnabled() || !FCurrentExporter) return;
    // The exporter and kind are held in locals, so the whole run works with the pair that was
    // current at the start.
    TMzExport* E = FCurrentExporter;
    TAllowedExport kind = GetExportType();
    E->SetShowFile(cbShowFile->isChecked());
    if (FCommonOptions.Contains(TCommonOption::coCaptions)) {
        // Cleared first, or a second run would add the same captions again.
        E->Captions()->Clear();
        for (int r = 0; r < sgCaptions->rowCount(); ++r) {
            auto text = [this, r](int c) {
                QTableWidgetItem* it = sgCaptions->item(r, c);
                return it ? S(it->text()) : std::string();
            };
            // Each grid row becomes one line, first column before the equals sign: cells ID and
            // Number give ID=Number. A cell without an item counts as empty text.
            E->Captions()->Add(text(0) + "=" + text(1));
        }
    }
    // Only a count the data set has at hand: counting a query would keep the form waiting,
    // with no way to cancel, before the run begins.
    FRecordTotal = FDataSet ? FDataSet->KnownRecordCount() : -1;
    if (FRecordTotal > 0) {
        // QProgressBar works with int, so a total of 3,000,000,000 is capped at 2,147,483,647.
        pbRecExported->setRange(0, static_cast<int>(std::min<std::int64_t>(FRecordTotal, INT32_MAX)));
        pbRecExported->setValue(0);
    }
    SetWorkState(TWorkState::wsRun);
    // ShowRecordsExported skips zero, so without this line the count of the previous run would
    // remain until the first update.
    lbRecExported->setText(QStringLiteral("0"));
    FLastEvents = std::chrono::steady_clock::now();
    std::optional<std::string> error;
    try {
        // Inside the try block, so that an error raised while preparing the options is reported
        // like one from the export itself.
        PrepareForKind(kind, *E);
        E->SetDataset(FDataSet);
        E->SetFileName(S(edFileName->text()));
        E->Execute();
        // The display is updated at intervals and may lag behind; this brings it to the final
        // count.
        ShowRecordsExported();
        // A file that is opened afterwards speaks for itself. The message must come before the
        // return to wsNone, which sets FRecordsExported to 0.
        if (!E->ShowFile())
            CommonDialogs().ShowMessage(
                this, Format(ExpString(TExpString::SRecordsExported), {std::int64_t{FRecordsExported}}));
    } catch (const std::exception& e) {
        // The text is only kept here, so the form is idle and the data set's controls are enabled
        // again before the error box appears.
        error = e.what();
    }
    SetWorkState(TWorkState::wsNone);
    FRecordTotal = -1;
    if (error) CommonDialogs().ShowError(this, *error);
    // Carries out a window close that closeEvent put off during the run.
    if (FCloseRequested) {
        FCloseRequested = false;
        QDialog::reject();
    }
}

void TfrmExport::btCancelClick() {
    if (FWorkState == TWorkState::wsNone) {
        QDialog::reject();
        return;
    }
    // Agreeing only asks the exporter to stop. The form stays open and becomes idle when Execute
    // returns, so closing it takes another click.
    if (!FConfirmAbort || CommonDialogs().AskYesNo(this, ExpString(TExpString::SAbortExport))) {
        if (FCurrentExporter && FWorkState == TWorkState::wsRun) FCurrentExporter->Stop();
    }
}

// QDialog calls this for the Escape key, which therefore asks for confirmation during a run just
// as the cancel button does.
void TfrmExport::reject() { btCancelClick(); }

void TfrmExport::closeEvent(QCloseEvent* Event) {
    if (FWorkState == TWorkState::wsRun) {
        // Takes effect when the run has finished.
        FCloseRequested = true;
        // The window has to stay because btStartExportClick is still on the call stack. Unlike the
        // cancel button, closing the window does not stop the run.
        Event->ignore();
        return;
    }
    // While the form is visible, Qt's handler calls reject, which leads through btCancelClick to
    // the idle branch and closes the form.
    QDialog::closeEvent(Event);
}

// ---- the exporters' events ---------------------------------------------------------------------------------

void TfrmExport::ExpBeginExport(TObject* Sender) {
    auto* s = dynamic_cast<TMzExport*>(Sender);
    if (!s) return;
    // The application's handler comes first. The fields, header, footer and formats set below come
    // from the form and replace what the handler put there.
    if (FEvents.OnBeginExport) FEvents.OnBeginExport(s);
    // The exporter is reused between runs, so the old field list goes before the exported list is
    // added in its displayed order.
    s->ExportedFields()->Clear();
    for (int i = 0; i < DstList->count(); ++i)
        if (TField* f = DstList->FieldAt(i)) s->ExportedFields()->Add(f->FieldName());
    GetMemoLines(mmHeader, *s->Header());
    GetMemoLines(mmFooter, *s->Footer());
    // The Formats page is hidden for SQL, so that exporter keeps the standard formats it got from
    // PrepareForm.
    if (s != SQLExp) {
        TMzFormats* f = s->Formats();
        f->SetIntegerFormat(S(eIntFormat->text()));
        f->SetFloatFormat(S(eFloatFormat->text()));
        f->SetDateFormat(S(eDateFormat->text()));
        f->SetTimeFormat(S(eTimeFormat->text()));
        f->SetDateTimeFormat(S(eDateTimeFormat->text()));
        f->SetCurrencyFormat(S(eCurFormat->text()));
        GetUserFormatLines(*s->UserFormats());
    }
}

void TfrmExport::ExpRecordExported(TObject* Sender, int RecNo) {
    if (FEvents.OnRecordExported)
        if (auto* s = dynamic_cast<TMzExport*>(Sender)) FEvents.OnRecordExported(s, RecNo);
    // The exporter's record number serves as the running count, and it is stored before
    // KeepResponsive so that an update shows the new value.
    SetRecordsExported(RecNo);
    KeepResponsive();
}

void TfrmExport::ExpEndExport(TObject* Sender) {
    // Passes the event on with the sender as TMzExport, the type the application's handler
    // expects; the stop and text events do the same.
    if (FEvents.OnEndExport)
        if (auto* s = dynamic_cast<TMzExport*>(Sender)) FEvents.OnEndExport(s);
}

void TfrmExport::ExpStopExport(TObject* Sender) {
    if (FEvents.OnStopExport)
        if (auto* s = dynamic_cast<TMzExport*>(Sender)) FEvents.OnStopExport(s);
}

void TfrmExport::ExpGetExportText(TObject* Sender, TField* Field, std::string& Text) {
    if (FEvents.OnGetExportText)
        if (auto* s = dynamic_cast<TMzExport*>(Sender)) FEvents.OnGetExportText(s, Field, Text);
}

void TfrmExport::HTMLExpGetHTMLCellParams(TObject* Sender, TField* Field, TAlign& Align, TFont* AFont,
                                          TColor& Background) {
    // Alignment, font and background are passed through for the handler to change in place;
    // without a handler they keep the exporter's values.
    if (FEvents.OnGetHTMLCellParams)
        if (auto* s = dynamic_cast<TMzHTMLExport*>(Sender))
            FEvents.OnGetHTMLCellParams(s, Field, Align, AFont, Background);
}

void TfrmExport::RTFExpGetRTFCellParams(TObject* Sender, TField* Field, TRTFAlign& Align, TFont* AFont,
                                        TColor& Background) {
    // Works like the HTML case, but with the RTF exporter's own alignment type, which is why the
    // two cannot share one method.
    if (FEvents.OnGetRTFCellParams)
        if (auto* s = dynamic_cast<TMzRTFExport*>(Sender))
            FEvents.OnGetRTFCellParams(s, Field, Align, AFont, Background);
}

}  // namespace mz
