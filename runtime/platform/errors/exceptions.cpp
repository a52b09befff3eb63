/*
 * Composes an error message, adding the quoted file name only when it is not empty and the system
 * text only for a non-zero code.
 */
#include "mzexport/platform/errors/exceptions.h"

#include <cstring>

namespace mz {

std::string SystemErrorMessage(const std::string& what, const std::string& fileName, int errorCode) {
    std::string m = what;
    if (!fileName.empty()) m += " \"" + fileName + "\"";
    if (errorCode != 0) {
        m += ": ";
        m += std::strerror(errorCode);
    }
    return m;
}

}  // namespace mz
