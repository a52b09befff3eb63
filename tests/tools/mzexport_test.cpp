// The mzexport tool end to end: exports of the sample database, its error contract,
// standard output, the temporary-file rule and Ctrl-C.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/files.h"
#include "support/readers.h"
#include "support/run.h"

namespace fs = std::filesystem;
using mztest::ReadFile;
using mztest::RunResult;

namespace {

// Tests call this several times and join names onto the result, so within one test it has to name
// the same directory each time.
fs::path Dir() { return mztest::TestDir(); }

// Runs the tool with default options and waits for its status and both output streams. Tests that
// need another working directory or environment call mztest::Mzexport themselves with RunOptions.
RunResult Tool(const std::vector<std::string>& Args) { return mztest::Mzexport(Args); }

// Shared by the tests as read-only input. Several of them depend on its contents, such as the 30
// customers counted in the worksheet test, so a change to the sample data can break expectations
// far from here.
const std::string Db = MZ_SAMPLE_DB;

}  // namespace

TEST(Tool, CsvOfTheSampleDatabaseReadsBackWithPythonsCsvModule) {
    auto out = Dir() / "customers.csv";
    RunResult r = Tool({"--db", Db, "--table", "customers", "--format", "csv", "-o", out});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // A successful export to a file has to leave standard error empty, since scripts may take text
    // there as a sign of trouble.
    EXPECT_EQ(r.Err, "");
    // Python's csv module serves as an independent reader, so a quoting mistake that the tool's
    // own code would overlook still shows. The script gets the database as well as the file and
    // can compare the two.
    RunResult check = mztest::Python({MZ_SOURCE_DIR "/tests/tools/check_csv.py", Db, "customers", out,
                                      "name,email,street,postal_code,city,country,notes", "id,rating"});
    EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
    // The sample's hard values are really there.
    std::string csv = ReadFile(out);
    EXPECT_NE(csv.find("Müller"), std::string::npos);
    // CSV doubles a quote that stands inside a quoted field, so this pair is what such a value
    // leaves in the raw bytes.
    EXPECT_NE(csv.find("\"\""), std::string::npos);
}

TEST(Tool, TxtOfTheSampleDatabaseHasOneLinePerRecord) {
    auto out = Dir() / "orders.txt";
    RunResult r = Tool({"--db", Db, "--query", "SELECT order_id, product, quantity FROM orders", "--format", "txt",
                        "--set", "Title=Orders", "-o", out});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string txt = ReadFile(out);
    // rfind with start position 0 can match at the very beginning or not at all, so it serves as a
    // prefix test; other tests here use it the same way. The expected head is the title line, a
    // rule of 80 dashes and an empty line, all ended by CR LF.
    EXPECT_EQ(txt.rfind("Orders\r\n" + std::string(80, '-') + "\r\n\r\n", 0), 0u);
    EXPECT_NE(txt.find("Espresso beans, 1 kg"), std::string::npos);
}

TEST(Tool, SetsPropertiesThroughTheTables) {
    auto out = Dir() / "set.csv";
    // "Name=value" assigns a property, a dotted name reaches into a nested object, and
    // "Name+=text" appends one entry to a string list. In "UserFormats+=ID=000" the entry is
    // therefore "ID=000", with its own equals sign. The upper-case ID has to find the column id,
    // so field names are matched without regard to case.
    RunResult r = Tool({"--db",     Db,
                        "--query",  "SELECT id, name, balance FROM customers WHERE id <= 2",
                        "--format", "csv",
                        "--set",    "CSVComma=,",
                        "--set",    "ColHeaders=false",
                        "--set",    "Formats.FloatFormat=0.0",
                        "--set",    "UserFormats+=ID=000",
                        "--set",    "ExportedFields+=ID",
                        "--set",    "ExportedFields+=balance",
                        "-o",       out});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Without a header the file starts with the first record. Id 1 under "000" gives "001", the
    // comma is the chosen separator, name is absent because it is not in ExportedFields, and the
    // balance under "0.0" begins "0.".
    EXPECT_EQ(ReadFile(out).substr(0, 6), "001,0.");
}

