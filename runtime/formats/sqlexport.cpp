/*
 * Writes the records of an export run as an SQL script: an optional CREATE TABLE, one INSERT per
 * record and optional commits. The free functions turn names, types and values into text for one
 * of three dialects; the exporter calls them and sends the result through TSQLFile, which converts
 * it to the file's code page. PrepareExport must run before the first ExportRecord, since it
 * builds the INSERT head that the records copy. FInTransaction links the steps: OpenTransaction
 * sets it, WriteCommit clears it, and FinishScript reads it for PostgreSQL and SQLite to see
 * whether a last commit is due.
 */
#include "mzexport/formats/sqlexport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

#include "mzexport/core/exportkinds.h"
#include "mzexport/platform/formatting/calendar.h"
#include "mzexport/platform/formatting/codepage.h"
#include "mzexport/platform/formatting/numberformat.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

namespace {

// Reserved words, upper case and sorted. PostgreSQL: its reserved keywords (also those
// allowed as function or type names, which a column name cannot be).
constexpr std::string_view PostgreSQLReserved[] = {"ALL",
                                                   "ANALYSE",
                                                   "ANALYZE",
                                                   "AND",
                                                   "ANY",
                                                   "ARRAY",
                                                   "AS",
                                                   "ASC",
                                                   "ASYMMETRIC",
                                                   "AUTHORIZATION",
                                                   "BINARY",
                                                   "BOTH",
                                                   "CASE",
                                                   "CAST",
                                                   "CHECK",
                                                   "COLLATE",
                                                   "COLLATION",
                                                   "COLUMN",
                                                   "CONCURRENTLY",
                                                   "CONSTRAINT",
                                                   "CREATE",
                                                   "CROSS",
                                                   "CURRENT_CATALOG",
                                                   "CURRENT_DATE",
                                                   "CURRENT_ROLE",
                                                   "CURRENT_SCHEMA",
                                                   "CURRENT_TIME",
                                                   "CURRENT_TIMESTAMP",
                                                   "CURRENT_USER",
                                                   "DEFAULT",
                                                   "DEFERRABLE",
                                                   "DESC",
                                                   "DISTINCT",
                                                   "DO",
                                                   "ELSE",
                                                   "END",
                                                   "EXCEPT",
                                                   "FALSE",
                                                   "FETCH",
                                                   "FOR",
                                                   "FOREIGN",
                                                   "FREEZE",
                                                   "FROM",
                                                   "FULL",
                                                   "GRANT",
                                                   "GROUP",
                                                   "HAVING",
                                                   "ILIKE",
                                                   "IN",
                                                   "INITIALLY",
                                                   "INNER",
                                                   "INTERSECT",
                                                   "INTO",
                                                   "IS",
                                                   "ISNULL",
                                                   "JOIN",
                                                   "LATERAL",
                                                   "LEADING",
                                                   "LEFT",
                                                   "LIKE",
                                                   "LIMIT",
                                                   "LOCALTIME",
                                                   "LOCALTIMESTAMP",
                                                   "NATURAL",
                                                   "NOT",
                                                   "NOTNULL",
                                                   "NULL",
                                                   "OFFSET",
                                                   "ON",
                                                   "ONLY",
                                                   "OR",
                                                   "ORDER",
                                                   "OUTER",
                                                   "OVERLAPS",
                                                   "PLACING",
                                                   "PRIMARY",
                                                   "REFERENCES",
                                                   "RETURNING",
                                                   "RIGHT",
                                                   "SELECT",
                                                   "SESSION_USER",
                                                   "SIMILAR",
                                                   "SOME",
                                                   "SYMMETRIC",
                                                   "TABLE",
                                                   "TABLESAMPLE",
                                                   "THEN",
                                                   "TO",
                                                   "TRAILING",
                                                   "TRUE",
                                                   "UNION",
                                                   "UNIQUE",
                                                   "USER",
                                                   "USING",
                                                   "VARIADIC",
                                                   "VERBOSE",
                                                   "WHEN",
                                                   "WHERE",
                                                   "WINDOW",
                                                   "WITH"};

// SQLite: every keyword of its parser.
constexpr std::string_view SQLiteKeywords[] = {"ABORT",
                                               "ACTION",
                                               "ADD",
                                               "AFTER",
                                               "ALL",
                                               "ALTER",
                                               "ALWAYS",
                                               "ANALYZE",
                                               "AND",
                                               "AS",
                                               "ASC",
                                               "ATTACH",
                                               "AUTOINCREMENT",
                                               "BEFORE",
                                               "BEGIN",
                                               "BETWEEN",
                                               "BY",
                                               "CASCADE",
                                               "CASE",
                                               "CAST",
                                               "CHECK",
                                               "COLLATE",
                                               "COLUMN",
                                               "COMMIT",
                                               "CONFLICT",
                                               "CONSTRAINT",
                                               "CREATE",
                                               "CROSS",
                                               "CURRENT",
                                               "CURRENT_DATE",
                                               "CURRENT_TIME",
                                               "CURRENT_TIMESTAMP",
                                               "DATABASE",
                                               "DEFAULT",
                                               "DEFERRABLE",
                                               "DEFERRED",
                                               "DELETE",
                                               "DESC",
                                               "DETACH",
                                               "DISTINCT",
                                               "DO",
                                               "DROP",
                                               "EACH",
                                               "ELSE",
                                               "END",
                                               "ESCAPE",
                                               "EXCEPT",
                                               "EXCLUDE",
                                               "EXCLUSIVE",
                                               "EXISTS",
                                               "EXPLAIN",
                                               "FAIL",
                                               "FILTER",
                                               "FIRST",
                                               "FOLLOWING",
                                               "FOR",
                                               "FOREIGN",
                                               "FROM",
                                               "FULL",
                                               "GENERATED",
                                               "GLOB",
                                               "GROUP",
                                               "GROUPS",
                                               "HAVING",
                                               "IF",
                                               "IGNORE",
                                               "IMMEDIATE",
                                               "IN",
                                               "INDEX",
                                               "INDEXED",
                                               "INITIALLY",
                                               "INNER",
                                               "INSERT",
                                               "INSTEAD",
                                               "INTERSECT",
                                               "INTO",
                                               "IS",
                                               "ISNULL",
                                               "JOIN",
                                               "KEY",
                                               "LAST",
                                               "LEFT",
                                               "LIKE",
                                               "LIMIT",
                                               "MATCH",
                                               "MATERIALIZED",
                                               "NATURAL",
                                               "NO",
                                               "NOT",
                                               "NOTHING",
                                               "NOTNULL",
                                               "NULL",
                                               "NULLS",
                                               "OF",
                                               "OFFSET",
                                               "ON",
                                               "OR",
                                               "ORDER",
                                               "OTHERS",
                                               "OUTER",
                                               "OVER",
                                               "PARTITION",
                                               "PLAN",
                                               "PRAGMA",
                                               "PRECEDING",
                                               "PRIMARY",
                                               "QUERY",
                                               "RAISE",
                                               "RANGE",
                                               "RECURSIVE",
                                               "REFERENCES",
                                               "REGEXP",
                                               "REINDEX",
                                               "RELEASE",
                                               "RENAME",
                                               "REPLACE",
                                               "RESTRICT",
                                               "RETURNING",
                                               "RIGHT",
                                               "ROLLBACK",
                                               "ROW",
                                               "ROWS",
                                               "SAVEPOINT",
                                               "SELECT",
                                               "SET",
                                               "TABLE",
                                               "TEMP",
                                               "TEMPORARY",
                                               "THEN",
                                               "TIES",
                                               "TO",
                                               "TRANSACTION",
                                               "TRIGGER",
                                               "UNBOUNDED",
                                               "UNION",
                                               "UNIQUE",
                                               "UPDATE",
                                               "USING",
                                               "VACUUM",
                                               "VALUES",
                                               "VIEW",
                                               "VIRTUAL",
                                               "WHEN",
                                               "WHERE",
                                               "WINDOW",
                                               "WITH",
                                               "WITHOUT"};

// The reserved words of standard SQL (SQL-92) that neither list above has.
constexpr std::string_view StandardReserved[] = {"ABSOLUTE",
                                                 "ALLOCATE",
                                                 "ARE",
                                                 "ASSERTION",
                                                 "AT",
                                                 "AVG",
                                                 "BIT",
                                                 "BIT_LENGTH",
                                                 "CASCADED",
                                                 "CATALOG",
                                                 "CHAR",
                                                 "CHARACTER",
                                                 "CHARACTER_LENGTH",
                                                 "CHAR_LENGTH",
                                                 "CLOSE",
                                                 "COALESCE",
                                                 "CONNECT",
                                                 "CONNECTION",
                                                 "CONSTRAINTS",
                                                 "CONTINUE",
                                                 "CONVERT",
                                                 "CORRESPONDING",
                                                 "COUNT",
                                                 "CURSOR",
                                                 "DATE",
                                                 "DAY",
                                                 "DEALLOCATE",
                                                 "DEC",
                                                 "DECIMAL",
                                                 "DECLARE",
                                                 "DESCRIBE",
                                                 "DESCRIPTOR",
                                                 "DIAGNOSTICS",
                                                 "DISCONNECT",
                                                 "DOMAIN",
                                                 "DOUBLE",
                                                 "END-EXEC",
                                                 "EXCEPTION",
                                                 "EXEC",
                                                 "EXECUTE",
                                                 "EXTERNAL",
                                                 "EXTRACT",
                                                 "FLOAT",
                                                 "FOUND",
                                                 "GET",
                                                 "GLOBAL",
                                                 "GO",
                                                 "GOTO",
                                                 "HOUR",
                                                 "IDENTITY",
                                                 "INDICATOR",
                                                 "INPUT",
                                                 "INSENSITIVE",
                                                 "INT",
                                                 "INTEGER",
                                                 "INTERVAL",
                                                 "ISOLATION",
                                                 "LANGUAGE",
                                                 "LEVEL",
                                                 "LOCAL",
                                                 "LOWER",
                                                 "MAX",
                                                 "MIN",
                                                 "MINUTE",
                                                 "MODULE",
                                                 "MONTH",
                                                 "NAMES",
                                                 "NATIONAL",
                                                 "NCHAR",
                                                 "NEXT",
                                                 "NULLIF",
                                                 "NUMERIC",
                                                 "OCTET_LENGTH",
                                                 "OPEN",
                                                 "OPTION",
                                                 "OUTPUT",
                                                 "PAD",
                                                 "PARTIAL",
                                                 "POSITION",
                                                 "PRECISION",
                                                 "PREPARE",
                                                 "PRESERVE",
                                                 "PRIOR",
                                                 "PRIVILEGES",
                                                 "PROCEDURE",
                                                 "PUBLIC",
                                                 "READ",
                                                 "REAL",
                                                 "RELATIVE",
                                                 "REVOKE",
                                                 "SCHEMA",
                                                 "SCROLL",
                                                 "SECOND",
                                                 "SECTION",
                                                 "SESSION",
                                                 "SIZE",
                                                 "SMALLINT",
                                                 "SPACE",
                                                 "SQL",
                                                 "SQLCODE",
                                                 "SQLERROR",
                                                 "SQLSTATE",
                                                 "SUBSTRING",
                                                 "SUM",
                                                 "SYSTEM_USER",
                                                 "TIME",
                                                 "TIMESTAMP",
                                                 "TIMEZONE_HOUR",
                                                 "TIMEZONE_MINUTE",
                                                 "TRANSLATE",
                                                 "TRANSLATION",
                                                 "TRIM",
                                                 "UNKNOWN",
                                                 "UPPER",
                                                 "USAGE",
                                                 "VALUE",
                                                 "VARCHAR",
                                                 "VARYING",
                                                 "WHENEVER",
                                                 "WORK",
                                                 "WRITE",
                                                 "YEAR",
                                                 "ZONE"};

// InSorted does a binary search, which can miss words in an unsorted list, so a word added in the
// wrong place stops the build here. The order is by character code, where "_" comes after the
// capital letters: CHARACTER_LENGTH therefore stands before CHAR_LENGTH.
static_assert(std::is_sorted(std::begin(PostgreSQLReserved), std::end(PostgreSQLReserved)));
static_assert(std::is_sorted(std::begin(SQLiteKeywords), std::end(SQLiteKeywords)));
static_assert(std::is_sorted(std::begin(StandardReserved), std::end(StandardReserved)));

// N is deduced from the array, so a list can grow without a count to update. The comparison is
// exact, so Upper must already be in upper case.
template <std::size_t N>
bool InSorted(const std::string_view (&Words)[N], std::string_view Upper) {
    return std::binary_search(std::begin(Words), std::end(Words), Upper);
}

// Ignores ASCII case by copying the name in upper case to a stack buffer before the lookup. For a
// column named "key" the answer is true for SQLite, whose list has KEY, and false for PostgreSQL,
// whose list lacks it.
bool IsReserved(std::string_view Name, TSQLDialect Dialect) {
    // Keeps the copy below within buf. No reserved word is missed by it, as the longest in the
    // three lists, CURRENT_TIMESTAMP, has 17 characters. A new word of more than 32 would need
    // this limit and the buffer raised together.
    if (Name.size() > 32) return false;
    char buf[32];
    for (std::size_t i = 0; i < Name.size(); ++i) {
        char c = Name[i];
        // This conversion does not depend on the process locale, as toupper would; bytes other
        // than a to z, those of UTF-8 sequences included, pass unchanged.
        buf[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    std::string_view upper(buf, Name.size());
    switch (Dialect) {
        case TSQLDialect::sdPostgreSQL:
            return InSorted(PostgreSQLReserved, upper);
        case TSQLDialect::sdSQLite:
            return InSorted(SQLiteKeywords, upper);
        case TSQLDialect::sdDefault:
            break;
    }
    // For the default dialect a word found in any of the three lists is reserved. All three must
    // be searched, since StandardReserved leaves out what the others have. "value" is found only
    // there, so it is quoted here while the other two dialects leave it plain.
    return InSorted(PostgreSQLReserved, upper) || InSorted(SQLiteKeywords, upper) || InSorted(StandardReserved, upper);
}

constexpr char HexDigits[] = "0123456789ABCDEF";
constexpr char LowerHexDigits[] = "0123456789abcdef";

// Writes two digits per byte, high half first: the byte 0xAF gives Digits[10] and Digits[15], "AF"
// or "af". Digits must hold 16 characters. The loop variable is unsigned because a byte from 0x80
// up, held in a signed char, would give a negative index.
void AppendHex(std::string& Out, std::string_view Bytes, const char* Digits) {
    for (unsigned char b : Bytes) {
        Out.push_back(Digits[b >> 4]);
        Out.push_back(Digits[b & 15]);
    }
}

// std::to_chars ignores the locale, so no decimal comma can get into the script. The buffer
// suffices for the types used here: a 64-bit integer takes at most 20 characters and the shortest
// form of a double at most 24, which is why r.ec is not examined. A double takes the shorter of
// plain and exponent form: 1.0 becomes 1, and 100000.0 becomes 1e+05.
template <class T>
void AppendNumber(std::string& Out, T Value) {
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, Value);
    Out.append(buf, r.ptr);
}

// Pads with zeros on the left. Width counts the digits and not the sign: 7 with width 2 gives 07,
// and -44 with width 4 gives -0044. A number with more digits than Width is written whole. Value
// must be greater than the smallest int, which has no positive counterpart.
void AppendDigits(std::string& Out, int Value, int Width) {
    char buf[12];
    auto r = std::to_chars(buf, buf + sizeof buf, Value < 0 ? -Value : Value);
    if (Value < 0) Out.push_back('-');
    for (auto n = r.ptr - buf; n < Width; ++n) Out.push_back('0');
    Out.append(buf, r.ptr);
}

// A double in the shortest text that reads back as the same value, with "." always.
void AppendFloat(std::string& Out, double Value, TSQLDialect Dialect) {
    // Infinities and NaN need their own branches, because to_chars would write them as bare words
    // such as inf, which are not SQL numbers.
    if (std::isfinite(Value)) {
        AppendNumber(Out, Value);
        return;
    }
    if (Dialect == TSQLDialect::sdSQLite) {
        // SQLite reads an overflowing literal as infinity and stores NaN as NULL.
        if (std::isnan(Value))
            Out += "NULL";
        else
            Out += Value > 0 ? "9e999" : "-9e999";
        return;
    }
    // These are quoted because PostgreSQL has no bare literal for them but converts such strings
    // to the type of a floating-point column. The default dialect gets the same text.
    Out += std::isnan(Value) ? "'NaN'" : Value > 0 ? "'Infinity'" : "'-Infinity'";
}

// Ten-thousandths as a decimal number without trailing zeros.
void AppendCurrency(std::string& Out, Currency Value) {
    std::int64_t raw = Value.Raw;
    // The smallest 64-bit value cannot be negated as a signed number. Adding 1 first, negating,
    // and adding the 1 back as unsigned gives its magnitude, 9223372036854775808, without
    // overflow; for -12500 the steps are -12499, 12499 and 12500.
    std::uint64_t mag = raw < 0 ? static_cast<std::uint64_t>(-(raw + 1)) + 1 : static_cast<std::uint64_t>(raw);
    if (raw < 0) Out.push_back('-');
    AppendNumber(Out, mag / 10000);
    // With a raw value of -12500 the sign and the whole part "-1" are already written and frac is
    // 2500. A raw value of 30000 leaves frac at 0 and ends as "3", with no point.
    auto frac = static_cast<int>(mag % 10000);
    if (frac == 0) return;
    char digits[4];
    // Filled from the right so that zeros after the point are kept: a raw value of 25 gives the
    // digits 0025 and the result 0.0025.
    for (int i = 3; i >= 0; --i, frac /= 10) digits[i] = static_cast<char>('0' + frac % 10);
    // Trailing zeros are dropped by shortening the length: 2500 is cut to 25. The loop stops
    // before len reaches 0, because frac was not zero and so at least one digit differs from "0".
    int len = 4;
    while (digits[len - 1] == '0') --len;
    Out.push_back('.');
    Out.append(digits, static_cast<std::size_t>(len));
}

// Writes year, month and day with fixed widths, for instance 2024-03-05, so the text does not
// depend on any date format setting. The caller adds the quotes, which lets a date and a time
// share one literal.
void AppendIsoDate(std::string& Out, TDateTime Value) {
    int y, m, d;
    DecodeDate(Value, y, m, d);
    AppendDigits(Out, y, 4);
    Out.push_back('-');
    AppendDigits(Out, m, 2);
    Out.push_back('-');
    AppendDigits(Out, d, 2);
}

void AppendIsoTime(std::string& Out, TDateTime Value) {
    int h, n, s, ms;
    DecodeTime(Value, h, n, s, ms);
    AppendDigits(Out, h, 2);
    Out.push_back(':');
    AppendDigits(Out, n, 2);
    Out.push_back(':');
    AppendDigits(Out, s, 2);
    if (ms != 0) {
        Out.push_back('.');
        AppendDigits(Out, ms, 3);
    }
}

// Used by both SQLTypeName and AppendValue, so that for PostgreSQL and SQLite a column declared as
// BYTEA or BLOB also receives binary literals. Adding a type here changes the declaration and the
// values together.
bool IsBinaryType(TFieldType T) {
    switch (T) {
        case TFieldType::ftBytes:
        case TFieldType::ftVarBytes:
        case TFieldType::ftBlob:
        case TFieldType::ftGraphic:
        case TFieldType::ftParadoxOle:
        case TFieldType::ftDBaseOle:
        case TFieldType::ftTypedBinary:
        case TFieldType::ftOraBlob:
            return true;
        default:
            return false;
    }
}

// A size of 20 with the name VARCHAR gives VARCHAR(20). With no positive size there is no valid
// length to declare, so the column becomes TEXT, which has none.
std::string SizedType(const char* Name, int Size) {
    if (Size <= 0) return "TEXT";
    return std::string(Name) + "(" + std::to_string(Size) + ")";
}

}  // namespace

// ---- escapers -----------------------------------------------------------------------------

void AppendSQLString(std::string& Out, std::string_view S, TSQLDialect Dialect, std::string_view FieldName) {
    const bool sqlite = Dialect == TSQLDialect::sdSQLite;
    // This test comes before anything is appended, so Out is unchanged when the function throws. A
    // NUL matters in each dialect; a carriage return only for SQLite, where it takes the hex route
    // and does not stand raw in the script.
    if (S.find('\0') != std::string_view::npos || (sqlite && S.find('\r') != std::string_view::npos)) {
        if (sqlite) {
            // Hex digits can carry any byte: "a" followed by a carriage return becomes
            // CAST(X'610D' AS TEXT). The cast is needed because a bare X'...' literal is a BLOB in
            // SQLite, which does not compare equal to the same characters stored as text.
            Out += "CAST(X'";
            AppendHex(Out, S, HexDigits);
            Out += "' AS TEXT)";
            return;
        }
        // FieldName serves only this message and has no effect on the literal. AppendValue passes
        // the field's name, so that the user can find the column; without a name the message
        // speaks of "A text".
        std::string what =
            FieldName.empty() ? std::string("A text") : "The value of field '" + std::string(FieldName) + "'";
        throw EConvertError(what + " contains a NUL character, which an SQL string literal cannot hold");
    }
    // Whether PostgreSQL treats a backslash in a plain literal as an escape depends on the server
    // setting standard_conforming_strings. The E form has one meaning under both settings,
    // provided that each backslash is doubled: C:\tmp becomes E'C:\\tmp'. Texts without a
    // backslash keep the plain form, and other dialects leave backslashes alone.
    const bool escape = Dialect == TSQLDialect::sdPostgreSQL && S.find('\\') != std::string_view::npos;
    if (escape) Out.push_back('E');
    Out.push_back('\'');
    std::size_t start = 0;
    // Copies whole runs instead of single characters. Each run ends with the character to be
    // doubled, which is then added once more. For O'Brien the match at index 1 appends O' and then
    // another quote, and start moves to 2.
    for (std::size_t i = 0; i < S.size(); ++i) {
        char c = S[i];
        if (c == '\'' || (escape && c == '\\')) {
            Out.append(S.data() + start, i - start + 1);
            Out.push_back(c);
            start = i + 1;
        }
    }
    // The rest after the last doubled character, or the whole text when nothing was doubled. In
    // the O'Brien example this is "Brien", which completes 'O''Brien'. For an empty S it adds
    // nothing, and the result is a pair of quotes.
    Out.append(S.data() + start, S.size() - start);
    Out.push_back('\'');
}

std::string SQLString(std::string_view S, TSQLDialect Dialect) {
    std::string out;
    AppendSQLString(out, S, Dialect);
    return out;
}

// The byte 0xAF becomes E'\\xaf' for PostgreSQL and X'AF' for the other dialects. Empty input
// gives a literal with no digits, which is an empty value and not NULL. Any byte can be written
// this way, so unlike AppendSQLString this function has no failing input.
void AppendSQLBinary(std::string& Out, std::string_view Bytes, TSQLDialect Dialect) {
    if (Dialect == TSQLDialect::sdPostgreSQL) {
        // C++ halves the four backslashes to two, and the E literal halves them again, so
        // PostgreSQL's bytea input sees \x, the mark of its hex format.
        Out += "E'\\\\x";
        AppendHex(Out, Bytes, LowerHexDigits);
    } else {
        Out += "X'";
        AppendHex(Out, Bytes, HexDigits);
    }
    Out.push_back('\'');
}

// Tells whether the name can stand in the script without quotes: ASCII letters, digits and
// underscores, with no digit in front. So col2 is plain, while 2col, "unit price", a name with
// accented letters and the empty name are not.
bool IsPlainSQLIdentifier(std::string_view Name, TSQLDialect Dialect) {
    if (Name.empty()) return false;
    char first = Name[0];
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_')) return false;
    for (char c : Name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    // Comes last because it is about meaning and not form: "order" passes the character checks and
    // fails only here.
    return !IsReserved(Name, Dialect);
}

// Quotes only where it is needed. The name order becomes "order", and a name holding a quote, a"b,
// becomes "a""b". The argument is one single name: a dot in it is quoted as part of the name, so
// dotted table names must go through SQLTableName.
std::string SQLIdentifier(std::string_view Name, TSQLDialect Dialect) {
    if (IsPlainSQLIdentifier(Name, Dialect)) return std::string(Name);
    std::string out;
    // Room for the two outer quotes; doubled inner quotes may still make the string grow.
    out.reserve(Name.size() + 2);
    out.push_back('"');
    for (char c : Name) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

namespace {

// The end (one past the closing quote) of a well-formed quoted identifier starting at
// Start: a double quote, at least one character with inner quotes doubled, a double
// quote. npos when there is none there.
std::size_t QuotedIdentifierEnd(std::string_view Name, std::size_t Start) {
    // Start may equal the length of Name, which happens when SQLTableName reaches the end after a
    // trailing dot.
    if (Start >= Name.size() || Name[Start] != '"') return std::string_view::npos;
    for (std::size_t i = Start + 1; i < Name.size(); ++i) {
        if (Name[i] != '"') continue;
        // Two quotes in a row stand for one quote inside the name, so both are skipped. In
        // "a""b".c the quotes at 2 and 3 are passed over, the one at 5 closes, and the result is
        // 6, the index of the dot.
        if (i + 1 < Name.size() && Name[i + 1] == '"') {
            ++i;
            continue;
        }
        // The first single quote settles the answer. When it directly follows the opening one, the
        // name is empty and does not count as well-formed.
        return i > Start + 1 ? i + 1 : std::string_view::npos;
    }
    return std::string_view::npos;
}

}  // namespace

// Splits the name at its dots and quotes each part by itself, so that schema and table stay
// separate: for PostgreSQL main.order becomes main."order", whereas quoting the whole would name
// one table with a dot in it. Start marks the beginning of the current part, and end the dot after
// it or the end of Name.
std::string SQLTableName(std::string_view Name, TSQLDialect Dialect) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        // A part that is already a quoted identifier (dots inside it included) stays as it is.
        std::size_t quoted = QuotedIdentifierEnd(Name, start);
        std::size_t end;
        // The closing quote must be followed by a dot or the end, otherwise the quotes are only
        // characters of a longer part. The part "a"b is therefore not kept but quoted anew, as
        // """a""b".
        if (quoted != std::string_view::npos && (quoted == Name.size() || Name[quoted] == '.')) {
            end = quoted;
            out.append(Name.substr(start, end - start));
        } else {
            // Without a further dot find returns npos, which min turns into the length, so that
            // the last part and the end test below need no special case.
            end = std::min(Name.find('.', start), Name.size());
            std::string_view part = Name.substr(start, end - start);
            // An empty part is left empty, since SQLIdentifier would make a pair of quotes of it.
            // The dots are still written, so a..b comes out unchanged.
            if (!part.empty()) out += SQLIdentifier(part, Dialect);
        }
        // Tested before the dot is written, so a dot appears only between parts. A name that ends
        // in a dot gets one more round with an empty part and then stops here.
        if (end == Name.size()) break;
        out.push_back('.');
        start = end + 1;
    }
    return out;
}

// Gives the column type for CREATE TABLE. The default dialect has its own table of names, and each
// of its cases returns, so the code after it deals with PostgreSQL and SQLite only. There the
// types have to fit the literals that AppendValue writes for the same field type.
std::string SQLTypeName(const TField& Field, TSQLDialect Dialect) {
    const TFieldType t = Field.DataType();
    if (Dialect == TSQLDialect::sdDefault) {
        switch (t) {
            case TFieldType::ftString:
                return "CHAR[" + std::to_string(Field.DataSize()) + "]";
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
            case TFieldType::ftWord:
            case TFieldType::ftBoolean:
            case TFieldType::ftAutoInc:
            case TFieldType::ftLargeint:
                return "INTEGER";
            case TFieldType::ftFloat:
            case TFieldType::ftCurrency:
            case TFieldType::ftBCD:
                return "DOUBLE PRECISION";
            case TFieldType::ftDate:
            case TFieldType::ftTime:
            case TFieldType::ftDateTime:
                return "DATE";
            case TFieldType::ftBlob:
            case TFieldType::ftMemo:
            case TFieldType::ftGraphic:
            case TFieldType::ftFmtMemo:
                return "BLOB";
            default:
                return "UNKNOWN";
        }
    }
    const bool pg = Dialect == TSQLDialect::sdPostgreSQL;
    switch (t) {
        case TFieldType::ftString:
        case TFieldType::ftWideString:
        case TFieldType::ftGuid:
            // Size() may be zero or less for a text without a declared limit; SizedType then
            // answers TEXT.
            return SizedType("VARCHAR", Field.Size());
        case TFieldType::ftFixedChar:
            return SizedType("CHAR", Field.Size());
        case TFieldType::ftSmallint:
            return "SMALLINT";
        // ftWord is unsigned 16-bit: its largest value, 65535, does not fit PostgreSQL's SMALLINT,
        // which ends at 32767, so it is grouped with the 32-bit types.
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc:
            return "INTEGER";
        case TFieldType::ftLargeint:
            return "BIGINT";
        case TFieldType::ftBoolean:
            return "BOOLEAN";
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            return pg ? "DOUBLE PRECISION" : "REAL";
        case TFieldType::ftBCD: {
            // Precision and scale are written only when they make a valid pair; 1000 is the
            // largest precision that PostgreSQL lets a column declare. Precision 10 with scale 2
            // gives NUMERIC(10,2). A field of another class, or a pair out of range such as scale
            // 5 with precision 3, gives plain NUMERIC.
            const auto* bcd = dynamic_cast<const TBCDField*>(&Field);
            if (bcd && bcd->Precision() >= 1 && bcd->Precision() <= 1000 && bcd->Scale() >= 0 &&
                bcd->Scale() <= bcd->Precision())
                return "NUMERIC(" + std::to_string(bcd->Precision()) + "," + std::to_string(bcd->Scale()) + ")";
            return "NUMERIC";
        }
        case TFieldType::ftDate:
            return "DATE";
        case TFieldType::ftTime:
            return "TIME";
        case TFieldType::ftDateTime:
            return pg ? "TIMESTAMP" : "DATETIME";
        default:
            // Takes the binary types and whatever else has no case above. Memo types and
            // unforeseen ones become TEXT, in step with AppendValue, which writes them as string
            // literals.
            return IsBinaryType(t) ? (pg ? "BYTEA" : "BLOB") : "TEXT";
    }
}

// ---- TSQLFile -------------------------------------------------------------------------------

TSQLFile::TSQLFile(const std::string& FileName, int CodePage) : FWriter(FileName), FCodePage(CodePage) {}

TSQLFile::~TSQLFile() = default;

// S must be UTF-8. It goes out unchanged when the file is UTF-8 too and is converted otherwise.
// Text has to pass through here and not straight to FWriter, or a file would mix two encodings.
void TSQLFile::StrWrite(std::string_view S) {
    if (FCodePage == CP_UTF8)
        FWriter.Write(S);
    else
        FWriter.Write(Utf8ToCodePage(S, FCodePage));
}

// The line end is CR LF on every platform, as in the line breaks that the statements carry inside
// them. Its two bytes go to the writer directly, without conversion to the code page.
void TSQLFile::StrWriteLn(std::string_view S) {
    StrWrite(S);
    FWriter.Write(std::string_view("\r\n", 2));
}

void TSQLFile::SkipLine() { FWriter.Write(std::string_view("\r\n", 2)); }

void TSQLFile::Close() { FWriter.Close(); }

// ---- TMzSQLExport ---------------------------------------------------------------------------

TMzSQLExport::TMzSQLExport(TComponent* AOwner) : TMzExport(AOwner) {}

TMzSQLExport::~TMzSQLExport() = default;

std::string TMzSQLExport::EffectiveCommit() const {
    // SQLite has no COMMIT WORK; the default statement is written in the form it reads.
    if (FSQLDialect == TSQLDialect::sdSQLite && SameText(Trim(FCommitStatement), SDefaultCommitStatement))
        return "COMMIT;";
    return FCommitStatement;
}

// True when the script must open transactions itself. PostgreSQL and SQLite otherwise commit each
// statement on its own, so a COMMIT would have nothing to end. Without a commit statement nothing
// would close a BEGIN, so none is opened; the default dialect gets commits but no BEGIN.
bool TMzSQLExport::UsesTransactions() const {
    return FSQLDialect != TSQLDialect::sdDefault && !FCommitStatement.empty() &&
           (FCommitRecCount > 0 || FCommitAfterScript);
}

// Clearing the flag is what lets the next OpenTransaction write a new BEGIN. The blank line is
// wanted between groups of records, not at the end of the script. Callers must check first that a
// commit statement is set, as this function does not.
void TMzSQLExport::WriteCommit(bool BlankLineAfter) {
    FFile->StrWriteLn(EffectiveCommit());
    if (BlankLineAfter) FFile->SkipLine();
    FInTransaction = false;
}

// The commit that ends a script (or a stopped one).
void TMzSQLExport::FinishScript() {
    // The default dialect writes no BEGIN, so the flag says nothing there and the two settings
    // decide. In the other dialects an open transaction is closed even when CommitAfterScript is
    // off, since rows after the last periodic commit would otherwise be lost.
    if (FSQLDialect == TSQLDialect::sdDefault) {
        if (FCommitAfterScript && !FCommitStatement.empty()) WriteCommit(false);
    } else if (FInTransaction) {
        WriteCommit(false);
    }
}

// The commit is written before the base class handles the stop, so that the records exported so
// far take effect when the script is run. The footer is not written here; only WriteClosing does
// that.
void TMzSQLExport::Abort() {
    FinishScript();
    TMzExport::Abort();
}

// Lists the same fields in the same order as the INSERT head, one per line. The statement ends
// with a fixed semicolon; StatementTerm applies to the INSERT statements only.
void TMzSQLExport::WriteCreateTable() {
    std::string block;
    block += "CREATE TABLE " + SQLTableName(FTableName, FSQLDialect) + "(";
    FFile->StrWriteLn(block);
    block.clear();
    for (TField* f : RunFields()) {
        block += "  " + SQLIdentifier(f->FieldName(), FSQLDialect) + "  " + SQLTypeName(*f, FSQLDialect);
        block += ",\r\n";
    }
    // Cuts the comma, CR and LF after the last column, three characters, because SQL allows no
    // comma before the closing bracket. The test guards against a size below zero when there are
    // no fields.
    if (!block.empty()) block.resize(block.size() - 3);
    // StrWriteLn adds a second line end to this one, which makes the blank line before the first
    // INSERT.
    block += ");\r\n";
    FFile->StrWriteLn(block);
}

// Appends one field to FLine as an SQL literal. A null field gets NullString just as it is set,
// without quotes, and returns before GetExportText is reached, so a handler does not see nulls.
void TMzSQLExport::AppendValue(TField* Field) {
    if (Field->IsNull()) {
        FLine += FNullString;
        return;
    }
    // When the text may be changed, the literal is built in FValue, so that it can be handed over
    // alone; otherwise it goes straight into FLine, which saves a copy. FValue is a member so that
    // its memory is reused, and must be cleared since it still holds the previous value.
    const bool event = ExportTextCanChange();
    std::string& out = event ? FValue : FLine;
    if (event) out.clear();
    switch (Field->DataType()) {
        case TFieldType::ftBoolean: {
            const bool b = Field->AsBoolean();
            switch (FSQLDialect) {
                case TSQLDialect::sdDefault:
                    out += b ? Formats()->BooleanTrue() : Formats()->BooleanFalse();
                    break;
                case TSQLDialect::sdSQLite:
                    // SQLite has no boolean storage type and keeps truth values as the integers 1
                    // and 0, a form that its older releases read too.
                    out.push_back(b ? '1' : '0');
                    break;
                case TSQLDialect::sdPostgreSQL:
                    out += b ? "TRUE" : "FALSE";
                    break;
            }
            break;
        }
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftWord:
        case TFieldType::ftAutoInc:
        case TFieldType::ftLargeint:
            // One 64-bit read covers all the integer types, and the text has no group separators
            // or padding from a display format.
            AppendNumber(out, Field->AsLargeInt());
            break;
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            AppendFloat(out, Field->AsFloat(), FSQLDialect);
            break;
        case TFieldType::ftBCD:
            // Goes through Currency, a scaled integer, and not through a double, so a value such
            // as 0.1 is written without binary rounding.
            AppendCurrency(out, Field->AsCurrency());
            break;
        case TFieldType::ftDate:
            out.push_back('\'');
            AppendIsoDate(out, Field->AsDateTime());
            out.push_back('\'');
            break;
        case TFieldType::ftTime:
            out.push_back('\'');
            AppendIsoTime(out, Field->AsDateTime());
            out.push_back('\'');
            break;
        // Both halves come from one read of the field and share one pair of quotes, for instance
        // '2024-03-05 14:07:09.250'. The separator is a blank, which PostgreSQL and SQLite's date
        // functions both read.
        case TFieldType::ftDateTime: {
            const TDateTime v = Field->AsDateTime();
            out.push_back('\'');
            AppendIsoDate(out, v);
            out.push_back(' ');
            AppendIsoTime(out, v);
            out.push_back('\'');
            break;
        }
        case TFieldType::ftBlob:
        case TFieldType::ftGraphic:
            // The classic script writes BLOB contents as text.
            if (FSQLDialect == TSQLDialect::sdDefault)
                AppendSQLString(out, Field->AsString(), FSQLDialect, Field->FieldName());
            else
                AppendSQLBinary(out, Field->AsString(), FSQLDialect);
            break;
        default:
            // The remaining binary types, such as ftBytes and ftOraBlob, become hex literals in
            // each dialect, the default one included; only ftBlob and ftGraphic above are text
            // there. What is not binary is quoted as a string.
            if (IsBinaryType(Field->DataType()))
                AppendSQLBinary(out, Field->AsString(), FSQLDialect);
            else
                AppendSQLString(out, Field->AsString(), FSQLDialect, Field->FieldName());
            break;
    }
    // GetExportText receives the finished literal with its quotes and escapes, not the bare value.
    // What it leaves in FValue enters the statement unchecked, so a handler that replaces the text
    // must supply valid SQL, including the quotes around a string.
    if (event) {
        GetExportText(Field, FValue);
        FLine += FValue;
    }
}

// Builds the part of the INSERT that is the same for all records once per run. For a table orders
// with the fields id and name it reads INSERT INTO orders, then (id,name), then VALUES and an open
// bracket, which ExportRecord closes.
void TMzSQLExport::PrepareExport() {
    // The object can be run more than once. A flag left set by a run that ended early would keep
    // the next script from writing its BEGIN.
    FInTransaction = false;
    const auto& fields = RunFields();
    FStatementHead = "INSERT INTO " + SQLTableName(FTableName, FSQLDialect) + "\r\n  (";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) FStatementHead.push_back(',');
        FStatementHead += SQLIdentifier(fields[i]->FieldName(), FSQLDialect);
    }
    FStatementHead += ")\r\nVALUES\r\n  (";
}

