// mzexport's command line: the input split at NUL bytes is the argument list. What
// parses is applied as the tool applies it: --locale to locale settings, --codepage and
// every --set to a component of the chosen kind (the first kind when none is chosen).
// A property that took a value gives a text that sets it to the same value again.
#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "cli.h"
#include "codepages.h"
#include "mzexport/core/exportkinds.h"
#include "mzexport/platform/components/properties.h"
#include "mzexport/platform/errors/exceptions.h"
#include "mzexport/platform/formatting/formatsettings.h"

using namespace mz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    std::vector<std::string> Args{"mzexport"};
    std::string Arg;
    for (std::size_t I = 0; I < Size; ++I) {
        if (Data[I] == 0) {
            Args.push_back(Arg);
            Arg.clear();
        } else {
            Arg += static_cast<char>(Data[I]);
        }
    }
    if (!Arg.empty()) Args.push_back(Arg);
    std::vector<char*> Argv;
    for (std::string& A : Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);

    mzexport::Options O;
    try {
        O = mzexport::ParseCommandLine(static_cast<int>(Args.size()), Argv.data());
    } catch (const mzexport::UsageError&) {
        return 0;
    }

    TFormatSettings FS;
    for (const auto& [Name, Value] : O.Locale) {
        try {
            FS.SetByName(Name, Value);
        } catch (const EConvertError&) {}
    }

    const TExportKind* Kind = nullptr;
    try {
        Kind = &mzexport::ChooseKind(O);
    } catch (const mzexport::UsageError&) {
        Kind = ExportKinds().front();
    }
    auto Exporter = Kind->MakeUnique();
    if (O.CodePage) {
        try {
            mzexport::ApplyCodePage(*Exporter, *O.CodePage, Kind->Name);
        } catch (const mzexport::UsageError&) {}
    }
    for (const auto& S : O.Settings) {
        try {
            if (S.Append) {
                AppendToListProperty(*Exporter, S.Path, S.Value);
                continue;
            }
            SetPropertyByPath(*Exporter, S.Path, S.Value);
        } catch (const EPropertyError&) {
            continue;
        }
        const std::string Text = GetPropertyByPath(*Exporter, S.Path);
        try {
            SetPropertyByPath(*Exporter, S.Path, Text);
        } catch (const EPropertyError& E) {
            MZ_FUZZ_CHECK(false, S.Path + " was set from '" + S.Value + "' but refuses its own text '" + Text +
                                     "': " + E.Message());
        }
        MZ_FUZZ_CHECK(GetPropertyByPath(*Exporter, S.Path) == Text,
                      S.Path + ": setting its own text '" + Text + "' changed it");
    }
    try {
        (void)mzexport::CheckedCodePage(*Exporter);
    } catch (const mzexport::UsageError&) {}
    (void)ListProperties(*Exporter);
    return 0;
}
