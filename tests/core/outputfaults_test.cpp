// What a failing disk or a failing event handler leaves behind, for every kind of export:
// the Nth write, flush or close fails (N = 1, 2, ... until a run succeeds), or a handler
// throws. A failing run must raise, report no success (no OnEndExport, nothing opened or
// printed), release its files, and keep the partial-file rules: a format that writes
// FileName directly leaves the partial file there, one that stages its files replaces
// none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "mzexport/core/exportkinds.h"
#include "mzexport/data/memdataset.h"
#include "mzexport/excel/xlsxexport.h"
#include "mzexport/formats/dbfexport.h"
#include "mzexport/html/htmlexport.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/desktop/clipboard.h"
#include "mzexport/platform/desktop/shell.h"
#include "mzexport/platform/files/iofaults.h"
#include "mzexport/rtf/rtfexport.h"
#include "mzexport/text/clipboardexport.h"
#include "support/files.h"
#include "support/shell.h"

using namespace mz;
using mztest::ReadFile;
using mztest::ShellLog;
using mztest::TempDir;
using mztest::WriteFile;
namespace fs = std::filesystem;

namespace {

// Stands in the target before a run that is made to fail; finding it unchanged afterwards proves
// that a staged export did not touch the file.
const std::string Previous = "the user's previous file\n";

// Three records chosen to reach the escaping code of the formats: quotes and a semicolon, markup
// characters with a non-ASCII letter, and a record with empty values. The values follow the order
// of the field definitions. The caller owns the data set and must keep it alive as long as the
// export uses it.
std::unique_ptr<TMemoryDataSet> SmallData() {
    auto ds = std::make_unique<TMemoryDataSet>();
    ds->AddFieldDef("ID", TFieldType::ftInteger);
    ds->AddFieldDef("NAME", TFieldType::ftString, 20);
    ds->AddFieldDef("PRICE", TFieldType::ftFloat);
    ds->AddFieldDef("DAY", TFieldType::ftDate);
    ds->AddFieldDef("PAID", TFieldType::ftBoolean);
    ds->AppendRecord({std::int64_t{1}, std::string("Ann \"A\"; B"), 12.5, TDateTimeValue{36526.0}, true});
    ds->AppendRecord({std::int64_t{2}, std::string("Zoë & <Zed>"), -0.25, TDateTimeValue{45000.5}, false});
    ds->AppendRecord({std::int64_t{3}, std::monostate{}, 1e6, std::monostate{}, std::monostate{}});
    ds->Open();
    return ds;
}

// Counts the entries of the Linux descriptor directory. The iterator's own descriptor is counted
// too, so the number is meaningful just in comparison with another call.
int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// A set, because directory iteration has no defined order.
std::set<std::string> Names(const fs::path& Dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir)) names.insert(e.path().filename().string());
    return names;
}

// One component of a kind, set up on its own data, opening and printing its file.
struct Export {
    // Declared before E, so it is destroyed after the component that points to it.
    std::unique_ptr<TMemoryDataSet> Data = SmallData();
    std::unique_ptr<TMzExport> E;
    int Ended = 0, Stopped = 0;

    // The event handlers capture this, so an Export has to stay where it was constructed.
    Export(const TExportKind& Kind, const fs::path& Target) : E(Kind.MakeUnique()) {
        E->SetDataset(Data.get());
        E->SetFileName(Target.string());
        E->SetShowFile(true);
        E->SetPrintFile(true);
        E->OnEndExport = [this](TObject*) { ++Ended; };
        E->OnStopExport = [this](TObject*) { ++Stopped; };
        // A fixed clock keeps the time of the run out of the output. Without it a later run could
        // differ from the reference bytes for that reason alone.
        if (auto* dbf = dynamic_cast<TMzDBFExport*>(E.get())) dbf->Clock = [] { return TDateTime{45000.0}; };
        if (auto* xlsx = dynamic_cast<TMzXLSXExport*>(E.get())) xlsx->Clock = [] { return TDateTime{45000.0}; };
    }
};

