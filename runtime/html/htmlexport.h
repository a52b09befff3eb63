// HTML export: one page, or numbered pages with an index page, with the colours and
// the text font of the page as CSS rules in the page or in a separate style sheet.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/core/export.h"
#include "mzexport/core/exportstream.h"
#include "mzexport/core/outputfiles.h"
#include "mzexport/html/templates.h"
#include "mzexport/platform/components/enuminfo.h"
#include "mzexport/platform/components/fonts.h"
#include "mzexport/platform/components/lists.h"
#include "mzexport/platform/components/sets.h"

namespace mz {

// Horizontal alignment of a data cell.
enum class TAlign : unsigned char { alNone, alLeft, alRight, alCenter };
// Where the style rules go: a style block in each page, or a .css file the pages link to.
enum class TUsingCSS : unsigned char { usInternal, usExternal };
template <>
struct TEnumInfo<TUsingCSS> {
    static constexpr std::string_view TypeName = "TUsingCSS";
    static constexpr std::array<std::string_view, 2> Identifiers{"usInternal", "usExternal"};
};
// A font property left to the browser's default.
enum class TDefaultOption : unsigned char { doFontName, doFontSize };
using TDefaultOptions = TSet<TDefaultOption>;
template <>
struct TEnumInfo<TDefaultOption> {
    static constexpr std::string_view TypeName = "TDefaultOption";
    static constexpr std::string_view SetTypeName = "TDefaultOptions";
    static constexpr std::array<std::string_view, 2> Identifiers{"doFontName", "doFontSize"};
};

// Swaps the low and the third byte and drops the high byte: TColor (red low) to the
// RGB order of HTML (red high) and back. Defined for plain RGB values.
constexpr TColor D2HTMLColor(TColor C) { return (C & 0xFF00) | ((C & 0xFF) << 16) | ((C >> 16) & 0xFF); }
constexpr TColor HTML2DColor(TColor C) { return D2HTMLColor(C); }

// A colour as it is written in a page: "#" and six upper-case hexadecimal digits, red
// first. System colours are resolved to their RGB value first.
MZEXPORT_API std::string HTMLColorText(TColor C);

// The display name of a template ("Custom", "Black&White", "Classic" ...).
MZEXPORT_API std::string TemplateToStr(THTMLTemplate Template);

// The file of page N (1-based) of a multi-file export: the page number ("01" ... "09",
// then "10", "11" ...) inserted in front of FileName's extension, or appended when it
// has none.
MZEXPORT_API std::string HTMLPageFileName(const std::string& FileName, int Page);
// The page number N for which HTMLPageFileName(FileName, N) names the same file as
// Candidate (paths compared in absolute form), or 0 when Candidate is no page name.
MZEXPORT_API int HTMLPageNumberOf(const std::string& FileName, const std::string& Candidate);

// The table's look.
class MZEXPORT_API TTableOptions : public TPersistent, public IPublished {
public:
    TTableOptions() = default;

    int Border() const { return FBorder; }
    void SetBorder(int Value) { FBorder = Value; }
    int CellPadding() const { return FCellPadding; }
    void SetCellPadding(int Value) { FCellPadding = Value; }
    int CellSpacing() const { return FCellSpacing; }
    void SetCellSpacing(int Value) { FCellSpacing = Value; }
    // Extra attributes of the data table's tag, one per line, written as they stand.
    TStrings* AdvancedAttributes() { return &FAdvancedAttributes; }
    const TStrings* AdvancedAttributes() const { return &FAdvancedAttributes; }
    void SetAdvancedAttributes(const TStrings* Value) {
        if (Value) FAdvancedAttributes.Assign(Value);
    }
    TColor HeadersRowBgColor() const { return FHeadersRowBgColor; }
    void SetHeadersRowBgColor(TColor Value) { FHeadersRowBgColor = Value; }
    TColor HeadersRowFontColor() const { return FHeadersRowFontColor; }
    void SetHeadersRowFontColor(TColor Value) { FHeadersRowFontColor = Value; }
    TColor TableBgColor() const { return FTableBgColor; }
    void SetTableBgColor(TColor Value) { FTableBgColor = Value; }
    TColor TableFontColor() const { return FTableFontColor; }
    void SetTableFontColor(TColor Value) { FTableFontColor = Value; }
    TColor OddRowBgColor() const { return FOddRowBgColor; }
    void SetOddRowBgColor(TColor Value) { FOddRowBgColor = Value; }
    // Any value but exactly clWhite puts the data table into a wrapper of this colour.
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value) { FBorderColor = Value; }

