/*
 * Turns the records of a data set into one BIFF2 worksheet, written strictly front to back through
 * FWriter, which buffers for FFile. PrepareExport works out everything that later records refer to
 * by number (code page, FORMAT texts, XF indexes, column widths) and refuses exports that exceed
 * the format's limits. WritePreamble emits those tables, the header lines and the captions,
 * ExportRecord adds a row per record, and WriteClosing adds the footer lines, the widths and the
 * EOF record. Cells name their format only by XF index, so PrepareExport, WriteStart and WriteRow
 * must agree on one numbering. With u user XFs it is: 0 plain, 1 caption, 2 to u+1 user formats,
 * u+2 to u+7 standard formats, u+8 coloured caption.
 */
#include "mzexport/excel/excelexport.h"

#include <algorithm>
#include <array>

#include "mzexport/core/exportkinds.h"
#include "mzexport/excel/biffwriter.h"
#include "mzexport/excel/excelformats.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/files/streams.h"
#include "mzexport/platform/formatting/calendar.h"
#include "mzexport/platform/formatting/codepage.h"
#include "mzexport/platform/formatting/conversions.h"
#include "mzexport/platform/formatting/integers.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

namespace {

// Ties a palette colour to its TColor value and to the word that stands for it inside the brackets
// of a number format, as in [Red].
struct TColorEntry {
    TExcelColor Excel;
    TColor Color;
    const char* Name;
};
// TColor keeps red in the lowest byte, so red is 0x0000FF and blue is 0xFF0000. eclDefault has no
// entry, which is why the lookups below need a fallback result.
constexpr std::array<TColorEntry, 8> ExcelColors = {{
    {TExcelColor::eclBlack, 0x000000, "Black"},
    {TExcelColor::eclRed, 0x0000FF, "Red"},
    {TExcelColor::eclGreen, 0x008000, "Green"},
    {TExcelColor::eclBlue, 0xFF0000, "Blue"},
    {TExcelColor::eclYellow, 0x00FFFF, "Yellow"},
    {TExcelColor::eclCyan, 0xFFFF00, "Cyan"},
    {TExcelColor::eclMagenta, 0xFF00FF, "Magenta"},
    {TExcelColor::eclWhite, 0xFFFFFF, "White"},
}};

// Supplies the word for the bracketed colour of the caption format. PrepareExport asks only when
// the colour is not eclDefault, so the empty result does not reach a format text.
const char* ExcelColorName(TExcelColor Color) {
    for (const auto& e : ExcelColors)
        if (e.Excel == Color) return e.Name;
    return "";
}

// A 10-point font gives 200, and a size of 0 or less is raised to 1 point, giving 20. The largest
// result, 409 * 20 = 8180, fits the 16-bit field.
std::uint16_t FontHeight(const TFont& Font) {
    // Spreadsheets take fonts of 1 to 409 points; the record holds twentieths of a point.
    return static_cast<std::uint16_t>(std::clamp(Font.Size(), 1, 409) * 20);
}

std::uint16_t FontFlags(const TFont& Font) {
    std::uint16_t f = 0;
    if (Font.Style().Contains(TFontStyle::fsBold)) f |= biff::FontBold;
    if (Font.Style().Contains(TFontStyle::fsItalic)) f |= biff::FontItalic;
    if (Font.Style().Contains(TFontStyle::fsUnderline)) f |= biff::FontUnderline;
    if (Font.Style().Contains(TFontStyle::fsStrikeOut)) f |= biff::FontStrikeOut;
    return f;
}

// Cuts UTF-8 text to its first Count characters.
void CutCharacters(std::string& S, std::size_t Count) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < S.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so only first bytes are counted. The
        // cut falls on the first byte of character Count + 1: "aé€" with Count 2 is cut at byte 3,
        // after the two-byte é. Text with no more than Count characters is left as it is.
        if ((static_cast<unsigned char>(S[i]) & 0xC0) == 0x80) continue;
        if (chars == Count) {
            S.resize(i);
            return;
        }
        ++chars;
    }
}