std::vector<std::string> FileKinds() {
    std::vector<std::string> names;
    for (const TExportKind* k : ExportKinds())
        if (k->NeedsFile) names.push_back(k->Name);
    return names;
}

// Error is the errno value to inject, and its strerror text must turn up in the exception message.
// Persistent tells a single failure from one that lasts.
struct FaultMode {
    const char* Name;
    bool Persistent;
    int Error;
};
// With a single failure the operations after it work again, so an error that is swallowed could
// end as a success. With a lasting one the clean-up has to cope with a disk that still refuses.
const FaultMode Modes[] = {{"OneFailure", false, EIO}, {"FullFromThenOn", true, ENOSPC}};

// Checks a run that failed: the error, the events, the shell, the descriptors, the files.
void ExpectCleanFailure(const TExportKind& Kind, const Export& X, const fs::path& Target, int Descriptors,
                        const ShellLog& Shell, const std::string& Message, const FaultMode& Mode) {
    // The message has to quote the target as the user gave it, so the name of a staged file in its
    // place does not pass.
    EXPECT_NE(Message.find("\"" + Target.string() + "\""), std::string::npos) << Message;
    EXPECT_NE(Message.find(std::strerror(Mode.Error)), std::string::npos) << Message;
    EXPECT_EQ(X.Ended, 0) << "a failed run fired OnEndExport";
    EXPECT_EQ(X.Stopped, 0);
    EXPECT_TRUE(Shell.Commands.empty()) << "a failed run opened or printed its file";
    EXPECT_EQ(OpenDescriptors(), Descriptors) << "a failed run left a file open";
    // Beside the target itself just its ".partial" file may remain; a staged file under a
    // temporary name counts as left behind.
    std::set<std::string> allowed{Target.filename().string(), Target.filename().string() + ".partial"};
    for (const std::string& n : Names(Target.parent_path())) EXPECT_TRUE(allowed.count(n)) << "left behind: " << n;
    // Kinds that have SetOutputFiles stage their files, so the old content must survive. The
    // others write the target directly, and there the file has to exist, whatever it holds.
    if (Kind.SetOutputFiles) {
        EXPECT_EQ(ReadFile(Target), Previous) << "a failed run replaced the file";
    } else {
        EXPECT_TRUE(fs::exists(Target)) << "the partial file is not on disk";
    }
}

class OutputFaults : public ::testing::TestWithParam<std::tuple<std::string, FaultMode>> {};

}  // namespace

// Runs the export once undisturbed for reference, then again and again with operation 1, 2, 3 and
// so on failing. An export with 40 operations fails 40 times and succeeds at n = 41, where the
// fault lies beyond its last operation; that success ends the loop.
TEST_P(OutputFaults, EveryWriteFlushAndCloseThatFailsEndsTheRunWithAClearError) {
    const TExportKind& kind = *FindExportKind(std::get<0>(GetParam()));
    const FaultMode mode = std::get<1>(GetParam());
    TempDir dir;
    const fs::path target = dir / ("out" + kind.Extension);
    std::string reference;
    {
        ShellLog shell;
        Export x(kind, target);
        ASSERT_TRUE(x.E->Execute());
        reference = ReadFile(target);
        // One command opens the file and one prints it. This shows that the empty command list
        // demanded after a failure means something.
        ASSERT_EQ(shell.Commands.size(), 2u);
    }
    int failures = 0;
    for (std::int64_t n = 1;; ++n) {
        SCOPED_TRACE("failing operation " + std::to_string(n));
        // Each round starts from the same state, because the run before may have left a damaged
        // target or a partial file. This happens outside the fault scope, so these writes are not
        // counted.
        WriteFile(target, Previous);
        fs::remove(target.string() + ".partial");
        ShellLog shell;
        Export x(kind, target);
        // Taken once the component exists and compared while it still exists, so Execute itself
        // must close its files and cannot leave that to the destructor.
        const int descriptors = OpenDescriptors();
        std::string message;
        bool finished = false, fired = false;
        {
            // The scope covers Execute alone; the checks below read files after it has ended.
            // Other exception types are not caught and fail the test.
            TIoFaultScope fault({.FailAt = n, .Error = mode.Error, .Persistent = mode.Persistent});
            try {
                finished = x.E->Execute();
            } catch (const EInOutError& e) {
                message = e.Message();
            }
            // Has to be asked while the fault scope is still open.
            fired = IoFaultFired();
        }
        if (finished) {
            // The run claims success, so the fault must not have been reached. If it was, an error
            // got lost on the way.
            EXPECT_FALSE(fired) << "a failed operation was reported as success";
            EXPECT_EQ(ReadFile(target), reference) << "written unbuffered, the file differs";
            EXPECT_EQ(x.Ended, 1);
            break;
        }
        ++failures;
        // Also catches an Execute that returned false without raising anything.
        ASSERT_FALSE(message.empty()) << "no file error";
        ExpectCleanFailure(kind, x, target, descriptors, shell, message, mode);
        // The checks above are non-fatal, so the loop goes on and reports further failing
        // operations. The limit stops an export that would not succeed at any n.
        if (HasFatalFailure() || failures > 5000) break;
    }
    // Guards against an empty proof: if the fault did not reach the export, the first round would
    // succeed and nothing would have been tested.
    EXPECT_GE(failures, 3);
}

