// The cells of a worksheet handed to libxlsxwriter on a thread of its own: the record loop
// reads and converts the next rows while the library writes the last ones out as XML.
// Cells go in batches of bounded size, two at the most in flight, so that memory does not
// grow with the number of records. Only this thread calls the library for the worksheet
// while cells are queued; Flush waits until it is idle again.
#pragma once

#include <clocale>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct lxw_worksheet;
struct lxw_format;

namespace mz {

// The "C" locale for the calling thread while it lives. libxlsxwriter writes numbers
// (cell values, column widths, margins) with printf, which takes the decimal separator
// of the process's locale: a host that sets that from the environment, as Qt does,
// would get "0,5" into the XML under a German locale, a file no reader opens.
class TCNumbers {
public:
    TCNumbers();
    ~TCNumbers();
    TCNumbers(const TCNumbers&) = delete;
    TCNumbers& operator=(const TCNumbers&) = delete;

private:
    locale_t FBefore;
};

class TXLSXCellQueue {
public:
    // The first cell the library refused: its error (an lxw_error), row and column.
    struct TFailure {
        int Error = 0;
        std::uint32_t Row = 0;
        std::uint16_t Col = 0;
    };

    explicit TXLSXCellQueue(lxw_worksheet* Sheet);
    ~TXLSXCellQueue();
    TXLSXCellQueue(const TXLSXCellQueue&) = delete;
    TXLSXCellQueue& operator=(const TXLSXCellQueue&) = delete;

    // Cells in the order the worksheet takes them (row by row, left to right). A text is
    // valid UTF-8 without NUL and fits a cell. Each call may hand the batch over; the
    // failure of a batch written before is returned then, and the queue takes no more.
    TFailure Number(std::uint32_t Row, std::uint16_t Col, double Value, lxw_format* Style);
    TFailure Boolean(std::uint32_t Row, std::uint16_t Col, bool Value, lxw_format* Style);
    TFailure String(std::uint32_t Row, std::uint16_t Col, std::string_view Text, lxw_format* Style);
    // Waits until every queued cell is written.
    TFailure Flush();
    // Ends the thread; cells not yet written are dropped. Called again, it does nothing.
    void Stop() noexcept;

private:
    enum class TKind : std::uint8_t { Number, Boolean, String };
    struct TCell {
        double Number;  // the number, or 0 and 1 for a Boolean
        lxw_format* Style;
        std::uint32_t Row;
        std::uint32_t Text;  // where a string begins in the batch's text, NUL-ended
        std::uint16_t Col;
        TKind Kind;
    };
    struct TBatch {
        std::vector<TCell> Cells;
        std::string Text;
    };

    TFailure Added();
    TFailure HandOver();
    TFailure Wait(std::unique_lock<std::mutex>& Lock);
    void Run();
    void Write(const TBatch& B);

    lxw_worksheet* FSheet;
    TBatch FBatches[2];
    int FFilling = 0;  // the batch the record loop fills; the other one is the thread's
    std::mutex FLock;
    std::condition_variable FHanded, FWritten;
    bool FBusy = false;  // the thread has a batch to write
    bool FQuit = false;
    TFailure FFailure;  // set by the thread, under FLock
    std::thread FThread;
};

}  // namespace mz
