#include "mzexport/excel/xlsxexport.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include <fcntl.h>
#include <unistd.h>

#include "mzexport/core/exportkinds.h"
#include "mzexport/excel/excelformats.h"
#include "mzexport/excel/xlsxcells.h"
#include "mzexport/platform/components/strings.h"
#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/files/streams.h"
#include "mzexport/platform/formatting/conversions.h"
#include "mzexport/platform/formatting/integers.h"
#include "mzexport/platform/formatting/iso8601.h"
#include "mzexport/platform/formatting/strutils.h"
#include "mzexport/platform/formatting/utf8.h"

namespace mz {

namespace {

// Integers up to 15 digits are numbers; a double holds them exactly and the spreadsheet
// shows all their digits. Larger ones are written as their digits in a text cell.
constexpr std::int64_t MaxExactInteger = 999'999'999'999'999;

// The widest column, in characters.
constexpr double MaxWidth = 255;

// Days since 1899-12-30 as the spreadsheet's serial: the same from 1900-03-01 on; before
// it the spreadsheet counts a 29 February 1900 that never was, one day more. False for a
// date before 1900-01-01, which it cannot hold.
bool SpreadsheetSerial(TDateTime Value, bool TimeOnly, double& Serial) {
    if (TimeOnly && Value >= 0 && Value < 1) {
        Serial = Value;
        return true;
    }
    if (Value >= 61)
        Serial = Value;
    else if (Value >= 2)
        Serial = Value - 1;
    else
        return false;
    return true;
}

void SetFont(lxw_format* Format, const TFont& Font) {
    format_set_font_name(Format, Font.Name().c_str());
    format_set_font_size(Format, std::clamp(Font.Size(), 1, 409));
    if (Font.Style().Contains(TFontStyle::fsBold)) format_set_bold(Format);
    if (Font.Style().Contains(TFontStyle::fsItalic)) format_set_italic(Format);
    if (Font.Style().Contains(TFontStyle::fsUnderline)) format_set_underline(Format, LXW_UNDERLINE_SINGLE);
    if (Font.Style().Contains(TFontStyle::fsStrikeOut)) format_set_font_strikeout(Format);
    // A colour as red, green, blue; system colours (negative) keep the reader's default.
    const TColor c = Font.Color();
    if (c >= 0)
        format_set_font_color(Format, static_cast<lxw_color_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
}

// A page header or footer with its section made explicit: a text before any "&L", "&C"
// or "&R" is centred, and "&C" in front says so to readers that want a section code.
std::string PageText(const std::string& Text) {
    const bool sectioned = Text.size() >= 2 && Text[0] == '&' && std::strchr("LCRlcr", Text[1]) != nullptr;
    if (sectioned || Utf8Length(Text) + 2 > 255) return Text;
    return "&C" + Text;
}

bool IsDateKind(TFieldType T) {
    return T == TFieldType::ftDate || T == TFieldType::ftTime || T == TFieldType::ftDateTime;
}

// Closes the workbook, which writes the whole package into the scratch file. libxlsxwriter
// formats the creation time with the C library's gmtime, whose one result buffer the
// process shares: two workbooks closing at the same time on two threads could each write
// the other's time. Closes therefore take turns; writing the cells does not.
lxw_error CloseWorkbook(lxw_workbook* Workbook) {
    static std::mutex closing;
    const std::lock_guard lock(closing);
    const TCNumbers numbers;
    return workbook_close(Workbook);
}

}  // namespace

TMzXLSXExport::TMzXLSXExport(TComponent* AOwner)
    : TMzExport(AOwner),
      FExcelOptions(std::make_unique<TExcelOptions>()),
      FColumnsWidth(std::make_unique<TStringList>()) {}

TMzXLSXExport::~TMzXLSXExport() { ReleaseOutput(); }

void TMzXLSXExport::Check(int Error, const std::string& What) {
    if (Error == LXW_NO_ERROR) return;
    throw Exception("Cannot write the workbook \"" + FileName() + "\": " + What + ": " +
                    lxw_strerror(static_cast<lxw_error>(Error)));
}

void TMzXLSXExport::PrepareExport() {
    TDataSet* ds = Dataset();
    const auto& exported = RunFields();
    if (static_cast<std::int64_t>(exported.size()) > MaxColumns)
        throw Exception("Too many columns for an .xlsx worksheet: " + std::to_string(exported.size()) +
                        " exported fields, at most " + std::to_string(MaxColumns));
    // Rows: the header lines, the caption row, the records still ahead, the footer lines.
    std::int64_t rows = Header()->Count() + (ColHeaders() ? 1 : 0) + Footer()->Count();
    const std::int64_t records = ds->RecordCount();
    if (records > 0 && !ds->Eof()) rows += records - std::max(ds->RecNo(), 1) + 1;
    if (rows > MaxRows)
        throw Exception("Too many rows for an .xlsx worksheet: " + std::to_string(rows) + " rows, at most " +
                        std::to_string(MaxRows));
    for (const std::string* text : {&FExcelOptions->PageHeader(), &FExcelOptions->PageFooter()})
        if (Utf8Length(*text) > 255)
            throw Exception("The page " + std::string(text == &FExcelOptions->PageHeader() ? "header" : "footer") +
                            " of an .xlsx worksheet holds at most 255 characters, not " +
                            std::to_string(Utf8Length(*text)));

    const TFormatSettings& fs = FormatSettings();
    const TMzFormats& fm = *Formats();
    FColumns.clear();
    std::string name, value;
    for (TField* f : exported) {
        TColumn c{f, TCellKind::ckText, {}, nullptr, 0};
        switch (f->DataType()) {
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
            case TFieldType::ftWord:
            case TFieldType::ftAutoInc:
            case TFieldType::ftLargeint:
                c.Kind = TCellKind::ckInteger;
                c.Format = ExcelNumberFormat(fm.IntegerFormat());
                break;
            case TFieldType::ftFloat:
            case TFieldType::ftBCD:
                c.Kind = TCellKind::ckFloat;
                c.Format = ExcelNumberFormat(fm.FloatFormat());
                break;
            case TFieldType::ftCurrency:
                c.Kind = TCellKind::ckCurrency;
                c.Format = ExcelNumberFormat(fm.CurrencyFormat());
                break;
            case TFieldType::ftDate:
                c.Kind = TCellKind::ckDate;
                c.Format = ExcelDateTimeFormat(fm.DateFormat(), fs);
                break;
            case TFieldType::ftTime:
                c.Kind = TCellKind::ckTime;
                c.Format = ExcelDateTimeFormat(fm.TimeFormat(), fs);
                break;
            case TFieldType::ftDateTime:
                c.Kind = TCellKind::ckDateTime;
                c.Format = ExcelDateTimeFormat(fm.DateTimeFormat(), fs);
                break;
            case TFieldType::ftBoolean:
                c.Kind = TCellKind::ckBoolean;
                break;
            default:
                break;
        }
        if (const std::string* pattern = UserFormatFor(f))
            c.Format = IsDateKind(f->DataType()) ? ExcelDateTimeFormat(*pattern, fs) : ExcelNumberFormat(*pattern);

        // Widths as the Excel export has them: a string field its size, any other field
        // 12 characters or its caption's length; then ColumnsWidth.
        const auto caption = static_cast<double>(Utf8Length(FieldCaptions()[f->Index()]));
        c.Width = dynamic_cast<const TStringField*>(f) ? std::max(f->Size(), 0) : std::max(12.0, caption);
        for (const auto& line : *FColumnsWidth) {
            std::int32_t w;
            if (SplitNameValue(line, name, value) && SameNameAscii(name, f->DisplayName()) && TryStrToInt(value, w) &&
                w >= 0)
                c.Width = w;
        }
        c.Width = std::min(c.Width, MaxWidth);
        FColumns.push_back(std::move(c));
    }
}

void TMzXLSXExport::OpenOutput() {
    // The output file is created first, so that a destination that cannot be written
    // fails before any record is read.
    FOutput = std::make_unique<TFileStream>(FileName(), TFileMode::fmCreate);
    FScratchDir = std::filesystem::temp_directory_path().string();
    std::string scratch = FScratchDir + "/mzexport-XXXXXX.xlsx";
    const int fd = ::mkstemps(scratch.data(), 5);
    if (fd < 0) {
        const int e = errno;
        throw EFCreateError(SystemErrorMessage("Cannot create the scratch file of the workbook", scratch, e), scratch,
                            e);
    }
    ::close(fd);
    FScratch = scratch;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = FScratchDir.data();
    FWorkbook = workbook_new_opt(FScratch.c_str(), &options);
    if (!FWorkbook) throw Exception("Cannot create the workbook \"" + FileName() + "\": out of memory");
    // A fixed creation time makes the file reproducible: Clock, or else the
    // SOURCE_DATE_EPOCH of reproducible builds (seconds since 1970-01-01).
    std::int64_t epoch = 0;
    const char* sourceDate = std::getenv("SOURCE_DATE_EPOCH");
    if (Clock || (sourceDate && TryStrToInt64(sourceDate, epoch) && epoch >= 0)) {
        lxw_doc_properties properties{};
        // Days since 1899-12-30 as seconds since 1970-01-01.
        properties.created = Clock ? static_cast<std::time_t>(std::llround((Clock() - 25569.0) * 86400.0))
                                   : static_cast<std::time_t>(epoch);
        Check(workbook_set_properties(FWorkbook, &properties), "the document properties");
    }
    FSheet = workbook_add_worksheet(FWorkbook, nullptr);
    if (!FSheet) throw Exception("Cannot create the worksheet of \"" + FileName() + "\"");

    const TExcelOptions& o = *FExcelOptions;
    FTextStyle = workbook_add_format(FWorkbook);
    SetFont(FTextStyle, *o.DefaultFont());
    // Equal formats are made once: the library caches the index of a format only for
    // the first of equal ones and looks every other up, cell by cell, by hashing all
    // its properties.
    if (*o.RowHeaderFont() == *o.DefaultFont()) {
        FCaptionStyle = FTextStyle;
    } else {
        FCaptionStyle = workbook_add_format(FWorkbook);
        SetFont(FCaptionStyle, *o.RowHeaderFont());
    }
    std::unordered_map<std::string, lxw_format*> styles;
    for (TColumn& c : FColumns) {
        if (c.Format.empty()) {
            c.Style = FTextStyle;
            continue;
        }
        lxw_format*& style = styles[c.Format];
        if (!style) {
            style = workbook_add_format(FWorkbook);
            SetFont(style, *o.DefaultFont());
            format_set_num_format(style, c.Format.c_str());
        }
        c.Style = style;
    }
    if (!o.PageHeader().empty())
        Check(worksheet_set_header(FSheet, PageText(o.PageHeader()).c_str()), "the page header");
    if (!o.PageFooter().empty())
        Check(worksheet_set_footer(FSheet, PageText(o.PageFooter()).c_str()), "the page footer");
    FCells = std::make_unique<TXLSXCellQueue>(FSheet);
}

void TMzXLSXExport::Queued(int Error, std::uint32_t Row, std::uint16_t Col) {
    if (Error != LXW_NO_ERROR) Check(Error, "row " + std::to_string(Row + 1) + ", column " + std::to_string(Col + 1));
}

// Before the worksheet is called directly: every queued cell written.
void TMzXLSXExport::FlushCells() {
    if (!FCells) return;
    const TXLSXCellQueue::TFailure f = FCells->Flush();
    Queued(f.Error, f.Row, f.Col);
}

void TMzXLSXExport::WriteText(std::uint16_t Col, const std::string& Text, lxw_format* Style) {
    // The library takes valid UTF-8 without NUL: other bytes become U+FFFD.
    const std::string* text = &Text;
    if (std::any_of(Text.begin(), Text.end(), [](char c) { return c == '\0' || (c & 0x80); })) {
        FValid.clear();
        AppendValidUtf8(FValid, Text);
        for (std::size_t p; (p = FValid.find('\0')) != std::string::npos;) FValid.replace(p, 1, Utf8ReplacementChar);
        text = &FValid;
    }
    if (text->empty()) return;
    // The library's limit, tested here so that the error comes with the record that has it.
    if (text->size() > MaxCellText && Utf8Length(*text) > MaxCellText)
        throw Exception("A text of " + std::to_string(Utf8Length(*text)) + " characters in row " +
                        std::to_string(FRow + 1) + ", column " + std::to_string(Col + 1) +
                        " does not fit an .xlsx cell, which holds at most " + std::to_string(MaxCellText));
    const TXLSXCellQueue::TFailure f = FCells->String(FRow, Col, *text, Style);
    Queued(f.Error, f.Row, f.Col);
}

void TMzXLSXExport::WriteCell(const TColumn& C, std::uint16_t Col) {
    TField* f = C.Field;
    const TMzFormats& fm = *Formats();
    const bool null = f->IsNull();
    const bool textEvent = ExportTextCanChange();
    FText.clear();
    if (!null && (C.Kind == TCellKind::ckText || textEvent)) {
        if (C.Kind == TCellKind::ckBoolean)
            FText = f->AsBoolean() ? fm.BooleanTrue() : fm.BooleanFalse();
        else
            f->AppendAsString(FText);
    }
    // A value is written as the field holds it unless the event changed its text.
    bool ownValue = true;
    if (textEvent) {
        FBefore = FText;
        GetExportText(f, FText);
        ownValue = FText == FBefore;
    }
    if (null && ownValue) return;  // an empty cell
    const auto number = [&](double Value) {
        const TXLSXCellQueue::TFailure f = FCells->Number(FRow, Col, Value, C.Style);
        Queued(f.Error, f.Row, f.Col);
    };
    const TFormatSettings& fs = FormatSettings();
    switch (C.Kind) {
        case TCellKind::ckText:
            break;
        case TCellKind::ckInteger: {
            const std::int64_t v = ownValue ? f->AsLargeInt() : StrToInt64(Trim(FText));
            if (v >= -MaxExactInteger && v <= MaxExactInteger) {
                number(static_cast<double>(v));
                return;
            }
            FText = std::to_string(v);
            break;
        }
        case TCellKind::ckFloat:
        case TCellKind::ckCurrency: {
            const double v = ownValue ? f->AsFloat() : StrToFloat(Trim(FText), fs);
            if (std::isfinite(v)) {
                number(v);
                return;
            }
            // No spreadsheet number for NaN and the infinities.
            FText = std::isnan(v) ? "NaN" : v < 0 ? "-Infinity" : "Infinity";
            break;
        }
        case TCellKind::ckDate:
        case TCellKind::ckTime:
        case TCellKind::ckDateTime: {
            TDateTime v;
            if (ownValue)
                v = f->AsDateTime();
            else if (C.Kind == TCellKind::ckDate)
                v = StrToDate(FText, fs);
            else if (C.Kind == TCellKind::ckTime)
                v = StrToTime(FText, fs);
            else
                v = StrToDateTime(FText, fs);
            double serial;
            if (SpreadsheetSerial(v, C.Kind == TCellKind::ckTime, serial)) {
                number(serial);
                return;
            }
            // Before 1900 the spreadsheet has no dates: the ISO 8601 text.
            FText.clear();
            if (C.Kind == TCellKind::ckDate)
                AppendISODate(FText, v);
            else if (C.Kind == TCellKind::ckTime)
                AppendISOTime(FText, v);
            else
                AppendISODateTime(FText, v);
            break;
        }
        case TCellKind::ckBoolean: {
            int v = -1;
            if (ownValue)
                v = f->AsBoolean() ? 1 : 0;
            else if (FText == fm.BooleanTrue())
                v = 1;
            else if (FText == fm.BooleanFalse())
                v = 0;
            if (v >= 0) {
                const TXLSXCellQueue::TFailure f = FCells->Boolean(FRow, Col, v != 0, C.Style);
                Queued(f.Error, f.Row, f.Col);
                return;
            }
            break;
        }
    }
    WriteText(Col, FText, C.Style);
}

void TMzXLSXExport::WritePreamble() {
    FRow = 0;
    FCaptionRow = -1;
    for (const auto& line : *Header()) {
        WriteText(0, line, FTextStyle);
        ++FRow;
    }
    if (ColHeaders()) {
        FCaptionRow = FRow;
        std::uint16_t col = 0;
        for (const TColumn& c : FColumns) WriteText(col++, FieldCaptions()[c.Field->Index()], FCaptionStyle);
        // The caption row stays in view.
        FlushCells();
        worksheet_freeze_panes(FSheet, FRow + 1, 0);
        ++FRow;
    }
}

void TMzXLSXExport::ExportRecord(std::size_t) {
    if (FRow >= MaxRows)
        throw Exception("Too many rows for an .xlsx worksheet: row " + std::to_string(FRow + 1) +
                        " does not fit, at most " + std::to_string(MaxRows) + " rows");
    for (std::size_t i = 0; i < FColumns.size(); ++i) WriteCell(FColumns[i], static_cast<std::uint16_t>(i));
    ++FRow;
}

// Column widths and the autofilter over the caption row and the data rows written.
void TMzXLSXExport::FinishSheet() {
    FlushCells();
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        Check(worksheet_set_column(FSheet, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i), FColumns[i].Width,
                                   nullptr),
              "the column widths");
    if (FCaptionRow >= 0 && !FColumns.empty())
        Check(worksheet_autofilter(FSheet, static_cast<lxw_row_t>(FCaptionRow), 0, FRow - 1,
                                   static_cast<lxw_col_t>(FColumns.size() - 1)),
              "the autofilter");
}

void TMzXLSXExport::WriteClosing() {
    FinishSheet();
    for (const auto& line : *Footer()) {
        if (FRow >= MaxRows)
            throw Exception("Too many rows for an .xlsx worksheet: footer line " + std::to_string(FRow + 1) +
                            " does not fit, at most " + std::to_string(MaxRows) + " rows");
        WriteText(0, line, FTextStyle);
        ++FRow;
    }
}

// A stopped export closes a workbook with the rows written (no footer lines).
void TMzXLSXExport::Abort() {
    if (FWorkbook) FinishSheet();
    TMzExport::Abort();
}

void TMzXLSXExport::CloseOutput() {
    FlushCells();
    FCells.reset();
    lxw_workbook* wb = FWorkbook;
    FWorkbook = nullptr;
    FSheet = nullptr;
    // Closing writes the scratch file and frees the workbook, also when writing fails.
    errno = 0;
    const lxw_error error = CloseWorkbook(wb);
    if (error != LXW_NO_ERROR) {
        const int e = errno;
        throw EWriteError("Cannot write the workbook \"" + FileName() + "\": " + lxw_strerror(error) +
                              (e != 0 ? std::string(" (") + std::strerror(e) + ")" : std::string()),
                          FileName(), e);
    }
    CopyToOutput();
    RemoveScratch();
}

void TMzXLSXExport::CopyToOutput() {
    const int in = ::open(FScratch.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        const int e = errno;
        throw EFOpenError(SystemErrorMessage("Cannot open the scratch file of the workbook", FScratch, e), FScratch, e);
    }
    struct CloseIn {
        int Fd;
        ~CloseIn() { ::close(Fd); }
    } closeIn{in};
    std::vector<char> buffer(4096);  // the output file buffers the writes
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            throw EReadError(SystemErrorMessage("Cannot read the scratch file of the workbook", FScratch, e), FScratch,
                             e);
        }
        if (n == 0) break;
        FOutput->WriteBuffer(buffer.data(), n);
    }
    FOutput->Close();
    FOutput.reset();
}