// Pairs each file kind with both modes; the test name joins the two, as in kind_OneFailure.
INSTANTIATE_TEST_SUITE_P(EveryKind, OutputFaults,
                         ::testing::Combine(::testing::ValuesIn(FileKinds()), ::testing::ValuesIn(Modes)),
                         [](const auto& Info) { return std::get<0>(Info.param) + "_" + std::get<1>(Info.param).Name; });

TEST(OutputFaults, EveryFileOfAMultiFileHtmlRunKeepsItsPreviousContent) {
    const TExportKind& kind = *FindExportKind("html");
    TempDir dir;
    // Three records at one per page give three pages; the index and the external style sheet bring
    // the run to five files.
    const std::vector<std::string> files{"out.html", "out01.html", "out02.html", "out03.html", "style.css"};
    auto configure = [&](Export& X) {
        SetPropertyByPath(*X.E, "MaxRecords", "1");
        SetPropertyByPath(*X.E, "GenerateIndex", "true");
        SetPropertyByPath(*X.E, "UsingCSS", "usExternal");
        SetPropertyByPath(*X.E, "CSSFileName", (dir / "style.css").string());
    };
    std::map<std::string, std::string> reference;
    {
        ShellLog shell;
        Export x(kind, dir / "out.html");
        configure(x);
        ASSERT_TRUE(x.E->Execute());
        for (const auto& f : files) reference[f] = ReadFile(dir / f);
        // The exact set of names also shows that an undisturbed run leaves no staged files.
        ASSERT_EQ(Names(dir), std::set<std::string>(files.begin(), files.end()));
    }
    int failures = 0;
    for (std::int64_t n = 1;; ++n) {
        SCOPED_TRACE("failing operation " + std::to_string(n));
        // Empties the directory first, so partial files of the previous round cannot be taken for
        // this round's.
        for (const auto& e : Names(dir)) fs::remove(dir / e);
        // The name is part of the content, so a file that ended up under another's name would be
        // noticed.
        for (const auto& f : files) WriteFile(dir / f, Previous + f);
        ShellLog shell;
        Export x(kind, dir / "out.html");
        configure(x);
        bool finished = false;
        std::string message;
        {
            TIoFaultScope fault({.FailAt = n});
            try {
                finished = x.E->Execute();
            } catch (const EInOutError& e) {
                message = e.Message();
            }
        }
        if (finished) {
            for (const auto& f : files) EXPECT_EQ(ReadFile(dir / f), reference[f]) << f;
            break;
        }
        ++failures;
        // Staged files have names that begin with a dot, so a slash followed by a dot in the
        // message would give one away instead of the file the user asked for.
        EXPECT_EQ(message.find("/."), std::string::npos) << "names a staged file: " << message;
        EXPECT_EQ(x.Ended, 0);
        EXPECT_TRUE(shell.Commands.empty());
        // All five must be untouched, also those whose new content was complete before the
        // failure.
        for (const auto& f : files) EXPECT_EQ(ReadFile(dir / f), Previous + f) << f << " was replaced";
        for (const auto& e : Names(dir))
            EXPECT_TRUE(std::find(files.begin(), files.end(), e) != files.end() || e.ends_with(".partial"))
                << "left behind: " << e;
        // Stricter than the test above: a non-fatal failure stops the loop too, as five files per
        // round would repeat it many times.
        if (HasFailure() || failures > 5000) break;
    }
    EXPECT_GE(failures, 5);
}

