/*
 * Lets the user edit an HTML exporter through three tabs and moves the values between widgets and
 * exporter. The constructor builds all widgets first, because the steps after it use the pointers
 * the Build methods fill. FormShow then loads the title and numbers, and PrepareHTMLExport writes
 * the edits back when a run starts. Colours and the template take another path: the preview reads
 * and writes them through FSource, which forwards to the same exporter, so they need no step in
 * PrepareHTMLExport.
 */
#include "mzexport/dialog/htmloptionspage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "mzexport/dialog/commondialogs.h"
#include "mzexport/dialog/namedcontrols.h"
#include "mzexport/dialog/numbercheck.h"
#include "mzexport/dialog/qtstrings.h"
#include "mzexport/dialog/radiogroup.h"
#include "mzexport/html/htmlexport.h"
#include "mzexport/platform/formatting/integers.h"

namespace mz {

THTMLOptionsPage::THTMLOptionsPage(TMzHTMLExport* Exporter, QWidget* Parent)
    : QWidget(Parent), FExporter(Exporter), FSource(std::make_unique<THTMLExportPreviewSource>(Exporter)) {
    auto* l = new QVBoxLayout(this);
    pcHTML = new QTabWidget(this);
    pcHTML->setObjectName(QStringLiteral("pcHTML"));
    // The Build methods return pages without a parent; addTab below hands them to the tab widget,
    // which then owns them.
    tsHTMLPreview = BuildPreview();
    tsHTMLBasic = BuildBasic();
    tsHTMLAdvanced = BuildAdvanced();
    tsHTMLPreview->setObjectName(QStringLiteral("tsHTMLPreview"));
    tsHTMLBasic->setObjectName(QStringLiteral("tsHTMLBasic"));
    tsHTMLAdvanced->setObjectName(QStringLiteral("tsHTMLAdvanced"));
    pcHTML->addTab(tsHTMLPreview, tr("&Preview"));
    pcHTML->addTab(tsHTMLBasic, tr("&Basic"));
    pcHTML->addTab(tsHTMLAdvanced, tr("&Advanced"));
    pcHTML->setCurrentWidget(tsHTMLPreview);
    l->addWidget(pcHTML);

    // Creation: the screen's fonts, the style-sheet rule, the number checks.
    HTMLDefaultFont->addItems(QFontDatabase::families());
    // Filling an empty combo box makes its first item current. Clearing index and text leaves the
    // field blank, which PrepareHTMLExport takes as "keep the exporter's font".
    HTMLDefaultFont->setCurrentIndex(-1);
    HTMLDefaultFont->clearEditText();
    // Run once by hand so that the file edit and its button start out matching the preset choice:
    // index 0 is Internal, so both are disabled.
    rgHTMLCSSClick();
    for (QLineEdit* e : {seHTMLTableCellPadding, seHTMLTableCellSpacing, seHTMLTableBorder, seHTMLMaxRecords})
        InstallNumberCheck(e);
    // Comes last because SetSource selects the template item and repaints at once, so the
    // preview's elements must exist. It does not apply the template; that waits for FormShow.
    Preview->SetSource(FSource.get());
}

// Members are destroyed before the QWidget base deletes the child widgets, so FSource goes while
// Preview still lives. Detaching first keeps the preview from holding a dangling pointer.
THTMLOptionsPage::~THTMLOptionsPage() { Preview->SetSource(nullptr); }

QWidget* THTMLOptionsPage::BuildPreview() {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    Preview = new THTMLPreview(page);
    l->addWidget(Preview);
    return page;
}

QWidget* THTMLOptionsPage::BuildBasic() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    edHTMLTitle = NamedEdit(page, "edHTMLTitle");
    rgHTMLCSS = new TRadioGroup(tr("Cascade Style Sheets using"), 2, page);
    rgHTMLCSS->setObjectName(QStringLiteral("rgHTMLCSS"));
    rgHTMLCSS->AddItem(tr("Internal"), 0);
    rgHTMLCSS->AddItem(tr("External"), 1);
    // The position in the group carries the meaning: rgHTMLCSSClick and PrepareHTMLExport both
    // test for index 1 as External, so the order of the two items must stay.
    rgHTMLCSS->SetItemIndex(0);
    edHTMLCSS = NamedEdit(page, "edHTMLCSS");
    btHTMLCSS = NamedButton(page, "btHTMLCSS", QStringLiteral("..."));
    grid->addWidget(BuddyLabel(tr("Title"), edHTMLTitle), 0, 0, 1, 2);
    grid->addWidget(edHTMLTitle, 1, 0, 1, 2);
    grid->addWidget(rgHTMLCSS, 2, 0, 1, 2);
    grid->addWidget(BuddyLabel(tr("CSS file name"), edHTMLCSS), 3, 0, 1, 2);
    grid->addWidget(edHTMLCSS, 4, 0);
    grid->addWidget(btHTMLCSS, 4, 1);
    grid->setRowStretch(5, 1);
    connect(rgHTMLCSS, &TRadioGroup::Clicked, this, [this] { rgHTMLCSSClick(); });
    connect(btHTMLCSS, &QPushButton::clicked, this, [this] { btHTMLCSSClick(); });
    return page;
}

