// The types that the export dialog component and its form share: the kinds and pages
// the dialog offers, the groups of an options file, and the dialog's events.
#pragma once

#include <functional>
#include <string>

#include "mzexport/core/export.h"
#include "mzexport/html/htmlexport.h"
#include "mzexport/platform/components/sets.h"
#include "mzexport/rtf/rtfexport.h"

namespace mz {

// The export kinds the dialog offers; the ordinal identifies a kind everywhere in the
// dialog (the kinds list, "ExportType" in the options file). The workbook, JSON and
// Markdown kinds follow the classic thirteen and fill the 16-bit set.
enum class TAllowedExport {
    aeExcel,
    aeWord,
    aeRTF,
    aeHTML,
    aeText,
    aeXML,
    aeDBF,
    aeCSV,
    aeDIFF,
    aeSylk,
    aeLaTeX,
    aeSQL,
    aeClipboard,
    aeXLSX,
    aeJSON,
    aeMarkdown
};
inline constexpr int AllowedExportCount = 16;
using TAllowedExports = TSet<TAllowedExport>;
// The dialog's default: the classic thirteen (aeExcel .. aeClipboard).
inline constexpr TAllowedExports AllAllowedExports = TAllowedExports::FromBits(0x1FFF);
// Every kind the dialog can offer, the three newer ones included.
inline constexpr TAllowedExports EveryAllowedExport = TAllowedExports::FromBits(0xFFFF);

// The shared pages the form may show.
enum class TCommonOption { coFields, coFormats, coColons, coCaptions };
using TCommonOptions = TSet<TCommonOption>;
inline constexpr TCommonOptions AllCommonOptions = TCommonOptions::FromBits(0xF);

// The groups of settings an options file holds.
enum class TSaveOption { soExportType, soFileName, soOpenAfterExport, soFormats, soFields };
using TSaveOptions = TSet<TSaveOption>;

// The dialog's events; Sender is the form's embedded exporter that runs or is prepared.
using TMzExportEvent = std::function<void(TMzExport* Sender)>;
using TMzRecordExportedEvent = std::function<void(TMzExport* Sender, int RecNo)>;
using TMzGetExportTextEvent = std::function<void(TMzExport* Sender, TField* Field, std::string& Text)>;
using TMzGetHTMLCellParamsEvent =
    std::function<void(TMzHTMLExport* Sender, TField* Field, TAlign& Align, TFont* AFont, TColor& Background)>;
using TMzGetRTFCellParamsEvent =
    std::function<void(TMzRTFExport* Sender, TField* Field, TRTFAlign& Align, TFont* AFont, TColor& Background)>;
using TMzGetExportColonEvent = std::function<void(TMzExport* Sender, TStrings* Colon)>;

// The message of Execute when AllowedExports is empty.
inline constexpr const char* SNoAllowedExports = "AllowedExports is empty: the export dialog has no kind to offer";

}  // namespace mz
