// File-name helpers ("/" paths; "\" counts as a separator too where a name holds one).
#pragma once

#include <string>
#include <string_view>

namespace mz {

std::string ChangeFileExt(std::string_view FileName, std::string_view Extension);
std::string ExtractFileExt(std::string_view FileName);
std::string ExtractFileName(std::string_view FileName);
std::string ExtractFilePath(std::string_view FileName);

} // namespace mz
