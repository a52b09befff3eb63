// Command line of the mzexport tool.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings.h"

namespace mzexport {

// A usage error: exit status 2.
struct UsageError {
    std::string Message;
};

struct Options {
    std::string Db;          // --db FILE
    std::string Pg;          // --pg CONNINFO
    std::string Table;       // --table NAME
    std::string Query;       // --query SQL
    std::string Format;      // --format KIND
    std::string Output;      // -o OUTPUT ("-" = standard output)
    // --set PROP=VALUE and --set LIST+=LINE, in order
    std::vector<mztools::TSetting> Settings;
    std::vector<std::pair<std::string, std::string>> Locale;  // --locale NAME=VALUE
    std::optional<bool> Progress;  // --progress / --no-progress; default: on a terminal
    bool Open = false, Print = false;
    bool ListFormats = false, Help = false, Version = false;
    std::string ListProperties;  // --list-properties KIND
    std::string LoadTemplate;    // --load-template FILE.htf (html: read before the --set options)
    std::string SaveTemplate;    // --save-template FILE.htf (html: written after the --set options)
};

// Parses argv; raises UsageError naming the problem.
Options ParseCommandLine(int argc, char** argv);

const char* UsageText();

} // namespace mzexport
