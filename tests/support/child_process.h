#pragma once

// POSIX only: code and programs run in child processes, as a program starts
// from a shell, for process-wide things such as signals, limits and identities.

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

// How a child ended: what it threw (empty when it returned), or the signal
// that killed it.
struct ChildEnd {
    std::string message;
    int signal = 0;
};

// Default signal actions and no blocked signal, as a program from a shell
// gets them: the test process may ignore or handle some.
inline void DefaultSignals() {
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) ::signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Runs body in a child with default signal actions.
inline ChildEnd RunInChild(const std::function<void()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {"pipe failed"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        DefaultSignals();
        std::string message;
        try {
            body();
        } catch (const std::exception& error) {
            message = error.what();
        }
        const auto written = ::write(pipeFds[1], message.data(), message.size());
        ::_exit(written < 0 ? 2 : 0);
    }
    ::close(pipeFds[1]);
    ChildEnd end;
    char buffer[512];
    for (ssize_t count; (count = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        end.message.append(buffer, std::size_t(count));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

// What body threw in a child (empty when it returned).
inline std::string MessageInChild(const std::function<void()>& body) {
    return RunInChild(body).message;
}

// True when files without a name (O_TMPFILE) can be made in folder; some file
// systems (overlayfs before Linux 6.6) have none.
inline bool HasUnnamedTemporaryFiles(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// From now on this process and its children cannot make unnamed temporary
// files (O_TMPFILE), as on file systems that have none. False where the
// system cannot filter system calls.
inline bool RefuseUnnamedTemporaryFiles() {
#if defined(__x86_64__)
    constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    constexpr unsigned kTmpFileBit = O_TMPFILE & ~O_DIRECTORY;
    // The low half of openat's flags: the filter runs on little-endian hosts only.
    constexpr unsigned kFlagsOffset = offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsOffset),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kTmpFileBit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
