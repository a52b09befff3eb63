/*
 * Shows a page's colours as clickable elements and turns each click into a colour edit. An element
 * emits Clicked, its handler picks a THTMLPreviewColor, and EditColor asks the user, writes the
 * answer to the source, marks the template custom and repaints. Repainting always reads from the
 * source, so a source must be set before clicks or list choices have an effect. The object names
 * given while building are lookup keys: RefreshHTMLPreview finds the elements by them and
 * ColorOfElement maps them back to colours. The exporter's source at the end maps each colour to a
 * property of the page or table options.
 */
#include "mzexport/dialog/htmlpreview.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "mzexport/dialog/commondialogs.h"
#include "mzexport/dialog/qtcolor.h"
#include "mzexport/dialog/qtstrings.h"
#include "mzexport/html/htmlexport.h"

namespace mz {

IHTMLPreviewSource::~IHTMLPreviewSource() = default;

QColor PreviewQColor(TColor Color) { return QtColor(Color); }

// ---- the elements ---------------------------------------------------------------------------------

THTMLPreviewPanel::THTMLPreviewPanel(QWidget* Parent) : QFrame(Parent) { setCursor(Qt::PointingHandCursor); }

void THTMLPreviewPanel::SetColor(TColor Value) {
    // RefreshHTMLPreview sets every panel each time; this test limits the repainting to panels
    // whose colour really changed.
    if (Value == FColor) return;
    FColor = Value;
    update();
}

void THTMLPreviewPanel::paintEvent(QPaintEvent* Event) {
    {
        // The inner block ends this painter before QFrame::paintEvent opens its own, since Qt
        // allows one active painter per widget. Filling first also lets the frame be drawn on top
        // of the colour.
        QPainter p(this);
        p.fillRect(rect(), PreviewQColor(FColor));
    }
    QFrame::paintEvent(Event);
}

void THTMLPreviewPanel::mousePressEvent(QMouseEvent* Event) {
    // Accepting the press stops it from travelling to the parent widget, which matters because the
    // table's panels lie inside BackPanel.
    if (Event->button() == Qt::LeftButton)
        Event->accept();
    else
        QFrame::mousePressEvent(Event);
}

// A click is a left press and release over the element, as the framework counts it.
void THTMLPreviewPanel::mouseReleaseEvent(QMouseEvent* Event) {
    // The position is tested because Qt sends the release to the pressed widget even when the
    // pointer has left it; dragging off the element before letting go thus cancels the click.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint())) {
        Event->accept();
        emit Clicked();
        return;
    }
    QFrame::mouseReleaseEvent(Event);
}

THTMLPreviewLabel::THTMLPreviewLabel(const QString& Text, int Tag, QWidget* Parent) : QLabel(Text, Parent), FTag(Tag) {
    setCursor(Qt::PointingHandCursor);
    // The field's initial value alone does not colour the text. This call writes it to the
    // palette, so the label does not start with the application's text colour.
    SetFontColor(clBlack);
}

void THTMLPreviewLabel::SetFontColor(TColor Value) {
    FFontColor = Value;
    QPalette p = palette();
    // WindowText is the palette role a QLabel draws its text with. The change is made on a copy
    // because palette() returns a const reference.
    p.setColor(QPalette::WindowText, PreviewQColor(Value));
    setPalette(p);
}

void THTMLPreviewLabel::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton)
        Event->accept();
    else
        QLabel::mousePressEvent(Event);
}

void THTMLPreviewLabel::mouseReleaseEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint())) {
        // The accepted release ends here and does not reach the enclosing panel, so a click on a
        // cell's text edits the text colour without also opening the dialog for the cell's
        // background.
        Event->accept();
        emit Clicked();
        return;
    }
    QLabel::mouseReleaseEvent(Event);
}

// ---- the preview ---------------------------------------------------------------------------------------

