/*
 * Writes a record set as a dBase III table: a header with one descriptor per column, then records
 * of fixed width. The exporter settles the code page, maps each field to a column descriptor,
 * hands these to TDBF and has it write the header; then each record's values are turned into text,
 * which TDBF pads to the column width. TDBF gathers records in memory, moves complete ones to the
 * file in blocks and brings the header's record count up to date after each block. Columns must be
 * known before the header is written, values must arrive in column order, and the end-of-file mark
 * comes after the last record.
 */
#include "mzexport/formats/dbfexport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <set>

#include "mzexport/core/exportkinds.h"
#include "mzexport/platform/components/strings.h"
#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/files/iofaults.h"
#include "mzexport/platform/formatting/calendar.h"
#include "mzexport/platform/formatting/codepage.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

namespace {

// Records are written to the file in blocks of about this size.
constexpr std::size_t RecordBlockSize = 256 * 1024;

// Stores the low 16 bits with the low byte first, whatever the byte order of the machine: 0x0141
// becomes 41 01. Higher bits are dropped, so callers check the range beforehand.
void PutUInt16(unsigned char* P, std::uint32_t V) {
    P[0] = static_cast<unsigned char>(V & 0xFF);
    P[1] = static_cast<unsigned char>((V >> 8) & 0xFF);
}

void PutUInt32(unsigned char* P, std::uint32_t V) {
    PutUInt16(P, V & 0xFFFF);
    PutUInt16(P + 2, V >> 16);
}

// Value with Decimals decimals (fewer when the integer part needs the room) in at most
// Width characters, "." as decimal point; false when it cannot fit.
bool FormatNumber(double Value, int Width, int Decimals, std::string& Out) {
    // Without this test "inf" or "nan" would be short enough to pass the width check and end up in
    // a numeric column.
    if (!std::isfinite(Value)) return false;
    char buf[400];
    // Each try rounds Value afresh, so dropping decimals never rounds twice. With Width 15 and
    // Decimals 4, 123456789012.5 takes 17 characters, then 16 with three decimals, and fits with
    // two as 123456789012.50.
    for (int d = Decimals; d >= 0; --d) {
        auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, d);
        if (r.ec == std::errc{} && r.ptr - buf <= Width) {
            Out.assign(buf, r.ptr);
            return true;
        }
    }
    // Out is left as it was, so the caller has to supply its own text in this case.
    return false;
}

// Pads with zeros on the left: 5 in two digits gives "05". A longer value is not cut, and a
// negative one would get its zeros before the sign, so Value must not be negative.
void AppendDigits(std::string& Out, int Value, int Digits) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, Value);
    for (auto n = r.ptr - buf; n < Digits; ++n) Out.push_back('0');
    Out.append(buf, r.ptr);
}

// Raises when the header or a record would be longer than the 16-bit lengths can say.
void CheckTableSize(const std::vector<TDBFFieldDescriptor>& Fields) {
    // Starts at 1 for the deletion flag in front of each record. The sums are kept in 32 bits so
    // that a length beyond 65535 is seen here instead of wrapping around.
    std::uint32_t recordLength = 1;
    for (const auto& f : Fields) recordLength += f.Width;
    // 32 bytes for the table header, 32 for each column and one for the terminator. 2046 columns
    // give 65505 bytes and pass; 2047 give 65537 and are refused.
    std::uint32_t headerLength = 32 * (static_cast<std::uint32_t>(Fields.size()) + 1) + 1;
    if (headerLength > 0xFFFF || recordLength > 0xFFFF)
        throw Exception("The dBase table cannot hold " + std::to_string(Fields.size()) + " columns of " +
                        std::to_string(recordLength) +
                        " bytes per record: header and record are at most 65535 bytes long");
}

}  // namespace

// ---- module functions ---------------------------------------------------------------------