bool IsDateKind(TFieldType T) {
    return T == TFieldType::ftDate || T == TFieldType::ftTime || T == TFieldType::ftDateTime;
}

// Widths are whole characters times 256; wider than 255 characters is the widest column.
int ClampWidth(std::int64_t Width) { return static_cast<int>(std::min<std::int64_t>(Width, biff::MaxWidth)); }

}  // namespace

TExcelColor ColorToExcelColor(TColor Color) {
    for (const auto& e : ExcelColors)
        if (e.Color == Color) return e.Excel;
    return TExcelColor::eclDefault;
}

TColor ExcelColorToColor(TExcelColor Color, TColor Default) {
    for (const auto& e : ExcelColors)
        if (e.Excel == Color) return e.Color;
    return Default;
}

// ---- TExcelOptions -------------------------------------------------------------------------

TExcelOptions::TExcelOptions() : FDefaultFont(std::make_unique<TFont>()), FRowHeaderFont(std::make_unique<TFont>()) {
    FDefaultFont->SetName("Arial");
    FDefaultFont->SetSize(10);
    FDefaultFont->SetStyle({});
    FRowHeaderFont->Assign(FDefaultFont.get());
    FRowHeaderFont->SetStyle({TFontStyle::fsBold});
}

// A font colour outside the eight palette values maps to eclDefault, and the captions then use XF
// 1 without a colour format. A null font changes nothing.
void TExcelOptions::SetRowHeaderFont(const TFont* Value) {
    if (!Value) return;
    FRowHeaderFont->Assign(Value);
    FRowHeaderFontColor = ColorToExcelColor(FRowHeaderFont->Color());
}

void TExcelOptions::SetRowHeaderFontColor(TExcelColor Value) {
    FRowHeaderFontColor = Value;
    FRowHeaderFont->SetColor(ExcelColorToColor(Value, FRowHeaderFont->Color()));
}

void TExcelOptions::Assign(const TPersistent* Source) {
    // A source of another class, a null source or the object itself leaves the options untouched.
    auto* o = dynamic_cast<const TExcelOptions*>(Source);
    if (!o || o == this) return;
    SetPageHeader(o->FPageHeader);
    SetPageFooter(o->FPageFooter);
    SetDefaultFont(o->FDefaultFont.get());
    // The caption colour is not copied on its own; SetRowHeaderFont derives it from the copied
    // font.
    SetRowHeaderFont(o->FRowHeaderFont.get());
}

const TPropertyTable& TExcelOptions::PublishedProperties() const {
    // Built once, on the first call, and shared by all instances. The fonts are registered with a
    // getter only, so they are edited in place and not replaced.
    static const TPropertyTable table = [] {
        TPropertyTable t;
        using O = TExcelOptions;
        TPropertyBuilder<O>(t)
            .String("PageHeader", &O::PageHeader, &O::SetPageHeader)
            .String("PageFooter", &O::PageFooter, &O::SetPageFooter)
            .Object("DefaultFont", "TFont", &O::DefaultFont)
            .Object("RowHeaderFont", "TFont", &O::RowHeaderFont)
            .Enum("RowHeaderFontColor", &O::RowHeaderFontColor, &O::SetRowHeaderFontColor, TExcelColor::eclDefault);
        return t;
    }();
    return table;
}

// ---- TMzExcelExport ------------------------------------------------------------------------

TMzExcelExport::TMzExcelExport(TComponent* AOwner)
    : TMzExport(AOwner),
      FExcelOptions(std::make_unique<TExcelOptions>()),
      FColumnsWidth(std::make_unique<TStringList>()) {}

TMzExcelExport::~TMzExcelExport() = default;