    // Copies another TTableOptions; any other source is ignored.
    void Assign(const TPersistent* Source) override;
    const TPropertyTable& PublishedProperties() const override;

private:
    int FBorder = 1;
    int FCellPadding = 4;
    int FCellSpacing = 1;
    TStringList FAdvancedAttributes;
    TColor FHeadersRowBgColor = RhtClassic.HeadersRowBgColor;
    TColor FHeadersRowFontColor = RhtClassic.HeadersRowFontColor;
    TColor FTableBgColor = RhtClassic.TableBgColor;
    TColor FTableFontColor = RhtClassic.TableFontColor;
    TColor FOddRowBgColor = RhtClassic.OddRowBgColor;
    TColor FBorderColor = clWhite;
};

// The page's look.
class MZEXPORT_API THTMLOptions : public TPersistent, public IPublished {
public:
    THTMLOptions();

    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor Value) { FBackgroundColor = Value; }
    const std::string& BackgroundFileName() const { return FBackgroundFileName; }
    void SetBackgroundFileName(const std::string& Value) {
        if (Value != FBackgroundFileName) FBackgroundFileName = Value;
    }
    TColor LinkColor() const { return FLinkColor; }
    void SetLinkColor(TColor Value) { FLinkColor = Value; }
    TColor VLinkColor() const { return FVLinkColor; }
    void SetVLinkColor(TColor Value) { FVLinkColor = Value; }
    TColor ALinkColor() const { return FALinkColor; }
    void SetALinkColor(TColor Value) { FALinkColor = Value; }
    // The page's text font: colour, family and size of the rules, and the reference
    // against which each cell's font is compared.
    TFont* TextFont() { return &FTextFont; }
    const TFont* TextFont() const { return &FTextFont; }
    void SetTextFont(const TFont* Value) {
        if (Value) FTextFont.Assign(Value);
    }
    // Extra attributes of the page's BODY tag, one per line, written as they stand.
    TStrings* AdvancedAttributes() { return &FAdvancedAttributes; }
    const TStrings* AdvancedAttributes() const { return &FAdvancedAttributes; }
    void SetAdvancedAttributes(const TStrings* Value) {
        if (Value) FAdvancedAttributes.Assign(Value);
    }
    TDefaultOptions DefaultOptions() const { return FDefaultOptions; }
    void SetDefaultOptions(TDefaultOptions Value) { FDefaultOptions = Value; }

    // Copies another THTMLOptions; any other source is ignored.
    void Assign(const TPersistent* Source) override;
    const TPropertyTable& PublishedProperties() const override;

private:
    TColor FBackgroundColor = RhtClassic.BackgroundColor;
    std::string FBackgroundFileName;
    TColor FLinkColor = RhtClassic.LinkColor;
    TColor FVLinkColor = RhtClassic.VLinkColor;
    TColor FALinkColor = RhtClassic.ALinkColor;
    TFont FTextFont;
    TStringList FAdvancedAttributes;
    TDefaultOptions FDefaultOptions{TDefaultOption::doFontSize};
};

// Per-cell styling: the handler may change the alignment, the font and the background.
using TGetHTMLCellParams =
    std::function<void(TObject* Sender, TField* Field, TAlign& Align, TFont* AFont, TColor& Background)>;

