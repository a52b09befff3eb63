/*
 * Makes repeated names in a list distinct by appending numbers, leaving the first occurrence of
 * each as given.
 */
#include "mzexport/core/uniquenames.h"

#include <set>

namespace mz {

std::vector<std::string> UniqueNames(std::vector<std::string> Names) {
    // Reserves all given names up front: "a", "a", "a_2" becomes "a", "a_3", "a_2".
    const std::set<std::string> natural(Names.begin(), Names.end());
    std::set<std::string> taken;
    for (auto& name : Names) {
        if (taken.insert(name).second) continue;
        for (int k = 2;; ++k) {
            std::string candidate = name + "_" + std::to_string(k);
            if (!natural.count(candidate) && taken.insert(candidate).second) {
                name = std::move(candidate);
                break;
            }
        }
    }
    return Names;
}

}  // namespace mz
