// The text form of COPY: splitting a line into values and reading each value's text.
#include "mzexport/data/pgcopy.h"

#include "mzexport/data/valuetext.h"
#include "mzexport/platform/components/strings.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mz::pgcopy {

namespace {

using namespace valuetext;

using Kind = TFieldValue::Kind;

// "HH:MM:SS[.ffffff]" as a fraction of a day.
bool ParseTime(std::string_view& S, double& Fraction) {
    int h = 0, m = 0, sec = 0;
    if (!Digits(S, 2, h) || !Char(S, ':') || !Digits(S, 2, m) || !Char(S, ':') || !Digits(S, 2, sec)) return false;
    double seconds = sec;
    if (Char(S, '.') && !FractionDigits(S, seconds)) return false;
    if (h > 24 || m > 59 || sec > 60) return false;
    Fraction = (h * 3600.0 + m * 60.0 + seconds) / 86400.0;
    return true;
}

// The UTC offset that follows a time with time zone: +HH[:MM[:SS]] or -HH...
bool SkipOffset(std::string_view& S) {
    if (S.empty() || (S.front() != '+' && S.front() != '-')) return true;
    S.remove_prefix(1);
    int part = 0;
    if (!Digits(S, 2, part)) return false;
    for (int k = 0; k < 2 && Char(S, ':'); ++k)
        if (!Digits(S, 2, part)) return false;
    return true;
}

enum class DecimalResult { Ok, NotANumber, TooManyDecimals, OutOfRange };

// Decimal text ("-1999.99", "$1,234.56" with Money set) as ten-thousandths, exactly.
DecimalResult ParseDecimal(std::string_view S, bool Money, std::int64_t& Raw) {
    bool negative = false, point = false, any = false;
    int decimals = 0;
    std::uint64_t value = 0;
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX);
    for (char c : S) {
        if (c >= '0' && c <= '9') {
            if (point && ++decimals > 4) {
                if (c != '0') return DecimalResult::TooManyDecimals;
                continue;
            }
            if (value > (limit - static_cast<unsigned>(c - '0')) / 10) return DecimalResult::OutOfRange;
            value = value * 10 + static_cast<unsigned>(c - '0');
            any = true;
        } else if (c == '.' && !point) {
            point = true;
        } else if (c == '-' && !any && !negative) {
            negative = true;
        } else if (!(Money && (c == '$' || c == ',' || c == ' '))) {
            return DecimalResult::NotANumber;
        }
    }
    if (!any) return DecimalResult::NotANumber;
    for (int k = std::min(decimals, 4); k < 4; ++k) {
        if (value > limit / 10) return DecimalResult::OutOfRange;
        value *= 10;
    }
    Raw = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    return DecimalResult::Ok;
}

// A plain decimal text ("-1234.5678": no exponent, a digit on each side of a point) whose
// digits form an integer M of at most 2^53 with at most 22 decimals: M and the power of ten
// are exact doubles, so their quotient is the correctly rounded value that std::from_chars
// gives, without its general algorithm. False for every other text.
bool ReadShortDecimal(std::string_view S, double& Value) {
    static constexpr double Pow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = S.data();
    const char* const end = p + S.size();
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    std::uint64_t m = 0;
    int digits = 0;
    // The digits up to the next other character into m: how many, or -1 beyond 19.
    auto run = [&] {
        const char* from = p;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (++digits > 19) return std::ptrdiff_t{-1};
            m = m * 10 + static_cast<unsigned>(*p - '0');
        }
        return p - from;
    };
    if (run() <= 0) return false;
    std::ptrdiff_t decimals = 0;
    if (p < end && *p == '.') {
        ++p;
        if ((decimals = run()) <= 0) return false;
    }
    if (p != end || m > (std::uint64_t{1} << 53) || decimals > 22) return false;
    Value = static_cast<double>(m) / Pow10[decimals];
    if (negative) Value = -Value;
    return true;
}

