/*
 * Converts UTF-8 text to other code pages by one of three routes. Text that needs no change is
 * copied, single-byte pages without combining marks go through a lookup table, and the rest go
 * through iconv. A sorted constant table describes the known code pages and decides the route.
 * Each thread keeps one converter and one byte table for the page it used last, so switching
 * between pages opens or builds them again. Both converting routes put one replacement for a
 * character that cannot be written and count it for the caller.
 */
#include "mzexport/platform/formatting/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <memory>

#include "mzexport/platform/errors/exceptions.h"

namespace mz {

namespace {

// Shared by all threads, hence atomic: a change made in one thread is seen by later conversions in
// the others that ask for the system code page.
std::atomic<int> CurrentCodePage{CP_UTF8};

using K = TCodePageKind;
// Sorted by number. Every one of them writes ASCII as it is, which the formats' own
// syntax (quotes, separators, digits) relies on.
constexpr TCodePageInfo CodePages[] = {
    {437, "CP437", K::ckSingleByte},
    {737, "CP737", K::ckSingleByte},
    {775, "CP775", K::ckSingleByte},
    {850, "CP850", K::ckSingleByte},
    {852, "CP852", K::ckSingleByte},
    {855, "CP855", K::ckSingleByte},
    {857, "CP857", K::ckSingleByte},
    {858, "CP858", K::ckSingleByte},
    {860, "CP860", K::ckSingleByte},
    {861, "CP861", K::ckSingleByte},
    {862, "CP862", K::ckSingleByte},
    {863, "CP863", K::ckSingleByte},
    {865, "CP865", K::ckSingleByte},
    {866, "CP866", K::ckSingleByte},
    {869, "CP869", K::ckSingleByte},
    {874, "WINDOWS-874", K::ckSingleByte},
    {932, "CP932", K::ckDoubleByte},
    {936, "CP936", K::ckDoubleByte},
    {949, "CP949", K::ckDoubleByte},
    {950, "CP950", K::ckDoubleByte},
    {1200, "UTF-16LE", K::ckUtf16},
    {1201, "UTF-16BE", K::ckUtf16},
    {1250, "CP1250", K::ckSingleByte},
    {1251, "CP1251", K::ckSingleByte},
    {1252, "CP1252", K::ckSingleByte},
    {1253, "CP1253", K::ckSingleByte},
    {1254, "CP1254", K::ckSingleByte},
    {1255, "CP1255", K::ckSingleByte, true},
    {1256, "CP1256", K::ckSingleByte},
    {1257, "CP1257", K::ckSingleByte},
    {1258, "CP1258", K::ckSingleByte, true},
    {10000, "MACINTOSH", K::ckSingleByte},
    {10007, "MAC-CYRILLIC", K::ckSingleByte},
    {10029, "MAC-CENTRALEUROPE", K::ckSingleByte},
    {20127, "ASCII", K::ckSingleByte},
    {20866, "KOI8-R", K::ckSingleByte},
    {21866, "KOI8-U", K::ckSingleByte},
    {28591, "ISO-8859-1", K::ckSingleByte},
    {28592, "ISO-8859-2", K::ckSingleByte},
    {28593, "ISO-8859-3", K::ckSingleByte},
    {28594, "ISO-8859-4", K::ckSingleByte},
    {28595, "ISO-8859-5", K::ckSingleByte},
    {28596, "ISO-8859-6", K::ckSingleByte},
    {28597, "ISO-8859-7", K::ckSingleByte},
    {28598, "ISO-8859-8", K::ckSingleByte},
    {28599, "ISO-8859-9", K::ckSingleByte},
    {28603, "ISO-8859-13", K::ckSingleByte},
    {28605, "ISO-8859-15", K::ckSingleByte},
    {65001, "UTF-8", K::ckUtf8},
};
constexpr std::size_t CodePageCount = std::size(CodePages);

// FindCodePage searches by halves, so an entry out of order or a duplicate number would make
// lookups fail. Checking here turns that mistake into a build error.
static_assert(
    [] {
        for (std::size_t i = 1; i < CodePageCount; ++i)
            if (CodePages[i - 1].CodePage >= CodePages[i].CodePage) return false;
        return CodePages[CodePageCount - 1].CodePage == CP_UTF8;
    }(),
    "the code page table is sorted by number");

// iconv_open reports failure with this value rather than with a null pointer.
const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);

// One converter per thread and code page, reused from text to text.
iconv_t ConverterFor(int CodePage) {
    // The destructor runs when the thread ends and closes the converter that the thread still
    // holds.
    struct Converter {
        int CodePage = -1;
        iconv_t Cd = NoConverter;
        ~Converter() {
            if (Cd != NoConverter) iconv_close(Cd);
        }
    };
    thread_local Converter conv;
    if (conv.CodePage != CodePage) {
        std::string name = CodePageName(CodePage);
        // The target encoding comes first and the source second, so this converts from UTF-8.
        iconv_t cd = iconv_open(name.c_str(), "UTF-8");
        if (cd == NoConverter)
            throw EConvertError("Code page " + std::to_string(CodePage) + " (" + name + ") is not available");
        // The old converter is closed only after the new one has opened. If opening fails, the
        // exception leaves the cached pair of number and converter as it was.
        if (conv.Cd != NoConverter) iconv_close(conv.Cd);
        conv.Cd = cd;
        conv.CodePage = CodePage;
    }
    // The cache keeps ownership. Callers must not close the converter, nor use it after asking for
    // another code page on the same thread, which closes it.
    return conv.Cd;
}

bool IsAscii(std::string_view Text) {
    for (unsigned char c : Text)
        if (c >= 0x80) return false;
    return true;
}

// Judges by the lead byte alone; a stray continuation byte (0x80 to 0xBF) counts as length 1, so
// loops that step by this value always advance.
std::size_t Utf8SequenceLength(unsigned char Lead) { return Lead < 0xC0 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4; }

bool IsContinuation(unsigned char C) { return (C & 0xC0) == 0x80; }

// The bytes at At that one replacement stands for when they are not a character the code
// page has: a lead byte with the continuation bytes that follow it (at most its sequence
// length), or a stray byte alone.
std::size_t ReplacedLength(std::string_view Text, std::size_t At) {
    const auto lead = static_cast<unsigned char>(Text[At]);
    if (lead < 0xC0) return 1;
    std::size_t n = 1;
    // Bounded by the end of the text, since a sequence may be cut off there.
    const std::size_t max = std::min(Utf8SequenceLength(lead), Text.size() - At);
    while (n < max && IsContinuation(static_cast<unsigned char>(Text[At + n]))) ++n;
    return n;
}

// The code point of the valid UTF-8 sequence of two to four bytes at At, or -1.
std::int32_t DecodeSequence(std::string_view Text, std::size_t At) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(Text[At + i]); };
    const std::size_t len = Utf8SequenceLength(b(0));
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 would pass
    // the last code point, 0x10FFFF.
    if (len < 2 || b(0) > 0xF4 || b(0) < 0xC2 || At + len > Text.size()) return -1;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or four
    // bytes. For E2 82 AC it gives 2, and the loop makes that 0x82 and then 0x20AC.
    std::int32_t cp = b(0) & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i) {
        if (!IsContinuation(b(i))) return -1;
        cp = cp << 6 | (b(i) & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length. E0 80 80 decodes to 0,
    // below 0x800, and is refused as overlong; surrogates are refused as well.
    static constexpr std::int32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return cp;
}

// A single-byte code page as a table: its byte for each code point of the Basic
// Multilingual Plane, 0 where it has none (ASCII is not looked up). Built from the
// converter's mapping of each byte to Unicode, which for these code pages gives the
// converter's own results (a test compares every code point); much faster than asking
// the converter text by text. One per thread, for the code page used last.
using TByteTable = std::array<std::uint8_t, 0x10000>;

const TByteTable* ByteTableFor(const TCodePageInfo* Info) {
    // The table holds one byte per code point, so pages where a letter may need two bytes are left
    // to iconv, as are unknown numbers.
    if (!Info || Info->Kind != TCodePageKind::ckSingleByte || Info->Combining) return nullptr;
    struct Cache {
        int CodePage = -1;
        std::unique_ptr<TByteTable> Table;
    };
    thread_local Cache cache;
    if (cache.CodePage == Info->CodePage) return cache.Table.get();
    // The opposite direction to ConverterFor: from the code page to Unicode. Naming the byte order
    // gives exactly four bytes per code point with no byte order mark.
    iconv_t back = iconv_open("UTF-32LE", Info->Name);
    if (back == NoConverter)
        throw EConvertError("Code page " + std::to_string(Info->CodePage) + " (" + Info->Name + ") is not available");
    auto table = std::make_unique<TByteTable>();
    table->fill(0);
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[8];
        char* ip = &in;
        auto* op = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1, outLeft = sizeof out;
        // Returns the converter to its initial state, so that a byte that failed does not affect
        // the next one.
        iconv(back, nullptr, nullptr, nullptr, nullptr);
        // Of the 8 bytes of room, 4 must be left, which means that exactly one code point was
        // written. A byte without a mapping is skipped and its table entry stays 0.
        if (iconv(back, &ip, &inLeft, &op, &outLeft) == static_cast<std::size_t>(-1) || outLeft != 4) continue;
        const std::uint32_t cp = out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24;
        if (cp >= 0x80 && cp < 0x10000) (*table)[cp] = static_cast<std::uint8_t>(b);
    }
    iconv_close(back);
    // The cache changes only once the table is complete, so an exception on the way leaves the
    // earlier table usable with its own number.
    cache.Table = std::move(table);
    cache.CodePage = Info->CodePage;
    return cache.Table.get();
}

