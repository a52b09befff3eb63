// The PostgreSQL data set: one connection, one read-only transaction, the records streamed
// by COPY ... TO STDOUT in text form, values parsed from the server's text form only when a
// field asks for them.
#include "mzexport/data/pgdataset.h"

#include "mzexport/data/pgcopy.h"
#include "mzexport/platform/components/strings.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace mz {

namespace {

using namespace pgcopy;

// A result column: its field type and where it comes from.
struct Column : ColumnType {
    std::string Name;
    Oid Table = 0;  // the table and column number a result column comes from, if any
    int TableColumn = 0;
};

constexpr const char* CursorName = "mz_cursor";   // declared only to describe the columns
constexpr const char* SavepointName = "mz_copy";  // before every COPY, which a cancel may end
constexpr const char* CopyPrefix = "COPY (\n";
constexpr std::size_t NoPosition = std::string::npos;

// ---- messages ------------------------------------------------------------------------------

std::string FirstLine(std::string_view S) {
    while (!S.empty() && (S.front() == '\n' || S.front() == '\r')) S.remove_prefix(1);
    S = S.substr(0, S.find_first_of("\r\n"));
    while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.remove_suffix(1);
    return std::string(S);
}

void ReplaceAll(std::string& S, const std::string& What, const std::string& With) {
    if (What.empty()) return;
    for (std::size_t at = S.find(What); at != std::string::npos; at = S.find(What, at + With.size()))
        S.replace(at, What.size(), With);
}

// Replaces every known secret in a message from libpq or the server.
std::string Mask(std::string S, const std::vector<std::string>& Secrets) {
    for (const std::string& secret : Secrets) ReplaceAll(S, secret, "********");
    return S;
}

// libpq's message on a connection string it cannot parse quotes pieces of the string,
// a URI even whole. Pieces that may hold the password are replaced: in a URI every quoted
// piece but option names and single characters; in key=value form those that occur from
// the word "password" on.
std::string MaskParseError(const std::string& Message, const std::string& ConnInfo) {
    std::vector<std::string> keywords;
    if (PQconninfoOption* defaults = PQconndefaults()) {
        for (PQconninfoOption* o = defaults; o->keyword; ++o) keywords.emplace_back(o->keyword);
        PQconninfoFree(defaults);
    }
    const bool uri = ConnInfo.rfind("postgresql://", 0) == 0 || ConnInfo.rfind("postgres://", 0) == 0;
    std::string lower = ConnInfo;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const std::size_t secretFrom = lower.find("password");
    std::string out;
    std::size_t i = 0;
    while (i < Message.size()) {
        const std::size_t open = Message.find('"', i);
        const std::size_t close = open == std::string::npos ? open : Message.find('"', open + 1);
        if (close == std::string::npos) {
            out.append(Message, i, std::string::npos);
            break;
        }
        const std::string piece = Message.substr(open + 1, close - open - 1);
        bool keep = piece.size() <= 1 || std::find(keywords.begin(), keywords.end(), piece) != keywords.end();
        if (!keep && !uri)
            keep = secretFrom == std::string::npos || ConnInfo.find(piece, secretFrom) == std::string::npos;
        out.append(Message, i, open - i);
        out += keep ? "\"" + piece + "\"" : std::string("\"...\"");
        i = close + 1;
    }
    return out;
}

// The reason in libpq's message on a failed connection: the last line that is not a hint,
// without the "connection to server ... failed:" part (the caller names host and port)
// and without the severity; libpq's hint on it follows in parentheses.
std::string ConnectReason(const char* Message) {
    std::string reason, hint;
    std::string_view all = Message ? Message : "";
    while (!all.empty()) {
        const std::size_t end = all.find('\n');
        std::string_view line = all.substr(0, end);
        all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
        if (line.empty()) continue;
        if (line.front() == '\t' || line.front() == ' ') {
            while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.remove_prefix(1);
            if (hint.empty()) hint = FirstLine(line);
            continue;
        }
        if (line.rfind("connection to server", 0) == 0) {
            const std::size_t failed = line.find("failed: ");
            if (failed != std::string_view::npos) line.remove_prefix(failed + 8);
        }
        for (const char* severity : {"FATAL:  ", "ERROR:  "})
            if (line.rfind(severity, 0) == 0) line.remove_prefix(std::strlen(severity));
        reason = FirstLine(line);
        hint.clear();
    }
    if (reason.empty()) reason = "unknown error";
    if (!hint.empty()) {
        if (hint.front() >= 'A' && hint.front() <= 'Z') hint.front() = static_cast<char>(hint.front() - 'A' + 'a');
        reason += " (" + hint + ")";
    }
    return reason;
}

struct Result {
    PGresult* R = nullptr;
    Result() = default;
    explicit Result(PGresult* P) : R(P) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ~Result() { PQclear(R); }
};

std::string Number(std::int64_t N) { return std::to_string(N); }

}  // namespace