// DateDigits, with the text and day of the last date kept in Memo.
bool MemoDateDigits(std::string_view& S, std::int64_t& Days, DateMemo& Memo) {
    constexpr std::size_t Length = sizeof Memo.Text;
    if (Memo.Valid && S.size() >= Length && std::memcmp(S.data(), Memo.Text, Length) == 0) {
        Days = Memo.Days;
        S.remove_prefix(Length);
        return true;
    }
    const char* start = S.data();
    if (!DateDigits(S, Days)) return false;
    std::memcpy(Memo.Text, start, Length);  // a date that reads is exactly ten characters
    Memo.Days = Days;
    Memo.Valid = true;
    return true;
}

int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// Decodes the backslash escapes of a COPY text value in place: \b \f \n \r \t \v, \ooo
// (one to three octal digits), \xhh (one or two hex digits); a backslash before any other
// character stands for that character (\\ for a backslash).
std::string_view Unescape(char* From, char* To) {
    char* in = static_cast<char*>(std::memchr(From, '\\', static_cast<std::size_t>(To - From)));
    if (!in) return {From, static_cast<std::size_t>(To - From)};
    char* out = in;
    while (in < To) {
        const char c = *in++;
        if (c != '\\' || in == To) {
            *out++ = c;
            continue;
        }
        const char e = *in++;
        switch (e) {
            case 'b':
                *out++ = '\b';
                break;
            case 'f':
                *out++ = '\f';
                break;
            case 'n':
                *out++ = '\n';
                break;
            case 'r':
                *out++ = '\r';
                break;
            case 't':
                *out++ = '\t';
                break;
            case 'v':
                *out++ = '\v';
                break;
            case 'x':
                if (in < To && HexDigit(*in) >= 0) {
                    int v = HexDigit(*in++);
                    if (in < To && HexDigit(*in) >= 0) v = v * 16 + HexDigit(*in++);
                    *out++ = static_cast<char>(v);
                } else {
                    *out++ = e;
                }
                break;
            default:
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int k = 0; k < 2 && in < To && *in >= '0' && *in <= '7'; ++k) v = v * 8 + (*in++ - '0');
                    *out++ = static_cast<char>(v & 0xff);
                } else {
                    *out++ = e;
                }
        }
    }
    return {From, static_cast<std::size_t>(out - From)};
}

}  // namespace

ColumnType TypeOf(unsigned Type, int Mod) {
    ColumnType C;
    auto set = [&C](TFieldType T, ReadAs R) {
        C.Type = T;
        C.Read = R;
    };
    switch (Type) {
        case Int2Oid:
            set(TFieldType::ftSmallint, ReadAs::Integer);
            break;
        case Int4Oid:
            set(TFieldType::ftInteger, ReadAs::Integer);
            break;
        case Int8Oid:
            set(TFieldType::ftLargeint, ReadAs::Integer);
            break;
        case Float4Oid:
        case Float8Oid:
            set(TFieldType::ftFloat, ReadAs::Float);
            break;
        case NumericOid: {
            // The modifier of numeric(p,s) is ((p << 16) | s) + 4; s is an 11-bit signed number.
            if (Mod >= 4) {
                const int p = ((Mod - 4) >> 16) & 0xffff;
                const int s = (((Mod - 4) & 0x7ff) ^ 1024) - 1024;
                if (s <= 4) {
                    set(TFieldType::ftBCD, ReadAs::Decimal);
                    C.Precision = p;
                    C.Scale = std::max(s, 0);
                    break;
                }
            }
            set(TFieldType::ftFloat, ReadAs::Float);
            break;
        }
        case MoneyOid:
            set(TFieldType::ftCurrency, ReadAs::Money);
            break;
        case BoolOid:
            set(TFieldType::ftBoolean, ReadAs::Boolean);
            break;
        case DateOid:
            set(TFieldType::ftDate, ReadAs::Date);
            break;
        case TimeOid:
            set(TFieldType::ftTime, ReadAs::Time);
            break;
        case TimestampOid:
        case TimestampTzOid:
            set(TFieldType::ftDateTime, ReadAs::Timestamp);
            break;
        case ByteaOid:
            set(TFieldType::ftBlob, ReadAs::Bytea);
            break;
        case BpcharOid:
        case VarcharOid:
            set(TFieldType::ftString, ReadAs::Text);
            if (Mod > 4) C.DeclaredSize = Mod - 4;  // the modifier is n + 4
            break;
        case UuidOid:
            set(TFieldType::ftString, ReadAs::Text);
            C.DeclaredSize = 36;
            break;
        default:
            set(TFieldType::ftString, ReadAs::Text);
            break;
    }
    return C;
}

