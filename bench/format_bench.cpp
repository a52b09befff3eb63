// Micro-benchmarks of the per-cell formatting functions: FormatFloat with the default
// float and integer formats, FormatCurr with the default currency format, and
// FormatDateTime with the default date, time and date-time patterns.
// Each iteration formats one value; the values cycle through a fixed pseudo-random set.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mzexport/platform/formatting/datetimeformat.h"
#include "mzexport/platform/formatting/formatsettings.h"
#include "mzexport/platform/formatting/numberformat.h"

namespace {

std::vector<double> Values(double Lo, double Hi) {
    std::vector<double> V(4096);
    std::uint64_t S = 0x9E3779B97F4A7C15ULL;
    for (double& X : V) {
        S ^= S << 13;
        S ^= S >> 7;
        S ^= S << 17;
        X = Lo + (Hi - Lo) * static_cast<double>(S >> 11) / 9007199254740992.0;
    }
    return V;
}

void FormatFloatBench(benchmark::State& State, const char* Pattern, double Lo, double Hi) {
    const mz::TFormatSettings FS = mz::TFormatSettings::CLocale();
    const std::vector<double> V = Values(Lo, Hi);
    std::size_t I = 0;
    for (auto _ : State) {
        std::string S = mz::FormatFloat(Pattern, V[I++ & 4095], FS);
        benchmark::DoNotOptimize(S);
    }
    State.SetItemsProcessed(State.iterations());
}

void FormatCurrBench(benchmark::State& State, const char* Pattern, double Lo, double Hi) {
    const mz::TFormatSettings FS = mz::TFormatSettings::CLocale();
    std::vector<mz::Currency> V;
    for (double X : Values(Lo, Hi)) V.push_back(mz::Currency::FromDouble(X));
    std::size_t I = 0;
    for (auto _ : State) {
        std::string S = mz::FormatCurr(Pattern, V[I++ & 4095], FS);
        benchmark::DoNotOptimize(S);
    }
    State.SetItemsProcessed(State.iterations());
}

void FormatDateTimeBench(benchmark::State& State, int Which) {
    mz::TFormatSettings FS = mz::TFormatSettings::CLocale();
    FS.ShortDateFormat = "dd/mm/yyyy";
    FS.DateSeparator = '.';
    const std::string Patterns[] = {FS.ShortDateFormat + " " + FS.ShortTimeFormat, FS.ShortDateFormat,
                                    FS.ShortTimeFormat};
    const std::string& Pattern = Patterns[Which];
    const std::vector<double> V = Values(-20000, 60000);  // 1845 .. 2064, with times
    std::size_t I = 0;
    for (auto _ : State) {
        std::string S = mz::FormatDateTime(Pattern, V[I++ & 4095], FS);
        benchmark::DoNotOptimize(S);
    }
    State.SetLabel(Pattern);
    State.SetItemsProcessed(State.iterations());
}

}  // namespace

// The default FloatFormat, on amounts up to a million and on wide-ranging values.
BENCHMARK_CAPTURE(FormatFloatBench, DefaultFloatFormat, "#,###,##0.00", -1e6, 1e6);
BENCHMARK_CAPTURE(FormatFloatBench, DefaultFloatFormatLarge, "#,###,##0.00", -1e15, 1e15);
BENCHMARK_CAPTURE(FormatFloatBench, DefaultIntegerFormat, "#,###,##0", -1e9, 1e9);
BENCHMARK_CAPTURE(FormatFloatBench, Scientific, "0.000E+00", -1e30, 1e30);

// The default CurrencyFormat of the C locale, on amounts up to ten thousand.
BENCHMARK_CAPTURE(FormatCurrBench, DefaultCurrencyFormat, "00.00$", -1e4, 1e4);

BENCHMARK_CAPTURE(FormatDateTimeBench, DateTimeFormat, 0);
BENCHMARK_CAPTURE(FormatDateTimeBench, DateFormat, 1);
BENCHMARK_CAPTURE(FormatDateTimeBench, TimeFormat, 2);
