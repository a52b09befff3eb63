// Exception classes of the framework layer.
#pragma once

#include <stdexcept>
#include <string>

#include "mzexport/api.h"

namespace mz {

// The general exception class: every error of the library carries a short message.
class MZEXPORT_API Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// A value that cannot be converted (text to number, a field read in a type it lacks).
class MZEXPORT_API EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An index outside a list.
class MZEXPORT_API EListError : public Exception {
public:
    using Exception::Exception;
};

// File system errors; the message names the file.
class MZEXPORT_API EInOutError : public Exception {
public:
    EInOutError(std::string message, std::string fileName, int errorCode = 0)
        : Exception(std::move(message)), FFileName(std::move(fileName)), FErrorCode(errorCode) {}
    const std::string& FileName() const noexcept { return FFileName; }
    int ErrorCode() const noexcept { return FErrorCode; }

private:
    std::string FFileName;
    int FErrorCode;
};

class MZEXPORT_API EStreamError : public EInOutError {
public:
    using EInOutError::EInOutError;
};
// A file that cannot be created or opened.
class MZEXPORT_API EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class MZEXPORT_API EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class MZEXPORT_API EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class MZEXPORT_API EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// Errors of the data-set layer (opening a database, an unknown field name).
class MZEXPORT_API EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// Builds "what: system message" for errno-style failures, naming the file.
MZEXPORT_API std::string SystemErrorMessage(const std::string& what, const std::string& fileName, int errorCode);

}  // namespace mz
