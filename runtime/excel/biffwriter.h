// Records of an Excel 2.x (BIFF2) worksheet, written through a buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mzexport/api.h"
#include "mzexport/platform/files/streams.h"

namespace mz {

// Record identifiers.
namespace biff {
inline constexpr std::uint16_t rtInteger = 0x0002;
inline constexpr std::uint16_t rtNumber = 0x0003;
inline constexpr std::uint16_t rtLabel = 0x0004;
inline constexpr std::uint16_t rtBof = 0x0009;
inline constexpr std::uint16_t rtEof = 0x000A;
inline constexpr std::uint16_t rtHeader = 0x0014;
inline constexpr std::uint16_t rtFooter = 0x0015;
inline constexpr std::uint16_t rtFormat = 0x001E;
inline constexpr std::uint16_t rtColWidth = 0x0024;
inline constexpr std::uint16_t rtFont = 0x0031;
inline constexpr std::uint16_t rtCodePage = 0x0042;
inline constexpr std::uint16_t rtXF = 0x0043;
inline constexpr std::uint16_t rtDimensions = 0x0200;  // the BIFF3 layout, which BIFF2 readers accept

// Font option flags.
inline constexpr std::uint16_t FontBold = 0x01;
inline constexpr std::uint16_t FontItalic = 0x02;
inline constexpr std::uint16_t FontUnderline = 0x04;
inline constexpr std::uint16_t FontStrikeOut = 0x08;

// Limits of the record fields.
inline constexpr int MaxRows = 65536;       // 16-bit row index
inline constexpr int MaxColumns = 256;      // one-byte column of COLWIDTH
inline constexpr int MaxFormats = 64;       // 6-bit format index of an XF
inline constexpr int MaxXFs = 63;           // 6-bit XF index of a cell; 63 means "see IXFE"
inline constexpr int MaxTextBytes = 255;    // one-byte character count
inline constexpr int MaxWidth = 255 * 256;  // the widest column spreadsheets accept
}  // namespace biff

// Converts UTF-8 text to a worksheet text in CodePage and cuts it to at most 255 bytes,
// never inside a character. A character that the code page lacks becomes "?"; Replaced,
// when given, receives how many did.
MZEXPORT_API std::string BiffText(std::string_view Utf8, int CodePage, std::size_t* Replaced = nullptr);
// The same, without a copy for plain ASCII text: the result is Utf8 itself or Buffer.
MZEXPORT_API std::string_view BiffText(std::string_view Utf8, int CodePage, std::string& Buffer,
                                       std::size_t* Replaced = nullptr);

// Writes records to Stream, collecting them in a buffer that is handed to the stream in
// large blocks. Texts are passed in the worksheet's code page; a counted text longer than
// 255 bytes is cut (BiffText cuts at a character boundary first).
class MZEXPORT_API TBiffWriter {
public:
    explicit TBiffWriter(TStream& Stream, std::size_t BufferSize = 64 * 1024);
    TBiffWriter(const TBiffWriter&) = delete;
    TBiffWriter& operator=(const TBiffWriter&) = delete;

    // The worksheet's BOF record (BIFF2: version 0, document type worksheet).
    void Bof();
    void CodePage(std::uint16_t CodePage);
    // The fixed DIMENSIONS record: rows 0 to 3, columns 0 to 13.
    void Dimensions();
    void Font(std::uint16_t Height, std::uint16_t Flags, std::string_view Name);
    void Header(std::string_view Text) { CountedRecord(biff::rtHeader, Text); }
    void Footer(std::string_view Text) { CountedRecord(biff::rtFooter, Text); }
    void Format(std::string_view Text) { CountedRecord(biff::rtFormat, Text); }
    void XF(std::uint8_t FontIndex, std::uint8_t FormatIndex);
    void Integer(std::uint16_t Row, std::uint16_t Col, std::uint8_t XFIndex, std::uint16_t Value);
    void Number(std::uint16_t Row, std::uint16_t Col, std::uint8_t XFIndex, double Value);
    void Label(std::uint16_t Row, std::uint16_t Col, std::uint8_t XFIndex, std::string_view Text);
    void ColWidth(std::uint8_t Col, std::uint16_t Width);
    void Eof();

    // Hands the buffered records to the stream.
    void Flush();

private:
    // Room for a record of Length data bytes after its header; returns where the data go.
    char* Begin(std::uint16_t Id, std::size_t Length);
    char* CellStart(std::uint16_t Id, std::size_t Length, std::uint16_t Row, std::uint16_t Col, std::uint8_t XFIndex);
    void CountedRecord(std::uint16_t Id, std::string_view Text);

    TStream& FStream;
    std::unique_ptr<char[]> FBuffer;
    std::size_t FSize;   // capacity
    std::size_t FLimit;  // FSize, or 0 (each record handed on alone) while an output fault is armed
    std::size_t FUsed = 0;
};

}  // namespace mz
