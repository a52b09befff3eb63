/*
 * Exports a data set as fixed-width text, CSV, DIF or SYLK, with ExportType choosing the form.
 * PrepareExport copies that choice to FRunType and settles the code page, the per-column flags and
 * the passes; the later steps switch on FRunType, so they keep to one form for the whole run, and
 * leave DIF and SYLK to the DifSylk methods. Text and CSV rows are built in FLine: a cell is
 * appended as UTF-8, padded or quoted, converted to the code page, and the finished line goes
 * straight to FFile. FLine and FEncoded are shared scratch buffers, so their content lasts only
 * until the next use.
 */
#include "mzexport/text/asciiexport.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mzexport/core/exportkinds.h"
#include "mzexport/platform/formatting/codepage.h"
#include "mzexport/platform/formatting/integers.h"
#include "mzexport/platform/formatting/strutils.h"
#include "mzexport/text/formulacells.h"

namespace mz {

namespace {

// Whether the cell text that ends Line from Start on would break a CSV record unless
// quoted: Breaks marks the separator Separator, the double quote and the line breaks.
bool NeedsCsvQuotes(const std::string& Line, std::size_t Start, const std::array<bool, 256>& Breaks, char Separator) {
#if defined(__SSE2__)
    // A text of at most sixteen bytes is tested in one step, in the last sixteen bytes
    // of the line (what stands before it is left out of the mask).
    if (const std::size_t n = Line.size() - Start; n <= 16 && Line.size() >= 16) {
        // The cell fills the last n of the sixteen loaded bytes, so its hits are the top n bits of
        // the mask. For n = 3 the shift by 13 drops the bits of the thirteen bytes before it; for
        // n = 0 nothing is left and the answer is false.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Line.data() + Line.size() - 16));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(Separator)), _mm_cmpeq_epi8(v, _mm_set1_epi8('"'))),
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
        return (static_cast<unsigned>(_mm_movemask_epi8(hits)) >> (16 - n)) != 0;
    }
#else
    (void)Separator;
#endif
    // Handles cells of more than sixteen bytes and lines still shorter than sixteen, where the
    // load above would start before the buffer.
    for (std::size_t i = Start; i < Line.size(); ++i)
        if (Breaks[static_cast<unsigned char>(Line[i])]) return true;
    return false;
}

// Appends Text in double quotes, inner double quotes doubled.
void AppendQuoted(std::string& Line, std::string_view Text) {
    Line.push_back('"');
    std::size_t start = 0;
    // Each round copies up to and including a quote, then adds the second one: a"b becomes "a""b".
    for (std::size_t q; (q = Text.find('"', start)) != std::string_view::npos; start = q + 1) {
        Line.append(Text.substr(start, q + 1 - start));
        Line.push_back('"');
    }
    Line.append(Text.substr(start));
    Line.push_back('"');
}

// What AppendQuoted appends for the text from Start on, made in its place: the text moves
// up by one, or by one more for every double quote in it, which is doubled on the way.
void QuoteInPlace(std::string& Line, std::size_t Start, std::string&) {
    const std::size_t end = Line.size();
    const std::size_t first = Line.find('"', Start);
    if (first == std::string::npos) {
        Line.append(2, '"');  // the text moves over the first of them
        char* d = Line.data();
        // memmove, because source and target overlap. The second of the two appended quotes stays
        // untouched as the closing one.
        std::memmove(d + Start + 1, d + Start, end - Start);
        d[Start] = '"';
        return;
    }
    const auto quotes =
        static_cast<std::size_t>(std::count(Line.begin() + static_cast<std::ptrdiff_t>(first), Line.end(), '"'));
    // Room for one more byte per inner quote and for the two outer ones: a"b has 3 bytes and needs
    // 3 + 1 + 2 = 6.
    Line.resize(end + quotes + 2);
    char* d = Line.data();
    std::size_t to = Line.size();
    d[--to] = '"';
    // Runs from the back, so the write position stays ahead of the read position and no byte is
    // overwritten before it has been read. The comparison comes before the decrement, which lets
    // the loop end properly even when Start is 0.
    for (std::size_t from = end; from-- > Start;) {
        const char c = d[from];
        d[--to] = c;
        if (c == '"') d[--to] = '"';
    }
    d[--to] = '"';
}

}  // namespace

// ---- TTxtOptions -------------------------------------------------------------------------

// Copies every published property (the table is in the order the values are copied).
void TTxtOptions::Assign(const TPersistent* Source) { AssignFromTable(*this, Source); }

// The table is built on the first call and shared by all objects. Its order matters to Assign,
// which copies the values in it.
const TPropertyTable& TTxtOptions::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        using O = TTxtOptions;
        TPropertyBuilder<O>(t)
            .Strings("ColumnsWidth", [](O& o) { return o.ColumnsWidth(); })
            .Boolean("AutoCalc", &O::AutoCalc, &O::SetAutoCalc, true)
            .Integer("Spacing", &O::Spacing, &O::SetSpacing, 1);
        return t;
    }();
    return table;
}

