/*
 * Supplies the dialog's texts from one table and translates them at each call, so a newly
 * installed translator takes effect with the next request. A TExpString value is the index into
 * the table, which means that the enumeration and the table must keep the same order. The kind
 * functions go further and compute an identifier from an export kind's ordinal, so they also rely
 * on the kinds and their filters standing in unbroken runs in the order of TAllowedExport.
 */
#include "mzexport/dialog/expconsts.h"

#include <QCoreApplication>

namespace mz {

namespace {

// Both pointers refer to string literals, so they stay valid for the whole run of the program and
// are never freed.
struct TEntry {
    const char* Name;
    const char* Text;
};

// QT_TRANSLATE_NOOP marks each text for lupdate in the context of the table.
const TEntry Table[ExpStringCount] = {
    {"SMSExcel", QT_TRANSLATE_NOOP("MzExpConsts", "MS Excel")},
    {"SMSWord", QT_TRANSLATE_NOOP("MzExpConsts", "MS Word")},
    {"SRTF", QT_TRANSLATE_NOOP("MzExpConsts", "RTF")},
    {"SHTML", QT_TRANSLATE_NOOP("MzExpConsts", "HTML")},
    {"SText", QT_TRANSLATE_NOOP("MzExpConsts", "Text file")},
    {"SXML", QT_TRANSLATE_NOOP("MzExpConsts", "XML")},
    {"SDBF", QT_TRANSLATE_NOOP("MzExpConsts", "DBF")},
    {"SCSV", QT_TRANSLATE_NOOP("MzExpConsts", "CSV file")},
    {"SDIFF", QT_TRANSLATE_NOOP("MzExpConsts", "DIFF file")},
    {"SSYLK", QT_TRANSLATE_NOOP("MzExpConsts", "SYLK file")},
    {"SLaTeX", QT_TRANSLATE_NOOP("MzExpConsts", "LaTeX")},
    {"SSQL", QT_TRANSLATE_NOOP("MzExpConsts", "SQL")},
    {"SClipboard", QT_TRANSLATE_NOOP("MzExpConsts", "Windows Clipboard")},
    {"SMSExcelFilter", QT_TRANSLATE_NOOP("MzExpConsts", "Microsoft Excel files (*.xls)|*.xls")},
    {"SMSWordFilter", QT_TRANSLATE_NOOP("MzExpConsts", "Microsoft Word files (*.doc)|*.doc")},
    {"SRTFFilter", QT_TRANSLATE_NOOP("MzExpConsts", "RTF files (*.rtf)|*.rtf")},
    {"SHTMLFilter", QT_TRANSLATE_NOOP("MzExpConsts", "HTML files (*.html, *.htm)|*.html;*.htm")},
    {"STextFilter", QT_TRANSLATE_NOOP("MzExpConsts", "Text files (*.txt)|*.txt")},
    {"SXMLFilter", QT_TRANSLATE_NOOP("MzExpConsts", "XML files (*.xml)|*.xml")},
    {"SDBFFilter", QT_TRANSLATE_NOOP("MzExpConsts", "DBF files (*.dbf)|*.dbf")},
    {"SCSVFilter", QT_TRANSLATE_NOOP("MzExpConsts", "CSV files (*.csv)|*.csv")},
    {"SDIFFFilter", QT_TRANSLATE_NOOP("MzExpConsts", "DIF files (*.dif)|*.dif")},
    {"SSYLKFilter", QT_TRANSLATE_NOOP("MzExpConsts", "SYLK files (*.slk)|*.slk")},
    {"SLaTeXFilter", QT_TRANSLATE_NOOP("MzExpConsts", "LaTeX files (*.tex)|*.tex")},
    {"SSQLFilter", QT_TRANSLATE_NOOP("MzExpConsts", "SQL files (*.sql)|*.sql")},
    {"SDefCaption", QT_TRANSLATE_NOOP("MzExpConsts", "Export data")},
    {"SDefExportCaption", QT_TRANSLATE_NOOP("MzExpConsts", "Exporting data...")},
    {"SStartExportCaption", QT_TRANSLATE_NOOP("MzExpConsts", "&Start Export")},
    {"SCloseCaption", QT_TRANSLATE_NOOP("MzExpConsts", "Close")},
    {"SCancelCaption", QT_TRANSLATE_NOOP("MzExpConsts", "Cancel")},
    {"SAbortExport", QT_TRANSLATE_NOOP("MzExpConsts", "Abort export?")},
    {"SRecordsExported", QT_TRANSLATE_NOOP("MzExpConsts", "%d record(s) are exported!")},
    {"SNewFormatValue", QT_TRANSLATE_NOOP("MzExpConsts", "New format value")},
    {"SEnterValue", QT_TRANSLATE_NOOP("MzExpConsts", "Enter Value:")},
    {"SInvalidValue", QT_TRANSLATE_NOOP("MzExpConsts", "%s is not a valid integer value")},
    {"SSampleText", QT_TRANSLATE_NOOP("MzExpConsts", "AaBbCc XxYyZz")},
    {"SField", QT_TRANSLATE_NOOP("MzExpConsts", "Field")},
    {"SColCaption", QT_TRANSLATE_NOOP("MzExpConsts", "Column's caption")},
    {"SXLSX", QT_TRANSLATE_NOOP("MzExpConsts", "MS Excel (xlsx)")},
    {"SJSON", QT_TRANSLATE_NOOP("MzExpConsts", "JSON")},
    {"SMarkdown", QT_TRANSLATE_NOOP("MzExpConsts", "Markdown")},
    {"SXLSXFilter", QT_TRANSLATE_NOOP("MzExpConsts", "Microsoft Excel workbooks (*.xlsx)|*.xlsx")},
    {"SJSONFilter", QT_TRANSLATE_NOOP("MzExpConsts", "JSON files (*.json)|*.json")},
    {"SMarkdownFilter", QT_TRANSLATE_NOOP("MzExpConsts", "Markdown files (*.md, *.markdown)|*.md;*.markdown")},
};

// There is no range check: Id must be a real enumerator, since any other value would read outside
// the table.
const TEntry& EntryOf(TExpString Id) { return Table[static_cast<int>(Id)]; }

// The classic thirteen items (their twelve filters, the clipboard has none) come first in
// the table; the kinds after the clipboard have their own block at its end.
constexpr int ClassicKindCount = static_cast<int>(TExpString::SClipboard) - static_cast<int>(TExpString::SMSExcel) + 1;
// Counts from the first to the last filter, both included, which gives 12. It is one less than
// ClassicKindCount, and ExpKindFilter uses this difference to recognise the clipboard.
constexpr int ClassicFilterCount =
    static_cast<int>(TExpString::SSQLFilter) - static_cast<int>(TExpString::SMSExcelFilter) + 1;
// Gives 3, for the xlsx, JSON and Markdown kinds. An entry added between the two ends of a run
// changes its count automatically.
constexpr int NewerKindCount = static_cast<int>(TExpString::SMarkdown) - static_cast<int>(TExpString::SXLSX) + 1;

}  // namespace

// The lookup succeeds only if ExpStringContext equals the context given to QT_TRANSLATE_NOOP in
// the table. Without a matching translation Qt returns the source text. The result is UTF-8.
std::string ExpString(TExpString Id) {
    return QCoreApplication::translate(ExpStringContext, EntryOf(Id).Text).toStdString();
}

// The untranslated text, whatever the current language; the pointer stays valid and belongs to the
// table.
const char* ExpStringSource(TExpString Id) { return EntryOf(Id).Text; }

const char* ExpStringName(TExpString Id) { return EntryOf(Id).Name; }

// Maps a TAllowedExport ordinal, 0 to 15, to the kind's displayed name; any other number gives an
// empty string.
std::string ExpKindItemText(int AllowedExport) {
    if (AllowedExport < 0 || AllowedExport >= ClassicKindCount + NewerKindCount) return {};
    if (AllowedExport < ClassicKindCount)
        return ExpString(static_cast<TExpString>(static_cast<int>(TExpString::SMSExcel) + AllowedExport));
    // The newer kinds count from the start of their own block: aeJSON is 14, and 14 - 13 = 1 leads
    // to the entry after SXLSX, which is SJSON.
    return ExpString(static_cast<TExpString>(static_cast<int>(TExpString::SXLSX) + AllowedExport - ClassicKindCount));
}

// Returns the filter in the "description|pattern" form that TFileDialogRequest takes, with several
// patterns joined by ";" as for HTML. It is empty for the clipboard and for an ordinal out of
// range.
std::string ExpKindFilter(int AllowedExport) {
    if (AllowedExport < 0 || AllowedExport >= ClassicKindCount + NewerKindCount) return {};
    if (AllowedExport < ClassicFilterCount)
        return ExpString(static_cast<TExpString>(static_cast<int>(TExpString::SMSExcelFilter) + AllowedExport));
    // This check must come before the last return: the clipboard's ordinal 12 would give
    // SXLSXFilter - 1 there, which is the Markdown kind's name and not a filter.
    if (AllowedExport < ClassicKindCount) return {};  // the clipboard
    // From ordinal 13 on, the offset starts again at 0, so aeMarkdown, 15, takes the third filter
    // of the newer block.
    return ExpString(
        static_cast<TExpString>(static_cast<int>(TExpString::SXLSXFilter) + AllowedExport - ClassicKindCount));
}

}  // namespace mz
