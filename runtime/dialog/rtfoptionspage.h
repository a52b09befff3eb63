// The Word/RTF options page of the export form: the samples of the data font and the
// caption-row font, which a choice in the font dialog changes in the RTF exporter at
// once (a run has nothing else to take from the page).
#pragma once

#include <QWidget>

class QPainter;
class QPushButton;

namespace mz {

class TFontSampleBox;
class TMzRTFExport;

class TRTFOptionsPage : public QWidget {
    Q_OBJECT
public:
    // Exporter: the form's RTF exporter (not owned; it outlives the page).
    explicit TRTFOptionsPage(TMzRTFExport* Exporter, QWidget* Parent = nullptr);

    // At the start of a Word or RTF run: the fonts are in the exporter already.
    void PrepareRTFExport() {}

    // ---- handlers
    void pbxRTFDefaultFontPaint(QPainter& Canvas);
    void pbxRTFHeaderFontPaint(QPainter& Canvas);
    void btRTFDFontSelectClick();
    void btRTFHFontSelectClick();

    TFontSampleBox* pbxRTFDefaultFont;
    QPushButton* btRTFDFontSelect;
    TFontSampleBox* pbxRTFHeaderFont;
    QPushButton* btRTFHFontSelect;

private:
    TMzRTFExport* FExporter;
};

}  // namespace mz
