// Plain-text exports: fixed-width text, delimited text (CSV), DIF and SYLK.
#pragma once

#include <memory>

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
    void RecordFetched(int RecNo) { if (OnRecordFetched) OnRecordFetched(this, RecNo); }

    void StrWrite(std::string_view S);
    void StrWriteln(std::string_view S);

private:
    // One pass over the records from the first; returns false when a stop ended it.
    bool DataPass();
    bool WritingPass();
    void SetupColumnWidths();
    void WriteRightAligned(const std::string& Text, int Width);
    // Text written to the file: converted when the system code page is not UTF-8.
    std::string_view Encode(std::string_view S);

    // DIF and SYLK (difsylk.cpp).
    bool ExecuteDifSylk();
    void AbortDifSylk();
    bool CountDifTuples(int& Count);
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
};

} // namespace mz
