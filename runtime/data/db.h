// Data sets and fields: a cursor over records whose fields have names, labels and types.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/platform/components/component.h"
#include "mzexport/platform/components/enuminfo.h"
#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/formatting/calendar.h"
#include "mzexport/platform/formatting/numberformat.h"

namespace mz {

enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid
};
inline constexpr int FieldTypeCount = 36;
// The names of the field types: FieldTypeName, FieldTypeToStr and the XML data packet's
// FieldType attribute read them here.
template <>
struct TEnumInfo<TFieldType> {
    static constexpr std::string_view TypeName = "TFieldType";
    static constexpr std::array<std::string_view, FieldTypeCount> Identifiers{
        "ftUnknown",    "ftString",     "ftSmallint", "ftInteger",     "ftWord",      "ftBoolean",
        "ftFloat",      "ftCurrency",   "ftBCD",      "ftDate",        "ftTime",      "ftDateTime",
        "ftBytes",      "ftVarBytes",   "ftAutoInc",  "ftBlob",        "ftMemo",      "ftGraphic",
        "ftFmtMemo",    "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor",    "ftFixedChar",
        "ftWideString", "ftLargeint",   "ftADT",      "ftArray",       "ftReference", "ftDataSet",
        "ftOraBlob",    "ftOraClob",    "ftVariant",  "ftInterface",   "ftIDispatch", "ftGuid"};
};

// One value of the current record as the data set delivers it to its fields. Text and
// bytes point into the data set's storage and stay valid until the cursor moves.
struct MZEXPORT_API TFieldValue {
    enum class Kind { Null, Integer, Float, Currency, Boolean, DateTime, Text } Type = Kind::Null;
    std::int64_t Int = 0;
    double Float = 0;  // Float and DateTime
    Currency Curr;
    bool Bool = false;
    std::string_view Text;  // Text (also bytes)
};

class TDataSet;

// The field base class. Each subclass supports the representations its type has and
// raises EConvertError ("Cannot access field 'X' as type Y") for the others.
class MZEXPORT_API TField : public TComponent {
public:
    TField(TDataSet* DataSet, std::string FieldName, TFieldType DataType, int Size = 0);

    TDataSet* DataSet() const { return FDataSet; }
    const std::string& FieldName() const { return FFieldName; }
    const std::string& DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const std::string& Value) { FDisplayLabel = Value; }
    // The display label, or the field name when no label is set.
    const std::string& DisplayName() const { return DisplayLabel(); }
    TFieldType DataType() const { return FDataType; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    int Index() const { return FIndex; }
    // Declared size (string fields: characters).
    virtual int Size() const { return FSize; }
    void SetSize(int Value) { FSize = Value; }
    // Bytes of the value in a record buffer; for a string field the size plus one.
    virtual int DataSize() const;
    virtual bool IsBlob() const { return false; }

    bool IsNull() const;
    virtual std::string AsString() const;
    // Appends AsString() to Out; the text fields append their value without a string of
    // its own.
    virtual void AppendAsString(std::string& Out) const { Out += AsString(); }
    virtual std::int32_t AsInteger() const;
    virtual std::int64_t AsLargeInt() const;
    virtual double AsFloat() const;
    virtual Currency AsCurrency() const;
    virtual TDateTime AsDateTime() const;
    virtual bool AsBoolean() const;

protected:
    // The current value; Null when the field is null.
    TFieldValue Value() const;
    [[noreturn]] void AccessError(const char* TypeName) const;
    // Whether the field belongs to an open data set positioned on a record.
    bool HasRecord() const;
    // "<Text> is not a valid value for field 'X'", followed by ". The allowed range is
    // <Allowed>" when Allowed is given.
    [[noreturn]] void RangeError(const std::string& Text, const std::string& Allowed = {}) const;

private:
    friend class TDataSet;
    TDataSet* FDataSet;
    std::string FFieldName;
    std::string FDisplayLabel;
    TFieldType FDataType;
    int FSize;
    bool FVisible = true;
    int FIndex = -1;
};