// ---- the open source ----------------------------------------------------------------------------

struct TPGDataSet::Impl {
    PGconn* Conn = nullptr;
    // A second connection in the transaction's snapshot, opened when a count or a size is
    // asked for while a COPY occupies Conn.
    PGconn* Side = nullptr;
    std::string ConnInfo;
    std::string Snapshot;  // the transaction's snapshot, exported for Side
    std::vector<std::string> Secrets;
    std::string Where;      // "host H, port P, database D, user U"
    std::string TableName;  // as given, for messages; empty for a query
    std::string Query;      // the SELECT that the COPY runs
    std::vector<Column> Columns;
    TDataSet* Owner = nullptr;

    // The COPY: the current row (one line of COPY text, unescaped in place) and its values.
    char* Line = nullptr;
    std::vector<std::string_view> Values;
    std::vector<char> Nulls;
    bool HaveRow = false;
    bool Copying = false;       // a COPY has started and its end has not been read
    bool Started = false;       // a COPY has started since opening
    std::int64_t Position = 0;  // rows asked for since the current COPY started

    // Decoded bytea values of the current record.
    mutable std::vector<std::string> Bytes;
    mutable std::vector<std::int64_t> BytesAt;
    mutable std::vector<DateMemo> Dates;  // per column
    mutable std::string Error;            // why the last value that failed to read was refused
    std::int64_t Serial = 0;              // changes whenever the cursor moves

