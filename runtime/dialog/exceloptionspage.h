// The Excel Options page of the export form: the page header and footer (copied into
// the Excel exporter at the start of a run) and the samples of the default and the
// row-header font, which a choice in the font dialog changes in the exporter at once.
#pragma once

#include <QWidget>

class QLineEdit;
class QPainter;
class QPushButton;

namespace mz {

class TFontSampleBox;
class TMzExcelExport;

class TExcelOptionsPage : public QWidget {
    Q_OBJECT
public:
    // Exporter: the form's Excel exporter (not owned; it outlives the page).
    explicit TExcelOptionsPage(TMzExcelExport* Exporter, QWidget* Parent = nullptr);

    // At the start of an Excel run: the header and footer into the exporter.
    void PrepareExcelExport();

    // ---- handlers
    void pbxExcelDefaultFontPaint(QPainter& Canvas);
    void pbxExcelHeaderFontPaint(QPainter& Canvas);
    void btExcelDFontSelectClick();
    // Also sets RowHeaderFontColor to the Excel colour of the chosen font's colour.
    void btExcelHFontSelectClick();

    QLineEdit* edExcelPageHeader;
    QLineEdit* edExcelPageFooter;
    TFontSampleBox* pbxExcelDefaultFont;
    QPushButton* btExcelDFontSelect;
    TFontSampleBox* pbxExcelHeaderFont;
    QPushButton* btExcelHFontSelect;

private:
    TMzExcelExport* FExporter;
};

}  // namespace mz