class MZEXPORT_API TStringField : public TField {
public:
    TStringField(TDataSet* D, std::string Name, int Size, TFieldType T = TFieldType::ftString)
        : TField(D, std::move(Name), T, Size) {}
    int DataSize() const override { return Size() + 1; }
    std::string AsString() const override;
    void AppendAsString(std::string& Out) const override;
    // The length in characters (Utf8Length) of the text that AppendAsString appends,
    // measured without copying it.
    std::size_t AsStringLength() const;
    std::int32_t AsInteger() const override;
    std::int64_t AsLargeInt() const override;
    double AsFloat() const override;
    Currency AsCurrency() const override;
    TDateTime AsDateTime() const override;
    bool AsBoolean() const override;
};
// A string field whose Size is measured by its data set on first use (the longest value of
// its column, which takes a pass over the data that most exports never need).
class MZEXPORT_API TMeasuredStringField final : public TStringField {
public:
    TMeasuredStringField(TDataSet* D, std::string Name, std::function<int()> MeasureSize)
        : TStringField(D, std::move(Name), 0), FMeasureSize(std::move(MeasureSize)) {}
    int Size() const override { return FMeasureSize(); }

private:
    std::function<int()> FMeasureSize;
};
class MZEXPORT_API TWideStringField : public TStringField {
public:
    TWideStringField(TDataSet* D, std::string Name, int Size)
        : TStringField(D, std::move(Name), Size, TFieldType::ftWideString) {}
};
class MZEXPORT_API TGuidField : public TStringField {
public:
    TGuidField(TDataSet* D, std::string Name) : TStringField(D, std::move(Name), 38, TFieldType::ftGuid) {}
};

