// The SQLite data set: a read-only connection, one prepared statement stepped record by
// record, and values read from sqlite's column buffers only when a field asks for them.
#include "mzexport/data/sqlitedataset.h"

#include "mzexport/data/valuetext.h"
#include "mzexport/platform/components/strings.h"
#include "mzexport/platform/formatting/strutils.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <functional>

namespace mz {

namespace {

using namespace valuetext;
using Kind = TFieldValue::Kind;

// How a column's value is read from sqlite.
enum class ReadAs { Text, Blob, Integer, Float, Decimal, Boolean, DateTime };

// One result column's mapping. DoOpen fills one per column; Type is what the field is created
// with, while Read picks the conversion branch in Impl::Read. The two are separate because several
// types share a conversion: MONEY becomes ftCurrency but is read as Float, and CLOB becomes ftMemo
// but is read as Text.
struct Column {
    std::string Name;
    TFieldType Type = TFieldType::ftString;
    ReadAs Read = ReadAs::Text;
    int DeclaredSize = 0;  // n of CHAR(n) / VARCHAR(n)
    // Set just for ftBCD columns; zero for the other types.
    int Precision = 0, Scale = 0;
    bool Untyped = false;  // type taken from the first non-null value
};

// Changes ASCII letters alone and does not consult the locale, so bytes of multi-byte UTF-8
// characters pass through unchanged.
std::string Upper(std::string_view S) {
    std::string r(S);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// Returns a view into the caller's characters, so the result must not outlive them. The casts to
// unsigned char matter: where char is signed, UTF-8 bytes from 0x80 up would be negative, compare
// as <= ' ' and be trimmed away.
std::string_view TrimView(std::string_view S) {
    while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ') S.remove_prefix(1);
    while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.remove_suffix(1);
    return S;
}

// ---- declared types ---------------------------------------------------------------------------

// Fills Type, Read, sizes from a declared type; an empty or absent declaration and names
// of NUMERIC affinity leave the column untyped.
void MapDeclaredType(const char* Decl, Column& C) {
    // Type and Read are set together so that a branch cannot change one and leave the other at its
    // default.
    auto set = [&C](TFieldType T, ReadAs R) {
        C.Type = T;
        C.Read = R;
    };
    // A null declaration, which sqlite gives for expressions, becomes an empty string here and
    // ends up as untyped.
    std::string decl = Upper(TrimView(Decl ? Decl : ""));
    // The name with runs of blanks made single, and the numbers in parentheses.
    std::string base;
    std::vector<int> args;
    const std::size_t paren = decl.find('(');
    // Without a parenthesis paren is npos and substr takes the whole declaration. "double
    // precision" gives the base "DOUBLE PRECISION"; "VARCHAR (20)" gives "VARCHAR" once the blank
    // left before the parenthesis is popped.
    for (char c : std::string_view(decl).substr(0, paren)) {
        if (static_cast<unsigned char>(c) <= ' ') {
            if (!base.empty() && base.back() != ' ') base += ' ';
        } else {
            base += c;
        }
    }
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (paren != std::string::npos) {
        // Reads the numbers up to the first ')' or, if there is none, up to the end; whatever
        // follows the parenthesis is ignored. "DECIMAL(10, 2)" gives args {10, 2} and "VARCHAR()"
        // gives none.
        std::string_view rest = std::string_view(decl).substr(paren + 1);
        rest = rest.substr(0, rest.find(')'));
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            std::string_view part = TrimView(rest.substr(0, comma));
            int n = 0;
            auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
            // The number must fill the whole part. Anything else, such as "MAX", an empty part or
            // a number too large for int, is stored as -1 so that later arguments keep their
            // position and the checks below treat it as not given.
            if (ec == std::errc() && p == part.data() + part.size())
                args.push_back(n);
            else
                args.push_back(-1);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }

    // The order of the tests matters. Exact names come first, since a search for "INT" would also
    // catch SMALLINT and lose its narrower type. The substring tests after them decide by the
    // first match, so "UNSIGNED BIG INT" becomes ftLargeint.
    if (base.empty()) {
        C.Untyped = true;
    } else if (base == "INTEGER" || base == "INT") {
        set(TFieldType::ftInteger, ReadAs::Integer);
    } else if (base == "SMALLINT" || base == "TINYINT") {
        set(TFieldType::ftSmallint, ReadAs::Integer);
    } else if (base == "BIGINT" || base == "INT8") {
        set(TFieldType::ftLargeint, ReadAs::Integer);
    } else if (base == "REAL" || base == "DOUBLE" || base == "DOUBLE PRECISION" || base == "FLOAT") {
        set(TFieldType::ftFloat, ReadAs::Float);
    } else if (base == "NUMERIC" || base == "DECIMAL") {
        // Exact decimals need an explicit scale of 0 to 4, because ParseDecimal keeps four
        // decimals. DECIMAL(10,2) becomes ftBCD with Precision 10 and Scale 2; DECIMAL(10) has one
        // argument and NUMERIC(12,6) too large a scale, so both become ftFloat.
        if (args.size() == 2 && args[1] >= 0 && args[1] <= 4) {
            set(TFieldType::ftBCD, ReadAs::Decimal);
            C.Precision = args[0] > 0 ? args[0] : 18;
            C.Scale = args[1];
        } else {
            set(TFieldType::ftFloat, ReadAs::Float);
        }
    } else if (base == "MONEY") {
        set(TFieldType::ftCurrency, ReadAs::Float);
    } else if (base == "BOOLEAN" || base == "BOOL") {
        set(TFieldType::ftBoolean, ReadAs::Boolean);
    } else if (base == "DATE") {
        set(TFieldType::ftDate, ReadAs::DateTime);
    } else if (base == "TIME") {
        set(TFieldType::ftTime, ReadAs::DateTime);
    } else if (base == "DATETIME" || base == "TIMESTAMP") {
        set(TFieldType::ftDateTime, ReadAs::DateTime);
    } else if (base == "CHAR" || base == "VARCHAR" || base == "NCHAR" || base == "NVARCHAR" || base == "CHARACTER" ||
               base == "CHARACTER VARYING" || base == "VARYING CHARACTER" || base == "NATIVE CHARACTER" ||
               base == "TEXT" || base == "STRING") {
        set(TFieldType::ftString, ReadAs::Text);
        // A minimum for the field's size and not a limit: sqlite does not enforce the length, so
        // ComputeSizes still measures the values and takes the larger number.
        if (!args.empty() && args[0] > 0) C.DeclaredSize = args[0];
    } else if (base == "CLOB") {
        set(TFieldType::ftMemo, ReadAs::Text);
    } else if (base == "BLOB") {
        set(TFieldType::ftBlob, ReadAs::Blob);
    } else if (base.find("INT") != std::string::npos) {
        // SQLite's affinity rules, in their order.
        set(TFieldType::ftLargeint, ReadAs::Integer);
    } else if (base.find("CHAR") != std::string::npos || base.find("CLOB") != std::string::npos ||
               base.find("TEXT") != std::string::npos) {
        set(TFieldType::ftString, ReadAs::Text);
        if (!args.empty() && args[0] > 0) C.DeclaredSize = args[0];
    } else if (base.find("BLOB") != std::string::npos) {
        set(TFieldType::ftBlob, ReadAs::Blob);
    } else if (base.find("REAL") != std::string::npos || base.find("FLOA") != std::string::npos ||
               base.find("DOUB") != std::string::npos) {
        set(TFieldType::ftFloat, ReadAs::Float);
    } else {
        // Type and Read keep their defaults for now; DoOpen looks for a value in the records and
        // calls MapStorageClass.
        C.Untyped = true;
    }
}

// Gives an untyped column its type from one value's storage class. The later records need not
// match it: if the first value is the integer 5, a later text 'abc' in that column makes Read
// raise EConvertError. Integers map to ftLargeint because sqlite's integers hold up to 64 bits.
void MapStorageClass(int StorageClass, Column& C) {
    switch (StorageClass) {
        case SQLITE_INTEGER:
            C.Type = TFieldType::ftLargeint, C.Read = ReadAs::Integer;
            break;
        case SQLITE_FLOAT:
            C.Type = TFieldType::ftFloat, C.Read = ReadAs::Float;
            break;
        case SQLITE_BLOB:
            C.Type = TFieldType::ftBlob, C.Read = ReadAs::Blob;
            break;
        default:
            C.Type = TFieldType::ftString, C.Read = ReadAs::Text;
            break;
    }
}

// ---- exact decimals -----------------------------------------------------------------------------

enum class DecimalResult { Ok, NotANumber, TooManyDecimals, OutOfRange };

// Parses decimal text ("-12.5", "1e3", "0.00010") into ten-thousandths without rounding.
DecimalResult ParseDecimal(std::string_view S, std::int64_t& Raw) {
    S = TrimView(S);
    bool negative = false;
    if (!S.empty() && (S.front() == '+' || S.front() == '-')) {
        negative = S.front() == '-';
        S.remove_prefix(1);
    }
    // Collects the digits without the point and remembers in intDigits how many stood before it.
    // The value is then the digits with a point at intDigits plus the exponent, so no
    // floating-point arithmetic is involved. "-12.5" gives digits "125" and intDigits 2.
    std::string digits;
    int intDigits = 0;
    bool point = false;
    std::size_t i = 0;
    for (; i < S.size(); ++i) {
        const char c = S[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            if (!point) ++intDigits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // Rejects empty text, a lone sign and a lone point. ".5" and "5." both pass, since one digit
    // on either side is enough.
    if (digits.empty()) return DecimalResult::NotANumber;
    long exponent = 0;
    if (i < S.size() && (S[i] == 'e' || S[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < S.size() && (S[i] == '+' || S[i] == '-')) expNegative = S[i++] == '-';
        // An exponent mark needs something after it: "1e" and "1e+" are not numbers.
        if (i == S.size()) return DecimalResult::NotANumber;
        // The exponent stops growing once it reaches 100000, so it stays below 1000000 and cannot
        // overflow however many digits the text has; the remaining digits are still consumed.
        for (; i < S.size() && S[i] >= '0' && S[i] <= '9'; ++i)
            if (exponent < 100000) exponent = exponent * 10 + (S[i] - '0');
        if (expNegative) exponent = -exponent;
    }
    if (i != S.size()) return DecimalResult::NotANumber;
    // Zero is settled first, because the code below needs a non-zero digit to start from and
    // because "0e99999" is zero whatever its exponent.
    if (digits.find_first_not_of('0') == std::string::npos) {
        Raw = 0;
        return DecimalResult::Ok;
    }
    // Position of the decimal point within digits after applying the exponent.
    const long pointAt = intDigits + exponent;
    // Positions outside the digits count as zeros, which supplies the places an exponent or a
    // short fraction leaves open. For "1e3" pointAt is 4, and positions 0 to 7 read 10000000, that
    // is 1000 in ten-thousandths.
    auto digitAt = [&](long k) -> int {  // k-th digit, zeros outside
        return k >= 0 && k < static_cast<long>(digits.size()) ? digits[static_cast<std::size_t>(k)] - '0' : 0;
    };
    // Looks for a non-zero digit beyond the fourth decimal. "1.23456" has pointAt 1, so position 5
    // holds the 6 and the text is refused; "0.00010" has a 0 there and gives Raw 1. max keeps the
    // start at 0 for strongly negative exponents.
    for (long k = std::max(pointAt + 4, 0L); k < static_cast<long>(digits.size()); ++k)
        if (digitAt(k) != 0) return DecimalResult::TooManyDecimals;
    // Integer part plus four decimals, at most 19 significant digits (below 2^64).
    const long first = static_cast<long>(digits.find_first_not_of('0'));
    // Counts from the first non-zero digit, so leading zeros do not use up the range. "1e15" needs
    // 16 integer digits plus 4 decimals, 20 in all, and is refused before the loop could overflow
    // value.
    if (pointAt + 4 - first > 19) return DecimalResult::OutOfRange;
    std::uint64_t value = 0;
    for (long k = std::min(first, pointAt + 4); k < pointAt + 4; ++k)
        value = value * 10 + static_cast<unsigned>(digitAt(k));
    // Nineteen digits fit the unsigned type but may still exceed int64. The magnitude is checked
    // before the sign is applied, so neither the cast nor the negation can overflow.
    if (value > static_cast<std::uint64_t>(INT64_MAX)) return DecimalResult::OutOfRange;
    Raw = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    return DecimalResult::Ok;
}

// ---- dates ----------------------------------------------------------------------------------------

constexpr double JulianDayOfZero = 2415018.5;  // 1899-12-30 00:00

// A continuous day count (fractions always forward in time) in the framework's encoding.
TDateTime FromContinuous(double Days) {
    // floor rounds towards minus infinity, so the fraction lies in 0 to 1 for days before the zero
    // date too: -1.25 becomes day -2 and fraction 0.75, which is 18:00 on 1899-12-28. Truncation
    // would give day -1 and a negative fraction.
    const double whole = std::floor(Days);
    return Compose(static_cast<std::int64_t>(whole), Days - whole);
}

// "HH:MM[:SS[.fff]]" as a fraction of a day.
bool ParseTime(std::string_view& S, double& Fraction) {
    // Consumes what it parses from the front of S; the caller has to check what is left. On false
    // S may be partly consumed and Fraction is not set. "06:00" gives 21600 / 86400 = 0.25.
    int h = 0, m = 0, sec = 0;
    if (!Digits(S, 2, h) || !Char(S, ':') || !Digits(S, 2, m)) return false;
    double seconds = 0;
    if (Char(S, ':')) {
        if (!Digits(S, 2, sec)) return false;
        seconds = sec;
        if (Char(S, '.') && !FractionDigits(S, seconds)) return false;
    }
    // Digits checks no clock range, so it is done here. 24:00 and a leap second written as :60 are
    // refused.
    if (h > 23 || m > 59 || sec > 59) return false;
    Fraction = (h * 3600.0 + m * 60.0 + seconds) / 86400.0;
    return true;
}

// Accepts a time alone, a date alone, or both joined by a blank or 'T', with surrounding blanks
// trimmed. A final 'Z' is optional and does not shift the value; another offset such as "+02:00"
// is left over after the time and makes the text invalid.
bool ParseIsoDateTime(std::string_view S, TDateTime& Value) {
    S = TrimView(S);
    double time = 0;
    // A colon in the third position marks a time without a date. Its value is the bare fraction of
    // a day, which puts it on day 0 of the encoding.
    if (S.size() >= 3 && S[2] == ':') {  // time only
        if (!ParseTime(S, time)) return false;
        Char(S, 'Z');
        if (!S.empty()) return false;
        Value = time;
        return true;
    }
    std::int64_t days = 0;
    if (!DateDigits(S, days)) return false;
    if (!S.empty() && (S.front() == ' ' || S.front() == 'T')) {
        S.remove_prefix(1);
        if (!ParseTime(S, time)) return false;
    }
    Char(S, 'Z');
    if (!S.empty()) return false;
    Value = Compose(days, time);
    return true;
}

// Integer division rounds towards zero, so seconds before 1970 leave a negative rest, which is
// moved to the day before. -1 gives days 0 and rest -1, corrected to days -1 and rest 86399:
// 23:59:59 on 1969-12-31.
TDateTime FromUnixSeconds(std::int64_t Seconds) {
    std::int64_t days = Seconds / 86400, rest = Seconds % 86400;
    if (rest < 0) rest += 86400, --days;
    return Compose(days + UnixEpochDays, static_cast<double>(rest) / 86400.0);
}

// ---- quoting and statements -------------------------------------------------------------------------

struct Statement {
    // Owned by this struct and finalized on every way out, exceptions included. Copying is
    // disabled because two owners would finalize the same statement twice; finalizing null does
    // nothing.
    sqlite3_stmt* S = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(S); }
};

}  // namespace

// Doubling the inner quotes keeps the name one identifier: a"b becomes "a""b". A dot is not
// special either, so "main.t" names a table with a dot in its name and not table t of schema main.
std::string TSQLiteDataSet::QuoteIdentifier(const std::string& Name) {
    std::string r = "\"";
    for (char c : Name) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + '"';
}

// ---- the open source ------------------------------------------------------------------------------------

struct TSQLiteDataSet::Impl {
    sqlite3* Db = nullptr;
    // The data set's cursor. DoFirst and DoNext are what move it; sizes, counts and type detection
    // use statements of their own and so do not disturb the current record.
    sqlite3_stmt* Stmt = nullptr;
    std::string FileName;
    std::string Query;  // the statement's text without a closing semicolon
    std::vector<Column> Columns;
    // Storage class of each column in the current record, 0 while not read yet. sqlite's
    // column type is undefined once a value has been converted (integer read as text), so
    // it is taken once per record.
    mutable std::vector<int> RowTypes;
    // Taken once by RecordCount and then kept, like Sizes, until the data set is closed; going
    // back to the first record does not renew either.
    std::int64_t Count = -1;
    bool SizesKnown = false;
    std::vector<int> Sizes;  // per column, valid when SizesKnown
    TDataSet* Owner = nullptr;

    // The statement goes before its connection. Both calls accept null, so this also cleans up
    // after a DoOpen that failed halfway.
    ~Impl() {
        sqlite3_finalize(Stmt);
        sqlite3_close_v2(Db);
    }

    // The message text is copied into the exception before unwinding finalizes statements or
    // closes the connection, either of which could change or free what sqlite3_errmsg points to.
    [[noreturn]] void Fail(const std::string& What) const { throw EDatabaseError(What + ": " + sqlite3_errmsg(Db)); }

    // St must be empty when passed in; a statement it already held would be overwritten without
    // being finalized.
    void Prepare(const std::string& Sql, Statement& St, const std::string& What) const {
        if (sqlite3_prepare_v2(Db, Sql.c_str(), static_cast<int>(Sql.size()), &St.S, nullptr) != SQLITE_OK) Fail(What);
    }

    // The query under positional names c0, c1 ... so that expressions and duplicate
    // names can be addressed. The query goes on lines of its own: a closing line comment
    // would otherwise swallow the parenthesis.
    std::string Positional() const {
        // Needs Columns to be filled. For two columns it gives "WITH q(c0,c1) AS (", the query and
        // ")", after which the caller adds a SELECT from q.
        std::string r = "WITH q(";
        for (std::size_t i = 0; i < Columns.size(); ++i) r += (i ? ",c" : "c") + std::to_string(i);
        return r + ") AS (\n" + Query + "\n) ";
    }

    // Steps a second copy of the query over every record until Visit returns false; used
    // where the query cannot be wrapped (a PRAGMA, for instance).
    void Scan(const std::function<bool(sqlite3_stmt*)>& Visit) const {
        Statement st;
        Prepare(Query, st, "cannot read '" + FileName + "'");
        int rc;
        // What Visit reads from the statement is valid during that call only, as the next step
        // replaces the row.
        while ((rc = sqlite3_step(st.S)) == SQLITE_ROW)
            if (!Visit(st.S)) return;
        if (rc != SQLITE_DONE) Fail("cannot read '" + FileName + "'");
    }

    int Storage(int I) const {
        // 0 can mark "not read yet" because sqlite's type codes start at 1 and NULL has a code of
        // its own. Read and GetFieldIsNull both come through here, so they agree whichever is
        // called first.
        int& t = RowTypes[static_cast<std::size_t>(I)];
        if (t == 0) t = sqlite3_column_type(Stmt, I);
        return t;
    }

    bool Step() {
        // Must come before the step: types left from the previous record would make Read choose
        // the wrong branch for the new one.
        std::fill(RowTypes.begin(), RowTypes.end(), 0);
        const int rc = sqlite3_step(Stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fail("cannot read '" + FileName + "'");
    }

    void ComputeSizes();
    [[noreturn]] void ValueError(int I, const std::string& What) const;
    TFieldValue Read(int I) const;
};

// Measures the ftString columns in one pass; other columns, memos included, keep size 0. Runs when
// a field's size is asked for the first time, since it may have to read every record.
void TSQLiteDataSet::Impl::ComputeSizes() {
    std::vector<int> longest(Columns.size(), 0);
    std::vector<std::size_t> text;
    for (std::size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i].Read == ReadAs::Text && Columns[i].Type == TFieldType::ftString) text.push_back(i);
    if (!text.empty()) {
        std::string sql = Positional() + "SELECT ";
        for (std::size_t k = 0; k < text.size(); ++k)
            sql += (k ? ", max(length(c" : "max(length(c") + std::to_string(text[k]) + "))";
        sql += " FROM q";
        Statement st;
        if (sqlite3_prepare_v2(Db, sql.c_str(), static_cast<int>(sql.size()), &st.S, nullptr) == SQLITE_OK) {
            const int rc = sqlite3_step(st.S);
            // An aggregate without GROUP BY returns exactly one row, even for an empty source, so
            // any other result is an error. For a column without values max is NULL, which
            // sqlite3_column_int returns as 0.
            if (rc != SQLITE_ROW) Fail("cannot measure the columns of '" + FileName + "'");
            for (std::size_t k = 0; k < text.size(); ++k)
                longest[text[k]] = sqlite3_column_int(st.S, static_cast<int>(k));
        } else {
            // Taken when the query cannot stand inside WITH. The lengths are counted here in
            // characters instead, to match what length() gives for text.
            Scan([&](sqlite3_stmt* s) {
                for (std::size_t i : text) {
                    const int col = static_cast<int>(i);
                    // The type is asked before the text, because converting the value leaves its
                    // column type undefined.
                    if (sqlite3_column_type(s, col) == SQLITE_NULL) continue;
                    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
                    const int n = static_cast<int>(
                        Utf8Length(std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(s, col)))));
                    if (n > longest[i]) longest[i] = n;
                }
                return true;
            });
        }
    }
    Sizes.assign(Columns.size(), 0);
    // VARCHAR(10) with a longest value of 14 characters gets 14, with a longest of 3 it gets 10,
    // and a column without a length or values gets 1.
    for (std::size_t i : text) Sizes[i] = std::max({longest[i], Columns[i].DeclaredSize, 1});
    // Set last, so that if a query above throws, the next request for a size measures again.
    SizesKnown = true;
}

// Takes the name from the owner's field and not from Column::Name, so the message shows the name
// the field goes by. It never returns, which is why the branches of Read can end with it and do
// not fall into the next case.
void TSQLiteDataSet::Impl::ValueError(int I, const std::string& What) const {
    throw EConvertError(What + " for field '" + Owner->Fields(I)->FieldName() + "'");
}

TFieldValue TSQLiteDataSet::Impl::Read(int I) const {
    TFieldValue v;
    const int storage = Storage(I);
    if (storage == SQLITE_NULL) return v;
    const Column& c = Columns[static_cast<std::size_t>(I)];
    // The view points into sqlite's own buffer and holds until the next step or reset, or another
    // conversion of the same column. sqlite3_column_bytes has to follow sqlite3_column_text: only
    // then does it give the length of the converted UTF-8 text.
    auto text = [&]() {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, I));
        if (!p) throw EDatabaseError("out of memory reading field '" + c.Name + "'");
        return std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(Stmt, I)));
    };
    auto quoted = [&]() { return Prefixed("'", text()) + "'"; };
    // May turn a number into text inside sqlite, after which its column type is undefined. The
    // tests here therefore use the storage variable and do not ask sqlite again.
    auto numberText = [&]() {  // the value as sqlite renders it, for messages
        return storage == SQLITE_BLOB ? std::string("a BLOB") : storage == SQLITE_TEXT ? quoted() : std::string(text());
    };
    switch (c.Read) {
        case ReadAs::Text:
            v.Type = Kind::Text;
            v.Text = text();
            return v;
        case ReadAs::Blob: {
            v.Type = Kind::Text;
            // sqlite returns a null pointer for a blob of length zero, so the length is forced to
            // 0 along with it. That value is empty, not NULL: NULL has already returned above.
            const void* p = sqlite3_column_blob(Stmt, I);
            v.Text = std::string_view(static_cast<const char*>(p),
                                      p ? static_cast<std::size_t>(sqlite3_column_bytes(Stmt, I)) : 0);
            return v;
        }
        case ReadAs::Integer:
            if (storage == SQLITE_INTEGER) {
                v.Type = Kind::Integer;
                v.Int = sqlite3_column_int64(Stmt, I);
                return v;
            }
            if (storage == SQLITE_TEXT) {
                std::string_view t = TrimView(text());
                std::int64_t n = 0;
                // from_chars does not accept a leading plus sign, so it is removed first.
                if (!t.empty() && t.front() == '+') t.remove_prefix(1);
                auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
                // The whole text must be the number: "12abc" stops early and a value beyond 64
                // bits sets ec, and both end in the error below.
                if (ec == std::errc() && p == t.data() + t.size() && !t.empty()) {
                    v.Type = Kind::Integer;
                    v.Int = n;
                    return v;
                }
            }
            ValueError(I, numberText() + " is not a valid integer value");
        case ReadAs::Float:
            if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) {
                v.Type = Kind::Float;
                v.Float = sqlite3_column_double(Stmt, I);
                return v;
            }
            if (storage == SQLITE_TEXT) {
                std::string_view t = TrimView(text());
                if (!t.empty() && t.front() == '+') t.remove_prefix(1);
                double d = 0;
                auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
                if (ec == std::errc() && p == t.data() + t.size() && !t.empty()) {
                    v.Type = Kind::Float;
                    v.Float = d;
                    return v;
                }
            }
            ValueError(I, numberText() + " is not a valid floating-point value");
        case ReadAs::Decimal: {
            std::int64_t raw = 0;
            // Stays NotANumber for a BLOB, which no branch below parses.
            DecimalResult r = DecimalResult::NotANumber;
            std::string shown;
            if (storage == SQLITE_INTEGER) {
                const std::int64_t n = sqlite3_column_int64(Stmt, I);
                shown = std::to_string(n);
                r = ParseDecimal(shown, raw);
            } else if (storage == SQLITE_FLOAT) {
                // The shortest text that reads back as the same double: 12.34 stays 12.34.
                char buf[64];
                const double d = sqlite3_column_double(Stmt, I);
                auto res = std::to_chars(buf, buf + sizeof buf, d);
                shown.assign(buf, res.ptr);
                // Infinity has no digits to parse and is reported as out of range. A double with
                // rounding noise is not rounded to fit: 0.1 + 0.2 prints as 0.30000000000000004
                // and is refused for its decimals.
                r = std::isfinite(d) ? ParseDecimal(shown, raw) : DecimalResult::OutOfRange;
            } else if (storage == SQLITE_TEXT) {
                shown = quoted();
                r = ParseDecimal(text(), raw);
            } else {
                shown = "a BLOB";
            }
            switch (r) {
                case DecimalResult::Ok:
                    v.Type = Kind::Currency;
                    v.Curr = Currency::FromRaw(raw);
                    return v;
                case DecimalResult::TooManyDecimals:
                    ValueError(I, shown + " has more than four decimals and is not a valid value");
                case DecimalResult::OutOfRange:
                    ValueError(I, shown + " is out of range");
                case DecimalResult::NotANumber:
                    break;
            }
            ValueError(I, shown + " is not a valid decimal value");
        }
        case ReadAs::Boolean:
            v.Type = Kind::Boolean;
            if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
                const double d = sqlite3_column_double(Stmt, I);
                // Other numbers are errors and are not taken as true, so 2 or 0.5 raises
                // EConvertError.
                if (d == 0 || d == 1) {
                    v.Bool = d == 1;
                    return v;
                }
            } else if (storage == SQLITE_TEXT) {
                const std::string t = Upper(TrimView(text()));
                if (t == "TRUE" || t == "T" || t == "1") {
                    v.Bool = true;
                    return v;
                }
                if (t == "FALSE" || t == "F" || t == "0") {
                    v.Bool = false;
                    return v;
                }
            }
            ValueError(I, numberText() + " is not a valid Boolean value");
        case ReadAs::DateTime: {
            // Years 1 to 9999, the framework's calendar.
            constexpr double MinDate = -693594, MaxDate = 2958466;
            bool ok = false;
            v.Type = Kind::DateTime;
            if (storage == SQLITE_TEXT) {
                ok = ParseIsoDateTime(text(), v.Float);
            } else if (storage == SQLITE_FLOAT) {
                // A REAL is taken as a Julian day number, which starts at noon; the .5 in the
                // constant moves it to midnight. 2440587.5 minus 2415018.5 is 25569, which is
                // 1970-01-01 00:00.
                const double days = sqlite3_column_double(Stmt, I) - JulianDayOfZero;
                ok = days > MinDate && days < MaxDate;
                if (ok) v.Float = FromContinuous(days);
            } else if (storage == SQLITE_INTEGER) {
                const std::int64_t s = sqlite3_column_int64(Stmt, I);
                // An INTEGER is taken as seconds since 1970. The limits are converted to seconds,
                // not the value to days, so the check needs no arithmetic on a value that may be
                // anywhere in the 64-bit range.
                ok = s > static_cast<std::int64_t>(MinDate - UnixEpochDays) * 86400 &&
                     s < static_cast<std::int64_t>(MaxDate - UnixEpochDays) * 86400;
                if (ok) v.Float = FromUnixSeconds(s);
            }
            if (ok) return v;
            ValueError(I, numberText() + " is not a valid date-time value");
        }
    }
    return v;
}

