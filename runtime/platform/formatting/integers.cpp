// Integers to text and back, as the framework's IntToStr, IntToHex and StrToInt do.
#include "mzexport/platform/formatting/integers.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <type_traits>

#include "mzexport/platform/formatting/formathelpers.h"

namespace mz {

using namespace fmtutil;

namespace {

// The framework's Val for integers: leading blanks, a sign, decimal digits or hex after
// '$', 'x' or '0x'. Hex may use the full unsigned range of the type (it wraps).
template <class Int>
bool ParseInt(std::string_view S, Int& Out) {
    using U = std::make_unsigned_t<Int>;
    std::size_t I = 0;
    while (I < S.size() && S[I] == ' ') ++I;
    bool Neg = false;
    if (I < S.size() && (S[I] == '+' || S[I] == '-')) {
        Neg = S[I] == '-';
        ++I;
    }
    bool Hex = false;
    if (I < S.size() && (S[I] == '$' || S[I] == 'x' || S[I] == 'X')) {
        Hex = true;
        ++I;
    } else if (I + 1 < S.size() && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
        Hex = true;
        I += 2;
    }
    if (I >= S.size()) return false;
    U V = 0;
    const U Limit =
        Neg ? static_cast<U>(std::numeric_limits<Int>::max()) + 1 : static_cast<U>(std::numeric_limits<Int>::max());
    for (; I < S.size(); ++I) {
        char C = S[I];
        unsigned Dig;
        if (C >= '0' && C <= '9')
            Dig = static_cast<unsigned>(C - '0');
        else if (Hex && C >= 'a' && C <= 'f')
            Dig = static_cast<unsigned>(C - 'a' + 10);
        else if (Hex && C >= 'A' && C <= 'F')
            Dig = static_cast<unsigned>(C - 'A' + 10);
        else
            return false;
        if (Hex) {
            if (V > (std::numeric_limits<U>::max() >> 4)) return false;
            V = static_cast<U>((V << 4) | Dig);
        } else {
            if (V > (Limit - Dig) / 10) return false;
            V = static_cast<U>(V * 10 + Dig);
        }
    }
    if (Neg) V = static_cast<U>(U(0) - V);
    Out = static_cast<Int>(V);
    return true;
}

// Checks the syntax of a decimal number with the settings' decimal separator and copies

}  // namespace

std::string IntToStr(std::int64_t Value) {
    char Buf[24];
    auto Res = std::to_chars(Buf, Buf + sizeof Buf, Value);
    return std::string(Buf, Res.ptr);
}

std::string IntToHex(std::int64_t Value, int Digits) {
    char Buf[20];
    auto Res = std::to_chars(Buf, Buf + sizeof Buf, static_cast<std::uint64_t>(Value), 16);
    std::string Out;
    int Len = static_cast<int>(Res.ptr - Buf);
    if (Digits > Len) Out.append(static_cast<std::size_t>(std::min(Digits, 64) - Len), '0');
    for (char* P = Buf; P != Res.ptr; ++P) Out += UpCase(*P);
    return Out;
}

bool TryStrToInt(std::string_view S, std::int32_t& Value) { return ParseInt(S, Value); }

bool TryStrToInt64(std::string_view S, std::int64_t& Value) { return ParseInt(S, Value); }

std::int32_t StrToInt(std::string_view S) {
    std::int32_t V;
    if (!ParseInt(S, V)) ConvertError(S, "integer value");
    return V;
}

std::int64_t StrToInt64(std::string_view S) {
    std::int64_t V;
    if (!ParseInt(S, V)) ConvertError(S, "integer value");
    return V;
}

std::int32_t StrToIntDef(std::string_view S, std::int32_t Default) {
    std::int32_t V;
    return ParseInt(S, V) ? V : Default;
}

}  // namespace mz