std::uint8_t DBFLanguageDriver(int CodePage) {
    // The result goes into byte 29 of the header, where it tells a reader which code page the text
    // is in. A code page without an entry gives 0, which names none.
    switch (CodePage) {
        case 437:
            return 0x01;
        case 850:
            return 0x02;
        case 1252:
            return 0x03;
        case 10000:
            return 0x04;
        case 863:
            return 0x1C;
        case 860:
            return 0x24;
        case 852:
            return 0x64;
        case 866:
            return 0x65;
        case 865:
            return 0x66;
        case 861:
            return 0x67;
        case 737:
            return 0x6A;
        case 857:
            return 0x6B;
        case 950:
            return 0x78;
        case 949:
            return 0x79;
        case 936:
            return 0x7A;
        case 932:
            return 0x7B;
        case 874:
            return 0x7C;
        case 1255:
            return 0x7D;
        case 1256:
            return 0x7E;
        case 10007:
            return 0x96;
        case 10029:
            return 0x97;
        case 10006:
            return 0x98;
        case 1250:
            return 0xC8;
        case 1251:
            return 0xC9;
        case 1254:
            return 0xCA;
        case 1253:
            return 0xCB;
        default:
            return 0;
    }
}

// Makes names of at most 10 bytes that are unique within the table, in the order of the fields.
// Lost, when given, receives the number of names that had characters replaced, not the number of
// characters.
std::vector<std::string> DBFColumnNames(const std::vector<std::string>& FieldNames, int CodePage, std::size_t* Lost) {
    std::vector<std::string> upper, names;
    if (Lost) *Lost = 0;
    for (const auto& f : FieldNames) {
        // Nameless fields all start out as FIELD and are told apart below: FIELD, FIELD_1,
        // FIELD_2.
        upper.push_back(f.empty() ? std::string("FIELD") : UpperCase(f));
        std::size_t replaced = 0;
        names.push_back(Utf8ToCodePageFitted(upper.back(), CodePage, 10, &replaced));
        if (Lost && replaced != 0) ++*Lost;
    }
    // All the names as first fitted, so that a numbered name cannot take one that a later column
    // has by itself. For AMOUNT, AMOUNT, AMOUNT_1 the second column skips AMOUNT_1 and becomes
    // AMOUNT_2, and the third keeps its name.
    const std::set<std::string> natural(names.begin(), names.end());
    std::set<std::string> taken;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (taken.insert(names[i]).second) continue;
        for (int k = 1;; ++k) {
            std::string suffix = Prefixed("_", std::to_string(k));
            // The base is fitted again from the full name with room left for the suffix.
            // CUSTOMER_NAME and CUSTOMER_NUMBER both shorten to CUSTOMER_N; the second then
            // becomes CUSTOMER_1.
            std::string candidate = Utf8ToCodePageFitted(upper[i], CodePage, 10 - suffix.size()) + suffix;
            if (!natural.count(candidate) && taken.insert(candidate).second) {
                names[i] = std::move(candidate);
                break;
            }
        }
    }
    return names;
}

// ---- TDBFFieldDescriptor ------------------------------------------------------------------

std::array<unsigned char, 32> TDBFFieldDescriptor::Bytes() const {
    // Zeroed first, which leaves byte 10 as the terminator of a name that fills all 10 bytes, and
    // the bytes not set below as 0.
    std::array<unsigned char, 32> b{};
    std::memcpy(b.data(), Name.data(), 10);
    b[11] = static_cast<unsigned char>(FieldType);
    PutUInt32(&b[12], Offset);
    b[16] = Width;
    b[17] = Decimals;
    return b;
}

// ---- TDBF ---------------------------------------------------------------------------------

TDBF::TDBF(const std::string& FileName) : TMzExportStream(FileName), FBlockSize(OutputBufferSize(RecordBlockSize)) {}

// A table released without Close still gets its complete records and their count as far as Flush
// succeeds, but no end-of-file mark. It has to happen here, as the base destructor can no longer
// reach this class's members, and no exception may leave a destructor.
TDBF::~TDBF() {
    if (!IsOpen()) return;
    try {
        Flush();
    } catch (...) {
        // Close is where failures are reported; here the file is only being released.
    }
}

