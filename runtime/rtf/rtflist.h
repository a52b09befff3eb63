// The RTF document writer: a file stream that writes an RTF document front to back and
// grows its font and colour tables in place when a later part of the document needs an
// entry that the tables written at the top do not hold yet.
//
// Layout the writer relies on: right after construction the user writes the header, the
// font table and the colour table, in this order (WriteHeader, WriteFontTable,
// WriteColorTable); everything else follows them.
//
// New table entries are collected and moved into the file together, in one pass that
// shifts the rest of the file through a small buffer, the next time the stream is looked
// at (Size, Seek, Position, Read, Flush) or the document is closed. Seen through the stream
// the file is always as if each entry had been inserted at once; the cost is one pass per
// look instead of one per entry, and memory does not grow with the file.
#pragma once

#include <memory>
#include <string>

#include "mzexport/api.h"
#include "mzexport/core/exportstream.h"
#include "mzexport/platform/components/fonts.h"
#include "mzexport/platform/components/lists.h"

namespace mz {

// The document header: "\rtf<version>\<code>\deff<default font>\deftab<default tab>".
class MZEXPORT_API TRTFHeader : public TObject {
public:
    TRTFHeader(int Version, std::string Code, int DefaultFont, int DefaultTab);

    int Version() const { return FVersion; }
    void SetVersion(int Value) { FVersion = Value; }
    const std::string& Code() const { return FCode; }
    void SetCode(const std::string& Value) { FCode = Value; }
    int DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(int Value) { FDefaultFont = Value; }
    int DefaultTab() const { return FDefaultTab; }
    void SetDefaultTab(int Value) { FDefaultTab = Value; }

    // The header line as TRTF.WriteHeader writes it, without its line break.
    std::string GetAsText() const;
    // The number of bytes WriteHeader writes, line break included.
    int GetSize() const;

private:
    int FVersion;
    std::string FCode;
    int FDefaultFont;
    int FDefaultTab;
};

// One font-table entry: "{\f<number>\f<family> <name>;}".
class MZEXPORT_API TRTFFontTableItem : public TObject {
public:
    TRTFFontTableItem(int FontNumber, std::string FontFamily, std::string FontName);

    int FontNumber() const { return FFontNumber; }
    void SetFontNumber(int Value) {
        if (Value != FFontNumber) FFontNumber = Value;
    }
    const std::string& FontFamily() const { return FFontFamily; }
    void SetFontFamily(const std::string& Value) {
        if (Value != FFontFamily) FFontFamily = Value;
    }
    const std::string& FontName() const { return FFontName; }
    void SetFontName(const std::string& Value) {
        if (Value != FFontName) FFontName = Value;
    }

    // The entry's text; a name with characters above 127 has them escaped.
    std::string GetAsText() const;
    int GetSize() const { return static_cast<int>(GetAsText().size()); }

private:
    int FFontNumber;
    std::string FFontFamily;
    std::string FFontName;
};

// The font table; owns its items.
class MZEXPORT_API TRTFFontTable : public TList {
public:
    TRTFFontTable() = default;
    ~TRTFFontTable() override { FreeAll(); }

    // Appends an item; the table takes ownership. Returns its index.
    int Add(std::unique_ptr<TRTFFontTableItem> Item);
    TRTFFontTableItem* GetFontItems(int Index) const { return static_cast<TRTFFontTableItem*>(Get(Index)); }
    // Copies number, family and name of Item into the item at Index.
    void SetFontItems(int Index, const TRTFFontTableItem& Item);
    // Index of the first item whose name equals Name without regard to letter case, or -1.
    int GetFontIndexByName(const std::string& Name) const;
    // One more than the highest font number, or -1 when the table is empty.
    int GetNextNumber() const;
    // 11 plus the sizes of the items: one less than what WriteFontTable writes.
    int GetSize() const;
    void FreeAll();
    void Clear() override { FreeAll(); }
};

// One colour-table entry: "\red<r>\green<g>\blue<b>;".
class MZEXPORT_API TRTFColorTableItem : public TObject {
public:
    // Resolves Color to RGB (system colours become their RGB value).
    explicit TRTFColorTableItem(TColor Color);
    static std::unique_ptr<TRTFColorTableItem> CreateRGB(int Red, int Green, int Blue);

