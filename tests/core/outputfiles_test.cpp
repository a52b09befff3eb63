// The output-file set: staging beside the target, renaming into place, keeping or
// removing what a failed run wrote, and the files it must not replace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "mzexport/core/outputfiles.h"
#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/files/streams.h"
#include "support/files.h"

using namespace mz;
namespace fs = std::filesystem;
using mztest::ReadFile;
using mztest::TempDir;
using mztest::WriteFile;

namespace {

// Sorted, so that tests can compare against a literal list whatever order the directory gives.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the permission bits with the set-id and sticky bits and drops the file type, so a result
// compares directly with a value such as 0600. If stat fails, the zeroed struct makes it 0.
unsigned Mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

}  // namespace

TEST(OutputFiles, StagedFilesReplaceTheirTargetsOnlyOnCommit) {
    TempDir dir;
    WriteFile(dir / "list01.html", "old page");
    TOutputFiles files;
    std::string page = files.Add((dir / "list01.html").string());
    std::string sheet = files.Add((dir / "list.css").string());
    // Hidden, in the target's directory, with the target's extension.
    EXPECT_EQ(fs::path(page).parent_path(), dir);
    // rfind with position 0 tests for a prefix: the staged name is a dot, the full target name,
    // another dot, and then a part that is not fixed here.
    EXPECT_EQ(fs::path(page).filename().string().rfind(".list01.html.", 0), 0u) << page;
    EXPECT_EQ(fs::path(page).extension(), ".html");
    EXPECT_EQ(fs::path(sheet).extension(), ".css");
    // Add has already created the staged file, empty, before anything is written to it.
    EXPECT_EQ(ReadFile(page), "");
    WriteFile(page, "new page");
    WriteFile(sheet, "new sheet");
    EXPECT_EQ(ReadFile(dir / "list01.html"), "old page");
    EXPECT_FALSE(fs::exists(dir / "list.css"));
    // Paths are compared after normalizing, so a detour through "." finds the same target.
    EXPECT_TRUE(files.Contains((dir / "." / "list.css").string()));
    EXPECT_EQ(files.Targets(), (std::vector<std::string>{(dir / "list01.html").string(), (dir / "list.css").string()}));

    files.Commit();
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"list.css", "list01.html"}));
    EXPECT_EQ(ReadFile(dir / "list01.html"), "new page");
    EXPECT_EQ(ReadFile(dir / "list.css"), "new sheet");
    files.Discard();  // nothing is staged any more
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"list.css", "list01.html"}));
}

TEST(OutputFiles, DiscardAndTheDestructorRemoveWhatIsStagedAndKeepTheOldFiles) {
    TempDir dir;
    WriteFile(dir / "a.txt", "precious");
    {
        TOutputFiles files;
        WriteFile(files.Add((dir / "a.txt").string()), "half");
        files.Add((dir / "b.txt").string());
        files.Discard();
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.txt"}));
        // The set is used again after Discard, and this file is left to the destructor at the end
        // of the block.
        WriteFile(files.Add((dir / "c.txt").string()), "left over");
    }
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(ReadFile(dir / "a.txt"), "precious");
}

TEST(OutputFiles, KeepPartialKeepsWhatHoldsDataBesideItsTarget) {
    TempDir dir;
    WriteFile(dir / "a.html", "precious");
    WriteFile(dir / "b.html.partial", "from an earlier failure");
    TOutputFiles files;
    WriteFile(files.Add((dir / "a.html").string()), "<HTML>half");
    WriteFile(files.Add((dir / "b.html").string()), "<HTML>other");
    // A staged file that stayed empty is removed and not kept, so "c.html.partial" is missing from
    // the list below.
    files.Add((dir / "c.html").string());  // never written
    // Returns the kept paths in the order of the Add calls. The older "b.html.partial" is
    // overwritten, while the targets themselves stay as they were.
    auto kept = files.KeepPartial();
    EXPECT_EQ(kept, (std::vector<std::string>{(dir / "a.html.partial").string(), (dir / "b.html.partial").string()}));
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.html", "a.html.partial", "b.html.partial"}));
    EXPECT_EQ(ReadFile(dir / "a.html"), "precious");
    EXPECT_EQ(ReadFile(dir / "a.html.partial"), "<HTML>half");
    EXPECT_EQ(ReadFile(dir / "b.html.partial"), "<HTML>other");
    files.Commit();  // nothing is left to commit
    EXPECT_FALSE(fs::exists(dir / "b.html"));
}

TEST(OutputFiles, NewFilesTakeTheUmaskReplacedOnesKeepTheirPermissions) {
    TempDir dir;
    WriteFile(dir / "secret.csv", "old");
    fs::permissions(dir / "secret.csv", fs::perms::owner_read | fs::perms::owner_write);
    // With this mask a new file gets 0666 less 022, which is 0644. The mask belongs to the whole
    // process, so it is put back right after the two Add calls, and the mode checked after Commit
    // has to come from the time of Add.
    mode_t old = ::umask(022);
    TOutputFiles files;
    std::string secret = files.Add((dir / "secret.csv").string());
    files.Add((dir / "new.csv").string());
    ::umask(old);
    EXPECT_EQ(Mode(secret), 0600u) << "a private file must not become readable by others while it is written";
    files.Commit();
    EXPECT_EQ(Mode(dir / "secret.csv"), 0600u);
    EXPECT_EQ(Mode(dir / "new.csv"), 0644u);
}

