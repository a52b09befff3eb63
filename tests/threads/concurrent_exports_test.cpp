// Exports of every file kind at the same time, each on its own component and data set
// (in memory, SQLite, PostgreSQL), most with locale settings of their own, some on the
// process defaults, some in a code page of their own. Every file must hold exactly the
// bytes that the same export gives when it runs alone, and the real readers must find the
// values that each export's own settings give. Built with MZEXPORT_SANITIZE=thread, the
// same test finds data races.
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/pg_helpers.h"
#include "mzexport/core/exportkinds.h"
#include "mzexport/data/memdataset.h"
#include "mzexport/data/pgdataset.h"
#include "mzexport/data/sqlitedataset.h"
#include "mzexport/excel/xlsxexport.h"
#include "mzexport/formats/dbfexport.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/formatting/calendar.h"
#include "mzexport/platform/formatting/formatsettings.h"
#include "rtf/rtftest.h"
#include "support/files.h"
#include "support/readers.h"
#include "support/run.h"

using namespace mz;
namespace fs = std::filesystem;

namespace {

constexpr int Rounds = 3;  // runs of each export in its thread
constexpr int MemoryRows = 400;

TFormatSettings German() {
    TFormatSettings FS;
    FS.DecimalSeparator = ',';
    FS.ThousandSeparator = '.';
    FS.ShortDateFormat = "dd/mm/yyyy";
    FS.DateSeparator = '.';
    FS.CurrencyString = "EUR";
    FS.CurrencyFormat = 3;
    return FS;
}

TFormatSettings Swedish() {
    TFormatSettings FS;
    FS.DecimalSeparator = ',';
    FS.ThousandSeparator = ' ';
    FS.ShortDateFormat = "yyyy/mm/dd";
    FS.DateSeparator = '-';
    FS.CurrencyString = "kr";
    FS.CurrencyFormat = 3;
    return FS;
}

// The process defaults during the run: unlike every job's own settings, so that a value
// formatted with the wrong settings shows.
TFormatSettings ProcessDefaults() {
    TFormatSettings FS;
    FS.DecimalSeparator = ',';
    FS.ThousandSeparator = '\'';
    FS.ShortDateFormat = "d/m/yyyy";
    FS.DateSeparator = '/';
    return FS;
}

const TFormatSettings GermanSettings = German(), SwedishSettings = Swedish(), CSettings = TFormatSettings::CLocale();

// Texts with quotes, delimiters, markup characters and three scripts.
const char* const Names[] = {"Anna Müller", "Zoë \"Z\" Lefèvre", "Иван, <&>", "O'Brien; 50% \\ {x}"};

std::unique_ptr<TMemoryDataSet> MemoryData() {
    auto d = std::make_unique<TMemoryDataSet>();
    d->AddFieldDef("ID", TFieldType::ftInteger);
    d->AddFieldDef("NAME", TFieldType::ftString, 40);
    d->AddFieldDef("AMOUNT", TFieldType::ftFloat);
    d->AddFieldDef("PRICE", TFieldType::ftCurrency);
    d->AddFieldDef("DUE", TFieldType::ftDate);
    d->AddFieldDef("PAID", TFieldType::ftBoolean);
    const TDateTime due = EncodeDate(2024, 2, 29);
    for (int i = 0; i < MemoryRows; ++i) {
        std::vector<TMemValue> row{std::int64_t{i + 1},
                                   std::string(Names[i % 4]) + " " + std::to_string(i),
                                   1234.5 + i,
                                   Currency::FromRaw(199900 + i),
                                   TDateTimeValue{due + i},
                                   i % 2 == 0};
        if (i == 5) row[2] = std::monostate{};
        d->AppendRecord(std::move(row));
    }
    d->Open();
    return d;
}

enum class Source { Memory, Customers, Orders, PostgreSQL };

struct Job {
    std::string Name;  // also the file's stem
    std::string Kind;
    Source From;
    const TFormatSettings* Settings;  // nullptr: the process defaults
    int CodePage = 0;
    // What a reader must see: a cell's text (with the job's settings), and the rows.
    std::string Cell;
    int DataRows;
};

std::string PgConnInfo;  // set by the PostgreSQL test

std::unique_ptr<TDataSet> Open(Source From) {
    if (From == Source::Memory) return MemoryData();
    if (From == Source::PostgreSQL) {
        auto d = std::make_unique<TPGDataSet>();
        d->SetConnectionString(PgConnInfo);
        d->SetTableName("items");
        d->Open();
        return d;
    }
    auto d = std::make_unique<TSQLiteDataSet>();
    d->SetDatabaseName(MZ_SAMPLE_DB);
    d->SetTableName(From == Source::Customers ? "customers" : "orders");
    d->Open();
    return d;
}

fs::path FileOf(const fs::path& Dir, const Job& J, int Round) {
    const TExportKind* kind = FindExportKind(J.Kind);
    return Dir / (J.Name + "-" + std::to_string(Round) + kind->Extension);
}

// One export of the job, on a component and a data set of its own.
void RunExport(const Job& J, const fs::path& File) {
    std::unique_ptr<TDataSet> data = Open(J.From);
    std::unique_ptr<TMzExport> e = FindExportKind(J.Kind)->MakeUnique();
    e->SetDataset(data.get());
    e->SetFileName(File.string());
    if (J.Settings) {
        e->SetFormatSettings(J.Settings);
        e->Formats()->ResetFormats();
    }
    if (J.CodePage != 0) e->SetCodePage(J.CodePage);
    if (auto* dbf = dynamic_cast<TMzDBFExport*>(e.get())) dbf->Clock = [] { return EncodeDate(2024, 6, 1); };
    if (auto* xlsx = dynamic_cast<TMzXLSXExport*>(e.get())) xlsx->Clock = [] { return EncodeDate(2024, 6, 1); };
    if (J.Kind == "sql") {
        SetPropertyByPath(*e, "TableName", J.Name);
        SetPropertyByPath(*e, "SQLDialect", "sdSQLite");
        SetPropertyByPath(*e, "CreateTableStatement", "true");
    }
    if (J.From == Source::Customers) SetPropertyByPath(*e, "ExportedFields", "id\nname\ncity\nbalance\ncustomer_since");
    e->Execute();
}

struct Outcome {
    std::string Error;
};

// Runs every job Rounds times, all jobs at once, and compares each file with the
// job's reference file (written alone, before).
void RunAtOnce(const std::vector<Job>& Jobs, const fs::path& Dir) {
    for (const Job& j : Jobs) RunExport(j, FileOf(Dir, j, 0));

    std::vector<Outcome> outcomes(Jobs.size());
    std::latch start(static_cast<std::ptrdiff_t>(Jobs.size()));
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < Jobs.size(); ++k) {
        threads.emplace_back([&, k] {
            start.arrive_and_wait();
            try {
                for (int r = 1; r <= Rounds; ++r) RunExport(Jobs[k], FileOf(Dir, Jobs[k], r));
            } catch (const std::exception& ex) {
                outcomes[k].Error = ex.what();
            }
        });
    }
    for (auto& t : threads) t.join();