// Base of the number fields.
class MZEXPORT_API TNumericField : public TField {
public:
    using TField::TField;
};
class MZEXPORT_API TIntegerField : public TNumericField {
public:
    TIntegerField(TDataSet* D, std::string Name, TFieldType T = TFieldType::ftInteger)
        : TNumericField(D, std::move(Name), T) {}
    int DataSize() const override { return 4; }
    std::string AsString() const override;
    std::int32_t AsInteger() const override;
    std::int64_t AsLargeInt() const override;
    double AsFloat() const override;
    Currency AsCurrency() const override;

protected:
    // Values beyond the field's range raise EConvertError.
    std::int64_t MinValue = INT32_MIN, MaxValue = INT32_MAX;
    // The value as an integer, range-checked; 0 for null.
    std::int64_t CheckedValue(const TFieldValue& V) const;
};
class MZEXPORT_API TSmallintField : public TIntegerField {
public:
    TSmallintField(TDataSet* D, std::string Name);
    int DataSize() const override { return 2; }
};
class MZEXPORT_API TWordField : public TIntegerField {
public:
    TWordField(TDataSet* D, std::string Name);
    int DataSize() const override { return 2; }
};
class MZEXPORT_API TAutoIncField : public TIntegerField {
public:
    TAutoIncField(TDataSet* D, std::string Name) : TIntegerField(D, std::move(Name), TFieldType::ftAutoInc) {}
};
class MZEXPORT_API TLargeintField : public TNumericField {
public:
    TLargeintField(TDataSet* D, std::string Name) : TNumericField(D, std::move(Name), TFieldType::ftLargeint) {}
    int DataSize() const override { return 8; }
    std::string AsString() const override;
    std::int32_t AsInteger() const override;
    std::int64_t AsLargeInt() const override;
    double AsFloat() const override;
    Currency AsCurrency() const override;
};
class MZEXPORT_API TFloatField : public TNumericField {
public:
    TFloatField(TDataSet* D, std::string Name, TFieldType T = TFieldType::ftFloat)
        : TNumericField(D, std::move(Name), T) {}
    int DataSize() const override { return 8; }
    std::string AsString() const override;    // FloatToStr: 15 significant digits
    std::int32_t AsInteger() const override;  // rounded
    std::int64_t AsLargeInt() const override;
    double AsFloat() const override;
    Currency AsCurrency() const override;
};
class MZEXPORT_API TCurrencyField : public TFloatField {
public:
    TCurrencyField(TDataSet* D, std::string Name) : TFloatField(D, std::move(Name), TFieldType::ftCurrency) {}
};
// Fixed-point decimal with up to four decimal places, held as Currency.
class MZEXPORT_API TBCDField : public TNumericField {
public:
    TBCDField(TDataSet* D, std::string Name, int Precision = 18, int Scale = 4);
    int DataSize() const override { return 34; }
    int Precision() const { return FPrecision; }
    int Scale() const { return Size(); }
    std::string AsString() const override;  // CurrToStr
    std::int32_t AsInteger() const override;
    std::int64_t AsLargeInt() const override;
    double AsFloat() const override;
    Currency AsCurrency() const override;

private:
    int FPrecision;
};
class MZEXPORT_API TBooleanField : public TField {
public:
    TBooleanField(TDataSet* D, std::string Name) : TField(D, std::move(Name), TFieldType::ftBoolean) {}
    int DataSize() const override { return 2; }
    std::string AsString() const override;  // "True" / "False"
    bool AsBoolean() const override;
};
class MZEXPORT_API TDateTimeField : public TField {
public:
    TDateTimeField(TDataSet* D, std::string Name, TFieldType T = TFieldType::ftDateTime)
        : TField(D, std::move(Name), T) {}
    int DataSize() const override { return 8; }
    std::string AsString() const override;  // DateTimeToStr
    double AsFloat() const override;
    TDateTime AsDateTime() const override;
};
class MZEXPORT_API TDateField : public TDateTimeField {
public:
    TDateField(TDataSet* D, std::string Name) : TDateTimeField(D, std::move(Name), TFieldType::ftDate) {}
    int DataSize() const override { return 4; }
    std::string AsString() const override;  // DateToStr
};
class MZEXPORT_API TTimeField : public TDateTimeField {
public:
    TTimeField(TDataSet* D, std::string Name) : TDateTimeField(D, std::move(Name), TFieldType::ftTime) {}
    int DataSize() const override { return 4; }
    std::string AsString() const override;  // TimeToStr
};
// Bytes fields: the value's bytes as they are.
class MZEXPORT_API TBinaryField : public TField {
public:
    using TField::TField;
    std::string AsString() const override;
    void AppendAsString(std::string& Out) const override;
};
class MZEXPORT_API TBytesField : public TBinaryField {
public:
    TBytesField(TDataSet* D, std::string Name, int Size)
        : TBinaryField(D, std::move(Name), TFieldType::ftBytes, Size) {}
    int DataSize() const override { return Size(); }
};
class MZEXPORT_API TVarBytesField : public TBinaryField {
public:
    TVarBytesField(TDataSet* D, std::string Name, int Size)
        : TBinaryField(D, std::move(Name), TFieldType::ftVarBytes, Size) {}
    int DataSize() const override { return Size() + 2; }
};
class MZEXPORT_API TBlobField : public TField {
public:
    TBlobField(TDataSet* D, std::string Name, TFieldType T = TFieldType::ftBlob) : TField(D, std::move(Name), T) {}
    bool IsBlob() const override { return true; }
    int DataSize() const override { return 0; }
    std::string AsString() const override;
    void AppendAsString(std::string& Out) const override;
};
class MZEXPORT_API TMemoField : public TBlobField {
public:
    TMemoField(TDataSet* D, std::string Name) : TBlobField(D, std::move(Name), TFieldType::ftMemo) {}
};
class MZEXPORT_API TGraphicField : public TBlobField {
public:
    TGraphicField(TDataSet* D, std::string Name) : TBlobField(D, std::move(Name), TFieldType::ftGraphic) {}
};

// Creates the field class that the framework uses for a field type.
MZEXPORT_API std::unique_ptr<TField> CreateField(TDataSet* DataSet, const std::string& Name, TFieldType Type,
                                                 int Size = 0);

