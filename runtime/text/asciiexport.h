// Plain-text exports: fixed-width text, delimited text (CSV), DIF and SYLK.
#pragma once

#include <memory>
#include <vector>

#include "core/export.h"
#include "platform/textwriter.h"

namespace mz {

enum class TASCIIExportType { etTxt, etCSV, etDIF, etSYLK };
enum class TExportState { stFetching, stWritting };

class TTxtOptions : public TPersistent, public IPublished {
public:
    TTxtOptions() = default;

    bool AutoCalc() const { return FAutoCalc; }
    void SetAutoCalc(bool Value) { FAutoCalc = Value; }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value) { FSpacing = Value; }
    TStrings* ColumnsWidth() { return &FColumnsWidth; }
    const TStrings* ColumnsWidth() const { return &FColumnsWidth; }
    void SetColumnsWidth(const TStrings* Value) { if (Value) FColumnsWidth.Assign(Value); }

    void Assign(const TPersistent* Source) override;
    const TPropertyTable& PublishedProperties() const override;

private:
    bool FAutoCalc = false;  // the owning component sets True
    int FSpacing = 0;        // the owning component sets 1
    TStringList FColumnsWidth;
};

class TMzASCIIExport : public TMzExport {
public:
    explicit TMzASCIIExport(TComponent* AOwner = nullptr);

    bool Execute() override;
    std::string NormalString(const std::string& S) const override;

    TASCIIExportType ExportType() const { return FExportType; }
    void SetExportType(TASCIIExportType Value) { FExportType = Value; }
    char CSVComma() const { return FCSVComma; }
    void SetCSVComma(char Value) { FCSVComma = Value; }
    TTxtOptions* TxtOptions() const { return FTxtOptions.get(); }
    void SetTxtOptions(const TTxtOptions* Value) { if (Value) FTxtOptions->Assign(Value); }
    TExportState ExportState() const { return FExportState; }

    TRecordExportedEvent OnRecordFetched;

    const TPropertyTable& PublishedProperties() const override;

protected:
    void Abort() override;
    void RecordFetched(int RecNo) override { if (OnRecordFetched) OnRecordFetched(this, RecNo); }

    void PrepareExport() override;
    void OpenOutput() override;
    void CloseOutput() override;
    void ReleaseOutput() noexcept override;
    void WritePreamble() override;
    void BeginPass(std::size_t Pass) override;
    void ExportRecord(std::size_t Pass) override;
    void EndPass(std::size_t Pass) override;
    void WriteClosing() override;
    TCellOrder CellOrder(std::size_t Pass, const TField* Field) const override;
    void AppendNormalString(std::string& Out, std::string_view S) const override;
    const std::type_info& FormatClass() const override { return typeid(TMzASCIIExport); }

    void StrWrite(std::string_view S);
    void StrWriteln(std::string_view S);

private:
    void SetupColumnWidths();
    void WriteRightAligned(const std::string& Text, int Width);
    // Text written to the file: converted when the system code page is not UTF-8.
    std::string_view Encode(std::string_view S);
    // Whether the run is on the pass that writes the rows of the fixed-width text.
    bool IsWritingPass(std::size_t Pass) const { return Pass + 1 == Passes().size(); }

    // DIF and SYLK (difsylk.cpp).
    void WriteDifSylkPreamble();
    void EndDifCount();
    void ExportDifSylkRecord(std::size_t Pass);
    void WriteDifSylkClosing();
    void AbortDifSylk();
    // Appends a cell's lines to FLine.
    void AppendDifCell(bool Numeric, const std::string& Text);
    // A DIF line, in the spreadsheet code page that DIF readers expect.
    void DifWriteln(std::string_view S);

    TExportState FExportState = TExportState::stFetching;
    std::unique_ptr<TTextWriter> FFile;
    TASCIIExportType FExportType = TASCIIExportType::etTxt;
    char FCSVComma = ';';
    TIntegerList FColumnWidths;
    std::unique_ptr<TTxtOptions> FTxtOptions;
    std::string FEncoded;
    std::string FLine;

    // State of one run.
    TASCIIExportType FRunType = TASCIIExportType::etTxt;  // the type the run writes
    std::vector<char> FIsString, FIsNumeric;              // per column
    int FDifCount = 0;                                    // records counted for DIF
    int FSylkRow = 1;                                     // row of the next SYLK record
    int FCodePage = 0;                                    // of DIF text
};

} // namespace mz
