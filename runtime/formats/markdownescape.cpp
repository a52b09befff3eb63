/*
 * Escapes UTF-8 text so that Markdown shows it literally, as inline text, as a paragraph or as a
 * heading. The three public appenders all end in AppendInline, which copies plain stretches whole
 * and replaces the bytes marked in InlineByteClass. The paragraph form first deals with a marker
 * at the start of the text, and the heading form also escapes "#". Line breaks become <br>, so the
 * result stays on one line.
 */
#include "mzexport/formats/markdownescape.h"

#include <array>

#include "mzexport/platform/formatting/utf8.h"

namespace mz {

namespace {

// What the inline escaper does with a byte: 0 copy, 1 look closer.
constexpr std::array<unsigned char, 256> InlineByteClass = [] {
    std::array<unsigned char, 256> t{};
    // Bytes from 0x80 up are marked only to have their UTF-8 checked; valid sequences are copied
    // unchanged.
    for (int c = 0x80; c < 256; ++c) t[static_cast<std::size_t>(c)] = 1;
    for (unsigned char c : {'\\', '`', '*', '_', '[', ']', '|', '<', '&', '~', '\r', '\n', '\0'}) t[c] = 1;
    return t;
}();

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

void AppendBlankEntity(std::string& Out, char C) { Out += C == ' ' ? "&#32;" : "&#9;"; }

// The inline escaper; with Hash, "#" is escaped too. With LineStart, S begins the text
// and its leading blanks are kept as entities.
void AppendInline(std::string& Out, std::string_view S, bool Hash, bool LineStart = true) {
    std::size_t begin = 0, end = S.size();
    while (LineStart && begin < end && IsBlank(S[begin])) AppendBlankEntity(Out, S[begin++]);
    while (end > begin && IsBlank(S[end - 1])) --end;
    const auto* p = reinterpret_cast<const unsigned char*>(S.data());
    // The bytes from run to i are accepted but not yet copied; they are appended in one piece when
    // a byte needs replacing, or at the end.
    std::size_t run = begin, i = begin;
    while (i < end) {
        while (i < end && InlineByteClass[p[i]] == 0 && !(Hash && p[i] == '#')) ++i;
        if (i == end) break;
        const unsigned char c = p[i];
        std::size_t len = 1;
        if (c >= 0x80) {
            char32_t cp;
            len = DecodeUtf8(p + i, end - i, cp);
            if (len != 0) {
                // The run stays open across a valid sequence, so text such as "é" does not split
                // the copy.
                i += len;
                continue;
            }
            len = 1;
        }
        Out.append(S.data() + run, i - run);
        switch (c) {
            case '<':
                Out += "&lt;";
                break;
            case '&':
                Out += "&amp;";
                break;
            case '~':
                Out += "&#126;";
                break;
            case '\r':
                // CR LF counts as one break, so "a\r\nb" gives "a<br>b".
                if (i + 1 < end && p[i + 1] == '\n') ++len;
                [[fallthrough]];
            case '\n':
                Out += "<br>";
                break;
            default:
                // NUL and each byte that does not decode become one replacement character, and
                // reading resumes at the next byte.
                if (c == 0 || c >= 0x80) {
                    Out += Utf8ReplacementChar;
                } else {
                    Out += '\\';
                    Out += static_cast<char>(c);
                }
        }
        i += len;
        run = i;
    }
    Out.append(S.data() + run, end - run);
    for (std::size_t k = end; k < S.size(); ++k) AppendBlankEntity(Out, S[k]);
}

}  // namespace

void AppendMarkdownInline(std::string& Out, std::string_view S) { AppendInline(Out, S, false); }

std::string MarkdownInline(std::string_view S) {
    std::string out;
    out.reserve(S.size() + 8);
    AppendMarkdownInline(out, S);
    return out;
}

void AppendMarkdownParagraph(std::string& Out, std::string_view S) {
    // Leading blanks become entities, so the block marker to look at is the first byte.
    const std::size_t length = S.size();
    // Only the start of S can open a block. The marker is written here and removed from S, or
    // AppendInline would output it a second time.
    if (!S.empty() && !IsBlank(S.front())) {
        const char c = S.front();
        if (c == '#' || c == '>' || c == '-' || c == '+' || c == '*') {
            Out += '\\';
            Out += c;
            S.remove_prefix(1);
        } else if (c == '=') {
            Out += "&#61;";
            S.remove_prefix(1);
        } else if (c >= '0' && c <= '9') {
            std::size_t digits = 0;
            while (digits < S.size() && S[digits] >= '0' && S[digits] <= '9') ++digits;
            // Digits make a list item only before "." or ")": "12. x" becomes "12\. x", while "12
            // x" stays as it is.
            if (digits < S.size() && (S[digits] == '.' || S[digits] == ')')) {
                Out.append(S.substr(0, digits));
                Out += '\\';
                Out += S[digits];
                S.remove_prefix(digits + 1);
            }
        }
    }
    // A shortened S no longer begins the text, so "- a" keeps its blank and gives "\- a".
    AppendInline(Out, S, false, S.size() == length);
}

// In a heading, "#" signs at the end would be taken as its closing sequence and vanish.
void AppendMarkdownHeading(std::string& Out, std::string_view S) { AppendInline(Out, S, true); }

}  // namespace mz
