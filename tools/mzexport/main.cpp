// mzexport: exports a table or query of an SQLite or PostgreSQL database to any of the
// library's formats, or to the clipboard.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "cli.h"
#include "core/exportkinds.h"
#include "data/sqlitedataset.h"
#include "html/htmlexport.h"
#include "platform/formatsettings.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/sysutils.h"
#include "progress.h"
#include "sources.h"
#include "text/asciiexport.h"
#include "text/clipboardexport.h"

using namespace mz;
using mzexport::UsageError;

namespace {

std::atomic<bool> Interrupted{false};

void OnInterrupt(int) {
    Interrupted = true;
    // A second Ctrl-C ends the tool at once.
    std::signal(SIGINT, SIG_DFL);
}

[[noreturn]] void Fail(int Status, const std::string& Message) {
    std::cerr << "mzexport: " << Message << "\n";
    std::exit(Status);
}

std::string TypeAndDefault(const TPropInfo& p) {
    std::string s = p.TypeName;
    if (!p.Identifiers.empty() && p.Kind == TPropKind::pkEnum) {
        s += " (";
        for (std::size_t i = 0; i < p.Identifiers.size(); ++i) s += (i ? ", " : "") + p.Identifiers[i];
        s += ")";
    }
    return s;
}

void ListProperties(const std::string& KindName) {
    const TExportKind* kind = FindExportKind(KindName);
    if (!kind) throw UsageError{"unknown or unavailable export kind '" + KindName + "' (see --list-formats)"};
    auto exporter = kind->Create(nullptr);
    std::printf("%s (%s)\n", kind->ClassName.c_str(), kind->Name.c_str());
    for (const auto& l : mz::ListProperties(*exporter)) {
        const TPropInfo& p = *l.Info;
        std::string line = "  " + l.Path + " : " + TypeAndDefault(p);
        if (p.HasDefault) line += "  default " + p.Default;
        if (p.Kind != TPropKind::pkEvent && p.Kind != TPropKind::pkObject && p.Kind != TPropKind::pkComponent)
            line += "  = " + (l.Value.empty() ? std::string("''") : l.Value);
        if (!p.Stored) line += "  (not stored)";
        std::printf("%s\n", line.c_str());
    }
}

void ListFormats() {
    for (const auto& name : ExportKindNames()) {
        const TExportKind* k = FindExportKind(name);
        if (k) std::printf("%-10s %-6s %-16s %s\n", name.c_str(), k->Extension.c_str(), k->ClassName.c_str(),
                           k->Description.c_str());
        else std::printf("%-10s (not available in this version)\n", name.c_str());
    }
}

// Single-file outputs are written to a temporary file beside the target and renamed over
// it only when the export succeeds, so a failure never destroys the existing file.
struct OutputFile {
    std::string Target;
    std::string WritePath;
    bool Temporary = false;

    void Prepare(const std::string& Path, bool UseTemporary) {
        Target = Path;
        WritePath = Path;
        if (!UseTemporary) return;
        std::string dir = ExtractFilePath(Path);
        std::string ext = ExtractFileExt(Path);
        std::string tmpl = dir + "." + ExtractFileName(Path) + ".XXXXXX" + ext;
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        int fd = ::mkstemps(buf.data(), static_cast<int>(ext.size()));
        if (fd < 0) {
            int e = errno;
            throw EFCreateError(SystemErrorMessage("Cannot create file", Path, e), Path, e);
        }
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        ::close(fd);
        WritePath = buf.data();
        Temporary = true;
    }

    void Commit() {
        if (!Temporary) return;
        if (std::rename(WritePath.c_str(), Target.c_str()) != 0) {
            int e = errno;
            throw EFCreateError(SystemErrorMessage("Cannot replace file", Target, e), Target, e);
        }
        Temporary = false;
    }

