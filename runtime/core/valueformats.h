// Value formats: default patterns per data type and the Boolean words.
#pragma once

#include <cstdint>
#include <string>

#include "mzexport/api.h"
#include "mzexport/data/db.h"
#include "mzexport/platform/components/properties.h"

namespace mz {

// Resource strings of the value formats.
inline constexpr const char* SBooleanTrue = "True";
inline constexpr const char* SBooleanFalse = "False";

class MZEXPORT_API TMzFormats : public TPersistent, public IPublished {
public:
    // Defaults are computed from Settings when they are set (ResetFormats, setters).
    explicit TMzFormats(const TFormatSettings* Settings = nullptr);

    void ResetFormats();

    const std::string& IntegerFormat() const { return FIntegerFormat; }
    const std::string& FloatFormat() const { return FFloatFormat; }
    const std::string& CurrencyFormat() const { return FCurrencyFormat; }
    const std::string& DateFormat() const { return FDateFormat; }
    const std::string& TimeFormat() const { return FTimeFormat; }
    const std::string& DateTimeFormat() const { return FDateTimeFormat; }
    const std::string& BooleanTrue() const { return FBooleanTrue; }
    const std::string& BooleanFalse() const { return FBooleanFalse; }

    // An empty value stores the substitute of its type: a format is never empty.
    void SetIntegerFormat(const std::string& Value);
    void SetFloatFormat(const std::string& Value);
    void SetCurrencyFormat(const std::string& Value);
    void SetDateFormat(const std::string& Value);
    void SetTimeFormat(const std::string& Value);
    void SetDateTimeFormat(const std::string& Value);
    // Counts the changes of the patterns and the Boolean words, so that a running export
    // can tell when what it took from them once is out of date.
    std::uint64_t ChangeCount() const { return FChangeCount; }
    void SetBooleanTrue(const std::string& Value) {
        ++FChangeCount;
        FBooleanTrue = Value;
    }
    void SetBooleanFalse(const std::string& Value) {
        ++FChangeCount;
        FBooleanFalse = Value;
    }

    // The locale settings the defaults are read from (the process default when none).
    const TFormatSettings& Settings() const;
    void SetSettings(const TFormatSettings* Settings) { FSettings = Settings; }

    void Assign(const TPersistent* Source) override;
    const TPropertyTable& PublishedProperties() const override;

private:
    const TFormatSettings* FSettings;
    std::string FIntegerFormat, FDateTimeFormat, FCurrencyFormat, FFloatFormat, FBooleanTrue, FBooleanFalse,
        FDateFormat, FTimeFormat;
    std::uint64_t FChangeCount = 0;
};

// The identifier of a field type ("ftString" ...).
MZEXPORT_API std::string FieldTypeToStr(TFieldType FieldType);

}  // namespace mz
