/*
 * Holds a set of colours, a font name and a template choice, and lets the user edit them on an
 * embedded THTMLPreview. The dialog hands itself to the preview as its source, so control runs
 * both ways: PreviewColor and SetPreviewColor give the preview access to the stored colours, and a
 * colour setter that changes a value makes the preview refresh. SetTemplate and LoadTemplateFile
 * use the same setters. A caller with colours of its own sets the template first, since switching
 * to a template that has a record overwrites all ten colours and the font name.
 */
#include "htmltemplateeditdlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "mzexport/core/exportstream.h"

namespace mz {

namespace {

// Section names shared by SaveTemplateFile and LoadTemplateFile; changing one makes the values in
// files saved earlier unreachable.
const char* const SecHTML = "HTML options";
const char* const SecTable = "Table options";

}  // namespace

TfmMzHTMLTemplateEditDlg::TfmMzHTMLTemplateEditDlg(QWidget* Parent) : QDialog(Parent) {
    setObjectName("fmMzHTMLTemplateEditDlg");
    setWindowTitle("Editing HTML Template");
    // Replaces the whole set of window flags, so only the hints listed here apply; there is none
    // for a minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    Preview = new THTMLPreview(this);
    // These pointers are shortcuts to widgets that the preview holds, so they are usable only as
    // long as Preview exists.
    BackPanel = Preview->BackPanel;
    lbHTMLDefaultText = Preview->lbHTMLDefaultText;
    lbHTMLLink = Preview->lbHTMLLink;
    lbHTMLVLink = Preview->lbHTMLVLink;
    lbHTMLALink = Preview->lbHTMLALink;
    cbxTemplate = Preview->cbxTemplate;
    btSaveTemplate = Preview->btSaveTemplate;
    btLoadTemplate = Preview->btLoadTemplate;

    btStart = new QPushButton("OK", this);
    btStart->setObjectName("btStart");
    btStart->setDefault(true);
    btCancel = new QPushButton("Cancel", this);
    btCancel->setObjectName("btCancel");
    // Sends the button's events through eventFilter before the button itself sees them.
    btCancel->installEventFilter(this);
    connect(btStart, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btStart);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Preview, 1);
    layout->addLayout(buttons);

    // Painted from the stored values from the start.
    Preview->SetSource(this);
    // Comes last because the size hint is worked out from the layout, which must already contain
    // the preview and the buttons.
    setFixedSize(sizeHint());
}

void TfmMzHTMLTemplateEditDlg::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (!Event->spontaneous()) FormShow();
}

