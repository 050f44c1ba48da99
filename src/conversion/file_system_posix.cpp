#include "file_system.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "errors.h"
#include "file_names.h"

namespace {

// Windows I/O codes, so that a failure reads the same on every host.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kDiskFull = 101;

bool IsFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int InOutCode(int error, const std::string& path) {
    switch (error) {
    case ENOENT: return IsFolder(ExtractFilePath(path)) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kAccessDenied;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    default: return error;
    }
}

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

// The most links followed from an output name, as the kernel's own limit.
constexpr int kMaxLinks = 40;

// The kernel's protected_symlinks rule: in a sticky world-writable folder, a
// link is followed only when its owner is the folder's owner or the follower.
bool MayFollowLink(const std::string& link, const struct stat& linkInfo) {
    const std::string folder = ExtractFilePath(link);
    struct stat folderInfo;
    if (::stat(folder.empty() ? "." : folder.c_str(), &folderInfo) != 0) return true;
    const bool shared = (folderInfo.st_mode & S_ISVTX) && (folderInfo.st_mode & S_IWOTH);
    return !shared || linkInfo.st_uid == folderInfo.st_uid || linkInfo.st_uid == ::geteuid();
}

// The file that saving to path replaces: the end of its chain of links when
// that exists, else path itself (a dangling link is replaced, not followed).
// Returns 0, or the error that refuses the path.
int ReplacedFile(const std::string& path, std::string& target) {
    target = path;
    std::string current = path;
    for (int link = 0; link <= kMaxLinks; ++link) {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0) return 0;
        if (!S_ISLNK(info.st_mode)) {
            target = current;
            return 0;
        }
        if (!MayFollowLink(current, info)) return EACCES;
        std::string text(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
        const ssize_t length = ::readlink(current.c_str(), text.data(), text.size());
        if (length < 0) return 0;
        text.resize(static_cast<std::size_t>(length));
        current = text.front() == '/' ? text : ExtractFilePath(current) + text;
    }
    return ELOOP;
}

// The process's file mode creation mask, read without changing it where the
// system tells it, since changing it races with other threads creating files.
mode_t CurrentUmask() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[4096];
        const ssize_t length = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (length > 0) {
            text[length] = '\0';
            if (const char* line = std::strstr(text, "\nUmask:"))
                return static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8) & 0777);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace

// Everything about an output being written; errors are held as error numbers.
struct OutputFile::State {
    std::string path;
    std::string target;           // the file that is replaced
    std::string temporaryPath;    // the named temporary file, "" while none
    int fd = -1;
    bool inPlace = false;         // a device or pipe, written directly
    int createError = 0;
    bool writeFailed = false;

    ~State() {
        if (fd >= 0) ::close(fd);
        if (!temporaryPath.empty()) ::unlink(temporaryPath.c_str());
    }

    void CreateTemporary(mode_t mode);
    bool Close();
};

void OutputFile::State::CreateTemporary(mode_t mode) {
    const std::string folder = ExtractFilePath(target);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = folder + ".velmora-" + std::to_string(random()) + ".tmp";
        fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) {
        createError = errno;
        temporaryPath.clear();
        return;
    }
    // The final mode before any byte is in: never wider than the result's.
    ::fchmod(fd, mode);
}

bool OutputFile::State::Close() {
    const int closing = fd;
    fd = -1;
    return ::close(closing) == 0;
}


InputFile::InputFile(const std::string& path) : handle_(-1) {
    // Non-blocking, so that a named pipe given as the model cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw EInOutError(InOutCode(errno, path));
    handle_ = fd;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw EInOutError(kAccessDenied);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    volume_ = static_cast<std::uint64_t>(info.st_dev);
    fileId_ = static_cast<std::uint64_t>(info.st_ino);
}

InputFile::~InputFile() { ::close(Descriptor(handle_)); }

std::size_t InputFile::ReadSome(unsigned char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(Descriptor(handle_), buffer, size);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) throw EInOutError(InOutCode(errno, std::string()));
    }
}

bool InputFile::IsSameFileAs(const std::string& path) const {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_dev) == volume_ &&
           static_cast<std::uint64_t>(info.st_ino) == fileId_;
}

OutputFile::OutputFile(const std::string& path, const InputFile& openModel) : state_(std::make_unique<State>()) {
    State& state = *state_;
    state.path = path;
    // The model stays open while the outputs are saved; like a locked file on
    // Windows, it refuses to be replaced.
    if (openModel.IsSameFileAs(path)) {
        state.createError = EBUSY;
        return;
    }
    if ((state.createError = ReplacedFile(path, state.target)) != 0) return;

    struct stat existing;
    mode_t mode = 0666 & ~CurrentUmask();
    if (::stat(state.target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            state.createError = EISDIR;
            return;
        }
        if (!S_ISREG(existing.st_mode)) {
            // Devices and pipes are written in place: they hold no content to
            // protect. Non-blocking, so that a pipe without a reader fails at once.
            state.inPlace = true;
            state.fd = ::open(state.target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (state.fd < 0) state.createError = errno;
            else ::fcntl(state.fd, F_SETFL, ::fcntl(state.fd, F_GETFL) & ~O_NONBLOCK);
            return;
        }
        // A file the user may not write is not replaced behind the user's back.
        if (::faccessat(AT_FDCWD, state.target.c_str(), W_OK, AT_EACCESS) != 0) {
            state.createError = errno;
            return;
        }
        mode = existing.st_mode & 07777;
    }
    state.CreateTemporary(mode);
}

OutputFile::~OutputFile() = default;

void OutputFile::Write(std::string_view bytes) {
    State& state = *state_;
    if (state.fd < 0 || state.writeFailed) return;
    while (!bytes.empty()) {
        const ssize_t written = ::write(state.fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            state.writeFailed = true;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void OutputFile::Commit() {
    State& state = *state_;
    if (state.createError != 0) throw EFCreateError(state.path, SystemErrorText(state.createError));
    if (state.writeFailed) throw EWriteError();
    if (state.inPlace) {
        if (!state.Close()) throw EWriteError();
        return;
    }
    if (!state.Close()) throw EWriteError();
    if (::rename(state.temporaryPath.c_str(), state.target.c_str()) != 0)
        throw EFCreateError(state.path, SystemErrorText(errno));
    state.temporaryPath.clear();
}

void SaveFileContent(const std::string& path, const ContentSource& content, const InputFile& openModel) {
    OutputFile file(path, openModel);
    for (std::string_view piece = content(); !piece.empty(); piece = content()) file.Write(piece);
    file.Commit();
}

bool PathsNameSameFile(const std::string& first, const std::string& second) {
    if (first == second) return true;
    struct stat a, b;
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

void AdviseLargePages(void* block, std::size_t size) {
#ifdef MADV_HUGEPAGE
    ::madvise(block, size, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

std::string SystemErrorText(int code) {
    std::string text = std::strerror(code);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}
