/*
 * Makes the export components known to a form designer through one exported C function. Register
 * first makes the dialog's class known, then puts the components on the palette, and then ties
 * property editors and component editors to them. Properties are named by text, and the editors
 * themselves are implemented in expdsgn.cpp.
 */
#include "expreg.h"

#include "expdsgn.h"

#include "mzexport/core/valueformats.h"
#include "mzexport/dialog/exportdialog.h"
#include "mzexport/excel/excelexport.h"
#include "mzexport/excel/xlsxexport.h"
#include "mzexport/formats/dbfexport.h"
#include "mzexport/formats/jsonexport.h"
#include "mzexport/formats/latexexport.h"
#include "mzexport/formats/markdownexport.h"
#include "mzexport/formats/sqlexport.h"
#include "mzexport/formats/xmlexport.h"
#include "mzexport/html/htmlexport.h"
#include "mzexport/platform/components/classes.h"
#include "mzexport/rtf/rtfexport.h"
#include "mzexport/text/asciiexport.h"
#include "mzexport/text/clipboardexport.h"

namespace mz {

namespace {

// Pairs a class with its name for the calls below. The type and the text are given separately and
// nothing compares them, so a renamed class needs both changed.
template <class T>
TClassRef C(const char* Name) {
    return TClassRef::Of<T>(Name);
}

// The same pairing for a property editor class.
template <class E>
TPropertyEditorClass P(const char* Name) {
    return TPropertyEditorClass::Of<E>(Name);
}

}  // namespace

void Register() {
    // The dialog component lives in the dialog library, which the export library does
    // not know: its class is made known to the form files here.
    RegisterComponentClass<TMzExportDialog>("TMzExportDialog");

    // Lists the components a user can place. The base class TMzExport is not among them, although
    // editors are registered for it further down.
    RegisterComponents(
        PalettePage,
        {C<TMzExportDialog>("TMzExportDialog"), C<TMzExcelExport>("TMzExcelExport"), C<TMzRTFExport>("TMzRTFExport"),
         C<TMzHTMLExport>("TMzHTMLExport"), C<TMzXMLExport>("TMzXMLExport"), C<TMzDBFExport>("TMzDBFExport"),
         C<TMzASCIIExport>("TMzASCIIExport"), C<TMzSQLExport>("TMzSQLExport"), C<TMzLaTeXExport>("TMzLaTeXExport"),
         C<TMzClipboardExport>("TMzClipboardExport"), C<TMzXLSXExport>("TMzXLSXExport"),
         C<TMzJSONExport>("TMzJSONExport"), C<TMzMarkdownExport>("TMzMarkdownExport")});

    // The arguments are the property's type name, the class that has it, the property's name and
    // the editor. The type and property names are plain text, so a misspelling still compiles.
    RegisterPropertyEditor("THTMLTemplate", C<TMzHTMLExport>("TMzHTMLExport"), "HTMLTemplate",
                           P<TMzHTMLTemplateProperty>("TMzHTMLTemplateProperty"));
    // The three format properties are registered on TMzFormats, the class that holds them, and not
    // on each export component.
    RegisterPropertyEditor("string", C<TMzFormats>("TMzFormats"), "DateTimeFormat",
                           P<TMzDateTimeFormatProperty>("TMzDateTimeFormatProperty"));
    RegisterPropertyEditor("string", C<TMzFormats>("TMzFormats"), "DateFormat",
                           P<TMzDateFormatProperty>("TMzDateFormatProperty"));
    RegisterPropertyEditor("string", C<TMzFormats>("TMzFormats"), "TimeFormat",
                           P<TMzTimeFormatProperty>("TMzTimeFormatProperty"));
    // Each export class has its own entry for FileName, because the editor class decides the
    // filter and the default extension.
    RegisterPropertyEditor("string", C<TMzExcelExport>("TMzExcelExport"), "FileName",
                           P<TMzExcelFileNameProperty>("TMzExcelFileNameProperty"));
    RegisterPropertyEditor("string", C<TMzRTFExport>("TMzRTFExport"), "FileName",
                           P<TMzRTFFileNameProperty>("TMzRTFFileNameProperty"));
    RegisterPropertyEditor("string", C<TMzHTMLExport>("TMzHTMLExport"), "FileName",
                           P<TMzHTMLFileNameProperty>("TMzHTMLFileNameProperty"));
    // The HTML export has a second file name, for the style sheet, which gets the css filter in
    // place of the html one.
    RegisterPropertyEditor("string", C<TMzHTMLExport>("TMzHTMLExport"), "CSSFileName",
                           P<TMzCSSFileNameProperty>("TMzCSSFileNameProperty"));
    RegisterPropertyEditor("string", C<TMzLaTeXExport>("TMzLaTeXExport"), "FileName",
                           P<TMzLaTeXFileNameProperty>("TMzLaTeXFileNameProperty"));
    // This editor looks up its filter when the dialog opens, from the ExportType the component has
    // at that moment.
    RegisterPropertyEditor("string", C<TMzASCIIExport>("TMzASCIIExport"), "FileName",
                           P<TMzASCIIFileNameProperty>("TMzASCIIFileNameProperty"));
    RegisterPropertyEditor("string", C<TMzSQLExport>("TMzSQLExport"), "FileName",
                           P<TMzSQLFileNameProperty>("TMzSQLFileNameProperty"));
    // This property names a program to run, not an export file, hence the filter for executables.
    RegisterPropertyEditor("string", C<TMzClipboardExport>("TMzClipboardExport"), "ClipboardViewer",
                           P<TMzAppFileNameProperty>("TMzAppFileNameProperty"));
    RegisterPropertyEditor("string", C<TMzXMLExport>("TMzXMLExport"), "FileName",
                           P<TMzXMLFileNameProperty>("TMzXMLFileNameProperty"));
    RegisterPropertyEditor("string", C<TMzDBFExport>("TMzDBFExport"), "FileName",
                           P<TMzDBFFileNameProperty>("TMzDBFFileNameProperty"));
    RegisterPropertyEditor("string", C<TMzXLSXExport>("TMzXLSXExport"), "FileName",
                           P<TMzXLSXFileNameProperty>("TMzXLSXFileNameProperty"));
    RegisterPropertyEditor("string", C<TMzJSONExport>("TMzJSONExport"), "FileName",
                           P<TMzJSONFileNameProperty>("TMzJSONFileNameProperty"));
    RegisterPropertyEditor("string", C<TMzMarkdownExport>("TMzMarkdownExport"), "FileName",
                           P<TMzMarkdownFileNameProperty>("TMzMarkdownFileNameProperty"));
    // SaveFileName of the dialog gets the filter for configuration files, not that of an export
    // format.
    RegisterPropertyEditor("string", C<TMzExportDialog>("TMzExportDialog"), "SaveFileName",
                           P<TMzCFGFileNameProperty>("TMzCFGFileNameProperty"));
    // One entry on the base class is meant to serve the export components derived from it.
    RegisterPropertyEditor("string", C<TMzExport>("TMzExport"), "About",
                           P<TMzExportAboutProperty>("TMzExportAboutProperty"));
    // The dialog has an entry of its own, naming its class, with the same editor.
    RegisterPropertyEditor("string", C<TMzExportDialog>("TMzExportDialog"), "About",
                           P<TMzExportAboutProperty>("TMzExportAboutProperty"));

    // The general editor is tied to the base class and a more specific one to the HTML export.
    // TMzHTMLExportEditor derives from the general editor, so the fields and about verbs remain
    // available there.
    RegisterComponentEditor(C<TMzExport>("TMzExport"), TComponentEditorClass::Of<TMzExportEditor>("TMzExportEditor"));
    RegisterComponentEditor(C<TMzHTMLExport>("TMzHTMLExport"),
                            TComponentEditorClass::Of<TMzHTMLExportEditor>("TMzHTMLExportEditor"));
}

}  // namespace mz

// C linkage keeps the symbol name unmangled, so a host can look it up by this exact text after
// loading the library. The visibility attribute keeps it exported even when the library is built
// with hidden symbols. Renaming it breaks such a lookup at run time, not at compile time.
extern "C" __attribute__((visibility("default"))) void MzExportDesignRegister() { mz::Register(); }
