/*
 * Keeps lines of text in one vector and answers name=value questions by searching those lines on
 * the spot, with no separate index. Access by index goes through a range check that throws, while
 * IndexOf and Values scan from the front and return the first match. Methods that change the lines
 * also raise FChangeCount; a new one must do the same, or caches built on that counter go stale.
 */
#include "mzexport/platform/components/strings.h"

#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/formatting/strutils.h"

namespace mz {

namespace {
[[noreturn]] void IndexError(int Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}
}  // namespace

// The reference points into the list, so a later change to the lines can leave it dangling.
const std::string& TStrings::Strings(int Index) const {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    return FLines[static_cast<std::size_t>(Index)];
}

void TStrings::SetStrings(int Index, const std::string& S) {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    FLines[static_cast<std::size_t>(Index)] = S;
    ++FChangeCount;
}

int TStrings::Add(const std::string& S) {
    FLines.push_back(S);
    ++FChangeCount;
    return Count() - 1;
}

void TStrings::Insert(int Index, const std::string& S) {
    // Index equal to Count() is allowed here and appends; Delete rejects it.
    if (Index < 0 || Index > Count()) IndexError(Index);
    FLines.insert(FLines.begin() + Index, S);
    ++FChangeCount;
}

void TStrings::Delete(int Index) {
    if (Index < 0 || Index >= Count()) IndexError(Index);
    FLines.erase(FLines.begin() + Index);
    ++FChangeCount;
}

int TStrings::IndexOf(const std::string& S) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(FLines[static_cast<std::size_t>(i)], S)) return i;
    return -1;
}

std::string TStrings::Names(int Index) const {
    const std::string& line = Strings(Index);
    auto eq = line.find('=');
    return eq == std::string::npos ? line : line.substr(0, eq);
}

std::string TStrings::ValueFromIndex(int Index) const {
    const std::string& line = Strings(Index);
    auto eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// Lines without "=" are skipped, although Names returns such a line whole. An empty result means
// either no match or an empty value.
std::string TStrings::Values(const std::string& Name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& line = FLines[static_cast<std::size_t>(i)];
        auto eq = line.find('=');
        if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), Name)) return line.substr(eq + 1);
    }
    return {};
}

std::string TStrings::Text() const {
    std::string s;
    for (const auto& l : FLines) {
        s += l;
        s += "\r\n";
    }
    return s;
}

void TStrings::SetText(const std::string& S) {
    FLines.clear();
    std::size_t i = 0, start = 0;
    while (i < S.size()) {
        if (S[i] == '\r' || S[i] == '\n') {
            FLines.push_back(S.substr(start, i - start));
            // CR LF counts as one break: "a\r\n\nb" gives "a", "" and "b".
            if (S[i] == '\r' && i + 1 < S.size() && S[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // Only an unterminated last line is still to be added, so "a\r\n" gives one line and no empty
    // second one.
    if (start < S.size()) FLines.push_back(S.substr(start));
    ++FChangeCount;
}

void TStrings::AddStrings(const TStrings& Other) {
    FLines.insert(FLines.end(), Other.FLines.begin(), Other.FLines.end());
    ++FChangeCount;
}

void TStrings::Assign(const TPersistent* Source) {
    // The cast yields null for a null source or another type, which leaves lines and counter as
    // they were.
    if (auto* other = dynamic_cast<const TStrings*>(Source)) {
        if (other == this) return;
        FLines = other->FLines;
        ++FChangeCount;
    }
}

bool SplitNameValue(const std::string& Line, std::string& Name, std::string& Value) {
    auto eq = Line.find('=');
    if (eq == std::string::npos) return false;
    // Line must be a different object from Name, which is overwritten before Value is cut from
    // Line.
    Name = Trim(std::string_view(Line).substr(0, eq));
    Value = Trim(std::string_view(Line).substr(eq + 1));
    return true;
}

bool SameNameAscii(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        char a = A[i], b = B[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
        if (a != b) return false;
    }
    return true;
}

std::string Prefixed(std::string_view Prefix, std::string_view Text) {
    std::string r;
    r.reserve(Prefix.size() + Text.size());
    r.append(Prefix);
    r.append(Text);
    return r;
}

}  // namespace mz