namespace {

// The first tab or backslash in [P, End), or End, where [Begin, End) is the line: sixteen
// or eight bytes at a time, then byte by byte.
char* NextStop(char* P, char* End, const char* Begin) {
#if defined(__SSE2__)
    const __m128i tabs = _mm_set1_epi8('\t'), backslashes = _mm_set1_epi8('\\');
    auto stops = [&](const char* At) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, tabs), _mm_cmpeq_epi8(v, backslashes))));
    };
    for (; End - P >= 16; P += 16)
        if (const unsigned m = stops(P); m != 0) return P + std::countr_zero(m);
    // The rest of a line of sixteen bytes or more: its last sixteen, without what
    // stands before P.
    if (P < End && End - Begin >= 16) {
        const unsigned m = stops(End - 16) >> (16 - (End - P));
        return m != 0 ? P + std::countr_zero(m) : End;
    }
#else
    (void)Begin;
    constexpr std::uint64_t Ones = 0x0101010101010101ULL, Highs = 0x8080808080808080ULL;
    constexpr std::uint64_t Tabs = Ones * '\t', Backslashes = Ones * '\\';
    for (; End - P >= 8; P += 8) {
        std::uint64_t w;
        std::memcpy(&w, P, sizeof w);
        const std::uint64_t t = w ^ Tabs, b = w ^ Backslashes;
        // A zero byte in t or b: a tab or a backslash among the eight.
        if ((((t - Ones) & ~t) | ((b - Ones) & ~b)) & Highs) break;
    }
#endif
    while (P < End && *P != '\t' && *P != '\\') ++P;
    return P;
}

}  // namespace

bool SplitLine(char* Line, std::size_t Length, std::vector<std::string_view>& Values, std::vector<char>& Nulls) {
    char* p = Line;
    char* end = Line + Length;
    if (end > p && end[-1] == '\n') --end;
    const std::size_t columns = Values.size();
    // One scan over the line: each value ends at the next tab; a value with a backslash in
    // it is a null (\N) or has escapes to decode, any other is taken as it is.
    for (std::size_t i = 0;; ++i) {
        char* stop = NextStop(p, end, Line);
        const bool escaped = stop != end && *stop == '\\';
        if (escaped) {
            stop = static_cast<char*>(std::memchr(stop, '\t', static_cast<std::size_t>(end - stop)));
            if (!stop) stop = end;
        }
        if (i >= columns) return false;
        Nulls[i] = escaped && stop - p == 2 && p[0] == '\\' && p[1] == 'N';
        Values[i] = Nulls[i]  ? std::string_view()
                    : escaped ? Unescape(p, stop)
                              : std::string_view(p, static_cast<std::size_t>(stop - p));
        if (stop == end) return i + 1 == columns;
        p = stop + 1;
    }
}

bool ReadValue(const ColumnType& Column, std::string_view Text, std::string& Bytes, TFieldValue& Value,
               std::string& Error) {
    DateMemo dates;
    return ReadValue(Column, Text, Bytes, Value, Error, dates);
}

