// mzexport --codepage: the worksheet, DIF and dBase read back exactly by xlrd, dbfread and
// LibreOffice in several code pages, the text kinds and LaTeX, the one line about values
// that lost characters, and the code pages that are refused before anything is opened.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/readers.h"
#include "support/run.h"

namespace fs = std::filesystem;
using mztest::ReadFile;
using mztest::RunResult;
using mztest::TestDir;

namespace {

RunResult Tool(const std::vector<std::string>& Args) { return mztest::Mzexport(Args); }

// Two people per code page, whose names and cities that code page holds; LibreOffice's own
// number for the encoding, which its DIF and dBase import filters take.
struct People {
    int CodePage;
    int LibreOffice;
    std::string Encoding;  // Python's name
    std::vector<std::pair<std::string, std::string>> Rows;
};

const std::vector<People> CodePagePeople = {
    {1251, 34, "cp1251", {{"Иван Петров", "Москва"}, {"Ольга Ёлкина", "Санкт-Петербург"}}},
    {1250, 33, "cp1250", {{"Łukasz Wróbel", "Kraków"}, {"Ďurčo Šťastný", "Žilina"}}},
    {1253, 35, "cp1253", {{"Ελένη Παπαδοπούλου", "Αθήνα"}, {"Νίκος Ζαχαρίου", "Θεσσαλονίκη"}}},
    {866, 30, "cp866", {{"Мир Тулин", "Тула"}, {"Ёж Ёжиков", "Омск"}}},
};

// A database of the running test with the table people (cp, name, city) holding them all.
std::string PeopleDb() {
    fs::path path = TestDir() / "people.sqlite";
    if (fs::exists(path)) return path.string();
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE people(cp INTEGER, name TEXT, city TEXT)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "INSERT INTO people VALUES (?, ?, ?)", -1, &st, nullptr), SQLITE_OK);
    for (const auto& p : CodePagePeople) {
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
    return path.string();
}

// The arguments that export the people of one code page, or all of them (0).
std::vector<std::string> PeopleOf(int CodePage) {
    std::string where = CodePage ? " WHERE cp = " + std::to_string(CodePage) : "";
    return {"--db", PeopleDb(), "--query", "SELECT name, city FROM people" + where + " ORDER BY rowid"};
}

std::vector<std::string> operator+(std::vector<std::string> A, const std::vector<std::string>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// The rows as tab-separated lines, each cell in double quotes when Quoted.
std::string Rows(const People& P, bool Quoted) {
    auto q = [&](const std::string& s) { return Quoted ? "\"" + s + "\"" : s; };
    std::string t;
    for (const auto& [name, city] : P.Rows) t += q(name) + "\t" + q(city) + "\n";
    return t;
}

RunResult ReadBack(const std::string& Kind, const fs::path& File) {
    return mztest::Python({MZ_SOURCE_DIR "/tests/tools/read_back.py", Kind, File.string()});
}

}  // namespace