    for (std::size_t k = 0; k < Jobs.size(); ++k) {
        const Job& j = Jobs[k];
        ASSERT_EQ(outcomes[k].Error, "") << j.Name;
        const std::string reference = mztest::ReadFile(FileOf(Dir, j, 0));
        ASSERT_FALSE(reference.empty()) << j.Name;
        for (int r = 1; r <= Rounds; ++r)
            EXPECT_TRUE(mztest::ReadFile(FileOf(Dir, j, r)) == reference)
                << j.Name << ": run " << r << " beside the others differs from the run alone";
    }
}

using Table = std::vector<std::vector<std::string>>;

// The rows of read_cells.py's output: one line a row, cells between tabs.
Table Rows(const std::string& Tsv) {
    Table rows;
    std::istringstream in(Tsv);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::string cell;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\t') {
                cells.push_back(cell);
                cell.clear();
            } else {
                cell += line[i];
            }
        }
        cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// The rows of LibreOffice's tab-separated text: a cell in quotes may hold tabs, line
// breaks and doubled quotes.
Table QuotedRows(const std::string& Tsv) {
    Table rows(1);
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < Tsv.size(); ++i) {
        const char c = Tsv[i];
        if (quoted) {
            if (c != '"')
                cell += c;
            else if (i + 1 < Tsv.size() && Tsv[i + 1] == '"')
                cell += Tsv[++i];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '\t' || c == '\n') {
            rows.back().push_back(cell);
            cell.clear();
            if (c == '\n') rows.emplace_back();
        } else if (c != '\r') {
            cell += c;
        }
    }
    if (rows.back().empty() && cell.empty())
        rows.pop_back();
    else
        rows.back().push_back(cell);
    return rows;
}