bool ReadValue(const ColumnType& Column, std::string_view Text, std::string& Bytes, TFieldValue& Value,
               std::string& Error, DateMemo& Dates) {
    Value = TFieldValue();
    auto quoted = [&Text]() { return Prefixed("'", Text) + "'"; };
    auto fail = [&Error](std::string Why) {
        Error = std::move(Why);
        return false;
    };
    switch (Column.Read) {
        case ReadAs::Text:
            Value.Type = Kind::Text;
            Value.Text = Text;
            return true;
        case ReadAs::Bytea: {
            // The hex form: \x followed by two digits a byte.
            if (Text.size() < 2 || Text[0] != '\\' || Text[1] != 'x' || Text.size() % 2 != 0)
                return fail("the server's bytea text is not in hex form");
            Bytes.resize((Text.size() - 2) / 2);
            for (std::size_t k = 0; k < Bytes.size(); ++k) {
                const int hi = HexDigit(Text[2 + 2 * k]), lo = HexDigit(Text[3 + 2 * k]);
                if (hi < 0 || lo < 0) return fail("the server's bytea text is not in hex form");
                Bytes[k] = static_cast<char>(hi * 16 + lo);
            }
            Value.Type = Kind::Text;
            Value.Text = Bytes;
            return true;
        }
        case ReadAs::Integer: {
            std::int64_t n = 0;
            auto [p, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), n);
            if (ec != std::errc() || p != Text.data() + Text.size())
                return fail(quoted() + " is not a valid integer value");
            Value.Type = Kind::Integer;
            Value.Int = n;
            return true;
        }
        case ReadAs::Float: {
            double d = 0;
            if (ReadShortDecimal(Text, d)) {
                Value.Type = Kind::Float;
                Value.Float = d;
                return true;
            }
            auto [p, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), d);
            // Beyond the double's range (numeric values of more than 308 digits, or a first
            // digit more than 308 places after the point): infinity or zero, with the sign.
            if (ec == std::errc::result_out_of_range && p == Text.data() + Text.size()) {
                const bool negative = Text.front() == '-';
                const std::string_view digits = Text.substr(negative ? 1 : 0);
                const bool tiny = digits.rfind("0.", 0) == 0 || digits.rfind("0e", 0) == 0 ||
                                  digits.find("e-") != std::string_view::npos;
                Value.Type = Kind::Float;
                Value.Float = tiny ? 0.0 : HUGE_VAL;
                if (negative) Value.Float = -Value.Float;
                return true;
            }
            if (ec != std::errc() || p != Text.data() + Text.size())
                return fail(quoted() + " is not a valid floating-point value");
            Value.Type = Kind::Float;
            Value.Float = d;
            return true;
        }
        case ReadAs::Decimal:
        case ReadAs::Money: {
            std::int64_t raw = 0;
            switch (ParseDecimal(Text, Column.Read == ReadAs::Money, raw)) {
                case DecimalResult::Ok:
                    Value.Type = Kind::Currency;
                    Value.Curr = Currency::FromRaw(raw);
                    return true;
                case DecimalResult::TooManyDecimals:
                    return fail(quoted() + " has more than four decimals and is not a valid value");
                case DecimalResult::OutOfRange:
                    return fail(quoted() + " is out of range");
                case DecimalResult::NotANumber:
                    break;
            }
            return fail(quoted() + " is not a valid decimal value");
        }
        case ReadAs::Boolean:
            if (Text == "t" || Text == "f") {
                Value.Type = Kind::Boolean;
                Value.Bool = Text == "t";
                return true;
            }
            return fail(quoted() + " is not a valid Boolean value");
        case ReadAs::Date:
        case ReadAs::Time:
        case ReadAs::Timestamp: {
            std::string_view s = Text;
            std::int64_t days = 0;
            double time = 0;
            bool ok = false;
            if (Column.Read == ReadAs::Time) {
                ok = ParseTime(s, time) && s.empty();
            } else if (MemoDateDigits(s, days, Dates)) {  // years beyond 9999 and BC dates do not parse
                ok = Column.Read == ReadAs::Date ? s.empty()
                                                 : Char(s, ' ') && ParseTime(s, time) && SkipOffset(s) && s.empty();
            }
            if (!ok) return fail(quoted() + " is not a valid date-time value");
            Value.Type = Kind::DateTime;
            Value.Float = Compose(days, time);
            return true;
        }
    }
    return true;
}

}  // namespace mz::pgcopy
