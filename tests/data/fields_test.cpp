// Field classes: types, text rendering, conversions and their errors, read through an
// in-memory data set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "mzexport/data/memdataset.h"

using namespace mz;
using ::testing::HasSubstr;
using FT = TFieldType;

namespace {

// Fixed locale values, so that the date, time and number texts below do not depend on
// the machine's locale.
class FixedFormatSettings : public ::testing::Environment {
public:
    // GoogleTest calls this once before the first test runs, and the settings then hold for the
    // whole process. The "/" in the date format stands for DateSeparator, which is why May 17
    // renders as "2024-05-17" below although the format is written with slashes.
    void SetUp() override {
        TFormatSettings fs = TFormatSettings::CLocale();
        fs.DecimalSeparator = '.';
        fs.ShortDateFormat = "yyyy/mm/dd";
        fs.DateSeparator = '-';
        fs.LongTimeFormat = "hh:nn:ss";
        fs.TimeSeparator = ':';
        DefaultFormatSettings() = fs;
    }
};
// Registered while static objects are initialised, because an environment has to be known before
// RUN_ALL_TESTS starts. GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const Env = ::testing::AddGlobalTestEnvironment(new FixedFormatSettings);

// A data set with one field of the given type and one record holding Value.
struct OneValue {
    // Owns the field that f() refers to, so a reference from f() is valid only as long as this
    // object lives.
    TMemoryDataSet ds;
    // Opening places the cursor on the single record, so f() can be read at once. Errors that
    // depend on the value are expected from the read and not from here: the tests build this
    // object outside their EXPECT_THROW.
    explicit OneValue(FT Type, TMemValue Value, int Size = 0, const std::string& Name = "F") {
        ds.AddFieldDef(Name, Type, Size);
        ds.AppendRecord({std::move(Value)});
        ds.Open();
    }
    TField& f() { return *ds.Fields(0); }
};

// Whole days counted from 1899-12-30, which is day 0.
constexpr TDateTime May17 = 45429;  // 2024-05-17
// The time of day as a fraction of a day: 14:32:05 is 52325 seconds, divided by 86400 about
// 0.6056. Added to May17 it makes a full date-time.
constexpr TDateTime At143205 = (14 * 3600 + 32 * 60 + 5) / 86400.0;

}  // namespace

TEST(FieldTypeName, AllThirtySixNamesInDeclarationOrder) {
    // The position in this table is the numeric value of the enumerator, since the loop casts the
    // index to the type. A type inserted in the middle has to be inserted at the same place here.
    const char* names[] = {"ftUnknown",    "ftString",     "ftSmallint", "ftInteger",     "ftWord",      "ftBoolean",
                           "ftFloat",      "ftCurrency",   "ftBCD",      "ftDate",        "ftTime",      "ftDateTime",
                           "ftBytes",      "ftVarBytes",   "ftAutoInc",  "ftBlob",        "ftMemo",      "ftGraphic",
                           "ftFmtMemo",    "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor",    "ftFixedChar",
                           "ftWideString", "ftLargeint",   "ftADT",      "ftArray",       "ftReference", "ftDataSet",
                           "ftOraBlob",    "ftOraClob",    "ftVariant",  "ftInterface",   "ftIDispatch", "ftGuid"};
    // Breaks the build when a type is added or removed without touching the table, so the loop
    // below cannot run past its end.
    static_assert(sizeof names / sizeof names[0] == FieldTypeCount);
    for (int i = 0; i < FieldTypeCount; ++i) EXPECT_STREQ(FieldTypeName(static_cast<FT>(i)), names[i]) << i;
}