// Looks for "name=width" lines that match the field's display name, ignoring ASCII case, and
// returns Width when there is none. The search does not stop at a match, so the last valid line
// wins. "Name=20" gives 20 * 256 = 5120.
int TMzExcelExport::ApplyColumnsWidth(const TField* Field, int Width) const {
    std::string name, value;
    for (const auto& line : *FColumnsWidth) {
        if (!SplitNameValue(line, name, value) || !SameNameAscii(name, Field->DisplayName())) continue;
        std::int32_t w;
        // A width that is not a number, or a negative one, is no width.
        if (!TryStrToInt(value, w) || w < 0) continue;
        // Multiplied in 64 bits, because a large 32-bit width times 256 would overflow before
        // ClampWidth could cut it to 65280.
        Width = ClampWidth(std::int64_t{w} * 256);
    }
    return Width;
}

// Fills the tables of the run and checks the limits without touching FWriter or FFile. The format
// part must come before the field part, which reads FUserFormatOf to hand out the XFs.
void TMzExcelExport::PrepareExport() {
    // Fixed here for the whole run: the CODEPAGE record and the encoding of texts both use this
    // value, and they must match for readers to decode the file.
    FCodePage = TextCodePage();
    TDataSet* ds = Dataset();
    const auto& exported = RunFields();
    const bool colour = FExcelOptions->RowHeaderFontColor() != TExcelColor::eclDefault;

    if (static_cast<int>(exported.size()) > biff::MaxColumns)
        throw Exception("Too many columns for an Excel worksheet: " + std::to_string(exported.size()) +
                        " exported fields, at most " + std::to_string(biff::MaxColumns));

    // Number formats: "General", the user formats, the six standard formats, the colour.
    const TFormatSettings& fs = FormatSettings();
    FFormatTexts.clear();
    // Indexed by the field's position in the data set, not by its exported column; -1 means no
    // user format.
    FUserFormatOf.assign(static_cast<std::size_t>(ds->FieldCount()), -1);
    std::string name, pattern;
    for (const auto& line : *UserFormats()) {
        if (!SplitNameValue(line, name, pattern)) continue;
        TField* f = ds->FindField(name);
        if (!f) continue;
        FFormatTexts.push_back(IsDateKind(f->DataType()) ? ExcelDateTimeFormat(pattern, fs)
                                                         : ExcelNumberFormat(pattern));
        // The size after the push is the FORMAT index, because WriteStart writes "General" first
        // as index 0; the first user format is therefore 1. A second line for the same field
        // replaces the index, but the earlier text still occupies a FORMAT record.
        FUserFormatOf[static_cast<std::size_t>(f->Index())] = static_cast<int>(FFormatTexts.size());
    }
    FUserFormatCount = static_cast<int>(FFormatTexts.size());
    const TMzFormats& fm = *Formats();
    // The order of these six is fixed by WriteStart, which pairs them with XFs u+2 to u+7, and by
    // WriteRow, which picks those XFs by cell kind. Moving one here means changing WriteRow as
    // well.
    FFormatTexts.push_back(ExcelNumberFormat(fm.IntegerFormat()));
    FFormatTexts.push_back(ExcelNumberFormat(fm.FloatFormat()));
    FFormatTexts.push_back(ExcelDateTimeFormat(fm.DateFormat(), fs));
    FFormatTexts.push_back(ExcelDateTimeFormat(fm.TimeFormat(), fs));
    FFormatTexts.push_back(ExcelDateTimeFormat(fm.DateTimeFormat(), fs));
    FFormatTexts.push_back(ExcelNumberFormat(fm.CurrencyFormat()));
    // Comes last so that its index, k+7, does not shift the standard formats. Red gives
    // "[Red]General".
    if (colour)
        FFormatTexts.push_back(std::string("[") + ExcelColorName(FExcelOptions->RowHeaderFontColor()) + "]General");
    // Counts "General" too. With six standard formats that leaves room for 64 - 7 = 57 user
    // formats, or 56 when the captions have a colour.
    const int formats = 1 + static_cast<int>(FFormatTexts.size());
    if (formats > biff::MaxFormats)
        throw Exception("Too many number formats for an Excel worksheet: " + std::to_string(FUserFormatCount) +
                        " user formats, at most " + std::to_string(biff::MaxFormats - 7 - (colour ? 1 : 0)));

    // The exported fields: cell kind, own XF, widths.
    FColumns.clear();
    FUserXFCount = 0;
    for (TField* f : exported) {
        TColumn c{f, TCellKind::ckText, -1, 0, 0, dynamic_cast<const TBooleanField*>(f) != nullptr, f->IsBlob()};
        switch (f->DataType()) {
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
            case TFieldType::ftWord:
            case TFieldType::ftAutoInc:
                c.Kind = TCellKind::ckInteger;
                break;
            case TFieldType::ftFloat:
            case TFieldType::ftBCD:
                c.Kind = TCellKind::ckFloat;
                break;
            case TFieldType::ftCurrency:
                c.Kind = TCellKind::ckCurrency;
                break;
            case TFieldType::ftDate:
                c.Kind = TCellKind::ckDate;
                break;
            case TFieldType::ftTime:
                c.Kind = TCellKind::ckTime;
                break;
            case TFieldType::ftDateTime:
                c.Kind = TCellKind::ckDateTime;
                break;
            default:
                break;
        }
        // Each exported field with a user format takes the next XF from 2 on. WriteStart walks
        // FColumns in the same order, so the numbers match the records it writes.
        if (FUserFormatOf[static_cast<std::size_t>(f->Index())] >= 0) c.UserXF = 2 + FUserXFCount++;
        auto captionLength = static_cast<std::int64_t>(Utf8Length(FieldCaptions()[f->Index()]));
        std::int64_t w;
        // A string field is as wide as its declared size: 20 characters give 5120. Other fields
        // get at least 12 characters (3072) and grow only with a longer caption.
        if (dynamic_cast<const TStringField*>(f))
            w = std::int64_t{std::max(f->Size(), 0)} * 256;
        else
            w = captionLength <= 12 ? 3072 : captionLength * 256;
        c.Width = ApplyColumnsWidth(f, ClampWidth(w));
        // After a stop the width follows the caption alone, without the 12-character minimum. A
        // line in ColumnsWidth overrides both widths.
        c.StoppedWidth = ApplyColumnsWidth(f, ClampWidth(captionLength * 256));
        FColumns.push_back(c);
    }
    // Two fixed XFs, the user XFs, six standard ones and perhaps the coloured caption. The limit
    // of 63 leaves 55 fields with a user format, or 54 with a colour.
    const int xfs = 2 + FUserXFCount + 6 + (colour ? 1 : 0);
    if (xfs > biff::MaxXFs)
        throw Exception(
            "Too many exported fields with a user format for an Excel worksheet: " + std::to_string(FUserXFCount) +
            ", at most " + std::to_string(biff::MaxXFs - 8 - (colour ? 1 : 0)));

    // Rows: the header lines, the caption row, the records still ahead, the footer lines.
    std::int64_t rows = Header()->Count() + (ColHeaders() ? 1 : 0) + Footer()->Count();
    std::int64_t records = ds->RecordCount();
    // Counts from the current record on: of 100 records with RecNo 41, 60 remain. A RecNo below 1
    // counts as 1. A data set that reports no positive count adds nothing here, so ExportRecord
    // and WriteClosing check the limit again while writing.
    if (records > 0 && !ds->Eof()) rows += records - std::max(ds->RecNo(), 1) + 1;
    if (rows > biff::MaxRows)
        throw Exception("Too many rows for an Excel worksheet: " + std::to_string(rows) + " rows, at most " +
                        std::to_string(biff::MaxRows));
}

