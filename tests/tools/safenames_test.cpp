// File names that a shell or an option parser would take for something else (blanks,
// quotes, a leading dash, "..", shell syntax, wildcards, a line break, non-ASCII letters)
// reach every file mzexport writes, and the programs that open and print the file,
// unchanged: each program gets exactly one argument naming the file, started without a
// shell. The programs here stand in for xdg-open and lp and write down their arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "mzexport/core/exportkinds.h"
#include "support/files.h"
#include "support/readers.h"
#include "support/run.h"

namespace fs = std::filesystem;
using mztest::ReadFile;
using mztest::RunOptions;
using mztest::RunResult;
using mztest::TempDir;
using mztest::WriteFile;

namespace {

const char* const HostileNames[] = {
    "two words",          "it's \"quoted\"", "-leading dash",
    "sub/../up and back", "Zoë Łódź 山田",   "$(touch pwned) `touch pwned`; touch pwned | & >x",
    "wild*card?[a]",      "line\nbreak",
};

// A program that appends its name and arguments to calls.log, each followed by a NUL,
// and a line end after the call.
void FakeProgram(const fs::path& Bin, const std::string& Name) {
    WriteFile(Bin / Name, "#!" MZ_SYSTEM_PYTHON
                          "\n"
                          "import os, sys\n"
                          "args = [os.path.basename(sys.argv[0])] + sys.argv[1:]\n"
                          "with open(os.path.join(os.path.dirname(sys.argv[0]), 'calls.log'), 'ab') as f:\n"
                          "    f.write(b''.join(os.fsencode(a) + b'\\0' for a in args) + b'\\n')\n");
    fs::permissions(Bin / Name, fs::perms::owner_all);
}

// The calls written down so far.
std::vector<std::vector<std::string>> Calls(const fs::path& Bin) {
    const std::string log = ReadFile(Bin / "calls.log");
    std::vector<std::vector<std::string>> calls;
    std::vector<std::string> call;
    std::string arg;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i] != '\0') {
            arg.push_back(log[i]);
            continue;
        }
        call.push_back(arg);
        arg.clear();
        if (i + 1 < log.size() && log[i + 1] == '\n') {
            calls.push_back(call);
            call.clear();
            ++i;
        }
    }
    return calls;
}

std::set<std::string> Names(const fs::path& Dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(Dir)) names.insert(fs::relative(e.path(), Dir).string());
    return names;
}

}  // namespace

TEST(SafeNames, EveryKindWritesTheNamedFileAndHandsItToTheOpenAndPrintProgramsAlone) {
    TempDir dir;
    WriteFile(dir / "seed.sql", "CREATE TABLE t (id INTEGER, name TEXT); INSERT INTO t VALUES (1, 'Ann'), (2, 'Bob');");
    ASSERT_EQ(mztest::Run({"sqlite3", "-bail", "db.sqlite", ".read seed.sql"}, RunOptions().InDir(dir)).Status, 0);
    const fs::path bin = dir / "bin";
    fs::create_directory(bin);
    FakeProgram(bin, "xdg-open");
    FakeProgram(bin, "lp");
    const char* path = std::getenv("PATH");
    const std::string searchPath = bin.string() + ":" + (path ? path : "/usr/bin:/bin");
    for (const mz::TExportKind* kind : mz::ExportKinds()) {
        if (!kind->NeedsFile) continue;
        for (const std::string base : HostileNames) {
            const std::string name = base + kind->Extension;
            SCOPED_TRACE(kind->Name + " -o " + name);
            fs::remove(bin / "calls.log");
            fs::create_directories(dir / "out" / "sub");
            RunResult r = mztest::Mzexport(
                {"--db", "../db.sqlite", "--table", "t", "--format", kind->Name, "--open", "--print", "-o", name},
                RunOptions().InDir(dir / "out").WithEnv("PATH", searchPath));
            ASSERT_EQ(r.Status, 0) << r.Err;
            // The file has exactly that name: ".." was followed, nothing else was made.
            const fs::path written = (dir / "out" / name).lexically_normal();
            EXPECT_TRUE(fs::is_regular_file(written)) << written;
            EXPECT_EQ(Names(dir / "out"), (std::set<std::string>{"sub", fs::relative(written, dir / "out").string()}));
            ASSERT_TRUE(mztest::WaitUntil([&] { return Calls(bin).size() >= 2; })) << "the programs were not started";
            auto calls = Calls(bin);
            std::sort(calls.begin(), calls.end());
            // xdg-open takes no "--": a name that begins with "-" is made a path.
            const std::string opened = base[0] == '-' ? "./" + name : name;
            EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"lp", "--", name}, {"xdg-open", opened}}));
            fs::remove_all(dir / "out");
        }
    }
    EXPECT_FALSE(fs::exists(dir / "out" / "pwned"));
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST(SafeNames, TheNumberedPagesStyleSheetAndIndexKeepAHostileNameAndLinkToIt) {
    TempDir dir;
    WriteFile(dir / "seed.sql", "CREATE TABLE t (id INTEGER); INSERT INTO t VALUES (1), (2);");
    ASSERT_EQ(mztest::Run({"sqlite3", "-bail", "db.sqlite", ".read seed.sql"}, RunOptions().InDir(dir)).Status, 0);
    const std::string base = "-it's \"a\" & <b> #1 ?x=%41 $(x) Zoë";
    RunResult r = mztest::Mzexport(
        {"--db", "db.sqlite", "--table", "t", "-o", base + ".html", "--set", "MaxRecords=1", "--set",
         "GenerateIndex=true", "--set", "UsingCSS=usExternal", "--set", "CSSFileName=" + base + ".css"},
        RunOptions().InDir(dir));
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Names(dir), (std::set<std::string>{"db.sqlite", "seed.sql", base + ".html", base + "01.html",
                                                 base + "02.html", base + ".css"}));
    // Python's HTML parser reads every link of every page; each names a file that is there.
    RunResult links =
        mztest::Python({"-c",
                        "import html.parser, os, sys, urllib.parse\n"
                        "class P(html.parser.HTMLParser):\n"
                        "    def handle_starttag(self, tag, attrs):\n"
                        "        for k, v in attrs:\n"
                        "            if k == 'href': print(tag, os.path.exists(urllib.parse.unquote(v)), v)\n"
                        "for f in sorted(os.listdir('.')):\n"
                        "    if f.endswith('.html'): P().feed(open(f, encoding='utf-8').read())\n"},
                       RunOptions().InDir(dir));
    ASSERT_EQ(links.Status, 0) << links.Err;
    EXPECT_EQ(std::count(links.Out.begin(), links.Out.end(), '\n'), 5)
        << links.Out;  // index: sheet, 2 pages; each page: sheet
    EXPECT_EQ(links.Out.find(" False "), std::string::npos) << links.Out;
}