TEST(ToolCodePage, WorksheetDifAndDbaseReadBackExactly) {
    ASSERT_TRUE(mztest::HavePythonModule("xlrd", "python3-xlrd"));
    ASSERT_TRUE(mztest::HavePythonModule("dbfread", "python3-dbfread"));
    ASSERT_TRUE(mztest::HaveLibreOffice());
    std::vector<fs::path> sheets;
    for (const auto& p : CodePagePeople) {
        const std::string cp = std::to_string(p.CodePage);
        SCOPED_TRACE(cp);
        auto file = [&](const std::string& Kind) { return TestDir() / ("people-" + cp + "." + Kind); };
        for (const std::string kind : {"xls", "dif", "dbf"}) {
            RunResult r = Tool(PeopleOf(p.CodePage) +
                               std::vector<std::string>{"--format", kind, "--codepage", cp, "-o", file(kind)});
            ASSERT_EQ(r.Status, 0) << kind << ": " << r.Err;
            EXPECT_EQ(r.Err, "") << kind;  // nothing was lost
        }
        // The readers find the code page in the file.
        RunResult xls = ReadBack("xls", file("xls"));
        EXPECT_EQ(xls.Out, "ENCODING\t" + p.Encoding + "\nname\tcity\n" + Rows(p, false)) << xls.Err;
        RunResult dbf = ReadBack("dbf", file("dbf"));
        EXPECT_EQ(dbf.Out, "ENCODING\t" + p.Encoding + "\nNAME\tCITY\n" + Rows(p, false)) << dbf.Err;
        sheets.push_back(file("xls"));
        // DIF has no mark: LibreOffice is told the code page at import.
        auto csv = mztest::LibreOfficeCsv({file("dif")}, "DIF:" + std::to_string(p.LibreOffice));
        EXPECT_EQ(csv[file("dif").string()], "\"name\"\t\"city\"\n" + Rows(p, true));
    }
    auto csv = mztest::LibreOfficeCsv(sheets);
    for (std::size_t i = 0; i < sheets.size(); ++i)
        EXPECT_EQ(csv[sheets[i].string()], "\"name\"\t\"city\"\n" + Rows(CodePagePeople[i], true)) << sheets[i];
    // LibreOffice's dBase import takes the code page from its filter option as well (its
    // caption row names the column types).
    fs::path dbf = TestDir() / "people-1251.dbf";
    std::string table = mztest::LibreOfficeCsv({dbf}, "dBase:34")[dbf.string()];
    EXPECT_EQ(table.substr(table.find('\n') + 1), Rows(CodePagePeople[0], true));

    // A DIF file in UTF-8 holds every one of them.
    fs::path utf8 = TestDir() / "people-utf8.dif";
    RunResult r = Tool(PeopleOf(0) + std::vector<std::string>{"--format", "dif", "--codepage", "65001", "-o", utf8});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string all = "\"name\"\t\"city\"\n";
    for (const auto& p : CodePagePeople) all += Rows(p, true);
    EXPECT_EQ(mztest::LibreOfficeCsv({utf8}, "DIF:76")[utf8.string()], all);
}