void TMzXLSXExport::RemoveScratch() noexcept {
    if (FScratch.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(FScratch, ignored);
    FScratch.clear();
}

// After a failure the workbook is closed into its scratch file, which releases every file
// the library holds, and dropped; the output file is closed as it is.
void TMzXLSXExport::ReleaseOutput() noexcept {
    FCells.reset();  // ends its thread first: the library is called from here alone
    if (FWorkbook) {
        lxw_workbook* wb = FWorkbook;
        FWorkbook = nullptr;
        FSheet = nullptr;
        CloseWorkbook(wb);
    }
    RemoveScratch();
    FOutput.reset();
}

bool TMzXLSXExport::Execute() { return RunExport(); }

const TPropertyTable& TMzXLSXExport::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        using X = TMzXLSXExport;
        TPropertyBuilder<X>(t)
            .Object("ExcelOptions", "TExcelOptions", [](X& x) -> TPersistent* { return x.ExcelOptions(); })
            .Strings("ColumnsWidth", [](X& x) { return x.ColumnsWidth(); });
        AddSharedProperties(
            t, {"FileName", "Dataset", "UserFormats", "Formats", "Captions", "ShowFile", "ColHeaders", "Header",
                "Footer", "OnRecordExported", "OnBeginExport", "OnEndExport", "OnStopExport", "OnGetExportText"});
        return t;
    }();
    return table;
}

namespace {

// The library writes the workbook as a zip archive at the end: no standard output.
const TExportKindRegistration RegisterXlsx{ExportKindOf<TMzXLSXExport>({
    .Name = "xlsx",
    .Description = "Excel workbook (Office Open XML)",
    .Extension = ".xlsx",
    .ClassName = "TMzXLSXExport",
    .AllowedExport = 13,
    .ItemText = "MS Excel (xlsx)",
    .Filter = "Microsoft Excel workbooks (*.xlsx)|*.xlsx",
    .CanStream = false,
    .Documentation = "docs/xlsx.md",
})};

}  // namespace

}  // namespace mz