TEST(CreateField, ClassSizesAndBlobnessPerType) {
    struct Case {
        FT Type;
        int Size;
        // A class cannot be stored in a table, so each case holds a predicate that tests for it.
        std::function<bool(TField*)> IsClass;
        // The size of the field's value buffer. Strings need their size plus one (20 gives 21),
        // ftVarBytes its size plus two (16 gives 18), blobs report 0, and ftGuid gives 39 although
        // no size is passed.
        int DataSize;
        bool Blob;
        bool String, Numeric;
    };
    // Turns a null pointer of type C* into a test for class C; the pointer only carries the type
    // and is never followed. The dynamic_cast also accepts classes derived from C, so a match
    // means "C or a descendant".
    auto is = [](auto* proto) {
        using C = std::remove_pointer_t<decltype(proto)>;
        return [](TField* f) { return dynamic_cast<C*>(f) != nullptr; };
    };
    const Case cases[] = {
        {FT::ftString, 20, is((TStringField*)nullptr), 21, false, true, false},
        {FT::ftFixedChar, 3, is((TStringField*)nullptr), 4, false, true, false},
        {FT::ftWideString, 10, is((TWideStringField*)nullptr), 11, false, true, false},
        {FT::ftGuid, 0, is((TGuidField*)nullptr), 39, false, true, false},
        {FT::ftSmallint, 0, is((TSmallintField*)nullptr), 2, false, false, true},
        {FT::ftInteger, 0, is((TIntegerField*)nullptr), 4, false, false, true},
        {FT::ftWord, 0, is((TWordField*)nullptr), 2, false, false, true},
        {FT::ftAutoInc, 0, is((TAutoIncField*)nullptr), 4, false, false, true},
        {FT::ftLargeint, 0, is((TLargeintField*)nullptr), 8, false, false, true},
        {FT::ftFloat, 0, is((TFloatField*)nullptr), 8, false, false, true},
        {FT::ftCurrency, 0, is((TCurrencyField*)nullptr), 8, false, false, true},
        {FT::ftBCD, 2, is((TBCDField*)nullptr), 34, false, false, true},
        {FT::ftBoolean, 0, is((TBooleanField*)nullptr), 2, false, false, false},
        {FT::ftDate, 0, is((TDateField*)nullptr), 4, false, false, false},
        {FT::ftTime, 0, is((TTimeField*)nullptr), 4, false, false, false},
        {FT::ftDateTime, 0, is((TDateTimeField*)nullptr), 8, false, false, false},
        {FT::ftBytes, 16, is((TBytesField*)nullptr), 16, false, false, false},
        {FT::ftVarBytes, 16, is((TVarBytesField*)nullptr), 18, false, false, false},
        {FT::ftBlob, 0, is((TBlobField*)nullptr), 0, true, false, false},
        {FT::ftMemo, 0, is((TMemoField*)nullptr), 0, true, false, false},
        {FT::ftGraphic, 0, is((TGraphicField*)nullptr), 0, true, false, false},
        {FT::ftFmtMemo, 0, is((TBlobField*)nullptr), 0, true, false, false},
        {FT::ftOraClob, 0, is((TBlobField*)nullptr), 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FieldTypeName(c.Type));
        // The field stands alone here with a null first argument. That is enough because the
        // checks read its definition and never a value.
        auto f = CreateField(nullptr, "X", c.Type, c.Size);
        EXPECT_EQ(f->DataType(), c.Type);
        EXPECT_TRUE(c.IsClass(f.get()));
        EXPECT_EQ(f->DataSize(), c.DataSize);
        EXPECT_EQ(f->IsBlob(), c.Blob);
        EXPECT_EQ(dynamic_cast<TStringField*>(f.get()) != nullptr, c.String);
        EXPECT_EQ(dynamic_cast<TNumericField*>(f.get()) != nullptr, c.Numeric);
        EXPECT_TRUE(f->Visible());
        EXPECT_EQ(f->DisplayName(), "X");
    }
    // For ftBCD the size argument is the number of decimals. Left out it becomes 4, which is also
    // the most that is accepted, as Currency counts ten-thousandths; 5 is therefore refused.
    EXPECT_EQ(dynamic_cast<TBCDField&>(*CreateField(nullptr, "X", FT::ftBCD, 2)).Scale(), 2);
    EXPECT_EQ(dynamic_cast<TBCDField&>(*CreateField(nullptr, "X", FT::ftBCD)).Scale(), 4);
    EXPECT_THROW(CreateField(nullptr, "X", FT::ftBCD, 5), EDatabaseError);
}

TEST(CreateField, TypesWithoutAFieldClassAreRejectedByName) {
    for (FT t : {FT::ftUnknown, FT::ftCursor, FT::ftADT, FT::ftArray, FT::ftReference, FT::ftDataSet, FT::ftVariant,
                 FT::ftInterface, FT::ftIDispatch}) {
        try {
            // There is no fallback to a general field class: creation throws, and the message has
            // to name both the field and its type so that the column can be found.
            CreateField(nullptr, "OBJ", t);
            ADD_FAILURE() << FieldTypeName(t);
        } catch (const EDatabaseError& e) {
            EXPECT_THAT(e.Message(), HasSubstr("'OBJ'"));
            EXPECT_THAT(e.Message(), HasSubstr(FieldTypeName(t)));
        }
    }
}