QWidget* THTMLOptionsPage::BuildAdvanced() {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);

    auto* body = new QGroupBox(tr("Body options"), page);
    auto* bg = new QGridLayout(body);
    HTMLDefaultFont = new QComboBox(body);
    HTMLDefaultFont->setObjectName(QStringLiteral("HTMLDefaultFont"));
    HTMLDefaultFont->setEditable(true);
    // A typed font name stays in the edit field without joining the list. PrepareHTMLExport reads
    // the current text, not the index, so a font that is not installed here can still be named.
    HTMLDefaultFont->setInsertPolicy(QComboBox::NoInsert);
    edHTMLBackGround = NamedEdit(body, "edHTMLBackGround");
    btHTMLBackGround = NamedButton(body, "btHTMLBackGround", QStringLiteral("..."));
    edHTMLBodyAdvanced = NamedEdit(body, "edHTMLBodyAdvanced");
    bg->addWidget(BuddyLabel(tr("Font name"), HTMLDefaultFont), 0, 0);
    bg->addWidget(HTMLDefaultFont, 0, 1, 1, 2);
    bg->addWidget(BuddyLabel(tr("Background"), edHTMLBackGround), 1, 0);
    bg->addWidget(edHTMLBackGround, 1, 1);
    bg->addWidget(btHTMLBackGround, 1, 2);
    bg->addWidget(BuddyLabel(tr("Advanced attributes"), edHTMLBodyAdvanced), 2, 0);
    bg->addWidget(edHTMLBodyAdvanced, 2, 1, 1, 2);
    l->addWidget(body);

    gbHTMLTableOptions = new QGroupBox(tr("Table Options"), page);
    gbHTMLTableOptions->setObjectName(QStringLiteral("gbHTMLTableOptions"));
    auto* tg = new QGridLayout(gbHTMLTableOptions);
    seHTMLTableCellPadding = NamedEdit(gbHTMLTableOptions, "seHTMLTableCellPadding");
    seHTMLTableCellSpacing = NamedEdit(gbHTMLTableOptions, "seHTMLTableCellSpacing");
    seHTMLTableBorder = NamedEdit(gbHTMLTableOptions, "seHTMLTableBorder");
    edHTMLTableAdvanced = NamedEdit(gbHTMLTableOptions, "edHTMLTableAdvanced");
    int c = 0;
    for (auto [caption, edit] :
         {std::pair{tr("Cell padding"), seHTMLTableCellPadding}, std::pair{tr("Cell spacing"), seHTMLTableCellSpacing},
          std::pair{tr("Border"), seHTMLTableBorder}}) {
        edit->setMaximumWidth(70);
        tg->addWidget(BuddyLabel(caption, edit), 0, c);
        // The caption goes in row 0 and the edit in row 1 of the same column; c moves on only
        // after both are placed, giving columns 0, 1 and 2.
        tg->addWidget(edit, 1, c++);
    }
    tg->addWidget(BuddyLabel(tr("Advanced attributes"), edHTMLTableAdvanced), 2, 0, 1, 4);
    tg->addWidget(edHTMLTableAdvanced, 3, 0, 1, 4);
    // The empty fourth column takes the spare width, so the three narrow number edits stay
    // together at the left while the attributes edit below spans all four.
    tg->setColumnStretch(3, 1);
    l->addWidget(gbHTMLTableOptions);

    auto* multi = new QGroupBox(tr("Multi-file export"), page);
    auto* mg = new QHBoxLayout(multi);
    cbHTMLMaxRecords = new QCheckBox(tr("Use multi-file export"), multi);
    cbHTMLMaxRecords->setObjectName(QStringLiteral("cbHTMLMaxRecords"));
    seHTMLMaxRecords = NamedEdit(multi, "seHTMLMaxRecords");
    seHTMLMaxRecords->setMaximumWidth(80);
    // Matches the unticked box; from here on cbHTMLMaxRecordsClick keeps the two in step.
    seHTMLMaxRecords->setEnabled(false);
    mg->addWidget(cbHTMLMaxRecords);
    mg->addSpacing(12);
    mg->addWidget(BuddyLabel(tr("Maximum"), seHTMLMaxRecords));
    mg->addWidget(seHTMLMaxRecords);
    mg->addWidget(new QLabel(tr("record(s) in single file"), multi));
    mg->addStretch(1);
    l->addWidget(multi);
    l->addStretch(1);

    connect(btHTMLBackGround, &QPushButton::clicked, this, [this] { btHTMLBackGroundClick(); });
    // QCheckBox emits clicked for a user's click but not for setChecked, so code that ticks the
    // box itself must also call cbHTMLMaxRecordsClick.
    connect(cbHTMLMaxRecords, &QCheckBox::clicked, this, [this] { cbHTMLMaxRecordsClick(); });
    return page;
}

