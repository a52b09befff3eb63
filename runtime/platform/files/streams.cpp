/*
 * Provides all-or-nothing reads and writes on top of Read and Write, a file stream with a write
 * buffer, and a stream over memory. In the file stream FPos is the logical position, while FBuffer
 * holds bytes not yet written that belong at file offset FBufferPos. Write collects bytes there,
 * FlushBuffer hands them to the system, and Read flushes first so that it sees them. Callers that
 * need to know of a failed write must call Close, because the destructor drops errors.
 */
#include "mzexport/platform/files/streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/files/iofaults.h"

namespace mz {

namespace {
constexpr std::size_t FileBufferSize = 256 * 1024;
}

void TStream::ReadBuffer(void* Buffer, std::int64_t Count) {
    // A short read is an error here, whereas Read just returns the smaller count. Code 0 keeps
    // system text out of the message, since no system error is known at this point.
    if (Count > 0 && Read(Buffer, Count) != Count)
        throw EReadError(SystemErrorMessage("Stream read error", StreamName(), 0), StreamName());
}

void TStream::WriteBuffer(const void* Buffer, std::int64_t Count) {
    if (Count > 0 && Write(Buffer, Count) != Count)
        throw EWriteError(SystemErrorMessage("Stream write error", StreamName(), 0), StreamName());
}

// Measures by seeking to the end and back. A stream whose Seek needs Size for soEnd must have a
// Size of its own, as TFileStream does, or the two would call each other endlessly.
std::int64_t TStream::Size() {
    std::int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    std::int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

// ---- TFileStream -----------------------------------------------------------------------

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode)
    : FFileName(FileName), FLimit(OutputBufferSize(FileBufferSize)) {
    if (Mode == TFileMode::fmCreate && FileName == StandardOutputName) {
        // The process's own standard output, written in order where it stands: a file it
        // was redirected to keeps what is already in it.
        FFd = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
        // The descriptor is a duplicate numbered 3 or higher, so closing this stream leaves the
        // process's standard output open.
        if (FFd < 0) {
            int e = errno;
            throw EFCreateError(SystemErrorMessage("Cannot write to", "standard output", e), FileName, e);
        }
        // Makes FlushBuffer use write; pwrite with offsets counted from 0 would overwrite the
        // start of a redirected file.
        FSequential = true;
        return;
    }
    int flags = O_CLOEXEC;
    struct stat existing;
    // Pipes, terminals and devices (standard output) are opened for writing only: opening
    // a pipe for reading as well would make this stream its own reader.
    const bool special = ::stat(FileName.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode);
    switch (Mode) {
        case TFileMode::fmCreate:
            // A regular file is opened for reading as well, so that what was written can be read
            // back through the same stream.
            flags |= special ? O_WRONLY : (O_RDWR | O_CREAT | O_TRUNC);
            break;
        case TFileMode::fmOpenRead:
            flags |= O_RDONLY;
            break;
        case TFileMode::fmOpenReadWrite:
            flags |= O_RDWR;
            break;
    }
    FFd = ::open(FileName.c_str(), flags, 0666);
    if (FFd < 0) {
        // Copied at once, because building the message may change errno.
        int e = errno;
        if (Mode == TFileMode::fmCreate)
            throw EFCreateError(SystemErrorMessage("Cannot create file", FileName, e), FileName, e);
        throw EFOpenError(SystemErrorMessage("Cannot open file", FileName, e), FileName, e);
    }
    // LOCK_NB makes a file locked elsewhere fail at once instead of waiting. Other lock errors are
    // let pass, so a file system without locks can still be written. Closing the descriptor
    // releases the lock.
    if (Mode != TFileMode::fmOpenRead) {
        struct stat st;
        // Exclusive access while the file is written (advisory; regular files only).
        if (::fstat(FFd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(FFd, LOCK_EX | LOCK_NB) != 0 &&
            errno == EWOULDBLOCK) {
            ::close(FFd);
            FFd = -1;
            throw EFCreateError(SystemErrorMessage("Cannot create file", FileName, EWOULDBLOCK), FileName, EWOULDBLOCK);
        }
    }
}

TFileStream::~TFileStream() {
    if (FFd >= 0) {
        try {
            FlushBuffer();
        } catch (...) {
            // A destructor cannot report; Close() is where failures surface.
        }
        // Called so that this close is counted like one made by Close; its result has nowhere to
        // go.
        IoFaultFor(TIoOperation::ioClose);
        ::close(FFd);
    }
}

void TFileStream::FlushBuffer() {
    std::size_t done = 0;
    // The system may take only part of the data, so the loop goes on from done. With FBufferPos
    // 1000 and 300 bytes, a first write of 100 is followed by 200 bytes at offset 1100.
    while (done < FBuffer.size()) {
        ssize_t n = -1;
        int injected = IoFaultFor(TIoOperation::ioWrite);
        if (injected != 0) {
            errno = injected;
        } else {
            if (!FSequential)
                n = ::pwrite(FFd, FBuffer.data() + done, FBuffer.size() - done,
                             static_cast<off_t>(FBufferPos + static_cast<std::int64_t>(done)));
            if (FSequential || (n < 0 && errno == ESPIPE)) {
                // Pipes and terminals cannot seek: write in order.
                n = ::write(FFd, FBuffer.data() + done, FBuffer.size() - done);
            }
        }
        if (n < 0) {
            // A real interruption is retried, but an injected EINTR is reported like other
            // injected errors.
            if (errno == EINTR && injected == 0) continue;
            int e = errno;
            // Dropped so that a later flush, such as the destructor's, does not try the failed
            // bytes again.
            FBuffer.clear();
            throw EWriteError(SystemErrorMessage("Cannot write file", FFileName, e), FFileName, e);
        }
        done += static_cast<std::size_t>(n);
    }
    FBuffer.clear();
}

std::int64_t TFileStream::Write(const void* Buffer, std::int64_t Count) {
    if (Count <= 0) return 0;
    // The buffer holds one unbroken run of bytes. With 100 bytes buffered from offset 0 and a Seek
    // to 10, position 10 differs from 100, so the old run is flushed and a new one starts at 10.
    if (!FBuffer.empty() && FPos != FBufferPos + static_cast<std::int64_t>(FBuffer.size())) FlushBuffer();
    if (FBuffer.empty()) {
        FBufferPos = FPos;
        if (FBuffer.capacity() < FLimit) FBuffer.reserve(FLimit);
    }
    const char* p = static_cast<const char*>(Buffer);
    FBuffer.insert(FBuffer.end(), p, p + Count);
    FPos += Count;
    // A limit of 0 is reached by each write, which then goes out at once. A block larger than the
    // limit is buffered whole and flushed here.
    if (FBuffer.size() >= FLimit) FlushBuffer();
    return Count;
}

std::int64_t TFileStream::Read(void* Buffer, std::int64_t Count) {
    FlushBuffer();
    std::int64_t done = 0;
    char* p = static_cast<char*>(Buffer);
    while (done < Count) {
        ssize_t n = ::pread(FFd, p + done, static_cast<std::size_t>(Count - done), static_cast<off_t>(FPos));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            throw EReadError(SystemErrorMessage("Cannot read file", FFileName, e), FFileName, e);
        }
        // End of file: the result is then smaller than Count, and FPos has moved only by what was
        // read.
        if (n == 0) break;
        done += n;
        FPos += n;
    }
    return done;
}

// Only moves FPos and flushes nothing; the next Write notices the jump. A position before the
// start becomes 0, while one past the end is kept.
std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
    switch (Origin) {
        case TSeekOrigin::soBeginning:
            FPos = Offset;
            break;
        case TSeekOrigin::soCurrent:
            FPos += Offset;
            break;
        case TSeekOrigin::soEnd:
            FPos = Size() + Offset;
            break;
    }
    if (FPos < 0) FPos = 0;
    return FPos;
}

