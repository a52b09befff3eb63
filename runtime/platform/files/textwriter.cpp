/*
 * Gathers text in a string buffer and passes it to a stream in large blocks. The inline writers in
 * the header append while the text fits and otherwise call Spill or SpillBlanks, which empty the
 * buffer first so that bytes keep their order. Close flushes and then drops the stream, which ends
 * the writer's use.
 */
#include "mzexport/platform/files/textwriter.h"

#include "mzexport/platform/files/iofaults.h"

namespace mz {

namespace {
constexpr std::size_t TextBufferSize = 256 * 1024;
}

TTextWriter::TTextWriter(const std::string& FileName)
    : FOwned(std::make_unique<TFileStream>(FileName, TFileMode::fmCreate)),
      FStream(FOwned.get()),
      FLimit(OutputBufferSize(TextBufferSize)) {
    FBuffer.reserve(FLimit);
}

TTextWriter::TTextWriter(TStream& Stream) : FStream(&Stream), FLimit(OutputBufferSize(TextBufferSize)) {
    FBuffer.reserve(FLimit);
}

TTextWriter::~TTextWriter() {
    try {
        if (FStream) FlushBuffer();
    } catch (...) {
        // Reported by Close(); a destructor cannot.
    }
}

void TTextWriter::FlushBuffer() {
    if (FBuffer.empty()) return;
    std::string pending;
    // The buffer is emptied before the write, so if WriteBuffer throws, the destructor does not
    // send the same bytes again.
    pending.swap(FBuffer);
    FBuffer.reserve(FLimit);
    FStream->WriteBuffer(pending.data(), static_cast<std::int64_t>(pending.size()));
}

void TTextWriter::Spill(std::string_view S) {
    FlushBuffer();
    if (S.size() >= FLimit)
        FStream->WriteBuffer(S.data(), static_cast<std::int64_t>(S.size()));
    else
        FBuffer.append(S);
}

void TTextWriter::SpillBlanks(std::size_t N) {
    FlushBuffer();
    if (N < FLimit) {
        FBuffer.append(N, ' ');
        return;
    }
    static constexpr char Blanks[] = "                                                                ";
    constexpr std::size_t Block = sizeof Blanks - 1;
    for (; N > 0; N -= std::min(N, Block)) FStream->WriteBuffer(Blanks, static_cast<std::int64_t>(std::min(N, Block)));
}

void TTextWriter::Flush() {
    FlushBuffer();
    FStream->Flush();
}

void TTextWriter::Close() {
    if (!FStream) return;
    FlushBuffer();
    if (FOwned)
        FOwned->Close();
    else
        FStream->Flush();
    // With no stream, a second Close returns at once and the destructor writes nothing.
    FStream = nullptr;
}

}  // namespace mz
