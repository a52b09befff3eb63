// ISO 8601 texts of dates and times, the same in every locale.
#pragma once

#include <string>

#include "mzexport/api.h"
#include "mzexport/platform/formatting/calendar.h"

namespace mz {

// ISO 8601 texts (without quotes): "2024-02-29", "13:05:09" or "13:05:09.250" when the
// milliseconds are not zero, and the two joined by "T".
MZEXPORT_API void AppendISODate(std::string& Out, TDateTime Value);
MZEXPORT_API void AppendISOTime(std::string& Out, TDateTime Value);
MZEXPORT_API void AppendISODateTime(std::string& Out, TDateTime Value);

}  // namespace mz