std::size_t AppendByTable(std::string_view Text, const TByteTable& Table, std::string& Out, char Replacement) {
    std::size_t replaced = 0;
    for (std::size_t i = 0; i < Text.size();) {
        const auto c = static_cast<unsigned char>(Text[i]);
        if (c < 0x80) {
            Out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const std::int32_t cp = DecodeSequence(Text, i);
        // Zero can mean "none" because the table is filled only with bytes from 0x80 up. Broken
        // sequences (-1) and code points above 0xFFFF must not index the table and get 0 as well.
        const std::uint8_t byte = cp >= 0 && cp < 0x10000 ? Table[static_cast<std::size_t>(cp)] : 0;
        if (byte != 0) {
            Out.push_back(static_cast<char>(byte));
            i += Utf8SequenceLength(c);
        } else {
            Out.push_back(Replacement);
            ++replaced;
            // A valid character that the page lacks is passed over whole, so the four bytes F0 9F
            // 98 80 give a single replacement. For a broken sequence, ReplacedLength decides how
            // much it covers.
            i += cp >= 0 ? Utf8SequenceLength(c) : ReplacedLength(Text, i);
        }
    }
    return replaced;
}

// The first Count characters of UTF-8 text.
std::string_view FirstCharacters(std::string_view Text, std::size_t Count) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(Text[i]))) continue;
        // Cuts at the first byte of the next character, so continuation bytes stay with the
        // character before them. For the bytes 61 C3 A9 62 and a Count of 2, the first three bytes
        // are returned.
        if (chars == Count) return Text.substr(0, i);
        ++chars;
    }
    return Text;
}

}  // namespace