namespace {

// The sample table's texts: the heading row and four data rows (row number, first name, age).
const char* const HeadTexts[3] = {"Num", "Name", "Age"};
// Stored row by row, three texts to a row, and read as r * 3 + c with both counted from 0: row 2,
// column 1 is index 7, "Peter".
const char* const DataTexts[12] = {"1", "John", "34", "2", "Mary", "27", "3", "Peter", "45", "4", "Ann", "19"};

template <typename T>
T* Named(const QWidget* Root, const QString& Name) {
    // Searches all levels below Root and matches both type and exact name, so "Row1" never finds
    // "OddRow1". The result is null when there is no such child.
    return Root->findChild<T*>(Name);
}

// The number after a name's prefix (1 for "Row1"); 0 when the name is not prefix + digits.
int Numbered(const QString& Name, QLatin1StringView Prefix) {
    // The name must begin with the prefix and have something after it: "Row5" gives 5 for "Row",
    // while "Row", "Rows" and "Row0" give 0. "OddRow5" also gives 0, as it does not start with
    // "Row". Callers can therefore use the result as a yes or no.
    if (!Name.startsWith(Prefix) || Name.size() == Prefix.size()) return 0;
    bool ok = false;
    int n = Name.mid(Prefix.size()).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

}  // namespace

THTMLPreview::THTMLPreview(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("HTMLPreview"));
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);

    // Created before the labels and the sample table, which become its children and go into its
    // layout.
    BackPanel = new THTMLPreviewPanel(this);
    BackPanel->setObjectName(QStringLiteral("BackPanel"));
    BackPanel->setFrameShape(QFrame::StyledPanel);
    BackPanel->setToolTip(tr("Click here for select background color"));
    BackPanel->SetColor(clWhite);
    auto* back = new QHBoxLayout(BackPanel);
    back->setContentsMargins(10, 10, 10, 10);
    back->setSpacing(16);

    auto* texts = new QVBoxLayout;
    auto label = [this](const char* name, const QString& caption, int tag, const QString& hint) {
        auto* l = new THTMLPreviewLabel(caption, tag, BackPanel);
        l->setObjectName(QString::fromLatin1(name));
        l->setToolTip(hint);
        // The four page labels share one handler, so each connection captures its own label and
        // passes it on; the handler then tells them apart by tag.
        connect(l, &THTMLPreviewLabel::Clicked, this, [this, l] { lbHTMLDefaultTextClick(l); });
        return l;
    };
    lbHTMLDefaultText =
        label("lbHTMLDefaultText", tr("Default text"), 1, tr("Click here for default font color select"));
    lbHTMLLink = label("lbHTMLLink", tr("Non-visited link"), 11, tr("Click here for non-visited link color select"));
    lbHTMLVLink = label("lbHTMLVLink", tr("Visited link"), 12, tr("Click here for visited link color select"));
    lbHTMLALink = label("lbHTMLALink", tr("Active link"), 13, tr("Click here for active link color select"));
    for (QLabel* l : {lbHTMLLink, lbHTMLVLink, lbHTMLALink}) {
        QFont f = l->font();
        f.setUnderline(true);
        l->setFont(f);
    }
    for (QLabel* l : {lbHTMLDefaultText, lbHTMLLink, lbHTMLVLink, lbHTMLALink}) texts->addWidget(l);
    texts->addStretch(1);
    back->addLayout(texts);
    // Must follow the creation of BackPanel's layout, to which it appends, and the texts column,
    // which is to stand left of the table.
    BuildSampleTable();
    connect(BackPanel, &THTMLPreviewPanel::Clicked, this, [this] { BackPanelClick(); });
    main->addWidget(BackPanel, 1);

    auto* row = new QHBoxLayout;
    lbTemplate = new QLabel(tr("Template"), this);
    lbTemplate->setObjectName(QStringLiteral("lbTemplate"));
    cbxTemplate = new QComboBox(this);
    cbxTemplate->setObjectName(QStringLiteral("cbxTemplate"));
    cbxTemplate->setEditable(false);
    // An item's index is the numeric value of its THTMLTemplate, and cbxTemplateChange casts it
    // straight back. The list must therefore stay unsorted and without extra entries.
    // SetCustomTemplate also counts on item 0 being the custom one.
    for (int i = 0; i < HTMLTemplateCount; ++i) cbxTemplate->addItem(Q(TemplateToStr(static_cast<THTMLTemplate>(i))));
    lbTemplate->setBuddy(cbxTemplate);
    btSaveTemplate = new QPushButton(tr("S&ave as template ... "), this);
    btSaveTemplate->setObjectName(QStringLiteral("btSaveTemplate"));
    // Push buttons inside a QDialog are auto-default, so Enter could otherwise trigger this one.
    btSaveTemplate->setAutoDefault(false);
    btLoadTemplate = new QPushButton(tr("&Load template..."), this);
    btLoadTemplate->setObjectName(QStringLiteral("btLoadTemplate"));
    btLoadTemplate->setAutoDefault(false);
    row->addWidget(lbTemplate);
    row->addWidget(cbxTemplate, 1);
    row->addWidget(btSaveTemplate);
    row->addWidget(btLoadTemplate);
    main->addLayout(row);

    // currentIndexChanged also fires when code changes the selection, so FSelecting filters out
    // the changes made by SelectTemplateItem. Connecting after the list is filled also keeps the
    // jump from no item to the first from arriving here.
    connect(cbxTemplate, &QComboBox::currentIndexChanged, this, [this] {
        if (!FSelecting) cbxTemplateChange();
    });
    connect(btSaveTemplate, &QPushButton::clicked, this, [this] { btSaveTemplateClick(); });
    connect(btLoadTemplate, &QPushButton::clicked, this, [this] { btLoadTemplateClick(); });
}

