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

// A temporary file that is removed unless it was moved into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& folder) {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folder + ".velmora-" + std::to_string(random()) + ".tmp";
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0 || errno != EEXIST) break;
        }
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }

    // Closes the file; false with errno set when the system reports a late failure.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void Keep() { path_.clear(); }

private:
    std::string path_;
    int fd_ = -1;
};

bool WriteAll(int fd, const ContentSource& content) {
    for (std::string_view piece = content(); !piece.empty(); piece = content()) {
        while (!piece.empty()) {
            const ssize_t written = ::write(fd, piece.data(), piece.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            piece.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    return true;
}

// A link is followed, so that saving through it replaces the file it points to.
std::string ResolveLink(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// Devices and pipes are written in place: they hold no content to protect.
void WriteInPlace(const std::string& path, const std::string& target,
                  const ContentSource& content) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw EFCreateError(path, SystemErrorText(errno));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const bool written = WriteAll(fd, content);
    if (::close(fd) != 0 || !written) throw EWriteError();
}

}  // namespace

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

void SaveFileContent(const std::string& path, const ContentSource& content, const InputFile& openModel) {
    // The model stays open while the outputs are saved; like a locked file on
    // Windows, it refuses to be replaced.
    if (openModel.IsSameFileAs(path)) throw EFCreateError(path, SystemErrorText(EBUSY));

    const std::string target = ResolveLink(path);
    struct stat existing;
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) throw EFCreateError(path, SystemErrorText(EISDIR));
        if (!S_ISREG(existing.st_mode)) return WriteInPlace(path, target, content);
        // A file the user may not write is not replaced behind the user's back.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            throw EFCreateError(path, SystemErrorText(errno));
    }

    TemporaryFile temporary(ExtractFilePath(target));
    if (temporary.Fd() < 0) throw EFCreateError(path, SystemErrorText(errno));
    if (!WriteAll(temporary.Fd(), content)) throw EWriteError();
    if (exists) ::fchmod(temporary.Fd(), existing.st_mode & 07777);
    if (!temporary.Close()) throw EWriteError();
    if (::rename(temporary.Path().c_str(), target.c_str()) != 0)
        throw EFCreateError(path, SystemErrorText(errno));
    temporary.Keep();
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