TEST(Field, LabelFallsBackToTheFieldName) {
    TStringField f(nullptr, "NAME", 10);
    EXPECT_EQ(f.DisplayLabel(), "NAME");
    // The label changes what is displayed and leaves FieldName alone, so lookups by name are not
    // affected by it.
    f.SetDisplayLabel("Customer name");
    EXPECT_EQ(f.DisplayLabel(), "Customer name");
    EXPECT_EQ(f.DisplayName(), "Customer name");
    EXPECT_EQ(f.FieldName(), "NAME");
}

TEST(FieldAsString, RendersEachTypeAsTheFrameworkDoesAlsoWhenAppended) {
    struct Case {
        FT Type;
        TMemValue Value;
        // Null where the value is raw bytes. Such a value may contain a zero byte, which would end
        // a C string early, so the expectation is then taken from Value itself.
        const char* Text;
    };
    // Some values are picked to expose a detour. 9007199254740993 is 2^53 + 1, which a double
    // cannot hold, so a large integer must not be rendered through one. One third shows the limit
    // of 15 significant digits, and raw -1999990 shows that trailing zeros are dropped: -199.999,
    // not -199.9990. A date-time at midnight renders without its time.
    const Case cases[] = {
        {FT::ftString, std::string("Zoë; \"x\"\r\n"), "Zoë; \"x\"\r\n"},
        {FT::ftString, std::string(), ""},
        {FT::ftSmallint, std::int64_t{-32768}, "-32768"},
        {FT::ftInteger, std::int64_t{2147483647}, "2147483647"},
        {FT::ftWord, std::int64_t{65535}, "65535"},
        {FT::ftAutoInc, std::int64_t{7}, "7"},
        {FT::ftLargeint, std::int64_t{9007199254740993}, "9007199254740993"},
        {FT::ftFloat, 1.0 / 3, "0.333333333333333"},
        {FT::ftFloat, 1234.5, "1234.5"},
        {FT::ftFloat, -0.25, "-0.25"},
        {FT::ftCurrency, 12.5, "12.5"},
        {FT::ftCurrency, Currency::FromRaw(123456), "12.3456"},
        {FT::ftBCD, Currency::FromRaw(-1999990), "-199.999"},
        {FT::ftBCD, Currency::FromRaw(20000), "2"},
        {FT::ftBoolean, true, "True"},
        {FT::ftBoolean, false, "False"},
        {FT::ftDate, TDateTimeValue{May17}, "2024-05-17"},
        {FT::ftTime, TDateTimeValue{At143205}, "14:32:05"},
        {FT::ftDateTime, TDateTimeValue{May17 + At143205}, "2024-05-17 14:32:05"},
        {FT::ftDateTime, TDateTimeValue{May17}, "2024-05-17"},
        {FT::ftBlob, std::string("\x89PNG\0\x01", 6), nullptr},
        {FT::ftMemo, std::string("line 1\nline 2"), "line 1\nline 2"},
        {FT::ftBytes, std::string("\x00\xff", 2), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FieldTypeName(c.Type)) + " " + (c.Text ? c.Text : "(bytes)"));
        // ftBytes gets the length of its two-byte value. The others pass 0, and their text still
        // comes back whole, so a declared size of 0 does not shorten a string.
        OneValue one(c.Type, c.Value, c.Type == FT::ftBytes ? 2 : 0);
        EXPECT_FALSE(one.f().IsNull());
        const std::string expected = c.Text ? c.Text : std::get<std::string>(c.Value);
        EXPECT_EQ(one.f().AsString(), expected);
        // Starts with a character already in place, so an AppendAsString that assigned to the
        // string instead of extending it would fail.
        std::string appended = "<";
        one.f().AppendAsString(appended);
        EXPECT_EQ(appended, "<" + expected);
    }
}

