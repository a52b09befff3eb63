// The mzexport tool end to end: exports of the sample database, its error contract,
// standard output, the temporary-file rule and Ctrl-C.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/interrupt.h"
#include "support/readers.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int Status = -1;
    std::string Out, Err;
};

using readers::Slurp;

fs::path Dir() { return readers::WorkDir(); }

std::string Quote(const std::string& s) { return readers::ShellQuote(s); }

// Runs a shell command line, capturing standard output and standard error.
Result Sh(const std::string& command) {
    static int n = 0;
    auto out = Dir() / ("out" + std::to_string(++n));
    auto err = Dir() / ("err" + std::to_string(n));
    std::string line = command + " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
    int rc = std::system(line.c_str());
    Result r;
    r.Status = WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
    r.Out = Slurp(out);
    r.Err = Slurp(err);
    return r;
}

Result Tool(const std::string& args) { return Sh(Quote(MZ_MZEXPORT_EXE) + " " + args); }

std::string Db() { return Quote(MZ_SAMPLE_DB); }

} // namespace

TEST(Tool, CsvOfTheSampleDatabaseReadsBackWithPythonsCsvModule) {
    auto out = Dir() / "customers.csv";
    Result r = Tool("--db " + Db() + " --table customers --format csv -o " + Quote(out.string()));
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    Result check = Sh(std::string(MZ_SYSTEM_PYTHON) + " " + Quote(MZ_SOURCE_DIR "/tests/tools/check_csv.py") + " " +
                      Db() + " customers " + Quote(out.string()) +
                      " name,email,street,postal_code,city,country,notes id,rating");
    EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
    // The sample's hard values are really there.
    std::string csv = Slurp(out);
    EXPECT_NE(csv.find("Müller"), std::string::npos);
    EXPECT_NE(csv.find("\"\""), std::string::npos);
}

TEST(Tool, TxtOfTheSampleDatabaseHasOneLinePerRecord) {
    auto out = Dir() / "orders.txt";
    Result r = Tool("--db " + Db() + " --query " + Quote("SELECT order_id, product, quantity FROM orders") +
                    " --format txt --set Title=Orders -o " + Quote(out.string()));
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string txt = Slurp(out);
    EXPECT_EQ(txt.rfind("Orders\r\n" + std::string(80, '-') + "\r\n\r\n", 0), 0u);
    EXPECT_NE(txt.find("Espresso beans, 1 kg"), std::string::npos);
}

TEST(Tool, SetsPropertiesThroughTheTables) {
    auto out = Dir() / "set.csv";
    Result r = Tool("--db " + Db() + " --query " + Quote("SELECT id, name, balance FROM customers WHERE id <= 2") +
                    " --format csv --set CSVComma=, --set ColHeaders=false --set Formats.FloatFormat=0.0"
                    " --set UserFormats+=ID=000 --set ExportedFields+=ID --set ExportedFields+=balance -o " +
                    Quote(out.string()));
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Slurp(out).substr(0, 6), "001,0.");
}

TEST(Tool, ScriptsInsertIntoTheExportedTableUnlessOneIsSet) {
    Result t = Tool("--db " + Db() + " --table customers --format sql -o -");
    ASSERT_EQ(t.Status, 0) << t.Err;
    EXPECT_NE(t.Out.find("INSERT INTO customers"), std::string::npos) << t.Out.substr(0, 300);
    Result q = Tool("--db " + Db() + " --query " + Quote("SELECT 1 AS x") + " --format sql -o -");
    EXPECT_NE(q.Out.find("INSERT INTO query_result"), std::string::npos) << q.Out.substr(0, 300);
    Result s = Tool("--db " + Db() + " --table customers --format sql --set TableName=clients -o -");
    EXPECT_NE(s.Out.find("INSERT INTO clients"), std::string::npos) << s.Out.substr(0, 300);
}

TEST(Tool, LocaleSettingsApplyToValueTexts) {
    Result r = Tool("--db " + Db() + " --query " + Quote("SELECT 1234.5 AS x") +
                    " --format csv --locale DecimalSeparator=, --locale ThousandSeparator=. -o -");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "x\r\n1.234,50\r\n");
}

