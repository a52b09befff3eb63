/*
 * Builds the pieces of an RTF document as text and keeps the byte counts that let new font and
 * colour entries be put into tables already in the file. SetFont, GetFontText and GetColorText
 * look an entry up, add it to its table when it is new and, once that table has been written, also
 * queue its text; InsertPending later moves the queued text in front of the table's closing brace.
 * The offsets used for this come from the GetSize methods, so a changed literal in a GetAsText or
 * Write method needs the same change in the matching constant (19, 11 or 12).
 */
#include "mzexport/rtf/rtflist.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "mzexport/platform/formatting/strutils.h"
#include "mzexport/rtf/rtfescape.h"

namespace mz {

namespace {

// The longest 64-bit value takes twenty characters with its sign, so the buffer is large enough
// and the result of to_chars needs no check.
void AppendInt(std::string& Out, std::int64_t Value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, Value);
    Out.append(buf, r.ptr);
}

// Counts a minus sign too, so it equals what AppendInt writes for the same value.
int DecimalLength(int Value) {
    char buf[16];
    return static_cast<int>(std::to_chars(buf, buf + sizeof buf, Value).ptr - buf);
}

}  // namespace

// ---- TRTFHeader -----------------------------------------------------------------------

TRTFHeader::TRTFHeader(int Version, std::string Code, int DefaultFont, int DefaultTab)
    : FVersion(Version), FCode(std::move(Code)), FDefaultFont(DefaultFont), FDefaultTab(DefaultTab) {}

// The document's opening brace is not part of this text: the TRTF constructor has already written
// it.
std::string TRTFHeader::GetAsText() const {
    std::string s = "\\rtf";
    AppendInt(s, FVersion);
    s += '\\';
    s += FCode;
    s += "\\deff";
    AppendInt(s, FDefaultFont);
    s += "\\deftab";
    AppendInt(s, FDefaultTab);
    return s;
}

// The 19 is 17 bytes of fixed text ("\rtf", "\", "\deff", "\deftab") plus two for the line break.
// For \rtf1\ansi\deff0\deftab720 that gives 1 + 1 + 3 + 4 + 19 = 28.
int TRTFHeader::GetSize() const {
    return DecimalLength(FVersion) + DecimalLength(FDefaultFont) + DecimalLength(FDefaultTab) +
           static_cast<int>(FCode.size()) + 19;
}

// ---- fonts ----------------------------------------------------------------------------

TRTFFontTableItem::TRTFFontTableItem(int FontNumber, std::string FontFamily, std::string FontName)
    : FFontNumber(FontNumber), FFontFamily(std::move(FontFamily)), FFontName(std::move(FontName)) {}

// The name goes through AppendRTFRaw and may come out longer than it is, which is why GetSize
// measures this text and not the name.
std::string TRTFFontTableItem::GetAsText() const {
    std::string s = "{\\f";
    AppendInt(s, FFontNumber);
    s += "\\f";
    s += FFontFamily;
    s += ' ';
    AppendRTFRaw(s, FFontName);
    s += ";}";
    return s;
}

// The list keeps a bare pointer from here on; FreeAll is what deletes it.
int TRTFFontTable::Add(std::unique_ptr<TRTFFontTableItem> Item) { return TList::Add(Item.release()); }

// Changes the item in memory only. Text of a table that has been written, and the byte count taken
// then, stay as they were.
void TRTFFontTable::SetFontItems(int Index, const TRTFFontTableItem& Item) {
    TRTFFontTableItem* it = GetFontItems(Index);
    it->SetFontNumber(Item.FontNumber());
    it->SetFontFamily(Item.FontFamily());
    it->SetFontName(Item.FontName());
}

int TRTFFontTable::GetFontIndexByName(const std::string& Name) const {
    for (int i = 0; i < Count(); ++i)
        if (CompareText(GetFontItems(i)->FontName(), Name) == 0) return i;
    return -1;
}

// Looks at the numbers, not the count, so gaps are kept: fonts 0 and 4 give 5.
int TRTFFontTable::GetNextNumber() const {
    if (Count() == 0) return -1;
    int highest = GetFontItems(0)->FontNumber();
    for (int i = 1; i < Count(); ++i) highest = std::max(highest, GetFontItems(i)->FontNumber());
    return highest + 1;
}

// 11 is "{\fonttbl" (9), the closing brace and one of the two line break bytes. InsertPending's
// offsets are built on this value being one short.
int TRTFFontTable::GetSize() const {
    int size = 11;
    for (int i = 0; i < Count(); ++i) size += GetFontItems(i)->GetSize();
    return size;
}