// A page file: the export stream with the fixed lines of a page.
class MZEXPORT_API THTML : public TMzExportStream {
public:
    using TMzExportStream::TMzExportStream;
    void StartHTML() { StrWriteln("<HTML>"); }
    void EndHTML() { StrWriteln("</HTML>"); }
    void StartHEAD() { StrWriteln("<HEAD>"); }
    void EndHEAD() { StrWriteln("</HEAD>"); }
    void StartUI() { StrWriteln("<UL>"); }
    void EndUI() { StrWriteln("</UL>"); }
    void LI() { StrWriteln("<LI>"); }
};

// The line that declares the page's character set; every page and the index carry it.
inline constexpr const char* HTMLCharsetLine =
    R"( <meta http-equiv="Content-Type" content="text/html; charset=utf-8">)";

class MZEXPORT_API TMzHTMLExport : public TMzExport {
public:
    explicit TMzHTMLExport(TComponent* AOwner = nullptr);
    ~TMzHTMLExport() override;

    bool Execute() override;
    // The cell text as HTML: entities for " & < >, line breaks as "<br>".
    std::string NormalString(const std::string& S) const override;

    TUsingCSS UsingCSS() const { return FUsingCSS; }
    void SetUsingCSS(TUsingCSS Value) { FUsingCSS = Value; }
    TTableOptions* TableOptions() const { return FTableOptions.get(); }
    void SetTableOptions(const TTableOptions* Value) {
        if (Value) FTableOptions->Assign(Value);
    }
    THTMLOptions* HTMLOptions() const { return FHTMLOptions.get(); }
    void SetHTMLOptions(const THTMLOptions* Value) {
        if (Value) FHTMLOptions->Assign(Value);
    }
    THTMLTemplate HTMLTemplate() const { return FHTMLTemplate; }
    // Stores the template and, for every value but htCustom, copies its record into the
    // options. Selecting the current template again changes nothing.
    void SetHTMLTemplate(THTMLTemplate Value);
    // The style sheet of usExternal; filled in with FileName's name and ".css" when empty.
    const std::string& CSSFileName() const { return FCSSFileName; }
    void SetCSSFileName(const std::string& Value) {
        if (Value != FCSSFileName) FCSSFileName = Value;
    }
    // Lines "name=alignment" (L, LEFT, ALLEFT, R, RIGHT, ALRIGHT, C, CENTER, ALCENTER).
    TStrings* ColumnsAllign() const { return FColumnsAllign.get(); }
    void SetColumnsAllign(const TStrings* Value) {
        if (Value) FColumnsAllign->Assign(Value);
    }
    // Data rows per page; 0 writes one page to FileName. Negative values store 0.
    int MaxRecords() const { return FMaxRecords; }
    void SetMaxRecords(int Value) { FMaxRecords = Value < 0 ? 0 : Value; }
    // With MaxRecords > 0: write an index of the pages to FileName.
    bool GenerateIndex() const { return FGenerateIndex; }
    void SetGenerateIndex(bool Value) { FGenerateIndex = Value; }
    // Boolean fields centred, with the Boolean word written as it stands.
    bool BoolAsCheckBox() const { return FBoolAsCheckBox; }
    void SetBoolAsCheckBox(bool Value) { FBoolAsCheckBox = Value; }

    TGetHTMLCellParams OnGetHTMLCellParams;

    // The colours and the font name of a template file (.htf, an INI file). Loading
    // keeps every value whose key is missing or unreadable, and a missing file changes
    // nothing; HTMLTemplate stays as it is. Saving updates the twelve keys and keeps
    // everything else the file holds; a file that cannot be written raises.
    void LoadTemplateFromFile(const std::string& FileName);
    void SaveTemplateToFile(const std::string& FileName) const;

    // Every file of a run (pages, style sheet, index) is written under a temporary name
    // beside its target. With the export's own set (the default) they are renamed into
    // place before OnEndExport when the run completes, and also after a stop (the pages
    // written so far are complete); when the run fails, every existing file stays as it
    // was and what the run wrote is kept as TARGET.partial. With a set given here the
    // export stages into it and leaves all of that to the set's owner, ShowFile and
    // PrintFile included (they act on final names). nullptr returns to the own set.
    void SetOutputFiles(TOutputFiles* Files) { FOutputFiles = Files; }
    TOutputFiles* OutputFiles() const { return FOutputFiles; }