void TMzSQLExport::OpenOutput() {
    // The default dialect writes in the system's code page, the other two in UTF-8. WritePreamble
    // relies on this when it declares the encoding to PostgreSQL, so the two must be changed
    // together.
    FFile = std::make_unique<TSQLFile>(FileName(), FSQLDialect == TSQLDialect::sdDefault ? SystemCodePage() : CP_UTF8);
}
void TMzSQLExport::CloseOutput() {
    // The file is closed explicitly before the object goes; ReleaseOutput drops it without this
    // step.
    FFile->Close();
    FFile.reset();
}
void TMzSQLExport::ReleaseOutput() noexcept { FFile.reset(); }

// May be called before any statement: it does nothing when a transaction is open or the settings
// need none. Calling it as late as possible means that no BEGIN is left without a statement after
// it, for instance when the last record has just been committed.
void TMzSQLExport::OpenTransaction() {
    if (!UsesTransactions() || FInTransaction) return;
    FFile->StrWriteLn("BEGIN;");
    FFile->SkipLine();
    FInTransaction = true;
}

void TMzSQLExport::WritePreamble() {
    // The script's bytes are UTF-8; psql must not read them in another client encoding.
    if (FSQLDialect == TSQLDialect::sdPostgreSQL) FFile->StrWriteLn("SET client_encoding = 'UTF8';");
    // Header lines are copied as they are, without quoting or a terminator, so they may hold SQL
    // or comments. They stand before the first BEGIN and thus outside the transactions that the
    // exporter opens.
    for (const auto& line : *Header()) FFile->StrWriteLn(line);
    // With no table name there is nothing to create, and the option is passed over. The new table
    // shares its transaction with the first records, so a commit every 100 records makes the table
    // and these 100 take effect together.
    if (FCreateTableStatement && !FTableName.empty()) {
        OpenTransaction();
        WriteCreateTable();
    }
}

