// Decoding UTF-8: the one definition of a valid sequence that the escapers share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mz {

// U+FFFD, written where a byte does not begin a valid UTF-8 sequence.
inline constexpr std::string_view Utf8ReplacementChar = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at P (N > 0 bytes available) and its code point, or
// 0 for a byte that does not start one (overlong forms, surrogates and values above
// U+10FFFF are not valid).
inline std::size_t DecodeUtf8(const unsigned char* P, std::size_t N, char32_t& Cp) {
    unsigned char c = P[0];
    if (c < 0x80) {
        Cp = c;
        return 1;
    }
    std::size_t len;
    char32_t min;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        Cp = c & 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        Cp = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        Cp = c & 0x07;
        min = 0x10000;
    } else
        return 0;
    if (len > N) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((P[i] & 0xC0) != 0x80) return 0;
        Cp = (Cp << 6) | (P[i] & 0x3F);
    }
    if (Cp < min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) return 0;
    return len;
}

// Appends S with every byte that does not begin a valid sequence as U+FFFD; returns how
// many were replaced.
inline std::size_t AppendValidUtf8(std::string& Out, std::string_view S) {
    const auto* p = reinterpret_cast<const unsigned char*>(S.data());
    const std::size_t n = S.size();
    std::size_t replaced = 0, run = 0, i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        std::size_t len = DecodeUtf8(p + i, n - i, cp);
        if (len != 0) {
            i += len;
            continue;
        }
        Out.append(S.data() + run, i - run);
        Out += Utf8ReplacementChar;
        ++replaced;
        run = ++i;
    }
    Out.append(S.data() + run, n - run);
    return replaced;
}

}  // namespace mz
