// SQL script export: an optional CREATE TABLE statement, one INSERT statement per record
// and optional commits, in one of three dialects.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "mzexport/api.h"
#include "mzexport/core/export.h"
#include "mzexport/platform/components/enuminfo.h"
#include "mzexport/platform/files/textwriter.h"

namespace mz {

// sdDefault writes the classic generic script (CHAR[n], DATE for every date and time
// type, BLOB ...); sdSQLite and sdPostgreSQL write the type names, literals and
// transaction statements that those databases accept.
enum class TSQLDialect { sdDefault, sdSQLite, sdPostgreSQL };
template <>
struct TEnumInfo<TSQLDialect> {
    static constexpr std::string_view TypeName = "TSQLDialect";
    static constexpr std::array<std::string_view, 3> Identifiers{"sdDefault", "sdSQLite", "sdPostgreSQL"};
};

// ---- escapers -----------------------------------------------------------------------------

// A string literal: the text between single quotes, quotes doubled. PostgreSQL: a text
// with a backslash is written as an escape string (E'...', backslashes doubled), which
// reads the same whatever standard_conforming_strings says. SQLite: a text with a NUL
// or CR character is a hex blob cast to text (the sqlite3 shell reads CR LF inside a
// literal as LF). A NUL character is an EConvertError in the other dialects (no SQL
// text can hold it); FieldName names the field in that message.
MZEXPORT_API void AppendSQLString(std::string& Out, std::string_view S, TSQLDialect Dialect,
                                  std::string_view FieldName = {});
MZEXPORT_API std::string SQLString(std::string_view S, TSQLDialect Dialect);

// A binary literal: X'0A1B' (standard, SQLite) or E'\\x0a1b' (PostgreSQL bytea).
MZEXPORT_API void AppendSQLBinary(std::string& Out, std::string_view Bytes, TSQLDialect Dialect);

// Whether Name can stand unquoted: ASCII letters, digits and "_", not starting with a
// digit, and not a reserved word of the dialect (the default dialect avoids the words
// reserved by the SQL standard, SQLite and PostgreSQL).
MZEXPORT_API bool IsPlainSQLIdentifier(std::string_view Name, TSQLDialect Dialect);
// Name as it is when plain, otherwise between double quotes with quotes doubled.
MZEXPORT_API std::string SQLIdentifier(std::string_view Name, TSQLDialect Dialect);
// A table name: every part between dots is an identifier ("sales.orders" names the
// table orders of the schema sales); a part that is already a quoted identifier
// ("My T", "my.schema"."T") is written as it stands; an empty name stays empty.
MZEXPORT_API std::string SQLTableName(std::string_view Name, TSQLDialect Dialect);

// The column type of a field in CREATE TABLE.
MZEXPORT_API std::string SQLTypeName(const TField& Field, TSQLDialect Dialect);

// ---- TSQLFile -------------------------------------------------------------------------------

// The script file: buffered 8-bit text with CR LF line ends, converted from UTF-8 to
// CodePage (CP_UTF8 writes the text as it is).
class MZEXPORT_API TSQLFile : public TObject {
public:
    TSQLFile(const std::string& FileName, int CodePage);
    ~TSQLFile() override;

    void StrWrite(std::string_view S);
    void StrWriteLn(std::string_view S);
    void SkipLine();
    // Flushes and closes; raises when the data cannot be written.
    void Close();

private:
    TTextWriter FWriter;
    int FCodePage;
};

// ---- TMzSQLExport ---------------------------------------------------------------------------

inline constexpr const char* SDefaultCommitStatement = "COMMIT WORK;";

class MZEXPORT_API TMzSQLExport : public TMzExport {
public:
    explicit TMzSQLExport(TComponent* AOwner = nullptr);
    ~TMzSQLExport() override;

    bool Execute() override;

    int CommitRecCount() const { return FCommitRecCount; }
    void SetCommitRecCount(int Value) { FCommitRecCount = Value < 0 ? 0 : Value; }
    const std::string& CommitStatement() const { return FCommitStatement; }
    void SetCommitStatement(const std::string& Value) { FCommitStatement = Value; }
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value) { FTableName = Value; }
    bool CreateTableStatement() const { return FCreateTableStatement; }
    void SetCreateTableStatement(bool Value) { FCreateTableStatement = Value; }
    const std::string& NullString() const { return FNullString; }
    void SetNullString(const std::string& Value) { FNullString = Value; }
    char StatementTerm() const { return FStatementTerm; }
    void SetStatementTerm(char Value) { FStatementTerm = Value; }
    bool CommitAfterScript() const { return FCommitAfterScript; }
    void SetCommitAfterScript(bool Value) { FCommitAfterScript = Value; }
    TSQLDialect SQLDialect() const { return FSQLDialect; }
    void SetSQLDialect(TSQLDialect Value) { FSQLDialect = Value; }

    const TPropertyTable& PublishedProperties() const override;

protected:
    // Commits what a stopped script has written (as the end of a script does), then
    // fires OnStopExport.
    void Abort() override;

    void PrepareExport() override;
    void OpenOutput() override;
    void CloseOutput() override;
    void ReleaseOutput() noexcept override;
    void WritePreamble() override;
    void ExportRecord(std::size_t Pass) override;
    void AfterRowEvent(std::size_t Pass, int RecNo) override;
    void WriteClosing() override;
    TCellOrder CellOrder(std::size_t, const TField*) const override { return TCellOrder::coOwn; }
    const std::type_info& FormatClass() const override { return typeid(TMzSQLExport); }

private:
    void OpenTransaction();
    void WriteCreateTable();
    void AppendValue(TField* Field);
    // The commit statement as the dialect needs it ("" when none is written).
    std::string EffectiveCommit() const;
    bool UsesTransactions() const;
    void WriteCommit(bool BlankLineAfter);
    void FinishScript();

    std::unique_ptr<TSQLFile> FFile;
    int FCommitRecCount = 0;
    std::string FCommitStatement = SDefaultCommitStatement;
    std::string FTableName;
    bool FCreateTableStatement = false;
    std::string FNullString = "NULL";
    char FStatementTerm = ';';
    bool FCommitAfterScript = false;
    TSQLDialect FSQLDialect = TSQLDialect::sdDefault;

    // State of a run.
    std::string FLine, FValue, FStatementHead;
    bool FInTransaction = false;
    bool FPendingSinceCommit = false;
};

}  // namespace mz