// ---- TMzASCIIExport ----------------------------------------------------------------------

TMzASCIIExport::TMzASCIIExport(TComponent* AOwner) : TMzExport(AOwner), FTxtOptions(std::make_unique<TTxtOptions>()) {
    FTxtOptions->SetAutoCalc(true);
    FTxtOptions->SetSpacing(1);
}

// In CSV every text passed here is quoted, whether it needs it or not. The reserve covers the
// outer quotes; inner ones may make the string grow further.
std::string TMzASCIIExport::NormalString(const std::string& S) const {
    if (FExportType != TASCIIExportType::etCSV) return S;
    std::string q;
    q.reserve(S.size() + 2);
    AppendQuoted(q, S);
    return q;
}

// Has to give the same text as NormalString, but without a temporary string for each cell.
void TMzASCIIExport::AppendNormalString(std::string& Out, std::string_view S) const {
    if (FExportType != TASCIIExportType::etCSV)
        Out.append(S);
    else
        AppendQuoted(Out, S);
}

// The escaper must leave exactly what AppendNormalString would have appended. The other forms
// change nothing in the text, so they have none.
TMzExport::TInPlaceEscaper TMzASCIIExport::InPlaceEscaper() const {
    return FExportType == TASCIIExportType::etCSV ? QuoteInPlace : nullptr;
}

// For text, CSV and SYLK a CodePage of 0 means the system's code page; DIF leaves the choice to
// SpreadsheetCodePage. PrepareExport keeps the result in FCodePage, which the converting methods
// use during the run.
int TMzASCIIExport::TextCodePage() const {
    if (FExportType == TASCIIExportType::etDIF) {
        int cp = SpreadsheetCodePage(CodePage());
        CheckCodePage(cp, "a DIF file", true);
        return cp;
    }
    int cp = CodePage() != 0 ? CodePage() : SystemCodePage();
    CheckCodePage(cp, FExportType == TASCIIExportType::etSYLK ? "a SYLK file" : "a text file", true);
    return cp;
}

// The result is either S itself or a view of FEncoded, so it has to be used before the next
// conversion.
std::string_view TMzASCIIExport::Encode(std::string_view S) {
    if (FCodePage == CP_UTF8) return S;
    FEncoded.clear();
    NoteReplaced(AppendUtf8ToCodePage(S, FCodePage, FEncoded));
    return FEncoded;
}