void THTMLPreview::BuildSampleTable() {
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    auto panel = [this](const QString& name, const QString& hint) {
        auto* p = new THTMLPreviewPanel(BackPanel);
        p->setObjectName(name);
        p->setToolTip(hint);
        p->setMinimumSize(56, 22);
        return p;
    };
    auto cellLabel = [](THTMLPreviewPanel* p, const QString& name, const char* text, const QString& hint) {
        // Tag 0 matches none of the page labels' tags, so ColorOfElement goes on to identify these
        // labels by name.
        auto* l = new THTMLPreviewLabel(QString::fromLatin1(text), 0, p);
        l->setObjectName(name);
        l->setToolTip(hint);
        auto* lay = new QHBoxLayout(p);
        lay->setContentsMargins(4, 2, 4, 2);
        lay->addWidget(l);
        // The stretch keeps the label no wider than its text needs, leaving the rest of the panel
        // free to take clicks for the background colour.
        lay->addStretch(1);
        return l;
    };
    for (int c = 0; c < 3; ++c) {
        QString n = QString::number(c + 1);
        auto* p = panel(QStringLiteral("ColHead") + n, c == 0 ? tr("Click here for header row color select")
                                                              : tr("Click for header row color select"));
        auto* l = cellLabel(p, QStringLiteral("Head") + n, HeadTexts[c], tr("Click here to header font change"));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        // All three heading panels share one handler and all three heading texts another, because
        // the heading row has a single background and a single text colour.
        connect(p, &THTMLPreviewPanel::Clicked, this, [this] { ColHead1Click(); });
        connect(l, &THTMLPreviewLabel::Clicked, this, [this] { Head3Click(); });
        grid->addWidget(p, 0, c);
    }
    // Data rows 1 and 3 are the Row panels (the odd-row colour), rows 2 and 4 the OddRow
    // panels (the table colour), as the exported page colours its first data row odd.
    int rowPanel = 0, oddRowPanel = 0;
    for (int r = 0; r < 4; ++r) {
        // r counts from 0, so r = 0 and r = 2 are data rows 1 and 3, the odd ones for the user.
        bool odd = r % 2 == 0;
        for (int c = 0; c < 3; ++c) {
            // Each kind of row has its own running number: the rows get Row1 to Row3, OddRow1 to
            // OddRow3, Row4 to Row6 and OddRow4 to OddRow6. RefreshHTMLPreview counts on six of
            // each.
            QString name = odd ? QStringLiteral("Row") + QString::number(++rowPanel)
                               : QStringLiteral("OddRow") + QString::number(++oddRowPanel);
            auto* p = panel(name, odd ? tr("Click for odd row color change") : tr("Click for even row color change"));
            // The data labels are numbered straight through both kinds of row: r = 2, c = 1 gives
            // d = 7, so the label Data8 sits in the panel Row5.
            int d = r * 3 + c;
            auto* l =
                cellLabel(p, QStringLiteral("Data%1").arg(d + 1), DataTexts[d], tr("Click here to table font change"));
            if (odd)
                connect(p, &THTMLPreviewPanel::Clicked, this, [this] { Row1Click(); });
            else
                connect(p, &THTMLPreviewPanel::Clicked, this, [this] { OddRow1Click(); });
            connect(l, &THTMLPreviewLabel::Clicked, this, [this] { Data1Click(); });
            // Grid row 0 holds the headings, so data row r goes one lower.
            grid->addWidget(p, r + 1, c);
        }
    }
    auto* column = new QVBoxLayout;
    column->addLayout(grid);
    column->addStretch(1);
    // The cast relies on the constructor having given BackPanel a QHBoxLayout. The stretch factor
    // lets the table take the width that the text labels leave.
    static_cast<QHBoxLayout*>(BackPanel->layout())->addLayout(column, 1);
}