// To be called before CreateDBF: a column added later would lengthen the records without being
// described in the header already written.
void TDBF::AddFieldDef(const TDBFFieldDescriptor& Descriptor) { FFields.push_back(Descriptor); }

// A year of 0 counts as not set; CreateDBF then takes today's date.
void TDBF::SetDate(int Year, int Month, int Day) {
    FYear = Year;
    FMonth = Month;
    FDay = Day;
}

// The cast loses nothing once CheckTableSize has accepted the columns, which CreateDBF does before
// it asks for this length.
std::uint16_t TDBF::RecordLength() const {
    std::uint32_t len = 1;
    for (const auto& f : FFields) len += f.Width;
    return static_cast<std::uint16_t>(len);
}

void TDBF::CreateDBF() {
    CheckTableSize(FFields);
    if (FYear == 0) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        SetDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    }
    FHeader.fill(0);
    FHeader[0] = 0x03;
    // The year is stored as years since 1900 in one byte: 2024 gives 124. The second modulo is for
    // years before 1900, where % yields a negative result: 1899 gives -1, then 255.
    FHeader[1] = static_cast<unsigned char>(((FYear - 1900) % 256 + 256) % 256);
    FHeader[2] = static_cast<unsigned char>(FMonth);
    FHeader[3] = static_cast<unsigned char>(FDay);
    PutUInt16(&FHeader[8], HeaderLength());
    PutUInt16(&FHeader[10], RecordLength());
    FHeader[29] = FLanguageDriver;

    std::string block(reinterpret_cast<const char*>(FHeader.data()), FHeader.size());
    for (const auto& f : FFields) {
        auto b = f.Bytes();
        block.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    // This byte ends the list of column descriptors; the records start right after it.
    block.push_back('\x0D');
    Seek(0, TSeekOrigin::soBeginning);
    StrWrite(block);
    // FEnd is the position behind the last complete data written. Every block of records is placed
    // there, wherever the count update has left the file position.
    FEnd = static_cast<std::int64_t>(block.size());
    FRecordCount = FWrittenCount = 0;
    FNextColumn = 0;
    FPending.clear();
    // Room for a block and for the record that carries it past its limit, which is at most 65535
    // bytes long.
    FPending.reserve(RecordBlockSize + 2 * 65536);
    // From here on the file is a valid (empty) table.
    TMzExportStream::Flush();
}

// Appends one value to the current record, so each record needs every column exactly once and in
// order. Empty text gives a blank column whatever the type, which is how null values are written.
void TDBF::WriteData(int Index, std::string_view Text) {
    if (Index != FNextColumn || Index >= FieldCount())
        throw Exception("dBase column " + std::to_string(Index) + " written out of order");
    const TDBFFieldDescriptor& f = FFields[static_cast<std::size_t>(Index)];
    if (Index == 0) {
        // Checked before anything is appended, since the header holds the count in 32 bits.
        if (FRecordCount == UINT32_MAX) throw Exception("The dBase table cannot hold more than 4294967295 records");
        // The deletion flag; a space marks the record as not deleted.
        FPending.push_back(' ');
    }
    const std::size_t width = f.Width;
    switch (f.FieldType) {
        case 'N':
            // A number that is too long fills its column with asterisks, because a cut one would
            // read as a different number. Those that fit are aligned to the right.
            if (Text.size() > width)
                FPending.append(width, '*');
            else {
                FPending.append(width - Text.size(), ' ');
                FPending.append(Text);
            }
            break;
        case 'L': {
            std::string upper = UpperCase(Text);
            char c = ' ';
            // Takes "T" alone or any text containing TRUE, in either case; false is matched
            // likewise. Other text leaves the column blank, meaning unknown.
            if (upper == "T" || upper.find("TRUE") != std::string::npos)
                c = 'T';
            else if (upper == "F" || upper.find("FALSE") != std::string::npos)
                c = 'F';
            FPending.push_back(c);
            FPending.append(width - 1, ' ');
            break;
        }
        case 'D':
            // Only text of exactly the column's width, the 8 characters of yyyymmdd, is accepted;
            // a part of a date would be misread.
            if (Text.size() == width)
                FPending.append(Text);
            else
                FPending.append(width, ' ');
            break;
        default: {
            // Cuts by bytes and knows nothing of multi-byte characters, so the caller fits encoded
            // text to the width beforehand.
            std::size_t n = std::min(Text.size(), width);
            FPending.append(Text.substr(0, n));
            FPending.append(width - n, ' ');
        }
    }
    // The record counts only once its last column is in, and a block is flushed only at such a
    // boundary.
    if (++FNextColumn == FieldCount()) {
        FNextColumn = 0;
        ++FRecordCount;
        if (FPending.size() >= FBlockSize) Flush();
    }
}