TEST(FieldAsString, NullReadsAsEmptyAndZero) {
    for (FT t : {FT::ftString, FT::ftSmallint, FT::ftInteger, FT::ftLargeint, FT::ftFloat, FT::ftCurrency, FT::ftBCD,
                 FT::ftBoolean, FT::ftDate, FT::ftTime, FT::ftDateTime, FT::ftBlob, FT::ftMemo}) {
        SCOPED_TRACE(FieldTypeName(t));
        OneValue one(t, std::monostate{});
        EXPECT_TRUE(one.f().IsNull());
        EXPECT_EQ(one.f().AsString(), "");
        std::string appended = "<";
        one.f().AppendAsString(appended);
        EXPECT_EQ(appended, "<");
    }
    // A null reads as zero or false without an error where the field type supports the
    // representation. Where it does not, even a null throws, as
    // UnsupportedRepresentationsRaiseAccessErrors checks.
    OneValue i(FT::ftInteger, std::monostate{});
    EXPECT_EQ(i.f().AsInteger(), 0);
    OneValue d(FT::ftDateTime, std::monostate{});
    EXPECT_EQ(d.f().AsDateTime(), 0);
    OneValue b(FT::ftBoolean, std::monostate{});
    EXPECT_FALSE(b.f().AsBoolean());
}

TEST(FieldConversions, NumbersBetweenRepresentations) {
    OneValue i(FT::ftInteger, std::int64_t{-42});
    EXPECT_EQ(i.f().AsFloat(), -42.0);
    EXPECT_EQ(i.f().AsLargeInt(), -42);
    // Currency holds ten-thousandths, so -42 becomes raw -420000.
    EXPECT_EQ(i.f().AsCurrency(), Currency::FromRaw(-420000));

    // TFloatField.AsInteger rounds halves to the even neighbour, as the framework's Round.
    const std::pair<double, int> rounding[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.49, 2}, {-7.6, -8}};
    // 2.5 is the telling case: rounding halves away from zero would give 3, while 3.5 becomes 4
    // under both rules. Both integer widths have to round alike.
    for (auto [value, expected] : rounding) {
        OneValue f(FT::ftFloat, value);
        EXPECT_EQ(f.f().AsInteger(), expected) << value;
        EXPECT_EQ(f.f().AsLargeInt(), expected) << value;
    }
    // 19.99 has no exact double, so the conversion has to round to the nearest ten-thousandth;
    // cutting off could lose the last unit.
    OneValue fc(FT::ftFloat, 19.99);
    EXPECT_EQ(fc.f().AsCurrency(), Currency::FromRaw(199900));

    // Decimal fields follow the same half-to-even rule as floats: 2.5 gives 2 here and -3.5 gives
    // -4 below.
    OneValue bcd(FT::ftBCD, Currency::FromRaw(25000));  // 2.5
    EXPECT_EQ(bcd.f().AsInteger(), 2);
    EXPECT_EQ(bcd.f().AsFloat(), 2.5);
    OneValue bcd2(FT::ftBCD, Currency::FromRaw(-35000));  // -3.5
    EXPECT_EQ(bcd2.f().AsLargeInt(), -4);

    // A memory data set may hand over an integer for a float field or a double for a BCD field.
    OneValue fi(FT::ftFloat, std::int64_t{3});
    EXPECT_EQ(fi.f().AsString(), "3");
    OneValue bd(FT::ftBCD, 0.1);
    EXPECT_EQ(bd.f().AsCurrency(), Currency::FromRaw(1000));

    OneValue dt(FT::ftDateTime, TDateTimeValue{May17 + At143205});
    EXPECT_DOUBLE_EQ(dt.f().AsFloat(), May17 + At143205);
}

TEST(FieldConversions, DateAndTimeFieldsKeepTheirPart) {
    // Before 1899-12-30 the day count is negative and the time is subtracted: -1.25 is
    // 1899-12-29 06:00.
    const std::tuple<FT, TDateTime, TDateTime> cases[] = {
        {FT::ftDate, May17 + At143205, May17},
        {FT::ftTime, May17 + At143205, At143205},
        {FT::ftDate, -1.25, -1},
        {FT::ftTime, -1.25, 0.25},
        {FT::ftDateTime, -1.25, -1.25},
    };
    // The date part is cut towards zero and the time is the absolute fraction, so -1.25 splits
    // into -1 and 0.25. Taking the floor instead would give -2 and 0.75, which is a different day
    // and hour. The tolerance of 1e-9 days is about 0.09 milliseconds.
    for (auto [type, stored, expected] : cases) {
        OneValue one(type, TDateTimeValue{stored});
        EXPECT_NEAR(one.f().AsDateTime(), expected, 1e-9) << FieldTypeName(type) << " " << stored;
    }
}

