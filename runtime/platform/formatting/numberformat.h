// Numeric patterns (FormatFloat, FormatCurr) and the plain texts of floating-point and
// currency values, with the framework's semantics.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mzexport/api.h"
#include "mzexport/platform/formatting/formatsettings.h"

namespace mz {

// Fixed point with four decimal places: a 64-bit count of ten-thousandths.
struct MZEXPORT_API Currency {
    std::int64_t Raw = 0;
    static constexpr std::int64_t Scale = 10000;

    static Currency FromRaw(std::int64_t raw) { return Currency{raw}; }
    // Rounds to the nearest ten-thousandth (half away from zero); EConvertError when out of range.
    static Currency FromDouble(double value);
    static Currency FromInt(std::int64_t value);
    double ToDouble() const { return static_cast<double>(Raw) / Scale; }
    auto operator<=>(const Currency&) const = default;
};

MZEXPORT_API std::string FormatFloat(std::string_view Format, double Value,
                                     const TFormatSettings& FS = DefaultFormatSettings());
MZEXPORT_API std::string FormatCurr(std::string_view Format, Currency Value,
                                    const TFormatSettings& FS = DefaultFormatSettings());
// The same texts appended to Out (no text of their own is allocated for a cell).
MZEXPORT_API void FormatFloatTo(std::string& Out, std::string_view Format, double Value,
                                const TFormatSettings& FS = DefaultFormatSettings());
MZEXPORT_API void FormatCurrTo(std::string& Out, std::string_view Format, Currency Value,
                               const TFormatSettings& FS = DefaultFormatSettings());

// A numeric pattern parsed once: the texts of FormatFloatTo and FormatCurrTo with it, without
// looking the pattern up for every value. Copies share the parsed pattern.
class MZEXPORT_API TNumberPattern {
public:
    TNumberPattern() = default;  // the empty pattern (general format)
    explicit TNumberPattern(std::string_view Format);
    void AppendFloat(std::string& Out, double Value, const TFormatSettings& FS = DefaultFormatSettings()) const;
    void AppendCurr(std::string& Out, Currency Value, const TFormatSettings& FS = DefaultFormatSettings()) const;

private:
    std::shared_ptr<const void> FParsed;  // null for the empty pattern
};

// Whether, for finite values below 1e15 in magnitude, the length in characters of
// FormatFloat(Format, V) and FormatCurr(Format, V) never decreases as |V| grows among values
// with the same sign bit: the pattern has one section, its placeholders stand together with
// literal text only around them, it has no exponent and every decimal it shows is mandatory
// (at most nine). Then the longest text of a set of such values is that of its largest or
// of its most negative value.
MZEXPORT_API bool NumberLengthGrowsWithMagnitude(std::string_view Format);

// 15 significant digits, general format, the locale's decimal separator.
MZEXPORT_API std::string FloatToStr(double Value, const TFormatSettings& FS = DefaultFormatSettings());
MZEXPORT_API std::string CurrToStr(Currency Value, const TFormatSettings& FS = DefaultFormatSettings());

}  // namespace mz