// ---- TSQLiteDataSet ---------------------------------------------------------------------------------------

namespace {

// The name sqlite is given for the database file Name. sqlite takes a name that begins
// with "file:" for a URI (whose parameters may name another file, a VFS or options) and
// ":memory:" for a new empty database; "./" in front keeps either the file it names.
std::string FileNameForSqlite(const std::string& Name) {
    if (Name.starts_with("file:") || Name == ":memory:") return "./" + Name;
    return Name;
}

}  // namespace

TSQLiteDataSet::TSQLiteDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

// Closes here because a virtual call made from the base destructor would no longer reach this
// class's DoClose. Exceptions are swallowed, since one leaving a destructor would end the program.
TSQLiteDataSet::~TSQLiteDataSet() {
    try {
        Close();
    } catch (...) {}
}

void TSQLiteDataSet::DoOpen() {
    if (FDatabaseName.empty()) throw EDatabaseError("No database file name given");
    if (FTableName.empty() && FSQL.empty())
        throw EDatabaseError("No table name or SQL query given for database '" + FDatabaseName + "'");
    if (!FTableName.empty() && !FSQL.empty())
        throw EDatabaseError("Both a table name and an SQL query are given; set only one");

    // Everything is built in this local object and handed to FImpl at the very end, so any
    // exception on the way closes the statement and the connection.
    auto impl = std::make_unique<Impl>();
    impl->Owner = this;
    impl->FileName = FDatabaseName;
    const std::string cannotOpen = "cannot open database '" + FDatabaseName + "'";
    // One data set is used from one thread: no mutex around every column access.
    if (sqlite3_open_v2(FileNameForSqlite(FDatabaseName).c_str(), &impl->Db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // sqlite usually returns a handle even when opening fails. It carries the error message
        // and still has to be closed, which ~Impl does.
        const std::string msg = impl->Db ? sqlite3_errmsg(impl->Db) : "out of memory";
        throw EDatabaseError(cannotOpen + ": " + msg);
    }
    // sqlite reads the file only when it needs to; reading the schema now turns a file that
    // is not a database into an error here rather than at some later query.
    if (sqlite3_exec(impl->Db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK)
        impl->Fail(cannotOpen);

    const std::string sql = !FTableName.empty() ? "SELECT * FROM " + QuoteIdentifier(FTableName) : FSQL;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(impl->Db, sql.c_str(), static_cast<int>(sql.size()), &impl->Stmt, &tail) != SQLITE_OK)
        throw EDatabaseError(sqlite3_errmsg(impl->Db));
    // Text of nothing but blanks or comments compiles without error to a null statement.
    if (!impl->Stmt) throw EDatabaseError("The SQL query is empty");
    {
        Statement more;
        // Compiles what follows the first statement. A closing semicolon, blanks or comments give
        // no statement and pass; "SELECT 1; SELECT 2" gives a second one, and text that does not
        // compile is refused with the same message.
        const int rc = sqlite3_prepare_v2(impl->Db, tail, -1, &more.S, nullptr);
        if (rc != SQLITE_OK || more.S) throw EDatabaseError("The SQL text holds more than one statement");
    }
    if (sqlite3_column_count(impl->Stmt) == 0) throw EDatabaseError("The SQL statement returns no records");
    if (!sqlite3_stmt_readonly(impl->Stmt)) throw EDatabaseError("The SQL statement would change the database");

    // sqlite3_sql gives the text of the first statement alone, without the tail. Its semicolon has
    // to go because Positional and RecordCount put the text in parentheses.
    impl->Query = sqlite3_sql(impl->Stmt);
    while (!impl->Query.empty() && (impl->Query.back() == ';' || static_cast<unsigned char>(impl->Query.back()) <= ' '))
        impl->Query.pop_back();

    const int n = sqlite3_column_count(impl->Stmt);
    impl->Columns.resize(static_cast<std::size_t>(n));
    impl->RowTypes.assign(static_cast<std::size_t>(n), 0);
    bool anyUntyped = false;
    for (int i = 0; i < n; ++i) {
        Column& c = impl->Columns[static_cast<std::size_t>(i)];
        c.Name = sqlite3_column_name(impl->Stmt, i);
        MapDeclaredType(sqlite3_column_decltype(impl->Stmt, i), c);
        anyUntyped = anyUntyped || c.Untyped;

        // A rowid, or an INTEGER PRIMARY KEY of a rowid table (its alias), is an AutoInc.
        const char* schema = sqlite3_column_database_name(impl->Stmt, i);
        // Table and column behind the result column, seen through aliases; null for an expression,
        // which cannot be an AutoInc. sqlite offers these calls when it is built with
        // SQLITE_ENABLE_COLUMN_METADATA.
        const char* table = sqlite3_column_table_name(impl->Stmt, i);
        const char* origin = sqlite3_column_origin_name(impl->Stmt, i);
        const char* decl = nullptr;
        int notNull = 0, primaryKey = 0, autoInc = 0;
        // Tests the declaration for INTEGER itself, because sqlite does not make an INT PRIMARY
        // KEY an alias of the rowid although both names map to ftInteger.
        if (c.Type == TFieldType::ftInteger && schema && table && origin &&
            sqlite3_table_column_metadata(impl->Db, schema, table, origin, &decl, nullptr, &notNull, &primaryKey,
                                          &autoInc) == SQLITE_OK &&
            primaryKey && decl && Upper(decl) == "INTEGER") {
            Statement info;
            impl->Prepare(
                "SELECT (SELECT count(*) FROM pragma_table_info(?1, ?2) WHERE pk > 0),"
                " (SELECT count(*) FROM pragma_table_info(?1, ?2) WHERE name = ?3 COLLATE NOCASE),"
                " (SELECT wr FROM pragma_table_list(?1) WHERE schema = ?2)",
                info, "cannot read the schema of '" + FDatabaseName + "'");
            sqlite3_bind_text(info.S, 1, table, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(info.S, 2, schema, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(info.S, 3, origin, -1, SQLITE_TRANSIENT);
            if (sqlite3_step(info.S) == SQLITE_ROW) {
                const int keys = sqlite3_column_int(info.S, 0);
                const bool declared = sqlite3_column_int(info.S, 1) > 0;
                const bool withoutRowid = sqlite3_column_int(info.S, 2) != 0;
                // A name missing from the table's column list is the built-in rowid. A declared
                // column must be the sole key column: with PRIMARY KEY (a, b) keys is 2, a is not
                // the rowid's alias and stays ftInteger. Tables WITHOUT ROWID have no such alias
                // at all.
                if (!withoutRowid && (!declared || keys == 1)) c.Type = TFieldType::ftAutoInc;
            }
        }
    }

    // Columns without a usable declared type take the storage class of their first
    // non-null value.
    if (anyUntyped) {
        std::vector<bool> open(static_cast<std::size_t>(n));
        int left = 0;
        for (int i = 0; i < n; ++i)
            if (impl->Columns[static_cast<std::size_t>(i)].Untyped) open[static_cast<std::size_t>(i)] = true, ++left;
        // Reads only as far as needed to see a value in each open column; a column that is NULL
        // throughout makes it read the whole source, and is then treated as text.
        impl->Scan([&](sqlite3_stmt* s) {
            for (int i = 0; i < n; ++i) {
                const int t = sqlite3_column_type(s, i);
                if (open[static_cast<std::size_t>(i)] && t != SQLITE_NULL) {
                    MapStorageClass(t, impl->Columns[static_cast<std::size_t>(i)]);
                    open[static_cast<std::size_t>(i)] = false;
                    --left;
                }
            }
            return left > 0;
        });
        for (int i = 0; i < n; ++i)
            if (open[static_cast<std::size_t>(i)])
                MapStorageClass(SQLITE_TEXT, impl->Columns[static_cast<std::size_t>(i)]);
    }

    for (int i = 0; i < n; ++i) {
        const Column& c = impl->Columns[static_cast<std::size_t>(i)];
        // The callback keeps a plain pointer to the Impl. Moving the unique_ptr below does not
        // move the object, so the pointer stays good until DoClose destroys it; the callback must
        // not be used after that.
        AddColumnField(c.Name, c.Type, c.Precision, c.Scale, [source = impl.get(), i] {
            if (!source->SizesKnown) source->ComputeSizes();
            return source->Sizes[static_cast<std::size_t>(i)];
        });
    }
    FImpl = std::move(impl);
}

void TSQLiteDataSet::DoClose() { FImpl.reset(); }

bool TSQLiteDataSet::DoFirst() {
    // Rewinds the statement so that the step runs the query from the start. The result of the
    // reset is ignored because it repeats the error of an earlier step; a new failure shows up in
    // Step.
    sqlite3_reset(FImpl->Stmt);
    return FImpl->Step();
}

bool TSQLiteDataSet::DoNext() { return FImpl->Step(); }

TFieldValue TSQLiteDataSet::GetFieldValue(int FieldIndex) const { return FImpl->Read(FieldIndex); }

bool TSQLiteDataSet::GetFieldIsNull(int FieldIndex) const { return FImpl->Storage(FieldIndex) == SQLITE_NULL; }

// Reports what RecordCount has already found and does not start a count itself.
std::int64_t TSQLiteDataSet::KnownRecordCount() const { return Active() && FImpl ? FImpl->Count : -1; }

std::int64_t TSQLiteDataSet::RecordCount() {
    if (!Active()) return -1;
    if (FImpl->Count < 0) {
        // The newlines keep a line comment at the end of the query from hiding the closing
        // parenthesis.
        const std::string sql = "SELECT count(*) FROM (\n" + FImpl->Query + "\n)";
        Statement st;
        if (sqlite3_prepare_v2(FImpl->Db, sql.c_str(), static_cast<int>(sql.size()), &st.S, nullptr) == SQLITE_OK) {
            if (sqlite3_step(st.S) != SQLITE_ROW) FImpl->Fail("cannot count the records of '" + FDatabaseName + "'");
            FImpl->Count = sqlite3_column_int64(st.S, 0);
        } else {
            // A statement that cannot be a subquery is counted by stepping through a second copy
            // of it; the visitor returns true so that the scan runs to the end.
            std::int64_t count = 0;
            FImpl->Scan([&count](sqlite3_stmt*) { return ++count, true; });
            FImpl->Count = count;
        }
    }
    return FImpl->Count;
}

}  // namespace mz
