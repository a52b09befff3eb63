// mzexport-gui: opens the export dialog on an SQLite or PostgreSQL table or query, so that
// a user can choose the kind, the file, the fields and the formats and run the export.
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datasource.h"
#include "mzexport/dialog/exportdialog.h"
#include "mzexport/platform/components/properties.h"
#include "settings.h"

namespace {

const char* Usage =
    "usage: mzexport-gui (--db FILE.sqlite | --pg CONNINFO) (--table NAME | --query SQL) [--set PROP=VALUE]...\n"
    "       mzexport-gui --list-properties | --help | --version\n"
    "\n"
    "Opens the export dialog on a table or query result.\n"
    "\n"
    "  --db FILE            SQLite database file (opened read-only)\n"
    "  --pg CONNINFO        PostgreSQL connection (key=value or URI)\n"
    "  --table NAME         table to export (quoted as an identifier)\n"
    "  --query SQL          query to export\n"
    "  --set PROP=VALUE     sets a published property of the dialog: FileName=orders.csv, ShowFile=False,\n"
    "                       AllowedExports=[aeHTML,aeCSV], SaveFileName=orders.cfg, AutoLoadOptions=True,\n"
    "                       AutoSaveOptions=True, SaveOptions=[soExportType,soFileName,soFields],\n"
    "                       DefaultFormats.DateFormat=dd.mm.yyyy ...\n"
    "  --list-properties    lists the dialog's published properties with types and defaults\n"
    "\n"
    "Exit status: 0 when the dialog was closed, 1 when the data source cannot be opened or the\n"
    "options file cannot be written, 2 usage error.\n";

struct TUsageError {
    std::string Message;
};

struct TOptions {
    mztools::TSourceOptions Source;
    std::vector<mztools::TSetting> Settings;
    bool Help = false, Version = false, ListProperties = false;
};

TOptions Parse(int argc, char** argv) {
    TOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i], value;
        bool inlineValue = false;
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            value = a.substr(a.find('=') + 1);
            a = a.substr(0, a.find('='));
            inlineValue = true;
        }
        auto next = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 >= argc) throw TUsageError{"option " + a + " needs a value"};
            return argv[++i];
        };
        if (a == "--db")
            o.Source.Db = next();
        else if (a == "--pg")
            o.Source.Pg = next();
        else if (a == "--table")
            o.Source.Table = next();
        else if (a == "--query")
            o.Source.Query = next();
        else if (a == "--set") {
            mztools::TSetting s;
            std::string error = mztools::ParseSetting(next(), s);
            if (!error.empty()) throw TUsageError{error};
            o.Settings.push_back(s);
        } else if (a == "--help" || a == "-h")
            o.Help = true;
        else if (a == "--version")
            o.Version = true;
        else if (a == "--list-properties")
            o.ListProperties = true;
        else
            throw TUsageError{"unknown option '" + std::string(argv[i]) + "'"};
    }
    return o;
}

void ListProperties(mz::TMzExportDialog& Dialog) {
    std::printf("TMzExportDialog\n");
    for (const auto& l : mz::ListProperties(Dialog)) {
        const mz::TPropInfo& p = *l.Info;
        std::string line = "  " + l.Path + " : " + p.TypeName;
        if (p.HasDefault) line += "  default " + p.Default;
        if (p.Kind != mz::TPropKind::pkEvent && p.Kind != mz::TPropKind::pkObject)
            line += "  = " + (l.Value.empty() ? std::string("''") : l.Value);
        std::printf("%s\n", line.c_str());
    }
}

int Run(int argc, char** argv) {
    TOptions o = Parse(argc, argv);
    if (o.Help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (o.Version) {
        std::printf("mzexport-gui %s\n", MZEXPORT_VERSION);
        return 0;
    }
    mz::TMzExportDialog dialog;
    // The application offers every kind, the workbook, JSON and Markdown included; the
    // component's own default stays the classic thirteen. --set AllowedExports narrows it.
    // Set first, so that the property list shows what the program uses.
    dialog.SetAllowedExports(mz::EveryAllowedExport);
    if (o.ListProperties) {
        ListProperties(dialog);
        return 0;
    }
    if (std::string error = mztools::SourceUsageError(o.Source); !error.empty()) throw TUsageError{error};
    for (const auto& s : o.Settings) {
        try {
            mztools::ApplySetting(dialog, s);
        } catch (const mz::EPropertyError& e) {
            throw TUsageError{"--set " + s.Path + ": " + e.Message() + " (see --list-properties)"};
        }
    }
    // The source is opened before any window: a source that cannot be read is a one-line
    // error, as with mzexport.
    std::unique_ptr<mz::TDataSet> data = mztools::OpenSource(o.Source);
    // A table is counted at once, so that the dialog can show the progress of a run; a
    // query is not (counting would run it a second time).
    if (!o.Source.Table.empty()) data->RecordCount();
    dialog.SetDataset(data.get());

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mzexport-gui"));
    QApplication::setApplicationDisplayName(QStringLiteral("MzExport"));
    QApplication::setApplicationVersion(QStringLiteral(MZEXPORT_VERSION));
    dialog.Execute();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "mzexport-gui: %s\nTry 'mzexport-gui --help' for more information.\n", e.Message.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mzexport-gui: %s\n", e.what());
        return 1;
    }
}
