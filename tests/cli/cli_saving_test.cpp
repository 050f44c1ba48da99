// Runs the real velmora-cli while it saves: signals, pipes, limits, the disk.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "model_generator.h"
#include "model_image.h"

namespace fs = std::filesystem;
using testing::ElementsAre;

namespace {

constexpr const char* kCliPath = VELMORA_CLI_PATH;
// Differs from 127, the status when the child's set-up or execvp fails, so a test can tell a
// refused preparation, which it may skip, from a program that never started.
constexpr int kCannotPrepare = 77;

struct CliEnd {
    int exitStatus = -1;  // -1 when a signal ended it
    int signal = 0;
    std::string err;
};

class CliSavingTest : public testing::Test {
protected:
    fs::path folder = FreshTempFolder("cli-saving");
    fs::path out = folder / "out";
    fs::path captures = FreshTempFolder("cli-saving-output");

    void SetUp() override { fs::create_directory(out); }
    void TearDown() override {
        fs::remove_all(folder);
        fs::remove_all(captures);
    }

    // Starts command in folder as a shell would, after prepare has run in the
    // child; exit status 77 when prepare returned false.
    pid_t Start(const std::vector<std::string>& command,
                const std::function<bool()>& prepare = {}) {
        std::vector<char*> argv;
        for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const fs::path outPath = captures / "stdout", errPath = captures / "stderr";
        const pid_t child = ::fork();
        if (child == 0) {
            DefaultSignals();
            const int stdoutFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int stderrFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // _exit, not exit: the child is a copy of the test program, and exit would run its
            // exit handlers and write out its copied output buffers a second time.
            if (stdoutFd < 0 || stderrFd < 0 || ::dup2(stdoutFd, 1) < 0 ||
                ::dup2(stderrFd, 2) < 0 || ::chdir(folder.c_str()) != 0)
                ::_exit(127);
            // Runs last before execvp, so limits and filters set by prepare stay in force for the
            // program but do not touch the test process.
            if (prepare && !prepare()) ::_exit(kCannotPrepare);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        return child;
    }
    // Reaps the child, so it is called once for each Start, and before the next one, which empties
    // the same stderr file. The text is read after the child's end and is therefore complete.
    CliEnd Wait(pid_t child) {
        int status = 0;
        ::waitpid(child, &status, 0);
        CliEnd end;
        if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
        end.err = ReadFileText(captures / "stderr");
        return end;
    }

    std::vector<std::string> OutEntries() const { return FolderNames(out); }
};

// Waits until found() holds or the child has ended; true when it held.
bool WaitFor(pid_t child, const std::function<bool()>& found) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        if (found()) return true;
        siginfo_t info{};
        // WNOWAIT leaves an ended child for Wait to collect, which would otherwise lose its exit
        // status. With WNOHANG the call also succeeds while the child still runs; si_pid is then
        // 0, which the comparison tells apart.
        if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == child)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// True when process child has a file open for writing whose path starts with prefix.
bool HasOpenForWriting(pid_t child, const std::string& prefix) {
    const fs::path process = "/proc/" + std::to_string(child);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(process / "fd", error)) {
        std::error_code linkError;
        // A descriptor closed since the listing gives an empty path, which fails the prefix test.
        // An unnamed temporary file links to its folder's path followed by "/#" and a number, so a
        // folder prefix finds it too.
        if (fs::read_symlink(entry.path(), linkError).string().rfind(prefix, 0) != 0) continue;
        std::ifstream info(process / "fdinfo" / entry.path().filename());
        for (std::string field; info >> field;) {
            if (field != "flags:") continue;
            unsigned flags = 0;
            // The flags are printed in octal: 0100001 has the O_WRONLY bit and counts; 0100002,
            // open for reading and writing, does not.
            info >> std::oct >> flags;
            if (flags & O_WRONLY) return true;
        }
    }
    return false;
}

// The last argument of a system call's line from strace: the mode of an open.
std::string ModeOf(const std::string& line) {
    // A line ending in "O_RDWR|O_CREAT, 0600) = 3" is cut at ") = ", and what follows the last
    // space is then 0600. Cutting first keeps the result, and the path printed with it, out of the
    // search.
    const std::string call = line.substr(0, line.find(") = "));
    return call.substr(call.rfind(' ') + 1);
}

bool HasTemporaryName(const fs::path& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind(".velmora-", 0) == 0) return true;
    return false;
}

}  // namespace