TEST(OutputFiles, ALinkStaysALinkAndItsFileIsReplaced) {
    TempDir dir;
    fs::create_directories(dir / "real");
    WriteFile(dir / "real" / "page.html", "old");
    fs::create_symlink(dir / "real" / "page.html", dir / "page.html");
    TOutputFiles files;
    std::string path = files.Add((dir / "page.html").string());
    // The staged file lies beside the real file, not beside the link. Renaming onto the link's own
    // path would replace the link with a plain file.
    EXPECT_EQ(fs::path(path).parent_path(), dir / "real");
    WriteFile(path, "new");
    // Link and real path lead to one file, and two staged versions of it would overwrite each
    // other on Commit.
    EXPECT_THROW(files.Add((dir / "real" / "page.html").string()), Exception) << "the same file by another name";
    files.Commit();
    EXPECT_TRUE(fs::is_symlink(dir / "page.html"));
    EXPECT_EQ(ReadFile(dir / "real" / "page.html"), "new");
}

TEST(OutputFiles, PipesDevicesAndStandardOutputAreWrittenDirectly) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.csv").c_str(), 0600), 0);
    TOutputFiles files;
    // Add hands these targets back unchanged, since renaming a file over a pipe or device would
    // replace it. The pipe has no reader here, so opening it for writing in the usual way would
    // block the test.
    for (std::string target : {(dir / "pipe.csv").string(), std::string("/dev/null"), std::string(StandardOutputName)})
        EXPECT_EQ(files.Add(target), target);
    // With nothing staged all three calls must leave the pipe and the device alone.
    files.Commit();
    files.KeepPartial();
    files.Discard();
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.csv"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"pipe.csv"}));
}

TEST(OutputFiles, TargetsThatCannotBeWrittenAreRefusedByName) {
    TempDir dir;
    fs::create_directories(dir / "taken.html");
    // Both errors must come from Add itself, before an export has written anything, and must carry
    // the target's name, not that of a staged file.
    struct Case {
        fs::path Target;
        std::string Message;
    } cases[] = {
        {dir / "taken.html", "Cannot create file \"" + (dir / "taken.html").string() + "\": Is a directory"},
        {dir / "no-dir" / "x.html",
         "Cannot create file \"" + (dir / "no-dir" / "x.html").string() + "\": No such file or directory"},
    };
    TOutputFiles files;
    for (const auto& c : cases) {
        try {
            files.Add(c.Target.string());
            ADD_FAILURE() << c.Target << " was accepted";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), c.Message);
            EXPECT_EQ(e.FileName(), c.Target.string());
        }
    }
    files.Add((dir / "a.html").string());
    try {
        // "sub" does not exist, so the two names can be matched just by resolving the ".." in the
        // text of the path.
        files.Add((dir / "sub" / ".." / "a.html").string());
        ADD_FAILURE() << "a file added twice was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "The file \"" + (dir / "sub" / ".." / "a.html").string() + "\" is written twice in one export");
    }
    // The refused targets left no entry; what counts is "a.html" alone.
    EXPECT_EQ(files.Count(), 1u);
}

TEST(OutputFiles, ACommitThatFailsMidwayNamesTheFileAndKeepsTheRestStaged) {
    TempDir dir;
    WriteFile(dir / "c.html", "old c");
    TOutputFiles files;
    // The order matters: Commit renames in the order of Add, so "a.html" comes before the failure
    // and "c.html" after it.
    for (auto name : {"a.html", "b.html", "c.html"})
        WriteFile(files.Add((dir / name).string()), std::string("new ") + name);
    // A directory takes b.html's place after it was staged: its rename fails.
    fs::create_directories(dir / "b.html" / "inside");
    try {
        files.Commit();
        ADD_FAILURE() << "the commit succeeded";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.FileName(), (dir / "b.html").string());
        // Compares the start of the message, because the system's reason follows and is not fixed
        // here.
        EXPECT_EQ(e.Message().rfind("Cannot replace file \"" + (dir / "b.html").string() + "\": ", 0), 0u)
            << e.Message();
    }
    EXPECT_EQ(ReadFile(dir / "a.html"), "new a.html") << "renamed before the failure";
    EXPECT_EQ(ReadFile(dir / "c.html"), "old c") << "not reached";
    // There is no rollback: "a.html" is done and has left the set, while the failed file and the
    // one not reached are still staged and can be kept as partial files.
    EXPECT_EQ(files.KeepPartial(),
              (std::vector<std::string>{(dir / "b.html.partial").string(), (dir / "c.html.partial").string()}));
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.html", "b.html", "b.html.partial", "c.html", "c.html.partial"}));
}
