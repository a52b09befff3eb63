// The HTML Options page of the export form: three sub-pages on the form's HTML exporter.
// Preview shows the page colours (a click edits one, the template list and the template
// files); its choices reach the exporter at once. Basic (title, style sheet) and Advanced
// (font, background picture, attributes, table numbers, multi-file export) reach it at
// the start of an HTML run (PrepareHTMLExport).
#pragma once

#include <memory>

#include <QWidget>

#include "mzexport/dialog/htmlpreview.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace mz {

class TMzHTMLExport;
class TRadioGroup;

class THTMLOptionsPage : public QWidget {
    Q_OBJECT
public:
    // Exporter: the form's HTML exporter (not owned; it outlives the page).
    explicit THTMLOptionsPage(TMzHTMLExport* Exporter, QWidget* Parent = nullptr);
    ~THTMLOptionsPage() override;

    // What the form's show handler does for this page: the exporter's template selected
    // and applied, the title and the numbers from the exporter.
    void FormShow();
    // At the start of an HTML run: the edits into the exporter.
    void PrepareHTMLExport();

    void RefreshHTMLPreview() { Preview->RefreshHTMLPreview(); }
    void SetCustomTemplate() { Preview->SetCustomTemplate(); }

    // ---- handlers
    void rgHTMLCSSClick();
    void btHTMLCSSClick();
    void btHTMLBackGroundClick();
    void cbHTMLMaxRecordsClick();

    QTabWidget* pcHTML;
    QWidget* tsHTMLPreview;
    QWidget* tsHTMLBasic;
    QWidget* tsHTMLAdvanced;
    THTMLPreview* Preview;
    // Basic.
    QLineEdit* edHTMLTitle;
    TRadioGroup* rgHTMLCSS;
    QLineEdit* edHTMLCSS;
    QPushButton* btHTMLCSS;
    // Advanced.
    QComboBox* HTMLDefaultFont;
    QLineEdit* edHTMLBackGround;
    QPushButton* btHTMLBackGround;
    QLineEdit* edHTMLBodyAdvanced;
    QGroupBox* gbHTMLTableOptions;
    QLineEdit* seHTMLTableCellPadding;
    QLineEdit* seHTMLTableCellSpacing;
    QLineEdit* seHTMLTableBorder;
    QLineEdit* edHTMLTableAdvanced;
    QCheckBox* cbHTMLMaxRecords;
    QLineEdit* seHTMLMaxRecords;

private:
    QWidget* BuildPreview();
    QWidget* BuildBasic();
    QWidget* BuildAdvanced();

    TMzHTMLExport* FExporter;
    std::unique_ptr<THTMLExportPreviewSource> FSource;
};

// The filters of the page's open dialogs.
inline constexpr const char* SPictureFilter =
    "All (*.gif;*.jpg;*.jpeg;*.bmp)|*.gif;*.jpg;*.jpeg;*.bmp;|CompuServe GIF Image (*.gif)|*.gif|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp";
inline constexpr const char* SStyleSheetFilter = "Style sheets files (*.css)|*.css|All F\\files (*.*)|*.*";

}  // namespace mz