// Writes the part of the file that precedes the cells. FONT, FORMAT and XF records carry no number
// of their own: their position in the file is the index that later records use, so none may be
// added, dropped or moved alone.
void TMzExcelExport::WriteStart() {
    TBiffWriter& w = *FWriter;
    const TExcelOptions& o = *FExcelOptions;
    w.Bof();
    // Readers decode BIFF2 text by this record (without it, as ASCII).
    w.CodePage(static_cast<std::uint16_t>(FCodePage));
    w.Dimensions();
    TFont arial;
    arial.SetName("Arial");
    arial.SetSize(10);
    arial.SetStyle({});
    // The three fonts become indexes 0, 1 and 2. The XFs below use 1 for data cells and 2 for
    // captions; none refers to font 0.
    for (const TFont* f : std::array<const TFont*, 3>{&arial, o.DefaultFont(), o.RowHeaderFont()})
        w.Font(FontHeight(*f), FontFlags(*f), Text(f->Name()));
    if (!o.PageHeader().empty()) w.Header(Text(o.PageHeader()));
    if (!o.PageFooter().empty()) w.Footer(Text(o.PageFooter()));
    // Must be the first FORMAT record, because XFs 0 and 1 refer to index 0 and the user formats
    // are numbered from 1.
    w.Format("General");
    for (const auto& f : FFormatTexts) w.Format(Text(f));

    // For example, with k = 2 user formats and one exported field using them (u = 1), XF 2 is that
    // field's, XFs 3 to 8 take formats 3 to 8, and the coloured caption is XF 9 with format 9.
    const int k = FUserFormatCount;
    w.XF(1, 0);
    w.XF(2, 0);
    for (const TColumn& c : FColumns)
        if (c.UserXF >= 0)
            w.XF(1, static_cast<std::uint8_t>(FUserFormatOf[static_cast<std::size_t>(c.Field->Index())]));
    for (int i = 1; i <= 6; ++i) w.XF(1, static_cast<std::uint8_t>(k + i));
    if (o.RowHeaderFontColor() != TExcelColor::eclDefault) w.XF(2, static_cast<std::uint8_t>(k + 7));
}

