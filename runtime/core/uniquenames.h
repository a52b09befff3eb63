// Names made unique within a list: keys of an object, attributes of an element.
#pragma once

#include <string>
#include <vector>

namespace mz {

// A name that an earlier one already has gets the first of "_2", "_3" ... appended that
// is no other name of the list (neither one given nor one made).
std::vector<std::string> UniqueNames(std::vector<std::string> Names);

}  // namespace mz
