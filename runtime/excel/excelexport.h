// The Excel export: one BIFF2 (Excel 2.x) worksheet with typed cells, number formats,
// fonts, page header and footer and column widths.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/core/export.h"
#include "mzexport/platform/components/enuminfo.h"
#include "mzexport/platform/components/fonts.h"
#include "mzexport/platform/components/sets.h"

namespace mz {

class TBiffWriter;
class TFileStream;

// The colours the caption row can take, written as a number-format colour.
enum class TExcelColor : std::uint8_t {
    eclDefault,
    eclBlack,
    eclRed,
    eclGreen,
    eclBlue,
    eclYellow,
    eclCyan,
    eclMagenta,
    eclWhite
};
template <>
struct TEnumInfo<TExcelColor> {
    static constexpr std::string_view TypeName = "TExcelColor";
    static constexpr std::array<std::string_view, 9> Identifiers{
        "eclDefault", "eclBlack", "eclRed", "eclGreen", "eclBlue", "eclYellow", "eclCyan", "eclMagenta", "eclWhite"};
};

enum class TCellBorder { cbLeft, cbRight, cbTop, cbBottom };
using TCellBorders = TSet<TCellBorder>;

// Called before every caption and data cell; the arguments are the cell's, by value.
using TGetExcelCellParamsEvent =
    std::function<void(TObject* Sender, TField* Field, bool ColHeader, TCellBorders Borders)>;

// One of the eight colours for its exact TColor value, eclDefault for any other value.
MZEXPORT_API TExcelColor ColorToExcelColor(TColor Color);
// The TColor of a colour; Default for eclDefault.
MZEXPORT_API TColor ExcelColorToColor(TExcelColor Color, TColor Default);

class MZEXPORT_API TExcelOptions : public TPersistent, public IPublished {
public:
    TExcelOptions();

    const std::string& PageHeader() const { return FPageHeader; }
    void SetPageHeader(const std::string& Value) {
        if (Value != FPageHeader) FPageHeader = Value;
    }
    const std::string& PageFooter() const { return FPageFooter; }
    void SetPageFooter(const std::string& Value) {
        if (Value != FPageFooter) FPageFooter = Value;
    }
    TFont* DefaultFont() const { return FDefaultFont.get(); }
    void SetDefaultFont(const TFont* Value) {
        if (Value) FDefaultFont->Assign(Value);
    }
    TFont* RowHeaderFont() const { return FRowHeaderFont.get(); }
    // Copies the font; the caption colour follows the font's colour.
    void SetRowHeaderFont(const TFont* Value);
    TExcelColor RowHeaderFontColor() const { return FRowHeaderFontColor; }
    // Stores the colour and gives it to the caption font (eclDefault leaves the font alone).
    void SetRowHeaderFontColor(TExcelColor Value);

    void Assign(const TPersistent* Source) override;
    const TPropertyTable& PublishedProperties() const override;

private:
    std::string FPageHeader;
    std::string FPageFooter = "Page &P of &N";
    std::unique_ptr<TFont> FDefaultFont;
    std::unique_ptr<TFont> FRowHeaderFont;
    TExcelColor FRowHeaderFontColor = TExcelColor::eclDefault;
};

class MZEXPORT_API TMzExcelExport : public TMzExport {
public:
    explicit TMzExcelExport(TComponent* AOwner = nullptr);
    ~TMzExcelExport() override;

    bool Execute() override;
    // CodePage, or the process setting (Windows-1252 while that is UTF-8); any single- or
    // double-byte code page, written in the CODEPAGE record.
    int TextCodePage() const override;

    TExcelOptions* ExcelOptions() const { return FExcelOptions.get(); }
    void SetExcelOptions(const TExcelOptions* Value) {
        if (Value) FExcelOptions->Assign(Value);
    }
    TStrings* ColumnsWidth() const { return FColumnsWidth.get(); }
    void SetColumnsWidth(const TStrings* Value) {
        if (Value) FColumnsWidth->Assign(Value);
    }

    TGetExcelCellParamsEvent OnGetExcelCellParams;

    const TPropertyTable& PublishedProperties() const override;

protected:
    void Abort() override;
    virtual void GetExcelCellParams(TField* Field, bool ColHeader, TCellBorders Borders) {
        if (OnGetExcelCellParams) OnGetExcelCellParams(this, Field, ColHeader, Borders);
    }

    void PrepareExport() override;
    void OpenOutput() override;
    void CloseOutput() override;
    void ReleaseOutput() noexcept override;
    void WritePreamble() override;
    void ExportRecord(std::size_t Pass) override;
    void WriteClosing() override;
    TCellOrder CellOrder(std::size_t, const TField*) const override { return TCellOrder::coOwn; }
    const std::type_info& FormatClass() const override { return typeid(TMzExcelExport); }

private:
    enum class TCellKind { ckText, ckInteger, ckFloat, ckCurrency, ckDate, ckTime, ckDateTime };
    struct TColumn {
        TField* Field;
        TCellKind Kind;
        int UserXF;        // the field's own XF, or -1
        int Width;         // at the end of the export, 1/256 character
        int StoppedWidth;  // after a stop
        bool Boolean;      // a TBooleanField
        bool Blob;
    };

    void WriteStart();
    // The cells of the current record: typed values read from the fields (coOwn).
    void WriteRow(std::uint16_t Row);
    void WriteColumnWidths(bool Stopped);
    [[noreturn]] void RowLimitReached(int Row);
    int ApplyColumnsWidth(const TField* Field, int Width) const;
    // A text of the file (not a cell) in the run's code page, cut to 255 bytes.
    std::string Text(std::string_view Utf8);

    std::unique_ptr<TExcelOptions> FExcelOptions;
    std::unique_ptr<TStrings> FColumnsWidth;
    // During one run only.
    std::unique_ptr<TFileStream> FFile;
    std::unique_ptr<TBiffWriter> FWriter;
    std::vector<TColumn> FColumns;
    std::vector<std::string> FFormatTexts;  // FORMAT records from 1 on, in order
    std::vector<int> FUserFormatOf;         // per data-set field: FORMAT index, or -1
    int FUserFormatCount = 0;               // k
    int FUserXFCount = 0;                   // u
    int FCodePage = 1252;
    int FRow = 0;  // the next row of the worksheet
    std::string FText, FBefore, FEncoded;
};

}  // namespace mz
