// ISO 8601 texts of dates and times.
#include <gtest/gtest.h>

#include "mzexport/platform/formatting/iso8601.h"

using namespace mz;

TEST(ISO8601, DatesAndTimes) {
    std::string out;
    AppendISODate(out, EncodeDate(2024, 2, 29));
    out += ' ';
    AppendISODate(out, EncodeDate(1899, 12, 29));
    out += ' ';
    AppendISOTime(out, EncodeTime(13, 5, 9, 0));
    out += ' ';
    AppendISOTime(out, EncodeTime(0, 0, 0, 250));
    out += ' ';
    AppendISODateTime(out, EncodeDate(2000, 1, 1) + EncodeTime(23, 59, 59, 999));
    out += ' ';
    // Before 1899-12-30 the time of day counts away from zero.
    AppendISODateTime(out, EncodeDate(1899, 12, 29) - EncodeTime(6, 0, 0, 0));
    EXPECT_EQ(out, "2024-02-29 1899-12-29 13:05:09 00:00:00.250 2000-01-01T23:59:59.999 1899-12-29T06:00:00");
}
