// The published properties of the SQLite and PostgreSQL data sets, and their registration
// as component classes, so that a form file can hold them and an export can name them.
#include <libpq-fe.h>

#include "mzexport/data/pgdataset.h"
#include "mzexport/data/sqlitedataset.h"
#include "mzexport/platform/components/classes.h"
#include "mzexport/platform/components/properties.h"

namespace mz {

namespace {

// Whether a libpq connection string (key=value or URI) carries a password.
bool HasPassword(const std::string& ConnInfo) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(ConnInfo.c_str(), &error);
    if (!options) {
        PQfreemem(error);
        return false;  // not a connection string at all: opening reports it
    }
    bool found = false;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (std::string(o->keyword) == "password" && o->val && *o->val) found = true;
    PQconninfoFree(options);
    return found;
}

template <class D>
void AddSourceProperties(TPropertyBuilder<D>& B) {
    B.String(
         "TableName", [](const D& d) { return d.TableName(); }, [](D& d, const std::string& v) { d.SetTableName(v); })
        .String(
            "SQL", [](const D& d) { return d.SQL(); }, [](D& d, const std::string& v) { d.SetSQL(v); })
        .Boolean(
            "Active", [](const D& d) { return d.ActiveProperty(); }, [](D& d, bool v) { d.SetActiveProperty(v); },
            false);
}

const TComponentClassRegistration<TSQLiteDataSet> RegisterSQLite{"TSQLiteDataSet"};
const TComponentClassRegistration<TPGDataSet> RegisterPG{"TPGDataSet"};

}  // namespace

const TPropertyTable& TSQLiteDataSet::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        TPropertyBuilder<TSQLiteDataSet> b(t);
        b.String(
            "DatabaseName", [](const TSQLiteDataSet& d) { return d.DatabaseName(); },
            [](TSQLiteDataSet& d, const std::string& v) { d.SetDatabaseName(v); });
        AddSourceProperties(b);
        return t;
    }();
    return table;
}

const TPropertyTable& TPGDataSet::PublishedProperties() const {
    static const TPropertyTable table = [] {
        TPropertyTable t;
        TPropertyBuilder<TPGDataSet> b(t);
        // The connection string. A password is refused here: this property is what forms
        // store, and a form file is no place for a secret. libpq takes the password from
        // its usual sources (~/.pgpass, a service file, PGPASSWORD).
        b.String(
            "DatabaseName", [](const TPGDataSet& d) { return d.ConnectionString(); },
            [](TPGDataSet& d, const std::string& v) {
                if (HasPassword(v))
                    throw EPropertyError(
                        "property DatabaseName must not hold a password; libpq reads it from the "
                        "password file (~/.pgpass), a service file or PGPASSWORD");
                d.SetConnectionString(v);
            });
        AddSourceProperties(b);
        return t;
    }();
    return table;
}

}  // namespace mz
