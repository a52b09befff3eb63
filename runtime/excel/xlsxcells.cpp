#include "mzexport/excel/xlsxcells.h"

#include <xlsxwriter.h>

#include <csignal>

#include <pthread.h>

namespace mz {

namespace {

// A batch is handed over at this many cells or bytes of text, whichever comes first.
constexpr std::size_t BatchCells = 8192;
constexpr std::size_t BatchText = 1 << 20;

}  // namespace

TCNumbers::TCNumbers() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    FBefore = uselocale(c);
}

TCNumbers::~TCNumbers() { uselocale(FBefore); }

TXLSXCellQueue::TXLSXCellQueue(lxw_worksheet* Sheet) : FSheet(Sheet) {
    for (TBatch& b : FBatches) {
        b.Cells.reserve(BatchCells);
        b.Text.reserve(BatchText);
    }
    // The thread starts with every signal blocked, so that the process's signals (Ctrl-C
    // of the tool) keep going to the threads of the program.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
        FThread = std::thread([this] { Run(); });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TXLSXCellQueue::~TXLSXCellQueue() { Stop(); }

TXLSXCellQueue::TFailure TXLSXCellQueue::Number(std::uint32_t Row, std::uint16_t Col, double Value, lxw_format* Style) {
    FBatches[FFilling].Cells.push_back({Value, Style, Row, 0, Col, TKind::Number});
    return Added();
}

TXLSXCellQueue::TFailure TXLSXCellQueue::Boolean(std::uint32_t Row, std::uint16_t Col, bool Value, lxw_format* Style) {
    FBatches[FFilling].Cells.push_back({Value ? 1.0 : 0.0, Style, Row, 0, Col, TKind::Boolean});
    return Added();
}

TXLSXCellQueue::TFailure TXLSXCellQueue::String(std::uint32_t Row, std::uint16_t Col, std::string_view Text,
                                                lxw_format* Style) {
    TBatch& b = FBatches[FFilling];
    b.Cells.push_back({0, Style, Row, static_cast<std::uint32_t>(b.Text.size()), Col, TKind::String});
    b.Text.append(Text);
    b.Text.push_back('\0');
    return Added();
}

TXLSXCellQueue::TFailure TXLSXCellQueue::Added() {
    const TBatch& b = FBatches[FFilling];
    if (b.Cells.size() < BatchCells && b.Text.size() < BatchText) return {};
    return HandOver();
}

// Waits for the thread to finish the batch it has, then gives it the one just filled.
TXLSXCellQueue::TFailure TXLSXCellQueue::HandOver() {
    std::unique_lock<std::mutex> lock(FLock);
    const TFailure failure = Wait(lock);
    if (failure.Error != 0 || !FThread.joinable()) {
        FBatches[FFilling].Cells.clear();
        FBatches[FFilling].Text.clear();
        return failure;
    }
    FBusy = true;
    FFilling ^= 1;
    lock.unlock();
    FHanded.notify_one();
    FBatches[FFilling].Cells.clear();
    FBatches[FFilling].Text.clear();
    return {};
}

TXLSXCellQueue::TFailure TXLSXCellQueue::Wait(std::unique_lock<std::mutex>& Lock) {
    FWritten.wait(Lock, [this] { return !FBusy; });
    return FFailure;
}

TXLSXCellQueue::TFailure TXLSXCellQueue::Flush() {
    if (!FBatches[FFilling].Cells.empty()) {
        const TFailure failure = HandOver();
        if (failure.Error != 0) return failure;
    }
    std::unique_lock<std::mutex> lock(FLock);
    return Wait(lock);
}

void TXLSXCellQueue::Stop() noexcept {
    if (!FThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(FLock);
        FQuit = true;
    }
    FHanded.notify_one();
    FThread.join();
    FBatches[FFilling].Cells.clear();
}

void TXLSXCellQueue::Run() {
    const TCNumbers numbers;
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        FHanded.wait(lock, [this] { return FBusy || FQuit; });
        if (!FBusy) return;  // asked to quit with nothing left to write
        // The batch not being filled; the record loop touches it again only after
        // FBusy is cleared under the lock.
        const TBatch& b = FBatches[FFilling ^ 1];
        const bool failed = FFailure.Error != 0;
        lock.unlock();
        if (!failed) Write(b);
        lock.lock();
        FBusy = false;
        FWritten.notify_one();
    }
}

void TXLSXCellQueue::Write(const TBatch& B) {
    for (const TCell& c : B.Cells) {
        lxw_error error = LXW_NO_ERROR;
        switch (c.Kind) {
            case TKind::Number:
                error = worksheet_write_number(FSheet, c.Row, c.Col, c.Number, c.Style);
                break;
            case TKind::Boolean:
                error = worksheet_write_boolean(FSheet, c.Row, c.Col, c.Number != 0, c.Style);
                break;
            case TKind::String:
                error = worksheet_write_string(FSheet, c.Row, c.Col, B.Text.data() + c.Text, c.Style);
                break;
        }
        if (error != LXW_NO_ERROR) {
            std::lock_guard<std::mutex> lock(FLock);
            FFailure = {error, c.Row, c.Col};
            return;
        }
    }
}

}  // namespace mz
