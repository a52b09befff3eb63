// The consumer's own header of the same name as one of the library's: the library's
// headers are reached as <mzexport/core/export.h>, so neither hides the other.
#pragma once

namespace consumer {
inline const char* OwnExportHeader() { return "consumer"; }
}  // namespace consumer
