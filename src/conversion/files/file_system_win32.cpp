#include "file_system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <climits>
#include <random>

#include "errors.h"

namespace {

// The most one ReadFile or WriteFile call is asked for; a DWORD counts the bytes.
constexpr std::size_t kMaxTransfer = 1u << 30;

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The absolute form of path as the system resolves it ("." and "..", either
// slash, the current folder of a drive); the input when that fails.
std::wstring FullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return path;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

// Past this length a path is handed to the system in its long form: the most
// that CreateDirectoryW takes without it (MAX_PATH less an 8.3 file name).
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;

// path as the system takes it whatever its length: an absolute path of
// kShortPathLimit characters or more gets the "\\?\" prefix (and "UNC\" for a
// share), which lifts the limit of MAX_PATH on every Windows since 10 without
// the long paths setting; a shorter one, or one already in that form, stays.
std::wstring SystemPath(const std::wstring& path) {
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path;
    std::wstring full = FullPath(path);
    if (full.size() < kShortPathLimit) return path;
    // The prefix turns off the system's own resolving, done by FullPath here.
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The UTF-16 form of a UTF-8 path, in the form the system takes whatever its
// length (SystemPath); false when the bytes are not UTF-8.
bool WidePath(const std::string& path, std::wstring& wide) {
    wide.clear();
    if (path.empty()) return true;
    if (path.size() > static_cast<std::size_t>(INT_MAX)) return false;
    const int size = static_cast<int>(path.size());
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<std::size_t>(length));
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(),
                              length) != length)
        return false;
    wide = SystemPath(wide);
    return true;
}

// The folder part of an absolute path, with its separator.
std::wstring FolderOf(const std::wstring& fullPath) {
    const auto last = fullPath.find_last_of(L"\\/:");
    return last == std::wstring::npos ? std::wstring() : fullPath.substr(0, last + 1);
}

class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
    ~ScopedHandle() { Close(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    void Reset(HANDLE handle) {
        Close();
        handle_ = handle;
    }
    // Gives up the handle without closing it.
    void Release() { handle_ = INVALID_HANDLE_VALUE; }
    // False when the system reports a late failure.
    bool Close() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle);
    }

private:
    HANDLE handle_;
};

// Volume serial number and file index: the identity of an existing file
// under any of its names.
struct FileIdentity {
    std::uint64_t volume = 0, file = 0;
    bool operator==(const FileIdentity&) const = default;
};

bool IdentityOf(HANDLE handle, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return true;
}

// Without any access, so that neither sharing nor permissions stand in the way.
bool IdentityOf(const std::wstring& path, FileIdentity& identity) {
    ScopedHandle file(::CreateFileW(path.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.Valid() && IdentityOf(file.Get(), identity);
}

// A fresh name for a temporary file in folder (ending in a separator).
std::wstring TemporaryName(const std::wstring& folder) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return folder + L".velmora-" + std::to_wstring(random() % 10000000000u) + L".tmp";
}

// A new file for writing only by us; with the right to delete it where the
// folder grants it, for marking it to go with its handle.
HANDLE CreateTemporaryFile(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_ACCESS_DENIED) return file;
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

}  // namespace

InputFile::InputFile(const std::string& path)
    : handle_(reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE)) {
    std::wstring widePath;
    if (!WidePath(path, widePath)) throw EInOutError(ERROR_NO_UNICODE_TRANSLATION);
    // Read access only, so a read-only model converts; other programs may go on
    // reading and writing it, but nobody deletes or renames it meanwhile.
    const HANDLE file =
        ::CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw InOutErrorOf(static_cast<int>(::GetLastError()), path);
    handle_ = reinterpret_cast<std::intptr_t>(file);
    // Devices and pipes ("CON", "\\.\pipe\...") would block or never end.
    FileIdentity identity;
    if (::GetFileType(file) != FILE_TYPE_DISK || !IdentityOf(file, identity)) {
        ::CloseHandle(file);
        throw EInOutError(kAccessDenied);
    }
    volume_ = identity.volume;
    fileId_ = identity.file;
}

InputFile::~InputFile() { ::CloseHandle(Handle(handle_)); }