std::int64_t TFileStream::Size() {
    struct stat st;
    std::int64_t fileSize = ::fstat(FFd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
    // Buffered bytes may reach past the file on disk: with 100 bytes there and 30 buffered from
    // 90, the size is 120.
    return std::max(fileSize, FBufferPos + static_cast<std::int64_t>(FBuffer.size()));
}

void TFileStream::Flush() {
    if (int e = IoFaultFor(TIoOperation::ioFlush)) {
        FBuffer.clear();
        throw EWriteError(SystemErrorMessage("Cannot write file", FFileName, e), FFileName, e);
    }
    FlushBuffer();
}

void TFileStream::Close() {
    // A second Close does nothing.
    if (FFd < 0) return;
    try {
        FlushBuffer();
    } catch (...) {
        ::close(FFd);
        FFd = -1;
        throw;
    }
    int injected = IoFaultFor(TIoOperation::ioClose);
    int rc = ::close(FFd);
    // An error from close itself goes before an injected one. EINTR is not taken as a failure, and
    // close is not repeated, as the descriptor number may already belong to another file.
    int e = rc != 0 && errno != EINTR ? errno : injected;
    // Reset before the throw, so the destructor does not close the descriptor again.
    FFd = -1;
    if (e != 0) throw EWriteError(SystemErrorMessage("Cannot write file", FFileName, e), FFileName, e);
}

// ---- TMemoryStream ---------------------------------------------------------------------

std::int64_t TMemoryStream::Read(void* Buffer, std::int64_t Count) {
    // Seek may have left FPos past the end; the lower bound of 0 then makes this an empty read.
    std::int64_t avail = std::max<std::int64_t>(0, Size() - FPos);
    std::int64_t n = std::min(Count, avail);
    if (n > 0) std::memcpy(Buffer, FData.data() + FPos, static_cast<std::size_t>(n));
    FPos += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* Buffer, std::int64_t Count) {
    if (Count <= 0) return 0;
    // Grows the data only when the write passes the end: size 10, FPos 8 and Count 5 give 13.
    // Writing inside the data overwrites in place.
    if (FPos + Count > Size()) FData.resize(static_cast<std::size_t>(FPos + Count));
    std::memcpy(FData.data() + FPos, Buffer, static_cast<std::size_t>(Count));
    FPos += Count;
    return Count;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
    switch (Origin) {
        case TSeekOrigin::soBeginning:
            FPos = Offset;
            break;
        case TSeekOrigin::soCurrent:
            FPos += Offset;
            break;
        case TSeekOrigin::soEnd:
            FPos = Size() + Offset;
            break;
    }
    // Only the lower end is limited; a position past the end takes no memory until Write grows the
    // data.
    if (FPos < 0) FPos = 0;
    return FPos;
}

}  // namespace mz
