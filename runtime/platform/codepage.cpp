/*
 * Converts UTF-8 text to numbered code pages through iconv. A sorted constant table gives each
 * number an iconv name and a kind; the kind decides whether a format refuses the page, whether
 * ASCII text bypasses iconv and how a byte limit is applied. Converters are cached per thread, so
 * the changeable state that threads share is the atomic default code page. The conversions do not
 * read that default: their callers pass a page number.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <iterator>
#include <atomic>
#include <cerrno>

#include "platform/exceptions.h"

namespace mz {

namespace {

std::atomic<int> CurrentCodePage{CP_UTF8};

using K = TCodePageKind;
// Sorted by number. Every one of them writes ASCII as it is, which the formats' own
// syntax (quotes, separators, digits) relies on.
constexpr TCodePageInfo CodePages[] = {
    {437, "CP437", K::ckSingleByte},          {737, "CP737", K::ckSingleByte},
    {775, "CP775", K::ckSingleByte},          {850, "CP850", K::ckSingleByte},
    {852, "CP852", K::ckSingleByte},          {855, "CP855", K::ckSingleByte},
    {857, "CP857", K::ckSingleByte},          {858, "CP858", K::ckSingleByte},
    {860, "CP860", K::ckSingleByte},          {861, "CP861", K::ckSingleByte},
    {862, "CP862", K::ckSingleByte},          {863, "CP863", K::ckSingleByte},
    {865, "CP865", K::ckSingleByte},          {866, "CP866", K::ckSingleByte},
    {869, "CP869", K::ckSingleByte},          {874, "WINDOWS-874", K::ckSingleByte},
    {932, "CP932", K::ckDoubleByte},          {936, "CP936", K::ckDoubleByte},
    {949, "CP949", K::ckDoubleByte},          {950, "CP950", K::ckDoubleByte},
    {1200, "UTF-16LE", K::ckUtf16},           {1201, "UTF-16BE", K::ckUtf16},
    {1250, "CP1250", K::ckSingleByte},        {1251, "CP1251", K::ckSingleByte},
    {1252, "CP1252", K::ckSingleByte},        {1253, "CP1253", K::ckSingleByte},
    {1254, "CP1254", K::ckSingleByte},        {1255, "CP1255", K::ckSingleByte},
    {1256, "CP1256", K::ckSingleByte},        {1257, "CP1257", K::ckSingleByte},
    {1258, "CP1258", K::ckSingleByte},        {10000, "MACINTOSH", K::ckSingleByte},
    {10007, "MAC-CYRILLIC", K::ckSingleByte}, {10029, "MAC-CENTRALEUROPE", K::ckSingleByte},
    {20127, "ASCII", K::ckSingleByte},        {20866, "KOI8-R", K::ckSingleByte},
    {21866, "KOI8-U", K::ckSingleByte},       {28591, "ISO-8859-1", K::ckSingleByte},
    {28592, "ISO-8859-2", K::ckSingleByte},   {28593, "ISO-8859-3", K::ckSingleByte},
    {28594, "ISO-8859-4", K::ckSingleByte},   {28595, "ISO-8859-5", K::ckSingleByte},
    {28596, "ISO-8859-6", K::ckSingleByte},   {28597, "ISO-8859-7", K::ckSingleByte},
    {28598, "ISO-8859-8", K::ckSingleByte},   {28599, "ISO-8859-9", K::ckSingleByte},
    {28603, "ISO-8859-13", K::ckSingleByte},  {28605, "ISO-8859-15", K::ckSingleByte},
    {65001, "UTF-8", K::ckUtf8},
};
constexpr std::size_t CodePageCount = std::size(CodePages);

// FindCodePage searches by halving, so a row out of order could make existing pages unfindable.
// The strict comparison also rejects duplicate numbers at compile time.
static_assert([] {
    for (std::size_t i = 1; i < CodePageCount; ++i)
        if (CodePages[i - 1].CodePage >= CodePages[i].CodePage) return false;
    return CodePages[CodePageCount - 1].CodePage == CP_UTF8;
}(), "the code page table is sorted by number");

// iconv_open reports failure with this value, not with a null pointer, so it also marks an empty
// cache slot.
const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);

// One converter per thread and code page, reused from text to text.
iconv_t ConverterFor(int CodePage) {
    // An iconv descriptor carries conversion state and must not be used by two threads at once,
    // hence one slot per thread. The destructor closes the descriptor when the thread ends.
    struct Converter {
        int CodePage = -1;
        iconv_t Cd = NoConverter;
        ~Converter() {
            if (Cd != NoConverter) iconv_close(Cd);
        }
    };
    thread_local Converter conv;
    // The slot holds a single page, so a thread that alternates between two pages reopens a
    // converter at each switch.
    if (conv.CodePage != CodePage) {
        std::string name = CodePageName(CodePage);
        // The new converter is opened before the old one is closed. If opening fails, the
        // exception leaves the slot with its previous page and a descriptor that still works.
        iconv_t cd = iconv_open(name.c_str(), "UTF-8");
        if (cd == NoConverter)
            throw EConvertError("Code page " + std::to_string(CodePage) + " (" + name + ") is not available");
        if (conv.Cd != NoConverter) iconv_close(conv.Cd);
        conv.Cd = cd;
        conv.CodePage = CodePage;
    }
    // The slot keeps ownership: callers must not close the descriptor, and a later call for
    // another page on this thread invalidates it.
    return conv.Cd;
}

bool IsAscii(std::string_view Text) {
    // The loop variable is unsigned because, where char is signed, bytes from 0x80 up would be
    // negative and pass as ASCII. Empty text counts as ASCII.
    for (unsigned char c : Text)
        if (c >= 0x80) return false;
    return true;
}

// Takes the length from the lead byte alone: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. A stray
// continuation byte (0x80 to 0xBF) gives 1, so loops still advance. The text may end sooner, so
// callers limit the result to the bytes left.
std::size_t Utf8SequenceLength(unsigned char Lead) {
    return Lead < 0xC0 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
}

// The first Count characters of UTF-8 text.
std::string_view FirstCharacters(std::string_view Text, std::size_t Count) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // Continuation bytes are not counted, so a cut falls just before the next character's
        // first byte. For "aéb" (61 C3 A9 62) and Count 2, the third character starts at index 3
        // and the result is the three bytes of "aé".
        if ((static_cast<unsigned char>(Text[i]) & 0xC0) == 0x80) continue;
        if (chars == Count) return Text.substr(0, i);
        ++chars;
    }
    return Text;
}

} // namespace

int SystemCodePage() { return CurrentCodePage.load(); }
// The number is stored unchecked; an unknown page shows up only when CheckCodePage or a conversion
// meets it.
void SetSystemCodePage(int CodePage) { CurrentCodePage.store(CodePage); }

int SpreadsheetCodePage(int Setting) {
    // An explicit setting wins, and 0 means "follow the system". With 0, a system page of 1250
    // gives 1250, while 65001 gives 1252.
    if (Setting != 0) return Setting;
    int cp = SystemCodePage();
    return cp == CP_UTF8 ? 1252 : cp;
}

const TCodePageInfo* FindCodePage(int CodePage) {
    const TCodePageInfo* end = CodePages + CodePageCount;
    // Finds the first row not below the number, which need not be a match: 1259 lands on 10000, so
    // the equality test below turns it into nullptr.
    const TCodePageInfo* it = std::lower_bound(CodePages, end, CodePage,
                               [](const TCodePageInfo& I, int N) { return I.CodePage < N; });
    return it != end && it->CodePage == CodePage ? it : nullptr;
}

void CheckCodePage(int CodePage, const std::string& Format, bool AllowUtf8) {
    const TCodePageInfo* info = FindCodePage(CodePage);
    const std::string number = std::to_string(CodePage);
    // This test must come first, since the messages below read the name through info.
    if (!info)
        throw EConvertError("Unknown code page " + number +
                            ": give a Windows code page number such as 1252, 1250, 1251, 1253 or 866");
    const std::string refused = "Code page " + number + " (" + info->Name + ") cannot be used for " + Format;
    const std::string instead = ": give a Windows code page such as 1252 or 1251";
    if (info->Kind == TCodePageKind::ckUtf16)
        throw EConvertError(refused + ", which is written in an 8-bit code page" + instead);
    if (info->Kind == TCodePageKind::ckUtf8 && !AllowUtf8)
        throw EConvertError(refused + ", which holds single- or double-byte text" + instead);
    // Opens the converter now, so a page that is in the table but that iconv lacks raises here and
    // not in the middle of an export. The converter stays cached for this thread's next
    // conversion.
    ConverterFor(CodePage);
}

std::string CodePageName(int CodePage) {
    if (const TCodePageInfo* info = FindCodePage(CodePage)) return info->Name;
    // A number outside the table still gets a name to try: 1361 becomes "CP1361", and iconv
    // decides whether it exists.
    return "CP" + std::to_string(CodePage);
}

std::string Utf8ToCodePage(std::string_view Text, int CodePage, char Replacement, std::size_t* Replaced) {
    if (Replaced) *Replaced = 0;
    // UTF-8 is copied as it is, so broken sequences pass through without being replaced or
    // counted.
    if (CodePage == CP_UTF8) return std::string(Text);
    // Plain ASCII is the same in every code page of the table but UTF-16.
    if (IsAscii(Text)) {
        // A page missing from the table may not write ASCII unchanged, so it goes through iconv
        // even for plain text.
        const TCodePageInfo* info = FindCodePage(CodePage);
        if (info && info->Kind != TCodePageKind::ckUtf16) return std::string(Text);
    }

    iconv_t cd = ConverterFor(CodePage);
    // Returns the cached converter to its initial state, so nothing from the previous text, which
    // may have stopped at an error, affects this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(Text.size());
    char* in = const_cast<char*>(Text.data());
    std::size_t inLeft = Text.size();
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        if (rc == static_cast<std::size_t>(-1)) {
            // The buffer is full, not the text faulty. iconv has already moved in and inLeft past
            // what it converted, so the next round continues from there with an empty buffer.
            if (errno == E2BIG) continue;
            // A character the code page lacks, or a broken sequence: one replacement
            // for the whole character.
            out.push_back(Replacement);
            if (Replaced) ++*Replaced;
            std::size_t skip = 1;
            unsigned char lead = static_cast<unsigned char>(*in);
            // Steps over the whole character that iconv refused. A euro sign (E2 82 AC) sent to
            // ISO-8859-1 skips 3 bytes and leaves one replacement; skipping 1 would add two more
            // for its continuation bytes.
            if (errno == EILSEQ && lead >= 0xC0) skip = std::min(Utf8SequenceLength(lead), inLeft);
            in += skip;
            inLeft -= skip;
        }
    }
    return out;
}

std::string Utf8ToCodePageFitted(std::string_view Text, int CodePage, std::size_t MaxBytes, std::size_t* Replaced) {
    std::string out = Utf8ToCodePage(Text, CodePage, '?', Replaced);
    if (out.size() <= MaxBytes) return out;
    const TCodePageInfo* info = FindCodePage(CodePage);
    if (!info || info->Kind == TCodePageKind::ckSingleByte) {
        // One byte per character: the first MaxBytes characters.
        out = Utf8ToCodePage(FirstCharacters(Text, MaxBytes), CodePage, '?', Replaced);
        // Stray continuation bytes are not counted as characters, yet each is replaced by a byte
        // of its own, so broken text can still exceed the limit here.
        if (out.size() > MaxBytes) out.resize(MaxBytes);
        return out;
    }
    // Several bytes per character: whole characters while they fit.
    std::string fitted;
    std::size_t replaced = 0, one = 0;
    for (std::size_t i = 0; i < Text.size();) {
        std::size_t n = std::min(Utf8SequenceLength(static_cast<unsigned char>(Text[i])), Text.size() - i);
        std::string ch = Utf8ToCodePage(Text.substr(i, n), CodePage, '?', &one);
        // Stops before the character that would overflow, so no character is split. In CP932 with
        // MaxBytes 3, two kanji of 2 bytes each yield only the first, and replacements in the
        // dropped part are not counted.
        if (fitted.size() + ch.size() > MaxBytes) break;
        fitted += ch;
        replaced += one;
        i += n;
    }
    if (Replaced) *Replaced = replaced;
    return fitted;
}

} // namespace mz
