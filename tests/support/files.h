// Temporary directories and whole files for the tests.
//
// A TempDir is created fresh under the system's temporary directory, named after the
// running test, and removed with everything in it when the object goes; TestDir() is one
// that lasts until the end of the running test. Set MZ_KEEP_TEST_FILES=1 to keep them
// for a look afterwards (their paths are then printed).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace mztest {

namespace fs = std::filesystem;

class TempDir {
public:
    // Tag is added to the directory's name, to tell several of one test apart.
    explicit TempDir(std::string_view Tag = "");
    ~TempDir();
    TempDir(TempDir&& Other) noexcept;
    TempDir& operator=(TempDir&&) = delete;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Only on a named TempDir: a temporary one would remove the directory at once.
    const fs::path& Path() const& { return FPath; }
    operator const fs::path&() const& { return FPath; }
    fs::path operator/(const fs::path& Name) const& { return FPath / Name; }
    std::string string() const& { return FPath.string(); }
    const fs::path& Path() const&& = delete;
    operator const fs::path&() const&& = delete;
    fs::path operator/(const fs::path& Name) const&& = delete;
    std::string string() const&& = delete;

private:
    fs::path FPath;
};

// A directory of the running test, created on first use and removed when the test ends.
const fs::path& TestDir();

// The bytes of a file; "" when there is none.
std::string ReadFile(const fs::path& Path);
// Writes Bytes as the whole file; a failure fails the test.
void WriteFile(const fs::path& Path, std::string_view Bytes);

}  // namespace mztest
