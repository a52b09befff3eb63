/*
 * Implements insertion into the middle of an output file, and hexadecimal values for INI files.
 * Insert checks the position, has ShiftBack open a gap by moving the tail through a temporary
 * memory block, then writes the new bytes into the gap.
 */
#include "mzexport/core/exportstream.h"

#include <sys/mman.h>

#include <algorithm>

#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/formatting/format.h"
#include "mzexport/platform/formatting/integers.h"

namespace mz {

TMzExportStream::TMzExportStream(const std::string& FileName) : TFileStream(FileName, TFileMode::fmCreate) {}

namespace {

// A block of anonymous virtual memory, returned to the system on every way out.
class TVirtualBlock {
public:
    explicit TVirtualBlock(std::size_t Size) : FSize(Size) {
        FData = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // Throwing from the constructor skips the destructor, so munmap never sees a failed
        // mapping.
        if (FData == MAP_FAILED) throw Exception(SVirtualAllocFailed);
    }
    ~TVirtualBlock() { ::munmap(FData, FSize); }
    TVirtualBlock(const TVirtualBlock&) = delete;
    TVirtualBlock& operator=(const TVirtualBlock&) = delete;
    void* Data() const { return FData; }

private:
    void* FData;
    std::size_t FSize;
};

}  // namespace

void TMzExportStream::ShiftBack(std::int64_t From, std::int64_t To, std::int64_t Delta) {
    // An empty range must stop here, as mmap refuses a length of zero.
    if (To <= From) return;
    TVirtualBlock block(static_cast<std::size_t>(std::min(InsertBlockSize, To - From)));
    // Works from the end so that no block overwrites bytes still to be read. A tail of 2,500,000
    // bytes from 0 moves in blocks starting at 1,451,424, then 402,848, then 0.
    for (std::int64_t end = To; end > From;) {
        const std::int64_t len = std::min(InsertBlockSize, end - From);
        const std::int64_t start = end - len;
        TFileStream::Seek(start, TSeekOrigin::soBeginning);
        ReadBuffer(block.Data(), len);
        TFileStream::Seek(start + Delta, TSeekOrigin::soBeginning);
        WriteBuffer(block.Data(), len);
        end = start;
    }
}

void TMzExportStream::Insert(std::int64_t Position, const void* Buffer, std::int64_t Count) {
    std::int64_t size = Size();
    if (Position < 0 || Position > size)
        throw EWriteError("Insert position " + IntToStr(Position) + " is outside \"" + FileName() + "\"", FileName());
    if (Count > 0) {
        // Nothing to move for an append.
        ShiftBack(Position, size, Count);
        TFileStream::Seek(Position, TSeekOrigin::soBeginning);
        WriteBuffer(Buffer, Count);
    }
    // Also reached when Count is zero, so later writes append in either case.
    TFileStream::Seek(0, TSeekOrigin::soEnd);
}

void THexIniFile::WriteHex(const std::string& Section, const std::string& Ident, std::int32_t Value) {
    // Going through the unsigned type keeps a negative value at eight digits: -1 gives FFFFFFFF,
    // not sixteen digits.
    WriteString(Section, Ident, Format("0x%.6x", {static_cast<std::int64_t>(static_cast<std::uint32_t>(Value))}));
}

}  // namespace mz
