#include "file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "errors.h"
#include "file_names.h"

namespace {

// A folder as ExtractFilePath gives it, for the system: "" is the current one.
const char* FolderArgument(const std::string& folder) {
    return folder.empty() ? "." : folder.c_str();
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return ::stat(FolderArgument(path), &info) == 0 && S_ISDIR(info.st_mode);
}

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

// The most links followed from an output name, as the kernel's own limit.
constexpr int kMaxLinks = 40;

// The kernel's protected_symlinks rule: in a sticky world-writable folder, a
// link is followed only when its owner is the folder's owner or the follower.
bool MayFollowLink(const std::string& link, const struct stat& linkInfo) {
    const std::string folder = ExtractFilePath(link);
    struct stat folderInfo;
    if (::stat(FolderArgument(folder), &folderInfo) != 0) return true;
    const bool shared = (folderInfo.st_mode & S_ISVTX) && (folderInfo.st_mode & S_IWOTH);
    return !shared || linkInfo.st_uid == folderInfo.st_uid || linkInfo.st_uid == ::geteuid();
}

// The name at the end of path's chain of links, whether that file exists or
// not. Returns 0, or the error that refuses the path: EACCES for a link the
// protected_symlinks rule would not follow, ELOOP for too many links.
int LinkEnd(const std::string& path, std::string& end) {
    end = path;
    for (int link = 0; link <= kMaxLinks; ++link) {
        struct stat info;
        if (::lstat(end.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
        if (!MayFollowLink(end, info)) return EACCES;
        std::string text(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX),
                         '\0');
        const ssize_t length = ::readlink(end.c_str(), text.data(), text.size());
        if (length <= 0) return 0;
        text.resize(static_cast<std::size_t>(length));
        end = text.front() == '/' ? text : ExtractFilePath(end) + text;
    }
    return ELOOP;
}

// The same name in a form that differs only for different files: the
// folder's absolute path without links, then the file name.
std::string CanonicalName(const std::string& path) {
    const std::string folder = ExtractFilePath(path);
    char* resolved = ::realpath(FolderArgument(folder), nullptr);
    if (!resolved) return path;
    std::string result(resolved);
    std::free(resolved);
    return result + "/" + ExtractFileName(path);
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

// Named temporary files to remove when a termination signal ends the process.
// Fixed storage, since the handler may neither allocate nor lock; a slot is
// free, being filled, or holds an absolute path.
constexpr int kRemovalSlots = 64;
constexpr int kSlotFree = 0, kSlotFilling = 1, kSlotFull = 2;
constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct RemovalSlot {
    std::atomic<int> state{kSlotFree};
    char path[PATH_MAX];
};
RemovalSlot removalSlots[kRemovalSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

void RemoveTemporariesAndEnd(int number) {
    for (RemovalSlot& slot : removalSlots)
        if (slot.state.load(std::memory_order_acquire) == kSlotFull) ::unlink(slot.path);
    // Ends the process with the signal's usual status once the handler returns.
    ::signal(number, SIG_DFL);
    ::raise(number);
}

// Before each output: termination signals remove the temporary files; a
// pipe whose reader left (SIGPIPE) and a file-size limit (SIGXFSZ) fail that
// file's writes instead of killing the program. Signals the program handles
// itself, or that it was started ignoring, are left alone.
void PrepareSignals() {
    struct sigaction removal {};
    removal.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&removal.sa_mask);
    for (const int number : kTerminationSignals) sigaddset(&removal.sa_mask, number);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    const auto setIfDefault = [](int number, const struct sigaction& action) {
        struct sigaction current;
        if (::sigaction(number, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
            current.sa_handler == SIG_DFL)
            ::sigaction(number, &action, nullptr);
    };
    for (const int number : kTerminationSignals) setIfDefault(number, removal);
    setIfDefault(SIGPIPE, ignore);
    setIfDefault(SIGXFSZ, ignore);
}

// A path in removalSlots while it lives.
class RemovalOnSignal {
public:
    RemovalOnSignal() = default;
    ~RemovalOnSignal() { Clear(); }
    RemovalOnSignal(const RemovalOnSignal&) = delete;
    RemovalOnSignal& operator=(const RemovalOnSignal&) = delete;

    void Set(const std::string& path) {
        Clear();
        std::string absolute = path;
        if (path.empty() || path.front() != '/') {
            char folder[PATH_MAX];
            if (!::getcwd(folder, sizeof folder)) return;
            absolute = std::string(folder) + "/" + path;
        }
        if (absolute.size() >= PATH_MAX) return;
        for (int i = 0; i < kRemovalSlots; ++i) {
            int expected = kSlotFree;
            if (!removalSlots[i].state.compare_exchange_strong(expected, kSlotFilling)) continue;
            std::memcpy(removalSlots[i].path, absolute.c_str(), absolute.size() + 1);
            removalSlots[i].state.store(kSlotFull, std::memory_order_release);
            slot_ = i;
            return;
        }
    }
    void Clear() {
        if (slot_ < 0) return;
        removalSlots[slot_].state.store(kSlotFree, std::memory_order_release);
        slot_ = -1;
    }

private:
    int slot_ = -1;
};

// A fresh name for a temporary file in folder ("" or ending in "/").
std::string TemporaryName(const std::string& folder) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return folder + ".velmora-" + std::to_string(random() % 10000000000u) + ".tmp";
}

// fsync, where the file system can: some refuse it for what they never cache.
bool Flushed(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

}  // namespace

// Everything about an output being written; failures are held as error
// numbers until Commit.
struct OutputFile::State {
    std::string path;
    std::string target;          // the file that is replaced: path, or where its links end
    std::string folder;          // target's folder, "" or ending in "/"
    int folderFd = AT_FDCWD;     // what target and folder are relative to
    std::string absoluteFolder;  // for removal on signals: "" (the current one) or ending in "/"
    int fd = -1;
    bool inPlace = false;       // a device or pipe, written directly
    std::string temporaryPath;  // "" while the temporary file has no name
    RemovalOnSignal removal;
    int createError = 0;
    int writeError = 0;
    bool writeErrorNamed = false;  // Commit gives writeError's text, not EWriteError
    bool failAtOnce = false;       // FailWritesAtOnce

    ~State() {
        if (fd >= 0) ::close(fd);
        // The file first, so that a signal in between finds nothing left.
        if (!temporaryPath.empty()) ::unlinkat(folderFd, temporaryPath.c_str(), 0);
        if (folderFd != AT_FDCWD) ::close(folderFd);
    }

    void CreateTemporary(mode_t mode);
    int GiveTemporaryAName();
    bool Close();
};

void OutputFile::State::CreateTemporary(mode_t mode) {
#ifdef O_TMPFILE
    // Unnamed until complete: nothing is left behind, even after SIGKILL.
    fd = ::openat(folderFd, FolderArgument(folder), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#endif
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporaryPath = TemporaryName(folder);
        removal.Set(absoluteFolder + temporaryPath);
        fd = ::openat(folderFd, temporaryPath.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        createError = errno;
        removal.Clear();
        temporaryPath.clear();
        return;
    }
    // Created for the owner only; the final mode comes before any byte is in,
    // so the data is never readable by more users than the result's.
    ::fchmod(fd, mode);
}

int OutputFile::State::GiveTemporaryAName() {
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = TemporaryName(folder);
        removal.Set(absoluteFolder + temporaryPath);
        if (::linkat(AT_FDCWD, procPath.c_str(), folderFd, temporaryPath.c_str(),
                     AT_SYMLINK_FOLLOW) == 0)
            return 0;
        int error = errno;
        // Without /proc, naming by the descriptor itself needs privileges.
        if (error == ENOENT &&
            ::linkat(fd, "", folderFd, temporaryPath.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (error == ENOENT) error = errno;
        removal.Clear();
        temporaryPath.clear();
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

bool OutputFile::State::Close() {
    const int closing = fd;
    fd = -1;
    return ::close(closing) == 0;
}

InputFile::InputFile(const std::string& path) : handle_(-1) {
    // Non-blocking, so that a named pipe given as the model cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw InOutErrorOf(errno, path);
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
        if (errno != EINTR) throw InOutErrorOf(errno, std::string());
    }
}

void InputFile::Rewind() {
    if (::lseek(Descriptor(handle_), 0, SEEK_SET) != 0) throw InOutErrorOf(errno, std::string());
}

bool InputFile::IsSameFileAs(const std::string& path) const {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_dev) == volume_ &&
           static_cast<std::uint64_t>(info.st_ino) == fileId_;
}

OutputFile::OutputFile(const std::string& path, const InputFile& openModel)
    : state_(std::make_unique<State>()) {
    PrepareSignals();
    State& state = *state_;
    state.path = path;
    // The model stays open while the outputs are saved; like a locked file on
    // Windows, it refuses to be replaced.
    if (openModel.IsSameFileAs(path)) {
        state.createError = EBUSY;
        return;
    }
    std::string end;
    if ((state.createError = LinkEnd(path, end)) != 0) return;

    // A link whose file exists replaces that file; a dangling one is replaced itself.
    struct stat existing;
    const bool exists = ::stat(end.c_str(), &existing) == 0;
    state.target = exists ? end : path;
    state.folder = ExtractFilePath(state.target);
    mode_t mode = 0666 & ~CurrentUmask();
    if (exists) {
        if (S_ISDIR(existing.st_mode)) {
            state.createError = EISDIR;
            return;
        }
        if (!S_ISREG(existing.st_mode)) {
            // Devices and pipes are written in place: they hold no content to
            // protect. Non-blocking, so that a pipe without a reader fails at once.
            state.inPlace = true;
            state.fd = ::open(state.target.c_str(),
                              O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (state.fd < 0)
                state.createError = errno;
            else
                ::fcntl(state.fd, F_SETFL, ::fcntl(state.fd, F_GETFL) & ~O_NONBLOCK);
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
    if (state.fd < 0 || state.writeError != 0) return;
    while (!bytes.empty()) {
        const ssize_t written = ::write(state.fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            state.writeError = errno;
            if (state.failAtOnce) throw EWriteError(state.path, SystemErrorText(state.writeError));
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void OutputFile::FailWritesAtOnce() { state_->failAtOnce = true; }

void OutputFile::Commit() {
    State& state = *state_;
    if (state.createError != 0) throw EFCreateError(state.path, SystemErrorText(state.createError));
    const auto writeFailure = [&state](int error) {
        if (state.failAtOnce) throw EWriteError(state.path, SystemErrorText(error));
        if (state.writeErrorNamed) throw EFCreateError(state.path, SystemErrorText(error));
        throw EWriteError();
    };
    if (state.writeError != 0) writeFailure(state.writeError);
    if (state.fd < 0) throw EWriteError();
    if (state.inPlace) {
        if (!state.Close()) writeFailure(errno);
        return;
    }
    // The data reaches the disk before the name does, so that a crash leaves
    // the old file or the new one, never an empty one.
    if (!Flushed(state.fd)) writeFailure(errno);
    if (state.temporaryPath.empty())
        if (const int error = state.GiveTemporaryAName(); error != 0)
            throw EFCreateError(state.path, SystemErrorText(error));
    if (!state.Close()) writeFailure(errno);
    if (::renameat(state.folderFd, state.temporaryPath.c_str(), state.folderFd,
                   state.target.c_str()) != 0)
        throw EFCreateError(state.path, SystemErrorText(errno));
    state.temporaryPath.clear();
    state.removal.Clear();

    // The rename reaches the disk; a folder we may not read cannot be asked to.
    const int folder = state.folderFd != AT_FDCWD ? ::dup(state.folderFd)
                                                  : ::open(FolderArgument(state.folder),
                                                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    const bool flushed = Flushed(folder);
    ::close(folder);
    if (!flushed) writeFailure(errno);
}

OutputFile::OutputFile(const OutputFolder& folder, const std::string& name)
    : state_(std::make_unique<State>()) {
    PrepareSignals();
    State& state = *state_;
    state.path = folder.Path() + "/" + name;
    state.target = name;
    state.writeErrorNamed = true;
    state.folderFd = ::fcntl(Descriptor(folder.Handle()), F_DUPFD_CLOEXEC, 0);
    if (state.folderFd < 0) {
        state.folderFd = AT_FDCWD;
        state.createError = errno;
        return;
    }
    if (folder.Path().starts_with('/')) {
        state.absoluteFolder = folder.Path() + "/";
    } else if (char current[PATH_MAX]; ::getcwd(current, sizeof current)) {
        state.absoluteFolder = std::string(current) + "/" + folder.Path() + "/";
    }
    struct stat existing;
    if (::fstatat(state.folderFd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(existing.st_mode)) {
        state.createError = EISDIR;
        return;
    }
    state.CreateTemporary(0666 & ~CurrentUmask());
}

OutputFolder::OutputFolder(const std::string& path) : path_(path), handle_(-1) {
    const auto open = [&path] {
        return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    };
    int fd = open();
    // Made by this run; the umask takes its bits from 0777.
    if (fd < 0 && errno == ENOENT && (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST))
        fd = open();
    if (fd < 0) {
        const int error = errno;
        struct stat info;
        if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            throw EFolderError(path, "It is a symbolic link");
        throw EFolderError(path, SystemErrorText(error));
    }
    handle_ = fd;
    struct stat info, parentInfo;
    const bool shared = ::fstatat(fd, "..", &parentInfo, 0) == 0 &&
                        (parentInfo.st_mode & S_ISVTX) && (parentInfo.st_mode & S_IWOTH);
    if (shared && ::fstat(fd, &info) == 0 && info.st_uid != ::geteuid() && info.st_uid != 0) {
        ::close(fd);
        throw EFolderError(path, "It belongs to another user in a shared folder");
    }
}

OutputFolder::~OutputFolder() { ::close(Descriptor(handle_)); }

bool IdentifyFile(const std::string& path, std::uint64_t& volume, std::uint64_t& fileId) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return false;
    volume = static_cast<std::uint64_t>(info.st_dev);
    fileId = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

bool PathsNameSameFile(const std::string& first, const std::string& second) {
    if (first == second) return true;
    // Links are followed to their ends even when these do not exist yet: a
    // dangling link to the other name becomes that file once it is written.
    std::string firstEnd, secondEnd;
    LinkEnd(first, firstEnd);
    LinkEnd(second, secondEnd);
    if (CanonicalName(firstEnd) == CanonicalName(secondEnd)) return true;
    struct stat a, b;
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

EInOutError InOutErrorOf(int error, const std::string& path) {
    switch (error) {
    case ENOENT:
        return EInOutError(IsFolder(ExtractFilePath(path)) ? kFileNotFound : kInvalidFilename);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return EInOutError(kInvalidFilename);
    case EMFILE:
    case ENFILE: return EInOutError(kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return EInOutError(kAccessDenied);
    case ENOSPC:
    case EDQUOT: return EInOutError(kDiskFull);
    // The rest (EIO, ESTALE, ENETDOWN...) have no Windows twin whose message
    // would say what happened; their numbers would even pass for other codes.
    default: return EInOutError(kSystemOnlyError + error, SystemErrorText(error));
    }
}

std::string SystemErrorText(int code) {
    std::string text = std::strerror(code);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}