int SystemCodePage() { return CurrentCodePage.load(); }
void SetSystemCodePage(int CodePage) { CurrentCodePage.store(CodePage); }

int SpreadsheetCodePage(int Setting) {
    if (Setting != 0) return Setting;
    int cp = SystemCodePage();
    return cp == CP_UTF8 ? 1252 : cp;
}

const TCodePageInfo* FindCodePage(int CodePage) {
    const TCodePageInfo* end = CodePages + CodePageCount;
    const TCodePageInfo* it =
        std::lower_bound(CodePages, end, CodePage, [](const TCodePageInfo& I, int N) { return I.CodePage < N; });
    // The search yields the first entry that is not below the number, which need not be equal:
    // 1000 lands on 1200 and gives nullptr.
    return it != end && it->CodePage == CodePage ? it : nullptr;
}

void CheckCodePage(int CodePage, const std::string& Format, bool AllowUtf8) {
    const TCodePageInfo* info = FindCodePage(CodePage);
    const std::string number = std::to_string(CodePage);
    if (!info)
        throw EConvertError("Unknown code page " + number +
                            ": give a Windows code page number such as 1252, 1250, 1251, 1253 or 866");
    const std::string refused = "Code page " + number + " (" + info->Name + ") cannot be used for " + Format;
    const std::string instead = ": give a Windows code page such as 1252 or 1251";
    if (info->Kind == TCodePageKind::ckUtf16)
        throw EConvertError(refused + ", which is written in an 8-bit code page" + instead);
    if (info->Kind == TCodePageKind::ckUtf8 && !AllowUtf8)
        throw EConvertError(refused + ", which holds single- or double-byte text" + instead);
    // Called for its exception: it opens the converter now, so an unavailable code page is
    // reported before any text is converted. The result stays cached for this thread.
    ConverterFor(CodePage);
}