// Converts only what follows Start, because the cells before it are already in the code page and a
// second conversion would garble them. A tail of plain ASCII is left as it is.
void TMzASCIIExport::EncodeTail(std::string& Line, std::size_t Start) {
    std::string_view tail = std::string_view(Line).substr(Start);
    if (std::all_of(tail.begin(), tail.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return;
    FEncoded.clear();
    NoteReplaced(AppendUtf8ToCodePage(tail, FCodePage, FEncoded));
    // The line is cut only after the conversion, since tail is a view of its characters.
    Line.resize(Start);
    Line += FEncoded;
}

void TMzASCIIExport::StrWrite(std::string_view S) { FFile->Write(Encode(S)); }
void TMzASCIIExport::StrWriteln(std::string_view S) { FFile->WriteLn(Encode(S)); }

// Width counts characters, not bytes: "Müller" takes 6 places though it has 7 bytes in UTF-8. A
// text longer than Width is written whole and pushes the rest of the line to the right.
void TMzASCIIExport::WriteRightAligned(const std::string& Text, int Width) {
    auto len = static_cast<std::int64_t>(Utf8Length(Text));
    if (len < Width) FFile->WriteBlanks(static_cast<std::size_t>(Width - len));
    StrWrite(Text);
}

// Reads FRunType, so it gives the right answer only after PrepareExport has set it. Fixed-width
// text is never neutralized.
bool TMzASCIIExport::Neutralizes(const TField* Field) const {
    return FNeutralizeFormulas && FRunType != TASCIIExportType::etTxt && IsTextField(Field);
}

// Captions are looked up by the field's index in the data set, not by its place among the exported
// columns.
std::string TMzASCIIExport::CaptionCell(const TField* Field) const {
    std::string caption = FieldCaptions()[Field->Index()];
    if (FNeutralizeFormulas) NeutralizeFormula(caption);
    return caption;
}

std::string TMzASCIIExport::NeutralizedCell(std::size_t I, TField* Field) {
    std::string text = GetDataStr(Field);
    NeutralizeFormula(text);
    if (FIsString[I]) text = NormalString(text);
    GetExportText(Field, text);
    return text;
}

// An export stopped in the writing pass still gets its blank line and footer, as in WriteClosing.
// If it stops while the widths are being measured, the state is still stFetching and no footer is
// written. CSV needs no ending.
void TMzASCIIExport::Abort() {
    if (FRunType == TASCIIExportType::etTxt && FExportState == TExportState::stWritting) {
        StrWriteln("");
        for (const auto& line : *Footer()) StrWriteln(line);
    } else if (FRunType == TASCIIExportType::etDIF || FRunType == TASCIIExportType::etSYLK) {
        AbortDifSylk();
    }
    TMzExport::Abort();
}

void TMzASCIIExport::SetupColumnWidths() {
    TDataSet* ds = Dataset();
    FColumnWidths.Clear();
    // One entry for each field of the data set, exported or not, because the widths are looked up
    // by field index. 0 means that no width is known yet.
    for (int i = 0; i < ds->FieldCount(); ++i) FColumnWidths.AddValue(0);
    if (!FTxtOptions->AutoCalc()) {
        std::string name, value;
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField* f = ds->Fields(i);
            // A string field starts with its declared size; a matching ColumnsWidth line below
            // replaces it.
            if (f->DataType() == TFieldType::ftString) FColumnWidths.SetValue(i, f->DataSize());
            if (!IsExported(f)) continue;
            // The loop does not stop at a match, so the last matching line wins. A line without a
            // name and value, or with a value that is not a number, leaves the width as it was.
            for (const auto& line : *FTxtOptions->ColumnsWidth()) {
                if (!SplitNameValue(line, name, value)) continue;
                if (SameNameAscii(name, FieldCaptions()[i]) || SameNameAscii(name, f->FieldName())) {
                    std::int32_t w;
                    if (TryStrToInt(value, w)) FColumnWidths.SetValue(i, w);
                }
            }
        }
    }
    FExportState = TExportState::stFetching;
}

void TMzASCIIExport::PrepareExport() {
    // Set first, because Neutralizes below and CellOrder later depend on it.
    FRunType = FExportType;
    FCodePage = TextCodePage();
    FIsString.clear();
    FIsNumeric.clear();
    FNeutralize.clear();
    // The three lists run parallel to RunFields and are indexed by column place. They spare the
    // type tests for every cell of every record.
    for (TField* f : RunFields()) {
        FIsString.push_back(dynamic_cast<TStringField*>(f) != nullptr);
        FIsNumeric.push_back(dynamic_cast<TNumericField*>(f) != nullptr);
        FNeutralize.push_back(Neutralizes(f));
    }
    // Every type but the DIF count starts at the first record, whatever GoToFirstRecord says.
    const TExportPass data{.Rewind = true};
    switch (FRunType) {
        case TASCIIExportType::etTxt: {
            SetupColumnWidths();
            bool measure = FTxtOptions->AutoCalc();
            // A single width of 0 is enough to bring in the measuring pass. An integer field
            // without a ColumnsWidth line is such a case, as only string fields have a starting
            // width.
            for (int i = 0; i < FColumnWidths.Count() && !measure; ++i)
                if (FColumnWidths.GetValue(i) == 0) measure = true;
            if (measure)
                SetPasses({{.Rewind = true, .Measuring = true}, data});
            else
                SetPasses({data});
            break;
        }
        case TASCIIExportType::etDIF:
            // The tuples are counted from where the data set stands.
            SetPasses({{.Measuring = true}, data});
            break;
        case TASCIIExportType::etCSV:
        case TASCIIExportType::etSYLK:
            SetPasses({data});
            break;
    }
}

TCellOrder TMzASCIIExport::CellOrder(std::size_t Pass, const TField* Field) const {
    // The rows of the fixed-width text take no NormalString; in every other pass a string
    // field is escaped before the handler sees it. The escaper leaves the text of the
    // fixed-width form as it is, so its measuring pass leaves it out too, unless a
    // descendant may have its own. A text cell to be neutralized is made by
    // NeutralizedCell.
    if (FRunType == TASCIIExportType::etTxt && (IsWritingPass(Pass) || typeid(*this) == typeid(TMzASCIIExport)))
        return TCellOrder::coEvent;
    if (Neutralizes(Field)) return TCellOrder::coOwn;
    return dynamic_cast<const TStringField*>(Field) ? TCellOrder::coNormalThenEvent : TCellOrder::coEvent;
}

// Opening, closing and releasing are separate steps: CloseOutput can still report a failed write,
// while ReleaseOutput must not throw and does nothing when no file is open.
void TMzASCIIExport::OpenOutput() { FFile = std::make_unique<TTextWriter>(FileName()); }
void TMzASCIIExport::CloseOutput() { FFile->Close(); }
void TMzASCIIExport::ReleaseOutput() noexcept { FFile.reset(); }

void TMzASCIIExport::WritePreamble() {
    switch (FRunType) {
        case TASCIIExportType::etTxt:
            if (!Title().empty()) {
                StrWriteln(Title());
                // The line under the title is 80 dashes, whatever the width of the columns.
                StrWriteln(std::string(80, '-'));
                StrWriteln("");
            }
            for (const auto& line : *Header()) StrWriteln(line);
            break;
        case TASCIIExportType::etCSV:
            if (ColHeaders()) {
                FLine.clear();
                bool first = true;
                for (TField* f : RunFields()) {
                    if (!first) FLine.push_back(FCSVComma);
                    // Remembered after the separator has been added, so that only the caption is
                    // converted.
                    const std::size_t cell = FLine.size();
                    FLine += CaptionCell(f);
                    EncodeFrom(FLine, cell);
                    first = false;
                }
                // Bypasses StrWriteln, which would convert the line a second time.
                FFile->WriteLn(FLine);  // converted caption by caption
            }
            break;
        case TASCIIExportType::etDIF:
        case TASCIIExportType::etSYLK:
            WriteDifSylkPreamble();
            break;
    }
}

void TMzASCIIExport::BeginPass(std::size_t Pass) {
    // With captions, row 1 is taken by them and the records start at row 2.
    if (FRunType == TASCIIExportType::etSYLK) FSylkRow = ColHeaders() ? 2 : 1;
    if (FRunType != TASCIIExportType::etTxt || !IsWritingPass(Pass)) return;
    FExportState = TExportState::stWritting;
    if (!ColHeaders()) return;
    const int spacing = FTxtOptions->Spacing();
    for (TField* f : RunFields()) {
        int i = f->Index();
        const std::string& caption = FieldCaptions()[i];
        auto len = static_cast<std::int32_t>(Utf8Length(caption));
        // Widened before any row is written, so captions and values line up. A caption "Name" over
        // a column of width 2 makes it 4 wide; with a spacing of 1 each cell then takes 5 places.
        if (len > FColumnWidths.GetValue(i)) FColumnWidths.SetValue(i, len);
        WriteRightAligned(caption, FColumnWidths.GetValue(i) + spacing);
    }
    // The first call ends the caption line, the second leaves an empty line below it.
    StrWriteln("");
    StrWriteln("");
}

void TMzASCIIExport::ExportRecord(std::size_t Pass) {
    switch (FRunType) {
        case TASCIIExportType::etTxt:
            if (IsWritingPass(Pass)) {
                // The line is made in one buffer: each text is appended, then the blanks
                // that align it are put in front of it.
                const int spacing = FTxtOptions->Spacing();
                FLine.clear();
                AppendCells(
                    FLine, [](std::size_t, TField*) {},
                    [&](std::size_t, TField* f, std::size_t cell) {
                        const auto len = static_cast<std::int64_t>(Utf8Length(std::string_view(FLine).substr(cell)));
                        const std::int64_t width = FColumnWidths.GetValue(f->Index()) + spacing;
                        // With a width of 6 and a spacing of 1, "abc" gets 4 blanks in front. A
                        // longer text gets none and is not cut.
                        if (len < width) FLine.insert(cell, static_cast<std::size_t>(width - len), ' ');
                        // Comes after the padding because Utf8Length needs the text as UTF-8,
                        // which it no longer is once converted.
                        EncodeFrom(FLine, cell);
                    });
                FFile->WriteLn(FLine);  // converted cell by cell
            } else {
                MeasureRecord();  // the widths are taken at the end of the pass
            }
            break;
        case TASCIIExportType::etCSV:
            // Checking the mark alone would not be enough: if the separator changed from ";" to a
            // character that is marked anyway, such as the double quote, ";" would wrongly stay
            // marked.
            if (FCsvBreaks[static_cast<unsigned char>(FCSVComma)] == false || FCsvBreaksFor != FCSVComma) {
                // A row handler may change the separator.
                FCsvBreaks.fill(false);
                for (char c : {FCSVComma, '"', '\r', '\n'}) FCsvBreaks[static_cast<unsigned char>(c)] = true;
                FCsvBreaksFor = FCSVComma;
            }
            // The buffer is cleared, not replaced, so its memory can serve the next record.
            FLine.clear();
            AppendCells(
                FLine,
                [&](std::size_t i, TField*) {
                    if (i > 0) FLine.push_back(FCSVComma);
                },
                [&](std::size_t i, TField* f, std::size_t cell) {
                    // Such a column has the order coOwn, so its text is made here. If the field is
                    // not a TStringField, the result still goes through the quote test below.
                    if (FNeutralize[i]) FLine += NeutralizedCell(i, f);
                    // A value of another type whose text would break the record (the
                    // separator, a quote or a line break) is quoted like a string.
                    if (!FIsString[i] && NeedsCsvQuotes(FLine, cell, FCsvBreaks, FCSVComma)) {
                        // Copied out first, because AppendQuoted writes to the same buffer. With
                        // "," as separator the number 1,5 becomes "1,5"; with ";" it stays bare.
                        // String cells are left out, as they are quoted already and would be
                        // quoted twice.
                        const std::string text = FLine.substr(cell);
                        FLine.resize(cell);
                        AppendQuoted(FLine, text);
                    }
                    // Conversion comes last because in UTF-8 no byte of a multi-byte character can
                    // be mistaken for an ASCII separator or quote, while some double-byte code
                    // pages use such values as second bytes.
                    EncodeFrom(FLine, cell);
                });
            FFile->WriteLn(FLine);  // converted cell by cell
            break;
        case TASCIIExportType::etDIF:
        case TASCIIExportType::etSYLK:
            ExportDifSylkRecord(Pass);
            break;
    }
}

// Takes over the results of the extra passes. Pass 0 of a DIF run is the count set up in
// PrepareExport.
void TMzASCIIExport::EndPass(std::size_t Pass) {
    if (FRunType == TASCIIExportType::etDIF && Pass == 0) EndDifCount();
    if (FRunType == TASCIIExportType::etTxt && !IsWritingPass(Pass)) {
        const std::vector<TField*>& fields = RunFields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int idx = fields[i]->Index();
            const auto len = static_cast<std::int32_t>(MeasuredLength(i));
            // Widths only grow here, so a width given in ColumnsWidth acts as a minimum when a
            // measuring pass runs. MeasuredLength goes by column place, the width list by field
            // index.
            if (len > FColumnWidths.GetValue(idx)) FColumnWidths.SetValue(idx, len);
        }
    }
}