bool TfmMzHTMLTemplateEditDlg::eventFilter(QObject* Watched, QEvent* Event) {
    // Escape while Cancel has the focus clicks it (btCancelKeyDown).
    if (Watched == btCancel && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
        btCancel->click();
        // Ends the key press here. Passed on, it could reach QDialog, whose own Escape handling
        // would reject the dialog a second time.
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TfmMzHTMLTemplateEditDlg::FormShow() { Preview->ShowTemplate(); }

// Leaves the switch to the preview instead of assigning FTemplate here, then refreshes so that the
// display matches the stored values.
void TfmMzHTMLTemplateEditDlg::SetCustomTemplate() {
    Preview->SetCustomTemplate();
    Repaint();
}

// Body shared by the colour setters. The comparison avoids a refresh when nothing changes, and the
// value is stored before Repaint because the preview reads it back through PreviewColor. Repaint
// uses Preview, so the constructor must have created it before a setter changes a value.
#define MZ_COLOR_SETTER(Name, Field)                         \
    void TfmMzHTMLTemplateEditDlg::Set##Name(TColor Value) { \
        if (Value == Field) return;                          \
        Field = Value;                                       \
        Repaint();                                           \
    }
MZ_COLOR_SETTER(BackGroundColor, FBackGroundColor)
MZ_COLOR_SETTER(DefaultTextColor, FDefaultTextColor)
MZ_COLOR_SETTER(LinkColor, FLinkColor)
MZ_COLOR_SETTER(VLinkColor, FVLinkColor)
MZ_COLOR_SETTER(ALinkColor, FALinkColor)
MZ_COLOR_SETTER(HeadersRowBgColor, FHeadersRowBgColor)
MZ_COLOR_SETTER(HeadersRowFontColor, FHeadersRowFontColor)
MZ_COLOR_SETTER(OddRowBgColor, FOddRowBgColor)
MZ_COLOR_SETTER(TableBgColor, FTableBgColor)
MZ_COLOR_SETTER(TableFontColor, FTableFontColor)
#undef MZ_COLOR_SETTER

void TfmMzHTMLTemplateEditDlg::SetTextFontName(const std::string& Value) { FTextFontName = Value; }

// Choosing the template already stored returns at once, so it does not bring back template colours
// that were edited since. FTemplate is stored before the colours, so a refresh set off by one of
// the setters already finds the new template. Each colour that differs refreshes the preview on
// its own; the font name is stored without a refresh.
void TfmMzHTMLTemplateEditDlg::SetTemplate(THTMLTemplate Value) {
    if (Value == FTemplate) return;
    FTemplate = Value;
    const RHTMLTemplate* r = TemplateRecord(Value);
    if (!r) return;  // htCustom takes over nothing
    SetBackGroundColor(r->BackgroundColor);
    SetLinkColor(r->LinkColor);
    SetVLinkColor(r->VLinkColor);
    SetALinkColor(r->ALinkColor);
    SetDefaultTextColor(r->TextColor);
    SetHeadersRowFontColor(r->HeadersRowFontColor);
    SetHeadersRowBgColor(r->HeadersRowBgColor);
    SetTableBgColor(r->TableBgColor);
    SetOddRowBgColor(r->OddRowBgColor);
    SetTableFontColor(r->TableFontColor);
    SetTextFontName(std::string(r->FontName));
}

TColor TfmMzHTMLTemplateEditDlg::PreviewColor(THTMLPreviewColor Which) const {
    using P = THTMLPreviewColor;
    // Without a default label, a compiler that checks enum switches can report an enumerator that
    // has no case.
    switch (Which) {
        case P::pcBackground:
            return FBackGroundColor;
        case P::pcText:
            return FDefaultTextColor;
        case P::pcLink:
            return FLinkColor;
        case P::pcVLink:
            return FVLinkColor;
        case P::pcALink:
            return FALinkColor;
        case P::pcHeadersRowBg:
            return FHeadersRowBgColor;
        case P::pcHeadersRowFont:
            return FHeadersRowFontColor;
        case P::pcTableBg:
            return FTableBgColor;
        case P::pcTableFont:
            return FTableFontColor;
        case P::pcOddRowBg:
            return FOddRowBgColor;
    }
    // Reached only by a value that has no case above.
    return clBlack;
}

// Goes through the setters, so an unchanged colour costs no refresh. FTemplate is not touched
// here, and a value without a case is ignored.
void TfmMzHTMLTemplateEditDlg::SetPreviewColor(THTMLPreviewColor Which, TColor Value) {
    using P = THTMLPreviewColor;
    switch (Which) {
        case P::pcBackground:
            SetBackGroundColor(Value);
            break;
        case P::pcText:
            SetDefaultTextColor(Value);
            break;
        case P::pcLink:
            SetLinkColor(Value);
            break;
        case P::pcVLink:
            SetVLinkColor(Value);
            break;
        case P::pcALink:
            SetALinkColor(Value);
            break;
        case P::pcHeadersRowBg:
            SetHeadersRowBgColor(Value);
            break;
        case P::pcHeadersRowFont:
            SetHeadersRowFontColor(Value);
            break;
        case P::pcTableBg:
            SetTableBgColor(Value);
            break;
        case P::pcTableFont:
            SetTableFontColor(Value);
            break;
        case P::pcOddRowBg:
            SetOddRowBgColor(Value);
            break;
    }
}

// The section and key strings must stay the same as in LoadTemplateFile. The template choice
// itself is not written, only the colours and the font name.
void TfmMzHTMLTemplateEditDlg::SaveTemplateFile(const std::string& FileName) {
    THexIniFile ini(FileName);
    ini.WriteHex(SecHTML, "Background-color", FBackGroundColor);
    ini.WriteHex(SecHTML, "Font-color", FDefaultTextColor);
    ini.WriteString(SecHTML, "Font-family", FTextFontName);
    ini.WriteHex(SecHTML, "LinkColor", FLinkColor);
    ini.WriteHex(SecHTML, "VLinkColor", FVLinkColor);
    ini.WriteHex(SecHTML, "ALinkColor", FALinkColor);
    ini.WriteHex(SecTable, "Header-bgcolor", FHeadersRowBgColor);
    ini.WriteHex(SecTable, "Header-color", FHeadersRowFontColor);
    // Table-color holds the table's font colour; its background goes under Even_row-bgcolor.
    ini.WriteHex(SecTable, "Table-color", FTableFontColor);
    ini.WriteHex(SecTable, "Even_row-bgcolor", FTableBgColor);
    ini.WriteHex(SecTable, "Odd_row-bgcolor", FOddRowBgColor);
}

void TfmMzHTMLTemplateEditDlg::LoadTemplateFile(const std::string& FileName) {
    THexIniFile ini(FileName);
    // The current value serves as the default, so a file holding nothing but LinkColor changes the
    // link colour and leaves the other nine colours and the font name as they were.
    auto color = [&](const char* Section, const char* Key, TColor Current) {
        return static_cast<TColor>(ini.ReadInteger(Section, Key, Current));
    };
    SetBackGroundColor(color(SecHTML, "Background-color", FBackGroundColor));
    SetDefaultTextColor(color(SecHTML, "Font-color", FDefaultTextColor));
    SetTextFontName(ini.ReadString(SecHTML, "Font-family", FTextFontName));
    SetLinkColor(color(SecHTML, "LinkColor", FLinkColor));
    SetVLinkColor(color(SecHTML, "VLinkColor", FVLinkColor));
    SetALinkColor(color(SecHTML, "ALinkColor", FALinkColor));
    SetHeadersRowBgColor(color(SecTable, "Header-bgcolor", FHeadersRowBgColor));
    SetHeadersRowFontColor(color(SecTable, "Header-color", FHeadersRowFontColor));
    SetTableFontColor(color(SecTable, "Table-color", FTableFontColor));
    SetTableBgColor(color(SecTable, "Even_row-bgcolor", FTableBgColor));
    SetOddRowBgColor(color(SecTable, "Odd_row-bgcolor", FOddRowBgColor));
    // Runs after all the values are in, and also when none of them differed from the stored ones.
    SetCustomTemplate();
}

}  // namespace mz