    std::int64_t Count = -1;
    bool SizesKnown = false;
    std::vector<int> Sizes;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        // Cut short: the server stops the COPY at once instead of at its next write.
        if (Copying) Cancel();
        PQfreemem(Line);
        PQfinish(Side);
        PQfinish(Conn);
    }

    std::string Masked(const std::string& S) const { return Mask(S, Secrets); }

    // The server's message of a failed result in one line: the primary text and, when
    // the error points into the query, the character it points at (PrefixChars is the
    // length of the text before the query, NoPosition for statements of our own).
    std::string ServerMessage(const PGresult* R, std::size_t PrefixChars, PGconn* C) const {
        const char* primary = R ? PQresultErrorField(R, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        std::string msg = primary ? FirstLine(primary) : FirstLine(PQerrorMessage(C));
        if (msg.empty()) msg = "unknown error";
        const char* pos = R ? PQresultErrorField(R, PG_DIAG_STATEMENT_POSITION) : nullptr;
        if (pos && PrefixChars != NoPosition && TableName.empty()) {
            const long at = std::strtol(pos, nullptr, 10) - static_cast<long>(PrefixChars);
            if (at >= 1) msg += " at character " + std::to_string(at) + " of the query";
        }
        return Masked(msg);
    }

    [[noreturn]] void Fail(const std::string& What, const PGresult* R, std::size_t PrefixChars = NoPosition,
                           PGconn* C = nullptr) const {
        throw EDatabaseError(What + ": " + ServerMessage(R, PrefixChars, C ? C : Conn) + " (" + Where + ")");
    }

    // What a failure of the source's own query is called.
    std::string Reading() const {
        return TableName.empty() ? std::string("PostgreSQL query failed")
                                 : "cannot read PostgreSQL table '" + TableName + "'";
    }

    // Runs a statement of ours and checks its status.
    void Exec(PGconn* C, const std::string& Sql, ExecStatusType Want, const std::string& What) {
        Result r(PQexec(C, Sql.c_str()));
        if (PQresultStatus(r.R) != Want) Fail(What, r.R, NoPosition, C);
    }

    // A connection with the session settings whose value forms Read parses. The first one
    // names the server in Where.
    PGconn* Connect() {
        // The connection string is expanded in place of dbname; client_encoding after it wins.
        const char* keys[] = {"fallback_application_name", "dbname", "client_encoding", nullptr};
        const char* values[] = {"mzexport", ConnInfo.c_str(), "UTF8", nullptr};
        PGconn* conn = PQconnectdbParams(keys, values, 1);
        if (!conn) throw EDatabaseError("cannot connect to PostgreSQL: out of memory");
        (Conn ? Side : Conn) = conn;
        if (const char* used = PQpass(conn); used && *used) Secrets.emplace_back(used);
        if (Where.empty()) {
            auto orDefault = [](const char* S) { return std::string(S && *S ? S : "(default)"); };
            Where = "host " + orDefault(PQhost(conn)) + ", port " + orDefault(PQport(conn)) + ", database " +
                    orDefault(PQdb(conn)) + ", user " + orDefault(PQuser(conn));
        }
        if (PQstatus(conn) != CONNECTION_OK)
            throw EDatabaseError("cannot connect to PostgreSQL (" + Where +
                                 "): " + Masked(ConnectReason(PQerrorMessage(conn))));
        Exec(conn,
             "SET DateStyle = 'ISO, YMD'; SET extra_float_digits = 3; SET bytea_output = 'hex';"
             " SET lc_monetary = 'C'",
             PGRES_COMMAND_OK, "cannot prepare the PostgreSQL session");
        return conn;
    }

    // The connection for a count or a measurement: Conn unless a COPY occupies it, then
    // Side, which works in the same snapshot.
    PGconn* Idle() {
        if (!Copying) return Conn;
        if (!Side) {
            try {
                PGconn* side = Connect();
                char* id = PQescapeLiteral(side, Snapshot.c_str(), Snapshot.size());
                if (!id) Fail("cannot start a transaction on the PostgreSQL server", nullptr, NoPosition, side);
                const std::string sql =
                    "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY; SET TRANSACTION SNAPSHOT " + std::string(id);
                PQfreemem(id);
                Exec(side, sql, PGRES_COMMAND_OK, "cannot start a transaction on the PostgreSQL server");
            } catch (...) {
                PQfinish(Side);
                Side = nullptr;
                throw;
            }
        }
        return Side;
    }

    // The columns of the query, from a cursor declared (not fetched) for it: DECLARE takes
    // exactly the statements this data set reads and reports errors as the COPY would.
    void Describe() {
        const std::string prefix = std::string("DECLARE ") + CursorName + " NO SCROLL CURSOR FOR\n";
        const std::string sql = prefix + Query + "\n";
        // The extended protocol runs exactly one statement.
        Result r(PQexecParams(Conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
        if (PQresultStatus(r.R) != PGRES_COMMAND_OK) Fail(Reading(), r.R, prefix.size());
        Result d(PQdescribePortal(Conn, CursorName));
        if (PQresultStatus(d.R) != PGRES_COMMAND_OK) Fail(Reading(), d.R);
        const int n = PQnfields(d.R);
        if (n == 0) throw EDatabaseError("The SQL statement returns no columns");
        Columns.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            Column& c = Columns[static_cast<std::size_t>(i)];
            c.Name = PQfname(d.R, i);
            static_cast<ColumnType&>(c) = TypeOf(PQftype(d.R, i), PQfmod(d.R, i));
            c.Table = PQftable(d.R, i);
            c.TableColumn = PQftablecol(d.R, i);
        }
    }

    // Starts the COPY of the query; the rows follow with ReadRow.
    void StartCopy() {
        const std::string sql = std::string(CopyPrefix) + Query + "\n) TO STDOUT";
        if (!PQsendQueryParams(Conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)) Fail(Reading(), nullptr);
        Result r(PQgetResult(Conn));
        if (PQresultStatus(r.R) != PGRES_COPY_OUT) {
            while (PGresult* more = PQgetResult(Conn)) PQclear(more);
            Fail(Reading(), r.R, std::strlen(CopyPrefix));
        }
        Copying = Started = true;
        Position = 0;
    }

    // Makes the next row of the COPY current; false past the last one. Rows that libpq has
    // read already are taken without waiting; otherwise it reads what the socket holds
    // (the server keeps writing into the socket meanwhile) and waits only when that is empty.
    bool ReadRow() {
        ++Serial;
        ++Position;
        PQfreemem(Line);
        Line = nullptr;
        HaveRow = false;
        if (!Copying) return false;
        char* buf = nullptr;
        int n = PQgetCopyData(Conn, &buf, 1);
        if (n == 0 && PQconsumeInput(Conn)) n = PQgetCopyData(Conn, &buf, 1);
        if (n == 0) n = PQgetCopyData(Conn, &buf, 0);
        if (n > 0) {
            Line = buf;
            Split(static_cast<std::size_t>(n));
            HaveRow = true;
            return true;
        }
        Copying = false;
        if (n == -2) Fail(Reading(), nullptr);
        Result r(PQgetResult(Conn));
        const bool ok = PQresultStatus(r.R) == PGRES_COMMAND_OK;
        while (PGresult* more = PQgetResult(Conn)) PQclear(more);
        if (!ok) Fail(Reading(), r.R, std::strlen(CopyPrefix));
        return false;
    }

    // Splits the line into its values (see pgcopy::SplitLine).
    void Split(std::size_t N) {
        if (!SplitLine(Line, N, Values, Nulls))
            throw EDatabaseError(Reading() + ": a row of the COPY does not have " +
                                 Number(static_cast<std::int64_t>(Columns.size())) + " values (" + Where + ")");
    }

    // Ends a COPY before its last row, keeping the transaction: the server is asked to
    // cancel it, what it sent until then is read and dropped (no more than was in transit),
    // and a COPY that the cancel ended is rolled back to the savepoint before it.
    void StopCopy() {
        if (!Copying) return;
        Cancel();
        PQfreemem(Line);
        Line = nullptr;
        HaveRow = false;
        Copying = false;
        char* buf = nullptr;
        int n = 0;
        while ((n = PQgetCopyData(Conn, &buf, 0)) > 0) PQfreemem(buf);
        if (n == -2) Fail(Reading(), nullptr);
        bool ok = true;
        while (PGresult* r = PQgetResult(Conn)) {
            ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        }
        if (!ok) Exec(Conn, std::string("ROLLBACK TO SAVEPOINT ") + SavepointName, PGRES_COMMAND_OK, Reading());
    }

    void Cancel() const noexcept {
        if (PGcancel* c = PQgetCancel(Conn)) {
            char error[256];
            PQcancel(c, error, sizeof error);
            PQfreeCancel(c);
        }
    }

    // The query wrapped so that its columns can be addressed as c0, c1 ...; the query goes
    // on lines of its own, since a closing line comment would swallow the parenthesis.
    std::string Wrapped(const std::string& Select, bool Positional) const {
        std::string r = "SELECT " + Select + " FROM (\n" + Query + "\n) AS q";
        if (Positional) {
            r += "(";
            for (std::size_t i = 0; i < Columns.size(); ++i)
                r += (i ? ", c" : "c") + Number(static_cast<std::int64_t>(i));
            r += ")";
        }
        return r;
    }

    void ComputeSizes();
    void FindAutoIncrements();
    [[noreturn]] void ValueError(int I, const std::string& What) const;
    TFieldValue Read(int I) const;
};

void TPGDataSet::Impl::ComputeSizes() {
    std::vector<std::size_t> measured;
    std::string select;
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        const Column& c = Columns[i];
        // The server holds char(n), varchar(n) and uuid values to their declared length.
        if (c.Type != TFieldType::ftString || c.DeclaredSize > 0) continue;
        select += (measured.empty() ? "" : ", ") + std::string("max(char_length(c") +
                  Number(static_cast<std::int64_t>(i)) + "::text))";
        measured.push_back(i);
    }
    Sizes.assign(Columns.size(), 0);
    if (!measured.empty()) {
        PGconn* conn = Idle();
        Result r(PQexec(conn, Wrapped(select, true).c_str()));
        if (PQresultStatus(r.R) != PGRES_TUPLES_OK || PQntuples(r.R) != 1)
            Fail("cannot measure the columns of the PostgreSQL " + std::string(TableName.empty() ? "query" : "table"),
                 r.R, NoPosition, conn);
        for (std::size_t k = 0; k < measured.size(); ++k)
            Sizes[measured[k]] = std::atoi(PQgetvalue(r.R, 0, static_cast<int>(k)));
    }
    for (std::size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i].Type == TFieldType::ftString) Sizes[i] = std::max({Sizes[i], Columns[i].DeclaredSize, 1});
    SizesKnown = true;
}