namespace {

// A clipboard whose Nth placement (SetText, AppendText or Flush) fails.
class TFailingClipboard : public TMemoryClipboard {
public:
    // Calls the base class directly, so the initial text does not count as a placement.
    explicit TFailingClipboard(int FailAt) : FFailAt(FailAt) { TMemoryClipboard::SetText("before"); }
    void SetText(std::string_view Text) override {
        // Steps before it stores, so a placement that fails leaves the earlier text as it was.
        Step();
        TMemoryClipboard::SetText(Text);
    }
    void AppendText(std::string_view Text) override {
        Step();
        TMemoryClipboard::AppendText(Text);
    }
    void Flush() override { Step(); }
    bool Fired = false;

private:
    // With FailAt = 2 the first call passes, the second throws and later ones pass again, since
    // the count has moved beyond the limit. Fired lets the test see a failure that the export
    // swallowed.
    void Step() {
        if (++FCount == FFailAt) {
            Fired = true;
            throw EClipboardError("the clipboard went away");
        }
    }
    int FFailAt, FCount = 0;
};

}  // namespace

// Same scheme as for files: n grows until the export makes fewer than n placements and so
// succeeds.
TEST(OutputFaults, AClipboardThatFailsEndsTheRunWithItsError) {
    for (const char* type : {"etSeparated", "etFixed"}) {
        SCOPED_TRACE(type);
        int failures = 0;
        for (int n = 1;; ++n) {
            ShellLog shell;
            Export x(*FindExportKind("clipboard"), "unused");
            SetPropertyByPath(*x.E, "ExportType", type);
            TFailingClipboard clip(n);
            // The cast is unchecked and relies on the kind "clipboard" creating this class. The
            // component gets a pointer to the local object.
            static_cast<TMzClipboardExport&>(*x.E).SetClipboard(&clip);
            try {
                ASSERT_TRUE(x.E->Execute());
                EXPECT_FALSE(clip.Fired);
                EXPECT_EQ(x.Ended, 1);
                EXPECT_NE(clip.GetText().find("Zoë"), std::string::npos);
                break;
            } catch (const EClipboardError& e) {
                ++failures;
                EXPECT_STREQ(e.what(), "the clipboard went away");
                EXPECT_EQ(x.Ended, 0);
                EXPECT_TRUE(shell.Commands.empty());
            }
        }
        // At least two placements have to be seen failing for each export type, so a run that
        // placed its text unchecked could not pass.
        EXPECT_GE(failures, 2);
    }
}

