// Plain-text exports: fixed-width text, delimited text (CSV), DIF and SYLK.
#pragma once

#include <memory>

#include "core/export.h"
#include "platform/formatting/codepage.h"
#include "platform/files/textwriter.h"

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
    // CodePage, or the process setting; DIF, whose readers expect a Windows code page,
    // takes Windows-1252 while the process setting is UTF-8. UTF-8 may be chosen for any
    // of the four types.
    int TextCodePage() const override;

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

    // One text (a value, a caption, a line) in the run's code page.
    void StrWrite(std::string_view S);
    void StrWriteln(std::string_view S);

private:
    // One pass over the records from the first; returns false when a stop ended it.
    bool DataPass();
    bool WritingPass();
    void SetupColumnWidths();
    void WriteRightAligned(const std::string& Text, int Width);
    // One text converted to the run's code page (unless that is UTF-8).
    std::string_view Encode(std::string_view S);
    // Converts what Line holds from Start on, one text, to the run's code page.
    void EncodeFrom(std::string& Line, std::size_t Start) {
        if (FCodePage != CP_UTF8) EncodeTail(Line, Start);
    }
    void EncodeTail(std::string& Line, std::size_t Start);

    // DIF and SYLK (difsylk.cpp).
    bool ExecuteDifSylk();
    void AbortDifSylk();
    bool CountDifTuples(int& Count);
    // Appends a cell's lines to FLine.
    void AppendDifCell(bool Numeric, const std::string& Text);

    TExportState FExportState = TExportState::stFetching;
    std::unique_ptr<TTextWriter> FFile;
    TASCIIExportType FExportType = TASCIIExportType::etTxt;
    char FCSVComma = ';';
    TIntegerList FColumnWidths;
    std::unique_ptr<TTxtOptions> FTxtOptions;
    int FCodePage = CP_UTF8;  // of the run
    std::string FEncoded;
    std::string FLine;
};

} // namespace mz
