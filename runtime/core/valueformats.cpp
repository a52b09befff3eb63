#include "mzexport/core/valueformats.h"

#include <array>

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

} // namespace

TMzFormats::TMzFormats(const TFormatSettings* Settings) : FSettings(Settings) { ResetFormats(); }

const TFormatSettings& TMzFormats::Settings() const { return FSettings ? *FSettings : DefaultFormatSettings(); }

// The patterns always use the pattern language's own "." and "," (which FormatFloat
// renders with the locale's separators), so that a locale whose decimal separator is a
// comma still gets a currency pattern with decimals.
void TMzFormats::ResetFormats() {
    const TFormatSettings& fs = Settings();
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
    if (Value != FIntegerFormat) FIntegerFormat = Value;
    if (FIntegerFormat.empty()) FIntegerFormat = "#,###,##0";
}

void TMzFormats::SetFloatFormat(const std::string& Value) {
    if (Value != FFloatFormat) FFloatFormat = Value;
    if (FFloatFormat.empty()) FFloatFormat = "#,###,###0.00";
}

void TMzFormats::SetCurrencyFormat(const std::string& Value) {
    if (Value != FCurrencyFormat) FCurrencyFormat = Value;
    if (FCurrencyFormat.empty()) FCurrencyFormat = "00.00" + PatternLiteral(Settings().CurrencyString);
}

void TMzFormats::SetDateFormat(const std::string& Value) {
    if (Value != FDateFormat) FDateFormat = Value;
    if (FDateFormat.empty()) FDateFormat = Settings().ShortDateFormat;
}

void TMzFormats::SetTimeFormat(const std::string& Value) {
    if (Value != FTimeFormat) FTimeFormat = Value;
    if (FTimeFormat.empty()) FTimeFormat = Settings().ShortTimeFormat;
}

void TMzFormats::SetDateTimeFormat(const std::string& Value) {
    if (Value != FDateTimeFormat) FDateTimeFormat = Value;
    if (FDateTimeFormat.empty()) FDateTimeFormat = Settings().ShortDateFormat;
}

void TMzFormats::Assign(const TPersistent* Source) {
    auto* f = dynamic_cast<const TMzFormats*>(Source);
    if (!f || f == this) return;
    SetIntegerFormat(f->FIntegerFormat);
    SetFloatFormat(f->FFloatFormat);
    SetDateFormat(f->FDateFormat);
    SetTimeFormat(f->FTimeFormat);
    SetDateTimeFormat(f->FDateTimeFormat);
    SetCurrencyFormat(f->FCurrencyFormat);
    FBooleanTrue = f->FBooleanTrue;
    FBooleanFalse = f->FBooleanFalse;
}

const TPropertyTable& TMzFormats::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        using F = TMzFormats;
        TPropertyBuilder<F>(t)
            .String("DateTimeFormat", [](const F& f) { return f.DateTimeFormat(); },
                    [](F& f, const std::string& v) { f.SetDateTimeFormat(v); })
            .String("IntegerFormat", [](const F& f) { return f.IntegerFormat(); },
                    [](F& f, const std::string& v) { f.SetIntegerFormat(v); })
            .String("CurrencyFormat", [](const F& f) { return f.CurrencyFormat(); },
                    [](F& f, const std::string& v) { f.SetCurrencyFormat(v); })
            .String("FloatFormat", [](const F& f) { return f.FloatFormat(); },
                    [](F& f, const std::string& v) { f.SetFloatFormat(v); })
            .String("DateFormat", [](const F& f) { return f.DateFormat(); },
                    [](F& f, const std::string& v) { f.SetDateFormat(v); })
            .String("TimeFormat", [](const F& f) { return f.TimeFormat(); },
                    [](F& f, const std::string& v) { f.SetTimeFormat(v); })
            .String("BooleanTrue", [](const F& f) { return f.BooleanTrue(); },
                    [](F& f, const std::string& v) { f.SetBooleanTrue(v); })
            .String("BooleanFalse", [](const F& f) { return f.BooleanFalse(); },
                    [](F& f, const std::string& v) { f.SetBooleanFalse(v); });
        return t;
    }();
    return table;
}

std::string FieldTypeToStr(TFieldType FieldType) {
    static const std::array<const char*, FieldTypeCount> names = {
        "ftUnknown",   "ftString",      "ftSmallint", "ftInteger",   "ftWord",      "ftBoolean",
        "ftFloat",     "ftCurrency",    "ftBCD",      "ftDate",      "ftTime",      "ftDateTime",
        "ftBytes",     "ftVarBytes",    "ftAutoInc",  "ftBlob",      "ftMemo",      "ftGraphic",
        "ftFmtMemo",   "ftParadoxOle",  "ftDBaseOle", "ftTypedBinary", "ftCursor",  "ftFixedChar",
        "ftWideString", "ftLargeint",   "ftADT",      "ftArray",     "ftReference", "ftDataSet",
        "ftOraBlob",   "ftOraClob",     "ftVariant",  "ftInterface", "ftIDispatch", "ftGuid"};
    auto i = static_cast<std::size_t>(FieldType);
    return i < names.size() ? names[i] : "ftUnknown";
}

} // namespace mz
