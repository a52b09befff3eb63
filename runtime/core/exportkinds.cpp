#include "core/exportkinds.h"

#include <map>
#include <mutex>

namespace mz {

namespace {
std::map<std::string, TExportKind>& Registry() {
    static std::map<std::string, TExportKind> kinds;
    return kinds;
}
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
} // namespace

void RegisterExportKind(TExportKind Kind) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    std::string name = Kind.Name;
    Registry()[name] = std::move(Kind);
}

const std::vector<std::string>& ExportKindNames() {
    static const std::vector<std::string> names = {"xls", "doc", "rtf", "html", "txt", "xml", "dbf",
                                                   "csv", "dif", "slk", "tex", "sql", "clipboard"};
    return names;
}

const TExportKind* FindExportKind(const std::string& Name) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().find(Name);
    return it == Registry().end() ? nullptr : &it->second;
}

} // namespace mz
