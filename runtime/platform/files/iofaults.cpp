/*
 * Counts output operations while a fault is armed and decides which of them must fail. One mutex
 * guards the fault, the count and the fired flag; arming resets the last two, and disarming leaves
 * them readable.
 */
#include "mzexport/platform/files/iofaults.h"

#include <mutex>

namespace mz {

namespace {

std::mutex FaultMutex;
TIoFault Fault;
std::int64_t Counted = 0;
bool Fired = false;

}  // namespace

namespace iofaults_detail {

std::atomic<bool> Armed{false};

int Count(TIoOperation Op) {
    std::lock_guard<std::mutex> lock(FaultMutex);
    // Tested again under the lock, as another thread may have disarmed since the caller's check.
    if (!Armed.load(std::memory_order_relaxed)) return 0;
    if ((Fault.Operations & static_cast<unsigned>(Op)) == 0) return 0;
    ++Counted;
    // With FailAt 3 the third counted operation fails, and with Persistent the later ones too.
    if (Counted == Fault.FailAt || (Fault.Persistent && Counted > Fault.FailAt)) {
        Fired = true;
        return Fault.Error;
    }
    return 0;
}

}  // namespace iofaults_detail

void ArmIoFault(const TIoFault& F) {
    std::lock_guard<std::mutex> lock(FaultMutex);
    Fault = F;
    Counted = 0;
    Fired = false;
    iofaults_detail::Armed.store(true, std::memory_order_relaxed);
}

void DisarmIoFault() {
    std::lock_guard<std::mutex> lock(FaultMutex);
    iofaults_detail::Armed.store(false, std::memory_order_relaxed);
}

std::int64_t IoOperationsCounted() {
    std::lock_guard<std::mutex> lock(FaultMutex);
    return Counted;
}

bool IoFaultFired() {
    std::lock_guard<std::mutex> lock(FaultMutex);
    return Fired;
}

}  // namespace mz
