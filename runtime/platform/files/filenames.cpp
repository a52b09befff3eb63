// File-name helpers.
#include "mzexport/platform/files/filenames.h"

namespace mz {

namespace {
bool IsPathDelim(char C) { return C == '/' || C == '\\'; }

// Index of the '.' that starts the extension, or npos.
std::size_t ExtensionDot(std::string_view F) {
    // Runs backwards so that the last dot wins: "a.tar.gz" gives 5. A separator or colon ends the
    // search, so the dot in "dir.d/file" does not count.
    for (std::size_t I = F.size(); I > 0; --I) {
        char C = F[I - 1];
        if (C == '.') return I - 1;
        if (IsPathDelim(C) || C == ':') break;
    }
    return std::string_view::npos;
}

// Index just past the last separator or colon, or 0 without one. ExtractFilePath and
// ExtractFileName both cut here, so their results joined give the input back.
std::size_t NameStart(std::string_view F) {
    for (std::size_t I = F.size(); I > 0; --I)
        if (IsPathDelim(F[I - 1]) || F[I - 1] == ':') return I;
    return 0;
}
}  // namespace

// Extension is appended as it stands and must bring its own dot; without an old extension it is
// simply added.
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension) {
    std::size_t Dot = ExtensionDot(FileName);
    std::string R(FileName.substr(0, Dot == std::string_view::npos ? FileName.size() : Dot));
    R += Extension;
    return R;
}

std::string ExtractFileExt(std::string_view FileName) {
    std::size_t Dot = ExtensionDot(FileName);
    return Dot == std::string_view::npos ? std::string() : std::string(FileName.substr(Dot));
}

std::string ExtractFileName(std::string_view FileName) { return std::string(FileName.substr(NameStart(FileName))); }

std::string ExtractFilePath(std::string_view FileName) { return std::string(FileName.substr(0, NameStart(FileName))); }

}  // namespace mz
