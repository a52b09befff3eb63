/*
 * Builds a list with one entry for every target added, and lets the Staged flag of each entry
 * decide what may still happen to its temporary file. Add creates the file and sets the flag;
 * Commit, KeepPartial and Discard clear it as they settle the entry, so the Discard in the
 * destructor skips what was settled before. Settled entries stay in the list, which keeps the
 * duplicate check and the translation of messages working after a commit.
 */
#include "mzexport/core/outputfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/files/filenames.h"
#include "mzexport/platform/files/streams.h"

namespace mz {

namespace {

namespace fs = std::filesystem;

// The absolute path with links and "." / ".." resolved as far as the path exists.
std::string AbsoluteKey(const std::string& Name) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(Name), ec);
    // The error_code overloads keep a look-up from throwing; without an absolute path the key is
    // the given one tidied as text, "a/../b" to "b".
    if (ec) return fs::path(Name).lexically_normal().string();
    fs::path resolved = fs::weakly_canonical(p, ec);
    return (ec ? p : resolved).lexically_normal().string();
}

[[noreturn]] void CannotCreate(const std::string& Target, int Error) {
    throw EFCreateError(SystemErrorMessage("Cannot create file", Target, Error), Target, Error);
}

// Six letters or digits, different in every call.
std::string RandomPart() {
    static constexpr char Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread needs no lock and is seeded once.
    thread_local std::mt19937_64 gen{std::random_device{}()};
    // The bounds are inclusive and sizeof counts the closing NUL: 63 - 2 = 61 is the index of the
    // last character.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Chars - 2);
    std::string s(6, ' ');
    for (char& c : s) c = Chars[pick(gen)];
    return s;
}

constexpr std::size_t MaxNameLength = 255;

}  // namespace

TOutputFiles::~TOutputFiles() { Discard(); }

bool TOutputFiles::Contains(const std::string& Target) const {
    std::string key = AbsoluteKey(Target);
    for (const auto& e : FEntries)
        if (e.Key == key) return true;
    return false;
}

std::string TOutputFiles::Add(const std::string& Target) {
    // Standard output is whatever the process was given (a pipe, a terminal, a file
    // that the shell opened for appending): never replaced.
    if (Target == StandardOutputName) {
        // Returning before the duplicate check lets standard output be added more than once.
        FEntries.push_back({Target, Target, Target, Target, false});
        return Target;
    }
    struct stat st {};
    bool exists = ::stat(Target.c_str(), &st) == 0;  // follows a link
    std::string final = Target;
    struct stat lst {};
    // Renaming over the link itself would turn it into a regular file, so its destination becomes
    // the rename target.
    if (exists && ::lstat(Target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        std::error_code ec;
        fs::path dest = fs::canonical(Target, ec);
        if (!ec) final = dest.string();
    }
    std::string key = AbsoluteKey(final);
    for (const auto& e : FEntries)
        if (e.Key == key) throw Exception("The file \"" + Target + "\" is written twice in one export");
    // Refused now, because the rename over a directory would fail only in Commit, after the whole
    // export was written.
    if (exists && S_ISDIR(st.st_mode)) CannotCreate(Target, EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        FEntries.push_back({Target, final, key, final, false});
        return final;
    }

    fs::path f(final);
    std::string name = f.filename().string();
    std::string ext = ExtractFileExt(name);
    // "report.csv" gives a name like ".report.csv.Ab12Cd.csv". When that could pass the length
    // limit, the name is left out: ".Ab12Cd.csv".
    std::string prefix = "." + (name.size() + ext.size() + 9 <= MaxNameLength ? name + "." : std::string());
    fs::path dir = f.parent_path();
    for (int attempt = 0;; ++attempt) {
        std::string path = (dir / (prefix + RandomPart() + ext)).string();
        // The process's umask applies to the new file as to any file it creates.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            int e = errno;
            // O_EXCL refuses a name that exists, so no other file is overwritten; a clash gets a
            // new random part, at most 100 times.
            if (e == EEXIST && attempt < 100) continue;
            CannotCreate(Target, e);
        }
        // Unlike open, fchmod is not subject to the umask, so the mode of the old file is taken
        // over exactly.
        if (exists && ::fchmod(fd, st.st_mode & 07777) != 0) {
            // Saved first, since close and unlink may change errno.
            int e = errno;
            ::close(fd);
            ::unlink(path.c_str());
            CannotCreate(Target, e);
        }
        ::close(fd);
        FEntries.push_back({Target, final, key, path, true});
        return path;
    }
}