// Overwrites the four count bytes at offset 4 in place, keeps the header copy in memory equal to
// them and returns to the end of the data.
void TDBF::WriteRecordCount() {
    unsigned char count[4];
    PutUInt32(count, FWrittenCount);
    PutUInt32(&FHeader[4], FWrittenCount);
    Seek(4, TSeekOrigin::soBeginning);
    WriteBuffer(count, 4);
    Seek(FEnd, TSeekOrigin::soBeginning);
}

void TDBF::Flush() {
    // Only complete records go to the file; a record cut short by an error stays behind.
    std::size_t complete = FPending.size();
    if (FNextColumn != 0) {
        // The size of the unfinished record: its flag and the columns written so far. With widths
        // 6 and 11 filled out of three columns, 1 + 6 + 11 = 18 bytes stay in FPending.
        std::size_t partial = 1;
        for (int i = 0; i < FNextColumn; ++i) partial += FFields[static_cast<std::size_t>(i)].Width;
        complete = FPending.size() - partial;
    }
    if (complete > 0) {
        Seek(FEnd, TSeekOrigin::soBeginning);
        WriteBuffer(FPending.data(), static_cast<std::int64_t>(complete));
        // FEnd and FPending change only after the write has succeeded, so if it raises, the next
        // Flush puts the same records at the same place.
        FEnd += static_cast<std::int64_t>(complete);
        FPending.erase(0, complete);
    }
    // The count follows the records it covers, so the header does not announce records that have
    // yet to be written. Without new records the header is left alone.
    if (FWrittenCount != FRecordCount) {
        FWrittenCount = FRecordCount;
        WriteRecordCount();
    }
    TMzExportStream::Flush();
}

// The mark is not part of the record count, but FEnd moves past it, so no record may be written
// afterwards.
void TDBF::WriteEndOfFile() {
    Flush();
    Seek(FEnd, TSeekOrigin::soBeginning);
    WriteBuffer("\x1A", 1);
    ++FEnd;
}

// Flushes outside any handler, so a failed write reaches the caller, unlike in the destructor. A
// second call does nothing.
void TDBF::Close() {
    if (!IsOpen()) return;
    Flush();
    TMzExportStream::Close();
}

// ---- TMzDBFExport -------------------------------------------------------------------------

TMzDBFExport::TMzDBFExport(TComponent* AOwner) : TMzExport(AOwner) {}

