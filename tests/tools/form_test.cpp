// mzexport --form: running an export component saved in a form file, read back with the
// real readers and compared with the same export from the command line.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/files.h"
#include "support/readers.h"
#include "support/run.h"

namespace fs = std::filesystem;
using mztest::ReadFile;
using mztest::RunResult;

namespace {

// Serves both as the source that FormFolder copies and as the reference that the command-line
// export and the row count read directly. A test that needs to change or remove a database must do
// it to the copy.
const std::string Db = MZ_SAMPLE_DB;

// A folder with a copy of the sample database and a form file beside it that names it
// by a relative name.
fs::path FormFolder(const std::string& Components) {
    // The folder name is fixed, so a second call in the same test replaces shop.sqlite and
    // shop.mzf but leaves other files there, such as an earlier out/orders.csv.
    fs::path dir = mztest::TestDir() / "form";
    fs::create_directories(dir);
    // Without overwrite_existing, copy_file throws when the copy is already there from an earlier
    // call.
    fs::copy_file(Db, dir / "shop.sqlite", fs::copy_options::overwrite_existing);
    // Components lands inside the form object, after the data set and before the closing end, so
    // each component in it must bring its own end. They refer to the data set by the name Orders.
    mztest::WriteFile(dir / "shop.mzf",
                      "object ExportForm: TForm\n"
                      "  object Orders: TSQLiteDataSet\n"
                      "    DatabaseName = 'shop.sqlite'\n"
                      "    TableName = 'orders'\n"
                      "  end\n" +
                          Components + "end\n");
    return dir;
}

// FileName points into a folder out that FormFolder does not create; tests that expect this file
// make the folder first. The two UserFormats entries must match the --set options of the
// command-line export they are compared with.
const std::string CsvComponent =
    "  object OrdersCSV: TMzASCIIExport\n"
    "    ExportType = etCSV\n"
    "    FileName = 'out/orders.csv'\n"
    "    Dataset = Orders\n"
    "    UserFormats.Strings = (\n"
    "      'unit_price=0.000'\n"
    "      'order_date=dd.mm.yyyy')\n"
    "  end\n";

}  // namespace

TEST(FormRun, WritesTheSameCsvAsTheCommandLineWithTheSameSettings) {
    fs::path dir = FormFolder(CsvComponent);
    fs::create_directories(dir / "out");
    // Run from another folder: the form's relative names are taken from its own folder.
    RunResult r = mztest::Mzexport({"--form", (dir / "shop.mzf").string(), "--component", "OrdersCSV"},
                                   mztest::RunOptions().InDir(mztest::TestDir()));
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    ASSERT_TRUE(fs::exists(dir / "out" / "orders.csv"));

    fs::path direct = mztest::TestDir() / "direct.csv";
    RunResult d =
        mztest::Mzexport({"--db", Db, "--table", "orders", "--format", "csv", "--set", "UserFormats+=unit_price=0.000",
                          "--set", "UserFormats+=order_date=dd.mm.yyyy", "-o", direct.string()});
    ASSERT_EQ(d.Status, 0) << d.Err;
    EXPECT_EQ(ReadFile(dir / "out" / "orders.csv"), ReadFile(direct));
    // Equality alone would also hold if both exports ignored UserFormats. A price of 18.9 under
    // 0.000 becomes 18.900, so finding it between separators shows that the format was applied.
    EXPECT_NE(ReadFile(direct).find(";18.900;"), std::string::npos);

    RunResult check =
        mztest::Python({MZ_SOURCE_DIR "/tests/tools/check_csv.py", Db, "orders", (dir / "out" / "orders.csv").string(),
                        "product,comment", "quantity,customer_id"});
    EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
}

TEST(FormRun, OutputOptionAndSettingsOverrideTheForm) {
    fs::path dir = FormFolder(CsvComponent);
    // -o is taken as given (from the working folder), and the only export component is
    // chosen without --component.
    RunResult r = mztest::Mzexport({"--form", (dir / "shop.mzf").string(), "-o", "mine.csv", "--set", "CSVComma=|"},
                                   mztest::RunOptions().InDir(mztest::TestDir()));
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string csv = ReadFile(mztest::TestDir() / "mine.csv");
    // rfind with position 0 matches only at the start of the text, so this checks that the caption
    // row comes first and already uses the separator given with --set.
    EXPECT_EQ(csv.rfind("order_id|customer_id|", 0), 0u) << csv.substr(0, 80);
    // The -o name must replace the form's FileName, not add a second output.
    EXPECT_FALSE(fs::exists(dir / "out" / "orders.csv"));
}