void THTMLPreview::SetSource(IHTMLPreviewSource* Source) {
    FSource = Source;
    // With null the elements keep their last colours and the handlers do nothing. With a source
    // the template is only selected, not applied, so the source is not written to and Changed is
    // not emitted.
    if (FSource) {
        SelectTemplateItem(static_cast<int>(FSource->PreviewTemplate()));
        RefreshHTMLPreview();
    }
}

void THTMLPreview::SelectTemplateItem(int Index) {
    FSelecting = true;
    // An index outside the list falls back to item 0 rather than leaving the list without a
    // selection.
    cbxTemplate->setCurrentIndex(Index >= 0 && Index < cbxTemplate->count() ? Index : 0);
    FSelecting = false;
}

void THTMLPreview::ShowTemplate() {
    if (!FSource) return;
    SelectTemplateItem(static_cast<int>(FSource->PreviewTemplate()));
    // Called directly because the selection above is made under FSelecting and triggers nothing.
    // The template is thus applied exactly once, even when its item was already selected, and
    // Changed is emitted.
    cbxTemplateChange();
}

void THTMLPreview::RefreshHTMLPreview() {
    if (!FSource) return;
    using P = THTMLPreviewColor;
    auto color = [this](P Which) { return FSource->PreviewColor(Which); };
    BackPanel->SetColor(color(P::pcBackground));
    lbHTMLDefaultText->SetFontColor(color(P::pcText));
    lbHTMLLink->SetFontColor(color(P::pcLink));
    lbHTMLVLink->SetFontColor(color(P::pcVLink));
    lbHTMLALink->SetFontColor(color(P::pcALink));
    for (int i = 1; i <= 3; ++i) {
        // An element that is not found is skipped. The loop limits here and below (3, 6 and 12)
        // must match the numbers of elements BuildSampleTable creates.
        if (auto* p = Named<THTMLPreviewPanel>(this, QStringLiteral("ColHead%1").arg(i)))
            p->SetColor(color(P::pcHeadersRowBg));
        if (auto* l = Named<THTMLPreviewLabel>(this, QStringLiteral("Head%1").arg(i)))
            l->SetFontColor(color(P::pcHeadersRowFont));
    }
    for (int i = 1; i <= 6; ++i) {
        // The names run against the colours: OddRow panels take the table colour and Row panels
        // the odd-row colour.
        if (auto* p = Named<THTMLPreviewPanel>(this, QStringLiteral("OddRow%1").arg(i)))
            p->SetColor(color(P::pcTableBg));
        if (auto* p = Named<THTMLPreviewPanel>(this, QStringLiteral("Row%1").arg(i))) p->SetColor(color(P::pcOddRowBg));
    }
    for (int i = 1; i <= 12; ++i)
        if (auto* l = Named<THTMLPreviewLabel>(this, QStringLiteral("Data%1").arg(i)))
            l->SetFontColor(color(P::pcTableFont));
}

void THTMLPreview::SetCustomTemplate() {
    // Only the list and the source's template change here; repainting and emitting Changed are
    // left to the callers, which do both afterwards.
    SelectTemplateItem(0);
    if (FSource) FSource->SetPreviewTemplate(THTMLTemplate::htCustom);
}

void THTMLPreview::cbxTemplateChange() {
    if (!FSource) return;
    int i = cbxTemplate->currentIndex();
    // A combo box without a selection reports -1, which is no template value and must not reach
    // the cast.
    if (i < 0) return;
    FSource->SetPreviewTemplate(static_cast<THTMLTemplate>(i));
    RefreshHTMLPreview();
    // Emitted last, so that a listener finds both the source and the preview already up to date.
    emit Changed();
}

