#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "errors.h"

// The only part of the core that talks to the operating system. Paths are
// the host's own (UTF-8 bytes on POSIX, UTF-8 converted to UTF-16 on Windows).

// A file opened for reading only, sharing reading and writing with others.
class InputFile {
public:
    // Throws EInOutError: 2 no such file, 3 no such folder or a bad name,
    // 4 too many open files, 5 access denied or not a regular file.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Up to size bytes; 0 only at the end of the file. Throws EInOutError.
    std::size_t ReadSome(unsigned char* buffer, std::size_t size);

    // True when path names this file, through any spelling or link.
    bool IsSameFileAs(const std::string& path) const;

private:
    std::intptr_t handle_;
    std::uint64_t volume_ = 0, fileId_ = 0;
};

// A new output file being written as its text is made. The bytes go to a
// fresh temporary file beside path (unnamed where the system allows), which
// takes path's place only in Commit, so a failure leaves no partial file and
// keeps the file being replaced. Failures to create or write are held, not
// thrown, so that errors of the model met later still come first; Commit
// throws them. An uncommitted file leaves nothing behind when destroyed, also
// when the process ends on SIGINT, SIGTERM or SIGHUP.
class OutputFile {
public:
    // Prepares to replace path; openModel is the model being converted, which
    // the output must not replace.
    OutputFile(const std::string& path, const InputFile& openModel);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Appends bytes. After a failure, later bytes are dropped and Commit throws.
    void Write(std::string_view bytes);

    // Flushes the bytes to the disk and moves the file into place, then
    // flushes the folder. Throws EFCreateError(path, system text) when the
    // file could not be created or replaced (also when path names the model),
    // else EWriteError when a write or the flush failed.
    void Commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Gives a file's content in order, a piece at a time; an empty piece ends it.
using ContentSource = std::function<std::string_view()>;

// Makes the pieces of content, in order, the whole new content of path. The bytes go to a new
// temporary file beside path that replaces it only once complete, so a failure
// leaves no truncated file and keeps the file being replaced. Throws
// EFCreateError(path, system text) when the file cannot be created or replaced,
// also when path names openModel, and EWriteError when writing fails.
void SaveFileContent(const std::string& path, const ContentSource& content, const InputFile& openModel);

// The failure to open or read path, from the system's error number (errno on
// POSIX, GetLastError on Windows): its Windows code where it has a twin,
// else code kSystemOnlyError plus the number with the system's text.
EInOutError InOutErrorOf(int error, const std::string& path);

// True when both paths name the same file: equal text, or the same existing file.
bool PathsNameSameFile(const std::string& first, const std::string& second);

// A hint that the block will be filled soon: large pages where the system
// offers them, to spare page faults and address translation on big output.
void AdviseLargePages(void* block, std::size_t size);

// The system's text for an error code, without trailing blanks, control
// characters and full stops.
std::string SystemErrorText(int code);
