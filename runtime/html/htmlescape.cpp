#include "mzexport/html/htmlescape.h"

#include <array>
#include <cstring>

namespace mz {

namespace {

// The entity of one of the four markup characters, or an empty text.
inline std::string_view EntityOf(char C) {
    switch (C) {
        case '"':
            return "&quot;";
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        default:
            return {};
    }
}

inline bool IsBreak(char C) { return C == '\r' || C == '\n'; }

// 1 for the bytes that HTML text must not carry as they are: the four markup
// characters and the two line-break characters.
constexpr auto TextSpecial = [] {
    std::array<unsigned char, 256> t{};
    for (unsigned char c : {'"', '&', '<', '>', '\r', '\n'}) t[c] = 1;
    return t;
}();

}  // namespace

void AppendHtmlText(std::string& Out, std::string_view S) {
    std::size_t run = 0;  // start of the bytes not copied yet
    for (std::size_t i = 0; i < S.size(); ++i) {
        char c = S[i];
        if (!TextSpecial[static_cast<unsigned char>(c)]) continue;
        const std::string_view entity = EntityOf(c);
        Out.append(S.data() + run, i - run);
        if (!entity.empty()) {
            Out.append(entity);
        } else {
            Out.append(std::string_view("<br>"));
            if (i + 1 < S.size() && IsBreak(S[i + 1])) ++i;
        }
        run = i + 1;
    }
    Out.append(S.data() + run, S.size() - run);
}

void HtmlTextInPlace(std::string& Out, std::size_t Start, std::string& Scratch) {
    // Most cells hold no special byte: one scan over them, and nothing moves.
    const char* const begin = Out.data();
    const char* p = begin + Start;
    const char* const end = begin + Out.size();
    auto special = [](char c) { return TextSpecial[static_cast<unsigned char>(c)]; };
    for (; end - p >= 4; p += 4)  // four bytes a step, then the one that is special
        if (special(p[0]) | special(p[1]) | special(p[2]) | special(p[3])) break;
    while (p != end && !special(*p)) ++p;
    if (p == end) return;
    const auto first = static_cast<std::size_t>(p - begin);
    std::size_t extra = 0;
    for (const char* q = p; q != end; ++q) {
        const char c = *q;
        if (IsBreak(c)) {
            // Breaks pair up: the general escaper, from a copy.
            Scratch.assign(Out, first);
            Out.resize(first);
            AppendHtmlText(Out, Scratch);
            return;
        }
        if (const std::size_t n = EntityOf(c).size(); n != 0) extra += n - 1;
    }
    // Without breaks each byte has one rendering: the bytes move back to their places,
    // from the last one on, and the entities go into the gaps.
    const std::size_t size = Out.size();
    Out.resize(size + extra);
    char* const stop = Out.data() + first;
    char* src = Out.data() + size;
    char* dst = src + extra;
    while (src != stop) {
        const char c = *--src;
        const std::string_view entity = EntityOf(c);
        if (entity.empty()) {
            *--dst = c;
        } else {
            dst -= entity.size();
            std::memcpy(dst, entity.data(), entity.size());
        }
    }
}

std::string HtmlText(std::string_view S) {
    std::string out;
    out.reserve(S.size());
    AppendHtmlText(out, S);
    return out;
}

void AppendHtmlEscaped(std::string& Out, std::string_view S) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < S.size(); ++i) {
        const std::string_view entity = EntityOf(S[i]);
        if (entity.empty()) continue;
        Out.append(S.data() + run, i - run);
        Out.append(entity);
        run = i + 1;
    }
    Out.append(S.data() + run, S.size() - run);
}

std::string HtmlEscape(std::string_view S) {
    std::string out;
    out.reserve(S.size());
    AppendHtmlEscaped(out, S);
    return out;
}

std::string UrlEncodePath(std::string_view Path) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(Path.size());
    for (char ch : Path) {
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(Hex[c >> 4]);
            out.push_back(Hex[c & 0xF]);
        }
    }
    return out;
}

std::string CssString(std::string_view S) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(S.size() + 2);
    out.push_back('"');
    for (char ch : S) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (c < 0x20 || c == 0x7F || c == '<') {
            out.push_back('\\');
            if (c >= 0x10) out.push_back(Hex[c >> 4]);
            out.push_back(Hex[c & 0xF]);
            out.push_back(' ');
        } else {
            out.push_back(ch);
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace mz