TEST(FormRun, AnSqlScriptInsertsIntoTheDataSetsTable) {
    // The script component names no table. The name orders has to come from the TableName of its
    // data set, and the count query on the loaded copy relies on that.
    fs::path dir = FormFolder(
        "  object Script: TMzSQLExport\n"
        "    FileName = 'orders.sql'\n"
        "    Dataset = Orders\n"
        "    SQLDialect = sdSQLite\n"
        "    CreateTableStatement = True\n"
        "  end\n");
    RunResult r = mztest::Mzexport({"--form", (dir / "shop.mzf").string()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The script loads into a new database with sqlite3's own reader.
    fs::path copy = mztest::TestDir() / "copy.sqlite";
    RunResult load =
        mztest::Run({"sqlite3", copy.string()}, mztest::RunOptions().WithInput(ReadFile(dir / "orders.sql")));
    ASSERT_EQ(load.Status, 0) << load.Err;
    RunResult count = mztest::Run({"sqlite3", copy.string(), "SELECT count(*) FROM orders"});
    RunResult want = mztest::Run({"sqlite3", Db, "SELECT count(*) FROM orders"});
    // If the script had created a table of another name, the first query would fail and its output
    // would not match the count.
    EXPECT_EQ(count.Out, want.Out);
}

TEST(FormRun, ErrorsNameTheFormAndTheComponent) {
    // One form serves several cases: two export components make the choice ambiguous, and Loose
    // lacks a Dataset.
    const std::string twoExports = CsvComponent +
                                   "  object Loose: TMzASCIIExport\n"
                                   "    FileName = 'loose.txt'\n"
                                   "  end\n";
    fs::path dir = FormFolder(twoExports);
    const std::string form = (dir / "shop.mzf").string();
    struct Case {
        std::vector<std::string> Args;
        // In these cases 2 goes with options that are missing or do not fit together, and 1 with a
        // component, data set or file that turns out unusable once looked up.
        int Status;
        // Matched as a part of the error output, so text around it may vary.
        std::string Message;
    } cases[] = {
        {{"--form", form}, 2, "several export components (OrdersCSV, Loose): choose one with --component NAME"},
        {{"--form", form, "--component", "Nope"},
         1,
         "has no component named 'Nope' (export components: OrdersCSV, Loose)"},
        {{"--form", form, "--component", "Orders"}, 1, "Orders is a TSQLiteDataSet, not an export component"},
        {{"--form", form, "--component", "Loose"}, 1, "Loose has no Dataset in " + form},
        {{"--form", form, "--db", Db},
         2,
         "--form takes the component and its data set from the form file; leave out --db"},
        {{"--component", "Loose"}, 2, "--component needs --form FILE"},
        {{"--form", (dir / "missing.mzf").string()}, 1, "missing.mzf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.back());
        RunResult r = mztest::Mzexport(c.Args);
        EXPECT_EQ(r.Status, c.Status) << r.Err;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    }

    mztest::WriteFile(dir / "bad.mzf", "object F: TForm\n  object C: TMzASCIIExport\n    Spacing = 2\n  end\nend\n");
    RunResult bad = mztest::Mzexport({"--form", (dir / "bad.mzf").string()});
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find("bad.mzf:3: unknown property 'Spacing' of TMzASCIIExport"), std::string::npos) << bad.Err;
}

TEST(FormRun, ADataSetThatCannotOpenFailsWithoutTouchingTheOutput) {
    fs::path dir = FormFolder(CsvComponent);
    // Only the copied database goes; the form stays valid, so the failure comes from opening the
    // data set.
    fs::remove(dir / "shop.sqlite");
    fs::create_directories(dir / "out");
    // The old content acts as a marker: an export that opened or emptied its output before the
    // data set would destroy it.
    mztest::WriteFile(dir / "out" / "orders.csv", "old");
    RunResult r = mztest::Mzexport({"--form", (dir / "shop.mzf").string()});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("shop.sqlite"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadFile(dir / "out" / "orders.csv"), "old");
}
