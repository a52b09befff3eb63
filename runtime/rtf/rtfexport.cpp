/*
 * Writes records as one RTF table between raw header and footer lines. OpenOutput creates the
 * writer FRTF; WritePreamble then puts down the font and colour tables, the header lines, one row
 * definition and, if wanted, the caption row. ExportRecord builds each row in the shared buffer
 * FRow and writes it as one line, with AppendCell adding to the row only what differs from the
 * default font. PrepareExport must have filled FNumeric before the first record, and the closing
 * part has to be written while FRTF still exists.
 */
#include "mzexport/rtf/rtfexport.h"

#include <charconv>

#include "mzexport/core/exportkinds.h"
#include "mzexport/platform/desktop/textmeasure.h"
#include "mzexport/platform/formatting/integers.h"
#include "mzexport/platform/formatting/strutils.h"
#include "mzexport/rtf/rtfescape.h"

namespace mz {

namespace {

void AppendInt(std::string& Out, std::int64_t Value) {
    // The longest 64-bit value, with its sign, takes 20 characters, so the conversion cannot run
    // out of room. It writes no terminating zero; r.ptr marks the end.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, Value);
    Out.append(buf, r.ptr);
}

// "\b", "\i", "\ul", "\strike" for the styles present, in this order.
void AppendStyle(std::string& Out, TFontStyles Style) {
    // No space follows the words, so that more can be added. The caller must end the list with a
    // space before any text.
    if (Style.Contains(TFontStyle::fsBold)) Out += "\\b";
    if (Style.Contains(TFontStyle::fsItalic)) Out += "\\i";
    if (Style.Contains(TFontStyle::fsUnderline)) Out += "\\ul";
    if (Style.Contains(TFontStyle::fsStrikeOut)) Out += "\\strike";
}

// A style set in either font is kept: a bold default and an italic cell give both, so a cell can
// add styles but not remove a default one.
TFontStyles Union(TFontStyles A, TFontStyles B) { return TFontStyles::FromBits(A.Bits() | B.Bits()); }

// With alNone no word is written, and the alignment stays as the cell's \pard has reset it.
const char* AlignWord(TRTFAlign Align) {
    switch (Align) {
        case TRTFAlign::alLeft:
            return "\\ql";
        case TRTFAlign::alRight:
            return "\\qr";
        case TRTFAlign::alCenter:
            return "\\qc";
        case TRTFAlign::alNone:
            break;
    }
    return "";
}

// \pard drops the previous cell's paragraph settings, including alignment and shading, so \intbl
// has to be repeated for each cell to stay in the table.
constexpr const char* CellStart = "\\pard\\intbl\\li30\\ri30";
constexpr const char* CellBorders = "\\clbrdrl\\brdrth \\clbrdrr\\brdrth \\clbrdrt\\brdrth \\clbrdrb\\brdrth";

}  // namespace

// ---- TRTFOptions ------------------------------------------------------------------------

TRTFOptions::TRTFOptions() : FDefaultFont(std::make_unique<TFont>()), FHeaderFont(std::make_unique<TFont>()) {
    FDefaultFont->SetName("Arial");
    FDefaultFont->SetSize(10);
    // The header font takes over name and size, so those must be set first; the bold style is set
    // afterwards or the copy would replace it.
    FHeaderFont->Assign(FDefaultFont.get());
    FHeaderFont->SetStyle(TFontStyles{TFontStyle::fsBold});
}

// Copies every published property (the table is in the order the values are copied).
void TRTFOptions::Assign(const TPersistent* Source) { AssignFromTable(*this, Source); }

const TPropertyTable& TRTFOptions::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        using O = TRTFOptions;
        TPropertyBuilder<O>(t)
            .Object("DefaultFont", "TFont", &O::DefaultFont)
            .Object("HeaderFont", "TFont", &O::HeaderFont);
        return t;
    }();
    return table;
}

// ---- TMzRTFExport -------------------------------------------------------------------------

TMzRTFExport::TMzRTFExport(TComponent* AOwner)
    : TMzExport(AOwner), FRTFOptions(std::make_unique<TRTFOptions>()), FColumnsWidth(std::make_unique<TStringList>()) {}

TMzRTFExport::~TMzRTFExport() = default;

std::string TMzRTFExport::NormalString(const std::string& S) const { return RTFText(S); }

void TMzRTFExport::AppendNormalString(std::string& Out, std::string_view S) const { AppendRTFText(Out, S); }

// The handler changes the cell through these arguments. Without a handler they keep the values
// that AppendCell chose.
void TMzRTFExport::GetRTFCellParams(TField* Field, TRTFAlign& Align, TFont* Font, TColor& Background) {
    if (OnGetRTFCellParams) OnGetRTFCellParams(this, Field, Align, Font, Background);
}

