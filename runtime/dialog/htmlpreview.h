// The clickable preview of an HTML page's colours: a page background (BackPanel) with
// four text labels (default text and the three link states) and a small sample table
// (a heading row and four data rows, odd and even as in the exported page), the template
// list and the template file buttons. Every element shows one colour; a click on it
// opens the colour dialog preset to that colour and stores the choice, which marks the
// colours as custom. The preview keeps no colours of its own: it reads them from a
// colour source and writes the user's choices back to it, so that the export dialog
// (on its HTML exporter) and the HTML template editor (on its own values) embed the
// same widget.
//
// The elements carry the object names that programs and tests find them by:
//   BackPanel                 page background
//   lbHTMLDefaultText (tag 1) default text colour
//   lbHTMLLink (tag 11), lbHTMLVLink (tag 12), lbHTMLALink (tag 13)  link colours
//   ColHead1..ColHead3        heading row background; Head1..Head3 its text
//   Row1..Row6                background of data rows 1 and 3 (the odd-row colour)
//   OddRow1..OddRow6          background of data rows 2 and 4 (the table colour)
//   Data1..Data12             text of the data rows (row by row, three cells each)
//   cbxTemplate, btSaveTemplate, btLoadTemplate
#pragma once

#include <string>

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QWidget>

#include "mzexport/html/templates.h"
#include "mzexport/platform/components/colors.h"

class QPaintEvent;

class QComboBox;
class QPushButton;

namespace mz {

// The ten colours a preview shows and edits.
enum class THTMLPreviewColor {
    pcBackground,      // page background
    pcText,            // default text
    pcLink,            // non-visited link
    pcVLink,           // visited link
    pcALink,           // active link
    pcHeadersRowBg,    // heading row background
    pcHeadersRowFont,  // heading row text
    pcTableBg,         // even data rows' background
    pcTableFont,       // data rows' text
    pcOddRowBg,        // odd data rows' background
};

// Where a preview takes its colours and its template from, and where the user's
// choices go. The preview calls it on the GUI thread only; exceptions thrown by the two
// file operations are reported to the user and leave the preview as it was.
class IHTMLPreviewSource {
public:
    virtual ~IHTMLPreviewSource();
    virtual TColor PreviewColor(THTMLPreviewColor Which) const = 0;
    // Stores a colour the user chose. The template is marked custom by the preview
    // afterwards (through SetPreviewTemplate(htCustom)).
    virtual void SetPreviewColor(THTMLPreviewColor Which, TColor Value) = 0;
    virtual THTMLTemplate PreviewTemplate() const = 0;
    // Selects a template: a built-in one takes over its values when it is not the one
    // selected already; htCustom takes over nothing.
    virtual void SetPreviewTemplate(THTMLTemplate Value) = 0;
    // The template file (.htf) of the current values.
    virtual void SaveTemplateFile(const std::string& FileName) = 0;
    virtual void LoadTemplateFile(const std::string& FileName) = 0;
};

// A panel of the preview: a coloured area that reports a left click.
class THTMLPreviewPanel : public QFrame {
    Q_OBJECT
public:
    explicit THTMLPreviewPanel(QWidget* Parent = nullptr);
    // The background colour (shown at once).
    void SetColor(TColor Value);
    TColor Color() const { return FColor; }
signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    TColor FColor = clWhite;
};

// A label of the preview: a text in a colour, with a tag, that reports a left click.
class THTMLPreviewLabel : public QLabel {
    Q_OBJECT
public:
    explicit THTMLPreviewLabel(const QString& Text, int Tag = 0, QWidget* Parent = nullptr);
    int Tag() const { return FTag; }
    // The text colour (shown at once).
    void SetFontColor(TColor Value);
    TColor FontColor() const { return FFontColor; }
signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    int FTag;
    TColor FFontColor = clBlack;
};

class THTMLPreview : public QWidget {
    Q_OBJECT
public:
    explicit THTMLPreview(QWidget* Parent = nullptr);

    // The colour source (not owned; it must outlive the preview or be replaced first).
    // Setting it repaints the preview from it.
    void SetSource(IHTMLPreviewSource* Source);
    IHTMLPreviewSource* Source() const { return FSource; }

    // Selects the source's template in the list and applies it (cbxTemplateChange): what
    // a form does when it is shown.
    void ShowTemplate();
    // Repaints every element from the source; the elements are found by their names.
    void RefreshHTMLPreview();
    // Selects "Custom" and sets the source's template to htCustom (which copies nothing).
    void SetCustomTemplate();

    // ---- handlers (also reachable by programs that drive the preview)
    void cbxTemplateChange();
    void BackPanelClick();
    // The four page labels: the colour is chosen by the label's tag.
    void lbHTMLDefaultTextClick(THTMLPreviewLabel* Sender);
    void ColHead1Click();
    void Head3Click();
    void Row1Click();
    void OddRow1Click();
    void Data1Click();
    void btSaveTemplateClick();
    void btLoadTemplateClick();

    // The colour an element shows and edits: BackPanel, a page label (by its tag), a
    // ColHead, Head, Row, OddRow or Data element; nothing for any other widget.
    static bool ColorOfElement(const QWidget* Element, THTMLPreviewColor& Which);

signals:
    // The user changed a colour or the template (by a click, the list or a file load).
    void Changed();

public:
    THTMLPreviewPanel* BackPanel;
    THTMLPreviewLabel* lbHTMLDefaultText;
    THTMLPreviewLabel* lbHTMLLink;
    THTMLPreviewLabel* lbHTMLVLink;
    THTMLPreviewLabel* lbHTMLALink;
    // "Template", the buddy of cbxTemplate (a form may give it a mnemonic).
    QLabel* lbTemplate;
    QComboBox* cbxTemplate;
    QPushButton* btSaveTemplate;
    QPushButton* btLoadTemplate;

private:
    void BuildSampleTable();
    // Opens the colour dialog preset to the colour Which; on confirmation stores the
    // choice, marks the template custom and repaints. Returns whether it was stored.
    bool EditColor(THTMLPreviewColor Which);
    // The list's selection without running cbxTemplateChange.
    void SelectTemplateItem(int Index);

    IHTMLPreviewSource* FSource = nullptr;
    bool FSelecting = false;
};

// The preview's colour as Qt's colour (system colours resolved to RGB).
QColor PreviewQColor(TColor Color);

class TMzHTMLExport;

// The colour source of an HTML exporter: its page and table colours, its template and
// its template files. The table colours go through the setters of its table options.
class THTMLExportPreviewSource : public IHTMLPreviewSource {
public:
    explicit THTMLExportPreviewSource(TMzHTMLExport* Exporter) : FExporter(Exporter) {}
    TColor PreviewColor(THTMLPreviewColor Which) const override;
    void SetPreviewColor(THTMLPreviewColor Which, TColor Value) override;
    THTMLTemplate PreviewTemplate() const override;
    void SetPreviewTemplate(THTMLTemplate Value) override;
    void SaveTemplateFile(const std::string& FileName) override;
    void LoadTemplateFile(const std::string& FileName) override;

private:
    TMzHTMLExport* FExporter;
};

// The template file dialogs' texts.
inline constexpr const char* STemplateFilter = "HTML template file (*.htf)|*.htf";
inline constexpr const char* STemplateExt = "htf";
inline constexpr const char* SSaveTemplateTitle = "Save as HTML template";
inline constexpr const char* SLoadTemplateTitle = "Load HTML template";

}  // namespace mz
