// The Formats, Captions and Header and Footer pages of the export form.
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "mzexport/dialog/commondialogs.h"
#include "mzexport/dialog/expconsts.h"
#include "mzexport/dialog/exportform.h"
#include "mzexport/dialog/qtstrings.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

namespace {

// True for the number, date and time types, so other fields, such as text, never reach the field
// box of the user formats. The types accepted here are the same nine that have a case in
// Suggestions; a type added only here would come with an empty pattern box.
bool OffersUserFormat(TFieldType T) {
    switch (T) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime:
        case TFieldType::ftAutoInc:
            return true;
        default:
            return false;
    }
}

// The suggestions of the user-format editor for a field type, from the locale's patterns.
QStringList Suggestions(TFieldType T, const TFormatSettings& FS) {
    // These are references into FS, so nothing is copied; they are used only while FS is alive in
    // this call.
    const std::string &sd = FS.ShortDateFormat, &ld = FS.LongDateFormat, &st = FS.ShortTimeFormat,
                      &lt = FS.LongTimeFormat;
    std::vector<std::string> s;
    switch (T) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc:
            s = {"#,###,##0", "0"};
            break;
        case TFieldType::ftFloat:
            s = {"#,###,##0.00", "#,###,##0.000", "#,###,##0.0000", "0.00"};
            break;
        case TFieldType::ftCurrency:
            // std::string(1, ...) turns the separator into a string first, because adding a char
            // to a literal would move a pointer instead of joining text. With "," as separator and
            // "EUR" as currency string the suggestion is "00,00EUR".
            s = {"00" + std::string(1, FS.DecimalSeparator) + "00" + FS.CurrencyString};
            break;
        case TFieldType::ftDate:
            s = {sd, ld};
            break;
        case TFieldType::ftTime:
            s = {st, lt};
            break;
        case TFieldType::ftDateTime:
            // The order matters: cbxFieldNamesChange preselects the first entry, here the short
            // date pattern alone.
            s = {sd, ld, sd + " " + st, sd + " " + lt, ld + " " + st, ld + " " + lt, st, lt};
            break;
        default:
            break;
    }
    QStringList out;
    for (const auto& x : s) out << Q(x);
    return out;
}

// The name part of a line (before its first "="), or nothing for a line without "=".
std::optional<std::string> NameOf(const QString& Line) {
    // Only the first "=" separates, so "Price=a=b" gives "Price". A line that starts with "="
    // gives an empty name, which differs from no name at all. Blanks around the name are kept.
    qsizetype eq = Line.indexOf(QLatin1Char('='));
    if (eq < 0) return std::nullopt;
    return S(Line.left(eq));
}

}  // namespace

