// RTF export of the benchmark table (bench/make-bench-db) through the component, with
// and without a cell handler; run by bench/rtf-bench. The table and the output file are
// named by the environment: MZ_BENCH_DB (required) and MZ_BENCH_OUT (default
// /tmp/mzbench-rtf.rtf).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "mzexport/data/sqlitedataset.h"
#include "mzexport/rtf/rtfexport.h"

namespace {

void ExportRTF(benchmark::State& State, bool Handler) {
    const char* db = std::getenv("MZ_BENCH_DB");
    if (!db) {
        State.SkipWithError("set MZ_BENCH_DB to a database made by bench/make-bench-db");
        return;
    }
    const char* out = std::getenv("MZ_BENCH_OUT");
    std::string file = out ? out : "/tmp/mzbench-rtf.rtf";
    std::int64_t rows = 0, colours = 0;
    for (auto _ : State) {
        mz::TSQLiteDataSet data;
        data.SetDatabaseName(db);
        data.SetTableName("bench");
        data.Open();
        mz::TMzRTFExport e;
        e.SetDataset(&data);
        e.SetFileName(file);
        rows = 0;
        e.OnRecordExported = [&](mz::TObject*, int) { ++rows; };
        if (Handler) {
            // Every 1,000th record gets a background colour not used before.
            e.OnGetRTFCellParams = [&](mz::TObject*, mz::TField* F, mz::TRTFAlign&, mz::TFont*,
                                       mz::TColor& Background) {
                int n = F->DataSet()->RecNo();
                if (n % 1000 == 0) Background = static_cast<mz::TColor>((n / 1000) * 0x010305 & 0xFFFFFF);
            };
        }
        e.Execute();
        colours = Handler ? rows / 1000 : 0;
    }
    State.counters["rows"] = static_cast<double>(rows);
    State.counters["new_colours"] = static_cast<double>(colours);
    State.counters["MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}

void BM_RTFExportDefault(benchmark::State& State) { ExportRTF(State, false); }
void BM_RTFExportNewColourEvery1000Rows(benchmark::State& State) { ExportRTF(State, true); }

BENCHMARK(BM_RTFExportDefault)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_RTFExportNewColourEvery1000Rows)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
