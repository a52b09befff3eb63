// The SQLite data set's type mapping: a table whose columns have declared types from the
// input (names, "(n)" and "(p,s)" with any numbers) holds values of every storage class
// from the input. Every field of every record is read in every representation; then the
// table is exported to one of the file kinds, chosen by the input.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "check.h"
#include "mzexport/core/exportkinds.h"
#include "mzexport/data/sqlitedataset.h"
#include "mzexport/platform/errors/exceptions.h"

using namespace mz;

namespace {

// A declared type that SQLite's parser takes: the input's letters, digits, blanks,
// parentheses, commas and signs (other bytes dropped), optionally after a known name.
std::string DeclaredType(FuzzedDataProvider& In) {
    static const char* const Known[] = {"",       "INTEGER", "INT",      "SMALLINT",  "BIGINT", "REAL",
                                        "DOUBLE", "FLOAT",   "NUMERIC",  "DECIMAL",   "MONEY",  "BOOLEAN",
                                        "DATE",   "TIME",    "DATETIME", "TIMESTAMP", "CHAR",   "VARCHAR",
                                        "TEXT",   "CLOB",    "BLOB",     "NVARCHAR"};
    std::string Type = Known[In.ConsumeIntegralInRange<std::size_t>(0, std::size(Known) - 1)];
    for (char C : In.ConsumeRandomLengthString(24))
        if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == ' ' || C == '(' ||
            C == ')' || C == ',' || C == '+' || C == '-')
            Type += C;
    return Type;
}

// Makes the table; false when SQLite refuses the declared types.
bool MakeTable(const std::string& Path, FuzzedDataProvider& In, int Columns) {
    std::remove(Path.c_str());
    sqlite3* Db = nullptr;
    MZ_FUZZ_CHECK(sqlite3_open(Path.c_str(), &Db) == SQLITE_OK, "cannot create " + Path);
    std::string Create = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; CREATE TABLE t(";
    std::string Insert = "INSERT INTO t VALUES(";
    for (int C = 0; C < Columns; ++C) {
        Create += (C ? ", c" : "c") + std::to_string(C) + " " + DeclaredType(In);
        Insert += C ? ", ?" : "?";
    }
    Create += ")";
    Insert += ")";
    bool Ok = sqlite3_exec(Db, Create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* St = nullptr;
    Ok = Ok && sqlite3_prepare_v2(Db, Insert.c_str(), -1, &St, nullptr) == SQLITE_OK;
    for (int Rows = In.ConsumeIntegralInRange(0, 4); Ok && Rows > 0; --Rows) {
        for (int C = 1; C <= Columns; ++C) {
            switch (In.ConsumeIntegralInRange(0, 4)) {
                case 0:
                    sqlite3_bind_null(St, C);
                    break;
                case 1:
                    sqlite3_bind_int64(St, C, In.ConsumeIntegral<std::int64_t>());
                    break;
                case 2:
                    sqlite3_bind_double(St, C, In.ConsumeFloatingPoint<double>());
                    break;
                case 3: {
                    const std::string T = In.ConsumeRandomLengthString(40);
                    sqlite3_bind_text(St, C, T.data(), static_cast<int>(T.size()), SQLITE_TRANSIENT);
                    break;
                }
                default: {
                    const std::string B = In.ConsumeRandomLengthString(16);
                    sqlite3_bind_blob(St, C, B.data(), static_cast<int>(B.size()), SQLITE_TRANSIENT);
                    break;
                }
            }
        }
        Ok = sqlite3_step(St) == SQLITE_DONE && sqlite3_reset(St) == SQLITE_OK;
    }
    sqlite3_finalize(St);
    sqlite3_close(Db);
    return Ok;
}

void ReadEveryField(TDataSet& Data) {
    for (int I = 0; I < Data.FieldCount(); ++I) (void)Data.Fields(I)->Size();
    for (Data.First(); !Data.Eof(); Data.Next()) {
        for (int I = 0; I < Data.FieldCount(); ++I) {
            const TField* F = Data.Fields(I);
            (void)F->IsNull();
            // Each representation either gives a value or raises the conversion error.
            try {
                (void)F->AsString();
            } catch (const EConvertError&) {}
            try {
                (void)F->AsInteger();
            } catch (const EConvertError&) {}
            try {
                (void)F->AsLargeInt();
            } catch (const EConvertError&) {}
            try {
                (void)F->AsFloat();
            } catch (const EConvertError&) {}
            try {
                (void)F->AsCurrency();
            } catch (const EConvertError&) {}
            try {
                (void)F->AsDateTime();
            } catch (const EConvertError&) {}
            try {
                (void)F->AsBoolean();
            } catch (const EConvertError&) {}
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    FuzzedDataProvider In(Data, Size);
    const int Columns = In.ConsumeIntegralInRange(1, 4);
    std::vector<const TExportKind*> Kinds;
    for (const TExportKind* K : ExportKinds())
        if (K->NeedsFile) Kinds.push_back(K);
    const TExportKind& Kind = *Kinds[In.ConsumeIntegralInRange<std::size_t>(0, Kinds.size() - 1)];

    const std::string Path = mzfuzz::ScratchDir() + "/fuzz.sqlite";
    if (!MakeTable(Path, In, Columns)) return 0;

    TSQLiteDataSet Source;
    Source.SetDatabaseName(Path);
    Source.SetTableName("t");
    Source.Open();
    ReadEveryField(Source);

    auto Exporter = Kind.MakeUnique();
    Exporter->SetDataset(&Source);
    Exporter->SetFileName(mzfuzz::ScratchDir() + "/out" + Kind.Extension);
    try {
        Exporter->Execute();
    } catch (const EConvertError&) {
        // a value that the field's type cannot hold ends the export with its error
    }
    return 0;
}