// Builds the page and stores its controls in the form's members, which the Init methods and the
// handlers below then use. No format or field is read here, so the page stays empty until
// InitFormats and InitUserFormatFields have run.
QWidget* TfrmExport::BuildFormatsPage() {
    auto* page = new QWidget;
    auto* l = new QHBoxLayout(page);

    gbStdFormats = new QGroupBox(tr("Common"), page);
    gbStdFormats->setObjectName(QStringLiteral("gbStdFormats"));
    auto* form = new QFormLayout(gbStdFormats);
    // Takes the member pointer by reference, so one call creates the editor, stores it in the form
    // and adds its row. The object name lets the editor be found by name, for instance with
    // findChild.
    auto edit = [this, form](QLineEdit*& e, const char* name, const QString& label) {
        e = new QLineEdit(gbStdFormats);
        e->setObjectName(QString::fromLatin1(name));
        form->addRow(label, e);
    };
    edit(eIntFormat, "eIntFormat", tr("Integer Format"));
    edit(eFloatFormat, "eFloatFormat", tr("Float Format"));
    edit(eDateFormat, "eDateFormat", tr("Date Format"));
    edit(eTimeFormat, "eTimeFormat", tr("Time Format"));
    edit(eDateTimeFormat, "eDateTimeFormat", tr("DateTime Format"));
    edit(eCurFormat, "eCurFormat", tr("Currency Format"));
    l->addWidget(gbStdFormats, 1);

    gbUserFormats = new QGroupBox(tr("User"), page);
    gbUserFormats->setObjectName(QStringLiteral("gbUserFormats"));
    auto* user = new QVBoxLayout(gbUserFormats);
    auto* pick = new QHBoxLayout;
    cbxFieldNames = new QComboBox(gbUserFormats);
    cbxFieldNames->setObjectName(QStringLiteral("cbxFieldNames"));
    auto* equals = new QLabel(QStringLiteral("="), gbUserFormats);
    QFont bold = equals->font();
    bold.setBold(true);
    equals->setFont(bold);
    cbxUserFormats = new QComboBox(gbUserFormats);
    cbxUserFormats->setObjectName(QStringLiteral("cbxUserFormats"));
    cbxUserFormats->setEditable(true);
    // The box is editable so that the user can type a pattern of their own; NoInsert keeps Enter
    // from adding that text to the suggestions.
    cbxUserFormats->setInsertPolicy(QComboBox::NoInsert);
    pick->addWidget(cbxFieldNames, 1);
    pick->addWidget(equals);
    pick->addWidget(cbxUserFormats, 1);
    user->addLayout(pick);
    auto* listRow = new QHBoxLayout;
    lbUserFormats = new QListWidget(gbUserFormats);
    lbUserFormats->setObjectName(QStringLiteral("lbUserFormats"));
    // Key presses in the list pass through the form's eventFilter first, which handles the Delete
    // key.
    lbUserFormats->installEventFilter(this);
    listRow->addWidget(lbUserFormats, 1);
    auto* buttons = new QVBoxLayout;
    auto button = [this, buttons](QPushButton*& b, const char* name, const QString& caption) {
        b = new QPushButton(caption, gbUserFormats);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an editor
        // could then press one of these.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(btAddUserFormat, "btAddUserFormat", tr("&Add"));
    button(btEditUserFormat, "btEditUserFormat", tr("&Edit"));
    button(btDeleteUserFormat, "btDeleteUserFormat", tr("&Delete"));
    button(btClearUserFormats, "btClearUserFormats", tr("C&lear"));
    buttons->addStretch(1);
    listRow->addLayout(buttons);
    user->addLayout(listRow, 1);
    l->addWidget(gbUserFormats, 1);

    // The activated signal comes only from a choice by the user, not from clear, addItem or
    // setCurrentIndex. Filling the box in InitUserFormatFields therefore does not run
    // cbxFieldNamesChange.
    connect(cbxFieldNames, &QComboBox::activated, this, [this] { cbxFieldNamesChange(); });
    connect(lbUserFormats, &QListWidget::itemSelectionChanged, this, [this] { SetUserFormatsButtons(); });
    connect(lbUserFormats, &QListWidget::itemDoubleClicked, this, [this] { btEditUserFormatClick(); });
    connect(btAddUserFormat, &QPushButton::clicked, this, [this] { btAddUserFormatClick(); });
    connect(btEditUserFormat, &QPushButton::clicked, this, [this] { btEditUserFormatClick(); });
    connect(btDeleteUserFormat, &QPushButton::clicked, this, [this] { btDeleteUserFormatClick(); });
    connect(btClearUserFormats, &QPushButton::clicked, this, [this] { btClearUserFormatsClick(); });
    return page;
}

// Creates the grid with its two columns and no rows; InitCaptions adds a row for each visible
// field.
QWidget* TfrmExport::BuildCaptionsPage() {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    sgCaptions = new QTableWidget(0, 2, page);
    sgCaptions->setObjectName(QStringLiteral("sgCaptions"));
    sgCaptions->setHorizontalHeaderLabels({Q(ExpString(TExpString::SField)), Q(ExpString(TExpString::SColCaption))});
    sgCaptions->horizontalHeader()->setStretchLastSection(true);
    sgCaptions->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    sgCaptions->setColumnWidth(0, 180);
    sgCaptions->verticalHeader()->hide();
    sgCaptions->verticalHeader()->setDefaultSectionSize(18);
    sgCaptions->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing, the edit key, a double click or a click on the selected cell all start editing. This
    // has effect only in the caption column, since InitCaptions makes the cells of the field
    // column neither selectable nor editable.
    sgCaptions->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    l->addWidget(sgCaptions);
    return page;
}

// Both memos have stretch 1 and so share the spare height equally. They are created before their
// labels because setBuddy needs them.
QWidget* TfrmExport::BuildHeaderFooterPage() {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    mmHeader = new QPlainTextEdit(page);
    mmHeader->setObjectName(QStringLiteral("mmHeader"));
    mmFooter = new QPlainTextEdit(page);
    mmFooter->setObjectName(QStringLiteral("mmFooter"));
    auto* headerLabel = new QLabel(tr("Header text:"), page);
    headerLabel->setBuddy(mmHeader);
    auto* footerLabel = new QLabel(tr("Footer text:"), page);
    footerLabel->setBuddy(mmFooter);
    l->addWidget(headerLabel);
    l->addWidget(mmHeader, 1);
    l->addWidget(footerLabel);
    l->addWidget(mmFooter, 1);
    return page;
}

// ---- Formats page --------------------------------------------------------------------------------

void TfrmExport::InitFormats() {
    // Copies one way, from FFormats into the editors, and replaces whatever was typed there. A new
    // standard format needs an editor in BuildFormatsPage and a line here.
    eIntFormat->setText(Q(FFormats->IntegerFormat()));
    eFloatFormat->setText(Q(FFormats->FloatFormat()));
    eDateFormat->setText(Q(FFormats->DateFormat()));
    eTimeFormat->setText(Q(FFormats->TimeFormat()));
    eDateTimeFormat->setText(Q(FFormats->DateTimeFormat()));
    eCurFormat->setText(Q(FFormats->CurrencyFormat()));
}

// Offers the fields that are visible and have a type with suggestions. The box holds field names
// rather than display labels, because cbxFieldNamesChange looks the field up by this text.
void TfrmExport::InitUserFormatFields() {
    cbxFieldNames->setUpdatesEnabled(false);
    cbxFieldNames->clear();
    if (FDataSet)
        for (int i = 0; i < FDataSet->FieldCount(); ++i) {
            TField* f = FDataSet->Fields(i);
            if (IsVisibleField(f) && OffersUserFormat(f->DataType())) cbxFieldNames->addItem(Q(f->FieldName()));
        }
    cbxFieldNames->setUpdatesEnabled(true);
    // Without a suitable field, or without a dataset, the whole group is disabled, its list and
    // buttons included.
    gbUserFormats->setEnabled(cbxFieldNames->count() > 0);
    if (cbxFieldNames->count() > 0) cbxFieldNames->setCurrentIndex(0);
}

// Replaces the suggestions by those for the chosen field's type. With no choice, no dataset or an
// unknown field name the box ends up empty.
void TfrmExport::cbxFieldNamesChange() {
    cbxUserFormats->setUpdatesEnabled(false);
    cbxUserFormats->clear();
    if (cbxFieldNames->currentIndex() >= 0 && FDataSet)
        if (TField* f = FDataSet->FindField(S(cbxFieldNames->currentText())))
            cbxUserFormats->addItems(Suggestions(f->DataType(), DefaultFormatSettings()));
    cbxUserFormats->setUpdatesEnabled(true);
    // Selecting the first entry also puts it into the editor, so a float field starts with
    // "#,###,##0.00" and can be added at once.
    if (cbxUserFormats->count() > 0)
        cbxUserFormats->setCurrentIndex(0);
    else
        cbxUserFormats->setEditText(QString());
}

// Appends a line such as "Price=0.00"; an empty pattern adds nothing. The list is not searched for
// the name, so a field can have several lines.
void TfrmExport::btAddUserFormatClick() {
    QString text = cbxUserFormats->currentText();
    if (!text.isEmpty()) lbUserFormats->addItem(cbxFieldNames->currentText() + QStringLiteral("=") + text);
    SetUserFormatsButtons();
}

// Edits a value by name rather than by row: it takes the name from the selected line, finds the
// first line with that name and changes that one. With "Price=0" in row 0 and "PRICE=0.00"
// selected in row 1, line becomes 0 and the box proposes "0".
void TfrmExport::btEditUserFormatClick() {
    QListWidgetItem* selected = lbUserFormats->currentItem();
    // A current item need not be selected, so both are checked.
    if (selected && selected->isSelected()) {
        std::optional<std::string> ownName = NameOf(selected->text());
        std::string name = ownName ? Trim(*ownName) : std::string();
        // The list's value for name: the first line whose name part equals it, ignoring case.
        int line = -1;
        for (int i = 0; i < lbUserFormats->count() && line < 0; ++i) {
            std::optional<std::string> n = NameOf(lbUserFormats->item(i)->text());
            if (n && AnsiSameText(*n, name)) line = i;
        }
        std::string current;
        if (line >= 0) {
            QString t = lbUserFormats->item(line)->text();
            // The value is everything after the first "=", so "Price=a=b" gives "a=b".
            current = S(t.mid(t.indexOf(QLatin1Char('=')) + 1));
        }
        std::string text = CommonDialogs().InputBox(this, ExpString(TExpString::SNewFormatValue),
                                                    ExpString(TExpString::SEnterValue), current);
        // InputBox returns its default on cancel, so a cancelled box and an unchanged value both
        // end here without touching the list.
        if (text != current) {
            if (text.empty()) {
                // An emptied value removes the line. takeItem hands the item over to the caller,
                // so it must be deleted here.
                if (line >= 0) delete lbUserFormats->takeItem(line);
            } else if (line >= 0) {
                lbUserFormats->item(line)->setText(Q(name + "=" + text));
            } else {
                // No line had this name, for instance because the selected line has no "=", so the
                // value goes into a line of its own at the end.
                lbUserFormats->addItem(Q(name + "=" + text));
            }
        }
    }
    SetUserFormatsButtons();
}

void TfrmExport::btDeleteUserFormatClick() {
    QListWidgetItem* selected = lbUserFormats->currentItem();
    // takeItem only detaches the item from the list; the delete frees it.
    if (selected && selected->isSelected()) delete lbUserFormats->takeItem(lbUserFormats->row(selected));
    SetUserFormatsButtons();
}

void TfrmExport::btClearUserFormatsClick() {
    lbUserFormats->clear();
    SetUserFormatsButtons();
}

// Must follow each change of the list or its selection. Edit, Delete and Clear share one
// condition, a selected line, while Add stays enabled.
void TfrmExport::SetUserFormatsButtons() {
    bool selected = lbUserFormats->count() > 0 && !lbUserFormats->selectedItems().isEmpty();
    btAddUserFormat->setEnabled(true);
    btEditUserFormat->setEnabled(selected);
    btDeleteUserFormat->setEnabled(selected);
    btClearUserFormats->setEnabled(selected);
}

bool TfrmExport::eventFilter(QObject* Watched, QEvent* Event) {
    // The Delete key in the user-format list acts as the Delete button and is consumed.
    if (Watched == lbUserFormats && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        // Goes through the button's handler, so the button states are refreshed too. With nothing
        // selected the key removes nothing but is still consumed.
        btDeleteUserFormatClick();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// Replaces the content of Lines by the list's lines in their order, each in the form
// "name=pattern"; repeated names are kept.
void TfrmExport::GetUserFormatLines(TStrings& Lines) const {
    Lines.Clear();
    for (int i = 0; i < lbUserFormats->count(); ++i) Lines.Add(S(lbUserFormats->item(i)->text()));
}

// ---- Captions page -----------------------------------------------------------------------------------

void TfrmExport::InitCaptions() {
    // Dropping the rows also deletes their items, so a second call starts afresh and discards
    // edited captions.
    sgCaptions->setRowCount(0);
    if (!FDataSet) return;
    for (int i = 0; i < FDataSet->FieldCount(); ++i) {
        TField* f = FDataSet->Fields(i);
        if (!IsVisibleField(f)) continue;
        // Hidden fields get no row, so a row number is not a field index: if the second of three
        // fields is hidden, the third one is in row 1. Code that reads the captions back has to
        // skip the same fields.
        int row = sgCaptions->rowCount();
        sgCaptions->insertRow(row);
        auto* label = new QTableWidgetItem(Q(f->DisplayLabel()));
        // The field column can never be selected: only captions are edited.
        label->setFlags(Qt::ItemIsEnabled);
        sgCaptions->setItem(row, 0, label);
        // The caption starts as the field's display label. The table takes ownership of both
        // items.
        sgCaptions->setItem(row, 1, new QTableWidgetItem(Q(f->DisplayLabel())));
    }
}

// ---- Header and Footer page ------------------------------------------------------------------------------

void TfrmExport::InitColons() {
    // Without a current exporter the memos keep their text.
    if (!FCurrentExporter) return;
    auto fill = [](QPlainTextEdit* memo, const TStrings* lines) {
        QStringList l;
        for (const auto& line : *lines) l << Q(line);
        // Joining puts a break only between lines, so "A" and "B" become "A\nB" and no empty line
        // appears at the end.
        memo->setPlainText(l.join(QLatin1Char('\n')));
    };
    fill(mmHeader, FCurrentExporter->Header());
    fill(mmFooter, FCurrentExporter->Footer());
}

// The way back from InitColons: the memo's text, its lines separated by "\n", replaces the content
// of Lines.
void TfrmExport::GetMemoLines(const QPlainTextEdit* Memo, TStrings& Lines) { Lines.SetText(S(Memo->toPlainText())); }

}  // namespace mz
