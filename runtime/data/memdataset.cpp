// The in-memory data set.
#include "mzexport/data/memdataset.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

namespace {

// Sees a stored value as the field value the fields read; text stays in the record.
struct ToFieldValue {
    // A default TFieldValue has Kind Null, so an empty variant reads as a null field.
    TFieldValue operator()(std::monostate) const { return {}; }
    TFieldValue operator()(std::int64_t v) const {
        TFieldValue r;
        r.Type = TFieldValue::Kind::Integer;
        r.Int = v;
        return r;
    }
    TFieldValue operator()(double v) const {
        TFieldValue r;
        r.Type = TFieldValue::Kind::Float;
        r.Float = v;
        return r;
    }
    TFieldValue operator()(Currency v) const {
        TFieldValue r;
        r.Type = TFieldValue::Kind::Currency;
        r.Curr = v;
        return r;
    }
    TFieldValue operator()(bool v) const {
        TFieldValue r;
        r.Type = TFieldValue::Kind::Boolean;
        r.Bool = v;
        return r;
    }
    TFieldValue operator()(const TDateTimeValue& v) const {
        TFieldValue r;
        r.Type = TFieldValue::Kind::DateTime;
        // Date-times travel in the Float member; only Type tells them from plain floats.
        r.Float = v.Value;
        return r;
    }
    TFieldValue operator()(const std::string& v) const {
        TFieldValue r;
        r.Type = TFieldValue::Kind::Text;
        // This is a view of the string inside FRecords, not a copy, so ClearRecords leaves it
        // dangling.
        r.Text = v;
        return r;
    }
};

}  // namespace

void TMemoryDataSet::AddFieldDef(const std::string& Name, TFieldType Type, int Size) {
    if (Active()) throw EDatabaseError("Cannot add field '" + Name + "' to an open dataset");
    if (Name.empty()) throw EDatabaseError("A field needs a name");
    // Names are compared without regard to case, so "id" is refused once "ID" is defined.
    for (const Def& d : FDefs)
        if (SameText(d.Name, Name)) throw EDatabaseError("Duplicate field name '" + Name + "'");
    FDefs.push_back(Def{Name, Type, Size});
}

void TMemoryDataSet::AppendRecord(std::vector<TMemValue> Values) {
    // GetFieldValue indexes a record without a bounds check, so a record of the wrong width is
    // refused here.
    if (Values.size() != FDefs.size())
        throw EDatabaseError("AppendRecord: " + std::to_string(Values.size()) + " values given for " +
                             std::to_string(FDefs.size()) + " fields");
    FRecords.push_back(std::move(Values));
}

void TMemoryDataSet::DoOpen() {
    // Fields are created in FDefs order because a field's index also selects its value within the
    // record.
    for (const Def& d : FDefs) AddField(CreateField(this, d.Name, d.Type, d.Size));
    FCurrent = 0;
}

// Definitions and records are kept, so the data set can be opened again with the same contents.
void TMemoryDataSet::DoClose() { FCurrent = 0; }

bool TMemoryDataSet::DoFirst() {
    FCurrent = 0;
    return !FRecords.empty();
}

bool TMemoryDataSet::DoNext() {
    // The cursor stops one past the last record: with two records it goes 0, 1, 2 and stays at 2.
    if (FCurrent < FRecords.size()) ++FCurrent;
    return FCurrent < FRecords.size();
}

TFieldValue TMemoryDataSet::GetFieldValue(int FieldIndex) const {
    if (FCurrent >= FRecords.size()) return {};
    return std::visit(ToFieldValue{}, FRecords[FCurrent][static_cast<std::size_t>(FieldIndex)]);
}

}  // namespace mz
