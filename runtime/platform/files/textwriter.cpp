#include "platform/files/textwriter.h"

namespace mz {

namespace {
constexpr std::size_t TextBufferSize = 256 * 1024;
}

TTextWriter::TTextWriter(const std::string& FileName)
    : FOwned(std::make_unique<TFileStream>(FileName, TFileMode::fmCreate)), FStream(FOwned.get()) {
    FBuffer.reserve(TextBufferSize);
}

TTextWriter::TTextWriter(TStream& Stream) : FStream(&Stream) { FBuffer.reserve(TextBufferSize); }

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
    pending.swap(FBuffer);
    FBuffer.reserve(TextBufferSize);
    FStream->WriteBuffer(pending.data(), static_cast<std::int64_t>(pending.size()));
}

void TTextWriter::Spill(std::string_view S) {
    FlushBuffer();
    if (S.size() >= FBuffer.capacity()) FStream->WriteBuffer(S.data(), static_cast<std::int64_t>(S.size()));
    else FBuffer.append(S);
}

void TTextWriter::SpillBlanks(std::size_t N) {
    while (N > 0) {
        if (FBuffer.size() == FBuffer.capacity()) FlushBuffer();
        std::size_t room = std::min(N, FBuffer.capacity() - FBuffer.size());
        FBuffer.append(room, ' ');
        N -= room;
    }
}

void TTextWriter::Flush() {
    FlushBuffer();
    FStream->Flush();
}

void TTextWriter::Close() {
    if (!FStream) return;
    FlushBuffer();
    if (FOwned) FOwned->Close();
    else FStream->Flush();
    FStream = nullptr;
}

} // namespace mz
