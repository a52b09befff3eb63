// The dialog's run-time texts (module MzExpConsts): one translatable table. The English
// texts are the source texts of Qt's translation machinery in the context "MzExpConsts"
// (lupdate collects them from expconsts.cpp); ExpString returns the text in the
// application's language, as UTF-8.
#pragma once

#include <string>

namespace mz {

enum class TExpString {
    // The items of the kinds list, in TAllowedExport order.
    SMSExcel,
    SMSWord,
    SRTF,
    SHTML,
    SText,
    SXML,
    SDBF,
    SCSV,
    SDIFF,
    SSYLK,
    SLaTeX,
    SSQL,
    SClipboard,
    // The filters of the destination save dialog ("description|pattern"), same order
    // (the clipboard has none).
    SMSExcelFilter,
    SMSWordFilter,
    SRTFFilter,
    SHTMLFilter,
    STextFilter,
    SXMLFilter,
    SDBFFilter,
    SCSVFilter,
    SDIFFFilter,
    SSYLKFilter,
    SLaTeXFilter,
    SSQLFilter,
    // The defaults of the dialog's texts.
    SDefCaption,
    SDefExportCaption,
    SStartExportCaption,
    SCloseCaption,
    SCancelCaption,
    SAbortExport,
    SRecordsExported,
    SNewFormatValue,
    SEnterValue,
    SInvalidValue,
    SSampleText,
    SField,
    SColCaption,
    // The item texts and filters of the kinds after the clipboard (aeXLSX .. aeMarkdown).
    SXLSX,
    SJSON,
    SMarkdown,
    SXLSXFilter,
    SJSONFilter,
    SMarkdownFilter,
};
inline constexpr int ExpStringCount = static_cast<int>(TExpString::SMarkdownFilter) + 1;

// The translation context of the table.
inline constexpr const char* ExpStringContext = "MzExpConsts";

// The text in the application's language (the English text when no translation is
// installed).
std::string ExpString(TExpString Id);
// The English source text.
const char* ExpStringSource(TExpString Id);
// The resource string's name ("SMSExcel").
const char* ExpStringName(TExpString Id);

// The item text of an export kind by its TAllowedExport ordinal (0 .. 15).
std::string ExpKindItemText(int AllowedExport);
// The save-dialog filter of an export kind by its ordinal; empty for the clipboard.
std::string ExpKindFilter(int AllowedExport);

}  // namespace mz