// The narrowing casts lose nothing: PrepareExport admits at most 256 columns, so the index stays
// within 255, and ClampWidth keeps a width within 65280.
void TMzExcelExport::WriteColumnWidths(bool Stopped) {
    for (std::size_t c = 0; c < FColumns.size(); ++c)
        FWriter->ColWidth(static_cast<std::uint8_t>(c),
                          static_cast<std::uint16_t>(Stopped ? FColumns[c].StoppedWidth : FColumns[c].Width));
}

void TMzExcelExport::RowLimitReached(int Row) {
    // Finish the file with the rows that fit, so that it stays readable, and say so.
    WriteColumnWidths(false);
    // The widths and EOF still sit in the writer's buffer, so Flush has to come before Close.
    // Footer lines are left out, as there is no row for them.
    FWriter->Eof();
    FWriter->Flush();
    FFile->Close();
    // Row counts from 0, so the first row that does not fit, 65536, is reported as row 65537.
    throw Exception("Too many rows for an Excel worksheet: row " + std::to_string(Row + 1) + " does not fit, at most " +
                    std::to_string(biff::MaxRows) + " rows; the file ends before it");
}

void TMzExcelExport::WriteRow(std::uint16_t Row) {
    const TMzFormats& fm = *Formats();
    const TFormatSettings& fs = FormatSettings();
    const int u = FUserXFCount;
    const bool textEvent = ExportTextCanChange();
    std::uint16_t col = 0;
    for (const TColumn& c : FColumns) {
        TField* f = c.Field;
        TCellKind kind = c.Kind;
        // The text buffer is shared by all cells; without this a null field would show the text of
        // the cell before it.
        FText.clear();
        // A null field is written as a text cell whatever its type, empty unless the event
        // supplies a text. It still gets the field's own XF when there is one.
        if (f->IsNull()) {
            kind = TCellKind::ckText;
        } else {
            if (c.Blob) kind = TCellKind::ckText;
            if (c.Boolean) {
                FText = f->AsBoolean() ? fm.BooleanTrue() : fm.BooleanFalse();
            } else if (kind == TCellKind::ckText || textEvent) {
                // Numbers need their text only for the event.
                FText = Trim(f->AsString());
                CutCharacters(FText, biff::MaxTextBytes);
            }
        }
        // A number's own value is written unless the event changed its text: the text
        // would round it to 15 digits and parse dates through the locale's patterns.
        bool ownValue = true;
        if (textEvent) {
            FBefore = FText;
            GetExportText(f, FText);
            ownValue = FText == FBefore;
        }
        // Called once the text is final and before the cell is written, for null fields too.
        GetExcelCellParams(f, false, TCellBorders{});

        int xf = 0;
        switch (kind) {
            case TCellKind::ckInteger: {
                std::int64_t v = ownValue ? f->AsInteger() : StrToInt(FText);
                // An INTEGER record holds an unsigned 16-bit value. 65535 still fits; -1 or 65536
                // goes out as a NUMBER record instead.
                if (v >= 0 && v <= 0xFFFF) {
                    FWriter->Integer(Row, col, static_cast<std::uint8_t>(c.UserXF >= 0 ? c.UserXF : u + 2),
                                     static_cast<std::uint16_t>(v));
                } else {
                    FWriter->Number(Row, col, static_cast<std::uint8_t>(c.UserXF >= 0 ? c.UserXF : 0),
                                    static_cast<double>(v));
                }
                // Every case advances the column itself, and continue moves on to the next field
                // of the loop, not just out of the switch.
                ++col;
                continue;
            }
            case TCellKind::ckFloat:
            case TCellKind::ckCurrency: {
                double v = ownValue ? f->AsFloat() : StrToFloat(FText, fs);
                // Currency is u+7 and not u+4 because its format was added after the three date
                // and time formats.
                xf = kind == TCellKind::ckFloat ? u + 3 : u + 7;
                FWriter->Number(Row, col, static_cast<std::uint8_t>(c.UserXF >= 0 ? c.UserXF : xf), v);
                ++col;
                continue;
            }
            case TCellKind::ckDate:
            case TCellKind::ckTime:
            case TCellKind::ckDateTime: {
                TDateTime v;
                if (ownValue)
                    v = f->AsDateTime();
                else if (kind == TCellKind::ckDate)
                    v = StrToDate(FText, fs);
                else if (kind == TCellKind::ckTime)
                    v = StrToTime(FText, fs);
                else
                    v = StrToDateTime(FText, fs);
                xf = kind == TCellKind::ckDate ? u + 4 : kind == TCellKind::ckTime ? u + 5 : u + 6;
                // A date is stored as its plain number; only the format behind the XF makes it
                // show as a date or time.
                FWriter->Number(Row, col, static_cast<std::uint8_t>(c.UserXF >= 0 ? c.UserXF : xf), v);
                ++col;
                continue;
            }
            case TCellKind::ckText: {
                std::size_t replaced = 0;
                FWriter->Label(Row, col, static_cast<std::uint8_t>(c.UserXF >= 0 ? c.UserXF : 0),
                               BiffText(FText, FCodePage, FEncoded, &replaced));
                NoteReplaced(replaced);
                ++col;
                continue;
            }
        }
    }
}