TEST(FieldConversions, StringFieldsConvertTheirText) {
    OneValue n(FT::ftString, std::string("42"), 10);
    EXPECT_EQ(n.f().AsInteger(), 42);
    EXPECT_EQ(n.f().AsLargeInt(), 42);
    OneValue x(FT::ftString, std::string("3.5"), 10);
    EXPECT_EQ(x.f().AsFloat(), 3.5);
    EXPECT_EQ(x.f().AsCurrency(), Currency::FromRaw(35000));
    // The text is in the year-first form with "-" that FixedFormatSettings establishes.
    OneValue d(FT::ftString, std::string("2024-05-17"), 10);
    EXPECT_NEAR(d.f().AsDateTime(), May17, 1e-9);

    // An empty string is a value, not a null, and so it fails to convert instead of reading as 0.
    // "4x" shows that the whole text has to be a number and not just its beginning.
    for (const char* bad : {"abc", "", "4x"}) {
        OneValue s(FT::ftString, std::string(bad), 10);
        EXPECT_THROW(s.f().AsInteger(), EConvertError) << bad;
        EXPECT_THROW(s.f().AsFloat(), EConvertError) << bad;
        EXPECT_THROW(s.f().AsDateTime(), EConvertError) << bad;
    }
}

TEST(FieldConversions, StringAsBooleanByFirstCharacter) {
    const std::pair<const char*, bool> good[] = {{"True", true},   {"t", true},  {"Yes", true}, {"y", true},
                                                 {"FALSE", false}, {"f", false}, {"No", false}, {"n", false}};
    for (auto [text, expected] : good) {
        OneValue s(FT::ftString, std::string(text), 10);
        EXPECT_EQ(s.f().AsBoolean(), expected) << text;
    }
    // Only t, y, f and n count, in either case. Digits are not accepted, and " true" fails because
    // its first character is a blank, which is not skipped.
    for (const char* bad : {"1", "0", "", " true", "oui"}) {
        OneValue s(FT::ftString, std::string(bad), 10, "ANSWER");
        try {
            s.f().AsBoolean();
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_THAT(e.Message(), HasSubstr("'ANSWER'")) << bad;
        }
    }
}

TEST(FieldConversions, UnsupportedRepresentationsRaiseAccessErrors) {
    struct Case {
        FT Type;
        TMemValue Value;
        // Calls one conversion and drops the result; only the exception matters.
        std::function<void(TField&)> Read;
        // The representation asked for, as it appears in the message, and not the type of the
        // field.
        const char* TypeName;
    };
    const Case cases[] = {
        {FT::ftBoolean, true, [](TField& f) { f.AsInteger(); }, "Integer"},
        {FT::ftBoolean, true, [](TField& f) { f.AsFloat(); }, "Float"},
        {FT::ftBoolean, true, [](TField& f) { f.AsDateTime(); }, "DateTime"},
        {FT::ftDateTime, TDateTimeValue{May17}, [](TField& f) { f.AsInteger(); }, "Integer"},
        {FT::ftDate, TDateTimeValue{May17}, [](TField& f) { f.AsBoolean(); }, "Boolean"},
        {FT::ftInteger, std::int64_t{1}, [](TField& f) { f.AsDateTime(); }, "DateTime"},
        {FT::ftInteger, std::int64_t{1}, [](TField& f) { f.AsBoolean(); }, "Boolean"},
        {FT::ftFloat, 1.0, [](TField& f) { f.AsBoolean(); }, "Boolean"},
        {FT::ftBCD, Currency::FromRaw(1), [](TField& f) { f.AsDateTime(); }, "DateTime"},
        {FT::ftBlob, std::string("x"), [](TField& f) { f.AsInteger(); }, "Integer"},
        {FT::ftMemo, std::string("x"), [](TField& f) { f.AsFloat(); }, "Float"},
        // Also for null values: the representation is missing, not the value.
        {FT::ftBoolean, std::monostate{}, [](TField& f) { f.AsInteger(); }, "Integer"},
    };
    for (const Case& c : cases) {
        OneValue one(c.Type, c.Value, 0, "ACTIVE");
        try {
            c.Read(one.f());
            ADD_FAILURE() << FieldTypeName(c.Type) << " as " << c.TypeName;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("Cannot access field 'ACTIVE' as type ") + c.TypeName);
        }
    }
}