std::string CodePageName(int CodePage) {
    if (const TCodePageInfo* info = FindCodePage(CodePage)) return info->Name;
    // A number outside the table still gets a name in iconv's usual style, so iconv may know the
    // page even though the table does not.
    return "CP" + std::to_string(CodePage);
}

std::size_t AppendUtf8ToCodePage(std::string_view Text, int CodePage, std::string& Out, char Replacement) {
    const TCodePageInfo* info = FindCodePage(CodePage);
    // Plain ASCII is the same in every code page of the table but UTF-16.
    if (CodePage == CP_UTF8 || (info && info->Kind != TCodePageKind::ckUtf16 && IsAscii(Text))) {
        Out.append(Text);
        return 0;
    }
    if (const TByteTable* table = ByteTableFor(info)) return AppendByTable(Text, *table, Out, Replacement);

    iconv_t cd = ConverterFor(CodePage);
    // The converter is reused, so state left by an earlier text, perhaps one that ended in an
    // error, is cleared first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::size_t replaced = 0;
    // iconv takes a pointer to non-const text but does not change the bytes; it only moves the
    // pointer.
    char* in = const_cast<char*>(Text.data());
    std::size_t inLeft = Text.size();
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        // Must come before the error check: even when iconv stops early, the buffer holds what was
        // converted up to that point.
        Out.append(buf, static_cast<std::size_t>(o - buf));
        if (rc == static_cast<std::size_t>(-1)) {
            // The output buffer is full. The input pointer and count have already moved on, so the
            // next round continues from there with an empty buffer.
            if (errno == E2BIG) continue;
            // A character the code page lacks, or a broken sequence: one replacement
            // for the whole character.
            Out.push_back(Replacement);
            ++replaced;
            // The input now points at the character that failed. At least one byte is skipped, so
            // the loop always ends.
            std::size_t skip = ReplacedLength(std::string_view(in, inLeft), 0);
            in += skip;
            inLeft -= skip;
        }
    }
    // Whatever the converter still holds.
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    // A converter may hold back a letter while it waits for a combining mark. A call without input
    // makes it write that letter, which would otherwise be missing from the end of the text.
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    Out.append(buf, static_cast<std::size_t>(o - buf));
    return replaced;
}

std::string Utf8ToCodePage(std::string_view Text, int CodePage, char Replacement, std::size_t* Replaced) {
    std::string out;
    out.reserve(Text.size());
    std::size_t replaced = AppendUtf8ToCodePage(Text, CodePage, out, Replacement);
    if (Replaced) *Replaced = replaced;
    return out;
}

std::string Utf8ToCodePageFitted(std::string_view Text, int CodePage, std::size_t MaxBytes, std::size_t* Replaced) {
    std::string out = Utf8ToCodePage(Text, CodePage, '?', Replaced);
    if (out.size() <= MaxBytes) return out;
    const TCodePageInfo* info = FindCodePage(CodePage);
    // An unknown code page has no entry and is treated here as single-byte; the resize below keeps
    // its result within the limit.
    if (!info || (info->Kind == TCodePageKind::ckSingleByte && !info->Combining)) {
        // One byte per character: the first MaxBytes characters.
        out = Utf8ToCodePage(FirstCharacters(Text, MaxBytes), CodePage, '?', Replaced);
        // FirstCharacters does not count stray continuation bytes, yet each becomes a replacement,
        // so the result can still be too long.
        if (out.size() > MaxBytes) out.resize(MaxBytes);
        return out;
    }
    // Several bytes per character: whole characters while they fit.
    std::string fitted;
    std::size_t replaced = 0, one = 0;
    for (std::size_t i = 0; i < Text.size();) {
        std::size_t n = std::min(Utf8SequenceLength(static_cast<unsigned char>(Text[i])), Text.size() - i);
        std::string ch = Utf8ToCodePage(Text.substr(i, n), CodePage, '?', &one);
        // Tested before appending, so a character goes in whole or not at all. With a limit of 3,
        // two double-byte characters leave only the first, 2 bytes.
        if (fitted.size() + ch.size() > MaxBytes) break;
        fitted += ch;
        // Added only after the character has been kept, so the one that did not fit is not
        // counted.
        replaced += one;
        i += n;
    }
    if (Replaced) *Replaced = replaced;
    return fitted;
}

}  // namespace mz
