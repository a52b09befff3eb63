// The INI reader behind the HTML template files (.htf) and the export options files
// (.cfg): any bytes as a file, read key by key in every form (text, integer, Boolean);
// a key written into it reads back and leaves the others as they were; a template
// loaded from it, saved and loaded again by another component gives the same values.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "mzexport/html/htmlexport.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/files/inifiles.h"
#include "mzexport/platform/formatting/strutils.h"

using namespace mz;

namespace {

struct Entry {
    std::string Section, Key, Value;
};

// Every key of every section with the value ReadString gives it.
std::vector<Entry> Entries(const TIniFile& Ini) {
    std::vector<Entry> All;
    TStringList Sections, Keys;
    Ini.ReadSections(Sections);
    for (int S = 0; S < Sections.Count(); ++S) {
        const std::string Section = Sections[S];
        MZ_FUZZ_CHECK(Ini.SectionExists(Section), "listed section '" + Section + "' does not exist");
        Ini.ReadSection(Section, Keys);
        for (int K = 0; K < Keys.Count(); ++K) {
            const std::string Key = Keys[K];
            MZ_FUZZ_CHECK(Ini.ValueExists(Section, Key), "listed key '" + Key + "' does not exist");
            std::string Value = Ini.ReadString(Section, Key, "\x01missing");
            MZ_FUZZ_CHECK(Value != "\x01missing", "listed key '" + Key + "' reads as missing");
            (void)Ini.ReadInteger(Section, Key, -1);
            (void)Ini.ReadBool(Section, Key, false);
            All.push_back({Section, Key, std::move(Value)});
        }
    }
    return All;
}

std::string Listing(TPersistent& Obj) {
    std::string Text;
    for (const TPropertyListing& P : ListProperties(Obj)) Text += P.Path + "=" + P.Value + "\n";
    return Text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    FuzzedDataProvider In(Data, Size);
    const std::string NewSection = In.ConsumeRandomLengthString(16);
    const std::string NewKey = In.ConsumeRandomLengthString(16);
    const std::string NewValue = In.ConsumeRandomLengthString(32);
    const std::string Bytes = In.ConsumeRemainingBytesAsString();
    const std::string Path = mzfuzz::ScratchFile("file.ini", Bytes);

    {
        TIniFile Ini(Path);
        const std::vector<Entry> Before = Entries(Ini);
        // Overwrite the first key found (the options file updates its keys this way) and
        // write a key of the input's own: both read back as written (values without the
        // blanks around them), or the writer refuses what the file cannot hold; every
        // other key keeps its value.
        const Entry First = Before.empty() ? Entry{NewSection, NewKey, ""} : Before.front();
        bool Refused = false;
        try {
            Ini.WriteString(First.Section, First.Key, "written");
            Ini.WriteString(NewSection, NewKey, NewValue);
        } catch (const EConvertError&) {
            Refused = true;
        }
        if (!Refused) {
            TIniFile Again(Path);
            const bool SameKey =
                SameText(Trim(NewSection), Trim(First.Section)) && SameText(Trim(NewKey), Trim(First.Key));
            MZ_FUZZ_CHECK(SameKey || Again.ReadString(First.Section, First.Key, "") == "written",
                          "key '" + First.Key + "' of [" + First.Section + "] does not read back");
            MZ_FUZZ_CHECK(Again.ReadString(NewSection, NewKey, "\x01missing") == Trim(NewValue),
                          "key '" + NewKey + "' of [" + NewSection + "] does not read back '" + NewValue + "'");
            for (const Entry& E : Before) {
                if ((SameText(E.Section, First.Section) && SameText(E.Key, First.Key)) ||
                    (SameText(E.Section, Trim(NewSection)) && SameText(E.Key, Trim(NewKey))))
                    continue;
                // A duplicate section or key reads as its first occurrence, as before.
                MZ_FUZZ_CHECK(Again.ReadString(E.Section, E.Key, "\x01missing") == E.Value,
                              "writing keys changed '" + E.Key + "' of [" + E.Section + "]");
            }
        }
    }

    // The same bytes as a template file.
    mzfuzz::ScratchFile("file.htf", Bytes);
    TMzHTMLExport Loaded;
    Loaded.LoadTemplateFromFile(mzfuzz::ScratchDir() + "/file.htf");
    const std::string Saved = mzfuzz::ScratchDir() + "/saved.htf";
    mzfuzz::ScratchFile("saved.htf", "");
    Loaded.SaveTemplateToFile(Saved);
    TMzHTMLExport Reloaded;
    Reloaded.LoadTemplateFromFile(Saved);
    MZ_FUZZ_CHECK(Listing(Loaded) == Listing(Reloaded), "a saved template does not load the same values");
    return 0;
}
