#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "errors.h"

// The only part of the core that talks to the operating system. Paths are
// the host's own (UTF-8 bytes on POSIX, UTF-8 converted to UTF-16 on Windows).

// A file opened for reading only, sharing reading and writing with others.
class InputFile {
public:
    // Throws EInOutError: kFileNotFound, kInvalidFilename for no such folder
    // or a bad name, kTooManyOpenFiles, kAccessDenied also for a file that is
    // not a regular file.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Up to size bytes; 0 only at the end of the file. Throws EInOutError.
    std::size_t ReadSome(unsigned char* buffer, std::size_t size);
    // size bytes, fewer only at the end of the file; returns how many.
    // Throws EInOutError.
    std::size_t ReadUpTo(unsigned char* buffer, std::size_t size) {
        std::size_t filled = 0;
        while (filled < size) {
            const std::size_t count = ReadSome(buffer + filled, size - filled);
            if (count == 0) break;
            filled += count;
        }
        return filled;
    }

    // Back to the file's first byte, for another pass over the same file
    // whatever has been done to its names since. Throws EInOutError.
    void Rewind();

    // True when path names this file, through any spelling or link.
    bool IsSameFileAs(const std::string& path) const;
    // The volume and file number (IdentifyFile): the same for every name of one file.
    std::pair<std::uint64_t, std::uint64_t> Identity() const { return {volume_, fileId_}; }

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
// when the process ends on SIGINT, SIGTERM or SIGHUP (then with that signal's
// usual status), and on Windows however the process ends. On POSIX, the
// first output makes a pipe whose reader left (SIGPIPE) and a file-size limit
// (SIGXFSZ) write failures for the rest of the process, where the program has
// not chosen their actions itself.
// A link at path is written through to its file, unless the kernel's
// protected_symlinks rule would not follow it (another user's link in a
// sticky world-writable folder): that is a create error. Devices and pipes
// are written in place. The temporary file is created for its owner only and
// gets its final mode (the replaced file's, else 0666 less the umask) before
// any byte is in.
class OutputFolder;

class OutputFile {
public:
    // Prepares to replace path; openModel is the model being converted, which
    // the output must not replace. Never throws for the file: see Commit.
    OutputFile(const std::string& path, const InputFile& openModel);
    // Prepares a new file name (a plain name, no folder) in folder, made
    // relative to the open folder: no link is followed, not even at name,
    // which is replaced whatever it is but a folder; the file always gets
    // 0666 less the umask. Commit throws EFCreateError with the system's
    // text ("No space left on device") where the path form throws EWriteError.
    OutputFile(const OutputFolder& folder, const std::string& name);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Appends bytes. After a failure, later bytes are dropped and Commit throws.
    void Write(std::string_view bytes);

    // From now on a failed write throws at once, EWriteError with the path
    // and the system's text ("No space left on device"), and so do Commit's
    // write failures; a failure to create the file still waits for Commit.
    void FailWritesAtOnce();

    // Flushes the bytes to the disk and moves the file into place, then
    // flushes the folder. Throws, in this order: EFCreateError(path, system
    // text) when path names the model ("Device or resource busy", on Windows
    // the sharing violation's text) or the file could not be created;
    // EWriteError when a write failed; EWriteError when the flush failed;
    // EFCreateError when the file could not be moved into place.
    void Commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A folder held open to create files in (OutputFile), so that a link or
// folder put in its place later cannot send them elsewhere.
class OutputFolder {
public:
    // Opens path, creating it when missing (0777 less the umask), without
    // following a link at its last part. Throws EFolderError for a link, for a
    // folder of another user than this one or the administrator in a shared
    // folder (sticky, world-writable: anyone there could have planted it), and
    // with the system's text when it cannot be opened or made.
    explicit OutputFolder(const std::string& path);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::intptr_t Handle() const { return handle_; }

private:
    std::string path_;
    std::intptr_t handle_;
};

// The failure to open or read path, from the system's error number (errno on
// POSIX, GetLastError on Windows): its Windows code where it has a twin,
// else code kSystemOnlyError plus the number with the system's text.
EInOutError InOutErrorOf(int error, const std::string& path);

// The volume and file number of what path names, following links: the same
// for every name of one file or folder. False when it cannot be looked at.
bool IdentifyFile(const std::string& path, std::uint64_t& volume, std::uint64_t& fileId);

// True when both paths name the same file: equal text, the same existing
// file, or (POSIX) the same name at the end of their links, existing or not.
bool PathsNameSameFile(const std::string& first, const std::string& second);

// The system's text for an error code, without trailing blanks, control
// characters and full stops.
std::string SystemErrorText(int code);

#ifdef _WIN32
// The UTF-8 form of UTF-16 text, such as a system message or a command-line
// argument; "" for empty text.
std::string Utf8FromUtf16(std::wstring_view text);
#endif
