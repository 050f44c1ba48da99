#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Every failure is an exception whose what() is exactly the text the user reads.

// Opening or reading the model failed. Code is a Windows-style I/O code:
// 2 "File not found", 3 "Invalid filename", 4 "Too many open files",
// 5 "File access denied", 100 "Read beyond end of file", 101 "Disk full",
// 106 "Invalid numeric input", any other "I/O error N".
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(int code);
    // A system error that Windows has no twin for: code is kSystemOnlyError
    // plus the system's number, the message the system's text for it.
    EInOutError(int code, const std::string& systemText);
    int ErrorCode() const noexcept { return code_; }

private:
    int code_;
};

// Short read: the file ended before a whole record arrived.
inline constexpr int kReadBeyondEndOfFile = 100;

// Added to a system error number that has no Windows twin: the bit Windows
// leaves to applications, so that no Windows code, nor its message, is hit.
inline constexpr int kSystemOnlyError = 0x20000000;

// A text model breaks its form: "Line N: WHAT", N counted from 1.
class ETextModelError : public std::runtime_error {
public:
    ETextModelError(std::uint64_t lineNumber, const std::string& what);
};

// An output file could not be created: "Cannot create file \"PATH\". REASON".
class EFCreateError : public std::runtime_error {
public:
    EFCreateError(const std::string& path, const std::string& reason)
        : std::runtime_error("Cannot create file \"" + path + "\". " + reason) {}
};

// An output file was created but not every byte could be written.
class EWriteError : public std::runtime_error {
public:
    EWriteError() : std::runtime_error("Stream write error") {}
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
