// The output stream of the stream-based formats, and the INI writer of hexadecimal values.
#pragma once

#include <string>
#include <string_view>

#include "mzexport/api.h"
#include "mzexport/platform/files/inifiles.h"
#include "mzexport/platform/files/streams.h"

namespace mz {

// A file stream with 8-bit text writing, CR LF line ends and in-place insertion.
class MZEXPORT_API TMzExportStream : public TFileStream {
public:
    // Creates the file, or empties an existing one, open for reading and writing.
    explicit TMzExportStream(const std::string& FileName);

    void StrWrite(std::string_view S) { WriteBuffer(S.data(), static_cast<std::int64_t>(S.size())); }
    void StrWriteln(std::string_view S) {
        StrWrite(S);
        NewLine();
    }
    void NewLine() { WriteBuffer("\r\n", 2); }

    // Inserts Count bytes at Position, moving the rest of the file back; the position
    // ends at the end of the stream. The tail moves through a block taken from the
    // operating system's virtual memory; "VirtualAlloc failed! :-(" when none can be had.
    void Insert(std::int64_t Position, const void* Buffer, std::int64_t Count);

protected:
    // Moves the bytes [From, To) Delta bytes further, from the end backwards, through a
    // block of at most InsertBlockSize bytes: memory does not grow with the file.
    void ShiftBack(std::int64_t From, std::int64_t To, std::int64_t Delta);
    static constexpr std::int64_t InsertBlockSize = 1 << 20;
};

inline constexpr const char* SVirtualAllocFailed = "VirtualAlloc failed! :-(";

// An INI file that can write an integer as "0x" and at least six upper-case hex digits.
class MZEXPORT_API THexIniFile : public TIniFile {
public:
    using TIniFile::TIniFile;
    void WriteHex(const std::string& Section, const std::string& Ident, std::int32_t Value);
};

}  // namespace mz