// Whether a row of the reader's view holds Cell, and how many rows there are.
void ExpectCells(const Job& J, const Table& rows, const std::string& Tsv, int HeaderRows) {
    EXPECT_EQ(static_cast<int>(rows.size()), J.DataRows + HeaderRows) << J.Name << ":\n" << Tsv.substr(0, 2000);
    bool found = false;
    for (const auto& row : rows)
        for (const auto& c : row) found = found || c == J.Cell;
    EXPECT_TRUE(found) << J.Name << ": no cell '" << J.Cell << "' in\n" << Tsv.substr(0, 2000);
}

// Reads the last run's file of every job with its reader.
void ReadBack(const std::vector<Job>& Jobs, const fs::path& Dir) {
    std::vector<fs::path> spreadsheets;
    for (const Job& j : Jobs) {
        const fs::path file = FileOf(Dir, j, Rounds);
        const std::string script = MZ_SOURCE_DIR "/tests/threads/read_cells.py";
        if (j.Kind == "xls" || j.Kind == "dbf" || j.Kind == "csv" || j.Kind == "html" || j.Kind == "xml" ||
            j.Kind == "sql" || j.Kind == "xlsx" || j.Kind == "json" || j.Kind == "md") {
            mztest::RunResult r = mztest::Python({script, j.Kind, file.string(), j.Name});
            ASSERT_EQ(r.Status, 0) << j.Name << ": " << r.Err;
            ExpectCells(j, Rows(r.Out), r.Out, 1);
        } else if (j.Kind == "rtf") {
            const std::string page = rtftest::ConvertWithLibreOffice(file.string(), "html", ".html");
            const fs::path html = Dir / (j.Name + "-read.html");
            mztest::WriteFile(html, page);
            mztest::RunResult r = mztest::Python({script, "html", html.string()});
            ASSERT_EQ(r.Status, 0) << j.Name << ": " << r.Err;
            ExpectCells(j, Rows(r.Out), r.Out, 1);
        } else if (j.Kind == "dif" || j.Kind == "slk") {
            spreadsheets.push_back(file);
        } else if (j.Kind == "txt") {
            // Fixed-width columns: the value stands between blanks in its row.
            const std::string text = mztest::ReadFile(file);
            EXPECT_NE(text.find(" " + j.Cell + " "), std::string::npos) << j.Name;
            int lines = 0;
            for (char c : text) lines += c == '\n';
            EXPECT_EQ(lines, j.DataRows + 3) << j.Name;  // the caption row and a blank line before and after the rows
        } else if (j.Kind == "tex") {
            mztest::RunResult r =
                mztest::Run({"pdflatex", "-interaction=nonstopmode", "-halt-on-error", file.filename().string()},
                            mztest::RunOptions().InDir(Dir).Merged());
            ASSERT_EQ(r.Status, 0) << j.Name << ": " << r.Out.substr(r.Out.size() > 3000 ? r.Out.size() - 3000 : 0);
            fs::path pdf = file;
            pdf.replace_extension(".pdf");
            mztest::RunResult text = mztest::Run({"pdftotext", "-raw", "-enc", "UTF-8", pdf.string(), "-"});
            ASSERT_EQ(text.Status, 0) << text.Err;
            EXPECT_NE(text.Out.find(j.Cell), std::string::npos) << j.Name << ":\n" << text.Out.substr(0, 2000);
        } else {
            ADD_FAILURE() << "no reader for " << j.Kind;
        }
    }
    if (!spreadsheets.empty()) {
        auto csv = mztest::LibreOfficeCsv(spreadsheets);
        for (const Job& j : Jobs) {
            if (j.Kind != "dif" && j.Kind != "slk") continue;
            const std::string tsv = csv[FileOf(Dir, j, Rounds).string()];
            ExpectCells(j, QuotedRows(tsv), tsv, 1);
        }
    }
}

