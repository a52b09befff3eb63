/*
 * Holds an INI file as a list of raw lines and answers each lookup by scanning them again, with no
 * index beside them. FindSection, SectionEnd and FindKey turn names into line positions, which the
 * reading, writing and deleting methods then use; a position is good only until FLines changes.
 * Methods that change FLines finish with Save, which writes the whole list out. Comments and blank
 * lines survive because they stay in the list like other lines.
 */
#include "mzexport/platform/files/inifiles.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "mzexport/platform/components/strings.h"
#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/files/streams.h"
#include "mzexport/platform/formatting/integers.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

namespace {

// The length test comes first because front() and back() need a non-empty string. Name is set only
// on success; "[ A ]" gives "A", and "[]" is a section with an empty name.
bool IsSectionLine(const std::string& Line, std::string& Name) {
    std::string t = Trim(Line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    Name = Trim(std::string_view(t).substr(1, t.size() - 2));
    return true;
}

// Splits at the first '=', so "url=a=b" gives key "url" and value "a=b". The comment and section
// tests use the trimmed text, so an indented ";" still marks a comment. Key and Value are left
// alone when the result is false.
bool KeyOf(const std::string& Line, std::string& Key, std::string& Value) {
    std::string t = Trim(Line);
    if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') return false;
    auto eq = Line.find('=');
    if (eq == std::string::npos) return false;
    Key = Trim(std::string_view(Line).substr(0, eq));
    Value = Trim(std::string_view(Line).substr(eq + 1));
    return true;
}

// A name or value shown in a message: line breaks as \r and \n, so that it stays one line.
std::string Shown(std::string_view S) {
    std::string R;
    for (char C : S) {
        if (C == '\r')
            R += "\\r";
        else if (C == '\n')
            R += "\\n";
        else
            R += C;
    }
    return R;
}

// Why the line "Ident=Value" in section Section could not be read back as written, or
// nullptr when it can: a line break would start lines of their own (a value could add
// keys or sections), and a key with "=", or one that begins like a comment or a section,
// would read back as another key or none.
const char* Unwritable(std::string_view Section, std::string_view Ident, std::string_view Value) {
    // WriteString passes Section and Ident already trimmed, so the first-character test below sees
    // the character that KeyOf would see on reading.
    auto breaks = [](std::string_view S) { return S.find_first_of("\r\n") != std::string_view::npos; };
    if (breaks(Section)) return "the section name holds a line break";
    if (breaks(Ident)) return "the key holds a line break";
    if (breaks(Value)) return "the value holds a line break";
    if (Ident.find('=') != std::string_view::npos) return "the key holds '='";
    if (!Ident.empty() && (Ident[0] == ';' || Ident[0] == '#' || Ident[0] == '['))
        return "the key begins like a comment or a section";
    return nullptr;
}

}  // namespace

TIniFile::TIniFile(const std::string& FileName) : FFileName(FileName) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) return;  // a missing file is an empty one
    std::stringstream ss;
    ss << in.rdbuf();
    std::string all = ss.str();
    std::size_t start = 0;
    // Accepts "\n", "\r" and "\r\n" as one line break each. For "a\r\nb" the '\r' at 1 stores "a",
    // the '\n' is skipped and start becomes 3.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == '\n' || all[i] == '\r') {
            FLines.push_back(all.substr(start, i - start));
            if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // Keeps a last line that has no break after it; a file that ends with a break gets no extra
    // empty line.
    if (start < all.size()) FLines.push_back(all.substr(start));
}

int TIniFile::FindSection(const std::string& Section) const {
    // Names are read without the blanks around them, so they are looked up that way too.
    const std::string wanted = Trim(Section);
    std::string name;
    // The first matching header wins, so keys under a second header of the same name are not
    // reached through this search.
    for (std::size_t i = 0; i < FLines.size(); ++i)
        if (IsSectionLine(FLines[i], name) && SameText(name, wanted)) return static_cast<int>(i);
    return -1;
}

// Gives the position one past the section's last line: the next header, or the end of the list.
// Comments and blank lines before that header count as part of the section.
int TIniFile::SectionEnd(int SectionLine) const {
    std::string name;
    std::size_t i = static_cast<std::size_t>(SectionLine) + 1;
    while (i < FLines.size() && !IsSectionLine(FLines[i], name)) ++i;
    return static_cast<int>(i);
}

int TIniFile::FindKey(int SectionLine, const std::string& Ident) const {
    const std::string wanted = Trim(Ident);
    std::string key, value;
    int end = SectionEnd(SectionLine);
    for (int i = SectionLine + 1; i < end; ++i)
        if (KeyOf(FLines[static_cast<std::size_t>(i)], key, value) && SameText(key, wanted)) return i;
    return -1;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
    int s = FindSection(Section);
    // Default stands for a missing section or key only; a key present with nothing after '=' gives
    // an empty string.
    if (s < 0) return Default;
    int k = FindKey(s, Ident);
    if (k < 0) return Default;
    std::string key, value;
    KeyOf(FLines[static_cast<std::size_t>(k)], key, value);
    return value;
}

