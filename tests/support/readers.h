// Independent readers of the written files, run as programs: LibreOffice (headless,
// converting to CSV) and Debian's Python with its modules. A test that needs a reader
// fails with a message naming the package when the reader is missing.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace readers {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& P) {
    std::ifstream in(P, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string ShellQuote(const std::string& S) {
    std::string q = "'";
    for (char c : S) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

struct Result {
    int Status = -1;
    std::string Out;  // standard output and standard error together
};

inline fs::path WorkDir() {
    auto d = fs::temp_directory_path() / ("mz-readers-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

inline Result Run(const std::string& Command) {
    static std::atomic<int> n{0};
    fs::path out = WorkDir() / ("run" + std::to_string(++n) + ".log");
    std::string line = Command + " >" + ShellQuote(out.string()) + " 2>&1 </dev/null";
    int rc = std::system(line.c_str());
    Result r;
    r.Status = WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
    r.Out = Slurp(out);
    return r;
}

inline bool HaveProgram(const std::string& Name) {
    return Run("command -v " + ShellQuote(Name)).Status == 0;
}

// Runs a Python script with Debian's interpreter (where Debian's python3-* modules are).
inline Result Python(const fs::path& Script, const std::vector<std::string>& Args) {
    std::string cmd = ShellQuote(MZ_SYSTEM_PYTHON) + " " + ShellQuote(Script.string());
    for (const auto& a : Args) cmd += " " + ShellQuote(a);
    return Run(cmd);
}

// Asserts that Debian's Python can import Module (package Package).
inline ::testing::AssertionResult HavePythonModule(const std::string& Module, const std::string& Package) {
    Result r = Run(ShellQuote(MZ_SYSTEM_PYTHON) + " -c " + ShellQuote("import " + Module));
    if (r.Status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "Python module " << Module << " is missing: install the Debian package "
                                         << Package << " (scripts/install-deps --test)\n" << r.Out;
}

inline ::testing::AssertionResult HaveLibreOffice() {
    if (HaveProgram("soffice")) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "LibreOffice (soffice) is missing: install the Debian package libreoffice-calc-nogui "
              "(scripts/install-deps --test)";
}

// Converts each file to CSV with LibreOffice: tab-separated, every text cell quoted
// (numbers stay bare), cells as shown (formatted), UTF-8. Returns the CSV of each input
// by its path; a file LibreOffice could not open is missing from the result. One run of
// LibreOffice for all files, with a profile of its own and a time limit. InFilter, when
// given, is the import filter with its options for every file ("DIF:34" reads DIF in
// Windows-1251: the number is LibreOffice's own for the encoding).
inline std::map<std::string, std::string> LibreOfficeCsv(const std::vector<fs::path>& Files,
                                                         const std::string& InFilter = "") {
    static std::atomic<int> n{0};
    fs::path dir = WorkDir() / ("lo" + std::to_string(++n));
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    std::string cmd = "env LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME=" + ShellQuote(dir.string()) +
                      " timeout 300 soffice -env:UserInstallation=" + ShellQuote("file://" + (dir / "profile").string()) +
                      " --headless --norestore --nologo " +
                      (InFilter.empty() ? std::string() : "--infilter=" + ShellQuote(InFilter) + " ") + "--convert-to " +
                      ShellQuote("csv:Text - txt - csv (StarCalc):9,34,76,1,,0,true,true,true") + " --outdir " +
                      ShellQuote((dir / "out").string());
    std::map<std::string, int> stems;
    for (const auto& f : Files) {
        if (++stems[f.stem().string()] > 1) ADD_FAILURE() << "two files named " << f.stem() << " would give one CSV";
        cmd += " " + ShellQuote(f.string());
    }
    Result r = Run(cmd);
    std::map<std::string, std::string> csv;
    for (const auto& f : Files) {
        fs::path out = dir / "out" / f.filename().replace_extension(".csv");
        if (fs::exists(out)) csv[f.string()] = Slurp(out);
        else ADD_FAILURE() << "LibreOffice did not convert " << f << ":\n" << r.Out;
    }
    return csv;
}

}  // namespace readers