// Integer columns that the server fills itself (identity columns, serial: a nextval
// default) become AutoInc fields.
void TPGDataSet::Impl::FindAutoIncrements() {
    std::string rels = "{", nums = "{";
    bool any = false;
    for (const Column& c : Columns) {
        if ((c.Type != TFieldType::ftInteger && c.Type != TFieldType::ftSmallint) || c.Table == 0 || c.TableColumn <= 0)
            continue;
        rels += Prefixed(any ? "," : "", std::to_string(c.Table));
        nums += Prefixed(any ? "," : "", std::to_string(c.TableColumn));
        any = true;
    }
    if (!any) return;
    rels += "}";
    nums += "}";
    const char* sql =
        "SELECT a.attrelid, a.attnum FROM pg_catalog.pg_attribute a"
        " JOIN unnest($1::pg_catalog.oid[], $2::pg_catalog.int2[]) AS k(rel, num)"
        " ON a.attrelid = k.rel AND a.attnum = k.num"
        " WHERE a.attidentity <> '' OR EXISTS (SELECT 1 FROM pg_catalog.pg_attrdef d"
        " WHERE d.adrelid = a.attrelid AND d.adnum = a.attnum"
        " AND pg_catalog.pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%')";
    const char* params[2] = {rels.c_str(), nums.c_str()};
    Result r(PQexecParams(Conn, sql, 2, nullptr, params, nullptr, nullptr, 0));
    if (PQresultStatus(r.R) != PGRES_TUPLES_OK)
        Fail("cannot read the column definitions on the PostgreSQL server", r.R);
    for (int k = 0; k < PQntuples(r.R); ++k) {
        const Oid rel = static_cast<Oid>(std::strtoul(PQgetvalue(r.R, k, 0), nullptr, 10));
        const int num = std::atoi(PQgetvalue(r.R, k, 1));
        for (Column& c : Columns)
            if (c.Table == rel && c.TableColumn == num &&
                (c.Type == TFieldType::ftInteger || c.Type == TFieldType::ftSmallint))
                c.Type = TFieldType::ftAutoInc;
    }
}