namespace {

// A type of its own, so that the test catches what a handler threw and not an error of the
// library.
struct HandlerError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Makes the event Name of the component throw; returns false when the kind has no such
// event.
bool ThrowFrom(const std::string& Name, const TExportKind& Kind, TMzExport& E, int& Calls) {
    // Name is captured by value because the handlers outlive this call; Calls is a reference, so
    // the caller's counter must live as long as the handlers may run. The count goes up before the
    // throw, which lets the test tell a lost exception from an event that did not fire.
    auto fail = [&Calls, Name] {
        ++Calls;
        throw HandlerError(Name);
    };
    if (Name == "OnBeginExport")
        E.OnBeginExport = [fail](TObject*) { fail(); };
    else if (Name == "OnRecordExported")
        E.OnRecordExported = [fail](TObject*, int) { fail(); };
    else if (Name == "OnEndExport")
        E.OnEndExport = [fail](TObject*) { fail(); };
    else if (Name == "OnStopExport")
        E.OnStopExport = [fail](TObject*) { fail(); };
    else if (Name == "OnGetExportText")
        E.OnGetExportText = [fail](TObject*, TField*, std::string&) { fail(); };
    else if (Name == "OnRecordFetched") {
        // The hook is optional in the kind's description, and false tells the caller to skip the
        // combination.
        if (!Kind.SetOnRecordFetched) return false;
        Kind.SetOnRecordFetched(E, [fail](TObject*, int) { fail(); });
    } else if (Name == "OnGetHTMLCellParams") {
        auto* h = dynamic_cast<TMzHTMLExport*>(&E);
        if (!h) return false;
        h->OnGetHTMLCellParams = [fail](TObject*, TField*, TAlign&, TFont*, TColor&) { fail(); };
    } else if (Name == "OnGetRTFCellParams") {
        auto* r = dynamic_cast<TMzRTFExport*>(&E);
        if (!r) return false;
        r->OnGetRTFCellParams = [fail](TObject*, TField*, TRTFAlign&, TFont*, TColor&) { fail(); };
    }
    return true;
}

// A name added here also needs a branch in ThrowFrom, which otherwise returns true without having
// set a handler.
const char* const Events[] = {"OnBeginExport",   "OnRecordExported", "OnEndExport",         "OnStopExport",
                              "OnGetExportText", "OnRecordFetched",  "OnGetHTMLCellParams", "OnGetRTFCellParams"};

}  // namespace

// Tries each kind with each event. The handler's exception has to leave Execute unchanged, after
// one call, with nothing sent to the shell and no descriptor left open.
TEST(HandlerFaults, AnExceptionFromEveryEventHandlerLeavesExecuteAndTheFileClosed) {
    for (const TExportKind* kind : ExportKinds()) {
        for (const std::string event : Events) {
            SCOPED_TRACE(kind->Name + " " + event);
            TempDir dir;
            const fs::path target = dir / ("out" + kind->Extension);
            ShellLog shell;
            Export x(*kind, target);
            TMemoryClipboard clip;
            clip.SetText("before");
            // Keeps the clipboard export on an in-memory clipboard instead of the desktop's.
            if (auto* c = dynamic_cast<TMzClipboardExport*>(x.E.get())) c->SetClipboard(&clip);
            if (event == "OnRecordFetched") SetPropertyByPath(*x.E, "GoToFirstRecord", "true");
            int calls = 0;
            // Runs after the Export constructor, so for OnEndExport and OnStopExport the throwing
            // handler replaces the counting one.
            if (!ThrowFrom(event, *kind, *x.E, calls)) continue;
            // The stop is requested before the run so that OnStopExport has a chance to fire; the
            // test does not insist that it does.
            if (event == "OnStopExport") x.E->Stop();
            const int descriptors = OpenDescriptors();
            bool raised = false;
            try {
                x.E->Execute();
            } catch (const HandlerError& e) {
                raised = true;
                EXPECT_EQ(e.what(), event);
            }
            // Holds both ways: a call must lead to an exception, and without a call there must be
            // none.
            EXPECT_EQ(raised, calls > 0) << "the handler's exception was lost";
            EXPECT_LE(calls, 1) << "the export went on after its handler failed";
            // Every kind fires these, except the dBase table, which takes its values from
            // the fields and offers them to no handler.
            const bool fires = event == "OnBeginExport" || event == "OnRecordExported" || event == "OnEndExport" ||
                               (event == "OnGetExportText" && kind->Name != "dbf");
            if (fires) {
                EXPECT_EQ(calls, 1) << "the event did not fire";
            }
            // Without an exception the run was an ordinary one that may use the shell, so the
            // checks below do not apply.
            if (!raised) continue;
            EXPECT_TRUE(shell.Commands.empty()) << "a failed run opened or printed its file";
            EXPECT_EQ(OpenDescriptors(), descriptors) << "a failed run left a file open";
            if (event != "OnEndExport") {
                EXPECT_EQ(x.Ended, 0);
            }
        }
    }
}