bool THTMLPreview::EditColor(THTMLPreviewColor Which) {
    if (!FSource) return false;
    std::optional<TColor> chosen = CommonDialogs().PickColor(this, FSource->PreviewColor(Which));
    // A cancelled dialog ends here: nothing is stored, the template keeps its mark and Changed is
    // not emitted.
    if (!chosen) return false;
    // The colour is stored before the template becomes custom. By the source's contract htCustom
    // copies no values, so the new colour survives that step.
    FSource->SetPreviewColor(Which, *chosen);
    SetCustomTemplate();
    RefreshHTMLPreview();
    emit Changed();
    return true;
}

bool THTMLPreview::ColorOfElement(const QWidget* Element, THTMLPreviewColor& Which) {
    // Which is written only when the result is true; after false the caller's variable is as it
    // was.
    if (!Element) return false;
    using P = THTMLPreviewColor;
    const QString name = Element->objectName();
    if (name == QLatin1String("BackPanel")) {
        Which = P::pcBackground;
        return true;
    }
    if (auto* l = qobject_cast<const THTMLPreviewLabel*>(Element)) {
        switch (l->Tag()) {
            case 1:
                Which = P::pcText;
                return true;
            case 11:
                Which = P::pcLink;
                return true;
            case 12:
                Which = P::pcVLink;
                return true;
            case 13:
                Which = P::pcALink;
                return true;
            default:
                break;
        }
    }
    // The order of these name tests does not matter, since the prefix has to stand at the start:
    // "ColHead2" is no "Head" and "OddRow2" is no "Row".
    if (Numbered(name, QLatin1StringView("ColHead"))) {
        Which = P::pcHeadersRowBg;
        return true;
    }
    if (Numbered(name, QLatin1StringView("Head"))) {
        Which = P::pcHeadersRowFont;
        return true;
    }
    if (Numbered(name, QLatin1StringView("OddRow"))) {
        Which = P::pcTableBg;
        return true;
    }
    // Row5, for example, lies in data row 3 and so shows the odd-row colour, while OddRow5 in data
    // row 4 was given the table colour above.
    if (Numbered(name, QLatin1StringView("Row"))) {
        Which = P::pcOddRowBg;
        return true;
    }
    if (Numbered(name, QLatin1StringView("Data"))) {
        Which = P::pcTableFont;
        return true;
    }
    return false;
}

void THTMLPreview::BackPanelClick() { EditColor(THTMLPreviewColor::pcBackground); }

void THTMLPreview::lbHTMLDefaultTextClick(THTMLPreviewLabel* Sender) {
    THTMLPreviewColor which;
    // The variable starts uninitialised, so it may be used only after ColorOfElement has returned
    // true.
    if (ColorOfElement(Sender, which)) EditColor(which);
}

void THTMLPreview::ColHead1Click() { EditColor(THTMLPreviewColor::pcHeadersRowBg); }
void THTMLPreview::Head3Click() { EditColor(THTMLPreviewColor::pcHeadersRowFont); }
void THTMLPreview::Row1Click() { EditColor(THTMLPreviewColor::pcOddRowBg); }
void THTMLPreview::OddRow1Click() { EditColor(THTMLPreviewColor::pcTableBg); }
void THTMLPreview::Data1Click() { EditColor(THTMLPreviewColor::pcTableFont); }

void THTMLPreview::btSaveTemplateClick() {
    if (!FSource) return;
    TFileDialogRequest r;
    r.Title = SSaveTemplateTitle;
    r.Filter = STemplateFilter;
    r.DefaultExt = STemplateExt;
    std::optional<std::string> name = CommonDialogs().SaveFile(this, r);
    if (!name) return;
    // Errors are caught here because an exception must not escape from a slot into Qt's event
    // loop. Saving alters no colours, so neither a repaint nor Changed follows.
    try {
        FSource->SaveTemplateFile(*name);
    } catch (const std::exception& e) {
        CommonDialogs().ShowError(this, e.what());
    }
}

