// Fields and the data-set cursor.
#include "mzexport/data/db.h"
#include "mzexport/platform/formatting/conversions.h"
#include "mzexport/platform/formatting/datetimeformat.h"
#include "mzexport/platform/formatting/integers.h"
#include "mzexport/platform/formatting/strutils.h"

#include <cmath>

namespace mz {

namespace {

using Kind = TFieldValue::Kind;

// Currency holds +-922337203685477.5807; doubles at or beyond these bounds do not fit.
constexpr double CurrencyLimit = 922337203685477.5807;
// A double holds 2^63 exactly but not 2^63 - 1, so range checks use >= -Int64Limit and a strict <
// Int64Limit.
constexpr double Int64Limit = 9223372036854775808.0;  // 2^63

// Rounds to the nearest integer, halves to the even neighbour (the framework's Round).
std::int64_t RoundCurrency(Currency C) {
    // Division truncates toward zero and the remainder takes the sign of Raw, hence one branch for
    // each sign. 2.5 leaves q = 2 and exactly half, and stays 2 because q is even; 3.5 becomes 4
    // and -3.5 becomes -4.
    std::int64_t q = C.Raw / Currency::Scale, r = C.Raw % Currency::Scale;
    const std::int64_t half = Currency::Scale / 2;
    if (r > half || (r == half && (q & 1)))
        ++q;
    else if (r < -half || (r == -half && (q & 1)))
        --q;
    return q;
}

std::string BoolText(bool B) { return B ? "True" : "False"; }

}  // namespace

const char* FieldTypeName(TFieldType Type) {
    // The identifiers are string literals: their text ends with a NUL.
    std::string_view name = EnumIdentifier(Type);
    // A type without an identifier still yields a usable name, so error messages can be built from
    // any value.
    return name.empty() ? "ftUnknown" : name.data();
}

// ---- TField -----------------------------------------------------------------------------

TField::TField(TDataSet* DataSet, std::string FieldName, TFieldType DataType, int Size)
    : TComponent(nullptr), FDataSet(DataSet), FFieldName(std::move(FieldName)), FDataType(DataType), FSize(Size) {}

int TField::DataSize() const { return 0; }

// The accessors below contain no return statement after this call, so it must always throw.
void TField::AccessError(const char* TypeName) const {
    throw EConvertError("Cannot access field '" + FFieldName + "' as type " + TypeName);
}

// An empty Allowed leaves out the sentence about the range.
void TField::RangeError(const std::string& Text, const std::string& Allowed) const {
    std::string msg = Text + " is not a valid value for field '" + FFieldName + "'";
    if (!Allowed.empty()) msg += ". The allowed range is " + Allowed;
    throw EConvertError(msg);
}

// The base accessors refuse every conversion. A field class overrides those that make sense for
// its type; one it does not override raises an error instead of giving a made-up value.
std::string TField::AsString() const { AccessError("String"); }
std::int32_t TField::AsInteger() const { AccessError("Integer"); }
std::int64_t TField::AsLargeInt() const { AccessError("LargeInt"); }
double TField::AsFloat() const { AccessError("Float"); }
Currency TField::AsCurrency() const { AccessError("Currency"); }
TDateTime TField::AsDateTime() const { AccessError("DateTime"); }
bool TField::AsBoolean() const { AccessError("Boolean"); }

// ---- conversions shared by the field classes ----------------------------------------------
// A data set delivers each field's value in the kind that belongs to its type (Integer for
// integer fields, Text for string fields ...); these helpers also accept the other kinds, so
// that a data set filled in code may hand over a double for a currency field or text for a
// date field. Text that does not parse raises the text converter's EConvertError.

namespace {

// Throws in every case, which is why the switch cases below can end with it and do not run on into
// the next case.
[[noreturn]] void KindError(const TField& F, const char* What, const std::string& Text) {
    throw EConvertError(Text + " is not a valid " + What + " value for field '" + F.FieldName() + "'");
}

// Gives Null as empty text, so a caller that must tell Null from an empty string has to look at
// the kind itself.
std::string ValueText(const TFieldValue& V) {
    switch (V.Type) {
        case Kind::Null:
            return {};
        case Kind::Integer:
            return IntToStr(V.Int);
        case Kind::Float:
            return FloatToStr(V.Float);
        case Kind::Currency:
            return CurrToStr(V.Curr);
        case Kind::Boolean:
            return BoolText(V.Bool);
        case Kind::DateTime:
            // A date-time has no member of its own: it travels in Float as a day count.
            return DateTimeToStr(V.Float);
        case Kind::Text:
            return std::string(V.Text);
    }
    return {};
}

// The text of a field whose value is text as it comes, of others as ValueText gives it.
void AppendValueText(const TFieldValue& V, std::string& Out) {
    // Text goes straight into Out, without a temporary string.
    if (V.Type == Kind::Text)
        Out.append(V.Text);
    else
        Out += ValueText(V);
}

std::int64_t ToInt64(const TField& F, const TFieldValue& V) {
    switch (V.Type) {
        case Kind::Null:
            return 0;
        case Kind::Integer:
            return V.Int;
        case Kind::Float:
            // The cast is undefined for NaN, infinities and values outside 64 bits, so all of
            // these are ruled out before it.
            if (std::isfinite(V.Float) && V.Float == std::trunc(V.Float) && V.Float >= -Int64Limit &&
                V.Float < Int64Limit)
                return static_cast<std::int64_t>(V.Float);
            KindError(F, "integer", FloatToStr(V.Float));
        case Kind::Currency:
            // Raw holds the amount times Scale, so a remainder means there are decimals.
            if (V.Curr.Raw % Currency::Scale == 0) return V.Curr.Raw / Currency::Scale;
            KindError(F, "integer", CurrToStr(V.Curr));
        case Kind::Boolean:
            return V.Bool ? 1 : 0;
        case Kind::DateTime:
            KindError(F, "integer", DateTimeToStr(V.Float));
        case Kind::Text:
            return StrToInt64(V.Text);
    }
    return 0;
}

double ToDouble(const TField& F, const TFieldValue& V) {
    switch (V.Type) {
        case Kind::Null:
            return 0;
        case Kind::Integer:
            // Integers beyond 2^53 may lose their last digits here.
            return static_cast<double>(V.Int);
        case Kind::Float:
        case Kind::DateTime:
            return V.Float;
        case Kind::Currency:
            return V.Curr.ToDouble();
        case Kind::Boolean:
            KindError(F, "floating-point", BoolText(V.Bool));
        case Kind::Text:
            return StrToFloat(V.Text);
    }
    return 0;
}

Currency DoubleToCurrency(const TField& F, double D) {
    // Written as a negated "less than" so that NaN, for which every comparison is false, is
    // refused as well.
    if (!(std::fabs(D) < CurrencyLimit)) KindError(F, "currency", FloatToStr(D));
    return Currency::FromDouble(D);
}

Currency ToCurrency(const TField& F, const TFieldValue& V) {
    switch (V.Type) {
        case Kind::Null:
            return {};
        case Kind::Integer:
            // The largest whole amount that fits: 922337203685477 times 10000 stays within 64
            // bits, 922337203685478 times 10000 does not.
            if (V.Int > 922337203685477 || V.Int < -922337203685477) KindError(F, "currency", IntToStr(V.Int));
            return Currency::FromInt(V.Int);
        case Kind::Float:
        case Kind::DateTime:
            return DoubleToCurrency(F, V.Float);
        case Kind::Currency:
            return V.Curr;
        case Kind::Boolean:
            KindError(F, "currency", BoolText(V.Bool));
        case Kind::Text:
            return StrToCurr(V.Text);
    }
    return {};
}

// Plain numbers are taken as day counts from 1899-12-30: 1.5 is noon on 1899-12-31. Null gives 0,
// which is a valid date too, so Null has to be tested for separately.
TDateTime ToDateTime(const TField& F, const TFieldValue& V) {
    switch (V.Type) {
        case Kind::Null:
            return 0;
        case Kind::Integer:
            return static_cast<double>(V.Int);
        case Kind::Float:
        case Kind::DateTime:
            return V.Float;
        case Kind::Currency:
            return V.Curr.ToDouble();
        case Kind::Boolean:
            KindError(F, "date-time", BoolText(V.Bool));
        case Kind::Text:
            return StrToDateTime(V.Text);
    }
    return 0;
}

// Text to Boolean: T, t, Y, y as the first character mean true; F, f, N, n false.
bool TextToBool(const TField& F, std::string_view S) {
    // Only the first character counts, so "Yes" and "y" are both true. Digits are not accepted:
    // "1" and "0" end in the error below.
    if (!S.empty()) {
        switch (S.front()) {
            case 'T':
            case 't':
            case 'Y':
            case 'y':
                return true;
            case 'F':
            case 'f':
            case 'N':
            case 'n':
                return false;
            default:
                break;
        }
    }
    // Empty text arrives here as well; the quotes make it visible in the message.
    KindError(F, "Boolean", "'" + std::string(S) + "'");
}

// Integers count as true when they are not 0, but fractional kinds and dates are refused. Null
// reads as false.
bool ToBool(const TField& F, const TFieldValue& V) {
    switch (V.Type) {
        case Kind::Null:
            return false;
        case Kind::Boolean:
            return V.Bool;
        case Kind::Integer:
            return V.Int != 0;
        case Kind::Text:
            return TextToBool(F, V.Text);
        case Kind::Float:
            KindError(F, "Boolean", FloatToStr(V.Float));
        case Kind::Currency:
            KindError(F, "Boolean", CurrToStr(V.Curr));
        case Kind::DateTime:
            KindError(F, "Boolean", DateTimeToStr(V.Float));
    }
    return false;
}

}  // namespace

// ---- string fields --------------------------------------------------------------------------

std::string TStringField::AsString() const {
    TFieldValue v = Value();
    // Null takes the ValueText branch and comes back as an empty string.
    return v.Type == Kind::Text ? std::string(v.Text) : ValueText(v);
}
void TStringField::AppendAsString(std::string& Out) const { AppendValueText(Value(), Out); }
std::size_t TStringField::AsStringLength() const {
    const TFieldValue v = Value();
    // Measures the same text that AsString returns, but does not copy a text value to do so.
    return v.Type == Kind::Text ? Utf8Length(v.Text) : Utf8Length(ValueText(v));
}
std::int32_t TStringField::AsInteger() const {
    TFieldValue v = Value();
    // Null has to be caught before parsing, because its empty text is no number. The numeric
    // accessors below follow the same pattern.
    if (v.Type == Kind::Null) return 0;
    // Other kinds go through their text, so a Float of 2.5 is refused by StrToInt rather than
    // rounded.
    return v.Type == Kind::Text ? StrToInt(v.Text) : StrToInt(ValueText(v));
}
std::int64_t TStringField::AsLargeInt() const {
    TFieldValue v = Value();
    if (v.Type == Kind::Null) return 0;
    return v.Type == Kind::Text ? StrToInt64(v.Text) : StrToInt64(ValueText(v));
}
double TStringField::AsFloat() const {
    TFieldValue v = Value();
    if (v.Type == Kind::Null) return 0;
    return v.Type == Kind::Text ? StrToFloat(v.Text) : StrToFloat(ValueText(v));
}
Currency TStringField::AsCurrency() const {
    TFieldValue v = Value();
    if (v.Type == Kind::Null) return {};
    return v.Type == Kind::Text ? StrToCurr(v.Text) : StrToCurr(ValueText(v));
}
TDateTime TStringField::AsDateTime() const {
    TFieldValue v = Value();
    if (v.Type == Kind::Null) return 0;
    return v.Type == Kind::Text ? StrToDateTime(v.Text) : StrToDateTime(ValueText(v));
}
bool TStringField::AsBoolean() const {
    TFieldValue v = Value();
    if (v.Type == Kind::Null) return false;
    if (v.Type == Kind::Boolean) return v.Bool;
    // An Integer is judged by its text here, so 1 raises an error, whereas ToBool in a Boolean
    // field takes it as true.
    return v.Type == Kind::Text ? TextToBool(*this, v.Text) : TextToBool(*this, ValueText(v));
}

// ---- integer fields -------------------------------------------------------------------------

TSmallintField::TSmallintField(TDataSet* D, std::string Name)
    : TIntegerField(D, std::move(Name), TFieldType::ftSmallint) {
    // These bounds are all that narrows the type: the inherited numeric accessors pass through
    // CheckedValue, which reads them.
    MinValue = -32768;
    MaxValue = 32767;
}

TWordField::TWordField(TDataSet* D, std::string Name) : TIntegerField(D, std::move(Name), TFieldType::ftWord) {
    MinValue = 0;
    MaxValue = 65535;
}

// Converts first and checks the range second, so a fraction is reported as a wrong kind of value
// and a whole number that is too large as out of range. 40000 in a smallint field raises an error
// that names "-32768 to 32767".
std::int64_t TIntegerField::CheckedValue(const TFieldValue& V) const {
    const std::int64_t n = ToInt64(*this, V);
    if (n < MinValue || n > MaxValue) RangeError(IntToStr(n), IntToStr(MinValue) + " to " + IntToStr(MaxValue));
    return n;
}

std::string TIntegerField::AsString() const {
    TFieldValue v = Value();
    // Without the test for Null the conversion would give 0 and the text "0" for a missing value.
    return v.Type == Kind::Null ? std::string() : IntToStr(CheckedValue(v));
}
std::int32_t TIntegerField::AsInteger() const {
    // Every integer field's range lies within 32 bits.
    return static_cast<std::int32_t>(CheckedValue(Value()));
}
std::int64_t TIntegerField::AsLargeInt() const { return CheckedValue(Value()); }
double TIntegerField::AsFloat() const { return static_cast<double>(CheckedValue(Value())); }
// Needs no check of its own, as a 32-bit value fits Currency with room to spare.
Currency TIntegerField::AsCurrency() const { return Currency::FromInt(CheckedValue(Value())); }

std::string TLargeintField::AsString() const {
    TFieldValue v = Value();
    return v.Type == Kind::Null ? std::string() : IntToStr(ToInt64(*this, v));
}
std::int32_t TLargeintField::AsInteger() const {
    std::int64_t n = ToInt64(*this, Value());
    // The field holds the full 64 bits, so the range matters only where the value is narrowed.
    if (n < INT32_MIN || n > INT32_MAX) RangeError(IntToStr(n), "-2147483648 to 2147483647");
    return static_cast<std::int32_t>(n);
}
std::int64_t TLargeintField::AsLargeInt() const { return ToInt64(*this, Value()); }
double TLargeintField::AsFloat() const { return static_cast<double>(ToInt64(*this, Value())); }
Currency TLargeintField::AsCurrency() const {
    std::int64_t n = ToInt64(*this, Value());
    // The same whole-unit bounds as in ToCurrency, tested here so that the message can name the
    // allowed range.
    if (n > 922337203685477 || n < -922337203685477) RangeError(IntToStr(n), "-922337203685477 to 922337203685477");
    return Currency::FromInt(n);
}

// ---- floating-point and currency fields -------------------------------------------------------

std::string TFloatField::AsString() const {
    TFieldValue v = Value();
    return v.Type == Kind::Null ? std::string() : FloatToStr(ToDouble(*this, v));
}
std::int32_t TFloatField::AsInteger() const {
    // Unlike ToInt64, this accepts fractions. In the default rounding mode halves go to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(ToDouble(*this, Value()));
    // Tested after rounding, so 2147483647.4 still fits while 2147483647.5 rounds up and is
    // refused. The negated form also catches NaN.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) RangeError(FloatToStr(r), "-2147483648 to 2147483647");
    return static_cast<std::int32_t>(r);
}
std::int64_t TFloatField::AsLargeInt() const {
    const double r = std::nearbyint(ToDouble(*this, Value()));
    // The upper bound is strict because 2^63 itself does not fit into 64 bits.
    if (!(r >= -Int64Limit && r < Int64Limit)) RangeError(FloatToStr(r), "-9223372036854775808 to 9223372036854775807");
    return static_cast<std::int64_t>(r);
}
double TFloatField::AsFloat() const { return ToDouble(*this, Value()); }
Currency TFloatField::AsCurrency() const {
    TFieldValue v = Value();
    // Handed over as it is: a detour through double could change the last decimals of a large
    // amount.
    if (v.Type == Kind::Currency) return v.Curr;
    const double d = ToDouble(*this, v);
    if (!(std::fabs(d) < CurrencyLimit)) RangeError(FloatToStr(d), "-922337203685477.5807 to 922337203685477.5807");
    return Currency::FromDouble(d);
}

TBCDField::TBCDField(TDataSet* D, std::string Name, int Precision, int Scale)
    : TNumericField(D, std::move(Name), TFieldType::ftBCD, Scale), FPrecision(Precision) {
    // Values of this field are read as Currency, which has four decimals, so a larger scale could
    // not be kept. The check runs after the base class is built, which is what makes FieldName()
    // usable in the message.
    if (Scale < 0 || Scale > 4)
        throw EDatabaseError("Invalid size " + std::to_string(Scale) + " for BCD field '" + FieldName() +
                             "' (0 to 4 decimals)");
}

std::string TBCDField::AsString() const {
    TFieldValue v = Value();
    // The text is made from Currency, not from a double, so decimals such as 0.1 come out exactly.
    return v.Type == Kind::Null ? std::string() : CurrToStr(ToCurrency(*this, v));
}
std::int32_t TBCDField::AsInteger() const {
    // Rounds in integer arithmetic, halves to even, and checks the 32-bit range on the result.
    const std::int64_t n = RoundCurrency(AsCurrency());
    if (n < INT32_MIN || n > INT32_MAX) RangeError(IntToStr(n), "-2147483648 to 2147483647");
    return static_cast<std::int32_t>(n);
}
// No range check is needed: Raw divided by Scale is always far inside 64 bits.
std::int64_t TBCDField::AsLargeInt() const { return RoundCurrency(AsCurrency()); }
double TBCDField::AsFloat() const { return AsCurrency().ToDouble(); }
Currency TBCDField::AsCurrency() const { return ToCurrency(*this, Value()); }

// ---- Boolean and date-time fields ---------------------------------------------------------------

std::string TBooleanField::AsString() const {
    TFieldValue v = Value();
    return v.Type == Kind::Null ? std::string() : BoolText(ToBool(*this, v));
}
bool TBooleanField::AsBoolean() const { return ToBool(*this, Value()); }

namespace {
// A date field holds whole days, a time field the time of day only. With the framework's
// encoding of days before 1899-12-30 (negative day count, positive fraction subtracted)
// the day part is the value truncated toward zero and the time part its absolute fraction.
TDateTime Normalized(TFieldType Type, TDateTime D) {
    // For example -1.25 is 1899-12-29 at 06:00: a date field keeps -1, a time field 0.25, which is
    // 06:00.
    if (Type == TFieldType::ftDate) return std::trunc(D);
    if (Type == TFieldType::ftTime) return std::fabs(D - std::trunc(D));
    return D;
}
}  // namespace

std::string TDateTimeField::AsString() const {
    TFieldValue v = Value();
    return v.Type == Kind::Null ? std::string() : DateTimeToStr(Normalized(DataType(), ToDateTime(*this, v)));
}
double TDateTimeField::AsFloat() const { return AsDateTime(); }
// Reads the value and cuts it to what the field type holds, so AsFloat, which calls this, gives
// the same day count. Null comes back as 0.
TDateTime TDateTimeField::AsDateTime() const { return Normalized(DataType(), ToDateTime(*this, Value())); }

std::string TDateField::AsString() const {
    TFieldValue v = Value();
    return v.Type == Kind::Null ? std::string() : DateToStr(Normalized(DataType(), ToDateTime(*this, v)));
}
std::string TTimeField::AsString() const {
    TFieldValue v = Value();
    return v.Type == Kind::Null ? std::string() : TimeToStr(Normalized(DataType(), ToDateTime(*this, v)));
}

// ---- binary fields ------------------------------------------------------------------------------

std::string TBinaryField::AsString() const {
    TFieldValue v = Value();
    // Bytes delivered as Text are passed on unchanged, with no encoding into hexadecimal or the
    // like.
    return v.Type == Kind::Text ? std::string(v.Text) : ValueText(v);
}
void TBinaryField::AppendAsString(std::string& Out) const { AppendValueText(Value(), Out); }
std::string TBlobField::AsString() const {
    TFieldValue v = Value();
    return v.Type == Kind::Text ? std::string(v.Text) : ValueText(v);
}
void TBlobField::AppendAsString(std::string& Out) const { AppendValueText(Value(), Out); }

// ---- CreateField ----------------------------------------------------------------------------------

std::unique_ptr<TField> CreateField(TDataSet* DataSet, const std::string& Name, TFieldType Type, int Size) {
    using T = TFieldType;
    // Every type is named and there is no default label, so a compiler can warn when a new type is
    // not handled. The field returned belongs to the caller and is not yet in the data set;
    // AddField puts it there.
    switch (Type) {
        case T::ftString:
        case T::ftFixedChar:
            return std::make_unique<TStringField>(DataSet, Name, Size, Type);
        case T::ftWideString:
            return std::make_unique<TWideStringField>(DataSet, Name, Size);
        case T::ftGuid:
            return std::make_unique<TGuidField>(DataSet, Name);
        case T::ftSmallint:
            return std::make_unique<TSmallintField>(DataSet, Name);
        case T::ftInteger:
            return std::make_unique<TIntegerField>(DataSet, Name);
        case T::ftWord:
            return std::make_unique<TWordField>(DataSet, Name);
        case T::ftAutoInc:
            return std::make_unique<TAutoIncField>(DataSet, Name);
        case T::ftLargeint:
            return std::make_unique<TLargeintField>(DataSet, Name);
        case T::ftBoolean:
            return std::make_unique<TBooleanField>(DataSet, Name);
        case T::ftFloat:
            return std::make_unique<TFloatField>(DataSet, Name);
        case T::ftCurrency:
            return std::make_unique<TCurrencyField>(DataSet, Name);
        // Size is the number of decimals; 0 stands for the default of four.
        case T::ftBCD:
            // A Size outside 1 to 4, other than 0, makes the TBCDField constructor throw.
            return std::make_unique<TBCDField>(DataSet, Name, 18, Size == 0 ? 4 : Size);
        case T::ftDate:
            return std::make_unique<TDateField>(DataSet, Name);
        case T::ftTime:
            return std::make_unique<TTimeField>(DataSet, Name);
        case T::ftDateTime:
            return std::make_unique<TDateTimeField>(DataSet, Name);
        case T::ftBytes:
            return std::make_unique<TBytesField>(DataSet, Name, Size);
        case T::ftVarBytes:
            return std::make_unique<TVarBytesField>(DataSet, Name, Size);
        case T::ftMemo:
            return std::make_unique<TMemoField>(DataSet, Name);
        case T::ftGraphic:
            return std::make_unique<TGraphicField>(DataSet, Name);
        case T::ftBlob:
        case T::ftFmtMemo:
        case T::ftParadoxOle:
        case T::ftDBaseOle:
        case T::ftTypedBinary:
        case T::ftOraBlob:
        case T::ftOraClob:
            return std::make_unique<TBlobField>(DataSet, Name, Type);
        // These types have no field class and leave the switch for the error below.
        case T::ftUnknown:
        case T::ftCursor:
        case T::ftADT:
        case T::ftArray:
        case T::ftReference:
        case T::ftDataSet:
        case T::ftVariant:
        case T::ftInterface:
        case T::ftIDispatch:
            break;
    }
    throw EDatabaseError("Field '" + Name + "' has the unsupported type " + FieldTypeName(Type));
}

// ---- TDataSet ---------------------------------------------------------------------------------------

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

// Descendants close their source in their own destructor (DoClose is theirs); what is left
// here are the fields. Components that asked for a free notification hear of it in
// TComponent's destructor.
TDataSet::~TDataSet() { ClearFields(); }

void TDataSet::Loaded() {
    TComponent::Loaded();
    if (FStreamedActive) {
        // Opening was put off until loading is complete. The flag is cleared first, so an open
        // that fails is not tried again by a later call.
        FStreamedActive = false;
        SetActive(true);
    }
}

void TDataSet::SetActive(bool Value) {
    if (Value == FActive) return;
    if (Value) {
        try {
            DoOpen();
            // Has to be set before First, which begins with CheckActive and would refuse a closed
            // data set.
            FActive = true;
            First();
        } catch (...) {
            // A failed open must leave the same state as a closed data set: not active, at the
            // end, record 0 and no fields.
            FActive = false;
            try {
                // Also runs when DoOpen itself failed, so a DoClose has to cope with a source that
                // is only partly open. Its own error is swallowed, so that the caller sees the
                // reason why opening failed.
                DoClose();
            } catch (...) {}
            ClearFields();
            FEof = true;
            FRecNo = 0;
            throw;
        }
    } else {
        // The state is reset before DoClose, so the data set counts as closed even when closing
        // the source throws.
        FActive = false;
        FEof = true;
        FRecNo = 0;
        try {
            DoClose();
        } catch (...) {
            // The fields go on both paths, but only after DoClose, which may still use them.
            ClearFields();
            throw;
        }
        ClearFields();
    }
}

void TDataSet::FieldIndexError(int Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// Compares without regard to case and returns the first match, or null when there is none. The
// pointer stays owned by the data set.
TField* TDataSet::FindField(const std::string& FieldName) const {
    for (const auto& f : FFields)
        if (SameText(f->FieldName(), FieldName)) return f.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const std::string& FieldName) const {
    // For callers that need the field: the result is never null, since a missing name raises an
    // error.
    if (TField* f = FindField(FieldName)) return f;
    std::string msg = "Field '" + FieldName + "' not found";
    // The component name, when there is one, tells which data set of several is meant.
    throw EDatabaseError(Name().empty() ? msg : Name() + ": " + msg);
}

void TDataSet::CheckActive() const {
    if (!FActive) {
        const std::string msg = "Cannot perform this operation on a closed dataset";
        throw EDatabaseError(Name().empty() ? msg : Name() + ": " + msg);
    }
}

void TDataSet::First() {
    CheckActive();
    const bool found = DoFirst();
    // An empty data set is at its end at once, with record number 0; otherwise counting starts at
    // 1.
    FEof = !found;
    FRecNo = found ? 1 : 0;
}

void TDataSet::Next() {
    CheckActive();
    // At the end a further call changes nothing, so DoNext is not called again after it has
    // returned false.
    if (FEof) return;
    // If DoNext throws, both FEof and FRecNo keep their values.
    if (!DoNext()) FEof = true;
    ++FRecNo;
}

TField* TDataSet::AddField(std::unique_ptr<TField> Field) {
    Field->FDataSet = this;
    // Taken before the push, so the index equals the position in FFields.
    Field->FIndex = FieldCount();
    FFields.push_back(std::move(Field));
    // The field is held through a pointer, so this address stays valid when the vector grows,
    // until ClearFields.
    return FFields.back().get();
}

TField* TDataSet::AddColumnField(const std::string& Name, TFieldType Type, int Precision, int Scale,
                                 std::function<int()> MeasureSize) {
    std::string name = Name;
    // FindField ignores case, so the columns "ID", "id" and "ID" become "ID", "id_1" and "ID_2".
    // The number is always added to the original name, never to an earlier attempt.
    for (int k = 1; FindField(name); ++k) name = Name + "_" + std::to_string(k);
    // Only string fields take over MeasureSize; for other types it is dropped unused.
    if (Type == TFieldType::ftString)
        return AddField(std::make_unique<TMeasuredStringField>(this, name, std::move(MeasureSize)));
    // Built directly because CreateField reads a size of 0 as four decimals, while here a Scale of
    // 0 really means none.
    if (Type == TFieldType::ftBCD) return AddField(std::make_unique<TBCDField>(this, name, Precision, Scale));
    return AddField(CreateField(this, name, Type));
}

// Destroys the fields, so pointers obtained from FindField, FieldByName or AddField must not be
// used after the data set is closed.
void TDataSet::ClearFields() { FFields.clear(); }

}  // namespace mz
