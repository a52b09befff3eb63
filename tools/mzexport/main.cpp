// mzexport: exports a table or query of an SQLite or PostgreSQL database to any of the
// library's formats, or to the clipboard.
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
#include "codepages.h"
#include "datasource.h"
#include "formrun.h"
#include "mzexport/core/exportkinds.h"
#include "mzexport/core/outputfiles.h"
#include "mzexport/data/sqlitedataset.h"
#include "mzexport/platform/desktop/process.h"
#include "mzexport/platform/desktop/shell.h"
#include "mzexport/platform/files/streams.h"
#include "mzexport/platform/formatting/formatsettings.h"
#include "mzexport/platform/formatting/strutils.h"
#include "progress.h"
#include "settings.h"

using namespace mz;
using mzexport::UsageError;

namespace {

// Set by the signal handler, read in the record callbacks and once more after the export.
std::atomic<bool> Interrupted{false};

// Only raises a flag, since very little may be done inside a signal handler. The export itself is
// stopped from the next record callback.
void OnInterrupt(int) {
    Interrupted = true;
    // A second Ctrl-C ends the tool at once.
    std::signal(SIGINT, SIG_DFL);
}

// std::exit does not unwind the stack, so destructors of Run's local objects do not run and the
// handlers in main are bypassed. Callers keep partial output before they come here.
[[noreturn]] void Fail(int Status, const std::string& Message) {
    std::cerr << "mzexport: " << Message << "\n";
    std::exit(Status);
}

// Gives the type name, followed for an enumeration by its identifiers in brackets, as in "T (a,
// b)".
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
    const TExportKind* kind = &mzexport::KindNamed(KindName);
    auto exporter = kind->MakeUnique();
    std::printf("%s (%s)\n", kind->ClassName.c_str(), kind->Name.c_str());
    // The mz:: prefix is needed: inside this namespace the plain name finds only the function
    // being defined here. The values shown are those of a freshly made exporter.
    for (const auto& l : mz::ListProperties(*exporter)) {
        const TPropInfo& p = *l.Info;
        std::string line = "  " + l.Path + " : " + TypeAndDefault(p);
        if (p.HasDefault) line += "  default " + p.Default;
        // Events, objects and components are listed without a value. An empty value is shown as ''
        // so that it can be seen.
        if (p.Kind != TPropKind::pkEvent && p.Kind != TPropKind::pkObject && p.Kind != TPropKind::pkComponent)
            line += "  = " + (l.Value.empty() ? std::string("''") : l.Value);
        if (!p.Stored) line += "  (not stored)";
        std::printf("%s\n", line.c_str());
    }
}

void ListFormats() {
    for (const TExportKind* k : ExportKinds())
        std::printf("%-10s %-6s %-16s %s\n", k->Name.c_str(), k->Extension.c_str(), k->ClassName.c_str(),
                    k->Description.c_str());
}

// The README's table of kinds.
void ListFormatsAsMarkdown() {
    std::printf("| Kind | Files | Component | Format | `-o -` | Documentation |\n|---|---|---|---|---|---|\n");
    for (const TExportKind* k : ExportKinds()) {
        std::string files;
        for (const std::string& e : k->Extensions()) files += (files.empty() ? "`" : ", `") + e + "`";
        if (files.empty()) files = "no file";
        if (k->MultiFile) files += " (or several files)";
        std::string component = "`" + k->ClassName + "`";
        if (!k->ExportType.empty()) component += " (`ExportType=" + k->ExportType + "`)";
        // The order of the tests matters: a kind with a StreamRefusal can stream in general but
        // may decline under some settings, so it must not be shown as a plain "yes".
        const char* stream = !k->NeedsFile || !k->CanStream ? "no" : k->StreamRefusal ? "single file only" : "yes";
        std::string docs = k->Documentation.empty() ? "" : "[" + k->Documentation + "](" + k->Documentation + ")";
        std::printf("| `%s` | %s | %s | %s | %s | %s |\n", k->Name.c_str(), files.c_str(), component.c_str(),
                    k->Description.c_str(), stream, docs.c_str());
    }
}