void THTMLPreview::btLoadTemplateClick() {
    if (!FSource) return;
    TFileDialogRequest r;
    r.Title = SLoadTemplateTitle;
    r.Filter = STemplateFilter;
    r.DefaultExt = STemplateExt;
    std::optional<std::string> name = CommonDialogs().OpenFile(this, r);
    // Cancelling leaves the colours and the selected template untouched.
    if (!name) return;
    try {
        FSource->LoadTemplateFile(*name);
    } catch (const std::exception& e) {
        // What was read before the failure is shown as custom colours.
        CommonDialogs().ShowError(this, e.what());
    }
    // Reached after a failed load as well as a good one. The values now come from a file and not
    // from a list entry, so the template is marked custom; the repaint then fetches them from the
    // source.
    SetCustomTemplate();
    RefreshHTMLPreview();
    emit Changed();
}

// ---- the HTML exporter as the colour source -------------------------------------------------------------

TColor THTMLExportPreviewSource::PreviewColor(THTMLPreviewColor Which) const {
    // The page's own colours are kept in the HTML options and those of the sample table in the
    // table options, so both are needed to serve the ten values.
    const THTMLOptions* h = FExporter->HTMLOptions();
    const TTableOptions* t = FExporter->TableOptions();
    switch (Which) {
        case THTMLPreviewColor::pcBackground:
            return h->BackgroundColor();
        case THTMLPreviewColor::pcText:
            return h->TextFont()->Color();
        case THTMLPreviewColor::pcLink:
            return h->LinkColor();
        case THTMLPreviewColor::pcVLink:
            return h->VLinkColor();
        case THTMLPreviewColor::pcALink:
            return h->ALinkColor();
        case THTMLPreviewColor::pcHeadersRowBg:
            return t->HeadersRowBgColor();
        case THTMLPreviewColor::pcHeadersRowFont:
            return t->HeadersRowFontColor();
        case THTMLPreviewColor::pcTableBg:
            return t->TableBgColor();
        case THTMLPreviewColor::pcTableFont:
            return t->TableFontColor();
        case THTMLPreviewColor::pcOddRowBg:
            return t->OddRowBgColor();
    }
    // Reached only for a value outside the enumeration. Without a default case the compiler can
    // warn when a new colour is not handled above.
    return clBlack;
}

void THTMLExportPreviewSource::SetPreviewColor(THTMLPreviewColor Which, TColor Value) {
    THTMLOptions* h = FExporter->HTMLOptions();
    TTableOptions* t = FExporter->TableOptions();
    // Mirrors PreviewColor case by case. A colour added to one switch must be added to the other,
    // or the preview would show a different property from the one it edits.
    switch (Which) {
        case THTMLPreviewColor::pcBackground:
            h->SetBackgroundColor(Value);
            break;
        case THTMLPreviewColor::pcText:
            h->TextFont()->SetColor(Value);
            break;
        case THTMLPreviewColor::pcLink:
            h->SetLinkColor(Value);
            break;
        case THTMLPreviewColor::pcVLink:
            h->SetVLinkColor(Value);
            break;
        case THTMLPreviewColor::pcALink:
            h->SetALinkColor(Value);
            break;
        case THTMLPreviewColor::pcHeadersRowBg:
            t->SetHeadersRowBgColor(Value);
            break;
        case THTMLPreviewColor::pcHeadersRowFont:
            t->SetHeadersRowFontColor(Value);
            break;
        case THTMLPreviewColor::pcTableBg:
            t->SetTableBgColor(Value);
            break;
        case THTMLPreviewColor::pcTableFont:
            t->SetTableFontColor(Value);
            break;
        case THTMLPreviewColor::pcOddRowBg:
            t->SetOddRowBgColor(Value);
            break;
    }
}

THTMLTemplate THTMLExportPreviewSource::PreviewTemplate() const { return FExporter->HTMLTemplate(); }

void THTMLExportPreviewSource::SetPreviewTemplate(THTMLTemplate Value) { FExporter->SetHTMLTemplate(Value); }

// Exceptions from the exporter pass through here and in LoadTemplateFile; the preview's button
// handlers catch them and show the message.
void THTMLExportPreviewSource::SaveTemplateFile(const std::string& FileName) {
    FExporter->SaveTemplateToFile(FileName);
}

void THTMLExportPreviewSource::LoadTemplateFile(const std::string& FileName) {
    FExporter->LoadTemplateFromFile(FileName);
}

}  // namespace mz