TEST(Tool, UsageErrorsExitWithTwoAndNameTheProblem) {
    struct Case { std::string args; std::string expect; } cases[] = {
        {"--db " + Db() + " --table customers -o x", "--format KIND is required"},
        {"--db " + Db() + " --table customers --format pdf -o x", "unknown export kind 'pdf'"},
        {"--table customers --format csv -o x", "give exactly one of --db FILE or --pg CONNINFO"},
        {"--db " + Db() + " --format csv -o x", "give exactly one of --table NAME or --query SQL"},
        {"--db " + Db() + " --table customers --format csv", "-o OUTPUT is required"},
        {"--db " + Db() + " --table customers --format csv -o x --set Nope=1", "unknown property Nope"},
        {"--db " + Db() + " --table customers --format csv -o x --set TxtOptions.Spacing=wide",
         "invalid value 'wide' for property Spacing of type Integer"},
        {"--db " + Db() + " --table customers --format csv -o x --set ExportType=etPDF",
         "invalid value 'etPDF' for property ExportType"},
        {"--db " + Db() + " --table customers --format csv -o x --set ColHeaders+=x", "is not a string list"},
        {"--db " + Db() + " --table customers --format csv -o x --locale Nope=1", "unknown locale setting 'Nope'"},
        {"--bogus", "unknown option '--bogus'"},
        {"--set", "option --set needs a value"},
    };
    for (const auto& c : cases) {
        Result r = Tool(c.args);
        EXPECT_EQ(r.Status, 2) << c.args << "\n" << r.Err;
        EXPECT_NE(r.Err.find(c.expect), std::string::npos) << c.args << "\n" << r.Err;
        EXPECT_EQ(r.Err.rfind("mzexport: ", 0), 0u) << r.Err;
    }
}

TEST(Tool, FailedExportsExitWithOneAndNameTheCause) {
    auto out = Dir() / "fail.csv";
    struct Case { std::string args; std::string expect; } cases[] = {
        {"--db " + Quote((Dir() / "missing.sqlite").string()) + " --table t --format csv -o " + Quote(out.string()),
         "missing.sqlite"},
        {"--db " + Db() + " --table no_such_table --format csv -o " + Quote(out.string()), "no_such_table"},
        {"--db " + Db() + " --query " + Quote("SELEC 1") + " --format csv -o " + Quote(out.string()), "syntax error"},
        {"--db " + Db() + " --table customers --format csv -o " + Quote((Dir() / "no-dir" / "x.csv").string()),
         "no-dir"},
    };
    for (const auto& c : cases) {
        Result r = Tool(c.args);
        EXPECT_EQ(r.Status, 1) << c.args << "\n" << r.Err;
        EXPECT_NE(r.Err.find(c.expect), std::string::npos) << c.args << "\n" << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    }
}

TEST(Tool, AFailedExportKeepsTheExistingFile) {
    auto out = Dir() / "keep.csv";
    { std::ofstream(out) << "precious"; }
    // The second record fails while the export runs (an integer overflow in SQLite).
    Result r = Tool("--db " + Db() + " --query " +
                    Quote("SELECT 1 AS a UNION ALL SELECT abs(-9223372036854775807 - 1)") +
                    " --format csv -o " + Quote(out.string()));
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find("partial output kept in"), std::string::npos) << r.Err;
    EXPECT_EQ(Slurp(out), "precious");
    EXPECT_TRUE(fs::exists(out.string() + ".partial"));
}

TEST(Tool, StandardOutputAndClosedPipes) {
    Result r = Tool("--db " + Db() + " --query " + Quote("SELECT 'a;b' AS x") + " --format csv -o -");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "x\r\n\"a;b\"\r\n");
    // Redirected to a file, standard output keeps what the file already holds.
    auto redirected = Dir() / "redirected.csv";
    std::string inner = "(echo before; " + Quote(MZ_MZEXPORT_EXE) + " --db " + Db() + " --query " +
                        Quote("SELECT 1 AS x") + " --format csv -o -; echo after) > " + Quote(redirected.string());
    Result f = Sh("bash -c " + Quote(inner));
    ASSERT_EQ(f.Status, 0) << f.Err;
    EXPECT_EQ(Slurp(redirected), "before\nx\r\n1\r\nafter\n");
    // A reader that goes away early ends the tool quietly.
    Result p = Sh(Quote(MZ_MZEXPORT_EXE) + " --db " + Db() + " --query " +
                  Quote("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 2000000) SELECT i FROM n") +
                  " --format csv -o - | head -c 10 >/dev/null");
    EXPECT_EQ(p.Err.find("mzexport:"), std::string::npos) << p.Err;
}

