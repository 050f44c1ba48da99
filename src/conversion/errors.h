#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Every failure is an exception whose what() is exactly the text the user reads.

// Windows-style I/O codes, so that a failure reads the same on every host;
// the numbers are Windows' own.
enum InOutCode : int {
    kFileNotFound = 2,
    kInvalidFilename = 3,  // also a missing folder on the way to the file
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kReadBeyondEndOfFile = 100,  // short read: the file ended inside a record
    kDiskFull = 101,
    kInvalidNumericInput = 106,
};

// Opening or reading the model failed. Code is an InOutCode, read as
// "File not found", "Invalid filename", "Too many open files",
// "File access denied", "Read beyond end of file", "Disk full",
// "Invalid numeric input", or any other Windows code, read "I/O error N".
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(int code);
    // A system error that Windows has no twin for: code is kSystemOnlyError
    // plus the system's number, the message the system's text for it. Also
    // any code with a text that says more than its own (the file's name).
    EInOutError(int code, const std::string& systemText);
    int ErrorCode() const noexcept { return code_; }

private:
    int code_;
};

// Added to a system error number that has no Windows twin: the bit Windows
// leaves to applications, so that no Windows code, nor its message, is hit.
inline constexpr int kSystemOnlyError = 0x20000000;

// A text model, OBJ or MTL file breaks its form: "Line N: WHAT", N counted
// from 1; "FILE: Line N: WHAT" for a file other than the one being converted.
class ETextModelError : public std::runtime_error {
public:
    ETextModelError(std::uint64_t lineNumber, const std::string& what);
    ETextModelError(const std::string& fileName, std::uint64_t lineNumber, const std::string& what);
};

// A file read in two passes was not the same in both: the conversion would
// write a count that its triangles do not match.
class EFileChangedError : public std::runtime_error {
public:
    EFileChangedError() : std::runtime_error("The OBJ file changed while it was read.") {}
};

// An output file could not be created: "Cannot create file \"PATH\". REASON".
class EFCreateError : public std::runtime_error {
public:
    EFCreateError(const std::string& path, const std::string& reason)
        : std::runtime_error("Cannot create file \"" + path + "\". " + reason) {}
};

// A folder for output files cannot be used: "Cannot use folder \"PATH\". REASON".
class EFolderError : public std::runtime_error {
public:
    EFolderError(const std::string& path, const std::string& reason)
        : std::runtime_error("Cannot use folder \"" + path + "\". " + reason) {}
};

// An output file was created but not every byte could be written.
class EWriteError : public std::runtime_error {
public:
    EWriteError() : std::runtime_error("Stream write error") {}
    // With the reason: "Cannot write file \"PATH\". REASON".
    EWriteError(const std::string& path, const std::string& reason)
        : std::runtime_error("Cannot write file \"" + path + "\". " + reason) {}
};

// A progress bar refused a value, e.g. a negative maximum.
class EInvalidOperation : public std::runtime_error {
public:
    explicit EInvalidOperation(const std::string& message) : std::runtime_error(message) {}
};

// Floating-point faults that are errors: invalid operation (signalling NaN,
// ordered comparison with NaN), division by zero, overflow.
class EInvalidOp : public std::runtime_error {
public:
    EInvalidOp() : std::runtime_error("Invalid floating point operation") {}
};

class EZeroDivide : public std::runtime_error {
public:
    EZeroDivide() : std::runtime_error("Floating point division by zero") {}
};

class EOverflow : public std::runtime_error {
public:
    EOverflow() : std::runtime_error("Floating point overflow") {}
};
