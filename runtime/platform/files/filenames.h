// File-name helpers ("/" paths; "\" counts as a separator too where a name holds one).
#pragma once

#include <string>
#include <string_view>

#include "mzexport/api.h"

namespace mz {

MZEXPORT_API std::string ChangeFileExt(std::string_view FileName, std::string_view Extension);
MZEXPORT_API std::string ExtractFileExt(std::string_view FileName);
MZEXPORT_API std::string ExtractFileName(std::string_view FileName);
MZEXPORT_API std::string ExtractFilePath(std::string_view FileName);

}  // namespace mz
