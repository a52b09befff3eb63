// JSON texts of strings, numbers and dates, read back by Python's json module.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mzexport/formats/jsonescape.h"
#include "support/files.h"
#include "support/readers.h"

using namespace mz;

// A row holds the input, the whole JSON text with its quotes, and the number of U+FFFD
// replacements reported. Broken UTF-8 is replaced byte by byte: the surrogate ED A0 80 gives three
// replacements, not one. An escaped control character keeps its value and so counts as 0.
TEST(JSONEscape, StringTable) {
    struct Case {
        std::string In, Out;
        std::size_t Replaced;
    };
    const std::vector<Case> cases = {
        {"", "\"\"", 0},
        {"plain", "\"plain\"", 0},
        {"\"", "\"\\\"\"", 0},
        {"\\", "\"\\\\\"", 0},
        {"/", "\"/\"", 0},
        {"a\r\nb\tc", "\"a\\r\\nb\\tc\"", 0},
        {"\b\f", "\"\\b\\f\"", 0},
        {std::string("\0\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001F\\u007F\"", 0},
        {"\xC3\xA9\xD0\x96\xF0\x9F\x98\x80", "\"\xC3\xA9\xD0\x96\xF0\x9F\x98\x80\"", 0},
        {"\xE2\x80\xA8x\xE2\x80\xA9", "\"\\u2028x\\u2029\"", 0},
        // Bytes that are not UTF-8: a lone continuation byte, a cut sequence, an overlong
        // form, a surrogate.
        {"a\x80z", "\"a\xEF\xBF\xBDz\"", 1},
        {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", 2},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", 2},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", 3},
    };
    for (const auto& c : cases) {
        std::string out;
        // The function appends to out, so a fresh empty string per case keeps the comparison
        // exact.
        EXPECT_EQ(AppendJSONString(out, c.In), c.Replaced) << c.Out;
        EXPECT_EQ(out, c.Out);
    }
}

TEST(JSONEscape, NumberTable) {
    struct Case {
        double In;
        std::string Out;
    };
    // Numbers come out in a short form that still reads back as the same double. JSON has no token
    // for NaN or the infinities, so those become quoted strings, and -0.0 keeps its sign.
    const std::vector<Case> cases = {
        {0, "0"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {1e300, "1e+300"},
        {1.5e-7, "1.5e-07"},
        {123456789012345680.0, "123456789012345680"},
        {-2.5, "-2.5"},
        {std::numeric_limits<double>::quiet_NaN(), "\"NaN\""},
        {std::numeric_limits<double>::infinity(), "\"Infinity\""},
        {-std::numeric_limits<double>::infinity(), "\"-Infinity\""},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendJSONNumber(out, c.In);
        EXPECT_EQ(out, c.Out);
    }
    std::string big;
    AppendJSONInteger(big, 9007199254740993);  // 2^53 + 1: no double holds it
    // The argument big += ',' runs before the call and yields big itself, so the comma lands
    // between the two integers.
    AppendJSONInteger(big += ',', std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(big, "9007199254740993,-9223372036854775808");
}

TEST(JSONEscape, DecimalTable) {
    struct Case {
        std::int64_t Raw;
        int Scale;
        std::string Out;
    };
    // Raw counts ten-thousandths, so 125000 is 12.5 and scale 2 pads it to 12.50. Scale is a
    // minimum and does not round: -5 at scale 2 is still -0.0005. A negative scale acts like 0, as
    // 15000 at -2 gives 1.5.
    const std::vector<Case> cases = {
        {125000, 2, "12.50"},
        {70000, 0, "7"},
        {-5, 4, "-0.0005"},
        {-5, 2, "-0.0005"},
        {12345, 0, "1.2345"},
        {10000, 4, "1.0000"},
        {0, 2, "0.00"},
        {std::numeric_limits<std::int64_t>::min(), 4, "-922337203685477.5808"},
        {std::numeric_limits<std::int64_t>::max(), 2, "922337203685477.5807"},
        {15000, -2, "1.5"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendJSONDecimal(out, Currency::FromRaw(c.Raw), c.Scale);
        EXPECT_EQ(out, c.Out) << c.Raw << " scale " << c.Scale;
    }
}

// Python's json module reads every character of the strings back, and the numbers as
// the same values.
TEST(JSONEscape, PythonReadsItBack) {
    ASSERT_TRUE(mztest::HavePythonModule("json", "python3"));
    std::string every;
    // Appending char by char gets the NUL in; a plain literal converted to std::string would end
    // at it.
    for (int c = 0; c < 0x80; ++c) every += static_cast<char>(c);
    every += "\xC3\xA9\xE2\x80\xA8\xE2\x80\xA9\xF0\x9F\x98\x80";
    std::string doc = "[";
    AppendJSONString(doc, every);
    doc += ',';
    AppendJSONNumber(doc, 0.1);
    doc += ',';
    AppendJSONNumber(doc, 1e300);
    doc += ',';
    AppendJSONInteger(doc, 9007199254740993);
    doc += ',';
    // Four decimals are expected back although the scale is 2, because -12345678 is -1234.5678 and
    // no digit may be lost.
    AppendJSONDecimal(doc, Currency::FromRaw(-12345678), 2);
    doc += ']';
    auto path = mztest::TestDir() / "doc.json";
    mztest::WriteFile(path, doc);
    // parse_float=Decimal keeps the digits as written, so v[4] is compared exactly, while v[1] and
    // v[2] are turned into floats first.
    const char* check = R"(
import json, sys, decimal
v = json.load(open(sys.argv[1], encoding='utf-8'), parse_float=decimal.Decimal)
expected = ''.join(map(chr, range(0x80))) + '\u00e9\u2028\u2029\U0001F600'
assert v[0] == expected, repr(v[0])
assert float(v[1]) == 0.1 and float(v[2]) == 1e300, v
assert v[3] == 9007199254740993 and type(v[3]) is int, v
assert v[4] == decimal.Decimal('-1234.5678'), v
print('ok')
)";
    // With -c, Python puts the first extra argument in sys.argv[1], which is where the script
    // looks for the path.
    auto r = mztest::Python({"-c", check, path.string()});
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    EXPECT_EQ(r.Out, "ok\n");
}