int TMzRTFExport::ColumnWidth(TField* Field) {
    const TFont& font = *FRTFOptions->HeaderFont();
    // The caption's width in the header font is the fallback. Captions are looked up by the
    // field's own index, not by its position among the exported fields.
    int w = TextWidth(font, FieldCaptions()[Field->Index()]);
    std::string name, value;
    // The loop does not stop at a match, so the last valid line for a field wins. With "W" 9 wide,
    // "Name=10" gives 90; a line whose value is not a number leaves the width as it was.
    for (const auto& line : *FColumnsWidth) {
        if (!SplitNameValue(line, name, value) || !SameText(name, Field->FieldName())) continue;
        std::int32_t count;
        // A negative count would make the cell end before it starts: not a width.
        if (TryStrToInt(value, count) && count >= 0) w = count * TextWidth(font, "W");
    }
    return w;
}

// Written once, ahead of all rows: the later rows carry no \trowd of their own and rely on this
// definition staying in force.
void TMzRTFExport::WriteRowDefinition() {
    FRTF->StrWriteln("\\trowd\\trql\\trgaph0\\trleft36");
    // Starts at the same 36 as \trleft above; the two must change together.
    std::int64_t x = 36;
    std::string line;
    for (TField* f : RunFields()) {
        // \cellx takes the cell's right edge, not its width, so x accumulates. Widths 50 and 30
        // give 36 + 1010 = 1046, then 1046 + 610 = 1656. The extra 10 keeps the edges rising even
        // for a width of 0.
        x += 20 * std::int64_t{ColumnWidth(f)} + 10;
        // Border words apply to the cell that the next \cellx ends, so they come first and are
        // repeated.
        FRTF->StrWriteln(CellBorders);
        line = "\\cellx";
        AppendInt(line, x);
        FRTF->StrWriteln(line);
    }
}

void TMzRTFExport::WriteCaptionRow() {
    std::string style;
    AppendStyle(style, FRTFOptions->HeaderFont()->Style());
    // The space ends the control word and is not shown. Without it, "\b" before "Name" would read
    // as "\bName".
    if (!style.empty()) style += ' ';
    FRow.clear();
    for (TField* f : RunFields()) {
        FRow += CellStart;
        FRow += '{';
        FRow += style;
        FRow += NormalString(FieldCaptions()[f->Index()]);
        FRow += "}\\cell";
    }
    FRow += "\\row";
    FRTF->StrWriteln(FRow);
}

void TMzRTFExport::AppendCell(TField* Field, bool Numeric, const std::string& Text) {
    // FCellFont is shared by all cells and a handler may have changed it, so these four properties
    // are reset before each call.
    const TFont& def = *FRTFOptions->DefaultFont();
    FCellFont.SetName(def.Name());
    FCellFont.SetSize(def.Size());
    FCellFont.SetStyle(def.Style());
    FCellFont.SetColor(def.Color());
    TRTFAlign align = Numeric ? TRTFAlign::alRight : TRTFAlign::alNone;
    TColor background = clWhite;
    GetRTFCellParams(Field, align, &FCellFont, background);

    // Font, colour and style part, then the background; new fonts and colours enter the
    // document's tables in this order.
    std::string& format = FFormat;
    format.clear();
    // The name is compared without regard to case, and an unchanged font or colour adds nothing,
    // because WritePreamble has already selected the default font.
    if (CompareText(FCellFont.Name(), def.Name()) != 0) {
        FRTF->SetFont(FCellFont, false, FFontText);
        format += FFontText;
    }
    if (FCellFont.Color() != def.Color()) format += FRTF->GetColorText(FCellFont.Color(), false);
    AppendStyle(format, Union(FCellFont.Style(), def.Style()));
    if (!format.empty()) format += ' ';

    FRow += CellStart;
    // Shading belongs to the paragraph and stands outside the braces; white counts as no
    // background and writes nothing.
    if (background != clWhite) FRow += FRTF->GetColorText(background, true);
    FRow += AlignWord(align);
    // The braces confine font, colour and style to this cell. Text goes in unchanged, so it must
    // already be escaped: a bare "}" would close the group early.
    FRow += '{';
    FRow += format;
    FRow += Text;
    FRow += "}\\cell";
}

void TMzRTFExport::WriteClosingPart() {
    // Resets the paragraph so that the footer lines do not continue the table.
    FRTF->StrWriteln("\\pard");
    FRTF->NewPara();
    for (const auto& line : *Footer()) {
        FRTF->NewPara();
        FRTF->StrWriteln(RTFRaw(line));
    }
}

