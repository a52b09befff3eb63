#include "check.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace mzfuzz {

const std::string& ScratchDir() {
    // Never destroyed: the handler that removes the directory at exit still reads it.
    static const std::string* Dir = new std::string([] {
        // In memory where the system has it: every input writes and renames files, which a
        // disk file system may flush at each rename.
        const char* Tmp = std::getenv("TMPDIR");
        std::error_code Ec;
        std::filesystem::path Base = std::filesystem::is_directory("/dev/shm", Ec) ? "/dev/shm"
                                     : Tmp && *Tmp                                 ? Tmp
                                                                                   : "/tmp";
        std::filesystem::path P = Base / ("mzfuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(P);
        // Removed when the run ends normally; a crash leaves it for a look.
        std::atexit([] {
            std::error_code Ec;
            std::filesystem::remove_all(ScratchDir(), Ec);
        });
        return P.string();
    }());
    return *Dir;
}

std::string ScratchFile(const std::string& Name, const std::string& Bytes) {
    std::string Path = ScratchDir() + "/" + Name;
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    MZ_FUZZ_CHECK(Out.good(), "cannot write " + Path);
    return Path;
}

}  // namespace mzfuzz