TEST(Tool, ABooleanUnderAUserFormatIsOneOrZero) {
    // Sections for positive, negative and zero numbers give each truth value a word.
    auto out = Dir() / "active.csv";
    // True counts as 1 and takes the first section, false counts as 0 and takes the third. The
    // middle section is for negative numbers, and it says "yes" too.
    RunResult r = Tool({"--db", Db, "--query", "SELECT id, active FROM customers", "--format", "csv", "--set",
                        "CSVComma=,", "--set", "UserFormats+=active=\"yes\";\"yes\";\"no\"", "-o", out});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Each id is popped from the database's rows as it is read, so a repeated or unknown id raises
    // an error; with the equal counts this proves that every record appears exactly once. A null
    // has to stay an empty field instead of taking the word for zero. True is accepted as the
    // number 1 or the text "true", because SQLite columns can hold either.
    const char* check = R"(
import csv, sqlite3, sys
rows = {str(i): a for i, a in sqlite3.connect(sys.argv[1]).execute("SELECT id, active FROM customers")}
with open(sys.argv[2], newline="", encoding="utf-8") as f:
    got = list(csv.reader(f))
assert got[0] == ["id", "active"], got[0]
assert len(got) - 1 == len(rows), (len(got), len(rows))
for i, word in got[1:]:
    a = rows.pop(i)
    want = "" if a is None else "yes" if a in (1, "true") else "no"
    assert word == want, (i, a, word)
print(sorted(set(w for _, w in got[1:])))
)";
    RunResult c = mztest::Python({"-c", check, Db, out});
    ASSERT_EQ(c.Status, 0) << c.Err;
    // The distinct words show that the sample really contains nulls, false and true values.
    // Without this check the loop could pass on data that never reaches one of the three cases.
    EXPECT_EQ(c.Out, "['', 'no', 'yes']\n");
}

TEST(Tool, ANegativeColumnWidthIsNoWidth) {
    // An assertion and not a skip: without the xlrd module the test fails, so the width check at
    // the end cannot silently drop out.
    ASSERT_TRUE(mztest::HavePythonModule("xlrd", "python3-xlrd"));
    for (const char* kind : {"xls", "rtf"}) {
        SCOPED_TRACE(kind);
        std::vector<std::string> args{"--db", Db, "--query", "SELECT id, name FROM customers", "--format", kind};
        auto plain = Dir() / (std::string("plain.") + kind), negative = Dir() / (std::string("negative.") + kind);
        // The lambda copies the common arguments before adding its own, so the two command lines
        // differ just in the width setting and the output name.
        RunResult a = Tool([&] {
            auto v = args;
            v.insert(v.end(), {"-o", plain});
            return v;
        }());
        RunResult b = Tool([&] {
            auto v = args;
            v.insert(v.end(), {"--set", "ColumnsWidth+=name=-5", "-o", negative});
            return v;
        }());
        ASSERT_EQ(a.Status, 0) << a.Err;
        ASSERT_EQ(b.Status, 0) << b.Err;
        // Equal bytes show that -5 is ignored altogether, and is neither clamped to some minimum
        // nor written into the file.
        EXPECT_EQ(ReadFile(negative), ReadFile(plain));
    }
    // The worksheet's name column keeps the width of its 60 characters.
    RunResult x = mztest::Python({"-c",
                                  "import sys, xlrd\n"
                                  "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
                                  "print(s.nrows, s.cell_value(0, 1), s.colinfo_map[1].width)\n",
                                  Dir() / "negative.xls"});
    ASSERT_EQ(x.Status, 0) << x.Err;
    // Worksheet widths are counted in 1/256 of a character, so 60 characters are 60 * 256 = 15360.
    // The 31 rows are the header and 30 records.
    EXPECT_EQ(x.Out, "31 name 15360\n");
}

