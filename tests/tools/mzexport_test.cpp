// The mzexport tool end to end: exports of the sample database, its error contract,
// standard output, the temporary-file rule and Ctrl-C.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sqlite3.h>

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

TEST(Tool, CtrlCStopsTheExportAndExitsWith130) {
    auto out = Dir() / "big.csv";
    std::string cmd = std::string(MZ_MZEXPORT_EXE);
    pid_t pid = fork();
    if (pid == 0) {
        std::string q = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 100000000) SELECT i FROM n";
        int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        execl(cmd.c_str(), cmd.c_str(), "--db", MZ_SAMPLE_DB, "--query", q.c_str(), "--format", "csv", "-o",
              out.c_str(), "--no-progress", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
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
                                      "CodePage", "OnBeginExport", "OnRecordExported", "OnEndExport", "OnStopExport",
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

namespace {

// Two people per code page, whose names and cities that code page holds; LibreOffice's own
// number for the encoding, which its DIF and dBase import filters take.
struct People {
    int CodePage;
    int LibreOffice;
    std::string Encoding;  // Python's name
    std::vector<std::pair<std::string, std::string>> Rows;
};

const std::vector<People>& CodePagePeople() {
    static const std::vector<People> people = {
        {1251, 34, "cp1251", {{"Иван Петров", "Москва"}, {"Ольга Ёлкина", "Санкт-Петербург"}}},
        {1250, 33, "cp1250", {{"Łukasz Wróbel", "Kraków"}, {"Ďurčo Šťastný", "Žilina"}}},
        {1253, 35, "cp1253", {{"Ελένη Παπαδοπούλου", "Αθήνα"}, {"Νίκος Ζαχαρίου", "Θεσσαλονίκη"}}},
        {866, 30, "cp866", {{"Мир Тулин", "Тула"}, {"Ёж Ёжиков", "Омск"}}},
    };
    return people;
}

// A database with the table people (cp, name, city) holding all of them.
std::string PeopleDb() {
    static const std::string path = [] {
        fs::path p = Dir() / "people.sqlite";
        fs::remove(p);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(p.string().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE people(cp INTEGER, name TEXT, city TEXT)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "INSERT INTO people VALUES (?, ?, ?)", -1, &st, nullptr), SQLITE_OK);
        for (const auto& p : CodePagePeople()) {
            for (const auto& [name, city] : p.Rows) {
                sqlite3_bind_int(st, 1, p.CodePage);
                sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, city.c_str(), -1, SQLITE_TRANSIENT);
                EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return p.string();
    }();
    return path;
}

std::string PeopleOf(int CodePage) {
    return "--db " + Quote(PeopleDb()) + " --query " +
           Quote("SELECT name, city FROM people WHERE cp = " + std::to_string(CodePage) + " ORDER BY rowid");
}

// The rows as tab-separated lines after a caption line, as Names gives it.
std::string Table(const std::string& Names, const People& P, bool Quoted) {
    std::string t = Names + "\n";
    auto q = [&](const std::string& s) { return Quoted ? "\"" + s + "\"" : s; };
    for (const auto& [name, city] : P.Rows) t += q(name) + "\t" + q(city) + "\n";
    return t;
}

Result ReadBack(const std::string& Kind, const fs::path& File) {
    return Sh(std::string(MZ_SYSTEM_PYTHON) + " " + Quote(MZ_SOURCE_DIR "/tests/tools/read_back.py") + " " + Kind +
              " " + Quote(File.string()));
}

} // namespace

TEST(ToolCodePage, WorksheetDifAndDbaseReadBackExactly) {
    ASSERT_TRUE(readers::HavePythonModule("xlrd", "python3-xlrd"));
    ASSERT_TRUE(readers::HavePythonModule("dbfread", "python3-dbfread"));
    ASSERT_TRUE(readers::HaveLibreOffice());
    std::vector<fs::path> sheets;
    for (const auto& p : CodePagePeople()) {
        const std::string cp = std::to_string(p.CodePage);
        for (const std::string kind : {"xls", "dif", "dbf"}) {
            fs::path out = Dir() / ("people-" + cp + "." + kind);
            Result r = Tool(PeopleOf(p.CodePage) + " --format " + kind + " --codepage " + cp + " -o " +
                            Quote(out.string()));
            ASSERT_EQ(r.Status, 0) << kind << " " << cp << ": " << r.Err;
            EXPECT_EQ(r.Err, "") << kind << " " << cp;  // nothing was lost
        }
        // The readers find the code page in the file.
        Result xls = ReadBack("xls", Dir() / ("people-" + cp + ".xls"));
        EXPECT_EQ(xls.Out, "ENCODING\t" + p.Encoding + "\n" + Table("name\tcity", p, false)) << xls.Err;
        Result dbf = ReadBack("dbf", Dir() / ("people-" + cp + ".dbf"));
        EXPECT_EQ(dbf.Out, "ENCODING\t" + p.Encoding + "\n" + Table("NAME\tCITY", p, false)) << dbf.Err;
        sheets.push_back(Dir() / ("people-" + cp + ".xls"));
        // DIF has no mark: LibreOffice is told the code page at import.
        fs::path dif = Dir() / ("people-" + cp + ".dif");
        auto csv = readers::LibreOfficeCsv({dif}, "DIF:" + std::to_string(p.LibreOffice));
        EXPECT_EQ(csv[dif.string()], Table("\"name\"\t\"city\"", p, true)) << cp;
    }
    auto csv = readers::LibreOfficeCsv(sheets);
    for (std::size_t i = 0; i < sheets.size(); ++i)
        EXPECT_EQ(csv[sheets[i].string()], Table("\"name\"\t\"city\"", CodePagePeople()[i], true)) << sheets[i];
    // LibreOffice's dBase import takes the code page from its filter option as well.
    fs::path dbf = Dir() / "people-1251.dbf";
    auto table = readers::LibreOfficeCsv({dbf}, "dBase:34");
    const std::string& got = table[dbf.string()];
    EXPECT_EQ(got.substr(got.find('\n') + 1), Table("", CodePagePeople()[0], true).substr(1));

    // A DIF file in UTF-8 holds every one of them.
    fs::path utf8 = Dir() / "people-utf8.dif";
    Result r = Tool("--db " + Quote(PeopleDb()) + " --query " + Quote("SELECT name, city FROM people ORDER BY rowid") +
                    " --format dif --codepage 65001 -o " + Quote(utf8.string()));
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string all = "\"name\"\t\"city\"\n";
    for (const auto& p : CodePagePeople()) all += Table("", p, true).substr(1);
    EXPECT_EQ(readers::LibreOfficeCsv({utf8}, "DIF:76")[utf8.string()], all);
}

TEST(ToolCodePage, OneLineSaysHowManyValuesLostCharacters) {
    const std::string all = "--db " + Quote(PeopleDb()) + " --table people";
    struct Case {
        std::string Args;
        std::string Err;
    };
    // In 1251 the Polish, Czech and Greek names and cities lose characters; in 1252 (the
    // worksheet's default) everything but Kraków and Žilina; in 1253 all but the Greek.
    const std::string lost1251 = "mzexport: 8 values lost characters that code page 1251 lacks (written as ?)\n";
    const Case cases[] = {
        {"--format xls --codepage 1251", lost1251},
        {"--format dif --codepage 1251", lost1251},
        {"--format dbf --codepage 1251", lost1251},
        {"--format csv --codepage 1251", lost1251},
        {"--format txt --codepage 1251", lost1251},
        {"--format slk --codepage 1251", lost1251},
        {"--format xls", "mzexport: 14 values lost characters that code page 1252 lacks (written as ?)\n"},
        {"--format dbf --set CodePage=1253", "mzexport: 12 values lost characters that code page 1253 lacks (written as ?)\n"},
        {"--format csv", ""},  // UTF-8
        {"--format dif --codepage 65001", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        fs::path out = Dir() / ("lost-" + std::to_string(++n));
        Result r = Tool(all + " " + c.Args + " -o " + Quote(out.string()));
        EXPECT_EQ(r.Status, 0) << c.Args << ": " << r.Err;
        EXPECT_EQ(r.Err, c.Err) << c.Args;
    }
}

TEST(ToolCodePage, TheTextKindsAndLaTeXAreWrittenInTheCodePage) {
    const std::string lukasz = "\xA3ukasz Wr\xF3" "bel";  // Łukasz Wróbel in 1250
    for (const std::string kind : {"csv", "txt", "slk", "tex"}) {
        fs::path out = Dir() / ("lukasz." + kind);
        Result r = Tool(PeopleOf(1250) + " --format " + kind + " --codepage 1250 -o " + Quote(out.string()));
        ASSERT_EQ(r.Status, 0) << kind << ": " << r.Err;
        EXPECT_EQ(r.Err, "") << kind;
        std::string text = Slurp(out);
        EXPECT_NE(text.find(lukasz), std::string::npos) << kind;
        EXPECT_EQ(text.find("Łukasz"), std::string::npos) << kind;
    }
    // The document says so to LaTeX.
    EXPECT_NE(Slurp(Dir() / "lukasz.tex").find("[cp1250]{inputenc}"), std::string::npos);
}

TEST(ToolCodePage, ACodePageThatCannotBeUsedIsRefusedBeforeAnythingIsOpened) {
    const std::string all = "--db " + Quote(PeopleDb()) + " --table people";
    // A database that does not exist: the code page is refused before it is opened.
    const std::string missing = "--db " + Quote((Dir() / "no-such.sqlite").string()) + " --table people";
    struct Case {
        std::string Args;
        std::string Err;
    };
    const Case cases[] = {
        {missing + " --format xls --codepage 1234",
         "Unknown code page 1234: give a Windows code page number such as 1252, 1250, 1251, 1253 or 866"},
        {all + " --format xls --codepage 65001",
         "Code page 65001 (UTF-8) cannot be used for an Excel worksheet, which holds single- or double-byte text"},
        {all + " --format dbf --codepage=65001", "Code page 65001 (UTF-8) cannot be used for a dBase table"},
        {all + " --format csv --codepage 1200", "Code page 1200 (UTF-16LE) cannot be used for a text file"},
        {missing + " --format dbf --set CodePage=1234", "Unknown code page 1234"},
        {all + " --format dif --codepage 0", "Unknown code page 0"},
        {all + " --format html --codepage 1251",
         "--codepage does not apply to --format html, which writes UTF-8 or escapes of its own; it applies to"},
        {all + " --format rtf --codepage 1251", "--codepage does not apply to --format rtf"},
        {all + " --format xls --codepage cp1251", "--codepage needs a code page number, got 'cp1251'"},
        {all + " --format xls --codepage ''", "--codepage needs a code page number, got ''"},
    };
    for (const auto& c : cases) {
        fs::path dir = Dir() / "refused";
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::path out = dir / "out.file";
        { std::ofstream(out) << "precious"; }
        Result r = Tool(c.Args + " -o " + Quote(out.string()));
        EXPECT_EQ(r.Status, 2) << c.Args << ": " << r.Err;
        EXPECT_EQ(r.Err.rfind("mzexport: " + c.Err, 0), 0u) << c.Args << ": " << r.Err;
        EXPECT_EQ(Slurp(out), "precious") << c.Args;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << c.Args;
    }
    // The kinds that take it are named.
    Result r = Tool(all + " --format xml --codepage 1251 -o " + Quote((Dir() / "x.xml").string()));
    EXPECT_NE(r.Err.find("it applies to xls txt dbf csv dif slk tex\n"), std::string::npos) << r.Err;
}
