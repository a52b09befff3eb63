/*
 * Builds two font rows and ties each to one font of the RTF exporter. The page holds no copy of a
 * font: painting a sample reads it through FExporter each time, and a select button hands that
 * same font to CheckFont together with its sample box. The handlers follow FExporter whenever they
 * run, so it must stay valid for as long as the page can paint.
 */
#include "mzexport/dialog/rtfoptionspage.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "mzexport/dialog/fontsample.h"
#include "mzexport/rtf/rtfexport.h"

namespace mz {

TRTFOptionsPage::TRTFOptionsPage(TMzRTFExport* Exporter, QWidget* Parent) : QWidget(Parent), FExporter(Exporter) {
    auto* grid = new QGridLayout(this);
    auto d = AddFontSampleRow(grid, 0, tr("Default font"), "pbxRTFDefaultFont", "btRTFDFontSelect");
    auto h = AddFontSampleRow(grid, 1, tr("Row header font"), "pbxRTFHeaderFont", "btRTFHFontSelect");
    pbxRTFDefaultFont = d.Box;
    btRTFDFontSelect = d.Button;
    pbxRTFHeaderFont = h.Box;
    btRTFHFontSelect = h.Button;
    // The empty third row takes the spare height, which keeps the font rows at the top.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);

    pbxRTFDefaultFont->OnPaint = [this](QPainter& c) { pbxRTFDefaultFontPaint(c); };
    pbxRTFHeaderFont->OnPaint = [this](QPainter& c) { pbxRTFHeaderFontPaint(c); };
    connect(btRTFDFontSelect, &QPushButton::clicked, this, [this] { btRTFDFontSelectClick(); });
    connect(btRTFHFontSelect, &QPushButton::clicked, this, [this] { btRTFHFontSelectClick(); });
}

void TRTFOptionsPage::pbxRTFDefaultFontPaint(QPainter& Canvas) {
    PaintSample(*FExporter->RTFOptions()->DefaultFont(), *pbxRTFDefaultFont, false, Canvas);
}

void TRTFOptionsPage::pbxRTFHeaderFontPaint(QPainter& Canvas) {
    PaintSample(*FExporter->RTFOptions()->HeaderFont(), *pbxRTFHeaderFont, false, Canvas);
}

void TRTFOptionsPage::btRTFDFontSelectClick() { CheckFont(*FExporter->RTFOptions()->DefaultFont(), pbxRTFDefaultFont); }

void TRTFOptionsPage::btRTFHFontSelectClick() { CheckFont(*FExporter->RTFOptions()->HeaderFont(), pbxRTFHeaderFont); }

}  // namespace mz
