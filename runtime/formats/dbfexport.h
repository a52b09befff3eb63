// dBase III table export: a 32-byte table header, one 32-byte descriptor per column, the
// header terminator 0x0D, fixed-length records that start with a deletion flag, and the
// end-of-file mark 0x1A.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/core/export.h"
#include "mzexport/core/exportstream.h"

namespace mz {

// One column descriptor, 32 bytes in the file (numbers little-endian).
struct MZEXPORT_API TDBFFieldDescriptor {
    std::array<char, 11> Name{};  // upper-cased, zero-padded; byte 10 is always zero
    char FieldType = 'C';         // 'C' character, 'N' numeric, 'L' logical, 'D' date
    std::uint32_t Offset = 0;     // of the column inside the record data (flag not counted)
    std::uint8_t Width = 0;
    std::uint8_t Decimals = 0;

    // The 32 bytes as they stand in the file (bytes 18-31 zero).
    std::array<unsigned char, 32> Bytes() const;
    std::string NameText() const { return std::string(Name.data()); }
};

// The output file of a dBase export. It holds the table header and the column descriptors.
//
// Records are collected in memory and written in blocks; after each block reaches the
// file, the header's record count is rewritten in place. So the count in the file never
// exceeds the complete records that are in it, and a file whose export stopped or failed
// is a valid table of the records it holds.
class MZEXPORT_API TDBF : public TMzExportStream {
public:
    explicit TDBF(const std::string& FileName);
    ~TDBF() override;

    // Appends a column; its offset and width must follow the columns before it.
    void AddFieldDef(const TDBFFieldDescriptor& Descriptor);
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    const TDBFFieldDescriptor& Field(int Index) const { return FFields.at(static_cast<std::size_t>(Index)); }

    // The date in the header (day precision); the current date when none is set.
    void SetDate(int Year, int Month, int Day);
    // Header byte 29: the code page of the text (DBFLanguageDriver).
    void SetLanguageDriver(std::uint8_t Value) { FLanguageDriver = Value; }

    // Fills the header (record count 0) and writes it, every descriptor and 0x0D.
    void CreateDBF();
    std::uint16_t HeaderLength() const { return static_cast<std::uint16_t>(32 * (FFields.size() + 1) + 1); }
    std::uint16_t RecordLength() const;
    const std::array<unsigned char, 32>& Header() const { return FHeader; }

    // Writes column Index of the current record; Index 0 begins a record (deletion flag
    // 0x20). Text is in the table's code page. "C": cut to the width or padded with blanks
    // on the right. "N": right-aligned; a text longer than the width fills the column with
    // "*" (dBase's mark of a number that does not fit). "D": "yyyymmdd" or empty. "L":
    // "T", "F" or empty. Empty text leaves the column blank.
    void WriteData(int Index, std::string_view Text);
    // Complete records so far (the header's count once they are written out).
    std::uint32_t RecordCount() const { return FRecordCount; }

    // Writes the collected records and then the record count in the header.
    void Flush() override;
    // Flush, then the end-of-file mark 0x1A.
    void WriteEndOfFile();
    // Flushes and closes; raises when the data cannot be written.
    void Close();

private:
    void WriteRecordCount();
    std::vector<TDBFFieldDescriptor> FFields;
    std::array<unsigned char, 32> FHeader{};
    int FYear = 0, FMonth = 0, FDay = 0;
    std::uint8_t FLanguageDriver = 0;
    std::uint32_t FRecordCount = 0;   // complete records
    std::uint32_t FWrittenCount = 0;  // of which in the file
    std::int64_t FEnd = 0;            // end of the data in the file
    int FNextColumn = 0;
    std::string FPending;    // complete records not yet in the file
    std::size_t FBlockSize;  // FPending goes to the file when it holds this much
};

// A table of the exported fields. Column types and widths come from the field types;
// values are read from the fields themselves (Formats and UserFormats play no part).
class MZEXPORT_API TMzDBFExport : public TMzExport {
public:
    explicit TMzDBFExport(TComponent* AOwner = nullptr);

    bool Execute() override;
    // CodePage, or the process setting (Windows-1252 while that is UTF-8); any single- or
    // double-byte code page, named in the language-driver byte where dBase has one.
    int TextCodePage() const override;

    // The date written into the header; the current local date when not set.
    std::function<TDateTime()> Clock;

    // The descriptors of the last run, in column order.
    const std::vector<TDBFFieldDescriptor>& Columns() const { return FColumns; }

    const TPropertyTable& PublishedProperties() const override;

protected:
    void PrepareExport() override;
    void OpenOutput() override;
    void CloseOutput() override;
    void ReleaseOutput() noexcept override;
    void WritePreamble() override;
    void ExportRecord(std::size_t Pass) override;
    void WriteClosing() override;
    // BLOB fields get no column.
    bool TakesField(const TField* Field) const override { return !Field->IsBlob(); }
    TCellOrder CellOrder(std::size_t, const TField*) const override { return TCellOrder::coOwn; }

private:
    void BuildColumns();
    std::unique_ptr<TDBF> FFile;
    std::vector<TDBFFieldDescriptor> FColumns;
    int FCodePage = 1252;
    std::string FText, FEncoded;
};

// The language-driver byte of a code page, or 0 when dBase has none for it.
MZEXPORT_API std::uint8_t DBFLanguageDriver(int CodePage);

// Column names: each name in the table's code page, a-z upper-cased, cut to ten bytes
// (never inside a character); a name already used by an earlier column, or one that is
// empty ("FIELD"), is cut further and given the first of "_1", "_2" ... that no other
// column's name uses. Lost, when given, receives how many names lost characters that the
// code page lacks.
MZEXPORT_API std::vector<std::string> DBFColumnNames(const std::vector<std::string>& FieldNames, int CodePage,
                                                     std::size_t* Lost = nullptr);

}  // namespace mz
