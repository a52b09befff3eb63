// Plain-text exports: fixed-width text, delimited text (CSV), DIF and SYLK.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/core/export.h"
#include "mzexport/platform/components/enuminfo.h"
#include "mzexport/platform/files/textwriter.h"
#include "mzexport/platform/formatting/codepage.h"

namespace mz {

enum class TASCIIExportType { etTxt, etCSV, etDIF, etSYLK };
template <>
struct TEnumInfo<TASCIIExportType> {
    static constexpr std::string_view TypeName = "TASCIIExportType";
    static constexpr std::array<std::string_view, 4> Identifiers{"etTxt", "etCSV", "etDIF", "etSYLK"};
};
enum class TExportState { stFetching, stWritting };

class MZEXPORT_API TTxtOptions : public TPersistent, public IPublished {
public:
    TTxtOptions() = default;

    bool AutoCalc() const { return FAutoCalc; }
    void SetAutoCalc(bool Value) { FAutoCalc = Value; }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value) { FSpacing = Value; }
    TStrings* ColumnsWidth() { return &FColumnsWidth; }
    const TStrings* ColumnsWidth() const { return &FColumnsWidth; }
    void SetColumnsWidth(const TStrings* Value) {
        if (Value) FColumnsWidth.Assign(Value);
    }

    void Assign(const TPersistent* Source) override;
    const TPropertyTable& PublishedProperties() const override;

private:
    bool FAutoCalc = false;  // the owning component sets True
    int FSpacing = 0;        // the owning component sets 1
    TStringList FColumnsWidth;
};

class MZEXPORT_API TMzASCIIExport : public TMzExport {
public:
    explicit TMzASCIIExport(TComponent* AOwner = nullptr);

    bool Execute() override;
    std::string NormalString(const std::string& S) const override;
    // CodePage, or the process setting; DIF, whose readers expect a Windows code page,
    // takes Windows-1252 while the process setting is UTF-8. UTF-8 may be chosen for any
    // of the four types.
    int TextCodePage() const override;

    TASCIIExportType ExportType() const { return FExportType; }
    void SetExportType(TASCIIExportType Value) { FExportType = Value; }
    char CSVComma() const { return FCSVComma; }
    void SetCSVComma(char Value) { FCSVComma = Value; }
    TTxtOptions* TxtOptions() const { return FTxtOptions.get(); }
    void SetTxtOptions(const TTxtOptions* Value) {
        if (Value) FTxtOptions->Assign(Value);
    }
    TExportState ExportState() const { return FExportState; }
    // CSV, DIF and SYLK: a text cell that a spreadsheet program would run as a formula
    // gets a "'" in front (text/formulacells.h). Off by default, so that the data stay
    // exact; the fixed-width text is never changed.
    bool NeutralizeFormulas() const { return FNeutralizeFormulas; }
    void SetNeutralizeFormulas(bool Value) { FNeutralizeFormulas = Value; }

    TRecordExportedEvent OnRecordFetched;

    const TPropertyTable& PublishedProperties() const override;

protected:
    void Abort() override;
    void RecordFetched(int RecNo) override {
        if (OnRecordFetched) OnRecordFetched(this, RecNo);
    }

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
    // CSV: quotes a string cell where it was made in the line.
    TInPlaceEscaper InPlaceEscaper() const override;
    const std::type_info& FormatClass() const override { return typeid(TMzASCIIExport); }

    // One text (a value, a caption, a line) in the run's code page.
    void StrWrite(std::string_view S);
    void StrWriteln(std::string_view S);

private:
    void SetupColumnWidths();
    void WriteRightAligned(const std::string& Text, int Width);
    // NeutralizeFormulas: whether the run neutralizes the field's cells; a caption as a
    // cell of CSV, DIF or SYLK; the text of a neutralized cell (a column of the format's own).
    bool Neutralizes(const TField* Field) const;
    std::string CaptionCell(const TField* Field) const;
    std::string NeutralizedCell(std::size_t I, TField* Field);
    // One text converted to the run's code page (unless that is UTF-8).
    std::string_view Encode(std::string_view S);
    // Converts what Line holds from Start on, one text, to the run's code page.
    void EncodeFrom(std::string& Line, std::size_t Start) {
        if (FCodePage != CP_UTF8) EncodeTail(Line, Start);
    }
    void EncodeTail(std::string& Line, std::size_t Start);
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

    TExportState FExportState = TExportState::stFetching;
    std::unique_ptr<TTextWriter> FFile;
    TASCIIExportType FExportType = TASCIIExportType::etTxt;
    char FCSVComma = ';';
    // The characters that make a CSV cell quoted, for the separator FCsvBreaksFor.
    std::array<bool, 256> FCsvBreaks{};
    char FCsvBreaksFor = '\0';
    TIntegerList FColumnWidths;
    std::unique_ptr<TTxtOptions> FTxtOptions;
    bool FNeutralizeFormulas = false;
    int FCodePage = CP_UTF8;  // of the run
    std::string FEncoded;
    std::string FLine;

    // State of one run.
    TASCIIExportType FRunType = TASCIIExportType::etTxt;   // the type the run writes
    std::vector<char> FIsString, FIsNumeric, FNeutralize;  // per column
    int FDifCount = 0;                                     // records counted for DIF
    int FSylkRow = 1;                                      // row of the next SYLK record
};

}  // namespace mz
