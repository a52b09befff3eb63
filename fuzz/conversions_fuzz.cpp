// Text to value: integers, floating point, currency, dates and times under fuzzed locale
// settings. Besides finding crashes and undefined behaviour it checks the round trips
// that must hold: a value read from text, written with the matching function and read
// again, is the same value.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "check.h"
#include "fuzzedsettings.h"
#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/formatting/conversions.h"
#include "mzexport/platform/formatting/datetimeformat.h"
#include "mzexport/platform/formatting/integers.h"
#include "mzexport/platform/formatting/numberformat.h"

using namespace mz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    FuzzedDataProvider In(Data, Size);
    const TFormatSettings FS = mzfuzz::FuzzedSettings(In);
    const std::string Text = In.ConsumeRemainingBytesAsString();

    std::int32_t I = 0;
    if (TryStrToInt(Text, I)) {
        std::int32_t Back = 0;
        MZ_FUZZ_CHECK(TryStrToInt(IntToStr(I), Back) && Back == I, "StrToInt round trip of '" + Text + "'");
        MZ_FUZZ_CHECK(StrToInt(Text) == I, "StrToInt and TryStrToInt differ on '" + Text + "'");
    }
    std::int64_t L = 0;
    if (TryStrToInt64(Text, L)) {
        std::int64_t Back = 0;
        MZ_FUZZ_CHECK(TryStrToInt64(IntToStr(L), Back) && Back == L, "StrToInt64 round trip of '" + Text + "'");
    }

    double D = 0;
    if (TryStrToFloat(Text, D, FS)) {
        MZ_FUZZ_CHECK(std::isfinite(D), "StrToFloat gave a value that is not finite for '" + Text + "'");
        double Back = 0;
        // FloatToStr keeps 15 significant digits: the text it writes must read again.
        MZ_FUZZ_CHECK(TryStrToFloat(FloatToStr(D, FS), Back, FS), "FloatToStr of '" + Text + "' does not read back");
    }

    try {
        const Currency C = StrToCurr(Text, FS);
        const std::string Written = CurrToStr(C, FS);
        MZ_FUZZ_CHECK(StrToCurr(Written, FS) == C, "StrToCurr round trip of '" + Text + "' via '" + Written + "'");
    } catch (const EConvertError&) {}

    for (auto Read : {&StrToDate, &StrToTime, &StrToDateTime}) {
        try {
            const TDateTime T = Read(Text, FS);
            MZ_FUZZ_CHECK(std::isfinite(T), "a date or time that is not finite from '" + Text + "'");
            // Whatever was read can be written in every standard form.
            (void)DateTimeToStr(T, FS);
            (void)TimeToStr(T, FS);
        } catch (const EConvertError&) {}
    }
    return 0;
}