void TMzExcelExport::Abort() {
    // Without a writer there is no output to finish. Otherwise the sheet is closed with the widths
    // meant for a stopped export before the base class takes over.
    if (FWriter) {
        WriteColumnWidths(true);
        FWriter->Eof();
    }
    TMzExport::Abort();
}

int TMzExcelExport::TextCodePage() const {
    int cp = SpreadsheetCodePage(CodePage());
    CheckCodePage(cp, "an Excel worksheet", false);
    return cp;
}

// Encodes fonts names, formats, captions and header and footer lines, and reports replaced
// characters just as WriteRow does for cells. It needs FCodePage from PrepareExport.
std::string TMzExcelExport::Text(std::string_view Utf8) {
    std::size_t replaced = 0;
    std::string s = BiffText(Utf8, FCodePage, &replaced);
    NoteReplaced(replaced);
    return s;
}

void TMzExcelExport::OpenOutput() {
    FFile = std::make_unique<TFileStream>(FileName(), TFileMode::fmCreate);
    // The writer keeps a reference to the stream, so the file must be created first and released
    // last.
    FWriter = std::make_unique<TBiffWriter>(*FFile);
}

void TMzExcelExport::CloseOutput() {
    FWriter->Flush();
    FFile->Close();
}

// The file is closed on every way out; after a failure it keeps what was written.
void TMzExcelExport::ReleaseOutput() noexcept {
    // After CloseOutput the file is no longer open and this is skipped; it serves runs that ended
    // early and still have records in the buffer. The exception is caught because one leaving a
    // noexcept function would end the program.
    if (FWriter && FFile && FFile->IsOpen()) {
        try {
            FWriter->Flush();
        } catch (...) {
            // The failure that brought us here is the one to report.
        }
    }
    // The writer goes first, since it refers to the file.
    FWriter.reset();
    FFile.reset();
}

