/*
 * Turns argv into an Options record, picks the export kind it asks for and builds the help text.
 * ParseCommandLine checks only the form of each option; whether the options fit together is judged
 * later by the code that receives the record. ChooseKind then settles on one kind, by name through
 * KindNamed or by the output's extension. KindNames draws its lists from the registry of kinds,
 * for the help text as well as for error messages. Bad input leaves as a UsageError, and nothing
 * here prints or exits.
 */
#include "cli.h"
#include "mzexport/platform/files/filenames.h"

#include <charconv>
#include <cstring>

namespace mzexport {

using mz::TExportKind;

namespace {

// Lines of words after a first-line prefix, continued at the option column.
std::string Wrapped(std::string Line, const std::string& Words) {
    // The column equals the length of the "  --format KIND        " prefix, 23 characters, so
    // continued words line up with the descriptions in UsageText. Change both together.
    const std::size_t width = 110, column = 23;
    std::string out;
    std::size_t start = 0;
    while (start < Words.size()) {
        std::size_t end = Words.find(' ', start);
        std::string word = Words.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? Words.size() : end + 1;
        // A line no longer than the column holds no word yet, so its first word goes on whatever
        // its length and no blank line arises. After that the joining space counts: at 100
        // characters a 9-letter word still fits (110), a 10-letter one starts a new line.
        if (Line.size() > column && Line.size() + 1 + word.size() > width) {
            out += Line + "\n";
            Line = std::string(column, ' ') + word;
        } else {
            Line += (Line.size() > column ? " " : "") + word;
        }
    }
    // The last line is still pending when the words run out. With no words at all the result is
    // the prefix alone.
    return out + Line + "\n";
}

}  // namespace

// The separator goes in front of a name and only when one is already there, so kinds that Pick
// rejects leave no stray separator behind. No match gives an empty string, which UsageText uses to
// drop a line.
std::string KindNames(const std::function<bool(const TExportKind&)>& Pick, const char* Separator) {
    std::string names;
    for (const TExportKind* k : mz::ExportKinds())
        if (Pick(*k)) names += (names.empty() ? "" : Separator) + k->Name;
    return names;
}

std::string UsageText() {
    const std::string all = KindNames([](const TExportKind&) { return true; });
    // Both flags are tested because a kind without a file has nothing to send to standard output,
    // whatever its CanStream says.
    const std::string streaming = KindNames([](const TExportKind& k) { return k.NeedsFile && k.CanStream; });
    const std::string fileless = KindNames([](const TExportKind& k) { return !k.NeedsFile; }, ", ");
    // Literals with a line break between them join at compile time; the + operators around the
    // Wrapped calls join at run time. Text added by hand must keep its descriptions at the column
    // that Wrapped uses.
    return "usage: mzexport (--db FILE.sqlite | --pg CONNINFO) (--table NAME | --query SQL) [--format KIND] -o OUTPUT\n"
           "                [--set PROP=VALUE]... [--set LISTPROP+=LINE]... [--locale NAME=VALUE]...\n"
           "                [--codepage N] [--progress | --no-progress] [--open] [--print]\n"
           "                [--load-template FILE.htf] [--save-template FILE.htf]\n"
           "       mzexport --form FILE.mzf [--component NAME] [-o OUTPUT] [--set PROP=VALUE]... [--locale "
           "NAME=VALUE]...\n"
           "                [--codepage N] [--progress | --no-progress] [--open] [--print]\n"
           "       mzexport --format html [--load-template FILE.htf] [--set PROP=VALUE]... --save-template FILE.htf\n"
           "       mzexport --list-formats[=markdown] | --list-properties KIND | --help | --version\n"
           "\n"
           "Exports a table or query result to a file.\n"
           "\n"
           "  --db FILE            SQLite database file (opened read-only)\n"
           "  --pg CONNINFO        PostgreSQL connection (key=value or URI)\n"
           "  --table NAME         table to export (quoted as an identifier)\n"
           "  --query SQL          query to export\n" +
           Wrapped("  --format KIND        ", all) +
           "                       (may be left out when OUTPUT's extension belongs to one kind: orders.csv)\n" +
           Wrapped("  -o OUTPUT            output file; '-' writes to standard output for", streaming) +
           (fileless.empty() ? ""
                             : "                       (leave it out for " + fileless + ", which writes no file)\n") +
           "  --set PROP=VALUE     sets a published property (dotted paths for nested options:\n"
           "                       TxtOptions.Spacing=2, Formats.FloatFormat=0.00, ExportType=etCSV,\n"
           "                       CSVComma=, or CSVComma=#9 for a tab)\n"
           "  --set LIST+=LINE     appends a line to a string-list property (Header+=..., UserFormats+=Price=0.00,\n"
           "                       Captions+=NAME=Customer, ExportedFields+=NAME)\n"
           "  --locale NAME=VALUE  sets one locale setting (DecimalSeparator, ShortDateFormat, ...)\n"
           "  --codepage N         code page of the 8-bit text (1251, 1250, 1253, 866 ...; 65001 is UTF-8):\n"
           "                       xls, dbf, dif: Windows-1252 unless given (dif may be UTF-8);\n"
           "                       txt, csv, slk: UTF-8 unless given; tex: the document's inputenc;\n"
           "                       the other kinds refuse it. Characters the code page lacks become ?,\n"
           "                       and one line on standard error says how many values lost some\n"
           "  --progress           shows progress on standard error (default: only on a terminal)\n"
           "  --open, --print      opens or prints the finished file with the desktop's programs\n"
           "                       (clipboard: starts or prints ClipboardViewer)\n"
           "  --load-template F    html: loads the colours and font name of template file F (.htf)\n"
           "                       before the --set options are applied\n"
           "  --save-template F    html: writes the current colours and font name to template file F\n"
           "                       after the --set options (without --db, -o: only writes the file)\n"
           "  --form FILE          runs an export component of a form file saved by mzexport-designer: opens\n"
           "                       its data set and writes to its FileName (relative names are taken from the\n"
           "                       form file's folder) unless -o is given\n"
           "  --component NAME     the export component to run (may be left out when the form has one)\n"
           "  --list-formats       lists the export kinds (=markdown: as a markdown table)\n"
           "  --list-properties K  lists the published properties of kind K with types and defaults\n"
           "\n"
           "Exit status: 0 done, 1 export failed, 2 usage error, 130 stopped by Ctrl-C.\n";
}

// One pass from left to right. A repeated plain option overwrites its earlier value, while --set
// and --locale pile up in the order given, which matters when two settings touch the same
// property. An argument that is no known option, a bare file name included, is an error.
Options ParseCommandLine(int argc, char** argv) {
    Options o;
    // Takes i by reference: reading the value also moves the loop past it. The next argument is
    // taken as it stands, even with leading dashes, so "--table --query" names a table "--query".
    auto need = [&](int& i, const char* opt) -> std::string {
        if (i + 1 >= argc) throw UsageError{std::string("option ") + opt + " needs a value"};
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        // A copy, cut down to the bare option name below; argv[i] keeps the full spelling for the
        // unknown-option message.
        std::string a = argv[i];
        // --opt=value spelling for the options with a value.
        std::string inlineValue;
        bool hasInline = false;
        if (a.rfind("--", 0) == 0) {
            // The split is at the first '=', so the value may hold more of them: "--pg=host=db"
            // gives "--pg" and "host=db". Single-dash options are not split, which makes "-o=x" an
            // unknown option.
            auto eq = a.find('=');
            if (eq != std::string::npos && a != "--set" && a.rfind("--set=", 0) != 0 && a.rfind("--locale", 0) != 0) {
                inlineValue = a.substr(eq + 1);
                a = a.substr(0, eq);
                hasInline = true;
            } else if (a.rfind("--set=", 0) == 0 || a.rfind("--locale=", 0) == 0) {
                // "--set=Header+=x" becomes "--set" with the value "Header+=x"; the '+=' belongs
                // to the setting and is left for ParseSetting.
                inlineValue = a.substr(a.find('=') + 1);
                a = a.substr(0, a.find('='));
                hasInline = true;
            }
        }
        // An inline value wins even when empty: "--table=" yields "" and leaves the next argument
        // alone. The opt text serves only the message about a missing value.
        auto value = [&](const char* opt) { return hasInline ? inlineValue : need(i, opt); };
        if (a == "--db")
            o.Db = value("--db");
        else if (a == "--pg")
            o.Pg = value("--pg");
        else if (a == "--table")
            o.Table = value("--table");
        else if (a == "--query")
            o.Query = value("--query");
        else if (a == "--format")
            o.Format = value("--format");
        else if (a == "-o" || a == "--output")
            o.Output = value("-o");
        else if (a == "--set") {
            mztools::TSetting setting;
            // ParseSetting reports a problem as text, and an empty string means that setting was
            // filled in.
            if (std::string e = mztools::ParseSetting(value("--set"), setting); !e.empty()) throw UsageError{e};
            o.Settings.push_back(setting);
        } else if (a == "--locale") {
            std::string s = value("--locale");
            auto eq = s.find('=');
            // The name must not be empty but the value may be. Everything after the first '='
            // belongs to the value.
            if (eq == std::string::npos || eq == 0) throw UsageError{"--locale needs NAME=VALUE, got '" + s + "'"};
            o.Locale.emplace_back(s.substr(0, eq), s.substr(eq + 1));
        } else if (a == "--codepage") {
            std::string s = value("--codepage");
            int n = 0;
            // from_chars accepts no leading space or plus sign and stops at the first character
            // that is no digit. Comparing r.ptr with the end therefore refuses "1251x", and r.ec
            // catches a number too large for int. Whether the number names a code page is decided
            // in ApplyCodePage.
            auto r = std::from_chars(s.data(), s.data() + s.size(), n);
            if (s.empty() || r.ec != std::errc{} || r.ptr != s.data() + s.size())
                throw UsageError{"--codepage needs a code page number, got '" + s + "'"};
            o.CodePage = n;
        } else if (a == "--progress")
            o.Progress = true;
        else if (a == "--no-progress")
            o.Progress = false;
        else if (a == "--open")
            o.Open = true;
        else if (a == "--print")
            o.Print = true;
        else if (a == "--list-formats") {
            o.ListFormats = true;
            // Once this test has passed, an inline value can only be "markdown", so hasInline
            // alone sets the flag below. "--list-formats=" with nothing after it is refused too.
            if (hasInline && inlineValue != "markdown")
                throw UsageError{"--list-formats takes no value or =markdown, got '" + inlineValue + "'"};
            o.ListFormatsMarkdown = hasInline;
        } else if (a == "--list-properties")
            o.ListProperties = value("--list-properties");
        else if (a == "--load-template")
            o.LoadTemplate = value("--load-template");
        else if (a == "--save-template")
            o.SaveTemplate = value("--save-template");
        else if (a == "--form")
            o.Form = value("--form");
        else if (a == "--component")
            o.Component = value("--component");
        else if (a == "--help" || a == "-h")
            o.Help = true;
        else if (a == "--version")
            o.Version = true;
        else
            throw UsageError{"unknown option '" + std::string(argv[i]) + "'"};
    }
    return o;
}

const TExportKind& KindNamed(const std::string& Name) {
    if (const TExportKind* k = mz::FindExportKind(Name)) return *k;
    // An empty suggestion means no name came close, and the message then points to --list-formats
    // instead.
    std::string nearest = mz::SuggestExportKind(Name);
    throw UsageError{"unknown export kind '" + Name + "' (" +
                     (nearest.empty() ? std::string("see --list-formats") : "did you mean '" + nearest + "'?") + ")"};
}

const TExportKind& ChooseKind(const Options& O) {
    // An explicit --format settles the matter; the output's extension is not compared with it.
    if (!O.Format.empty()) return KindNamed(O.Format);
    const std::string required = "--format KIND is required";
    // "-" is no file name, so standard output gives no hint and needs --format.
    std::string ext = O.Output == "-" ? std::string() : mz::ExtractFileExt(O.Output);
    // The extension includes its dot, so a length of 1 is a name ending in a dot, such as
    // "orders.", and counts as having none.
    if (ext.size() <= 1) throw UsageError{required + " (see --list-formats)"};
    std::vector<const TExportKind*> owners = mz::ExportKindsWithExtension(ext);
    // Only a sole owner is accepted. With several the choice would be a guess, so the error below
    // lists them all.
    if (owners.size() == 1) return *owners.front();
    if (owners.empty()) throw UsageError{required + ": no export kind writes '" + ext + "' files (see --list-formats)"};
    throw UsageError{required + ": '" + ext + "' files are written by " +
                     KindNames([&](const TExportKind& k) { return k.HasExtension(ext); }, ", ")};
}

}  // namespace mzexport