TEST(Tool, APipeAsOutputIsWrittenAndNotReplaced) {
    auto dir = Dir() / "fifo";
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto pipe = dir / "rows.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string script = "timeout 60 cat " + Quote(pipe.string()) + " > " + Quote((dir / "got").string()) +
                         " & " + Quote(MZ_MZEXPORT_EXE) + " --db " + Db() + " --query " + Quote("SELECT 1 AS x") +
                         " --format csv -o " + Quote(pipe.string()) + "; rc=$?; wait; exit $rc";
    Result r = Sh("bash -c " + Quote(script));
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(fs::is_fifo(pipe)) << "the pipe was replaced by a file";
    EXPECT_EQ(Slurp(dir / "got"), "x\r\n1\r\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"got", "rows.csv"}));
}

TEST(Tool, CtrlCStopsTheExportAndExitsWith130) {
    auto out = Dir() / "big.csv";
    int status = readers::RunAndInterrupt(
        {MZ_MZEXPORT_EXE, "--db", MZ_SAMPLE_DB, "--query", readers::LongQuery, "--format", "csv", "-o", out.string(),
         "--no-progress"},
        Dir());
    EXPECT_EQ(status, 130);
    EXPECT_FALSE(fs::exists(out));  // the target was not replaced by a partial export
    EXPECT_TRUE(fs::exists(out.string() + ".partial"));
}

TEST(Tool, HelpVersionAndListings) {
    Result h = Tool("--help");
    EXPECT_EQ(h.Status, 0);
    EXPECT_NE(h.Out.find("usage: mzexport"), std::string::npos);
    Result v = Tool("--version");
    EXPECT_EQ(v.Status, 0);
    EXPECT_EQ(v.Out.rfind("mzexport ", 0), 0u);
    Result f = Tool("--list-formats");
    EXPECT_NE(f.Out.find("csv"), std::string::npos);
    Result p = Tool("--list-properties csv");
    ASSERT_EQ(p.Status, 0) << p.Err;
    // Declared order, nested options expanded, types and defaults.
    std::vector<std::string> order = {"About", "ExportedFields", "GoToFirstRecord", "PrintFile", "ExportType",
                                      "CSVComma", "TxtOptions", "TxtOptions.ColumnsWidth", "TxtOptions.AutoCalc",
                                      "TxtOptions.Spacing", "OnRecordFetched", "FileName", "Dataset", "Title",
                                      "Formats", "Formats.DateTimeFormat", "Formats.IntegerFormat",
                                      "Formats.CurrencyFormat", "Formats.FloatFormat", "Formats.DateFormat",
                                      "Formats.TimeFormat", "Formats.BooleanTrue", "Formats.BooleanFalse",
                                      "UserFormats", "Header", "Footer", "Captions", "ShowFile", "ColHeaders",
                                      "OnBeginExport", "OnRecordExported", "OnEndExport", "OnStopExport",
                                      "OnGetExportText"};
    std::size_t at = 0;
    for (const auto& name : order) {
        auto pos = p.Out.find("  " + name + " : ", at);
        ASSERT_NE(pos, std::string::npos) << name << "\n" << p.Out;
        at = pos + 1;
    }
    EXPECT_NE(p.Out.find("CSVComma : Char  default ;"), std::string::npos) << p.Out;
    EXPECT_NE(p.Out.find("GoToFirstRecord : Boolean  default True"), std::string::npos);
    EXPECT_NE(p.Out.find("ExportType : TASCIIExportType (etTxt, etCSV, etDIF, etSYLK)"), std::string::npos);
}
