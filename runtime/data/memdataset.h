// An in-memory data set filled in code.
#pragma once

#include <variant>

#include "mzexport/api.h"
#include "mzexport/data/db.h"

namespace mz {

// A value to put into a record: null, an integer, a float, a currency, a Boolean, a
// date-time (TDateTimeValue) or text.
struct TDateTimeValue {
    TDateTime Value;
};
using TMemValue = std::variant<std::monostate, std::int64_t, double, Currency, bool, TDateTimeValue, std::string>;

class MZEXPORT_API TMemoryDataSet : public TDataSet {
public:
    explicit TMemoryDataSet(TComponent* AOwner = nullptr) : TDataSet(AOwner) {}

    // Defines a field before the data set is opened; returns it once open.
    void AddFieldDef(const std::string& Name, TFieldType Type, int Size = 0);
    // Appends a record (one value per field definition). Allowed open or closed.
    void AppendRecord(std::vector<TMemValue> Values);
    void ClearRecords() { FRecords.clear(); }
    std::int64_t RecordCount() override { return static_cast<std::int64_t>(FRecords.size()); }
    std::int64_t KnownRecordCount() const override { return static_cast<std::int64_t>(FRecords.size()); }

protected:
    void DoOpen() override;
    void DoClose() override;
    bool DoFirst() override;
    bool DoNext() override;
    TFieldValue GetFieldValue(int FieldIndex) const override;

private:
    struct Def {
        std::string Name;
        TFieldType Type;
        int Size;
    };
    std::vector<Def> FDefs;
    std::vector<std::vector<TMemValue>> FRecords;
    std::size_t FCurrent = 0;
};

}  // namespace mz
