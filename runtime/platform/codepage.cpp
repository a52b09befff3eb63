#include "platform/codepage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>

#include "platform/exceptions.h"

namespace mz {

namespace {
std::atomic<int> CurrentCodePage{CP_UTF8};
}

int SystemCodePage() { return CurrentCodePage.load(); }
void SetSystemCodePage(int CodePage) { CurrentCodePage.store(CodePage); }

int SpreadsheetCodePage() {
    int cp = SystemCodePage();
    return cp == CP_UTF8 ? 1252 : cp;
}

std::string CodePageName(int CodePage) {
    switch (CodePage) {
        case CP_UTF8: return "UTF-8";
        case 20127: return "ASCII";
        case 28591: return "ISO-8859-1";
        case 28592: return "ISO-8859-2";
        case 28595: return "ISO-8859-5";
        case 28597: return "ISO-8859-7";
        case 28605: return "ISO-8859-15";
        case 20866: return "KOI8-R";
        case 932: return "CP932";
        case 936: return "CP936";
        case 949: return "CP949";
        case 950: return "CP950";
        default: return "CP" + std::to_string(CodePage);
    }
}

std::string Utf8ToCodePage(std::string_view Text, int CodePage, char Replacement) {
    if (CodePage == CP_UTF8) return std::string(Text);
    // Plain ASCII is the same in every supported single-byte code page.
    bool ascii = true;
    for (unsigned char c : Text)
        if (c >= 0x80) { ascii = false; break; }
    if (ascii && CodePage != 1200 && CodePage != 1201) return std::string(Text);

    // One converter per thread and code page, reused from cell to cell.
    struct Converter {
        int CodePage = -1;
        iconv_t Cd = reinterpret_cast<iconv_t>(-1);
        ~Converter() { if (Cd != reinterpret_cast<iconv_t>(-1)) iconv_close(Cd); }
    };
    thread_local Converter conv;
    if (conv.CodePage != CodePage) {
        std::string name = CodePageName(CodePage);
        iconv_t cd = iconv_open(name.c_str(), "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw EConvertError("Code page " + std::to_string(CodePage) + " (" + name + ") is not available");
        if (conv.Cd != reinterpret_cast<iconv_t>(-1)) iconv_close(conv.Cd);
        conv.Cd = cd;
        conv.CodePage = CodePage;
    }
    iconv_t cd = conv.Cd;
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
            if (errno == E2BIG) continue;
            // A character the code page lacks, or a broken sequence: one replacement
            // for the whole character.
            out.push_back(Replacement);
            std::size_t skip = 1;
            unsigned char lead = static_cast<unsigned char>(*in);
            if (errno == EILSEQ && lead >= 0xC0) {
                skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
                if (skip > inLeft) skip = inLeft;
            }
            in += skip;
            inLeft -= skip;
        }
    }
    return out;
}

} // namespace mz
