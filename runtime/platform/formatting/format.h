// The framework's printf-like Format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/platform/formatting/formatsettings.h"

namespace mz {

// %d %u %x %X %s %f %e %g %n %m %c %% with [index:][-][width][.prec]
// Index, width and precision may be '*' (taken from the next integer argument). %x and %X
// both give upper-case digits of the 64-bit value; %s takes a string or a char (precision:
// at most that many bytes); %c a char or a code 0..255; %e and %g default to 15 digits,
// %f and %n to 2 decimals, %m to CurrencyDecimals. A wrong argument type raises
// EConvertError "Format '...' invalid or incompatible with argument", a missing one
// "No argument for format '...'".
using TVarRec = std::variant<std::int64_t, double, std::string, char>;

MZEXPORT_API std::string Format(std::string_view Fmt, const std::vector<TVarRec>& Args,
                                const TFormatSettings& FS = DefaultFormatSettings());

}  // namespace mz