// Writes one complete INSERT. OpenTransaction is called for each record because a periodic commit
// may have closed the transaction after the previous one. Copying the head into FLine also
// discards the previous record while keeping the buffer's memory.
void TMzSQLExport::ExportRecord(std::size_t) {
    OpenTransaction();
    FLine = FStatementHead;
    // The values are the format's own (coOwn): read from the fields directly.
    const auto& fields = RunFields();
    // The order must match the column list in FStatementHead; both loops walk RunFields from the
    // start, which keeps value and column together.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) FLine.push_back(',');
        AppendValue(fields[i]);
    }
    FLine.push_back(')');
    // The terminator is added as a single character before the line ends. The text already holds
    // its own line end and a blank line, so it is written with StrWrite and not StrWriteLn.
    FLine.push_back(FStatementTerm);
    FLine += "\r\n\r\n";
    FFile->StrWrite(FLine);
}

// With a CommitRecCount of 100 and 250 records, commits follow records 100 and 200. For PostgreSQL
// and SQLite the next record then opens a new transaction, and FinishScript commits the last 50.
// The test for a positive count comes first because it also protects the remainder from a division
// by zero.
void TMzSQLExport::AfterRowEvent(std::size_t, int RecNo) {
    if (FCommitRecCount > 0 && RecNo % FCommitRecCount == 0 && !FCommitStatement.empty()) WriteCommit(true);
}