TEST(ToolCodePage, OneLineSaysHowManyValuesLostCharacters) {
    struct Case {
        std::vector<std::string> Args;
        std::string Err;
    };
    // In 1251 the Polish, Czech and Greek names and cities lose characters; in 1252 (the
    // worksheet's default) everything but Kraków and Žilina; in 1253 all but the Greek.
    const std::string lost1251 = "mzexport: 8 values lost characters that code page 1251 lacks (written as ?)\n";
    const Case cases[] = {
        {{"--format", "xls", "--codepage", "1251"}, lost1251},
        {{"--format", "dif", "--codepage", "1251"}, lost1251},
        {{"--format", "dbf", "--codepage", "1251"}, lost1251},
        {{"--format", "csv", "--codepage", "1251"}, lost1251},
        {{"--format", "txt", "--codepage", "1251"}, lost1251},
        {{"--format", "slk", "--codepage", "1251"}, lost1251},
        {{"--format", "xls"}, "mzexport: 14 values lost characters that code page 1252 lacks (written as ?)\n"},
        {{"--format", "dbf", "--set", "CodePage=1253"},
         "mzexport: 12 values lost characters that code page 1253 lacks (written as ?)\n"},
        {{"--format", "csv"}, ""},  // UTF-8
        {{"--format", "dif", "--codepage", "65001"}, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        fs::path out = TestDir() / ("lost-" + std::to_string(++n));
        RunResult r = Tool(std::vector<std::string>{"--db", PeopleDb(), "--table", "people"} + c.Args +
                           std::vector<std::string>{"-o", out});
        EXPECT_EQ(r.Status, 0) << c.Args[1] << ": " << r.Err;
        EXPECT_EQ(r.Err, c.Err) << c.Args[1];
    }
}

TEST(ToolCodePage, TheTextKindsAndLaTeXAreWrittenInTheCodePage) {
    const std::string lukasz =
        "\xA3ukasz Wr\xF3"
        "bel";  // Łukasz Wróbel in 1250
    for (const std::string kind : {"csv", "txt", "slk", "tex"}) {
        fs::path out = TestDir() / ("lukasz." + kind);
        RunResult r =
            Tool(PeopleOf(1250) + std::vector<std::string>{"--format", kind, "--codepage", "1250", "-o", out});
        ASSERT_EQ(r.Status, 0) << kind << ": " << r.Err;
        EXPECT_EQ(r.Err, "") << kind;
        std::string text = ReadFile(out);
        EXPECT_NE(text.find(lukasz), std::string::npos) << kind;
        EXPECT_EQ(text.find("Łukasz"), std::string::npos) << kind;
    }
    // The document says so to LaTeX.
    EXPECT_NE(ReadFile(TestDir() / "lukasz.tex").find("[cp1250]{inputenc}"), std::string::npos);
}

TEST(ToolCodePage, ACodePageThatCannotBeUsedIsRefusedBeforeAnythingIsOpened) {
    const std::vector<std::string> all = {"--db", PeopleDb(), "--table", "people"};
    // A database that does not exist: the code page is refused before it is opened.
    const std::vector<std::string> missing = {"--db", (TestDir() / "no-such.sqlite").string(), "--table", "people"};
    struct Case {
        std::vector<std::string> Args;
        std::string Err;
    };
    const Case cases[] = {
        {missing + std::vector<std::string>{"--format", "xls", "--codepage", "1234"},
         "Unknown code page 1234: give a Windows code page number such as 1252, 1250, 1251, 1253 or 866"},
        {all + std::vector<std::string>{"--format", "xls", "--codepage", "65001"},
         "Code page 65001 (UTF-8) cannot be used for an Excel worksheet, which holds single- or double-byte text"},
        {all + std::vector<std::string>{"--format", "dbf", "--codepage=65001"},
         "Code page 65001 (UTF-8) cannot be used for a dBase table"},
        {all + std::vector<std::string>{"--format", "csv", "--codepage", "1200"},
         "Code page 1200 (UTF-16LE) cannot be used for a text file"},
        {missing + std::vector<std::string>{"--format", "dbf", "--set", "CodePage=1234"}, "Unknown code page 1234"},
        {all + std::vector<std::string>{"--format", "dif", "--codepage", "0"}, "Unknown code page 0"},
        {all + std::vector<std::string>{"--format", "html", "--codepage", "1251"},
         "--codepage does not apply to --format html, which writes UTF-8 or escapes of its own; it applies to"},
        {all + std::vector<std::string>{"--format", "rtf", "--codepage", "1251"},
         "--codepage does not apply to --format rtf"},
        {all + std::vector<std::string>{"--format", "xls", "--codepage", "cp1251"},
         "--codepage needs a code page number, got 'cp1251'"},
        {all + std::vector<std::string>{"--format", "xls", "--codepage", ""},
         "--codepage needs a code page number, got ''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Err);
        mztest::TempDir dir("refused");
        fs::path out = dir / "out.file";
        mztest::WriteFile(out, "precious");
        RunResult r = Tool(c.Args + std::vector<std::string>{"-o", out});
        EXPECT_EQ(r.Status, 2) << r.Err;
        EXPECT_EQ(r.Err.rfind("mzexport: " + c.Err, 0), 0u) << r.Err;
        EXPECT_EQ(ReadFile(out), "precious");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    }
    // The kinds that take it are named.
    RunResult r =
        Tool(all + std::vector<std::string>{"--format", "xml", "--codepage", "1251", "-o", TestDir() / "x.xml"});
    EXPECT_NE(r.Err.find("it applies to xls txt dbf csv dif slk tex\n"), std::string::npos) << r.Err;
}
