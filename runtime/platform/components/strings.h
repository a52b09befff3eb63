// String lists and the name=value line helpers shared by the export options.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/platform/components/component.h"

namespace mz {

// A list of text lines. Lines are UTF-8 strings; Text joins them with CR LF.
class MZEXPORT_API TStrings : public TPersistent {
public:
    TStrings() = default;
    TStrings(std::initializer_list<std::string> lines) : FLines(lines) {}

    int Count() const { return static_cast<int>(FLines.size()); }
    const std::string& Strings(int Index) const;
    const std::string& operator[](int Index) const { return Strings(Index); }
    void SetStrings(int Index, const std::string& S);

    int Add(const std::string& S);
    void Insert(int Index, const std::string& S);
    void Delete(int Index);
    void Clear() {
        FLines.clear();
        ++FChangeCount;
    }
    bool Empty() const { return FLines.empty(); }

    // Index of the first line equal to S without regard to letter case, or -1.
    int IndexOf(const std::string& S) const;

    // The part before the first "=" of line Index (untrimmed), or the whole line.
    std::string Names(int Index) const;
    // The part after the first "=" of line Index, or "" when there is none.
    std::string ValueFromIndex(int Index) const;
    // The value of the first line whose name equals Name without regard to case.
    std::string Values(const std::string& Name) const;

    // Every line followed by CR LF.
    std::string Text() const;
    // Replaces the lines by the lines of S, split at CR LF, LF or CR.
    void SetText(const std::string& S);

    void AddStrings(const TStrings& Other);
    // Copies the lines of another string list; ignores any other source.
    void Assign(const TPersistent* Source) override;

    std::vector<std::string>::const_iterator begin() const { return FLines.begin(); }
    std::vector<std::string>::const_iterator end() const { return FLines.end(); }

    bool operator==(const TStrings& Other) const { return FLines == Other.FLines; }

    // Grows with every change, so that users can cache what they derive from the lines.
    std::uint64_t ChangeCount() const { return FChangeCount; }

private:
    std::vector<std::string> FLines;
    std::uint64_t FChangeCount = 0;
};

class MZEXPORT_API TStringList : public TStrings {
public:
    using TStrings::TStrings;
};

// Splits a "name=value" line at its first "=". Both parts are trimmed of leading and
// trailing blanks and control characters. Returns false for a line without "=".
MZEXPORT_API bool SplitNameValue(const std::string& Line, std::string& Name, std::string& Value);

// Compares two names after turning a-z into A-Z; every other byte must match exactly.
MZEXPORT_API bool SameNameAscii(const std::string& A, const std::string& B);

// Prefix followed by Text. Takes the place of "literal" + a temporary std::string, on
// which GCC 12 at -O3 reports a false -Wrestrict overlap inside libstdc++ (GCC bug
// 105651), and which therefore fails a Release build with warnings as errors.
MZEXPORT_API std::string Prefixed(std::string_view Prefix, std::string_view Text);

}  // namespace mz
