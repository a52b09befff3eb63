// Linked into mzexport_faulty: the tool itself, with an output fault armed from its
// environment before main runs, for the tests of what a failing disk leaves behind.
//
//   MZ_TEST_IO_FAULT=N[,persistent][,enospc]   the Nth write, flush or close fails (EIO,
//                                              or ENOSPC), or every one from the Nth on
//   MZ_TEST_IO_FAULT_REPORT=FILE               at exit, FILE gets "fired counted": 1 or
//                                              0, and the operations counted
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mzexport/platform/files/iofaults.h"

namespace {

struct ArmFromEnvironment {
    ArmFromEnvironment() {
        const char* setting = std::getenv("MZ_TEST_IO_FAULT");
        if (!setting || !*setting) return;
        std::string s = setting;
        mz::TIoFault fault;
        fault.FailAt = std::stoll(s);
        fault.Persistent = s.find(",persistent") != std::string::npos;
        if (s.find(",enospc") != std::string::npos) fault.Error = ENOSPC;
        mz::ArmIoFault(fault);
    }
    ~ArmFromEnvironment() {
        const char* report = std::getenv("MZ_TEST_IO_FAULT_REPORT");
        const bool fired = mz::IoFaultFired();
        const long long counted = mz::IoOperationsCounted();
        mz::DisarmIoFault();
        if (!report || !*report) return;
        if (std::FILE* f = std::fopen(report, "w")) {
            std::fprintf(f, "%d %lld\n", fired ? 1 : 0, counted);
            std::fclose(f);
        }
    }
} Arm;

}  // namespace
