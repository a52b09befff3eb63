// Clipboard export: the exported rows as delimited text or right-aligned fixed-width
// columns on the clipboard, optionally followed by a clipboard viewer program.
#pragma once

#include "mzexport/api.h"
#include "mzexport/core/export.h"
#include "mzexport/platform/components/enuminfo.h"
#include "mzexport/platform/desktop/clipboard.h"

namespace mz {

enum class TExportType { etSeparated, etFixed };
template <>
struct TEnumInfo<TExportType> {
    static constexpr std::string_view TypeName = "TExportType";
    static constexpr std::array<std::string_view, 2> Identifiers{"etSeparated", "etFixed"};
};

inline constexpr const char* SNoTextFormat = "Sorry, your Clipboard has no TEXT format";

// The clipboard holds no text when an export starts.
class MZEXPORT_API EClipboardFormatError : public Exception {
public:
    using Exception::Exception;
};

class MZEXPORT_API TMzClipboardExport : public TMzExport {
public:
    explicit TMzClipboardExport(TComponent* AOwner = nullptr);

    bool Execute() override;

    TExportType ExportType() const { return FExportType; }
    void SetExportType(TExportType Value) { FExportType = Value; }
    char Separator() const { return FSeparator; }
    void SetSeparator(char Value) { FSeparator = Value; }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value) { FSpacing = Value; }
    const std::string& ClipboardViewer() const { return FClipboardViewer; }
    void SetClipboardViewer(const std::string& Value) { FClipboardViewer = Value; }
    const TIntegerList& ColumnWidths() const { return FColumnWidths; }
    // Separated text: a text cell that a spreadsheet program would run as a formula when
    // the text is pasted into it gets a "'" in front (text/formulacells.h). Off by
    // default; the fixed-width text is never changed.
    bool NeutralizeFormulas() const { return FNeutralizeFormulas; }
    void SetNeutralizeFormulas(bool Value) { FNeutralizeFormulas = Value; }

    // The clipboard written to; the process's clipboard (platform Clipboard()) when none
    // is given. Not owned.
    TClipboard* Clipboard() const;
    void SetClipboard(TClipboard* Value) { FClipboard = Value; }

    // The program that ShowFile and PrintFile start: ClipboardViewer, or for the name
    // "Clipbrd.exe" (any letter case) that name in the system's program directory.
    std::string ViewerPath() const;

    TRecordExportedEvent OnRecordFetched;

    const TPropertyTable& PublishedProperties() const override;

protected:
    void Abort() override { TMzExport::Abort(); }
    void RecordFetched(int RecNo) override {
        if (OnRecordFetched) OnRecordFetched(this, RecNo);
    }
    void TryShowFile() override;

    void CheckBeforeBegin() override;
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

private:
    // Places the text built since the last placement: the first placement of a run
    // replaces the clipboard's content, the later ones extend it.
    void Place();
    bool Fixed() const { return FRunType == TExportType::etFixed; }
    // NeutralizeFormulas: whether the run neutralizes the field's cells (a column of the
    // format's own), and the text of such a cell.
    bool Neutralizes(const TField* Field) const;
    std::string NeutralizedCell(TField* Field);

    TExportType FExportType = TExportType::etSeparated;
    char FSeparator = ',';
    std::string FClipboardViewer = "Clipbrd.exe";
    TIntegerList FColumnWidths;
    int FSpacing = 2;
    bool FNeutralizeFormulas = false;
    TClipboard* FClipboard = nullptr;

    // The run's text: the part not placed yet, and whether anything was placed.
    std::string FPending;
    bool FPlaced = false;
    bool FMeasured = false;  // the measuring pass took a record
    TClipboard* FTarget = nullptr;
    TExportType FRunType = TExportType::etSeparated;
};

// The directory that stands for the Windows directory when the viewer "Clipbrd.exe" is
// started: the first directory on PATH that holds an executable of that name, else
// /usr/bin.
MZEXPORT_API std::string ViewerDirectory(const std::string& Program);

}  // namespace mz