// Three sources for the name in the INSERT statements, the later ones overriding or replacing the
// first: the exported table, the fixed name query_result for a query, and an explicit TableName,
// which wins even when --table is given. Failure messages quote just the first 300 characters, as
// a whole script would drown the report.
TEST(Tool, ScriptsInsertIntoTheExportedTableUnlessOneIsSet) {
    RunResult t = Tool({"--db", Db, "--table", "customers", "--format", "sql", "-o", "-"});
    ASSERT_EQ(t.Status, 0) << t.Err;
    EXPECT_NE(t.Out.find("INSERT INTO customers"), std::string::npos) << t.Out.substr(0, 300);
    RunResult q = Tool({"--db", Db, "--query", "SELECT 1 AS x", "--format", "sql", "-o", "-"});
    EXPECT_NE(q.Out.find("INSERT INTO query_result"), std::string::npos) << q.Out.substr(0, 300);
    RunResult s =
        Tool({"--db", Db, "--table", "customers", "--format", "sql", "--set", "TableName=clients", "-o", "-"});
    EXPECT_NE(s.Out.find("INSERT INTO clients"), std::string::npos) << s.Out.substr(0, 300);
}

TEST(Tool, LocaleSettingsApplyToValueTexts) {
    RunResult r = Tool({"--db", Db, "--query", "SELECT 1234.5 AS x", "--format", "csv", "--locale",
                        "DecimalSeparator=,", "--locale", "ThousandSeparator=.", "-o", "-"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // 1234.5 is grouped with the point and given two decimals after the comma. The field needs no
    // quotes because the default CSV separator is the semicolon, so the decimal comma does not
    // collide with it.
    EXPECT_EQ(r.Out, "x\r\n1.234,50\r\n");
}

// Status 2 is kept for command lines the tool cannot accept, and status 1 for exports that were
// accepted and then failed. Callers can tell the two apart by the number alone.
TEST(Tool, UsageErrorsExitWithTwoAndNameTheProblem) {
    using Args = std::vector<std::string>;
    // A complete and valid command line. The cases built from it add one bad option, so that
    // option is the sole reason for the refusal.
    const Args csv = {"--db", Db, "--table", "customers", "--format", "csv", "-o", "x"};
    auto with = [&](Args more) {
        Args a = csv;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    // The first five cases leave out or spoil one required part of the command. The next ones
    // concern values: a nested property is reported by its last name, Spacing, with its type, and
    // "+=" is refused for ColHeaders because that is no string list. The last two are faults of
    // the option syntax itself.
    struct Case {
        Args args;
        std::string expect;
    } cases[] = {
        {{"--db", Db, "--table", "customers", "-o", "x"}, "--format KIND is required"},
        {{"--db", Db, "--table", "customers", "--format", "pdf", "-o", "x"}, "unknown export kind 'pdf'"},
        {{"--table", "customers", "--format", "csv", "-o", "x"}, "give exactly one of --db FILE or --pg CONNINFO"},
        {{"--db", Db, "--format", "csv", "-o", "x"}, "give exactly one of --table NAME or --query SQL"},
        {{"--db", Db, "--table", "customers", "--format", "csv"}, "-o OUTPUT is required"},
        {with({"--set", "Nope=1"}), "unknown property Nope"},
        {with({"--set", "TxtOptions.Spacing=wide"}), "invalid value 'wide' for property Spacing of type Integer"},
        {with({"--set", "ExportType=etPDF"}), "invalid value 'etPDF' for property ExportType"},
        {with({"--set", "ColHeaders+=x"}), "is not a string list"},
        {with({"--locale", "Nope=1"}), "unknown locale setting 'Nope'"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--set"}, "option --set needs a value"},
    };
    for (const auto& c : cases) {
        RunResult r = Tool(c.args);
        std::string args;
        for (const auto& a : c.args) args += " " + a;
        EXPECT_EQ(r.Status, 2) << args << "\n" << r.Err;
        EXPECT_NE(r.Err.find(c.expect), std::string::npos) << args << "\n" << r.Err;
        // The prefix tells the user which program in a pipeline or script is complaining.
        EXPECT_EQ(r.Err.rfind("mzexport: ", 0), 0u) << r.Err;
    }
}

// These command lines are well formed, and the fault shows when the tool opens the database, looks
// up the table, compiles the query or creates the output. The expected text is the part of the
// message that points at the cause, such as the missing directory's name.
TEST(Tool, FailedExportsExitWithOneAndNameTheCause) {
    auto out = Dir() / "fail.csv";
    using Args = std::vector<std::string>;
    struct Case {
        Args args;
        std::string expect;
    } cases[] = {
        {{"--db", Dir() / "missing.sqlite", "--table", "t", "--format", "csv", "-o", out}, "missing.sqlite"},
        {{"--db", Db, "--table", "no_such_table", "--format", "csv", "-o", out}, "no_such_table"},
        {{"--db", Db, "--query", "SELEC 1", "--format", "csv", "-o", out}, "syntax error"},
        {{"--db", Db, "--table", "customers", "--format", "csv", "-o", Dir() / "no-dir" / "x.csv"}, "no-dir"},
    };
    for (const auto& c : cases) {
        RunResult r = Tool(c.args);
        std::string args;
        for (const auto& a : c.args) args += " " + a;
        EXPECT_EQ(r.Status, 1) << args << "\n" << r.Err;
        EXPECT_NE(r.Err.find(c.expect), std::string::npos) << args << "\n" << r.Err;
        // Exactly one line: a failed export does not add the "Try 'mzexport --help'" line that
        // follows a usage error, because the usage was right.
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    }
}

// The smallest 64-bit integer has no positive counterpart, so abs() of it is an error in SQLite.
// It is written as a subtraction because its digits without the sign exceed the integer range. The
// old file is written through a temporary stream, which is closed before the tool starts.
// Afterwards the target must still hold the old text, while what was exported stands beside it
// under the added name ".partial".
TEST(Tool, AFailedExportKeepsTheExistingFile) {
    auto out = Dir() / "keep.csv";
    { std::ofstream(out) << "precious"; }
    // The second record fails while the export runs (an integer overflow in SQLite).
    RunResult r = Tool({"--db", Db, "--query", "SELECT 1 AS a UNION ALL SELECT abs(-9223372036854775807 - 1)",
                        "--format", "csv", "-o", out});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find("partial output kept in"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadFile(out), "precious");
    EXPECT_TRUE(fs::exists(out.string() + ".partial"));
}

TEST(Tool, StandardOutputAndClosedPipes) {
    // The value contains the default separator, so it must come out in quotes; without them a
    // reader would see two fields.
    RunResult r = Tool({"--db", Db, "--query", "SELECT 'a;b' AS x", "--format", "csv", "-o", "-"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "x\r\n\"a;b\"\r\n");
    // Redirected to a file, standard output keeps what the file already holds.
    auto redirected = Dir() / "redirected.csv";
    // After -c and the script, bash takes the next arguments as $0, $1 and $2, so paths with
    // spaces need no further quoting. The two echoes and the tool share one open file and its
    // write position. If the tool truncated or reopened its output, "before" would be lost or
    // overwritten.
    RunResult f = mztest::Run({"bash", "-c",
                               "(echo before; \"$0\" --db \"$1\" --query 'SELECT 1 AS x' --format csv -o -; "
                               "echo after) > \"$2\"",
                               MZ_MZEXPORT_EXE, Db, redirected});
    ASSERT_EQ(f.Status, 0) << f.Err;
    EXPECT_EQ(ReadFile(redirected), "before\nx\r\n1\r\nafter\n");
    // A reader that goes away early ends the tool quietly.
    RunResult p = mztest::Run(
        {"bash", "-c", "\"$0\" --db \"$1\" --query \"$2\" --format csv -o - | head -c 10 >/dev/null", MZ_MZEXPORT_EXE,
         Db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 2000000) SELECT i FROM n"});
    // Two million rows are far more than a pipe buffers, so the tool is still writing when head
    // leaves after 10 bytes. The pipeline's status is that of head and says nothing about the
    // tool, which is why the test looks for an error message instead.
    EXPECT_EQ(p.Err.find("mzexport:"), std::string::npos) << p.Err;
}

TEST(Tool, OpenAndPrintStartTheDesktopProgramsAndReportOneThatIsMissing) {
    // Stand-ins for xdg-open and lp record how they were called.
    const fs::path bin = Dir() / "bin";
    fs::create_directories(bin);
    for (const char* name : {"xdg-open", "lp"}) {
        mztest::WriteFile(bin / name, "#!/bin/sh\necho \"$0 $*\" >> \"$(dirname \"$0\")/calls\"\n");
        fs::permissions(bin / name, fs::perms::owner_all);
    }
    // A relative name that begins with "-" reaches xdg-open (which takes no "--") as ./-name.
    const fs::path out = Dir() / "-open.csv";
    RunResult r = mztest::Mzexport(
        {"--db", Db, "--table", "customers", "--format", "csv", "-o", "-open.csv", "--open", "--print"},
        mztest::RunOptions().InDir(Dir()).WithEnv("PATH", bin.string() + ":/usr/bin:/bin"));
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string calls;
    // The tool may end before the programs it started have written their lines, so the test waits
    // until both are there. Their order is not fixed, hence the searches below instead of a
    // comparison of the whole text.
    mztest::WaitUntil([&] {
        calls = ReadFile(bin / "calls");
        return std::count(calls.begin(), calls.end(), '\n') == 2;
    });
    EXPECT_NE(calls.find((bin / "xdg-open").string() + " ./-open.csv\n"), std::string::npos) << calls;
    // lp does accept "--" as the end of its options, so it gets the name unchanged after it.
    EXPECT_NE(calls.find((bin / "lp").string() + " -- -open.csv\n"), std::string::npos) << calls;
    EXPECT_TRUE(fs::exists(out));

    // Without xdg-open the file is still written, and the tool says what failed.
    fs::remove(out);
    // PATH holds one directory that the test never creates, so no program can be found. The tool
    // itself still starts.
    r = mztest::Mzexport({"--db", Db, "--table", "customers", "--format", "csv", "-o", out, "--open"},
                         mztest::RunOptions().WithEnv("PATH", (Dir() / "empty").string()));
    // The failed opening counts as a failure even though the export worked. The message therefore
    // says first that the file is written, so that the user does not repeat the export.
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "mzexport: " + out.string() + " is written; Cannot start xdg-open: no such program on PATH\n");
    EXPECT_TRUE(fs::exists(out));
}

TEST(Tool, APipeAsOutputIsWrittenAndNotReplaced) {
    const fs::path dir = Dir() / "fifo";
    fs::create_directories(dir);
    const fs::path pipe = dir / "rows.csv";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reader must be running before the tool, since opening a pipe for writing waits until
    // someone opens it for reading. The timeout ends cat if the tool never opens the pipe, as
    // would happen if it put a regular file in its place.
    mztest::Child reader({"cat", pipe.string()}, mztest::RunOptions().WithTimeout(std::chrono::seconds(30)));
    RunResult r = Tool({"--db", Db, "--query", "SELECT 1 AS x", "--format", "csv", "-o", pipe});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(fs::is_fifo(pipe)) << "the pipe was replaced by a file";
    EXPECT_EQ(reader.Finish().Out, "x\r\n1\r\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // No ".partial" or other temporary file may stand next to the pipe: its rows go straight into
    // it, as there is no finished file to move into place.
    EXPECT_EQ(names, (std::vector<std::string>{"rows.csv"}));
}

TEST(Tool, CtrlCStopsTheExportAndExitsWith130) {
    auto out = Dir() / "big.csv";
    std::string cmd = std::string(MZ_MZEXPORT_EXE);
    // The test forks by itself because it needs the tool's process id in order to send the signal
    // while the export runs.
    pid_t pid = fork();
    if (pid == 0) {
        std::string q =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 100000000) SELECT i FROM n";
        // The tool's standard error is thrown away so that its message on interruption does not
        // mix with the test output.
        int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        execl(cmd.c_str(), cmd.c_str(), "--db", MZ_SAMPLE_DB, "--query", q.c_str(), "--format", "csv", "-o",
              out.c_str(), "--no-progress", static_cast<char*>(nullptr));
        // Reached when the tool could not be started. _exit leaves without running the parent's
        // exit handlers a second time, and 127 makes the check for 130 fail.
        _exit(127);
    }
    // The pause gives the tool time to start and begin writing. The 100 million rows of the query
    // are there to keep the export going well beyond it.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    // The tool has to catch the signal and exit by itself; a process killed by SIGINT would fail
    // here. 130 is the shell's convention of 128 plus the signal number, which is 2 for SIGINT.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_FALSE(fs::exists(out));  // the target was not replaced by a partial export
    EXPECT_TRUE(fs::exists(out.string() + ".partial"));
}

TEST(Tool, HelpVersionAndListings) {
    RunResult h = Tool({"--help"});
    EXPECT_EQ(h.Status, 0);
    EXPECT_NE(h.Out.find("usage: mzexport"), std::string::npos);
    RunResult v = Tool({"--version"});
    EXPECT_EQ(v.Status, 0);
    EXPECT_EQ(v.Out.rfind("mzexport ", 0), 0u);
    RunResult f = Tool({"--list-formats"});
    EXPECT_NE(f.Out.find("csv"), std::string::npos);
    RunResult p = Tool({"--list-properties", "csv"});
    ASSERT_EQ(p.Status, 0) << p.Err;
    // Declared order, nested options expanded, types and defaults.
    std::vector<std::string> order = {"About",
                                      "ExportedFields",
                                      "GoToFirstRecord",
                                      "PrintFile",
                                      "ExportType",
                                      "CSVComma",
                                      "TxtOptions",
                                      "TxtOptions.ColumnsWidth",
                                      "TxtOptions.AutoCalc",
                                      "TxtOptions.Spacing",
                                      "OnRecordFetched",
                                      "FileName",
                                      "Dataset",
                                      "Title",
                                      "Formats",
                                      "Formats.DateTimeFormat",
                                      "Formats.IntegerFormat",
                                      "Formats.CurrencyFormat",
                                      "Formats.FloatFormat",
                                      "Formats.DateFormat",
                                      "Formats.TimeFormat",
                                      "Formats.BooleanTrue",
                                      "Formats.BooleanFalse",
                                      "UserFormats",
                                      "Header",
                                      "Footer",
                                      "Captions",
                                      "ShowFile",
                                      "ColHeaders",
                                      "CodePage",
                                      "OnBeginExport",
                                      "OnRecordExported",
                                      "OnEndExport",
                                      "OnStopExport",
                                      "OnGetExportText"};
    std::size_t at = 0;
    // Each search starts just after the previous match, so the names must come in this order,
    // though other lines may stand between them. The two spaces before a name and the " : " after
    // it make the match exact: "Formats" finds neither UserFormats nor Formats.FloatFormat.
    for (const auto& name : order) {
        auto pos = p.Out.find("  " + name + " : ", at);
        ASSERT_NE(pos, std::string::npos) << name << "\n" << p.Out;
        at = pos + 1;
    }
    EXPECT_NE(p.Out.find("CSVComma : Char  default ;"), std::string::npos) << p.Out;
    EXPECT_NE(p.Out.find("GoToFirstRecord : Boolean  default True"), std::string::npos);
    EXPECT_NE(p.Out.find("ExportType : TASCIIExportType (etTxt, etCSV, etDIF, etSYLK)"), std::string::npos);
}

// Extensions are compared without regard to case, and .htm counts as html. Each case is exported
// twice under the same file name in different directories, once with the kind inferred and once
// with it named, and the results must match byte for byte.
TEST(ToolKinds, WithoutFormatTheOutputsExtensionChoosesTheKind) {
    struct Case {
        const char* file;
        const char* kind;
    } cases[] = {
        {"orders.csv", "csv"}, {"page.htm", "html"}, {"PAGE.HTML", "html"},
        {"report.DOC", "doc"}, {"sheet.xls", "xls"}, {"table.dbf", "dbf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::path inferred = Dir() / "inferred" / c.kind, named = Dir() / "named" / c.kind;
        fs::create_directories(inferred);
        fs::create_directories(named);
        RunResult a = Tool({"--db", Db, "--table", "orders", "-o", inferred / c.file});
        ASSERT_EQ(a.Status, 0) << a.Err;
        RunResult b = Tool({"--db", Db, "--table", "orders", "--format", c.kind, "-o", named / c.file});
        ASSERT_EQ(b.Status, 0) << b.Err;
        std::string bytes = ReadFile(inferred / c.file);
        // Two empty files would also be equal, so the content is checked first.
        EXPECT_FALSE(bytes.empty());
        // A plain truth test instead of EXPECT_EQ keeps a failure from printing whole binary
        // files.
        EXPECT_TRUE(bytes == ReadFile(named / c.file)) << "the file differs from --format " << c.kind;
    }
}

// A near miss gets a suggestion, a name like nothing known gets the pointer to --list-formats.
// Kind names are case-sensitive, unlike extensions, so "CSV" is refused with the hint 'csv'. When
// the output has no usable extension, as with "x." or "-", the message leaves the extension out.
// In the template case --format csv outranks the name page.htm, and the template options no longer
// apply.
TEST(ToolKinds, UnknownKindsAndExtensionsAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string expect;
    } cases[] = {
        {{"--db", Db, "--table", "customers", "--format", "cvs", "-o", "x.csv"},
         "unknown export kind 'cvs' (did you mean 'csv'?)"},
        {{"--db", Db, "--table", "customers", "--format", "CSV", "-o", "x.csv"},
         "unknown export kind 'CSV' (did you mean 'csv'?)"},
        {{"--db", Db, "--table", "customers", "--format", "pdf", "-o", "x.pdf"},
         "unknown export kind 'pdf' (see --list-formats)"},
        {{"--list-properties", "htlm"}, "unknown export kind 'htlm' (did you mean 'html'?)"},
        {{"--db", Db, "--table", "customers", "-o", "x.pdf"},
         "--format KIND is required: no export kind writes '.pdf' files (see --list-formats)"},
        {{"--db", Db, "--table", "customers", "-o", "x."}, "--format KIND is required (see --list-formats)"},
        {{"--db", Db, "--table", "customers", "-o", "-"}, "--format KIND is required (see --list-formats)"},
        {{"--db", Db, "--table", "customers", "-o", "page.htm", "--load-template", "x.htf", "--format", "csv"},
         "--load-template and --save-template apply to --format html only"},
        {{"--list-formats=json"}, "--list-formats takes no value or =markdown, got 'json'"},
    };
    for (const auto& c : cases) {
        RunResult r = Tool(c.args);
        EXPECT_EQ(r.Status, 2) << c.expect << "\n" << r.Err;
        // The whole of standard error is compared, so a usage error is exactly these two lines.
        EXPECT_EQ(r.Err, "mzexport: " + c.expect + "\nTry 'mzexport --help' for more information.\n");
    }
}

TEST(ToolKinds, TheReadmeTableOfKindsIsTheRegistrys) {
    const std::string begin = "<!-- export kinds: begin (scripts/update-kind-table writes this table) -->\n";
    const std::string end = "<!-- export kinds: end -->\n";
    std::string readme = ReadFile(MZ_SOURCE_DIR "/README.md");
    auto from = readme.find(begin), to = readme.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // Moves past the opening marker, so that the slice compared below holds the table and neither
    // of the markers.
    from += begin.size();
    RunResult table = Tool({"--list-formats=markdown"});
    ASSERT_EQ(table.Status, 0) << table.Err;
    // If the end marker stood before the table, the unsigned subtraction would wrap to a huge
    // length; the condition makes the slice empty instead, and the comparison fails cleanly.
    EXPECT_EQ(readme.substr(from, to > from ? to - from : 0), table.Out)
        << "README.md's table of export kinds is out of date: run scripts/update-kind-table";
    // One row per kind of the plain listing, in its order.
    std::istringstream rows(table.Out), names(Tool({"--list-formats"}).Out);
    std::string row, line;
    // The first two lines of the Markdown table are its heading and the separator row, which have
    // no counterpart in the plain listing.
    std::getline(rows, row);
    std::getline(rows, row);
    while (std::getline(names, line)) {
        ASSERT_TRUE(std::getline(rows, row)) << line;
        // The kind's name is the text up to the first space, so a listing line that starts with
        // "csv " calls for a row that starts with "| `csv` |".
        EXPECT_EQ(row.rfind("| `" + line.substr(0, line.find(' ')) + "` |", 0), 0u) << row;
    }
    // Nothing may be left over, or the Markdown table would have a row for a kind that the plain
    // listing does not show.
    EXPECT_FALSE(std::getline(rows, row)) << row;
}