std::int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, std::int32_t Default) const {
    // An empty default makes a missing key look like an empty value, and both end in Default
    // below.
    std::string s = ReadString(Section, Ident, "");
    std::int64_t v;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        // Hexadecimal: the 32-bit pattern, so 0x8000000F reads as a system colour.
        std::string hex = Prefixed("$", std::string_view(s).substr(2));
        // 0x8000000F is 2147483663, which fits 32 bits and comes back as -2147483633. A larger
        // number such as 0x1FFFFFFFF gives Default instead of losing its upper bits.
        if (TryStrToInt64(hex, v) && v >= 0 && v <= static_cast<std::int64_t>(UINT32_MAX))
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return Default;
    }
    std::int32_t i;
    // "$" is the prefix that the hexadecimal branch adds itself; in the file it is not accepted,
    // so "$1F" gives Default.
    if (!s.empty() && s[0] != '$' && TryStrToInt(s, i)) return i;
    return Default;
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
    // Default travels as 1 or 0 and is turned back by the comparison, so it survives unreadable
    // text unchanged.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
    const std::string section = Trim(Section), ident = Trim(Ident);
    // Must come before FLines is touched, so that a refused write leaves both the list and the
    // file as they were.
    if (const char* why = Unwritable(section, ident, Value))
        throw EConvertError("Cannot write key '" + Shown(ident) + "' of section [" + Shown(section) + "] to '" +
                            FFileName + "': " + why);
    std::string line = ident + "=" + Value;
    int s = FindSection(section);
    if (s < 0) {
        FLines.push_back("[" + section + "]");
        FLines.push_back(line);
    } else {
        int k = FindKey(s, Ident);
        if (k >= 0) {
            // The whole line is replaced, so "Key = 1" becomes "Key=2", with the key spelled as
            // the caller gave it.
            FLines[static_cast<std::size_t>(k)] = line;
        } else {
            // After the section's last non-blank line.
            int at = SectionEnd(s);
            while (at > s + 1 && Trim(FLines[static_cast<std::size_t>(at - 1)]).empty()) --at;
            // With the header at 0, "a=1" at 1, a blank at 2 and the next header at 3, the new
            // line goes in at 2, and the blank still separates the sections. An empty section gets
            // it right under its header.
            FLines.insert(FLines.begin() + at, line);
        }
    }
    Save();
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value) {
    WriteString(Section, Ident, IntToStr(Value));
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& Section) const { return FindSection(Section) >= 0; }

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
    int s = FindSection(Section);
    // The test of s must come first: FindKey with -1 would search the lines above the first
    // header.
    return s >= 0 && FindKey(s, Ident) >= 0;
}

void TIniFile::ReadSection(const std::string& Section, TStrings& Idents) const {
    // Cleared before the search, so a missing section leaves an empty list and not the caller's
    // old entries.
    Idents.Clear();
    int s = FindSection(Section);
    if (s < 0) return;
    std::string key, value;
    int end = SectionEnd(s);
    for (int i = s + 1; i < end; ++i)
        if (KeyOf(FLines[static_cast<std::size_t>(i)], key, value)) Idents.Add(key);
}

void TIniFile::ReadSections(TStrings& Sections) const {
    Sections.Clear();
    std::string name;
    for (const auto& l : FLines)
        if (IsSectionLine(l, name)) Sections.Add(name);
}

void TIniFile::EraseSection(const std::string& Section) {
    int s = FindSection(Section);
    if (s < 0) return;
    // Removes the header and all lines up to the next header, comments included.
    FLines.erase(FLines.begin() + s, FLines.begin() + SectionEnd(s));
    Save();
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
    int s = FindSection(Section);
    if (s < 0) return;
    int k = FindKey(s, Ident);
    if (k < 0) return;
    // Removes the first matching line only; a repeated key further down the section becomes the
    // one that is read.
    FLines.erase(FLines.begin() + k);
    Save();
}

void TIniFile::Save() {
    std::string text;
    for (const auto& l : FLines) {
        text += l;
        // Each line gets "\r\n", the last one too, whatever breaks the file had when it was read.
        text += "\r\n";
    }
    // Written beside the target and renamed over it, so a failed write keeps the old file.
    std::string tmp = FFileName + ".tmp";
    {
        TFileStream f(tmp, TFileMode::fmCreate);
        f.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
        // Closed explicitly because the destructor swallows errors: a failed last write has to
        // throw here, before the rename replaces the old file.
        f.Close();
    }
    if (std::rename(tmp.c_str(), FFileName.c_str()) != 0) {
        // Saved first, since remove may change errno.
        int e = errno;
        std::remove(tmp.c_str());
        throw EFCreateError(SystemErrorMessage("Cannot create file", FFileName, e), FFileName, e);
    }
}

}  // namespace mz
