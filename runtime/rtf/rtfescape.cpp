#include "mzexport/rtf/rtfescape.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace mz {

namespace {

// The characters of Windows-1252's bytes 0x80 to 0x9F (0 where the byte is unassigned);
// its bytes 0xA0 to 0xFF are U+00A0 to U+00FF.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The Windows-1252 byte of a character, or 0 when the code page lacks it.
unsigned char Cp1252Byte(char32_t Cp) {
    if (Cp >= 0xA0 && Cp <= 0xFF) return static_cast<unsigned char>(Cp);
    if (Cp < 0x100) return 0;
    for (std::size_t i = 0; i < Cp1252High.size(); ++i)
        if (Cp1252High[i] == Cp) return static_cast<unsigned char>(0x80 + i);
    return 0;
}

constexpr char Hex[] = "0123456789abcdef";

void AppendHexByte(std::string& Out, unsigned char B) {
    Out += "\\'";
    Out.push_back(Hex[B >> 4]);
    Out.push_back(Hex[B & 0xF]);
}

void AppendUnicodeUnit(std::string& Out, char32_t Unit) {
    char buf[8];
    // RTF's \u takes a signed 16-bit number.
    int n = Unit > 0x7FFF ? static_cast<int>(Unit) - 0x10000 : static_cast<int>(Unit);
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    Out += "\\u";
    Out.append(buf, r.ptr);
}

void AppendCodePoint(std::string& Out, char32_t Cp) {
    if (Cp > 0xFFFF) {
        char32_t v = Cp - 0x10000;
        AppendUnicodeUnit(Out, 0xD800 + (v >> 10));
        Out.push_back('?');
        AppendUnicodeUnit(Out, 0xDC00 + (v & 0x3FF));
        Out.push_back('?');
        return;
    }
    AppendUnicodeUnit(Out, Cp);
    if (unsigned char b = Cp1252Byte(Cp))
        AppendHexByte(Out, b);
    else
        Out.push_back('?');
}

// Escapes the non-ASCII sequence that starts at S[I] and advances I past it.
void AppendNonAscii(std::string& Out, std::string_view S, std::size_t& I) {
    auto b = static_cast<unsigned char>(S[I]);
    int len = (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t cp = len ? b & (0x7F >> len) : 0;
    bool valid = len != 0 && I + static_cast<std::size_t>(len) <= S.size();
    for (int k = 1; valid && k < len; ++k) {
        auto c = static_cast<unsigned char>(S[I + static_cast<std::size_t>(k)]);
        if ((c & 0xC0) != 0x80)
            valid = false;
        else
            cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not valid UTF-8.
    constexpr char32_t MinOf[] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid && (cp < MinOf[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    if (!valid) {
        AppendHexByte(Out, b);
        ++I;
        return;
    }
    AppendCodePoint(Out, cp);
    I += static_cast<std::size_t>(len);
}

template <bool Text>
void Append(std::string& Out, std::string_view S) {
    std::size_t i = 0;
    while (i < S.size()) {
        // Copy the run of bytes that stay as they are in one go.
        std::size_t j = i;
        while (j < S.size()) {
            auto c = static_cast<unsigned char>(S[j]);
            if (c >= 0x80) break;
            if (Text && (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n')) break;
            ++j;
        }
        Out.append(S.data() + i, j - i);
        i = j;
        if (i >= S.size()) break;
        char c = S[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            AppendNonAscii(Out, S, i);
        } else if (c == '\r' || c == '\n') {
            Out += "\\line ";
            i += (c == '\r' && i + 1 < S.size() && S[i + 1] == '\n') ? 2 : 1;
        } else {
            Out.push_back('\\');
            Out.push_back(c);
            ++i;
        }
    }
}

}  // namespace

void AppendRTFText(std::string& Out, std::string_view Text) { Append<true>(Out, Text); }

std::string RTFText(std::string_view Text) {
    std::string out;
    out.reserve(Text.size() + 8);
    AppendRTFText(out, Text);
    return out;
}

void AppendRTFRaw(std::string& Out, std::string_view Raw) { Append<false>(Out, Raw); }

std::string RTFRaw(std::string_view Raw) {
    std::string out;
    out.reserve(Raw.size());
    AppendRTFRaw(out, Raw);
    return out;
}

}  // namespace mz
