/*
 * Packs worksheet records into a buffer and passes it to the stream in blocks. Each record method
 * asks Begin, or CellStart for cells, for room, then fills the payload through the returned
 * pointer, numbers low byte first. The caller sets the order: Bof opens the sheet and Eof closes
 * it. BiffText converts texts to the code page beforehand; the record methods only cut them to
 * MaxTextBytes.
 */
#include "mzexport/excel/biffwriter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "mzexport/platform/files/iofaults.h"
#include "mzexport/platform/formatting/codepage.h"

namespace mz {

std::string BiffText(std::string_view Utf8, int CodePage, std::size_t* Replaced) {
    return Utf8ToCodePageFitted(Utf8, CodePage, biff::MaxTextBytes, Replaced);
}

// Pure ASCII text comes back as a view of Utf8 with Buffer untouched; other text is converted into
// Buffer. The caller must therefore keep both alive and unchanged while it uses the view. The
// UTF-16 pages cannot take the shortcut because even ASCII needs two bytes there.
std::string_view BiffText(std::string_view Utf8, int CodePage, std::string& Buffer, std::size_t* Replaced) {
    bool ascii = CodePage != 1200 && CodePage != 1201;  // not the UTF-16 code pages
    for (std::size_t i = 0; ascii && i < Utf8.size(); ++i) ascii = static_cast<unsigned char>(Utf8[i]) < 0x80;
    if (ascii) {
        if (Replaced) *Replaced = 0;
        return Utf8.substr(0, std::min<std::size_t>(Utf8.size(), biff::MaxTextBytes));
    }
    Buffer = BiffText(Utf8, CodePage, Replaced);
    return Buffer;
}

namespace {

char* Put16(char* P, std::uint16_t V) {
    P[0] = static_cast<char>(V & 0xFF);
    P[1] = static_cast<char>(V >> 8);
    return P + 2;
}

// The longest record: a LABEL of 255 characters.
constexpr std::size_t MaxRecord = 4 + 8 + 255;

}  // namespace

// FSize is at least MaxRecord, 4 + 8 + 255 = 267 bytes, so the longest record fits an emptied
// buffer whatever FLimit is.
TBiffWriter::TBiffWriter(TStream& Stream, std::size_t BufferSize)
    : FStream(Stream), FSize(std::max(BufferSize, MaxRecord)), FLimit(OutputBufferSize(FSize)) {
    FBuffer = std::make_unique<char[]>(FSize);
}

void TBiffWriter::Flush() {
    if (FUsed == 0) return;
    FStream.WriteBuffer(FBuffer.get(), static_cast<std::int64_t>(FUsed));
    FUsed = 0;
}

// Counts the whole record as used before its payload exists. The caller must fill all Length bytes
// before the next Begin, which may flush and reuse the memory. A label of 5 characters has Length
// 8 + 5 = 13 and takes 17 bytes.
char* TBiffWriter::Begin(std::uint16_t Id, std::size_t Length) {
    if (FUsed + 4 + Length > FLimit) Flush();
    char* p = FBuffer.get() + FUsed;
    FUsed += 4 + Length;
    p = Put16(p, Id);
    return Put16(p, static_cast<std::uint16_t>(Length));
}

// Length is the whole payload, including the 7 bytes written here: row, column and three attribute
// bytes. Hence 9 for a 16-bit integer and 15 for a double. Six bits hold XFIndex: 5 gives 0x45,
// while 64 would wrap to 0.
char* TBiffWriter::CellStart(std::uint16_t Id, std::size_t Length, std::uint16_t Row, std::uint16_t Col,
                             std::uint8_t XFIndex) {
    char* p = Begin(Id, Length);
    p = Put16(p, Row);
    p = Put16(p, Col);
    p[0] = static_cast<char>(0x40 | (XFIndex & 0x3F));  // locked
    p[1] = 0;
    p[2] = 0;
    return p + 3;
}

void TBiffWriter::CountedRecord(std::uint16_t Id, std::string_view Text) {
    if (Text.size() > static_cast<std::size_t>(biff::MaxTextBytes)) Text = Text.substr(0, biff::MaxTextBytes);
    char* p = Begin(Id, 1 + Text.size());
    *p++ = static_cast<char>(Text.size());
    std::memcpy(p, Text.data(), Text.size());
}

void TBiffWriter::Bof() {
    char* p = Begin(biff::rtBof, 4);
    p = Put16(p, 0x0000);  // version
    Put16(p, 0x0010);      // worksheet
}

void TBiffWriter::CodePage(std::uint16_t CodePage) { Put16(Begin(biff::rtCodePage, 2), CodePage); }

void TBiffWriter::Dimensions() {
    char* p = Begin(biff::rtDimensions, 10);
    p = Put16(p, 0);   // first row
    p = Put16(p, 4);   // last row + 1
    p = Put16(p, 0);   // first column
    p = Put16(p, 14);  // last column + 1
    Put16(p, 0);
}

void TBiffWriter::Font(std::uint16_t Height, std::uint16_t Flags, std::string_view Name) {
    if (Name.size() > static_cast<std::size_t>(biff::MaxTextBytes)) Name = Name.substr(0, biff::MaxTextBytes);
    char* p = Begin(biff::rtFont, 5 + Name.size());
    p = Put16(p, Height);
    p = Put16(p, Flags);
    *p++ = static_cast<char>(Name.size());
    std::memcpy(p, Name.data(), Name.size());
}

void TBiffWriter::XF(std::uint8_t FontIndex, std::uint8_t FormatIndex) {
    char* p = Begin(biff::rtXF, 4);
    p[0] = static_cast<char>(FontIndex);
    p[1] = 0;
    p[2] = static_cast<char>(0x40 | (FormatIndex & 0x3F));  // locked
    p[3] = 0;
}

// Value covers 0 to 65535; negative or fractional values need Number.
void TBiffWriter::Integer(std::uint16_t Row, std::uint16_t Col, std::uint8_t XFIndex, std::uint16_t Value) {
    Put16(CellStart(biff::rtInteger, 9, Row, Col, XFIndex), Value);
}

void TBiffWriter::Number(std::uint16_t Row, std::uint16_t Col, std::uint8_t XFIndex, double Value) {
    char* p = CellStart(biff::rtNumber, 15, Row, Col, XFIndex);
    // Shifting the bits out gives the same byte order on any machine.
    auto bits = std::bit_cast<std::uint64_t>(Value);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

void TBiffWriter::Label(std::uint16_t Row, std::uint16_t Col, std::uint8_t XFIndex, std::string_view Text) {
    if (Text.size() > static_cast<std::size_t>(biff::MaxTextBytes)) Text = Text.substr(0, biff::MaxTextBytes);
    char* p = CellStart(biff::rtLabel, 8 + Text.size(), Row, Col, XFIndex);
    *p++ = static_cast<char>(Text.size());
    std::memcpy(p, Text.data(), Text.size());
}

void TBiffWriter::ColWidth(std::uint8_t Col, std::uint16_t Width) {
    char* p = Begin(biff::rtColWidth, 4);
    // First and last column of the range, here the same one.
    p[0] = static_cast<char>(Col);
    p[1] = static_cast<char>(Col);
    Put16(p + 2, Width);
}

// Only buffers the record; it reaches the stream with the next Flush.
void TBiffWriter::Eof() { Begin(biff::rtEof, 0); }

}  // namespace mz