// A cursor over records. Descendants open their source in DoOpen (creating the fields
// with AddField), position the cursor in DoFirst / DoNext and deliver values in GetFieldValue.
class MZEXPORT_API TDataSet : public TComponent {
public:
    explicit TDataSet(TComponent* AOwner = nullptr);
    ~TDataSet() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    // The published Active: while a form file is read it is only recorded, and Loaded
    // opens the data set once all its properties are there.
    bool ActiveProperty() const { return Loading() ? FStreamedActive : Active(); }
    void SetActiveProperty(bool Value) {
        if (Loading())
            FStreamedActive = Value;
        else
            SetActive(Value);
    }
    void Loaded() override;

    int FieldCount() const { return static_cast<int>(FFields.size()); }
    // EListError for an index outside 0 .. FieldCount-1.
    TField* Fields(int Index) const {
        if (Index < 0 || Index >= FieldCount()) FieldIndexError(Index);
        return FFields[static_cast<std::size_t>(Index)].get();
    }
    TField* FindField(const std::string& FieldName) const;    // case-insensitive; nullptr when absent
    TField* FieldByName(const std::string& FieldName) const;  // EDatabaseError when absent

    // First positions on the first record, or sets Eof when there is none. Next moves on;
    // past the last record Eof is set and the fields read as null.
    void First();
    void Next();
    bool Eof() const { return FEof; }
    // 1 for the first record; the record after the last counts one more. 0 when the data
    // set is closed or has no records.
    int RecNo() const { return FRecNo; }
    // The number of records when the source can count them cheaply, or -1.
    virtual std::int64_t RecordCount() { return -1; }
    // The number of records when the data set has it at hand without asking its source
    // (records in memory, or a count already taken by RecordCount), or -1. Never runs a
    // query, so a user interface can ask it at any time without waiting.
    virtual std::int64_t KnownRecordCount() const { return -1; }

    void DisableControls() { ++FDisableCount; }
    void EnableControls() {
        if (FDisableCount > 0) --FDisableCount;
    }
    bool ControlsDisabled() const { return FDisableCount > 0; }

protected:
    friend class TField;
    // Opens the source and creates the fields.
    virtual void DoOpen() = 0;
    virtual void DoClose() = 0;
    // Positions on the first record; returns false when there is none.
    virtual bool DoFirst() = 0;
    // Moves to the next record; returns false at the end.
    virtual bool DoNext() = 0;
    virtual TFieldValue GetFieldValue(int FieldIndex) const = 0;
    // Whether the value is null, without converting it (IsNull never raises for a value
    // that cannot be converted). The default asks GetFieldValue.
    virtual bool GetFieldIsNull(int FieldIndex) const {
        return GetFieldValue(FieldIndex).Type == TFieldValue::Kind::Null;
    }
    // Takes ownership of a field created for this data set.
    TField* AddField(std::unique_ptr<TField> Field);
    // Adds the field of a source column: a repeated name is made unique the framework's way
    // (ID, ID_1 ...); a string field's Size comes from MeasureSize on first use; a BCD
    // field gets Precision and Scale; every other type its standard field class.
    TField* AddColumnField(const std::string& Name, TFieldType Type, int Precision, int Scale,
                           std::function<int()> MeasureSize);
    void ClearFields();

private:
    void CheckActive() const;
    [[noreturn]] static void FieldIndexError(int Index);
    std::vector<std::unique_ptr<TField>> FFields;
    bool FActive = false;
    bool FStreamedActive = false;
    bool FEof = true;
    int FRecNo = 0;
    int FDisableCount = 0;
};

// Inline: the export loops read every cell through these two.
inline bool TField::HasRecord() const { return FDataSet && FIndex >= 0 && FDataSet->Active() && !FDataSet->Eof(); }
inline TFieldValue TField::Value() const { return HasRecord() ? FDataSet->GetFieldValue(FIndex) : TFieldValue{}; }
inline bool TField::IsNull() const { return !HasRecord() || FDataSet->GetFieldIsNull(FIndex); }

// FieldTypeToStr lives with the value formats (core); this is the data layer's own name.
MZEXPORT_API const char* FieldTypeName(TFieldType Type);

}  // namespace mz