// Calls TList::Clear by its qualified name because the table's own Clear calls FreeAll, which
// would recurse without end.
void TRTFFontTable::FreeAll() {
    for (int i = 0; i < Count(); ++i) delete GetFontItems(i);
    TList::Clear();
}

// ---- colours --------------------------------------------------------------------------

TRTFColorTableItem::TRTFColorTableItem(TColor Color) {
    // Red is in the lowest byte: 0xC08040 gives red 64, green 128 and blue 192.
    auto rgb = static_cast<std::uint32_t>(ColorToRGB(Color));
    FRed = static_cast<int>(rgb & 0xFF);
    FGreen = static_cast<int>((rgb >> 8) & 0xFF);
    FBlue = static_cast<int>((rgb >> 16) & 0xFF);
}

// Uses new directly because the three-value constructor is private and make_unique could not reach
// it.
std::unique_ptr<TRTFColorTableItem> TRTFColorTableItem::CreateRGB(int Red, int Green, int Blue) {
    return std::unique_ptr<TRTFColorTableItem>(new TRTFColorTableItem(Red, Green, Blue));
}

std::string TRTFColorTableItem::GetAsText() const {
    std::string s = "\\red";
    AppendInt(s, FRed);
    s += "\\green";
    AppendInt(s, FGreen);
    s += "\\blue";
    AppendInt(s, FBlue);
    s += ';';
    return s;
}

int TRTFColorTable::Add(std::unique_ptr<TRTFColorTableItem> Item) { return TList::Add(Item.release()); }

void TRTFColorTable::SetColors(int Index, const TRTFColorTableItem& Item) {
    GetColors(Index)->SetRGB(Item.Red(), Item.Green(), Item.Blue());
}

// Passes Color through a temporary item first, so a system colour finds the entry that holds its
// RGB value.
int TRTFColorTable::GetColorIndex(TColor Color) const {
    TColor rgb = TRTFColorTableItem(Color).GetColor();
    for (int i = 0; i < Count(); ++i)
        if (GetColors(i)->GetColor() == rgb) return i;
    return -1;
}

// 12 is "{\colortbl" (10), the closing brace and one of the two line break bytes, as in the font
// table.
int TRTFColorTable::GetSize() const {
    int size = 12;
    for (int i = 0; i < Count(); ++i) size += GetColors(i)->GetSize();
    return size;
}

void TRTFColorTable::FreeAll() {
    for (int i = 0; i < Count(); ++i) delete GetColors(i);
    TList::Clear();
}

// ---- TRTF -----------------------------------------------------------------------------

TRTF::TRTF(const std::string& FileName) : TMzExportStream(FileName), FHeader(1, "ansi", 0, 720) { StrWrite("{"); }

// Nothing may leave a destructor as an exception, as it may run while another one is being
// handled.
TRTF::~TRTF() {
    if (FClosed) return;
    try {
        InsertPending();
        StrWrite("}");
    } catch (...) {
        // The failure that brought us here is the one reported.
    }
}

void TRTF::CloseDocument() {
    if (FClosed) return;
    // Set before anything is written: if a step below raises, the destructor does not try to end
    // the document a second time.
    FClosed = true;
    InsertPending();
    StrWrite("}");
    Close();
}

// The size is taken as the header is written. SetHeader has to come before this call, since later
// changes reach neither the file nor FHeaderBytes.
void TRTF::WriteHeader() {
    StrWriteln(FHeader.GetAsText());
    FHeaderBytes = FHeader.GetSize();
}

void TRTF::WriteFontTable() {
    std::string s = "{\\fonttbl";
    for (int i = 0; i < FFontTable.Count(); ++i) s += FFontTable.GetFontItems(i)->GetAsText();
    s += '}';
    StrWriteln(s);
    FFontTableBytes = FFontTable.GetSize();
    // From here on FontNumber queues the text of each new font; before this, adding it to the
    // table was enough.
    FFontTableWritten = true;
}

void TRTF::WriteColorTable() {
    std::string s = "{\\colortbl";
    for (int i = 0; i < FColorTable.Count(); ++i) s += FColorTable.GetColors(i)->GetAsText();
    s += '}';
    StrWriteln(s);
    FColorTableBytes = FColorTable.GetSize();
    FColorTableWritten = true;
}

std::int64_t TRTF::Read(void* Buffer, std::int64_t Count) {
    InsertPending();
    return TMzExportStream::Read(Buffer, Count);
}

// Pending entries go in first, so that Offset and the returned position count them.
std::int64_t TRTF::Seek(std::int64_t Offset, TSeekOrigin Origin) {
    InsertPending();
    return TMzExportStream::Seek(Offset, Origin);
}

std::int64_t TRTF::Size() {
    InsertPending();
    return TMzExportStream::Size();
}

