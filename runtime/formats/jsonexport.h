// JSON export: an array of objects, or one object per line (NDJSON), one object per
// record whose keys are the column captions and whose values keep their types.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/core/export.h"

namespace mz {

class TTextWriter;

class MZEXPORT_API TMzJSONExport : public TMzExport {
public:
    explicit TMzJSONExport(TComponent* AOwner = nullptr);
    ~TMzJSONExport() override;

    bool Execute() override;

    // One object per line without the enclosing array (newline-delimited JSON).
    bool NDJSON() const { return FNDJSON; }
    void SetNDJSON(bool Value) { FNDJSON = Value; }

    // The key of each column of the current run: its caption; where an earlier column
    // has the same caption, the first of "_2", "_3" ... appended that no other uses.
    const std::vector<std::string>& Keys() const { return FKeys; }

    const TPropertyTable& PublishedProperties() const override;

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
    const std::type_info& FormatClass() const override { return typeid(TMzJSONExport); }

private:
    enum class TValueKind { vkText, vkInteger, vkFloat, vkDecimal, vkBoolean, vkDate, vkTime, vkDateTime };
    struct TColumn {
        TField* Field;
        TValueKind Kind;
        int Scale;        // decimal places of a vkDecimal column
        bool Formatted;   // a user format names the field: its text is the value
        std::string Key;  // `"key":`, escaped
    };
    // Appends the value of the column's field as JSON.
    void AppendValue(const TColumn& C, std::string& Out);
    // The value as the event sees it: the JSON text of a number or Boolean, the ISO 8601
    // text of a date or time, the text itself; empty for null.
    void AppendPlain(const TColumn& C, std::string& Out);
    void EndDocument();

    bool FNDJSON = false;
    std::unique_ptr<TTextWriter> FFile;
    std::vector<TColumn> FColumns;
    std::vector<std::string> FKeys;
    std::string FLine, FText, FBefore;
    bool FFirstRow = true;
};

}  // namespace mz
