#include "cli.h"

#include <cstring>

namespace mzexport {

const char* UsageText() {
    return "usage: mzexport (--db FILE.sqlite | --pg CONNINFO) (--table NAME | --query SQL) --format KIND -o OUTPUT\n"
           "                [--set PROP=VALUE]... [--set LISTPROP+=LINE]... [--locale NAME=VALUE]...\n"
           "                [--progress | --no-progress] [--open] [--print]\n"
           "                [--load-template FILE.htf] [--save-template FILE.htf]\n"
           "       mzexport --format html [--load-template FILE.htf] [--set PROP=VALUE]... --save-template FILE.htf\n"
           "       mzexport --list-formats | --list-properties KIND | --help | --version\n"
           "\n"
           "Exports a table or query result to a file.\n"
           "\n"
           "  --db FILE            SQLite database file (opened read-only)\n"
           "  --pg CONNINFO        PostgreSQL connection (key=value or URI)\n"
           "  --table NAME         table to export (quoted as an identifier)\n"
           "  --query SQL          query to export\n"
           "  --format KIND        xls doc rtf html txt xml dbf csv dif slk tex sql clipboard\n"
           "  -o OUTPUT            output file; '-' writes to standard output where the kind allows\n"
           "                       (not with --format clipboard, which places the text on the clipboard)\n"
           "  --set PROP=VALUE     sets a published property (dotted paths for nested options:\n"
           "                       TxtOptions.Spacing=2, Formats.FloatFormat=0.00, ExportType=etCSV,\n"
           "                       CSVComma=, or CSVComma=#9 for a tab)\n"
           "  --set LIST+=LINE     appends a line to a string-list property (Header+=..., UserFormats+=Price=0.00,\n"
           "                       Captions+=NAME=Customer, ExportedFields+=NAME)\n"
           "  --locale NAME=VALUE  sets one locale setting (DecimalSeparator, ShortDateFormat, ...)\n"
           "  --progress           shows progress on standard error (default: only on a terminal)\n"
           "  --open, --print      opens or prints the finished file with the desktop's programs\n"
           "                       (clipboard: starts or prints ClipboardViewer)\n"
           "  --load-template F    html: loads the colours and font name of template file F (.htf)\n"
           "                       before the --set options are applied\n"
           "  --save-template F    html: writes the current colours and font name to template file F\n"
           "                       after the --set options (without --db, -o: only writes the file)\n"
           "  --list-formats       lists the export kinds\n"
           "  --list-properties K  lists the published properties of kind K with types and defaults\n"
           "\n"
           "Exit status: 0 done, 1 export failed, 2 usage error, 130 stopped by Ctrl-C.\n";
}

Options ParseCommandLine(int argc, char** argv) {
    Options o;
    auto need = [&](int& i, const char* opt) -> std::string {
        if (i + 1 >= argc) throw UsageError{std::string("option ") + opt + " needs a value"};
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // --opt=value spelling for the options with a value.
        std::string inlineValue;
        bool hasInline = false;
        if (a.rfind("--", 0) == 0) {
            auto eq = a.find('=');
            if (eq != std::string::npos && a != "--set" && a.rfind("--set=", 0) != 0 && a.rfind("--locale", 0) != 0) {
                inlineValue = a.substr(eq + 1);
                a = a.substr(0, eq);
                hasInline = true;
            } else if (a.rfind("--set=", 0) == 0 || a.rfind("--locale=", 0) == 0) {
                inlineValue = a.substr(a.find('=') + 1);
                a = a.substr(0, a.find('='));
                hasInline = true;
            }
        }
        auto value = [&](const char* opt) { return hasInline ? inlineValue : need(i, opt); };
        if (a == "--db") o.Db = value("--db");
        else if (a == "--pg") o.Pg = value("--pg");
        else if (a == "--table") o.Table = value("--table");
        else if (a == "--query") o.Query = value("--query");
        else if (a == "--format") o.Format = value("--format");
        else if (a == "-o" || a == "--output") o.Output = value("-o");
        else if (a == "--set") {
            mztools::TSetting setting;
            if (std::string e = mztools::ParseSetting(value("--set"), setting); !e.empty()) throw UsageError{e};
            o.Settings.push_back(setting);
        } else if (a == "--locale") {
            std::string s = value("--locale");
            auto eq = s.find('=');
            if (eq == std::string::npos || eq == 0) throw UsageError{"--locale needs NAME=VALUE, got '" + s + "'"};
            o.Locale.emplace_back(s.substr(0, eq), s.substr(eq + 1));
        } else if (a == "--progress") o.Progress = true;
        else if (a == "--no-progress") o.Progress = false;
        else if (a == "--open") o.Open = true;
        else if (a == "--print") o.Print = true;
        else if (a == "--list-formats") o.ListFormats = true;
        else if (a == "--list-properties") o.ListProperties = value("--list-properties");
        else if (a == "--load-template") o.LoadTemplate = value("--load-template");
        else if (a == "--save-template") o.SaveTemplate = value("--save-template");
        else if (a == "--help" || a == "-h") o.Help = true;
        else if (a == "--version") o.Version = true;
        else throw UsageError{"unknown option '" + std::string(argv[i]) + "'"};
    }
    return o;
}

} // namespace mzexport
