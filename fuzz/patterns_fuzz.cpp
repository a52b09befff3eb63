// The number and date-time pattern functions (FormatFloat, FormatCurr, FormatDateTime)
// and the printf-like Format, with patterns, values and locale settings from the input.
// Values include every double bit pattern (NaN, infinities, subnormals) and every 64-bit
// currency. The appending forms must give the same text as the plain ones.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "fuzzedsettings.h"
#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/formatting/datetimeformat.h"
#include "mzexport/platform/formatting/format.h"
#include "mzexport/platform/formatting/numberformat.h"

using namespace mz;

namespace {

double AnyDouble(FuzzedDataProvider& In) {
    // Half the time a value of ordinary size, otherwise any bit pattern.
    if (In.ConsumeBool()) return In.ConsumeFloatingPointInRange(-1e12, 1e12);
    const std::uint64_t Bits = In.ConsumeIntegral<std::uint64_t>();
    double D;
    static_assert(sizeof D == sizeof Bits);
    __builtin_memcpy(&D, &Bits, sizeof D);
    return D;
}

// A pattern: short ones are the interesting ones, long ones are slow.
std::string Pattern(FuzzedDataProvider& In) { return In.ConsumeRandomLengthString(64); }

bool HugeWidth(const std::string& F, const std::vector<TVarRec>& Args) {
    std::size_t Run = 0;
    for (char C : F) {
        Run = C >= '0' && C <= '9' ? Run + 1 : 0;
        if (Run > 5) return true;
    }
    if (F.find('*') == std::string::npos) return false;
    for (const TVarRec& A : Args)
        if (const auto* N = std::get_if<std::int64_t>(&A); N && (*N > 99999 || *N < -99999)) return true;
    return false;
}

template <class Plain, class To>
void SameAsAppended(const std::string& What, Plain&& PlainForm, To&& ToForm) {
    std::string Text, Appended = "<>";
    bool Threw = false, ThrewTo = false;
    try {
        Text = PlainForm();
    } catch (const EConvertError&) {
        Threw = true;
    }
    try {
        ToForm(Appended);
    } catch (const EConvertError&) {
        ThrewTo = true;
    }
    MZ_FUZZ_CHECK(Threw == ThrewTo, What + ": only one form raised");
    if (!Threw) MZ_FUZZ_CHECK(Appended == "<>" + Text, What + ": '" + Text + "' but appended '" + Appended + "'");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    FuzzedDataProvider In(Data, Size);
    const TFormatSettings FS = mzfuzz::FuzzedSettings(In);
    switch (In.ConsumeIntegralInRange(0, 3)) {
        case 0: {
            const std::string P = Pattern(In);
            const double V = AnyDouble(In);
            SameAsAppended(
                "FormatFloat('" + P + "')", [&] { return FormatFloat(P, V, FS); },
                [&](std::string& Out) { FormatFloatTo(Out, P, V, FS); });
            break;
        }
        case 1: {
            const std::string P = Pattern(In);
            const Currency V = Currency::FromRaw(In.ConsumeIntegral<std::int64_t>());
            SameAsAppended(
                "FormatCurr('" + P + "')", [&] { return FormatCurr(P, V, FS); },
                [&](std::string& Out) { FormatCurrTo(Out, P, V, FS); });
            break;
        }
        case 2: {
            const std::string P = Pattern(In);
            const double V = AnyDouble(In);
            SameAsAppended(
                "FormatDateTime('" + P + "')", [&] { return FormatDateTime(P, V, FS); },
                [&](std::string& Out) { FormatDateTimeTo(Out, P, V, FS); });
            break;
        }
        default: {
            std::vector<TVarRec> Args;
            for (int K = In.ConsumeIntegralInRange(0, 4); K > 0; --K) {
                switch (In.ConsumeIntegralInRange(0, 3)) {
                    case 0:
                        Args.emplace_back(In.ConsumeIntegral<std::int64_t>());
                        break;
                    case 1:
                        Args.emplace_back(AnyDouble(In));
                        break;
                    case 2:
                        Args.emplace_back(In.ConsumeRandomLengthString(16));
                        break;
                    default:
                        Args.emplace_back(In.ConsumeIntegral<char>());
                        break;
                }
            }
            const std::string F = In.ConsumeRemainingBytesAsString();
            // A width or precision of millions asks for that many characters: legal, but only
            // a test of the allocator. Such formats are left out.
            if (HugeWidth(F, Args)) break;
            try {
                (void)Format(F, Args, FS);
            } catch (const EConvertError&) {}
            break;
        }
    }
    return 0;
}