TEST_F(CliSavingTest, SignalsWhileSavingLeaveNothingAndEndWithTheSignal) {
    // Large enough that saving takes a while.
    WriteSyntheticModel((folder / "big.mod").string(), 200000, 1);
    const std::vector<std::string> command = {kCliPath, "-q", "-d", "out", "big.mod"};

    // Where the file system has no unnamed temporary files, the named one is
    // removed on the termination signals.
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        const pid_t child = Start(command, RefuseUnnamedTemporaryFiles);
        const bool caught = WaitFor(child, [&] { return HasTemporaryName(out); });
        if (caught) ::kill(child, number);
        const CliEnd end = Wait(child);
        // Comes before the assertion: a child that could not prepare never made a temporary file,
        // so caught is false and the test would fail instead of being skipped.
        if (end.exitStatus == kCannotPrepare) GTEST_SKIP() << "no system call filter";
        ASSERT_TRUE(caught) << "signal " << number << ": " << end.err;
        EXPECT_EQ(end.signal, number) << end.err;
        EXPECT_FALSE(HasTemporaryName(out)) << "signal " << number;
    }

    // Where it has them, even SIGKILL leaves nothing.
    if (!HasUnnamedTemporaryFiles(out.string()))
        GTEST_SKIP() << "no unnamed temporary files in " << out;
    const pid_t child = Start(command);
    // An unnamed file does not appear in a listing, so the open descriptor has to show that saving
    // is under way. SIGKILL cannot be caught, so the empty folder relies on the kernel dropping
    // the file with its last descriptor.
    ASSERT_TRUE(WaitFor(child, [&] { return HasOpenForWriting(child, out.string() + "/"); }));
    ::kill(child, SIGKILL);
    EXPECT_EQ(Wait(child).signal, SIGKILL);
    EXPECT_THAT(OutEntries(), ElementsAre());
}

TEST_F(CliSavingTest, PipeWhoseReaderLeftFailsThatModelAndTheBatchGoesOn) {
    WriteFileBytes(folder / "a.mod",
                   ModelImage(std::vector<TriangleSpec>(2000)));  // more than a pipe holds
    WriteFileBytes(folder / "b.mod", ModelImage({TriangleSpec{}}));
    const fs::path pipe = out / "a.obj";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A reader must exist or the program's open for writing would wait; O_NONBLOCK lets this open
    // return before there is a writer. O_CLOEXEC keeps the descriptor out of the program, which
    // would otherwise be a reader of its own pipe and block when it is full instead of getting an
    // error.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const pid_t child = Start({kCliPath, "-f", "-q", "-d", "out", "a.mod", "b.mod"});
    // The reader may leave only after the program has opened the pipe; closed earlier, it would
    // leave that open waiting.
    const bool opened = WaitFor(child, [&] { return HasOpenForWriting(child, pipe.string()); });
    ::close(reader);
    ASSERT_TRUE(opened);
    const CliEnd end = Wait(child);
    // Writing to a pipe without readers raises SIGPIPE, whose default action ends the process; 0
    // shows that the program got the write error instead.
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitStatus, 1);
    EXPECT_EQ(end.err, "velmora-cli: a.mod: Cannot write file \"out/a.obj\". Broken pipe\n");
    EXPECT_THAT(OutEntries(), ElementsAre("a.obj", "b.mtl", "b.obj"));
}

TEST_F(CliSavingTest, FileSizeLimitFailsThatModelAndTheBatchGoesOn) {
    WriteFileBytes(folder / "a.mod", ModelImage(std::vector<TriangleSpec>(2000)));
    WriteFileBytes(folder / "b.mod", ModelImage({TriangleSpec{}}));
    WriteFileBytes(out / "a.obj", {'o', 'l', 'd'});
    const pid_t child = Start({kCliPath, "-f", "-q", "-d", "out", "a.mod", "b.mod"}, [] {
        // 65536 bytes, less than a.obj needs and enough for b's files. A write past the limit also
        // raises SIGXFSZ, which by default ends the process, so the check for signal 0 matters
        // here too.
        const rlimit limit{64 << 10, 64 << 10};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    });
    const CliEnd end = Wait(child);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitStatus, 1);
    EXPECT_EQ(end.err, "velmora-cli: a.mod: Cannot write file \"out/a.obj\". File too large\n");
    EXPECT_THAT(OutEntries(), ElementsAre("a.obj", "b.mtl", "b.obj"));
    EXPECT_EQ(ReadFileText(out / "a.obj"), "old");
}

