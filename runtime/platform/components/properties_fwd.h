// The published-properties interface, for headers that properties.h itself includes.
#pragma once

#include "mzexport/api.h"

namespace mz {

class TPropertyTable;

// Classes with published properties implement this to return their table (the
// ancestor's properties first, as the framework orders them).
class MZEXPORT_API IPublished {
public:
    virtual ~IPublished() = default;
    virtual const TPropertyTable& PublishedProperties() const = 0;
};

}  // namespace mz