    // The number of page files the last export wrote (the index not counted); page k
    // is HTMLPageFileName(FileName, k) when MaxRecords > 0, else FileName.
    int PageCount() const { return FPageCount; }
    // The style rules of the last export, one line each.
    const std::vector<std::string>& StyleRules() const { return FStyleRules; }

    const TPropertyTable& PublishedProperties() const override;

protected:
    // Finishes the open page, then fires OnStopExport.
    void Abort() override;
    // Fires OnGetHTMLCellParams.
    virtual void GetHTMLCellParams(TField* Field, TAlign& Align, TFont* AFont, TColor& Background);

    void TryShowFile() override;
    void PrepareExport() override;
    void OpenOutput() override;
    void CloseOutput() override;
    void ReleaseOutput() noexcept override;
    void ExportRecord(std::size_t Pass) override;
    void AfterRecord(std::size_t Pass) override;
    void WriteClosing() override;
    TCellOrder CellOrder(std::size_t Pass, const TField* Field) const override;
    void AppendNormalString(std::string& Out, std::string_view S) const override;
    TInPlaceEscaper InPlaceEscaper() const override;
    const std::type_info& FormatClass() const override { return typeid(TMzHTMLExport); }

private:
    void BuildAlignments();
    void BuildStyleRules();
    // Refuses a style sheet whose name is that of a page or of the index of the run.
    void CheckStyleSheetName() const;
    void WriteStyleSheet();
    void WriteStyle(THTML& Page, const std::string& PageFile);
    void OpenPage();
    void WriteRow();
    // The inline style of a cell: what differs from the row's background and the text font.
    void AppendCellStyle(std::string& Row, TColor Background, TColor Reference);
    void ClosePage();
    void WriteIndex();
    bool WrapperOn() const { return FTableOptions->BorderColor() != clWhite; }

    TUsingCSS FUsingCSS = TUsingCSS::usInternal;
    std::unique_ptr<TTableOptions> FTableOptions;
    std::unique_ptr<THTMLOptions> FHTMLOptions;
    THTMLTemplate FHTMLTemplate = THTMLTemplate::htCustom;
    std::string FCSSFileName;
    std::unique_ptr<TStrings> FColumnsAllign;
    int FMaxRecords = 0;
    bool FGenerateIndex = false;
    bool FBoolAsCheckBox = false;
    TOutputFiles* FOutputFiles = nullptr;

    // State of one export.
    TOutputFiles* FFiles = nullptr;           // where the run's files are staged
    std::unique_ptr<TOutputFiles> FOwnFiles;  // the export's own set, while it runs
    TIntegerList FAlignments;
    std::vector<std::string> FStyleRules;
    std::unique_ptr<THTML> FPage;
    std::string FPageFileName;
    int FPageCount = 0;
    std::int64_t FRecordCount = 0;  // records of the run so far
    bool FCSSWritten = false;
    bool FOdd = true;
    TFont FCellFont;
    bool FCellFontChanged = true;  // FCellFont may differ from the text font
    // The exported fields of the run in data-set order, with what each cell needs.
    struct TColumn {
        TField* Field;
        TAlign Align;  // from the alignment table
    };
    std::vector<TColumn> FColumns;
    // Where no cell can get a look of its own (no OnGetHTMLCellParams handler, no
    // descendant that overrides GetHTMLCellParams): the markup between the cell texts of
    // an odd and of an even row, made once per run. Item 0 opens the row and its first
    // cell, item i + 1 follows the text of cell i: the cell's end and the next one's
    // opening tag, or the row's end.
    bool FPlainCells = false;
    std::vector<std::string> FCellTags[2];
    std::string FRow, FStyle;
};

}  // namespace mz