TEST(FieldConversions, IntegerFieldsRangeCheckEveryRead) {
    struct Case {
        FT Type;
        // Held in 64 bits so that a case can lie outside the range of the field it is put into.
        std::int64_t Value;
        bool Fits;
    };
    const Case cases[] = {
        {FT::ftSmallint, -32768, true},
        {FT::ftSmallint, 32767, true},
        {FT::ftSmallint, 32768, false},
        {FT::ftSmallint, -32769, false},
        {FT::ftWord, 0, true},
        {FT::ftWord, 65535, true},
        {FT::ftWord, -1, false},
        {FT::ftWord, 65536, false},
        {FT::ftInteger, INT32_MIN, true},
        {FT::ftInteger, INT32_MAX, true},
        {FT::ftInteger, 2147483648LL, false},
        {FT::ftInteger, -2147483649LL, false},
        {FT::ftAutoInc, 5000000000LL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FieldTypeName(c.Type)) + " " + std::to_string(c.Value));
        // Storing an oversized value succeeds. The range is checked when the field is read, which
        // is why the construction stands outside the expectations.
        OneValue one(c.Type, c.Value, 0, "QTY");
        if (c.Fits) {
            EXPECT_EQ(one.f().AsLargeInt(), c.Value);
            EXPECT_EQ(one.f().AsInteger(), c.Value);
            EXPECT_EQ(one.f().AsString(), std::to_string(c.Value));
        } else {
            EXPECT_THROW(one.f().AsInteger(), EConvertError);
            // The range of the field counts, not that of the result: 32768 would fit into 64 bits
            // but is refused for an ftSmallint.
            EXPECT_THROW(one.f().AsLargeInt(), EConvertError);
            EXPECT_THROW(one.f().AsFloat(), EConvertError);
            try {
                one.f().AsString();
                ADD_FAILURE() << "AsString wrapped the value";
            } catch (const EConvertError& e) {
                EXPECT_THAT(e.Message(), HasSubstr(std::to_string(c.Value)));
                EXPECT_THAT(e.Message(), HasSubstr("'QTY'"));
            }
        }
    }
}

TEST(FieldConversions, WideValuesDoNotWrapWhenNarrowed) {
    // This is 2^32, whose low 32 bits are all zero, so a plain cast to 32 bits would quietly give
    // 0.
    OneValue big(FT::ftLargeint, std::int64_t{4294967296});
    EXPECT_EQ(big.f().AsLargeInt(), 4294967296);
    EXPECT_THROW(big.f().AsInteger(), EConvertError);
    // Fits a 64-bit integer field, but Currency needs the value times 10000, which overflows 64
    // bits.
    OneValue huge(FT::ftLargeint, std::int64_t{INT64_MAX});
    EXPECT_THROW(huge.f().AsCurrency(), EConvertError);

    // NaN compares false with every bound, so a check for "too small or too large" alone would let
    // it through to the cast. 3e9 is just a little beyond the 32-bit limit of 2147483647.
    for (double d : {3e9, -3e9, 1e300, std::nan("")}) {
        OneValue f(FT::ftFloat, d);
        EXPECT_THROW(f.f().AsInteger(), EConvertError) << d;
    }
    // The largest 64-bit integer is about 9.22e18, so 1e19 fits neither a large integer nor a
    // Currency.
    OneValue f(FT::ftFloat, 1e19);
    EXPECT_THROW(f.f().AsLargeInt(), EConvertError);
    EXPECT_THROW(f.f().AsCurrency(), EConvertError);
    OneValue bcd(FT::ftBCD, Currency::FromRaw(30000000000000LL));  // 3e9
    EXPECT_THROW(bcd.f().AsInteger(), EConvertError);
    EXPECT_EQ(bcd.f().AsLargeInt(), 3000000000LL);
    // A float with a fraction is no integer value for an integer field.
    OneValue frac(FT::ftInteger, 2.5);
    // Refused and not rounded, unlike the float field above, where 2.5 reads as 2.
    EXPECT_THROW(frac.f().AsInteger(), EConvertError);
}