std::size_t InputFile::ReadSome(unsigned char* buffer, std::size_t size) {
    DWORD count = 0;
    if (!::ReadFile(Handle(handle_), buffer, static_cast<DWORD>(std::min(size, kMaxTransfer)),
                    &count, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
        throw InOutErrorOf(static_cast<int>(error), std::string());
    }
    return count;
}

void InputFile::Rewind() {
    if (!::SetFilePointerEx(Handle(handle_), LARGE_INTEGER{}, nullptr, FILE_BEGIN))
        throw InOutErrorOf(static_cast<int>(::GetLastError()), std::string());
}

bool InputFile::IsSameFileAs(const std::string& path) const {
    std::wstring widePath;
    FileIdentity identity;
    return WidePath(path, widePath) && IdentityOf(widePath, identity) &&
           identity == FileIdentity{volume_, fileId_};
}

// Everything about an output being written; failures are held as system
// error codes until Commit.
struct OutputFile::State {
    std::string path;
    std::wstring target;
    std::wstring temporaryPath;  // "" while there is no temporary file
    ScopedHandle file{INVALID_HANDLE_VALUE};
    bool deletedOnClose = false;  // the system removes the temporary file with its handle
    bool inPlace = false;         // a device or pipe, written directly
    DWORD createError = ERROR_SUCCESS;
    DWORD writeError = ERROR_SUCCESS;
    bool writeErrorNamed = false;  // Commit gives writeError's text, not EWriteError
    bool failAtOnce = false;       // FailWritesAtOnce

    ~State() {
        file.Close();
        if (!temporaryPath.empty()) ::DeleteFileW(temporaryPath.c_str());
    }

    void Prepare();
    [[noreturn]] void ThrowWriteFailure(DWORD error) const {
        if (failAtOnce) throw EWriteError(path, SystemErrorText(static_cast<int>(error)));
        if (writeErrorNamed) throw EFCreateError(path, SystemErrorText(static_cast<int>(error)));
        throw EWriteError();
    }
};

OutputFile::OutputFile(const std::string& path, const InputFile& openModel)
    : state_(std::make_unique<State>()) {
    State& state = *state_;
    state.path = path;
    if (!WidePath(path, state.target)) {
        state.createError = ERROR_NO_UNICODE_TRANSLATION;
        return;
    }
    // The open model refuses writers through the sharing rules below; asking
    // first also covers file systems that do not enforce them.
    if (openModel.IsSameFileAs(path)) {
        state.createError = ERROR_SHARING_VIOLATION;
        return;
    }
    state.Prepare();
}

OutputFile::OutputFile(const OutputFolder& folder, const std::string& name)
    : state_(std::make_unique<State>()) {
    State& state = *state_;
    state.path = folder.Path() + "\\" + name;
    state.writeErrorNamed = true;
    if (!WidePath(state.path, state.target)) {
        state.createError = ERROR_NO_UNICODE_TRANSLATION;
        return;
    }
    state.Prepare();
}

void OutputFile::State::Prepare() {
    State& state = *this;
    // Asking for the existing target as its only writer lets the system refuse
    // what it would refuse to a program writing the file in place: a file in
    // use (the model too, which is open), a read-only file, a folder.
    ScopedHandle existing(::CreateFileW(state.target.c_str(), GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!existing.Valid()) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            state.createError = error;
            return;
        }
    } else if (::GetFileType(existing.Get()) != FILE_TYPE_DISK) {
        // Devices ("NUL") and pipes hold no content to protect: written in place.
        state.inPlace = true;
        state.file.Reset(existing.Get());
        existing.Release();
        return;
    }
    existing.Close();
    // The read-only attribute is the user's refusal, even to a process whose
    // rights would let it write (Wine running as root).
    const DWORD attributes = ::GetFileAttributesW(state.target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        state.createError = ERROR_ACCESS_DENIED;
        return;
    }

    const std::wstring folder = FolderOf(FullPath(state.target));
    for (int attempt = 0; attempt < 100; ++attempt) {
        state.temporaryPath = SystemPath(TemporaryName(folder));
        state.file.Reset(CreateTemporaryFile(state.temporaryPath));
        state.createError = state.file.Valid() ? ERROR_SUCCESS : ::GetLastError();
        if (state.createError != ERROR_FILE_EXISTS && state.createError != ERROR_ALREADY_EXISTS)
            break;
    }
    if (!state.file.Valid()) {
        state.temporaryPath.clear();
        return;
    }
    // Until Commit the file is marked for deletion, so that however the
    // process ends (Ctrl+C, killed, crashed) the system removes it.
    FILE_DISPOSITION_INFO disposition{TRUE};
    state.deletedOnClose = ::SetFileInformationByHandle(state.file.Get(), FileDispositionInfo,
                                                        &disposition, sizeof disposition);
}

OutputFile::~OutputFile() = default;