// Chooses type and width of each column from the field's type alone, before any value is seen.
// FColumns runs parallel to RunFields(), and ExportRecord relies on the same index meaning the
// same column in both.
void TMzDBFExport::BuildColumns() {
    FColumns.clear();
    std::vector<std::string> fieldNames;
    for (TField* f : RunFields()) {
        TDBFFieldDescriptor d;
        switch (f->DataType()) {
            case TFieldType::ftString:
            case TFieldType::ftFixedChar:
            case TFieldType::ftWideString:
            case TFieldType::ftGuid:
                d.FieldType = 'C';
                // The width is a single byte in the descriptor. A size of 0 or less still gets one
                // character, and anything above 254 is limited to 254.
                d.Width = static_cast<std::uint8_t>(std::clamp(f->Size(), 1, 254));
                break;
            case TFieldType::ftSmallint:
                d.FieldType = 'N';
                // The integer widths hold the longest value of each type with its sign: 6 for
                // -32768, 11 for -2147483648, 5 for 65535 and 20 for -9223372036854775808.
                d.Width = 6;
                break;
            case TFieldType::ftInteger:
            case TFieldType::ftAutoInc:
                d.FieldType = 'N';
                d.Width = 11;
                break;
            case TFieldType::ftWord:
                d.FieldType = 'N';
                d.Width = 5;
                break;
            case TFieldType::ftLargeint:
                d.FieldType = 'N';
                d.Width = 20;
                break;
            case TFieldType::ftBoolean:
                d.FieldType = 'L';
                d.Width = 1;
                break;
            case TFieldType::ftFloat:
            case TFieldType::ftCurrency:
            case TFieldType::ftBCD:
                d.FieldType = 'N';
                // Leaves ten characters before the point when all four decimals are kept;
                // FormatNumber gives up decimals for larger numbers.
                d.Width = 15;
                d.Decimals = 4;
                break;
            case TFieldType::ftDate:
            case TFieldType::ftDateTime:
                // Only the date is kept; the time of day of a date-time value is not exported.
                d.FieldType = 'D';
                d.Width = 8;
                break;
            // dBase III has no time type: the time of day as text, hh:nn:ss[.zzz].
            case TFieldType::ftTime:
                d.FieldType = 'C';
                d.Width = 12;
                break;
            default:
                d.FieldType = 'C';
                d.Width = 10;
                break;
        }
        FColumns.push_back(d);
        fieldNames.push_back(f->FieldName());
    }
    std::size_t lostNames = 0;
    std::vector<std::string> names = DBFColumnNames(fieldNames, FCodePage, &lostNames);
    AddLostValues(lostNames);
    // Each column's offset is the sum of the widths before it: widths 6, 11 and 8 give 0, 6 and
    // 17.
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < FColumns.size(); ++i) {
        std::memcpy(FColumns[i].Name.data(), names[i].data(), std::min<std::size_t>(names[i].size(), 10));
        FColumns[i].Offset = offset;
        offset += FColumns[i].Width;
    }
}

void TMzDBFExport::ExportRecord(std::size_t) {
    // The values are the format's own (coOwn): read from the fields directly.
    const auto& fields = RunFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        TField* f = fields[i];
        const int index = static_cast<int>(i);
        const TDBFFieldDescriptor& d = FColumns[i];
        if (f->IsNull()) {
            FFile->WriteData(index, {});
            continue;
        }
        switch (f->DataType()) {
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
            case TFieldType::ftAutoInc:
            case TFieldType::ftWord:
            case TFieldType::ftLargeint: {
                // Enough for the longest 64-bit value, 20 characters with its sign, so the
                // conversion cannot run out of room.
                char buf[24];
                auto r = std::to_chars(buf, buf + sizeof buf, f->AsLargeInt());
                FFile->WriteData(index, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
                break;
            }
            case TFieldType::ftFloat:
            case TFieldType::ftCurrency:
            case TFieldType::ftBCD:
                // A number that cannot fit is passed on too long, which WriteData marks.
                if (!FormatNumber(f->AsFloat(), d.Width, d.Decimals, FText)) FText.assign(d.Width + 1u, '*');
                FFile->WriteData(index, FText);
                break;
            case TFieldType::ftBoolean:
                FFile->WriteData(index, f->AsBoolean() ? "T" : "F");
                break;
            case TFieldType::ftDate:
            case TFieldType::ftDateTime: {
                int y, m, day;
                DecodeDate(f->AsDateTime(), y, m, day);
                FText.clear();
                // Years outside 1..9999 have no yyyymmdd form: the column stays blank.
                if (y >= 1 && y <= 9999) {
                    AppendDigits(FText, y, 4);
                    AppendDigits(FText, m, 2);
                    AppendDigits(FText, day, 2);
                }
                FFile->WriteData(index, FText);
                break;
            }
            case TFieldType::ftTime: {
                int h, n, s, ms;
                DecodeTime(f->AsDateTime(), h, n, s, ms);
                FText.clear();
                AppendDigits(FText, h, 2);
                FText += ':';
                AppendDigits(FText, n, 2);
                FText += ':';
                AppendDigits(FText, s, 2);
                // Milliseconds appear only when there are any: 09:05:00, but 09:05:00.250. The
                // longest form fills the 12 characters of the column.
                if (ms != 0) {
                    FText += '.';
                    AppendDigits(FText, ms, 3);
                }
                FFile->WriteData(index, FText);
                break;
            }
            default: {
                std::size_t replaced = 0;
                // Fitted to the column's width in bytes of the target code page, so WriteData only
                // has to pad. Characters the code page lacks are counted and reported.
                FEncoded = Utf8ToCodePageFitted(f->AsString(), FCodePage, d.Width, &replaced);
                NoteReplaced(replaced);
                FFile->WriteData(index, FEncoded);
            }
        }
    }
}

