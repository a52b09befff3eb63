/*
 * Creates uniquely named temporary directories with mkdtemp and deletes them with their contents
 * when the owning object goes, unless the environment asks to keep them. One of them sits in a
 * static shared by the whole test program: TestDir() fills it on demand, and a googletest listener
 * empties it as a test ends. ReadFile and WriteFile move whole files in binary mode.
 */
#include "support/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace mztest {

namespace {

bool KeepFiles() {
    const char* v = std::getenv("MZ_KEEP_TEST_FILES");
    // Unset, empty and exactly "0" mean no; another value, even "00", keeps the files.
    return v && *v && std::string_view(v) != "0";
}

// The running test's name as a file name: letters, digits, "-", "_" and "." only.
std::string TestName() {
    // Outside a running test there is no test info, and the name falls back to "mz".
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "mz";
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
    return name.substr(0, 120);
}

// Ends the running test's directory when the test ends.
class TestDirListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override { Current().reset(); }
    static std::unique_ptr<TempDir>& Current() {
        static std::unique_ptr<TempDir> dir;
        return dir;
    }
};

}  // namespace

TempDir::TempDir(std::string_view Tag) {
    std::string name = "mz-" + TestName();
    if (!Tag.empty()) name += "-" + std::string(Tag);
    std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary directory " + pattern);
    FPath = buf.data();
}

// The emptied path tells the other object's destructor that nothing is left to remove.
TempDir::TempDir(TempDir&& Other) noexcept : FPath(std::move(Other.FPath)) { Other.FPath.clear(); }

TempDir::~TempDir() {
    if (FPath.empty()) return;
    if (KeepFiles()) {
        std::cerr << "kept " << FPath.string() << "\n";
        return;
    }
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    fs::remove_all(FPath, ec);
}

const fs::path& TestDir() {
    auto& dir = TestDirListener::Current();
    if (!dir) {
        // The static's initializer runs once, so the listener is appended a single time;
        // googletest then owns it.
        static bool listening = [] {
            ::testing::UnitTest::GetInstance()->listeners().Append(new TestDirListener);
            return true;
        }();
        (void)listening;
        dir = std::make_unique<TempDir>();
    }
    return dir->Path();
}

std::string ReadFile(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& Path, std::string_view Bytes) {
    std::ofstream out(Path, std::ios::binary);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    out.close();
    if (!out) ADD_FAILURE() << "cannot write " << Path;
}

}  // namespace mztest