    int Red() const { return FRed; }
    int Green() const { return FGreen; }
    int Blue() const { return FBlue; }
    void SetRGB(int Red, int Green, int Blue) {
        FRed = Red;
        FGreen = Green;
        FBlue = Blue;
    }

    std::string GetAsText() const;
    int GetSize() const { return static_cast<int>(GetAsText().size()); }
    // red + 256 × green + 65536 × blue.
    TColor GetColor() const { return FRed + 256 * FGreen + 65536 * FBlue; }

private:
    TRTFColorTableItem(int Red, int Green, int Blue) : FRed(Red), FGreen(Green), FBlue(Blue) {}
    int FRed, FGreen, FBlue;
};

// The colour table; owns its items. Colour numbers are the items' indexes from 0.
class MZEXPORT_API TRTFColorTable : public TList {
public:
    TRTFColorTable() = default;
    ~TRTFColorTable() override { FreeAll(); }

    int Add(std::unique_ptr<TRTFColorTableItem> Item);
    TRTFColorTableItem* GetColors(int Index) const { return static_cast<TRTFColorTableItem*>(Get(Index)); }
    // Copies red, green and blue of Item into the item at Index.
    void SetColors(int Index, const TRTFColorTableItem& Item);
    // Index of the first item with Color's RGB value, or -1.
    int GetColorIndex(TColor Color) const;
    // The index of the last item (count - 1).
    int GetNextNumber() const { return Count() - 1; }
    // 12 plus the sizes of the items: one less than what WriteColorTable writes.
    int GetSize() const;
    void FreeAll();
    void Clear() override { FreeAll(); }
};

class MZEXPORT_API TRTF : public TMzExportStream {
public:
    // Creates (or replaces) the file and writes "{"; the header is \rtf1\ansi\deff0\deftab720.
    explicit TRTF(const std::string& FileName);
    // Closes the document ("}") and the file unless CloseDocument did; errors cannot be
    // reported here, so the normal path calls CloseDocument.
    ~TRTF() override;

    // Writes the closing "}" (no line break) and closes the file; raises on failure.
    void CloseDocument();

    void WriteHeader();
    void WriteFontTable();
    void WriteColorTable();
    // Append an item to the table, which takes ownership; nothing is written.
    void AddFont(std::unique_ptr<TRTFFontTableItem> Item) { FFontTable.Add(std::move(Item)); }
    void AddColor(std::unique_ptr<TRTFColorTableItem> Item) { FColorTable.Add(std::move(Item)); }
    // Copies the four values of another header.
    void SetHeader(const TRTFHeader& Header);

    // Text = "\f<number>\fs<2 × size>" of the font, adding it to the font table (and
    // the written table) when its name is new; WriteIt also writes Text as a line.
    void SetFont(const TFont& Font, bool WriteIt, std::string& Text);
    // "\f<number>" of the font, adding it as SetFont does. Flag has no effect.
    std::string GetFontText(const TFont& Font, bool Flag = false);
    // "\cbpat<index>" (Background) or "\cf<index>" of the colour, adding it to the colour
    // table (and the written table) when it is new.
    std::string GetColorText(TColor Color, bool Background);
    // Writes "\par" and a line break.
    void NewPara() { StrWriteln("\\par"); }

    const TRTFHeader& Header() const { return FHeader; }
    TRTFFontTable& FontTable() { return FFontTable; }
    TRTFColorTable& ColorTable() { return FColorTable; }

    // The stream as it would be with every new entry inserted.
    std::int64_t Read(void* Buffer, std::int64_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t Size() override;
    void Flush() override;

private:
    // Index (= number) of the font of that name, added and inserted when it is new.
    int FontNumber(const std::string& Name);
    // Moves the collected entries into the written tables.
    void InsertPending();

    TRTFHeader FHeader;
    TRTFFontTable FFontTable;
    TRTFColorTable FColorTable;
    // Bytes in the file of the header and of each table without its line break (0 while
    // not written); a new entry goes into a table's text only once it has been written.
    std::int64_t FHeaderBytes = 0;
    std::int64_t FFontTableBytes = 0;
    std::int64_t FColorTableBytes = 0;
    bool FFontTableWritten = false;
    bool FColorTableWritten = false;
    // Entries to be inserted before the closing brace of each table, in order.
    std::string FPendingFonts;
    std::string FPendingColors;
    bool FClosed = false;
};

}  // namespace mz