int TMzDBFExport::TextCodePage() const {
    int cp = SpreadsheetCodePage(CodePage());
    CheckCodePage(cp, "a dBase table", false);
    return cp;
}

void TMzDBFExport::PrepareExport() {
    // A code page the table cannot be written in fails here, before the file is created.
    FCodePage = TextCodePage();
    // Needs FCodePage, because the column names are encoded with it. The size check that follows
    // also comes before the file is created, so a table that is too wide does not touch an
    // existing file.
    BuildColumns();
    CheckTableSize(FColumns);
    // The number reported after a row is that of the record now current.
    SetPasses({{.Next = TNextRecord::nrBeforeEvent}});
}

void TMzDBFExport::OpenOutput() { FFile = std::make_unique<TDBF>(FileName()); }
// Without WriteClosing (a stop) the table ends without its end-of-file mark.
void TMzDBFExport::CloseOutput() { FFile->Close(); }
// Destroying a table that is still open flushes its complete records and swallows any failure,
// which suits a function that must not throw.
void TMzDBFExport::ReleaseOutput() noexcept { FFile.reset(); }

void TMzDBFExport::WritePreamble() {
    // Columns, date and language driver all have to be set before CreateDBF, which builds the
    // header from them. Without a Clock the date stays unset and CreateDBF uses the current one.
    for (const auto& d : FColumns) FFile->AddFieldDef(d);
    if (Clock) {
        int y, m, d;
        DecodeDate(Clock(), y, m, d);
        FFile->SetDate(y, m, d);
    }
    FFile->SetLanguageDriver(DBFLanguageDriver(FCodePage));
    FFile->CreateDBF();
}

void TMzDBFExport::WriteClosing() { FFile->WriteEndOfFile(); }

bool TMzDBFExport::Execute() { return RunExport(); }

const TPropertyTable& TMzDBFExport::PublishedProperties() const {
    // Built on the first call and shared by all instances, so the returned reference stays valid
    // after the exporter is gone.
    static const TPropertyTable table = [] {
        TPropertyTable t;
        AddBaseProperties(t);
        AddSharedProperties(t, {"FileName", "Dataset", "ShowFile", "CodePage", "OnRecordExported", "OnBeginExport",
                                "OnEndExport", "OnStopExport", "OnGetExportText"});
        return t;
    }();
    return table;
}

namespace {

// The record count in the header is rewritten while the records are written.
// The header's record count is written when the records are done: no standard output.
const TExportKindRegistration RegisterDbf{ExportKindOf<TMzDBFExport>({
    .Name = "dbf",
    .Description = "dBase III table",
    .Extension = ".dbf",
    .ClassName = "TMzDBFExport",
    .AllowedExport = 6,
    .ItemText = "DBF",
    .Filter = "DBF files (*.dbf)|*.dbf",
    .CanStream = false,
    .Documentation = "docs/dbf.md",
})};

}  // namespace

}  // namespace mz