TEST(SafeNames, ASourceDatabaseIsTheFileOfThatName) {
    // sqlite would take "file:..." for a URI (another file, options) and ":memory:" for an
    // empty database of its own; each name here is a file holding its own value.
    TempDir dir;
    const std::vector<std::string> names = {
        "file:db.sqlite",         ":memory:", "file:db.sqlite?mode=ro&immutable=1", "-db.sqlite",
        "it's \"db\" Zoë.sqlite", "db.sqlite"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string seed = "seed" + std::to_string(i) + ".sqlite";
        ASSERT_EQ(mztest::Run({"sqlite3", "-bail", seed,
                               "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('value " + std::to_string(i) + "');"},
                              RunOptions().InDir(dir))
                      .Status,
                  0);
        fs::rename(dir / seed, dir / names[i]);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        RunResult r =
            mztest::Mzexport({"--db", names[i], "--table", "t", "--format", "csv", "-o", "-"}, RunOptions().InDir(dir));
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Out, "v\r\n\"value " + std::to_string(i) + "\"\r\n");
    }
    // A name that is no file is refused by that name, not opened as something else.
    RunResult missing =
        mztest::Mzexport({"--db", "file:missing.sqlite", "--table", "t", "-o", "out.csv"}, RunOptions().InDir(dir));
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Err, "mzexport: cannot open database 'file:missing.sqlite': unable to open database file\n");
}

TEST(SafeNames, ATemplateFileKeepsAHostileName) {
    TempDir dir;
    for (const std::string base : HostileNames) {
        if (base.find('/') != std::string::npos) continue;  // a folder of its own: covered above
        SCOPED_TRACE(base);
        const std::string name = base + ".htf";
        RunResult saved = mztest::Mzexport(
            {"--format", "html", "--set", "HTMLOptions.BackgroundColor=clRed", "--save-template", name},
            RunOptions().InDir(dir));
        ASSERT_EQ(saved.Status, 0) << saved.Err;
        EXPECT_EQ(Names(dir), std::set<std::string>{name});
        RunResult loaded = mztest::Mzexport(
            {"--format", "html", "--load-template", name, "--save-template", "copy.htf"}, RunOptions().InDir(dir));
        ASSERT_EQ(loaded.Status, 0) << loaded.Err;
        EXPECT_EQ(ReadFile(dir / "copy.htf"), ReadFile(dir / name));
        fs::remove(dir / name);
        fs::remove(dir / "copy.htf");
    }
}