void THTMLOptionsPage::FormShow() {
    // Applied before the numbers are read, so the edits below show the table options as they stand
    // after the template has been set.
    Preview->ShowTemplate();
    // The title edit is filled here, once per showing, and not by the preview's repaint,
    // so that a title the user typed survives a later colour or template choice.
    edHTMLTitle->setText(Q(FExporter->Title()));
    const TTableOptions* t = FExporter->TableOptions();
    seHTMLTableCellPadding->setText(Q(IntToStr(t->CellPadding())));
    seHTMLTableCellSpacing->setText(Q(IntToStr(t->CellSpacing())));
    seHTMLTableBorder->setText(Q(IntToStr(t->Border())));
    seHTMLMaxRecords->setText(Q(IntToStr(FExporter->MaxRecords())));
}

void THTMLOptionsPage::rgHTMLCSSClick() {
    bool external = rgHTMLCSS->ItemIndex() == 1;
    edHTMLCSS->setEnabled(external);
    btHTMLCSS->setEnabled(external);
}

void THTMLOptionsPage::btHTMLCSSClick() {
    TFileDialogRequest r;
    r.Filter = SStyleSheetFilter;
    // A cancelled dialog returns no value, and the file name already in the edit stays.
    if (auto name = CommonDialogs().OpenFile(this, r)) edHTMLCSS->setText(Q(*name));
}

void THTMLOptionsPage::btHTMLBackGroundClick() {
    TFileDialogRequest r;
    r.Filter = SPictureFilter;
    if (auto name = CommonDialogs().OpenFile(this, r)) edHTMLBackGround->setText(Q(*name));
}

void THTMLOptionsPage::cbHTMLMaxRecordsClick() { seHTMLMaxRecords->setEnabled(cbHTMLMaxRecords->isChecked()); }

void THTMLOptionsPage::PrepareHTMLExport() {
    TMzHTMLExport* E = FExporter;
    E->SetTitle(S(edHTMLTitle->text()));
    if (rgHTMLCSS->ItemIndex() == 1) {
        // The file name is stored only for an external sheet; with Internal the exporter's CSS
        // file name is left untouched.
        E->SetUsingCSS(TUsingCSS::usExternal);
        E->SetCSSFileName(S(edHTMLCSS->text()));
    } else {
        E->SetUsingCSS(TUsingCSS::usInternal);
    }
    THTMLOptions* h = E->HTMLOptions();
    std::string font = S(HTMLDefaultFont->currentText());
    // A blank field means no choice was made, so the font name is left alone. The colour of this
    // same TextFont is set from the preview.
    if (!font.empty()) h->TextFont()->SetName(font);
    h->AdvancedAttributes()->Add(S(edHTMLBodyAdvanced->text()));
    h->SetBackgroundFileName(S(edHTMLBackGround->text()));
    TTableOptions* t = E->TableOptions();
    t->SetCellPadding(EditNumber(seHTMLTableCellPadding, t->CellPadding()));
    t->SetCellSpacing(EditNumber(seHTMLTableCellSpacing, t->CellSpacing()));
    t->SetBorder(EditNumber(seHTMLTableBorder, t->Border()));
    t->AdvancedAttributes()->Add(S(edHTMLTableAdvanced->text()));
    // The limit is stored only when the box is ticked and the number is positive: ticked with 500
    // sets 500, ticked with 0 sets nothing.
    int n = EditNumber(seHTMLMaxRecords, 0);
    if (cbHTMLMaxRecords->isChecked() && n > 0) E->SetMaxRecords(n);
}

}  // namespace mz
