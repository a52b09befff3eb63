// Byte streams: the file stream and an in-memory stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/platform/components/component.h"

namespace mz {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class MZEXPORT_API TStream : public TObject {
public:
    // Reads up to Count bytes; returns the number read.
    virtual std::int64_t Read(void* Buffer, std::int64_t Count) = 0;
    // Writes up to Count bytes; returns the number written.
    virtual std::int64_t Write(const void* Buffer, std::int64_t Count) = 0;
    virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;

    // Reads or writes exactly Count bytes, raising EReadError / EWriteError otherwise.
    void ReadBuffer(void* Buffer, std::int64_t Count);
    void WriteBuffer(const void* Buffer, std::int64_t Count);

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }
    virtual std::int64_t Size();
    // Flushes buffered data to the operating system; raises on failure.
    virtual void Flush() {}

protected:
    // Names the stream in error messages.
    virtual std::string StreamName() const { return "stream"; }
};

enum class TFileMode { fmCreate, fmOpenRead, fmOpenReadWrite };

// The file name that stands for the process's standard output.
inline constexpr const char* StandardOutputName = "/dev/stdout";

// A file on disk. fmCreate creates the file or empties an existing one and opens it for
// reading and writing, exclusively. Errors name the file. Writes are buffered; Close (or
// the destructor) flushes, and Close reports a failure that the destructor cannot.
class MZEXPORT_API TFileStream : public TStream {
public:
    TFileStream(const std::string& FileName, TFileMode Mode);
    ~TFileStream() override;

    std::int64_t Read(void* Buffer, std::int64_t Count) override;
    std::int64_t Write(const void* Buffer, std::int64_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t Size() override;
    void Flush() override;
    // Flushes and closes; raises EWriteError when the data cannot be written.
    void Close();
    bool IsOpen() const { return FFd >= 0; }

    const std::string& FileName() const { return FFileName; }

protected:
    std::string StreamName() const override { return FFileName; }

private:
    void FlushBuffer();
    std::string FFileName;
    int FFd = -1;
    std::size_t FLimit;           // buffer size: FBuffer is handed on when it holds this much
    std::vector<char> FBuffer;    // pending writes at FBufferPos
    std::int64_t FBufferPos = 0;  // file offset of FBuffer[0]
    std::int64_t FPos = 0;        // logical position
    bool FSequential = false;     // standard output: written in order, never by offset
};

// A growable in-memory stream.
class MZEXPORT_API TMemoryStream : public TStream {
public:
    std::int64_t Read(void* Buffer, std::int64_t Count) override;
    std::int64_t Write(const void* Buffer, std::int64_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
    const std::string& Data() const { return FData; }

private:
    std::string FData;
    std::int64_t FPos = 0;
};

}  // namespace mz