TEST_F(CliSavingTest, TemporaryFilesAreTheOwnersAndReachTheDiskBeforeTheirNames) {
    // The system calls as strace sees them, file descriptors with their paths;
    // with unnamed temporary files and, as some file systems have none, without.
    WriteFileBytes(folder / "a.mod", ModelImage({TriangleSpec{}}));
    const fs::path log = captures / "strace";
    for (const bool unnamed : {true, false}) {
        const pid_t child =
            Start({"strace", "-f", "-qq", "-y", "-o", log.string(), "-e",
                   "trace=open,openat,fsync,fdatasync,sync,syncfs,rename,renameat,renameat2",
                   kCliPath, "-f", "-q", "-d", "out", "a.mod"},
                  [unnamed] {
                      // LeakSanitizer, where built in, cannot run under strace.
                      ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
                      return unnamed || RefuseUnnamedTemporaryFiles();
                  });
        const CliEnd end = Wait(child);
        if (end.exitStatus == 127 || end.exitStatus == kCannotPrepare || !fs::exists(log) ||
            end.err.find("ptrace") != std::string::npos)
            GTEST_SKIP() << "strace cannot run here: " << end.err;
        ASSERT_EQ(end.exitStatus, 0) << end.err;

        // Each line as what it does in the output folder; the two files may
        // be created in any order before the first flush.
        std::vector<std::string> creations, steps;
        std::ifstream lines(log);
        // With -y strace puts a descriptor's path in angle brackets. Only the folder itself has
        // the closing bracket right after its path; a file in it has a slash there.
        const std::string folderText = std::string("<").append(out.string()).append(">");
        for (std::string line; std::getline(lines, line);) {
            if (line.find(out.string()) == std::string::npos &&
                line.find("\"out/") == std::string::npos)
                continue;
            // A refused O_TMPFILE open ends in ") = -1" and is left out; otherwise it would be
            // counted besides the named file created in its place.
            const bool created = line.find(") = -1") == std::string::npos &&
                                 (line.find("O_TMPFILE") != std::string::npos ||
                                  (line.find("O_CREAT") != std::string::npos &&
                                   line.find("/.velmora-") != std::string::npos));
            if (created)
                creations.push_back(ModeOf(line));
            else if (line.find("sync(") != std::string::npos)
                steps.push_back(line.find(folderText) != std::string::npos ? "flush folder"
                                                                           : "flush file");
            else if (line.find("rename") != std::string::npos)
                steps.push_back(std::string("rename to ").append(line, line.rfind('/') + 1, 5));
        }
        EXPECT_THAT(creations, ElementsAre("0600", "0600")) << ReadFileText(log);
        // Contents are flushed before the rename, so after a power loss the final name does not
        // lead to a partly written file; the folder flush then makes the rename itself last. The
        // OBJ file is finished before the MTL file gets its name.
        EXPECT_THAT(steps, ElementsAre("flush file", "rename to a.obj", "flush folder",
                                       "flush file", "rename to a.mtl", "flush folder"))
            << ReadFileText(log);
    }
}

// Texture copies go through the save path: whole or not at all, before the
// model's own outputs.
class CliTextureCopyTest : public CliSavingTest {
protected:
    // A model naming "big.png", an image of size bytes for it, and the
    // outputs of an earlier run.
    void Prepare(std::uintmax_t size) {
        std::vector<TriangleSpec> triangles(1);
        triangles[0].texName = "big.png";
        WriteFileBytes(folder / "a.mod", ModelImage(triangles));
        fs::create_directories(folder / "tex");
        WriteFileBytes(folder / "tex" / "big.png", {'n', 'e', 'w'});
        // Extends the file with zeros that need not take up disk space. The image still begins
        // with "new", so it cannot be mistaken for the old one.
        fs::resize_file(folder / "tex" / "big.png", size);
        fs::create_directories(out / "textures");
        WriteFileBytes(out / "a.obj", {'o', 'l', 'd'});
        WriteFileBytes(out / "textures" / "big.png", {'o', 'l', 'd'});
    }
    void ExpectEarlierRunKept() {
        EXPECT_THAT(OutEntries(), ElementsAre("a.obj", "textures"));
        EXPECT_THAT(FolderNames(out / "textures"), ElementsAre("big.png"));
        EXPECT_EQ(ReadFileText(out / "a.obj"), "old");
        EXPECT_EQ(ReadFileText(out / "textures" / "big.png"), "old");
    }
    const std::vector<std::string> command = {kCliPath, "-f",  "--textures", "tex",
                                              "-d",     "out", "a.mod"};
};

TEST_F(CliTextureCopyTest, FullDiskFailsTheModelAndReplacesNothing) {
    // Mounted before Prepare, since a mount hides what the folder held. The 128 KiB hold the
    // earlier outputs but not the 512 KiB image, whose source lies outside the mount in tex.
    if (::mount("velmora-test", out.c_str(), "tmpfs", 0, "size=128k") != 0)
        GTEST_SKIP() << "cannot mount a small file system: " << std::strerror(errno);
    Prepare(512 << 10);
    const CliEnd end = Wait(Start(command));
    EXPECT_EQ(end.exitStatus, 1);
    EXPECT_EQ(end.err,
              "velmora-cli: a.mod: Cannot create file \"out/textures/big.png\". No space left on "
              "device\n");
    // Looked at while still mounted: the files vanish with the file system.
    ExpectEarlierRunKept();
    ::umount2(out.c_str(), MNT_DETACH);
}

TEST_F(CliTextureCopyTest, SignalDuringACopyLeavesTheOldImage) {
    if (!HasUnnamedTemporaryFiles(out.string()))
        GTEST_SKIP() << "no unnamed temporary files in " << out;
    Prepare(200 << 20);  // sparse, but written out in full
    const pid_t child = Start(command);
    // The slash at the end limits the match to files inside textures, so the signal falls into the
    // image copy and not into the saving of a.obj in out.
    const bool caught =
        WaitFor(child, [&] { return HasOpenForWriting(child, (out / "textures/").string()); });
    if (caught) ::kill(child, SIGTERM);
    const CliEnd end = Wait(child);
    ASSERT_TRUE(caught) << end.err;
    EXPECT_EQ(end.signal, SIGTERM);
    ExpectEarlierRunKept();
}
