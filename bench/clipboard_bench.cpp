// Clipboard export: 100,000 and 1,000,000 rows to the in-memory clipboard (both forms),
// and 100,000 rows to the X clipboard of MZ_TEST_DISPLAY (or DISPLAY) when one is set,
// and the cost of placing a short text there (starting the owner that holds it).
// The time per row should not grow with the rows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "mzexport/data/db.h"
#include "mzexport/platform/desktop/clipboard.h"
#include "mzexport/text/clipboardexport.h"

using namespace mz;

namespace {

// Rows made on the fly, so that the data set itself takes no memory: id, name (with a
// separator and a non-ASCII letter), price and day.
class TGeneratedDataSet : public TDataSet {
public:
    explicit TGeneratedDataSet(std::int64_t Rows) : FRows(Rows) {}

protected:
    void DoOpen() override {
        AddField(CreateField(this, "id", TFieldType::ftInteger));
        AddField(CreateField(this, "name", TFieldType::ftString, 40));
        AddField(CreateField(this, "price", TFieldType::ftFloat));
        AddField(CreateField(this, "day", TFieldType::ftDate));
    }
    void DoClose() override {}
    bool DoFirst() override {
        FRow = 0;
        Make();
        return FRows > 0;
    }
    bool DoNext() override {
        ++FRow;
        Make();
        return FRow < FRows;
    }
    TFieldValue GetFieldValue(int Index) const override {
        TFieldValue v;
        switch (Index) {
            case 0:
                v.Type = TFieldValue::Kind::Integer;
                v.Int = FRow + 1;
                break;
            case 1:
                v.Type = TFieldValue::Kind::Text;
                v.Text = FName;
                break;
            case 2:
                v.Type = TFieldValue::Kind::Float;
                v.Float = static_cast<double>(FRow % 100000) * 0.37;
                break;
            default:
                v.Type = TFieldValue::Kind::DateTime;
                v.Float = 45000 + static_cast<double>(FRow % 3000);
                break;
        }
        return v;
    }

private:
    void Make() { FName = "Müller, Kunde " + std::to_string(FRow % 9973); }
    std::int64_t FRows;
    std::int64_t FRow = 0;
    std::string FName;
};

void Export(benchmark::State& State, TClipboard& Clip, TExportType Type) {
    const auto rows = State.range(0);
    TGeneratedDataSet ds(rows);
    ds.Open();
    TMzClipboardExport e;
    e.SetClipboard(&Clip);
    e.SetDataset(&ds);
    e.SetExportType(Type);
    std::size_t bytes = 0;
    for (auto _ : State) {
        State.PauseTiming();
        Clip.SetText("");  // the export needs text on the clipboard to start
        State.ResumeTiming();
        e.Execute();
        State.PauseTiming();
        bytes = Clip.GetText().size();
        State.ResumeTiming();
    }
    State.counters["rows"] = static_cast<double>(rows);
    State.counters["bytes"] = static_cast<double>(bytes);
    State.counters["ns_per_row"] = benchmark::Counter(
        static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ClipboardMemorySeparated(benchmark::State& State) {
    TMemoryClipboard clip;
    Export(State, clip, TExportType::etSeparated);
}
void ClipboardMemoryFixed(benchmark::State& State) {
    TMemoryClipboard clip;
    Export(State, clip, TExportType::etFixed);
}

const char* XDisplay(benchmark::State& State) {
    const char* d = std::getenv("MZ_TEST_DISPLAY");
    if (!d || !*d) d = std::getenv("DISPLAY");
    if (!d || !*d) State.SkipWithError("no X display: set MZ_TEST_DISPLAY (bench/clipboard-bench starts Xvfb)");
    return d && *d ? d : nullptr;
}

void ClipboardX11Separated(benchmark::State& State) {
    const char* d = XDisplay(State);
    if (!d) return;
    auto clip = CreateX11Clipboard(d);
    Export(State, *clip, TExportType::etSeparated);
    clip->Clear();
}

// Placing a short text: starting the owner that holds it until it has the selection.
void ClipboardX11Place(benchmark::State& State) {
    const char* d = XDisplay(State);
    if (!d) return;
    auto clip = CreateX11Clipboard(d);
    for (auto _ : State) clip->SetText("placed");
    clip->Clear();
}

}  // namespace

BENCHMARK(ClipboardMemorySeparated)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ClipboardMemoryFixed)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ClipboardX11Separated)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ClipboardX11Place)->Unit(benchmark::kMicrosecond)->Iterations(200);