    // Keeps a non-empty partial file beside the target; returns its name or "".
    std::string KeepPartial() {
        if (!Temporary) return WritePath;
        Temporary = false;
        struct stat st;
        if (::stat(WritePath.c_str(), &st) != 0) return {};
        if (st.st_size == 0) {
            std::remove(WritePath.c_str());
            return {};
        }
        std::string partial = Target + ".partial";
        if (std::rename(WritePath.c_str(), partial.c_str()) != 0) return WritePath;
        return partial;
    }
};

int Run(const mzexport::Options& o) {
    if (o.Help) {
        std::fputs(mzexport::UsageText(), stdout);
        return 0;
    }
    if (o.Version) {
        std::printf("mzexport %s\n", MZEXPORT_VERSION);
        return 0;
    }
    if (o.ListFormats) {
        ListFormats();
        return 0;
    }
    if (!o.ListProperties.empty()) {
        ListProperties(o.ListProperties);
        return 0;
    }

    // Usage checks first, before anything is opened.
    if (o.Format.empty()) throw UsageError{"--format KIND is required (see --list-formats)"};
    bool known = false;
    for (const auto& n : ExportKindNames()) known = known || n == o.Format;
    if (!known) throw UsageError{"unknown export kind '" + o.Format + "' (see --list-formats)"};
    const TExportKind* kind = FindExportKind(o.Format);
    if (!kind) throw UsageError{"export kind '" + o.Format + "' is not available in this version"};
    bool usesTemplates = !o.LoadTemplate.empty() || !o.SaveTemplate.empty();
    if (usesTemplates && kind->ClassName != "TMzHTMLExport")
        throw UsageError{"--load-template and --save-template apply to --format html only"};
    // --save-template without a source and an output only writes the template file.
    bool templateOnly = !o.SaveTemplate.empty() && o.Db.empty() && o.Pg.empty() && o.Table.empty() &&
                        o.Query.empty() && o.Output.empty();
    if (!templateOnly) {
        if (o.Db.empty() == o.Pg.empty()) throw UsageError{"give exactly one of --db FILE or --pg CONNINFO"};
        if (o.Table.empty() == o.Query.empty()) throw UsageError{"give exactly one of --table NAME or --query SQL"};
        if (kind->NeedsFile && o.Output.empty()) throw UsageError{"-o OUTPUT is required for --format " + o.Format};
        if (!kind->NeedsFile && !o.Output.empty())
            throw UsageError{"--format " + o.Format + " writes no file; leave out -o"};
        if (o.Output == "-" && !kind->CanStream)
            throw UsageError{"--format " + o.Format + " cannot write to standard output; give a file name"};
    }
    if (!o.LoadTemplate.empty() && ::access(o.LoadTemplate.c_str(), R_OK) != 0) {
        int e = errno;
        throw EFOpenError(SystemErrorMessage("Cannot open template file", o.LoadTemplate, e), o.LoadTemplate, e);
    }

    for (const auto& [name, value] : o.Locale) {
        try {
            if (!DefaultFormatSettings().SetByName(name, value))
                throw UsageError{"unknown locale setting '" + name + "'"};
        } catch (const EConvertError& e) {
            throw UsageError{"--locale " + name + ": " + e.Message()};
        }
    }

    auto exporter = kind->Create(nullptr);
    auto* html = dynamic_cast<TMzHTMLExport*>(exporter.get());
    if (html && !o.LoadTemplate.empty()) html->LoadTemplateFromFile(o.LoadTemplate);
    for (const auto& s : o.Settings) {
        if (SameText(s.Path, "FileName")) throw UsageError{"set the output file with -o, not --set FileName"};
        try {
            if (s.Append) AppendToListProperty(*exporter, s.Path, s.Value);
            else SetPropertyByPath(*exporter, s.Path, s.Value);
        } catch (const EPropertyError& e) {
            throw UsageError{"--set " + s.Path + ": " + e.Message() + " (see --list-properties " + o.Format + ")"};
        }
    }
    if (html && !o.SaveTemplate.empty()) {
        html->SaveTemplateToFile(o.SaveTemplate);
        if (templateOnly) return 0;
    }
    if (html && o.Output == "-" && (html->MaxRecords() > 0 || html->UsingCSS() == TUsingCSS::usExternal))
        throw UsageError{"--format html writes only one page with an internal style block to standard output; "
                         "give a file name for MaxRecords or UsingCSS=usExternal"};
    // A script needs a table to insert into: unless one was set, it is the exported table
    // (or "query_result" for a query).
    if (const TPropInfo* tableName = PublishedPropertiesOf(*exporter).Find("TableName");
        tableName && tableName->GetText && tableName->GetText(*exporter).empty())
        SetPropertyByPath(*exporter, "TableName", o.Table.empty() ? "query_result" : o.Table);
    // Opening and printing happen after the file has its final name; a kind without a
    // file (the clipboard) starts its own viewer.
    bool open = o.Open || exporter->ShowFile();
    bool print = o.Print || exporter->PrintFile();
    exporter->SetShowFile(!kind->NeedsFile && open);
    exporter->SetPrintFile(!kind->NeedsFile && print);

    std::unique_ptr<TDataSet> data = mzexport::OpenSource(o);

    OutputFile out;
    if (kind->NeedsFile) {
        if (o.Output == "-") out.Prepare(StandardOutputName, false);
        else out.Prepare(o.Output, !kind->MultiFile);
        exporter->SetFileName(out.WritePath);
    }
    exporter->SetDataset(data.get());

    bool showProgress = o.Progress.value_or(::isatty(2) != 0);
    mzexport::Progress progress(showProgress, showProgress ? data->RecordCount() : -1);
    auto onRecord = [&](const char* phase) {
        progress.Step(phase);
        if (Interrupted) exporter->Stop();
    };
    exporter->OnRecordExported = [&](TObject*, int) { onRecord("exporting"); };
    if (auto* ascii = dynamic_cast<TMzASCIIExport*>(exporter.get()))
        ascii->OnRecordFetched = [&](TObject*, int) { onRecord("measuring"); };
    if (auto* clip = dynamic_cast<TMzClipboardExport*>(exporter.get()))
        clip->OnRecordFetched = [&](TObject*, int) { onRecord("measuring"); };
    bool stopped = false;
    exporter->OnStopExport = [&](TObject*) { stopped = true; };

    std::signal(SIGINT, OnInterrupt);
    try {
        exporter->Execute();
    } catch (const Exception& e) {
        progress.Finish();
        std::string partial = out.KeepPartial();
        if (e.Message().empty() || partial.empty() || partial == StandardOutputName) throw;
        Fail(1, e.Message() + " (partial output kept in " + partial + ")");
    }
    progress.Finish();
    if (stopped || Interrupted) {
        std::string partial = out.KeepPartial();
        Fail(130, "stopped" + (partial.empty() || partial == StandardOutputName ? std::string()
                                                                             : "; partial output kept in " + partial));
    }
    out.Commit();
    try {
        if (kind->NeedsFile && open) ShellExecute("open", out.Target);
        if (kind->NeedsFile && print) ShellExecute("print", out.Target);
    } catch (const EProcessError& e) {
        Fail(1, out.Target + " is written; " + e.Message());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(mzexport::ParseCommandLine(argc, argv));
    } catch (const UsageError& e) {
        std::cerr << "mzexport: " << e.Message << "\n" << "Try 'mzexport --help' for more information.\n";
        return 2;
    } catch (const EWriteError& e) {
        if (e.ErrorCode() == EPIPE) return 141;  // reader went away: end quietly
        std::cerr << "mzexport: " << e.Message() << "\n";
        return 1;
    } catch (const Exception& e) {
        std::cerr << "mzexport: " << e.Message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "mzexport: " << e.what() << "\n";
        return 1;
    }
}
