// The COPY text decoder on its own, without a server: lines that do not hold the
// column count, escapes at the ends of values, and the reasons a value is refused.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "mzexport/data/pgcopy.h"

using namespace mz;
using namespace mz::pgcopy;

namespace {

struct Split {
    bool Ok;
    std::vector<std::string> Values;  // "<null>" for \N
};

Split SplitOf(std::string Line, std::size_t Columns) {
    std::vector<std::string_view> values(Columns);
    std::vector<char> nulls(Columns);
    Split r{SplitLine(Line.data(), Line.size(), values, nulls), {}};
    if (r.Ok)
        for (std::size_t i = 0; i < Columns; ++i) r.Values.push_back(nulls[i] ? "<null>" : std::string(values[i]));
    return r;
}

TEST(PgCopy, SplitsLinesIntoExactlyTheColumnsAndDecodesEscapes) {
    struct Case {
        const char* Line;
        std::size_t Columns;
        Split Want;
    } cases[] = {
        {"1\tabc\n", 2, {true, {"1", "abc"}}},
        {"\\N\t\\\\N\n", 2, {true, {"<null>", "\\N"}}},
        {"a\\tb\\nc\t\\101\\x41\\x4g\n", 2, {true, {"a\tb\nc", "AA\x04g"}}},
        // A backslash at the very end of a value stands for itself.
        {"x\\\ty\\", 2, {true, {"x\\", "y\\"}}},
        {"\t\n", 2, {true, {"", ""}}},
        {"", 1, {true, {""}}},
        // Values longer than the blocks the line is scanned in, a tab or a backslash at
        // every place of a block.
        {"0123456789abcdef\t0123456789abcde\\\\f0123456789abcdefg\n",
         2,
         {true, {"0123456789abcdef", "0123456789abcde\\f0123456789abcdefg"}}},
        {"0123456789abcde\t\\N\t0123456789abcdef0123456789abcdef\\t",
         3,
         {true, {"0123456789abcde", "<null>", "0123456789abcdef0123456789abcdef\t"}}},
        {"1\t2\t3\n", 2, {false, {}}},
        {"1\n", 2, {false, {}}},
    };
    for (const Case& c : cases) {
        const Split got = SplitOf(c.Line, c.Columns);
        EXPECT_EQ(got.Ok, c.Want.Ok) << c.Line;
        EXPECT_EQ(got.Values, c.Want.Values) << c.Line;
    }
}

TEST(PgCopy, ValuesReadAsTheirTypeOrGiveTheReason) {
    const int numeric10_2 = ((10 << 16) | 2) + 4;
    struct Case {
        unsigned Oid;
        int Mod;
        const char* Text;
        const char* Error;  // nullptr: read
    } cases[] = {
        {Int4Oid, -1, "-42", nullptr},
        {Int4Oid, -1, "4x", "'4x' is not a valid integer value"},
        {Int8Oid, -1, "99999999999999999999", "'99999999999999999999' is not a valid integer value"},
        {NumericOid, numeric10_2, "-1999.99", nullptr},
        {NumericOid, numeric10_2, "1.00001", "'1.00001' has more than four decimals and is not a valid value"},
        {NumericOid, numeric10_2, "123456789012345678.00", "'123456789012345678.00' is out of range"},
        {NumericOid, numeric10_2, "1-2", "'1-2' is not a valid decimal value"},
        {MoneyOid, -1, "$1,234.56", nullptr},
        {BoolOid, -1, "t", nullptr},
        {BoolOid, -1, "true", "'true' is not a valid Boolean value"},
        {DateOid, -1, "2024-02-30", "'2024-02-30' is not a valid date-time value"},
        {TimestampTzOid, -1, "2024-02-29 23:59:60.5+05:30", nullptr},
        {TimeOid, -1, "25:00:00", "'25:00:00' is not a valid date-time value"},
        {ByteaOid, -1, "\\x4142", nullptr},
        {ByteaOid, -1, "\\x414", "the server's bytea text is not in hex form"},
        {ByteaOid, -1, "\\x4g", "the server's bytea text is not in hex form"},
        {Float8Oid, -1, "1e999", nullptr},
        {Float8Oid, -1, "NaNx", "'NaNx' is not a valid floating-point value"},
    };
    for (const Case& c : cases) {
        std::string bytes, error;
        TFieldValue v;
        const bool ok = ReadValue(TypeOf(c.Oid, c.Mod), c.Text, bytes, v, error);
        EXPECT_EQ(ok, c.Error == nullptr) << c.Text;
        EXPECT_EQ(error, c.Error ? c.Error : "") << c.Text;
    }
    std::string bytes, error;
    TFieldValue v;
    ASSERT_TRUE(ReadValue(TypeOf(ByteaOid, -1), "\\x00ff", bytes, v, error));
    EXPECT_EQ(v.Text, std::string_view("\0\xff", 2));
    ASSERT_TRUE(ReadValue(TypeOf(NumericOid, numeric10_2), "-1999.99", bytes, v, error));
    EXPECT_EQ(v.Curr.Raw, -19999900);
}

// Floating-point texts: every one gives the bits std::from_chars gives (the plain decimals
// that the server writes for most values take a shorter route than the others).
TEST(PgCopy, FloatsAreTheValuesFromCharsGives) {
    const char* texts[] = {"0",
                           "-0",
                           "0.2857142857142857",
                           "0.14285714285714285",
                           "14285.714285714286",
                           "9007199254740992",
                           "9007199254740993",
                           "-9007199254740.993",
                           "0.0000000000000000000001",
                           "0.00000000000000000000001",
                           "1234567890123456789",
                           "12345678901234567890",
                           "1e-5",
                           "-1.5e+300",
                           "007.250",
                           "123.",
                           ".5",
                           "1.7976931348623157e308",
                           "5e-324",
                           "Infinity",
                           "-Infinity"};
    for (const char* text : texts) {
        const std::string_view t(text);
        double want = 0;
        const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), want);
        std::string bytes, error;
        TFieldValue v;
        const bool ok = ReadValue(TypeOf(Float8Oid, -1), t, bytes, v, error);
        EXPECT_EQ(ok, ec == std::errc() && p == t.data() + t.size()) << text;
        if (ok) {
            EXPECT_EQ(std::memcmp(&v.Float, &want, sizeof want), 0) << text << ": " << v.Float << " " << want;
        }
    }
}

// A column's values read in turn with one memo of the last date give what each gives on
// its own: the same day again, another day, and texts that share a valid date's digits
// but are not valid themselves.
TEST(PgCopy, ValuesReadWithTheColumnsDateMemoAsOnTheirOwn) {
    const char* texts[] = {"2024-02-29 23:59:60.5", "2024-02-29 00:00:01", "2024-02-29",
                           "2024-02-29x",           "2024-03-01 12:00:00", "2024-02-30 00:00:00",
                           "2024-03-01 25:00:00",   "2024-03-0",           "2024-03-01 12:00:00+05"};
    for (unsigned oid : {TimestampOid, TimestampTzOid, DateOid}) {
        DateMemo memo;
        for (const char* text : texts) {
            std::string bytes, error, aloneError;
            TFieldValue v, alone;
            const bool ok = ReadValue(TypeOf(oid, -1), text, bytes, v, error, memo);
            EXPECT_EQ(ok, ReadValue(TypeOf(oid, -1), text, bytes, alone, aloneError)) << text;
            EXPECT_EQ(error, aloneError) << text;
            EXPECT_EQ(v.Float, alone.Float) << text;
        }
    }
}

}  // namespace
