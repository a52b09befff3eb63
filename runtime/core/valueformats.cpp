#include "mzexport/core/valueformats.h"

namespace mz {

namespace {

// A locale text placed into a pattern as a literal: quoted when it holds characters that
// the pattern language would read as placeholders or separators.
std::string PatternLiteral(const std::string& Text) {
    if (Text.find_first_of("0#.,;Ee'\"") == std::string::npos) return Text;
    if (Text.find('\'') == std::string::npos) return "'" + Text + "'";
    if (Text.find('"') == std::string::npos) return "\"" + Text + "\"";
    return Text;
}

}  // namespace

TMzFormats::TMzFormats(const TFormatSettings* Settings) : FSettings(Settings) { ResetFormats(); }

const TFormatSettings& TMzFormats::Settings() const { return FSettings ? *FSettings : DefaultFormatSettings(); }

// The patterns always use the pattern language's own "." and "," (which FormatFloat
// renders with the locale's separators), so that a locale whose decimal separator is a
// comma still gets a currency pattern with decimals.
void TMzFormats::ResetFormats() {
    const TFormatSettings& fs = Settings();
    ++FChangeCount;
    FIntegerFormat = "#,###,##0";
    FDateTimeFormat = fs.ShortDateFormat + " " + fs.ShortTimeFormat;
    FCurrencyFormat = "00.00" + PatternLiteral(fs.CurrencyString);
    FFloatFormat = "#,###,##0.00";
    FBooleanTrue = SBooleanTrue;
    FBooleanFalse = SBooleanFalse;
    FDateFormat = fs.ShortDateFormat;
    FTimeFormat = fs.ShortTimeFormat;
}

void TMzFormats::SetIntegerFormat(const std::string& Value) {
    ++FChangeCount;
    if (Value != FIntegerFormat) FIntegerFormat = Value;
    if (FIntegerFormat.empty()) FIntegerFormat = "#,###,##0";
}

void TMzFormats::SetFloatFormat(const std::string& Value) {
    ++FChangeCount;
    if (Value != FFloatFormat) FFloatFormat = Value;
    if (FFloatFormat.empty()) FFloatFormat = "#,###,###0.00";
}

void TMzFormats::SetCurrencyFormat(const std::string& Value) {
    ++FChangeCount;
    if (Value != FCurrencyFormat) FCurrencyFormat = Value;
    if (FCurrencyFormat.empty()) FCurrencyFormat = "00.00" + PatternLiteral(Settings().CurrencyString);
}

void TMzFormats::SetDateFormat(const std::string& Value) {
    ++FChangeCount;
    if (Value != FDateFormat) FDateFormat = Value;
    if (FDateFormat.empty()) FDateFormat = Settings().ShortDateFormat;
}

void TMzFormats::SetTimeFormat(const std::string& Value) {
    ++FChangeCount;
    if (Value != FTimeFormat) FTimeFormat = Value;
    if (FTimeFormat.empty()) FTimeFormat = Settings().ShortTimeFormat;
}

void TMzFormats::SetDateTimeFormat(const std::string& Value) {
    ++FChangeCount;
    if (Value != FDateTimeFormat) FDateTimeFormat = Value;
    if (FDateTimeFormat.empty()) FDateTimeFormat = Settings().ShortDateFormat;
}

// Copies every published property (the table is in the order the values are copied).
void TMzFormats::Assign(const TPersistent* Source) { AssignFromTable(*this, Source); }

const TPropertyTable& TMzFormats::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        using F = TMzFormats;
        TPropertyBuilder<F>(t)
            .String("DateTimeFormat", &F::DateTimeFormat, &F::SetDateTimeFormat)
            .String("IntegerFormat", &F::IntegerFormat, &F::SetIntegerFormat)
            .String("CurrencyFormat", &F::CurrencyFormat, &F::SetCurrencyFormat)
            .String("FloatFormat", &F::FloatFormat, &F::SetFloatFormat)
            .String("DateFormat", &F::DateFormat, &F::SetDateFormat)
            .String("TimeFormat", &F::TimeFormat, &F::SetTimeFormat)
            .String("BooleanTrue", &F::BooleanTrue, &F::SetBooleanTrue)
            .String("BooleanFalse", &F::BooleanFalse, &F::SetBooleanFalse);
        return t;
    }();
    return table;
}

std::string FieldTypeToStr(TFieldType FieldType) { return FieldTypeName(FieldType); }

}  // namespace mz