void TMzRTFExport::Abort() {
    // FRTF is null while no output is open, and then there is nothing to finish.
    if (FRTF) WriteClosingPart();
    TMzExport::Abort();
}

void TMzRTFExport::PrepareExport() {
    FCellFont.Assign(FRTFOptions->DefaultFont());
    FNumeric.clear();
    // The type test runs once per field here, not once per cell. Entries follow the order of
    // RunFields, and ExportRecord reads them by cell position.
    for (TField* f : RunFields()) FNumeric.push_back(dynamic_cast<TNumericField*>(f) != nullptr);
}

// The writer is freed on every way out, which ends the document with "}".
void TMzRTFExport::OpenOutput() { FRTF = std::make_unique<TRTF>(FileName()); }
void TMzRTFExport::CloseOutput() {
    FRTF->CloseDocument();
    FRTF.reset();
}
void TMzRTFExport::ReleaseOutput() noexcept { FRTF.reset(); }

void TMzRTFExport::WritePreamble() {
    const TFont& defaultFont = *FRTFOptions->DefaultFont();
    const TFont& headerFont = *FRTFOptions->HeaderFont();
    FRTF->WriteHeader();
    // Font 0 is the header font and font 1 the default font; both are added before the table is
    // written.
    FRTF->AddFont(std::make_unique<TRTFFontTableItem>(0, "nil", headerFont.Name()));
    FRTF->AddFont(std::make_unique<TRTFFontTableItem>(1, "nil", defaultFont.Name()));
    FRTF->WriteFontTable();
    FRTF->AddColor(std::make_unique<TRTFColorTableItem>(clBlack));
    FRTF->WriteColorTable();

    FRTF->SetFont(defaultFont, true, FFontText);
    for (const auto& line : *Header()) {
        FRTF->StrWriteln(RTFRaw(line));
        FRTF->NewPara();
    }
    FRTF->NewPara();

    WriteRowDefinition();
    if (ColHeaders()) {
        FRTF->SetFont(headerFont, true, FFontText);
        WriteCaptionRow();
    }
    // Selected even without a caption row, since the record cells write only their differences
    // from this font.
    FRTF->SetFont(defaultFont, true, FFontText);
}

void TMzRTFExport::ExportRecord(std::size_t) {
    FRow.clear();
    ForEachCell([&](std::size_t i, TField* f, std::string& text) { AppendCell(f, FNumeric[i] != 0, text); });
    FRow += "\\row";
    FRTF->StrWriteln(FRow);
}

void TMzRTFExport::WriteClosing() { WriteClosingPart(); }

bool TMzRTFExport::Execute() { return RunExport(); }

const TPropertyTable& TMzRTFExport::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        using R = TMzRTFExport;
        TPropertyBuilder<R>(t)
            .Object("RTFOptions", "TRTFOptions", &R::RTFOptions)
            .Strings("ColumnsWidth", &R::ColumnsWidth)
            .Event("OnGetRTFCellParams", "TGetRTFCellParams");
        AddSharedProperties(
            t, {"FileName", "Dataset", "Formats", "UserFormats", "Header", "Footer", "Captions", "ShowFile",
                "ColHeaders", "OnBeginExport", "OnRecordExported", "OnEndExport", "OnStopExport", "OnGetExportText"});
        return t;
    }();
    return table;
}

namespace {

// Fonts and colours are inserted into the tables at the top of the written file.
// Word and RTF differ only by the file's extension. The font and colour tables at the top
// grow in place while the rows are written: no standard output.
const TExportKindRegistration RegisterDoc{ExportKindOf<TMzRTFExport>({
    .Name = "doc",
    .Description = "Word document (Rich Text Format content)",
    .Extension = ".doc",
    .ClassName = "TMzRTFExport",
    .AllowedExport = 1,
    .ItemText = "MS Word",
    .Filter = "Microsoft Word files (*.doc)|*.doc",
    .CanStream = false,
    .Documentation = "docs/rtf.md",
})};
// Shares the exporter class with the kind above, so a change to TMzRTFExport affects both;
// AllowedExport tells them apart, 1 there and 2 here.
const TExportKindRegistration RegisterRtf{ExportKindOf<TMzRTFExport>({
    .Name = "rtf",
    .Description = "Rich Text Format",
    .Extension = ".rtf",
    .ClassName = "TMzRTFExport",
    .AllowedExport = 2,
    .ItemText = "RTF",
    .Filter = "RTF files (*.rtf)|*.rtf",
    .CanStream = false,
    .Documentation = "docs/rtf.md",
})};

}  // namespace

}  // namespace mz