void OutputFile::Write(std::string_view bytes) {
    State& state = *state_;
    if (!state.file.Valid() || state.writeError != ERROR_SUCCESS) return;
    while (!bytes.empty()) {
        const DWORD size = static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer));
        DWORD written = 0;
        if (!::WriteFile(state.file.Get(), bytes.data(), size, &written, nullptr) || written == 0) {
            state.writeError = ::GetLastError();
            if (state.writeError == ERROR_SUCCESS) state.writeError = ERROR_WRITE_FAULT;
            if (state.failAtOnce) state.ThrowWriteFailure(state.writeError);
            return;
        }
        bytes.remove_prefix(written);
    }
}

void OutputFile::FailWritesAtOnce() { state_->failAtOnce = true; }

void OutputFile::Commit() {
    State& state = *state_;
    if (state.createError != ERROR_SUCCESS)
        throw EFCreateError(state.path, SystemErrorText(static_cast<int>(state.createError)));
    if (state.writeError != ERROR_SUCCESS) state.ThrowWriteFailure(state.writeError);
    if (!state.file.Valid()) throw EWriteError();
    if (state.inPlace) {
        if (!state.file.Close()) state.ThrowWriteFailure(::GetLastError());
        return;
    }
    // The data reaches the disk before the name does; the move itself is
    // written through, which is what flushing the folder is on POSIX.
    if (!::FlushFileBuffers(state.file.Get())) state.ThrowWriteFailure(::GetLastError());
    FILE_DISPOSITION_INFO keep{FALSE};
    if (state.deletedOnClose &&
        !::SetFileInformationByHandle(state.file.Get(), FileDispositionInfo, &keep, sizeof keep))
        state.ThrowWriteFailure(::GetLastError());
    if (!state.file.Close()) state.ThrowWriteFailure(::GetLastError());
    if (!::MoveFileExW(state.temporaryPath.c_str(), state.target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw EFCreateError(state.path, SystemErrorText(static_cast<int>(::GetLastError())));
    state.temporaryPath.clear();
}

OutputFolder::OutputFolder(const std::string& path)
    : path_(path), handle_(reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE)) {
    std::wstring widePath;
    if (!WidePath(path, widePath))
        throw EFolderError(path, SystemErrorText(ERROR_NO_UNICODE_TRANSLATION));
    if (::GetFileAttributesW(widePath.c_str()) == INVALID_FILE_ATTRIBUTES &&
        !::CreateDirectoryW(widePath.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        throw EFolderError(path, SystemErrorText(static_cast<int>(::GetLastError())));
    // The link itself, not where it leads; nobody may delete or rename the
    // folder while it is held.
    const HANDLE folder = ::CreateFileW(
        widePath.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        throw EFolderError(path, SystemErrorText(static_cast<int>(::GetLastError())));
    handle_ = reinterpret_cast<std::intptr_t>(folder);
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(folder, &info)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(folder);
        throw EFolderError(path, SystemErrorText(static_cast<int>(error)));
    }
    std::string refusal;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        refusal = "It is a symbolic link";
    else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        refusal = SystemErrorText(ERROR_DIRECTORY);
    if (!refusal.empty()) {
        ::CloseHandle(folder);
        throw EFolderError(path, refusal);
    }
}

OutputFolder::~OutputFolder() { ::CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

bool IdentifyFile(const std::string& path, std::uint64_t& volume, std::uint64_t& fileId) {
    std::wstring widePath;
    FileIdentity identity;
    if (!WidePath(path, widePath) || !IdentityOf(widePath, identity)) return false;
    volume = identity.volume;
    fileId = identity.file;
    return true;
}

bool PathsNameSameFile(const std::string& first, const std::string& second) {
    if (first == second) return true;
    std::wstring a, b;
    if (!WidePath(first, a) || !WidePath(second, b)) return false;
    a = FullPath(a);
    b = FullPath(b);
    // File names on Windows ignore letter case.
    if (::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                               static_cast<int>(b.size()), TRUE) == CSTR_EQUAL)
        return true;
    FileIdentity identityA, identityB;
    return IdentityOf(a, identityA) && IdentityOf(b, identityB) && identityA == identityB;
}

EInOutError InOutErrorOf(int error, const std::string&) {
    // Windows' own codes need no twin; only a full disk reads as the fixed text.
    switch (static_cast<DWORD>(error)) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return EInOutError(kDiskFull);
    default: return EInOutError(error);
    }
}

std::string SystemErrorText(int code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length ? Utf8FromUtf16(std::wstring_view(buffer, length)) : std::string();
    ::LocalFree(buffer);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string Utf8FromUtf16(std::wstring_view text) {
    if (text.empty()) return std::string();
    const int size = static_cast<int>(text.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string result(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), length, nullptr, nullptr);
    return result;
}
