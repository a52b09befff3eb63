/*
 * Turns single values into JSON text by appending to a string the caller owns, so one buffer can
 * collect a whole record. Strings are scanned with a byte table that lets unchanged runs be copied
 * in one piece. Numbers are formatted in a stack buffer with to_chars, which ignores the locale,
 * and fixed-point amounts are split with integer arithmetic so that no digit is rounded. No state
 * is kept between calls.
 */
#include "mzexport/formats/jsonescape.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "mzexport/platform/formatting/utf8.h"

namespace mz {

namespace {

// What AppendJSONString does with a byte: 0 copy, 1 look closer.
constexpr std::array<unsigned char, 256> StringByteClass = [] {
    std::array<unsigned char, 256> t{};
    // Bytes from 0x7F up are marked too: DEL needs an escape, and a multi-byte sequence must be
    // decoded before it can be copied.
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = c < 0x20 || c >= 0x7F ? 1 : 0;
    t['"'] = 1;
    t['\\'] = 1;
    return t;
}();

void AppendUnicodeEscape(std::string& Out, unsigned Cp) {
    char buf[6] = {'\\', 'u'};
    for (int i = 5; i >= 2; --i) {
        buf[i] = "0123456789ABCDEF"[Cp & 0xF];
        Cp >>= 4;
    }
    Out.append(buf, sizeof buf);
}

}  // namespace

std::size_t AppendJSONString(std::string& Out, std::string_view S) {
    const auto* p = reinterpret_cast<const unsigned char*>(S.data());
    const std::size_t n = S.size();
    // run marks the first byte not yet appended. It stays behind i while characters need no
    // change, and those bytes go out together before the next escape or at the end.
    std::size_t replaced = 0, run = 0, i = 0;
    Out += '"';
    while (i < n) {
        while (i < n && StringByteClass[p[i]] == 0) ++i;
        if (i == n) break;
        const unsigned char c = p[i];
        std::size_t len = 1;
        if (c >= 0x80) {
            char32_t cp;
            len = DecodeUtf8(p + i, n - i, cp);
            if (len != 0 && cp != 0x2028 && cp != 0x2029) {
                i += len;
                continue;
            }
            Out.append(S.data() + run, i - run);
            // After a failed decode only one byte is skipped, so scanning resumes at the next: a,
            // 0xFF, b gives a, U+FFFD, b and a count of 1.
            if (len == 0) {
                Out += Utf8ReplacementChar;
                ++replaced;
                len = 1;
            } else {
                AppendUnicodeEscape(Out, static_cast<unsigned>(cp));
            }
        } else {
            Out.append(S.data() + run, i - run);
            switch (c) {
                case '"':
                    Out += "\\\"";
                    break;
                case '\\':
                    Out += "\\\\";
                    break;
                case '\b':
                    Out += "\\b";
                    break;
                case '\f':
                    Out += "\\f";
                    break;
                case '\n':
                    Out += "\\n";
                    break;
                case '\r':
                    Out += "\\r";
                    break;
                case '\t':
                    Out += "\\t";
                    break;
                default:
                    AppendUnicodeEscape(Out, c);
            }
        }
        i += len;
        run = i;
    }
    Out.append(S.data() + run, n - run);
    Out += '"';
    return replaced;
}

std::string JSONString(std::string_view S) {
    std::string out;
    out.reserve(S.size() + 2);
    AppendJSONString(out, S);
    return out;
}

void AppendJSONNumber(std::string& Out, double Value) {
    if (std::isnan(Value)) {
        Out += "\"NaN\"";
        return;
    }
    if (std::isinf(Value)) {
        Out += Value < 0 ? "\"-Infinity\"" : "\"Infinity\"";
        return;
    }
    char buf[32];
    // The shortest text that reads back as the same double; to_chars writes "1e+300",
    // "1.5e-07" and "-0", all JSON numbers.
    auto r = std::to_chars(buf, buf + sizeof buf, Value);
    Out.append(buf, r.ptr);
}

void AppendJSONInteger(std::string& Out, std::int64_t Value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, Value);
    Out.append(buf, r.ptr);
}

void AppendJSONDecimal(std::string& Out, Currency Value, int Scale) {
    if (Scale < 0) Scale = 0;
    if (Scale > 4) Scale = 4;
    // The magnitude as an unsigned count of ten-thousandths (INT64_MIN has no positive).
    const bool negative = Value.Raw < 0;
    const std::uint64_t raw =
        negative ? static_cast<std::uint64_t>(-(Value.Raw + 1)) + 1 : static_cast<std::uint64_t>(Value.Raw);
    const std::uint64_t whole = raw / static_cast<std::uint64_t>(Currency::Scale);
    std::uint64_t fraction = raw % static_cast<std::uint64_t>(Currency::Scale);
    // The sign is written separately because whole can be 0, as in -0.5.
    if (negative) Out += '-';
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, whole);
    Out.append(buf, r.ptr);
    if (fraction == 0 && Scale == 0) return;
    // A fraction beyond the scale is kept; its trailing zeros beyond the scale are not.
    const int minPlaces = Scale == 0 ? 1 : Scale;
    // 12.5 with scale 2 has the fraction 5000, which shrinks to 500 and then 50 at two places,
    // giving 12.50; 1.2345 keeps all four digits.
    int places = 4;
    while (places > minPlaces && fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    char digits[4];
    // Filling from the right keeps leading zeros: fraction 5 at two places gives 05.
    for (int k = places - 1; k >= 0; --k) {
        digits[k] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    Out += '.';
    Out.append(digits, static_cast<std::size_t>(places));
}

}  // namespace mz
