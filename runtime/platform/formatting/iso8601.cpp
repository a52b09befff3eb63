/*
 * Splits a TDateTime into its date and time fields and appends them as zero-padded numbers to the
 * caller's string, keeping the text already there.
 */
#include "mzexport/platform/formatting/iso8601.h"

#include <charconv>

namespace mz {

namespace {

// Value with at least Width digits, a minus sign before a negative one.
void AppendDigits(std::string& Out, int Value, int Width) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, Value < 0 ? -Value : Value);
    if (Value < 0) Out += '-';
    // Zeros go between the sign and the digits, so -5 at width 4 gives -0005; a longer number is
    // not cut.
    for (auto n = r.ptr - buf; n < Width; ++n) Out += '0';
    Out.append(buf, r.ptr);
}

}  // namespace

void AppendISODate(std::string& Out, TDateTime Value) {
    int y, m, d;
    DecodeDate(Value, y, m, d);
    AppendDigits(Out, y, 4);
    Out += '-';
    AppendDigits(Out, m, 2);
    Out += '-';
    AppendDigits(Out, d, 2);
}

void AppendISOTime(std::string& Out, TDateTime Value) {
    int h, n, s, ms;
    DecodeTime(Value, h, n, s, ms);
    AppendDigits(Out, h, 2);
    Out += ':';
    AppendDigits(Out, n, 2);
    Out += ':';
    AppendDigits(Out, s, 2);
    if (ms != 0) {
        Out += '.';
        // Three digits keep the fraction's value: 7 ms must give .007, as .7 would mean 700 ms.
        AppendDigits(Out, ms, 3);
    }
}

void AppendISODateTime(std::string& Out, TDateTime Value) {
    AppendISODate(Out, Value);
    Out += 'T';
    AppendISOTime(Out, Value);
}

}  // namespace mz