void TMzExcelExport::WritePreamble() {
    WriteStart();
    FRow = 0;
    // No row check is needed here: PrepareExport has counted the header lines and the caption row
    // against the limit. These lines go into column 0 with the plain XF.
    for (const auto& line : *Header()) FWriter->Label(static_cast<std::uint16_t>(FRow++), 0, 0, Text(line));
    if (ColHeaders()) {
        // Both choices use the caption font, index 2; XF u+8 adds the colour through its number
        // format.
        const std::uint8_t xf = static_cast<std::uint8_t>(
            FExcelOptions->RowHeaderFontColor() != TExcelColor::eclDefault ? FUserXFCount + 8 : 1);
        std::uint16_t col = 0;
        for (const TColumn& c : FColumns) {
            GetExcelCellParams(c.Field, true, TCellBorders{});
            FWriter->Label(static_cast<std::uint16_t>(FRow), col++, xf, Text(FieldCaptions()[c.Field->Index()]));
        }
        ++FRow;
    }
}

void TMzExcelExport::ExportRecord(std::size_t) {
    // Row 65535 is the last valid one. Without the check the cast below would turn 65536 into row
    // 0 and write over the top of the sheet.
    if (FRow >= biff::MaxRows) RowLimitReached(FRow);
    WriteRow(static_cast<std::uint16_t>(FRow));
    ++FRow;
}

void TMzExcelExport::WriteClosing() {
    for (const auto& line : *Footer()) {
        // Footer lines can also pass the limit when more records arrived than PrepareExport had
        // counted.
        if (FRow >= biff::MaxRows) RowLimitReached(FRow);
        FWriter->Label(static_cast<std::uint16_t>(FRow++), 0, 0, Text(line));
    }
    // EOF ends the worksheet, so the widths have to be written before it. The records reach the
    // file when CloseOutput flushes the writer.
    WriteColumnWidths(false);
    FWriter->Eof();
}

bool TMzExcelExport::Execute() { return RunExport(); }

const TPropertyTable& TMzExcelExport::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        using X = TMzExcelExport;
        TPropertyBuilder<X>(t)
            .Object("ExcelOptions", "TExcelOptions", &X::ExcelOptions)
            .Strings("ColumnsWidth", &X::ColumnsWidth);
        AddSharedProperties(t, {"FileName", "Dataset", "UserFormats", "Formats", "Captions", "ShowFile", "ColHeaders",
                                "Header", "Footer", "CodePage", "OnRecordExported", "OnBeginExport", "OnEndExport",
                                "OnStopExport", "OnGetExportText"});
        return t;
    }();
    return table;
}

namespace {

// Written front to back, never seeks.
const TExportKindRegistration RegisterXls{ExportKindOf<TMzExcelExport>({
    .Name = "xls",
    .Description = "Excel worksheet (BIFF2)",
    .Extension = ".xls",
    .ClassName = "TMzExcelExport",
    .AllowedExport = 0,
    .ItemText = "MS Excel",
    .Filter = "Microsoft Excel files (*.xls)|*.xls",
    .Documentation = "docs/excel.md",
})};

}  // namespace

}  // namespace mz
