/*
 * Builds argument vectors for outside programs, runs them through Run and turns the results into
 * something a test can assert on. The module check goes through Python by trying an import.
 * LibreOfficeCsv converts a batch of files in one process, then gathers the outputs from a
 * temporary directory.
 */
#include "support/readers.h"

#include "support/files.h"

namespace mztest {

RunResult Python(const std::vector<std::string>& Args, const RunOptions& Options) {
    std::vector<std::string> argv{MZ_SYSTEM_PYTHON};
    argv.insert(argv.end(), Args.begin(), Args.end());
    return Run(argv, Options);
}

::testing::AssertionResult HavePythonModule(const std::string& Module, const std::string& Package) {
    RunResult r = Python({"-c", "import " + Module});
    if (r.Status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "Python module " << Module << " is missing: install the Debian package "
                                         << Package << " (scripts/install-deps --test)\n"
                                         << r.Err;
}

::testing::AssertionResult HaveLibreOffice() {
    // This only looks the name up; the program is not started.
    if (HaveProgram("soffice")) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "LibreOffice (soffice) is missing: install the Debian package libreoffice-calc-nogui "
              "(scripts/install-deps --test)";
}

std::map<std::string, std::string> LibreOfficeCsv(const std::vector<fs::path>& Files, const std::string& InFilter) {
    // Holds the profile, the home directory and the output; the CSV texts are read into strings
    // before it is removed on return.
    TempDir dir("lo");
    fs::create_directories(dir / "out");
    std::vector<std::string> argv{"soffice",
                                  "-env:UserInstallation=file://" + (dir / "profile").string(),
                                  "--headless",
                                  "--norestore",
                                  "--nologo",
                                  "--convert-to",
                                  "csv:Text - txt - csv (StarCalc):9,34,76,1,,0,true,true,true",
                                  "--outdir",
                                  (dir / "out").string()};
    // Index 5 is "--convert-to", so the filter goes in front of it and that option stays next to
    // its value.
    if (!InFilter.empty()) argv.insert(argv.begin() + 5, "--infilter=" + InFilter);
    std::map<std::string, int> stems;
    for (const auto& f : Files) {
        // The output name keeps only the stem: a.xls and a.dbf would both become a.csv. The
        // failure does not end the conversion.
        if (++stems[f.stem().string()] > 1) ADD_FAILURE() << "two files named " << f.stem() << " would give one CSV";
        argv.push_back(f.string());
    }
    // Merged puts the error messages into Out, which is quoted below when a CSV is missing. The
    // exit status is not looked at; the output files decide.
    RunResult r = Run(argv, RunOptions()
                                .WithEnv("LANG", "C.UTF-8")
                                .WithEnv("LC_ALL", "C.UTF-8")
                                .WithEnv("HOME", dir.string())
                                .Merged()
                                .WithTimeout(std::chrono::seconds(300)));
    std::map<std::string, std::string> csv;
    for (const auto& f : Files) {
        fs::path out = dir / "out" / f.filename().replace_extension(".csv");
        if (fs::exists(out))
            csv[f.string()] = ReadFile(out);
        else
            ADD_FAILURE() << "LibreOffice did not convert " << f << ":\n" << r.Out;
    }
    return csv;
}

}  // namespace mztest