// CSV is complete with its last record. The text branch matches the one in Abort, and the two
// should be changed together.
void TMzASCIIExport::WriteClosing() {
    switch (FRunType) {
        case TASCIIExportType::etTxt:
            StrWriteln("");
            for (const auto& line : *Footer()) StrWriteln(line);
            break;
        case TASCIIExportType::etCSV:
            break;
        case TASCIIExportType::etDIF:
        case TASCIIExportType::etSYLK:
            WriteDifSylkClosing();
            break;
    }
}

bool TMzASCIIExport::Execute() { return RunExport(); }

// The table is built once, on the first call. The base properties come first, then the component's
// own, then the shared ones picked by name; a new property belongs at the end, like
// NeutralizeFormulas, if the existing order is to stay.
const TPropertyTable& TMzASCIIExport::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        using A = TMzASCIIExport;
        TPropertyBuilder<A>(t)
            .Enum("ExportType", &A::ExportType, &A::SetExportType)
            .Char("CSVComma", &A::CSVComma, &A::SetCSVComma, ';')
            .Object("TxtOptions", "TTxtOptions", &A::TxtOptions)
            .Event("OnRecordFetched", "TRecordExportedEvent");
        AddSharedProperties(t, {"FileName", "Dataset", "Title", "Formats", "UserFormats", "Header", "Footer",
                                "Captions", "ShowFile", "ColHeaders", "CodePage", "OnBeginExport", "OnRecordExported",
                                "OnEndExport", "OnStopExport", "OnGetExportText"});
        // Beyond the classic properties, after them.
        TPropertyBuilder<A>(t).Boolean("NeutralizeFormulas", &A::NeutralizeFormulas, &A::SetNeutralizeFormulas, false);
        return t;
    }();
    return table;
}