void TPGDataSet::Impl::ValueError(int I, const std::string& What) const {
    throw EConvertError(What + " for field '" + Owner->Fields(I)->FieldName() + "'");
}

TFieldValue TPGDataSet::Impl::Read(int I) const {
    const auto i = static_cast<std::size_t>(I);
    TFieldValue v;
    if (Nulls[i]) return v;
    const Column& c = Columns[i];
    // A bytea value is decoded once per record.
    if (c.Read == ReadAs::Bytea && BytesAt[i] == Serial) {
        v.Type = TFieldValue::Kind::Text;
        v.Text = Bytes[i];
        return v;
    }
    if (!ReadValue(c, Values[i], Bytes[i], v, Error, Dates[i])) ValueError(I, Error);
    if (c.Read == ReadAs::Bytea) BytesAt[i] = Serial;
    return v;
}

// ---- TPGDataSet -----------------------------------------------------------------------------------

TPGDataSet::TPGDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TPGDataSet::~TPGDataSet() {
    try {
        Close();
    } catch (...) {}
}

void TPGDataSet::DoOpen() {
    if (FTableName.empty() && FSQL.empty())
        throw EDatabaseError("No table name or SQL query given for the PostgreSQL data set");
    if (!FTableName.empty() && !FSQL.empty())
        throw EDatabaseError("Both a table name and an SQL query are given; set only one");

    auto impl = std::make_unique<Impl>();
    impl->Owner = this;
    impl->TableName = FTableName;
    impl->ConnInfo = FConnectionString;

    // The connection string is parsed first, so that a malformed one gets a message from
    // which the password is removed, and the password is known for masking.
    {
        char* err = nullptr;
        PQconninfoOption* options = PQconninfoParse(FConnectionString.c_str(), &err);
        if (!options) {
            std::string msg = err ? FirstLine(err) : "out of memory";
            PQfreemem(err);
            throw EDatabaseError("invalid PostgreSQL connection string: " + MaskParseError(msg, FConnectionString));
        }
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) impl->Secrets.emplace_back(o->val);
        PQconninfoFree(options);
    }
    if (const char* env = std::getenv("PGPASSWORD"); env && *env) impl->Secrets.emplace_back(env);

    PGconn* conn = impl->Connect();
    {
        // The snapshot is exported so that a second connection can share it.
        Result r(
            PQexec(conn, "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY; SELECT pg_catalog.pg_export_snapshot()"));
        if (PQresultStatus(r.R) != PGRES_TUPLES_OK || PQntuples(r.R) != 1)
            impl->Fail("cannot start a transaction on the PostgreSQL server", r.R);
        impl->Snapshot = PQgetvalue(r.R, 0, 0);
    }

    if (!FTableName.empty()) {
        // The server reads the name (quotes, case, schema) and finds the table; the query
        // names it by its catalog names, each quoted as an identifier.
        const char* sql =
            "SELECT n.nspname, c.relname FROM pg_catalog.pg_class c"
            " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
            " WHERE c.oid = pg_catalog.to_regclass($1)";
        const char* params[1] = {FTableName.c_str()};
        Result r(PQexecParams(conn, sql, 1, nullptr, params, nullptr, nullptr, 0));
        if (PQresultStatus(r.R) != PGRES_TUPLES_OK)
            impl->Fail("invalid PostgreSQL table name '" + FTableName + "'", r.R);
        if (PQntuples(r.R) == 0)
            throw EDatabaseError("PostgreSQL table '" + FTableName + "' does not exist (" + impl->Where + ")");
        std::string quoted;
        for (int k = 0; k < 2; ++k) {
            const char* name = PQgetvalue(r.R, 0, k);
            char* q = PQescapeIdentifier(conn, name, std::strlen(name));
            if (!q) impl->Fail("cannot quote the table name '" + FTableName + "'", nullptr);
            quoted += (k ? "." : "") + std::string(q);
            PQfreemem(q);
        }
        impl->Query = "SELECT * FROM " + quoted;
    } else {
        impl->Query = FSQL;
        while (!impl->Query.empty() &&
               (impl->Query.back() == ';' || static_cast<unsigned char>(impl->Query.back()) <= ' '))
            impl->Query.pop_back();
        if (impl->Query.find_first_not_of(" \t\r\n") == std::string::npos)
            throw EDatabaseError("The SQL query is empty");
    }

    impl->Describe();
    impl->FindAutoIncrements();
    impl->Exec(conn, std::string("CLOSE ") + CursorName + "; SAVEPOINT " + SavepointName, PGRES_COMMAND_OK,
               "cannot start a transaction on the PostgreSQL server");
    impl->Bytes.assign(impl->Columns.size(), {});
    impl->BytesAt.assign(impl->Columns.size(), -1);
    impl->Dates.assign(impl->Columns.size(), {});
    impl->Values.assign(impl->Columns.size(), {});
    impl->Nulls.assign(impl->Columns.size(), 0);

    const int n = static_cast<int>(impl->Columns.size());
    for (int i = 0; i < n; ++i) {
        const Column& c = impl->Columns[static_cast<std::size_t>(i)];
        AddColumnField(c.Name, c.Type, c.Precision, c.Scale, [source = impl.get(), i] {
            if (!source->SizesKnown) source->ComputeSizes();
            return source->Sizes[static_cast<std::size_t>(i)];
        });
    }
    FImpl = std::move(impl);
}

