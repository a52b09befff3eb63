// The RTF table export: the exported rows of a data set as an RTF document that holds
// one table, with optional lines above and below it. Offered as "rtf" and, with the same
// content, as the Word kind "doc".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/core/export.h"
#include "mzexport/platform/components/fonts.h"
#include "mzexport/rtf/rtflist.h"

namespace mz {

enum class TRTFAlign { alNone, alLeft, alRight, alCenter };

// Lets the application change a data cell's alignment, font (AFont's properties) and
// background.
using TGetRTFCellParams =
    std::function<void(TObject* Sender, TField* Field, TRTFAlign& Align, TFont* AFont, TColor& Background)>;

class MZEXPORT_API TRTFOptions : public TPersistent, public IPublished {
public:
    TRTFOptions();

    // Font of the data cells; font 1 of the document.
    TFont* DefaultFont() const { return FDefaultFont.get(); }
    void SetDefaultFont(const TFont* Value) {
        if (Value) FDefaultFont->Assign(Value);
    }
    // Font of the caption row and of the column-width measurement; font 0 of the document.
    TFont* HeaderFont() const { return FHeaderFont.get(); }
    void SetHeaderFont(const TFont* Value) {
        if (Value) FHeaderFont->Assign(Value);
    }

    void Assign(const TPersistent* Source) override;
    const TPropertyTable& PublishedProperties() const override;

private:
    std::unique_ptr<TFont> FDefaultFont;
    std::unique_ptr<TFont> FHeaderFont;
};

class MZEXPORT_API TMzRTFExport : public TMzExport {
public:
    explicit TMzRTFExport(TComponent* AOwner = nullptr);
    ~TMzRTFExport() override;

    bool Execute() override;
    // Text as RTF text: "\", "{" and "}" escaped, line breaks as \line, characters above
    // 127 as \u escapes (rtf/rtfescape.h).
    std::string NormalString(const std::string& S) const override;

    TRTFOptions* RTFOptions() const { return FRTFOptions.get(); }
    void SetRTFOptions(const TRTFOptions* Value) {
        if (Value) FRTFOptions->Assign(Value);
    }
    // Lines "fieldname=width": the column's width in widths of the letter "W".
    TStrings* ColumnsWidth() const { return FColumnsWidth.get(); }
    void SetColumnsWidth(const TStrings* Value) {
        if (Value) FColumnsWidth->Assign(Value);
    }

    TGetRTFCellParams OnGetRTFCellParams;

    const TPropertyTable& PublishedProperties() const override;

protected:
    // Writes the closing part of the document, then fires OnStopExport.
    void Abort() override;
    virtual void GetRTFCellParams(TField* Field, TRTFAlign& Align, TFont* Font, TColor& Background);

    void PrepareExport() override;
    void OpenOutput() override;
    void CloseOutput() override;
    void ReleaseOutput() noexcept override;
    void WritePreamble() override;
    void ExportRecord(std::size_t Pass) override;
    void WriteClosing() override;
    TCellOrder CellOrder(std::size_t, const TField*) const override { return TCellOrder::coEventThenNormal; }
    void AppendNormalString(std::string& Out, std::string_view S) const override;
    const std::type_info& FormatClass() const override { return typeid(TMzRTFExport); }

private:
    void WriteRowDefinition();
    void WriteCaptionRow();
    void AppendCell(TField* Field, bool Numeric, const std::string& Text);
    void WriteClosingPart();
    // Width in pixels of a column: its caption, or ColumnsWidth's count of "W" widths.
    int ColumnWidth(TField* Field);

    std::unique_ptr<TRTFOptions> FRTFOptions;
    std::unique_ptr<TStrings> FColumnsWidth;
    std::unique_ptr<TRTF> FRTF;  // exists while Execute runs
    TFont FCellFont;             // the working font of a data cell
    std::string FRow;
    std::string FFontText;
    std::string FFormat;         // font, colour and style words of a data cell
    std::vector<char> FNumeric;  // per column of the run
};

}  // namespace mz
