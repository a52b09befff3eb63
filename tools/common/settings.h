// --set PROP=VALUE and --set LIST+=LINE: a published property set from the command line.
#pragma once

#include <string>

#include "mzexport/platform/components/component.h"

namespace mztools {

struct TSetting {
    std::string Path;  // dotted path: TxtOptions.Spacing
    std::string Value;
    bool Append;  // LIST+=LINE
};

// Parses the text after --set; an empty string when it is well formed, otherwise the
// usage error.
std::string ParseSetting(const std::string& Text, TSetting& Setting);

// Applies a setting to a component through its property tables; raises
// mz::EPropertyError naming the property.
void ApplySetting(mz::TPersistent& Target, const TSetting& Setting);

}  // namespace mztools
