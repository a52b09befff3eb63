// FormatDateTime and the date and time texts, with the framework's pattern language.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "mzexport/api.h"
#include "mzexport/platform/formatting/calendar.h"
#include "mzexport/platform/formatting/formatsettings.h"

namespace mz {

MZEXPORT_API std::string FormatDateTime(std::string_view Format, TDateTime Value,
                                        const TFormatSettings& FS = DefaultFormatSettings());
// The same text appended to Out (no text of its own is allocated for a cell).
MZEXPORT_API void FormatDateTimeTo(std::string& Out, std::string_view Format, TDateTime Value,
                                   const TFormatSettings& FS = DefaultFormatSettings());
// A date-time pattern parsed once: the texts of FormatDateTimeTo with it, without looking the
// pattern up for every value. Copies share the parsed pattern.
class MZEXPORT_API TDateTimePattern {
public:
    TDateTimePattern() : TDateTimePattern(std::string_view()) {}  // the empty pattern ("c")
    explicit TDateTimePattern(std::string_view Format);
    void Append(std::string& Out, TDateTime Value, const TFormatSettings& FS = DefaultFormatSettings()) const;

private:
    std::shared_ptr<const void> FParsed;
};

// The number of characters of every text that FormatDateTime(Format, Value, FS) gives,
// when the pattern makes it independent of the value (digits of a fixed count,
// separators, the pattern's own text); -1 when it depends on the value.
MZEXPORT_API int FormatDateTimeWidth(std::string_view Format, const TFormatSettings& FS = DefaultFormatSettings());

MZEXPORT_API std::string DateToStr(TDateTime Value, const TFormatSettings& FS = DefaultFormatSettings());
MZEXPORT_API std::string TimeToStr(TDateTime Value, const TFormatSettings& FS = DefaultFormatSettings());
// Date, then the time when it is not midnight (format "c").
MZEXPORT_API std::string DateTimeToStr(TDateTime Value, const TFormatSettings& FS = DefaultFormatSettings());

}  // namespace mz
