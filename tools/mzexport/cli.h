// Command line of the mzexport tool.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mzexport/core/exportkinds.h"
#include "settings.h"

namespace mzexport {

// A usage error: exit status 2.
struct UsageError {
    std::string Message;
};

struct Options {
    std::string Db;      // --db FILE
    std::string Pg;      // --pg CONNINFO
    std::string Table;   // --table NAME
    std::string Query;   // --query SQL
    std::string Format;  // --format KIND (may be left out when -o's extension names one kind)
    std::string Output;  // -o OUTPUT ("-" = standard output)
    // --set PROP=VALUE and --set LIST+=LINE, in order
    std::vector<mztools::TSetting> Settings;
    std::vector<std::pair<std::string, std::string>> Locale;  // --locale NAME=VALUE
    std::optional<int> CodePage;                              // --codepage N
    std::optional<bool> Progress;                             // --progress / --no-progress; default: on a terminal
    bool Open = false, Print = false;
    bool ListFormats = false, Help = false, Version = false;
    bool ListFormatsMarkdown = false;  // --list-formats=markdown
    std::string ListProperties;        // --list-properties KIND
    std::string LoadTemplate;          // --load-template FILE.htf (html: read before the --set options)
    std::string SaveTemplate;          // --save-template FILE.htf (html: written after the --set options)
    std::string Form;                  // --form FILE: the export component and its data set from a form file
    std::string Component;             // --component NAME: which export component of the form
};

// Parses argv; raises UsageError naming the problem.
Options ParseCommandLine(int argc, char** argv);

std::string UsageText();

// The names of the kinds for which Pick holds, in the registry's order.
std::string KindNames(const std::function<bool(const mz::TExportKind&)>& Pick, const char* Separator = " ");

// The kind of that name; raises UsageError for an unknown one, suggesting the nearest name.
const mz::TExportKind& KindNamed(const std::string& Name);
// The kind of the export: --format, or else the one kind that writes -o's extension.
// Raises UsageError when neither tells it.
const mz::TExportKind& ChooseKind(const Options& O);

}  // namespace mzexport
