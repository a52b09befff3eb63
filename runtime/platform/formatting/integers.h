// Integers to text and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mz {

std::string IntToStr(std::int64_t Value);
// Upper-case hex digits, at least Digits of them; a negative value gives its 16 digits.
std::string IntToHex(std::int64_t Value, int Digits);

// Decimal or $hex / 0x hex, optional sign; EConvertError with the framework's message on
// bad text.
std::int32_t StrToInt(std::string_view S);
std::int64_t StrToInt64(std::string_view S);
std::int32_t StrToIntDef(std::string_view S, std::int32_t Default);
bool TryStrToInt(std::string_view S, std::int32_t& Value);
bool TryStrToInt64(std::string_view S, std::int64_t& Value);

} // namespace mz
