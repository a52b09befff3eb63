// The HTML template editor: edits the eleven values of an HTML export's colour template
// (the template, five page values, the text font's name, five table colours) on the
// clickable preview that the export dialog's HTML page shows too, and saves and loads
// template files (.htf). It holds the values itself and is the preview's colour source;
// its caller puts them in through the setters and reads them back under the setters'
// names without "Set" once the dialog closed with OK.
//
// A new editor holds 0 (black) everywhere with the template htCustom, and its preview
// is painted from those stored values from the start, so that what it shows is always
// what it holds (also after a setter that was handed the value already stored).
#pragma once

#include <string>

#include <QDialog>

#include "mzexport/dialog/htmlpreview.h"

class QComboBox;
class QPushButton;

namespace mz {

class TfmMzHTMLTemplateEditDlg : public QDialog, public IHTMLPreviewSource {
    Q_OBJECT
public:
    explicit TfmMzHTMLTemplateEditDlg(QWidget* Parent = nullptr);

    // Each setter stores its value and shows it; the value already stored changes nothing.
    void SetTemplate(THTMLTemplate Value);
    void SetBackGroundColor(TColor Value);
    void SetDefaultTextColor(TColor Value);
    void SetLinkColor(TColor Value);
    void SetVLinkColor(TColor Value);
    void SetALinkColor(TColor Value);
    void SetTextFontName(const std::string& Value);
    void SetHeadersRowBgColor(TColor Value);
    void SetHeadersRowFontColor(TColor Value);
    void SetOddRowBgColor(TColor Value);
    void SetTableBgColor(TColor Value);
    void SetTableFontColor(TColor Value);

    THTMLTemplate Template() const { return FTemplate; }
    TColor BackGroundColor() const { return FBackGroundColor; }
    TColor DefaultTextColor() const { return FDefaultTextColor; }
    TColor LinkColor() const { return FLinkColor; }
    TColor VLinkColor() const { return FVLinkColor; }
    TColor ALinkColor() const { return FALinkColor; }
    const std::string& TextFontName() const { return FTextFontName; }
    TColor HeadersRowBgColor() const { return FHeadersRowBgColor; }
    TColor HeadersRowFontColor() const { return FHeadersRowFontColor; }
    TColor OddRowBgColor() const { return FOddRowBgColor; }
    TColor TableBgColor() const { return FTableBgColor; }
    TColor TableFontColor() const { return FTableFontColor; }

    void FormShow();
    void SetCustomTemplate();
    void btSaveTemplateClick() { Preview->btSaveTemplateClick(); }
    void btLoadTemplateClick() { Preview->btLoadTemplateClick(); }

    // The preview's colour source: the editor's own values.
    TColor PreviewColor(THTMLPreviewColor Which) const override;
    void SetPreviewColor(THTMLPreviewColor Which, TColor Value) override;
    THTMLTemplate PreviewTemplate() const override { return FTemplate; }
    void SetPreviewTemplate(THTMLTemplate Value) override { SetTemplate(Value); }
    // Writes the eleven values (no border colour: the editor holds none); an existing file
    // keeps its other keys.
    void SaveTemplateFile(const std::string& FileName) override;
    // Reads the eleven keys, each with the current value as its default; a border colour
    // is ignored. The template becomes htCustom.
    void LoadTemplateFile(const std::string& FileName) override;

    THTMLPreview* Preview;
    THTMLPreviewPanel* BackPanel;
    THTMLPreviewLabel* lbHTMLDefaultText;
    THTMLPreviewLabel* lbHTMLLink;
    THTMLPreviewLabel* lbHTMLVLink;
    THTMLPreviewLabel* lbHTMLALink;
    QComboBox* cbxTemplate;
    QPushButton* btSaveTemplate;
    QPushButton* btLoadTemplate;
    QPushButton* btStart;
    QPushButton* btCancel;

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Repaint() { Preview->RefreshHTMLPreview(); }

    THTMLTemplate FTemplate = THTMLTemplate::htCustom;
    TColor FBackGroundColor = 0, FDefaultTextColor = 0, FLinkColor = 0, FVLinkColor = 0, FALinkColor = 0;
    std::string FTextFontName;
    TColor FHeadersRowBgColor = 0, FHeadersRowFontColor = 0, FOddRowBgColor = 0, FTableBgColor = 0, FTableFontColor = 0;
};

}  // namespace mz