void TOutputFiles::Commit() {
    for (auto& e : FEntries) {
        if (!e.Staged) continue;
        if (std::rename(e.Path.c_str(), e.Final.c_str()) != 0) {
            int err = errno;
            throw EFCreateError(SystemErrorMessage("Cannot replace file", e.Target, err), e.Target, err);
        }
        // Cleared only after the rename worked, so a repeated Commit resumes at the entry that
        // failed.
        e.Staged = false;
    }
}

std::vector<std::string> TOutputFiles::KeepPartial() {
    std::vector<std::string> kept;
    for (auto& e : FEntries) {
        if (!e.Staged) continue;
        e.Staged = false;
        struct stat st {};
        if (::stat(e.Path.c_str(), &st) != 0) continue;
        if (st.st_size == 0) {
            ::unlink(e.Path.c_str());
            continue;
        }
        // Built from the name as given, not from Final: for a link the partial file lands beside
        // the link.
        std::string partial = e.Target + ".partial";
        kept.push_back(std::rename(e.Path.c_str(), partial.c_str()) == 0 ? partial : e.Path);
    }
    return kept;
}

void TOutputFiles::Discard() {
    for (auto& e : FEntries) {
        if (!e.Staged) continue;
        // The result of unlink is ignored, as the destructor comes through here and must not
        // throw.
        e.Staged = false;
        ::unlink(e.Path.c_str());
    }
}

std::string TOutputFiles::TargetMessage(std::string Message) const {
    for (const auto& e : FEntries) {
        if (e.Path == e.Target) continue;
        // Moving past the inserted target keeps a target that contains the staged name from being
        // replaced again without end.
        for (std::size_t p = 0; (p = Message.find(e.Path, p)) != std::string::npos; p += e.Target.size())
            Message.replace(p, e.Path.size(), e.Target);
    }
    return Message;
}

namespace {

template <class E>
[[noreturn]] void RethrowAs(const EInOutError& Error, const TOutputFiles& Files) {
    std::string file = Files.TargetMessage(Error.FileName());
    throw E(Files.TargetMessage(Error.Message()), file, Error.ErrorCode());
}

}  // namespace

void TOutputFiles::RethrowForTargets() const {
    try {
        throw;
    } catch (const EInOutError& e) {
        // Nothing to translate: the bare throw passes on the original object with its own class.
        if (TargetMessage(e.Message()) == e.Message() && TargetMessage(e.FileName()) == e.FileName()) throw;
        // The first match decides the class thrown, so the general classes come last; tested
        // earlier, they would hide the specific ones.
        if (dynamic_cast<const EFCreateError*>(&e)) RethrowAs<EFCreateError>(e, *this);
        if (dynamic_cast<const EFOpenError*>(&e)) RethrowAs<EFOpenError>(e, *this);
        if (dynamic_cast<const EReadError*>(&e)) RethrowAs<EReadError>(e, *this);
        if (dynamic_cast<const EWriteError*>(&e)) RethrowAs<EWriteError>(e, *this);
        if (dynamic_cast<const EStreamError*>(&e)) RethrowAs<EStreamError>(e, *this);
        RethrowAs<EInOutError>(e, *this);
    }
}

std::vector<std::string> TOutputFiles::Targets() const {
    std::vector<std::string> t;
    t.reserve(FEntries.size());
    for (const auto& e : FEntries) t.push_back(e.Target);
    return t;
}

}  // namespace mz