// Sets the process defaults for the test and puts the previous ones back after it.
class DefaultsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FSaved = DefaultFormatSettings();
        DefaultFormatSettings() = ProcessDefaults();
    }
    void TearDown() override { DefaultFormatSettings() = FSaved; }

private:
    TFormatSettings FSaved;
};

using Threads = DefaultsFixture;

TEST_F(Threads, EveryKindAtOnceWritesWhatItWritesAlone) {
    // Float 1234.5 under "#,###,##0.00"; the date 2024-02-29 under each short date format.
    const std::vector<Job> jobs = {
        {"csv-german", "csv", Source::Memory, &GermanSettings, 0, "1.234,50", MemoryRows},
        {"csv-defaults", "csv", Source::Memory, nullptr, 0, "1'234,50", MemoryRows},
        {"txt-defaults", "txt", Source::Memory, nullptr, 0, "29/2/2024", MemoryRows},
        {"html-swedish", "html", Source::Memory, &SwedishSettings, 0, "1 234,50", MemoryRows},
        {"xml-german", "xml", Source::Memory, &GermanSettings, 0, "29.02.2024", MemoryRows},
        {"sql-c", "sql", Source::Memory, &CSettings, 0, "Zoë \"Z\" Lefèvre 1", MemoryRows},
        {"xls-1251", "xls", Source::Memory, &CSettings, 1251, "Иван, <&> 2", MemoryRows},
        {"xls-orders", "xls", Source::Orders, &SwedishSettings, 0, "Milk frother", 90},
        // dBase numbers never follow a locale: "." whatever the settings.
        {"dbf-german", "dbf", Source::Memory, &GermanSettings, 0, "1235.5", MemoryRows},
        {"dbf-1250", "dbf", Source::Customers, nullptr, 1250, "Anna Müller", 30},
        {"rtf-customers", "rtf", Source::Customers, &GermanSettings, 0, "Zoë Lefèvre", 30},
        {"tex-swedish", "tex", Source::Memory, &SwedishSettings, 0, "1 235,50", MemoryRows},
        {"dif-german", "dif", Source::Memory, &GermanSettings, 0, "29.02.2024", MemoryRows},
        {"slk-defaults", "slk", Source::Orders, nullptr, 0, "Milk frother", 90},
        {"xlsx-german", "xlsx", Source::Memory, &GermanSettings, 0, "Иван, <&> 2", MemoryRows},
        {"xlsx-orders", "xlsx", Source::Orders, &SwedishSettings, 0, "Milk frother", 90},
        {"json-swedish", "json", Source::Memory, &SwedishSettings, 0, "Zoë \"Z\" Lefèvre 1", MemoryRows},
        {"md-german", "md", Source::Memory, &GermanSettings, 0, "1.234,50", MemoryRows},
    };
    mztest::TempDir dir("threads");
    RunAtOnce(jobs, dir);
    if (HasFailure()) return;
    ReadBack(jobs, dir);
}

TEST_F(Threads, PostgreSQLExportsBesideOthers) {
    MZ_REQUIRE_PG();
    pgtest::Schema schema;
    schema.Exec(
        "CREATE TABLE items (id integer, name text, price numeric(10,2), seen date);"
        "INSERT INTO items SELECT g, 'item ' || g, g * 1.25, DATE '2024-01-01' + g FROM generate_series(1, 500) g;");
    PgConnInfo = schema.Conninfo();
    const std::vector<Job> jobs = {
        {"pg-csv-german", "csv", Source::PostgreSQL, &GermanSettings, 0, "item 7", 500},
        {"pg-xml-defaults", "xml", Source::PostgreSQL, nullptr, 0, "item 8", 500},
        {"pg-dbf", "dbf", Source::PostgreSQL, &SwedishSettings, 0, "item 9", 500},
        {"memory-csv", "csv", Source::Memory, &SwedishSettings, 0, "1 234,50", MemoryRows},
        {"orders-html", "html", Source::Orders, nullptr, 0, "Milk frother", 90},
    };
    mztest::TempDir dir("threads-pg");
    RunAtOnce(jobs, dir);
    if (HasFailure()) return;
    ReadBack(jobs, dir);
}

}  // namespace
