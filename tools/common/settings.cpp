/*
 * Splits a setting's text at its first "=" and writes the value to a property, replacing it or
 * appending to a list.
 */
#include "settings.h"

#include "mzexport/platform/components/properties.h"

namespace mztools {

std::string ParseSetting(const std::string& Text, TSetting& Setting) {
    auto eq = Text.find('=');
    std::string bad = "--set needs PROP=VALUE, got '" + Text + "'";
    if (eq == std::string::npos || eq == 0) return bad;
    // For "Lines+=a=b" eq is 6, so the path is "Lines" and the value "a=b"; "+=x" leaves an empty
    // path.
    bool append = Text[eq - 1] == '+';
    std::string path = Text.substr(0, append ? eq - 1 : eq);
    if (path.empty()) return bad;
    Setting = {path, Text.substr(eq + 1), append};
    return {};
}

void ApplySetting(mz::TPersistent& Target, const TSetting& Setting) {
    if (Setting.Append)
        mz::AppendToListProperty(Target, Setting.Path, Setting.Value);
    else
        mz::SetPropertyByPath(Target, Setting.Path, Setting.Value);
}

}  // namespace mztools
