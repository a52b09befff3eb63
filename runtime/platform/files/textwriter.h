// Buffered 8-bit text output with CR LF line ends.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "mzexport/api.h"
#include "mzexport/platform/files/streams.h"

namespace mz {

// Writes text through a large buffer to a stream (a file, or standard output).
// Bytes are written as they are; WriteLn appends CR LF. While an output fault is armed
// (platform/iofaults.h) the writer has no buffer and hands every write on at once.
class MZEXPORT_API TTextWriter : public TObject {
public:
    // Creates or replaces FileName.
    explicit TTextWriter(const std::string& FileName);
    // Writes to a stream that the writer does not own.
    explicit TTextWriter(TStream& Stream);
    ~TTextWriter() override;

    void Write(std::string_view S) {
        if (S.size() > FLimit - FBuffer.size())
            Spill(S);
        else
            FBuffer.append(S);
    }
    void Write(char C) {
        if (FBuffer.size() >= FLimit)
            Spill(std::string_view(&C, 1));
        else
            FBuffer.push_back(C);
    }
    void WriteLn(std::string_view S = {}) {
        Write(S);
        Write(std::string_view("\r\n", 2));
    }
    // Writes N blanks.
    void WriteBlanks(std::size_t N) {
        if (N <= FLimit - FBuffer.size())
            FBuffer.append(N, ' ');
        else
            SpillBlanks(N);
    }

    void Flush();
    // Flushes and closes the file; raises when the data cannot be written.
    void Close();

private:
    void Spill(std::string_view S);
    void SpillBlanks(std::size_t N);
    void FlushBuffer();
    std::unique_ptr<TFileStream> FOwned;
    TStream* FStream = nullptr;
    std::size_t FLimit;  // the buffer's size
    std::string FBuffer;
};

}  // namespace mz