// The commit precedes the footer, so footer lines run outside the exporter's last transaction.
// Like the header they are copied as they are.
void TMzSQLExport::WriteClosing() {
    FinishScript();
    for (const auto& line : *Footer()) FFile->StrWriteLn(line);
}

bool TMzSQLExport::Execute() { return RunExport(); }

// The table is built on the first call and then shared by all instances, so it may describe only
// the class and not the state of one object. The returned reference stays valid until the program
// ends.
const TPropertyTable& TMzSQLExport::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        using S = TMzSQLExport;
        // Each entry ties a property name to its getter and setter, so values set through the
        // table pass through the same setters as those set in code. The last argument of the
        // numeric, boolean, character and enumeration entries is the default value.
        TPropertyBuilder<S>(t)
            .String("TableName", &S::TableName, &S::SetTableName)
            .Integer("CommitRecCount", &S::CommitRecCount, &S::SetCommitRecCount, 0)
            .Boolean("CommitAfterScript", &S::CommitAfterScript, &S::SetCommitAfterScript, false)
            .String("CommitStatement", &S::CommitStatement, &S::SetCommitStatement)
            .Boolean("CreateTableStatement", &S::CreateTableStatement, &S::SetCreateTableStatement, false)
            .String("NullString", &S::NullString, &S::SetNullString)
            .Char("StatementTerm", &S::StatementTerm, &S::SetStatementTerm, ';')
            .Enum("SQLDialect", &S::SQLDialect, &S::SetSQLDialect, TSQLDialect::sdDefault);
        // These properties are picked by name from those shared between exporters. The names are
        // plain strings, so the compiler does not notice a misspelt one.
        AddSharedProperties(t, {"FileName", "Dataset", "ShowFile", "Header", "Footer", "OnRecordExported",
                                "OnBeginExport", "OnEndExport", "OnStopExport", "OnGetExportText"});
        return t;
    }();
    return table;
}

namespace {

// Nothing here refers to this object by name: it is there for its constructor, which runs during
// static initialisation. Code that runs in that phase in other source files must not count on it
// having been constructed already.
const TExportKindRegistration RegisterSql{ExportKindOf<TMzSQLExport>({
    .Name = "sql",
    .Description = "SQL script (CREATE TABLE and INSERT statements)",
    .Extension = ".sql",
    .ClassName = "TMzSQLExport",
    .AllowedExport = 11,
    .ItemText = "SQL",
    .Filter = "SQL files (*.sql)|*.sql",
    .Documentation = "docs/sql.md",
})};

}  // namespace

}  // namespace mz
