#include "excel/biffwriter.h"

#include <bit>

#include "platform/codepage.h"
#include "platform/sysutils.h"

namespace mz {

std::string BiffText(std::string_view Utf8, int CodePage) {
    std::string out = Utf8ToCodePage(Utf8, CodePage);
    if (out.size() <= static_cast<std::size_t>(biff::MaxTextBytes)) return out;
    // One byte per character: cut anywhere.
    if (out.size() == Utf8Length(Utf8)) {
        out.resize(biff::MaxTextBytes);
        return out;
    }
    // A multi-byte code page: add whole characters while they fit.
    std::string cut;
    std::size_t i = 0;
    while (i < Utf8.size()) {
        std::size_t n = 1;
        auto lead = static_cast<unsigned char>(Utf8[i]);
        if (lead >= 0xF0) n = 4;
        else if (lead >= 0xE0) n = 3;
        else if (lead >= 0xC0) n = 2;
        if (n > Utf8.size() - i) n = Utf8.size() - i;
        std::string ch = Utf8ToCodePage(Utf8.substr(i, n), CodePage);
        if (cut.size() + ch.size() > static_cast<std::size_t>(biff::MaxTextBytes)) break;
        cut += ch;
        i += n;
    }
    return cut;
}

TBiffWriter::TBiffWriter(TStream& Stream, std::size_t BufferSize) : FStream(Stream), FLimit(BufferSize) {
    FBuffer.reserve(BufferSize + 512);
}

void TBiffWriter::Reserve(std::size_t Bytes) {
    if (FBuffer.size() + Bytes > FLimit) Flush();
}

void TBiffWriter::Flush() {
    if (FBuffer.empty()) return;
    FStream.WriteBuffer(FBuffer.data(), static_cast<std::int64_t>(FBuffer.size()));
    FBuffer.clear();
}

void TBiffWriter::Put16(std::uint16_t V) {
    FBuffer.push_back(static_cast<char>(V & 0xFF));
    FBuffer.push_back(static_cast<char>(V >> 8));
}

void TBiffWriter::Begin(std::uint16_t Id, std::size_t Length) {
    Reserve(4 + Length);
    Put16(Id);
    Put16(static_cast<std::uint16_t>(Length));
}

void TBiffWriter::CountedRecord(std::uint16_t Id, std::string_view Text) {
    if (Text.size() > static_cast<std::size_t>(biff::MaxTextBytes)) Text = Text.substr(0, biff::MaxTextBytes);
    Begin(Id, 1 + Text.size());
    FBuffer.push_back(static_cast<char>(Text.size()));
    FBuffer.append(Text);
}

void TBiffWriter::Bof() {
    Begin(biff::rtBof, 4);
    Put16(0x0000);  // version
    Put16(0x0010);  // worksheet
}

void TBiffWriter::CodePage(std::uint16_t CodePage) {
    Begin(biff::rtCodePage, 2);
    Put16(CodePage);
}

void TBiffWriter::Dimensions() {
    Begin(biff::rtDimensions, 10);
    Put16(0);   // first row
    Put16(4);   // last row + 1
    Put16(0);   // first column
    Put16(14);  // last column + 1
    Put16(0);
}

void TBiffWriter::Font(std::uint16_t Height, std::uint16_t Flags, std::string_view Name) {
    if (Name.size() > static_cast<std::size_t>(biff::MaxTextBytes)) Name = Name.substr(0, biff::MaxTextBytes);
    Begin(biff::rtFont, 5 + Name.size());
    Put16(Height);
    Put16(Flags);
    FBuffer.push_back(static_cast<char>(Name.size()));
    FBuffer.append(Name);
}

void TBiffWriter::XF(std::uint8_t FontIndex, std::uint8_t FormatIndex) {
    Begin(biff::rtXF, 4);
    FBuffer.push_back(static_cast<char>(FontIndex));
    FBuffer.push_back(0);
    FBuffer.push_back(static_cast<char>(0x40 | (FormatIndex & 0x3F)));  // locked
    FBuffer.push_back(0);
}

void TBiffWriter::CellStart(std::uint16_t Row, std::uint16_t Col, std::uint8_t XFIndex) {
    Put16(Row);
    Put16(Col);
    FBuffer.push_back(static_cast<char>(0x40 | (XFIndex & 0x3F)));  // locked
    FBuffer.push_back(0);
    FBuffer.push_back(0);
}

void TBiffWriter::Integer(std::uint16_t Row, std::uint16_t Col, std::uint8_t XFIndex, std::uint16_t Value) {
    Begin(biff::rtInteger, 9);
    CellStart(Row, Col, XFIndex);
    Put16(Value);
}

void TBiffWriter::Number(std::uint16_t Row, std::uint16_t Col, std::uint8_t XFIndex, double Value) {
    Begin(biff::rtNumber, 15);
    CellStart(Row, Col, XFIndex);
    auto bits = std::bit_cast<std::uint64_t>(Value);
    for (int i = 0; i < 8; ++i) FBuffer.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void TBiffWriter::Label(std::uint16_t Row, std::uint16_t Col, std::uint8_t XFIndex, std::string_view Text) {
    if (Text.size() > static_cast<std::size_t>(biff::MaxTextBytes)) Text = Text.substr(0, biff::MaxTextBytes);
    Begin(biff::rtLabel, 8 + Text.size());
    CellStart(Row, Col, XFIndex);
    FBuffer.push_back(static_cast<char>(Text.size()));
    FBuffer.append(Text);
}

void TBiffWriter::ColWidth(std::uint8_t Col, std::uint16_t Width) {
    Begin(biff::rtColWidth, 4);
    FBuffer.push_back(static_cast<char>(Col));
    FBuffer.push_back(static_cast<char>(Col));
    Put16(Width);
}

void TBiffWriter::Eof() { Begin(biff::rtEof, 0); }

} // namespace mz
