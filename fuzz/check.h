// What the fuzz targets share: a check that ends the run with a message (libFuzzer then
// keeps the input as a crash), and a scratch directory of the process.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#define MZ_FUZZ_CHECK(Cond, What)                                                                             \
    do {                                                                                                      \
        if (!(Cond)) {                                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, std::string(What).c_str()); \
            std::abort();                                                                                     \
        }                                                                                                     \
    } while (0)

namespace mzfuzz {

// A directory of this process below /dev/shm (else $TMPDIR or /tmp), created on first
// use; fuzz runs write their files into it, one name a role, overwritten by every input.
const std::string& ScratchDir();

// Writes Bytes as the whole file Name in ScratchDir() and returns its path.
std::string ScratchFile(const std::string& Name, const std::string& Bytes);

}  // namespace mzfuzz
