// Injected output failures, for testing what a failing disk does to an export: the Nth
// write, flush or close of an output file fails as the system call would.
//
// Inert unless armed. While nothing is armed, nothing is counted and the output buffers
// work as usual: the only check sits next to the system calls (once per buffer full)
// and where a buffer is created. While a fault is armed, the buffers that writers create
// hand every write straight on, so that each write of the export reaches the system on
// its own and can fail there.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "mzexport/api.h"

namespace mz {

enum class TIoOperation : unsigned { ioWrite = 1, ioFlush = 2, ioClose = 4 };

struct MZEXPORT_API TIoFault {
    static constexpr unsigned AllOperations = 7;
    std::int64_t FailAt = 1;              // the Nth counted operation fails (1 = the first)
    int Error = EIO;                      // the system error it fails with
    bool Persistent = false;              // every operation from the Nth on fails, as on a full disk
    unsigned Operations = AllOperations;  // the operations counted (TIoOperation bits)
};

// Arms Fault; the count starts at 0. Replaces a fault armed before.
MZEXPORT_API void ArmIoFault(const TIoFault& Fault);
// Disarms; writers created afterwards buffer again.
MZEXPORT_API void DisarmIoFault();
// Operations counted since the fault was armed.
MZEXPORT_API std::int64_t IoOperationsCounted();
// Whether the armed fault has made an operation fail.
MZEXPORT_API bool IoFaultFired();

namespace iofaults_detail {
extern MZEXPORT_API std::atomic<bool> Armed;
MZEXPORT_API int Count(TIoOperation Op);
}  // namespace iofaults_detail

inline bool IoFaultArmed() { return iofaults_detail::Armed.load(std::memory_order_relaxed); }

// For the stream layer, right before the system call of Op: 0, or the error that the
// armed fault makes it fail with.
inline int IoFaultFor(TIoOperation Op) { return IoFaultArmed() ? iofaults_detail::Count(Op) : 0; }

// The size of a writer's buffer: Normal, or 0 (every write handed on at once) while a
// fault is armed.
inline std::size_t OutputBufferSize(std::size_t Normal) { return IoFaultArmed() ? 0 : Normal; }

// Arms a fault for the length of a scope.
class MZEXPORT_API TIoFaultScope {
public:
    explicit TIoFaultScope(const TIoFault& Fault) { ArmIoFault(Fault); }
    ~TIoFaultScope() { DisarmIoFault(); }
    TIoFaultScope(const TIoFaultScope&) = delete;
    TIoFaultScope& operator=(const TIoFaultScope&) = delete;
};

}  // namespace mz
