/*
 * Lets the user set the page header, the page footer and two fonts for an Excel export. The fonts
 * have no copy in the page: the buttons change them in the exporter's options, and the paint
 * handlers read them from there at each repaint. The two texts live in their editors until
 * PrepareExcelExport copies them, so it has to run before the export reads the options.
 */
#include "mzexport/dialog/exceloptionspage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "mzexport/dialog/fontsample.h"
#include "mzexport/dialog/qtstrings.h"
#include "mzexport/excel/excelexport.h"

namespace mz {

// Only stores Exporter, but the handlers dereference it without a check, so it must not be null.
TExcelOptionsPage::TExcelOptionsPage(TMzExcelExport* Exporter, QWidget* Parent) : QWidget(Parent), FExporter(Exporter) {
    auto* grid = new QGridLayout(this);
    auto edit = [this, grid](const char* name, const QString& caption, const QString& text, int row) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        auto* l = new QLabel(caption, this);
        l->setBuddy(e);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1, 1, 2);
        return e;
    };
    edExcelPageHeader = edit("edExcelPageHeader", tr("Page header"), QString(), 0);
    // In Excel's header and footer codes &P is the page number and &N the number of pages, so the
    // second of five pages prints "Page 2 of 5".
    edExcelPageFooter = edit("edExcelPageFooter", tr("Page footer"), QStringLiteral("Page &P of &N"), 1);
    auto d = AddFontSampleRow(grid, 2, tr("Default font"), "pbxExcelDefaultFont", "btExcelDFontSelect");
    auto h = AddFontSampleRow(grid, 3, tr("Row header font"), "pbxExcelHeaderFont", "btExcelHFontSelect");
    pbxExcelDefaultFont = d.Box;
    btExcelDFontSelect = d.Button;
    pbxExcelHeaderFont = h.Box;
    btExcelHFontSelect = h.Button;
    // Row 4 lies below the last used row and takes the spare height, which keeps the rows above
    // together at the top.
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);

    pbxExcelDefaultFont->OnPaint = [this](QPainter& c) { pbxExcelDefaultFontPaint(c); };
    pbxExcelHeaderFont->OnPaint = [this](QPainter& c) { pbxExcelHeaderFontPaint(c); };
    connect(btExcelDFontSelect, &QPushButton::clicked, this, [this] { btExcelDFontSelectClick(); });
    connect(btExcelHFontSelect, &QPushButton::clicked, this, [this] { btExcelHFontSelectClick(); });
}

void TExcelOptionsPage::pbxExcelDefaultFontPaint(QPainter& Canvas) {
    PaintSample(*FExporter->ExcelOptions()->DefaultFont(), *pbxExcelDefaultFont, false, Canvas);
}

// The row-header sample shows its colour only when Excel can show it (one of the eight
// colours of the worksheet's palette).
void TExcelOptionsPage::pbxExcelHeaderFontPaint(QPainter& Canvas) {
    const TFont& f = *FExporter->ExcelOptions()->RowHeaderFont();
    // ColorToExcelColor gives eclDefault for a colour outside the palette, and the sample is then
    // painted without its colour.
    PaintSample(f, *pbxExcelHeaderFont, ColorToExcelColor(f.Color()) != TExcelColor::eclDefault, Canvas);
}

void TExcelOptionsPage::btExcelDFontSelectClick() {
    // The result is not needed, as no other option is derived from the default font.
    CheckFont(*FExporter->ExcelOptions()->DefaultFont(), pbxExcelDefaultFont);
}

void TExcelOptionsPage::btExcelHFontSelectClick() {
    TExcelOptions* o = FExporter->ExcelOptions();
    // A cancelled choice leaves the font and its Excel colour as they were.
    if (CheckFont(*o->RowHeaderFont(), pbxExcelHeaderFont))
        o->SetRowHeaderFontColor(ColorToExcelColor(o->RowHeaderFont()->Color()));
}

void TExcelOptionsPage::PrepareExcelExport() {
    TExcelOptions* o = FExporter->ExcelOptions();
    o->SetPageHeader(S(edExcelPageHeader->text()));
    o->SetPageFooter(S(edExcelPageFooter->text()));
}

}  // namespace mz
