// INI files: sections and keys matched without regard to letter case.
#pragma once

#include <string>
#include <vector>

#include "mzexport/api.h"
#include "mzexport/platform/components/component.h"
#include "mzexport/platform/components/strings.h"

namespace mz {

// The file is read when the object is created (a missing file is an empty one). Each
// write updates the file at once, key by key, keeping every other line as it was.
// Section and key names are taken without the blanks around them, as they are read; so
// are values when read. A write that a line could not hold as written (a line break in
// the section, key or value; a key with "=" or beginning with ";", "#" or "[") raises
// EConvertError naming the key and the file, and changes nothing.
class MZEXPORT_API TIniFile : public TObject {
public:
    explicit TIniFile(const std::string& FileName);

    const std::string& FileName() const { return FFileName; }

    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
    // Decimal, or 0x/0X hexadecimal; anything else gives Default.
    std::int32_t ReadInteger(const std::string& Section, const std::string& Ident, std::int32_t Default) const;
    // "1"/"0" (any integer: non-zero is true); anything else gives Default.
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;

    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value);
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

    bool SectionExists(const std::string& Section) const;
    bool ValueExists(const std::string& Section, const std::string& Ident) const;
    void ReadSection(const std::string& Section, TStrings& Idents) const;
    void ReadSections(TStrings& Sections) const;
    void EraseSection(const std::string& Section);
    void DeleteKey(const std::string& Section, const std::string& Ident);

private:
    // Index of the "[Section]" line, or -1.
    int FindSection(const std::string& Section) const;
    // Index of the key's line within the section starting at SectionLine, or -1.
    int FindKey(int SectionLine, const std::string& Ident) const;
    int SectionEnd(int SectionLine) const;
    void Save();

    std::string FFileName;
    std::vector<std::string> FLines;
};

}  // namespace mz