void TPGDataSet::DoClose() { FImpl.reset(); }

bool TPGDataSet::DoFirst() {
    Impl& s = *FImpl;
    // Still on the first record of a COPY: the same snapshot gives the same records.
    if (s.Started && s.Position == 1) return s.HaveRow;
    s.StopCopy();
    s.StartCopy();
    return s.ReadRow();
}

bool TPGDataSet::DoNext() { return FImpl->ReadRow(); }

TFieldValue TPGDataSet::GetFieldValue(int FieldIndex) const {
    if (!FImpl->HaveRow) return {};
    return FImpl->Read(FieldIndex);
}

bool TPGDataSet::GetFieldIsNull(int FieldIndex) const {
    return !FImpl->HaveRow || FImpl->Nulls[static_cast<std::size_t>(FieldIndex)];
}

std::int64_t TPGDataSet::KnownRecordCount() const { return Active() && FImpl ? FImpl->Count : -1; }

std::int64_t TPGDataSet::RecordCount() {
    if (!Active()) return -1;
    Impl& s = *FImpl;
    if (s.Count < 0) {
        PGconn* conn = s.Idle();
        Result r(PQexec(conn, s.Wrapped("count(*)", false).c_str()));
        if (PQresultStatus(r.R) != PGRES_TUPLES_OK || PQntuples(r.R) != 1)
            s.Fail("cannot count the records of the PostgreSQL " + std::string(s.TableName.empty() ? "query" : "table"),
                   r.R, NoPosition, conn);
        s.Count = std::strtoll(PQgetvalue(r.R, 0, 0), nullptr, 10);
    }
    return s.Count;
}

}  // namespace mz
