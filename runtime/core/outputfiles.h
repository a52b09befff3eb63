// The files of one export run, written under temporary names beside their targets and
// moved into place only when the run succeeds, so that a failed run never destroys a
// file that was there before.
#pragma once

#include <string>
#include <vector>

#include "mzexport/api.h"

namespace mz {

class MZEXPORT_API TOutputFiles {
public:
    TOutputFiles() = default;
    TOutputFiles(const TOutputFiles&) = delete;
    TOutputFiles& operator=(const TOutputFiles&) = delete;
    // Removes the files still staged (neither committed nor kept).
    ~TOutputFiles();

    // Adds Target and returns the name to write it under: a new, empty, hidden file in
    // Target's directory (so that the rename stays on one file system) that keeps
    // Target's extension and gets the permissions of the existing Target, or those of a
    // new file. A symbolic link is followed: the file it points to is the one replaced.
    // An existing Target that is no regular file (a pipe, a device) cannot be replaced
    // and is written directly: Add returns it as it is, and nothing below touches it;
    // so is standard output (StandardOutputName).
    // Raises EFCreateError naming Target when the file cannot be created (no such
    // directory, a directory of that name ...), and Exception when Target (by its
    // absolute path) is in the set already.
    std::string Add(const std::string& Target);
    bool Contains(const std::string& Target) const;

    // Renames every staged file over its target, in the order they were added; a
    // caller adds what other files refer to (a style sheet, the pages of an index)
    // before the files that refer to it. Each rename is atomic, so every target is at
    // every moment either its old or its new file, whole. A rename that fails raises
    // EFCreateError naming its target: the files before it are in place, it and the
    // ones after it stay staged.
    void Commit();
    // Renames every staged file that holds data to its target + ".partial" (replacing
    // such a file) and removes the empty ones; returns the kept names in order. A
    // staged file that cannot be renamed is kept under its temporary name.
    std::vector<std::string> KeepPartial();
    // Removes every staged file.
    void Discard();

    // Message with every staged name in it replaced by its target as it was given: a
    // failure while writing a staged file is reported under the name the user knows.
    std::string TargetMessage(std::string Message) const;
    // Inside a catch block: rethrows the exception being handled, a file error (the
    // EInOutError family, same class) with its message and file name told by target.
    [[noreturn]] void RethrowForTargets() const;

    // The targets as they were given, in the order they were added.
    std::vector<std::string> Targets() const;
    std::size_t Count() const { return FEntries.size(); }

private:
    struct TEntry {
        std::string Target;  // as given
        std::string Final;   // the file the rename replaces (a link's destination)
        std::string Key;     // absolute path, for the look-up
        std::string Path;    // what is written; Final itself when written directly
        bool Staged;         // Path still waits for Commit, KeepPartial or Discard
    };
    std::vector<TEntry> FEntries;
};

}  // namespace mz