void TRTF::Flush() {
    InsertPending();
    TMzExportStream::Flush();
}

void TRTF::InsertPending() {
    if (FPendingFonts.empty() && FPendingColors.empty()) return;
    // Taken out first: the stream calls below see nothing pending.
    const std::string fonts = std::move(FPendingFonts);
    // A moved-from string has no guaranteed content, hence the explicit clear of both members.
    const std::string colors = std::move(FPendingColors);
    FPendingFonts.clear();
    FPendingColors.clear();
    const auto fontBytes = static_cast<std::int64_t>(fonts.size());
    const auto colorBytes = static_cast<std::int64_t>(colors.size());
    // Zero-based offsets of the two closing braces ("{" comes before the header).
    const std::int64_t fontBrace = FHeaderBytes + FFontTableBytes - 1;
    // With the default header (28 bytes) and an empty font table (11), the font brace is at 28 +
    // 11 - 1 = 38: "{" at 0, header at 1 to 28, "{\fonttbl" at 29 to 37. The colour brace needs no
    // correction, because the two sizes that are each one short make up for it.
    const std::int64_t colorBrace = FHeaderBytes + FFontTableBytes + FColorTableBytes;
    const std::int64_t size = TMzExportStream::Size();
    // The rear part moves first, so the front part does not overwrite it. With braces at 100 and
    // 150, a size of 1000, 20 font bytes and 30 colour bytes, 150 to 999 moves by 50, then 100 to
    // 149 by 20. The fonts go to 100 and the colours to 170, right before the colour brace, now at
    // 200.
    if (colorBytes > 0) ShiftBack(colorBrace, size, fontBytes + colorBytes);
    if (fontBytes > 0) ShiftBack(fontBrace, colorBytes > 0 ? colorBrace : size, fontBytes);
    if (fontBytes > 0) {
        TMzExportStream::Seek(fontBrace, TSeekOrigin::soBeginning);
        WriteBuffer(fonts.data(), fontBytes);
    }
    if (colorBytes > 0) {
        TMzExportStream::Seek(colorBrace + fontBytes, TSeekOrigin::soBeginning);
        WriteBuffer(colors.data(), colorBytes);
    }
    // The braces have moved, so the next insertion has to start from the new sizes.
    FFontTableBytes += fontBytes;
    FColorTableBytes += colorBytes;
    // The document is written by appending, so the position has to be back at the end.
    TMzExportStream::Seek(0, TSeekOrigin::soEnd);
}

void TRTF::SetHeader(const TRTFHeader& Header) {
    FHeader.SetVersion(Header.Version());
    FHeader.SetCode(Header.Code());
    FHeader.SetDefaultFont(Header.DefaultFont());
    FHeader.SetDefaultTab(Header.DefaultTab());
}

// Returns the index of a known font as its number. Items given to AddFont therefore need numbers
// equal to their places in the table, counted from 0.
int TRTF::FontNumber(const std::string& Name) {
    int index = FFontTable.GetFontIndexByName(Name);
    if (index >= 0) return index;
    // An empty table has no next number; its first entry is font 0.
    const int number = std::max(FFontTable.GetNextNumber(), 0);
    auto item = std::make_unique<TRTFFontTableItem>(number, "nil", Name);
    // Lands before the table's closing brace, after the entries already there.
    if (FFontTableWritten) FPendingFonts += item->GetAsText();
    FFontTable.Add(std::move(item));
    return number;
}

void TRTF::SetFont(const TFont& Font, bool WriteIt, std::string& Text) {
    Text = "\\f";
    AppendInt(Text, FontNumber(Font.Name()));
    Text += "\\fs";
    // \fs counts half points, so size 10 becomes \fs20. The value is widened before it is doubled,
    // which keeps a large size from overflowing.
    AppendInt(Text, std::int64_t{Font.Size()} * 2);
    if (WriteIt) StrWriteln(Text);
}

std::string TRTF::GetFontText(const TFont& Font, bool /*Flag*/) {
    std::string s = "\\f";
    AppendInt(s, FontNumber(Font.Name()));
    return s;
}

std::string TRTF::GetColorText(TColor Color, bool Background) {
    int index = FColorTable.GetColorIndex(Color);
    if (index < 0) {
        auto item = std::make_unique<TRTFColorTableItem>(Color);
        // The text is taken before the item is moved into the table, after which the local pointer
        // is empty.
        if (FColorTableWritten) FPendingColors += item->GetAsText();
        FColorTable.Add(std::move(item));
        // After the Add this is the index of the new item, count - 1.
        index = FColorTable.GetNextNumber();
    }
    std::string s = Background ? "\\cbpat" : "\\cf";
    AppendInt(s, index);
    return s;
}

}  // namespace mz
