/*
 * Gives the export components their design-time editing: lists of date and time patterns, file
 * dialogs with a filter for each format, modal dialogs for the HTML template and the exported
 * fields, and the about box. A property editor either passes text through GetValue and SetValue or
 * works on the first selected component itself, and then has to report the change with Modified.
 * The component editors map menu indices to actions, so their count, caption and execute methods
 * have to agree. Both modal dialogs work on copies of the values, and the component is written
 * only after the dialog is accepted.
 */
#include "expdsgn.h"

#include <memory>

#include <QMessageBox>

#include "fieldseditdlg.h"
#include "htmltemplateeditdlg.h"

#include "mzexport/core/export.h"
#include "mzexport/data/db.h"
#include "mzexport/dialog/commondialogs.h"
#include "mzexport/html/htmlexport.h"
#include "mzexport/platform/components/fonts.h"
#include "mzexport/platform/formatting/formatsettings.h"
#include "mzexport/platform/formatting/strutils.h"
#include "mzexport/text/asciiexport.h"

#ifndef MZEXPORT_VERSION
// The fallback has to be a string literal, as has any value set by the build: AboutText joins it
// to the text before it by literal concatenation.
#define MZEXPORT_VERSION "0"
#endif

namespace mz {

namespace {

// A missing designer gives a null parent, so the dialogs then open without a parent window.
QWidget* ParentOf(IDesigner* D) { return D ? D->DialogParent() : nullptr; }

// QString::fromStdString reads the bytes as UTF-8; FieldsEditor goes back with toStdString, so
// non-ASCII field names survive the round trip.
QString Q(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

// A component without an owner keeps the dot: "Export1" alone gives ".Export1", while owned by
// "Form1" it gives "Form1.Export1".
std::string QualifiedName(const TComponent& Component) {
    std::string owner = Component.Owner() ? Component.Owner()->Name() : std::string();
    return owner + "." + Component.Name();  // "%s%s%s": owner, ".", name
}

std::string AboutText() { return "Orvane Kormeld\nData export components, version " MZEXPORT_VERSION; }

// Goes through CommonDialogs, so dialogs installed with SetCommonDialogs receive this message too.
void ShowAboutBox(QWidget* Parent) { CommonDialogs().ShowMessage(Parent, AboutText()); }

// ---- the HTML template ----

void TMzHTMLTemplateProperty::Edit() {
    // With several components selected, only the first is read and written. If it is not an HTML
    // export, the editor returns without a dialog.
    auto* html = dynamic_cast<TMzHTMLExport*>(GetComponent(0));
    if (!html) return;
    auto dlg = std::make_unique<TfmMzHTMLTemplateEditDlg>(nullptr);
    dlg->setWindowTitle(Q(QualifiedName(*html) + " -- HTML Template Editor"));
    // These are references into the component, not copies: each setter called on them below
    // changes the component at once.
    THTMLOptions& h = *html->HTMLOptions();
    TTableOptions& t = *html->TableOptions();
    dlg->SetTemplate(html->HTMLTemplate());
    // The component's colours and font name are handed over only for the custom template; for the
    // others the dialog gets nothing but the template.
    if (html->HTMLTemplate() == THTMLTemplate::htCustom) {
        dlg->SetBackGroundColor(h.BackgroundColor());
        dlg->SetDefaultTextColor(h.TextFont()->Color());
        dlg->SetLinkColor(h.LinkColor());
        dlg->SetVLinkColor(h.VLinkColor());
        dlg->SetALinkColor(h.ALinkColor());
        dlg->SetTextFontName(h.TextFont()->Name());
        dlg->SetHeadersRowBgColor(t.HeadersRowBgColor());
        dlg->SetHeadersRowFontColor(t.HeadersRowFontColor());
        dlg->SetTableBgColor(t.TableBgColor());
        dlg->SetTableFontColor(t.TableFontColor());
        dlg->SetOddRowBgColor(t.OddRowBgColor());
    }
    // Nothing has been written to the component so far, so leaving here is a complete cancel.
    if (dlg->exec() != QDialog::Accepted) return;
    // The template goes in before the colours, so the dialog's custom values are the last ones
    // written.
    html->SetHTMLTemplate(dlg->Template());
    if (dlg->Template() == THTMLTemplate::htCustom) {
        h.SetBackgroundColor(dlg->BackGroundColor());
        h.TextFont()->SetColor(dlg->DefaultTextColor());
        h.SetLinkColor(dlg->LinkColor());
        h.SetVLinkColor(dlg->VLinkColor());
        h.SetALinkColor(dlg->ALinkColor());
        h.TextFont()->SetName(dlg->TextFontName());
        t.SetHeadersRowBgColor(dlg->HeadersRowBgColor());
        t.SetHeadersRowFontColor(dlg->HeadersRowFontColor());
        t.SetTableBgColor(dlg->TableBgColor());
        t.SetTableFontColor(dlg->TableFontColor());
        t.SetOddRowBgColor(dlg->OddRowBgColor());
    }
    // The setters above bypass SetValue, so the change has to be reported here.
    Modified();
}

// ---- date and time formats ----

TPropertyAttributes TMzDateTimeFormatProperty::GetAttributes() {
    // Adds the list to the inherited flags instead of replacing them. The date and time editors
    // below inherit this and change only the values.
    return TStringProperty::GetAttributes() | paValueList;
}

// Offers the patterns themselves, not sample dates: first the four date and time pairs, then the
// four single patterns. With "dd/mm/yyyy" and "hh:mm" as the short patterns, the first entry is
// "dd/mm/yyyy hh:mm".
std::vector<std::string> TMzDateTimeFormatProperty::GetValues() {
    const TFormatSettings& f = DefaultFormatSettings();  // as the locale is when the list opens
    return {f.ShortDateFormat + " " + f.ShortTimeFormat,
            f.ShortDateFormat + " " + f.LongTimeFormat,
            f.LongDateFormat + " " + f.ShortTimeFormat,
            f.LongDateFormat + " " + f.LongTimeFormat,
            f.ShortDateFormat,
            f.LongDateFormat,
            f.ShortTimeFormat,
            f.LongTimeFormat};
}

std::vector<std::string> TMzDateFormatProperty::GetValues() {
    const TFormatSettings& f = DefaultFormatSettings();
    return {f.ShortDateFormat, f.LongDateFormat};
}

std::vector<std::string> TMzTimeFormatProperty::GetValues() {
    const TFormatSettings& f = DefaultFormatSettings();
    return {f.ShortTimeFormat, f.LongTimeFormat};
}

// ---- file names ----

TPropertyAttributes TMzFileNameProperty::GetAttributes() { return TStringProperty::GetAttributes() | paDialog; }

// The base class has neither extension nor filter; a descendant overrides both to suit its format.
std::string TMzFileNameProperty::GetDefaultExt() { return {}; }
std::string TMzFileNameProperty::GetFilter() { return {}; }

// The two virtual calls are all that differs between file types. The dialog starts from the
// current value, and the property stays as it is when no name comes back.
void TMzFileNameProperty::Edit() {
    TFileDialogRequest r;
    r.Filter = GetFilter();
    r.DefaultExt = GetDefaultExt();
    r.FileName = GetValue();
    if (auto chosen = CommonDialogs().OpenFile(ParentOf(Designer()), r)) SetValue(*chosen);
}

// Defines both overrides for a class declared by MZ_FILE_NAME_PROPERTY in the header. Ext has no
// dot. Filter holds "description|pattern" pairs joined by "|", with several patterns of one pair
// joined by ";". TMzASCIIFileNameProperty is left out because its texts depend on the component.
#define MZ_FILE_NAME_TEXTS(Class, Ext, Filter)         \
    std::string Class::GetDefaultExt() { return Ext; } \
    std::string Class::GetFilter() { return Filter; }
MZ_FILE_NAME_TEXTS(TMzExcelFileNameProperty, "xls", "Microsoft Excel files (*.xls)|*.xls")
MZ_FILE_NAME_TEXTS(TMzRTFFileNameProperty, "doc", "Microsoft Word files (*.doc)|*.doc|RTF files (*.rtf)|*.rtf")
MZ_FILE_NAME_TEXTS(TMzHTMLFileNameProperty, "html", "HTML files (*.html, *.htm)|*.html;*.htm")
MZ_FILE_NAME_TEXTS(TMzLaTeXFileNameProperty, "tex", "LaTeX files (*.tex)|*.tex")
MZ_FILE_NAME_TEXTS(TMzCSSFileNameProperty, "css", "Cascading style sheets files (*.css)|*.css")
MZ_FILE_NAME_TEXTS(TMzSQLFileNameProperty, "sql", "SQL files (*.sql)|*.sql")
MZ_FILE_NAME_TEXTS(TMzAppFileNameProperty, "exe", "Executable files (*.exe)|*.exe")
MZ_FILE_NAME_TEXTS(TMzXMLFileNameProperty, "xml", "XML files (*.xml)|*.xml")
MZ_FILE_NAME_TEXTS(TMzDBFFileNameProperty, "dbf", "DBF files (*.dbf)|*.dbf")
MZ_FILE_NAME_TEXTS(TMzCFGFileNameProperty, "cfg", "Configurations files (*.cfg)|*.cfg")
MZ_FILE_NAME_TEXTS(TMzXLSXFileNameProperty, "xlsx", "Microsoft Excel workbooks (*.xlsx)|*.xlsx")
MZ_FILE_NAME_TEXTS(TMzJSONFileNameProperty, "json", "JSON files (*.json)|*.json")
MZ_FILE_NAME_TEXTS(TMzMarkdownFileNameProperty, "md", "Markdown files (*.md, *.markdown)|*.md;*.markdown")
#undef MZ_FILE_NAME_TEXTS

namespace {

// The ASCII export's ExportType of the first selected component, as its ordinal.
int FirstExportType(TPropertyEditor& P) {
    // Anything but an ASCII export counts as ordinal 0, which gives the plain text entry in both
    // tables below.
    auto* a = dynamic_cast<TMzASCIIExport*>(P.GetComponent(0));
    return a ? static_cast<int>(a->ExportType()) : 0;
}

}  // namespace

std::string TMzASCIIFileNameProperty::GetDefaultExt() {
    // Indexed by the ordinal of ExportType, so the entries must keep the order of that
    // enumeration: 1 gives "csv". An ordinal outside 0 to 3 falls back to "txt"; a longer table
    // needs the bound 4 raised with it.
    static const char* const ext[] = {"txt", "csv", "dif", "slk"};
    int t = FirstExportType(*this);
    return t >= 0 && t < 4 ? ext[t] : ext[0];
}

std::string TMzASCIIFileNameProperty::GetFilter() {
    // Same order as the extensions above, so that the filter and the default extension agree:
    // ordinal 2 gives "dif" and the DIF filter.
    static const char* const filter[] = {"Text files (*.txt)|*.txt", "CSV files (*.csv)|*.csv",
                                         "DIF files (*.dif)|*.dif", "SYLK files (*.slk)|*.slk"};
    int t = FirstExportType(*this);
    return t >= 0 && t < 4 ? filter[t] : filter[0];
}

// ---- about ----

TPropertyAttributes TMzExportAboutProperty::GetAttributes() { return paDialog | paReadOnly; }

// A fixed text in place of a stored value; the property exists only to open the about box.
std::string TMzExportAboutProperty::GetValue() { return "(About Orvane Kormeld)"; }

void TMzExportAboutProperty::Edit() { ShowAboutBox(ParentOf(Designer())); }

// ---- the component editors ----

void TMzExportEditor::Edit() { TDefaultEditor::Edit(); }

// Has to cover the indices that GetVerb and ExecuteVerb handle, here 0 and 1.
int TMzExportEditor::GetVerbCount() { return 2; }

// The "&" marks the shortcut letter of the menu item. An unknown index gives an empty caption.
std::string TMzExportEditor::GetVerb(int Index) {
    switch (Index) {
        case 0:
            return "F&ields editor...";
        case 1:
            return "&About Orvane Kormeld...";
        default:
            return {};
    }
}

namespace {

// Fills the left list with the data set's fields not yet exported and the right list with the
// exported ones, then stores the right list if the dialog is accepted.
void FieldsEditor(TComponent* Component, IDesigner* Designer) {
    auto* e = dynamic_cast<TMzExport*>(Component);
    if (!e) return;
    QWidget* parent = ParentOf(Designer);
    TDataSet* data = e->Dataset();
    if (!data) {
        CommonDialogs().ShowMessage(parent, "Sorry, Dataset property not assigned :-(");
        return;
    }
    // Remembers whether the data set was opened here, so that one already active is not closed
    // afterwards.
    bool opened = false;
    if (!data->Active()) {
        try {
            data->Open();
            opened = true;
        } catch (const Exception&) {
            CommonDialogs().ShowMessage(parent, "Sorry, could not open Dataset :-(");
            return;
        }
    }
    // The data set goes back to its state on every way out.
    struct TRestore {
        // Declared before the dialog and therefore destroyed after it, whether the dialog is
        // accepted, cancelled or left by an exception. The destructor swallows errors from Close
        // because an exception escaping it would end the program.
        TDataSet* Data;
        bool Close;
        ~TRestore() {
            if (Close) {
                try {
                    Data->Close();
                } catch (...) {}
            }
        }
    } restore{data, opened};

    auto dlg = std::make_unique<TfmMzFieldsEditDlg>(nullptr);
    dlg->setWindowTitle(Q(QualifiedName(*e) + " -- Fields Editor"));
    TStrings& exported = *e->ExportedFields();
    for (int i = 0; i < data->FieldCount(); ++i) {
        const std::string& name = data->Fields(i)->FieldName();
        bool listed = false;
        // The comparison ignores case, so an exported "NAME" keeps the field "name" out of the
        // left list.
        for (int j = 0; j < exported.Count() && !listed; ++j) listed = AnsiSameText(exported[j], name);
        if (!listed) dlg->SrcList->addItem(Q(name));
    }
    // Exported names are listed even when the data set has no such field, so they are kept until
    // the user removes them.
    for (int j = 0; j < exported.Count(); ++j) dlg->DstList->addItem(Q(exported[j]));
    if (dlg->exec() == QDialog::Accepted) {
        // The whole list is replaced, and the order of the right list becomes the order of
        // ExportedFields.
        exported.Clear();
        for (const QString& s : TfmMzFieldsEditDlg::Lines(dlg->DstList)) exported.Add(s.toStdString());
        if (Designer) Designer->Modified();
    }
}

}  // namespace

// The indices are those of GetVerb; others do nothing.
void TMzExportEditor::ExecuteVerb(int Index) {
    switch (Index) {
        case 0:
            FieldsEditor(Component(), Designer());
            break;
        case 1:
            ShowAboutBox(ParentOf(Designer()));
            break;
        default:
            break;
    }
}

void TMzHTMLExportEditor::Edit() { TDefaultEditor::Edit(); }

int TMzHTMLExportEditor::GetVerbCount() { return 3; }

// Indices 0 and 1 stay with the base editor. A verb added there would take index 2 and collide
// with this one.
std::string TMzHTMLExportEditor::GetVerb(int Index) {
    return Index == 2 ? std::string("Edit HTML template...") : TMzExportEditor::GetVerb(Index);
}

// The template verb does not open the dialog itself: it relies on the inherited Edit offering the
// HTMLTemplate property to EditProperty below.
void TMzHTMLExportEditor::ExecuteVerb(int Index) {
    if (Index == 2)
        Edit();
    else
        TMzExportEditor::ExecuteVerb(Index);
}

// Opens the editor of HTMLTemplate only and clears Continue to end the search there; for other
// properties Continue is left as it came.
void TMzHTMLExportEditor::EditProperty(TPropertyEditor& Prop, bool& Continue) {
    if (SameText(Prop.GetName(), "HTMLTemplate")) {
        Prop.Edit();
        Continue = false;
    }
}

}  // namespace mz
