/*
 * Composes the message texts of the I/O and text model exceptions while their std::runtime_error
 * base is constructed, from an error code, a line number or a ready system text.
 */
#include "errors.h"

namespace {

std::string InOutMessage(int code) {
    switch (code) {
    case kFileNotFound: return "File not found";
    case kInvalidFilename: return "Invalid filename";
    case kTooManyOpenFiles: return "Too many open files";
    case kAccessDenied: return "File access denied";
    case kReadBeyondEndOfFile: return "Read beyond end of file";
    case kDiskFull: return "Disk full";
    case kInvalidNumericInput: return "Invalid numeric input";
    // The number stays readable for a code without a phrase: 32 gives "I/O error 32".
    default: return "I/O error " + std::to_string(code);
    }
}

std::string LineMessage(std::uint64_t lineNumber, const std::string& what) {
    std::string message = "Line ";
    message += std::to_string(lineNumber);
    message += ": ";
    message += what;
    return message;
}

}  // namespace

EInOutError::EInOutError(int code) : std::runtime_error(InOutMessage(code)), code_(code) {}

// systemText replaces the phrase for code altogether, while ErrorCode() still returns code.
EInOutError::EInOutError(int code, const std::string& systemText)
    : std::runtime_error(systemText), code_(code) {}

ETextModelError::ETextModelError(std::uint64_t lineNumber, const std::string& what)
    : std::runtime_error(LineMessage(lineNumber, what)) {}

ETextModelError::ETextModelError(const std::string& fileName, std::uint64_t lineNumber,
                                 const std::string& what)
    : std::runtime_error(fileName + ": " + LineMessage(lineNumber, what)) {}