// "NAME" or "NAME and N more files" for the message about the partial output.
std::string PartialFiles(const std::vector<std::string>& Kept) {
    if (Kept.empty()) return {};
    std::string s = Kept.front();
    // Three kept files give "a.html and 2 more files", two give "a.html and 1 more file".
    if (Kept.size() > 1)
        s += " and " + std::to_string(Kept.size() - 1) + (Kept.size() == 2 ? " more file" : " more files");
    return s;
}

// The values are matched by position, so their order has to follow the members of TSourceOptions.
mztools::TSourceOptions Source(const mzexport::Options& o) { return {o.Db, o.Pg, o.Table, o.Query}; }

// Works in stages: requests for information, usage checks, settings, opening the data, export,
// commit. Usage errors found before the data is opened thus leave output files untouched. Failures
// leave by exception for main to report, or through Fail once partial output has to be mentioned.
int Run(const mzexport::Options& o) {
    if (o.Help) {
        std::fputs(mzexport::UsageText().c_str(), stdout);
        return 0;
    }
    if (o.Version) {
        std::printf("mzexport %s\n", MZEXPORT_VERSION);
        return 0;
    }
    if (o.ListFormats) {
        if (o.ListFormatsMarkdown)
            ListFormatsAsMarkdown();
        else
            ListFormats();
        return 0;
    }
    if (!o.ListProperties.empty()) {
        ListProperties(o.ListProperties);
        return 0;
    }

    // Usage checks first, before anything is opened.
    if (!o.Component.empty() && o.Form.empty()) throw UsageError{"--component needs --form FILE"};
    // Owns the form, and with it the exporter and data set used below, so it has to live until the
    // end of Run.
    mzexport::FormExport fromForm;
    if (!o.Form.empty()) fromForm = mzexport::LoadFormExport(o);
    const bool useForm = fromForm.Exporter != nullptr;
    const TExportKind* kind = useForm ? fromForm.Kind : &mzexport::ChooseKind(o);
    const std::string& format = kind->Name;
    // The output: -o, or the form's FileName.
    const std::string output = useForm && o.Output.empty() && kind->NeedsFile ? fromForm.Output : o.Output;
    bool usesTemplates = !o.LoadTemplate.empty() || !o.SaveTemplate.empty();
    // Only the LoadTemplate hook is tested, also on behalf of --save-template, so a kind that
    // provides it must provide SaveTemplate as well.
    if (usesTemplates && !kind->LoadTemplate)
        throw UsageError{"--load-template and --save-template apply to --format " +
                         mzexport::KindNames([](const TExportKind& k) { return bool(k.LoadTemplate); }, ", ") +
                         " only"};
    // --save-template without a source and an output only writes the template file.
    bool templateOnly = !useForm && !o.SaveTemplate.empty() && o.Db.empty() && o.Pg.empty() && o.Table.empty() &&
                        o.Query.empty() && o.Output.empty();
    if (!templateOnly) {
        if (!useForm)
            if (std::string e = mztools::SourceUsageError(Source(o)); !e.empty()) throw UsageError{e};
        if (kind->NeedsFile && output.empty())
            throw UsageError{useForm ? fromForm.Exporter->Name() + " has no FileName in " + o.Form + "; give -o OUTPUT"
                                     : "-o OUTPUT is required for --format " + format};
        if (!kind->NeedsFile && !o.Output.empty())
            throw UsageError{"--format " + format + " writes no file; leave out -o"};
        // Settles only what the kind can never do. Whether the chosen settings allow streaming is
        // asked after they have been applied.
        if (output == "-" && !kind->CanStream)
            throw UsageError{"--format " + format + " cannot write to standard output; give a file name"};
    }
    if (!o.LoadTemplate.empty() && ::access(o.LoadTemplate.c_str(), R_OK) != 0) {
        // errno is copied at once, before building the message can change it.
        int e = errno;
        throw EFOpenError(SystemErrorMessage("Cannot open template file", o.LoadTemplate, e), o.LoadTemplate, e);
    }

    for (const auto& [name, value] : o.Locale) {
        try {
            // A false result means an unknown name, an EConvertError a value that does not suit
            // the setting. Both become usage errors. The settings changed here are the shared
            // defaults, not those of one exporter.
            if (!DefaultFormatSettings().SetByName(name, value))
                throw UsageError{"unknown locale setting '" + name + "'"};
        } catch (const EConvertError& e) {
            throw UsageError{"--locale " + name + ": " + e.Message()};
        }
    }

    // Stays empty for a form, whose exporter belongs to the form. The plain pointer below serves
    // both cases and must not be deleted.
    std::unique_ptr<TMzExport> ownExporter;
    if (!useForm) ownExporter = kind->MakeUnique();
    TMzExport* exporter = useForm ? fromForm.Exporter : ownExporter.get();
    // Later steps override earlier ones: the template first, then --codepage, then each --set in
    // command-line order. "--codepage 1251 --set CodePage=1250" therefore ends with 1250 where
    // that is the property's path.
    if (!o.LoadTemplate.empty()) kind->LoadTemplate(*exporter, o.LoadTemplate);
    if (o.CodePage) mzexport::ApplyCodePage(*exporter, *o.CodePage, format);
    for (const auto& s : o.Settings) {
        // The file name is assigned further down, usually a temporary one, and would replace
        // whatever was set here.
        if (SameText(s.Path, "FileName")) throw UsageError{"set the output file with -o, not --set FileName"};
        try {
            mztools::ApplySetting(*exporter, s);
        } catch (const EPropertyError& e) {
            throw UsageError{"--set " + s.Path + ": " + e.Message() + " (see --list-properties " + format + ")"};
        }
    }
    if (!o.SaveTemplate.empty()) {
        kind->SaveTemplate(*exporter, o.SaveTemplate);
        if (templateOnly) return 0;
    }
    // Asked only now because the answer depends on the exporter's settings. An empty reason means
    // that it agrees.
    if (output == "-" && kind->StreamRefusal)
        if (std::string why = kind->StreamRefusal(*exporter); !why.empty())
            throw UsageError{"--format " + format + " " + why};
    // A script needs a table to insert into: unless one was set, it is the exported table
    // (or "query_result" for a query).
    std::string sourceTable = o.Table;
    // --form excludes --table, so the name comes from the form's data set. One without a TableName
    // leaves it empty, which leads to "query_result" below.
    if (useForm) {
        const TPropInfo* t = PublishedPropertiesOf(*fromForm.Data).Find("TableName");
        if (t && t->GetText) sourceTable = t->GetText(*fromForm.Data);
    }
    if (const TPropInfo* tableName = PublishedPropertiesOf(*exporter).Find("TableName");
        tableName && tableName->GetText && tableName->GetText(*exporter).empty())
        SetPropertyByPath(*exporter, "TableName", sourceTable.empty() ? "query_result" : sourceTable);
    // Opening and printing happen after the file has its final name; a kind without a
    // file (the clipboard) starts its own viewer.
    // A code page the kind cannot be written in is refused before anything is opened.
    const int codePage = mzexport::CheckedCodePage(*exporter);
    // Either the option or the exporter's own property is enough to ask for it.
    bool open = o.Open || exporter->ShowFile();
    bool print = o.Print || exporter->PrintFile();
    exporter->SetShowFile(!kind->NeedsFile && open);
    exporter->SetPrintFile(!kind->NeedsFile && print);

    std::unique_ptr<TDataSet> ownData;
    TDataSet* data = fromForm.Data;
    if (useForm)
        data->Open();
    else
        data = (ownData = mztools::OpenSource(Source(o))).get();

    // Every output file is written under a temporary name beside its target and renamed
    // into place only when the export succeeds, so a failed or stopped export never
    // destroys an existing file. A multi-file kind (html) stages all its files in it.
    TOutputFiles out;
    // Three ways to hand over the name: the standard output marker, the real name with &out for
    // kinds that stage their own files, or a temporary name from out.Add. In the last two, the
    // results reach their targets only through Commit.
    if (kind->NeedsFile) {
        if (output == "-") {
            exporter->SetFileName(StandardOutputName);
        } else if (kind->SetOutputFiles) {
            exporter->SetFileName(output);
            kind->SetOutputFiles(*exporter, &out);
        } else {
            exporter->SetFileName(out.Add(output));
        }
    }
    exporter->SetDataset(data);

    // Descriptor 2 is standard error, where progress is drawn. The record count is requested only
    // when progress is shown; otherwise -1 is passed.
    bool showProgress = o.Progress.value_or(::isatty(2) != 0);
    mzexport::Progress progress(showProgress, showProgress ? data->RecordCount() : -1);
    // Shared by both passes over the data. Stop is called here, in normal program flow, so Ctrl-C
    // takes effect at the next record.
    auto onRecord = [&](const char* phase) {
        progress.Step(phase);
        if (Interrupted) exporter->Stop();
    };
    exporter->OnRecordExported = [&](TObject*, int) { onRecord("exporting"); };
    // Kinds with a separate fetching pass report it too, which lets Ctrl-C interrupt that pass as
    // well.
    if (kind->SetOnRecordFetched) kind->SetOnRecordFetched(*exporter, [&](TObject*, int) { onRecord("measuring"); });
    bool stopped = false;
    exporter->OnStopExport = [&](TObject*) { stopped = true; };

    // Installed only now: during the earlier stages there is no partial output to keep, and Ctrl-C
    // is left to its previous handling.
    std::signal(SIGINT, OnInterrupt);
    try {
        exporter->Execute();
    } catch (const Exception& e) {
        progress.Finish();
        // A failure while writing a staged file is told by the file the user named.
        std::string message = out.TargetMessage(e.Message());
        std::string partial = PartialFiles(out.KeepPartial());
        // A closed pipe is rethrown so that main can end quietly with 141. The bare throw keeps
        // the exception's real type, which main's EWriteError handler depends on. An exception
        // without a message is passed on as well.
        if (auto* w = dynamic_cast<const EWriteError*>(&e); (w && w->ErrorCode() == EPIPE) || message.empty()) throw;
        Fail(1, message + (partial.empty() ? std::string() : " (partial output kept in " + partial + ")"));
    }
    // Progress shares standard error with the messages that follow, so it is finished first.
    progress.Finish();
    mzexport::ReportLostValues(*exporter, codePage);
    // Interrupted is tested too, because a Ctrl-C after the last record finds no callback left to
    // call Stop. Leaving here skips Commit, so existing targets are not replaced.
    if (stopped || Interrupted) {
        std::string partial = PartialFiles(out.KeepPartial());
        Fail(130, "stopped" + (partial.empty() ? std::string() : "; partial output kept in " + partial));
    }
    out.Commit();
    // Neither standard output nor a kind without a file leaves anything to open here.
    bool toFile = kind->NeedsFile && output != "-";
    try {
        if (toFile && open) ShellExecute("open", output);
        if (toFile && print) ShellExecute("print", output);
    } catch (const EProcessError& e) {
        // The export itself has succeeded and is committed; the message says so, although the
        // status is 1.
        Fail(1, output + " is written; " + e.Message());
    }
    return 0;
}

}  // namespace

// Maps each failure to its exit status. UsageError is a plain struct outside the exception classes
// and needs its own handler. EWriteError must come before Exception, which would otherwise catch
// it and hide the closed-pipe case.
int main(int argc, char** argv) {
    try {
        return Run(mzexport::ParseCommandLine(argc, argv));
    } catch (const UsageError& e) {
        std::cerr << "mzexport: " << e.Message << "\n"
                  << "Try 'mzexport --help' for more information.\n";
        return 2;
    } catch (const EWriteError& e) {
        // 141 is 128 plus 13, the number of SIGPIPE, the status a shell shows for a program ended
        // by that signal.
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
