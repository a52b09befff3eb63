// The XLSX export: one worksheet of an Office Open XML workbook (.xlsx), written by
// libxlsxwriter in its constant-memory mode: typed cells with number formats, the styled
// and frozen caption row with an autofilter, page header and footer, column widths.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/core/export.h"
#include "mzexport/excel/excelexport.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace mz {

class TFileStream;
class TXLSXCellQueue;

class MZEXPORT_API TMzXLSXExport : public TMzExport {
public:
    // The rows and columns of a worksheet.
    static constexpr std::int64_t MaxRows = 1048576;
    static constexpr std::int64_t MaxColumns = 16384;
    // The characters of a cell's text.
    static constexpr std::size_t MaxCellText = 32767;

    explicit TMzXLSXExport(TComponent* AOwner = nullptr);
    ~TMzXLSXExport() override;

    bool Execute() override;

    // Fonts, caption colour, page header and footer: the options of the Excel export.
    TExcelOptions* ExcelOptions() const { return FExcelOptions.get(); }
    void SetExcelOptions(const TExcelOptions* Value) {
        if (Value) FExcelOptions->Assign(Value);
    }
    // Lines "name=width": the width of a column in characters.
    TStrings* ColumnsWidth() const { return FColumnsWidth.get(); }
    void SetColumnsWidth(const TStrings* Value) {
        if (Value) FColumnsWidth->Assign(Value);
    }

    const TPropertyTable& PublishedProperties() const override;

    // The workbook's creation time (its document properties and the archive's file
    // times); the current time when unassigned.
    std::function<TDateTime()> Clock;

protected:
    void Abort() override;

    void PrepareExport() override;
    void OpenOutput() override;
    void CloseOutput() override;
    void ReleaseOutput() noexcept override;
    void WritePreamble() override;
    void ExportRecord(std::size_t Pass) override;
    void WriteClosing() override;
    TCellOrder CellOrder(std::size_t, const TField*) const override { return TCellOrder::coOwn; }
    const std::type_info& FormatClass() const override { return typeid(TMzXLSXExport); }

private:
    enum class TCellKind { ckText, ckInteger, ckFloat, ckCurrency, ckDate, ckTime, ckDateTime, ckBoolean };
    struct TColumn {
        TField* Field;
        TCellKind Kind;
        std::string Format;  // the column's number format ("" for text)
        lxw_format* Style;   // of its cells
        double Width;        // characters
    };

    void WriteCell(const TColumn& C, std::uint16_t Col);
    void WriteText(std::uint16_t Col, const std::string& Text, lxw_format* Style);
    // Raises the failure of a cell that the library refused.
    void Queued(int Error, std::uint32_t Row, std::uint16_t Col);
    void FlushCells();
    void FinishSheet();
    void Check(int Error, const std::string& What);
    // Copies the closed workbook from its scratch file into the output file.
    void CopyToOutput();
    void RemoveScratch() noexcept;

    std::unique_ptr<TExcelOptions> FExcelOptions;
    std::unique_ptr<TStrings> FColumnsWidth;
    // During one run only. The library writes the workbook into a scratch file of its own
    // when it closes; the output file, open from the start, then gets its bytes through
    // the stream layer like every other kind's file (buffered, its errors naming it).
    std::unique_ptr<TFileStream> FOutput;
    std::string FScratch, FScratchDir;
    lxw_workbook* FWorkbook = nullptr;
    lxw_worksheet* FSheet = nullptr;
    // The cells on their way to the library, which writes them on a thread of its own.
    std::unique_ptr<TXLSXCellQueue> FCells;
    lxw_format* FTextStyle = nullptr;
    lxw_format* FCaptionStyle = nullptr;
    std::vector<TColumn> FColumns;
    std::uint32_t FRow = 0;         // the next row
    std::int64_t FCaptionRow = -1;  // the caption row, -1 without one
    std::string FText, FBefore, FValid;
};

}  // namespace mz