namespace {

// One component serves four kinds; its ExportType tells them apart.
const TExportKindRegistration RegisterTxt{ExportKindOf<TMzASCIIExport>({
    .Name = "txt",
    .Description = "Text with fixed-width columns",
    .Extension = ".txt",
    .ClassName = "TMzASCIIExport",
    .ExportType = "etTxt",
    .AllowedExport = 4,
    .ItemText = "Text file",
    .Filter = "Text files (*.txt)|*.txt",
    .Documentation = "docs/text.md",
})};
// The constants register their kinds while the program starts, as they are constructed. ExportType
// holds the name of the enum value as text, so renaming a value means changing it here too.
const TExportKindRegistration RegisterCsv{ExportKindOf<TMzASCIIExport>({
    .Name = "csv",
    .Description = "CSV (delimited text)",
    .Extension = ".csv",
    .ClassName = "TMzASCIIExport",
    .ExportType = "etCSV",
    .AllowedExport = 7,
    .ItemText = "CSV file",
    .Filter = "CSV files (*.csv)|*.csv",
    .Documentation = "docs/text.md",
})};
const TExportKindRegistration RegisterDif{ExportKindOf<TMzASCIIExport>({
    .Name = "dif",
    .Description = "DIF (Data Interchange Format)",
    .Extension = ".dif",
    .ClassName = "TMzASCIIExport",
    .ExportType = "etDIF",
    .AllowedExport = 8,
    .ItemText = "DIFF file",
    .Filter = "DIF files (*.dif)|*.dif",
    .Documentation = "docs/difsylk.md",
})};
// Shares the component class with the other three, so only the ExportType text makes a "slk"
// export write SYLK.
const TExportKindRegistration RegisterSlk{ExportKindOf<TMzASCIIExport>({
    .Name = "slk",
    .Description = "SYLK (Symbolic Link)",
    .Extension = ".slk",
    .ClassName = "TMzASCIIExport",
    .ExportType = "etSYLK",
    .AllowedExport = 9,
    .ItemText = "SYLK file",
    .Filter = "SYLK files (*.slk)|*.slk",
    .Documentation = "docs/difsylk.md",
})};

}  // namespace

}  // namespace mz
