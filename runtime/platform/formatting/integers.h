// Integers to text and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mzexport/api.h"

namespace mz {

MZEXPORT_API std::string IntToStr(std::int64_t Value);
// Upper-case hex digits, at least Digits of them; a negative value gives its 16 digits.
MZEXPORT_API std::string IntToHex(std::int64_t Value, int Digits);

// Decimal or $hex / 0x hex, optional sign; EConvertError with the framework's message on
// bad text.
MZEXPORT_API std::int32_t StrToInt(std::string_view S);
MZEXPORT_API std::int64_t StrToInt64(std::string_view S);
MZEXPORT_API std::int32_t StrToIntDef(std::string_view S, std::int32_t Default);
MZEXPORT_API bool TryStrToInt(std::string_view S, std::int32_t& Value);
MZEXPORT_API bool TryStrToInt64(std::string_view S, std::int64_t& Value);

}  // namespace mz
