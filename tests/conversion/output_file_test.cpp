/*
 * Checks that an output file appears whole at Commit or not at all, and that failures on the way
 * surface as the right exception with the right text. OutputFileTest gives each test a fresh
 * folder with an open model, and most tests write through OutputFile and then compare the folder's
 * names and contents with what should be left. The POSIX part adds pipes, limits, file modes,
 * signals and links. Where a test ends or limits a process it does so through RunInChild and
 * judges the signal or message that comes back. A few tests run ConvertModel as a whole to see the
 * same rules hold there.
 */
#include "file_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "child_process.h"
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert_model.h"
#include "errors.h"
#include "model_image.h"

namespace fs = std::filesystem;
using testing::StrEq;
using testing::ThrowsMessage;

namespace {

// The system's codes for the held failures; SystemErrorText has its own test.
#ifdef _WIN32
constexpr int kNoSuchFolder = 3, kFolderAsFile = 5, kFileInUse = 32;
#else
// One code for each row of FailuresAreHeldUntilCommit: a missing folder, a folder in the place of
// the file, and the path of the model that is still open.
constexpr int kNoSuchFolder = ENOENT, kFolderAsFile = EISDIR, kFileInUse = EBUSY;
#endif

// Only ant.mod exists when a test starts; obj and mtl are paths without a file, so a test that
// needs an old file writes it first. The model stays open during the test because OutputFile takes
// it as the file it must not overwrite.
class OutputFileTest : public testing::Test {
protected:
    // Must stay the first member: the paths below are built from it, and members are initialised
    // in the order of their declaration.
    fs::path folder = FreshTempFolder("output");
    std::string modelPath = (folder / "ant.mod").string();
    std::string obj = (folder / "ant.obj").string();
    std::string mtl = (folder / "ant.mtl").string();
    std::unique_ptr<InputFile> model;
    SilentProgress progress;

    void SetUp() override {
        WriteFileBytes(modelPath, ModelImage({TriangleSpec{}}));
        model = std::make_unique<InputFile>(modelPath);
    }
    void TearDown() override {
        // Windows does not normally let an open file be deleted, so the model is closed before its
        // folder is removed.
        model.reset();
        fs::remove_all(folder);
    }

    // The names in folder, sorted.
    std::vector<std::string> Entries(const fs::path& where) const { return FolderNames(where); }
    std::vector<std::string> Entries() const { return Entries(folder); }
};

}  // namespace

TEST_F(OutputFileTest, ReplacesTheFileOnlyAtCommit) {
    WriteFileBytes(obj, {'o', 'l', 'd'});
    OutputFile output(obj, *model);
    output.Write("new ");
    output.Write(std::string(3 << 20, 'x'));  // more than any buffer on the way
    output.Write("end");
    // More than 3 MiB has been handed over by now, so a good part must have left memory, and still
    // the old content stands under the final name.
    EXPECT_EQ(ReadFileText(obj), "old");
    output.Commit();
    EXPECT_EQ(ReadFileText(obj), "new " + std::string(3 << 20, 'x') + "end");
    // The exact list of names also shows that no temporary file is left beside the result.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ant.mod", "ant.obj"}));
}

TEST_F(OutputFileTest, UncommittedOutputLeavesNothingAndKeepsTheOldFile) {
    WriteFileBytes(mtl, {'o', 'l', 'd'});
    {
        // One output has an old file to keep and the other has none. Both are destroyed at the end
        // of the block without Commit, which must discard what they wrote.
        OutputFile replacing(mtl, *model), creating(obj, *model);
        replacing.Write("new");
        creating.Write("new");
    }
    EXPECT_EQ(ReadFileText(mtl), "old");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ant.mod", "ant.mtl"}));
}

TEST_F(OutputFileTest, FailuresAreHeldUntilCommit) {
    fs::create_directory(folder / "taken.obj");
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {(folder / "missing" / "a.obj").string(), SystemErrorText(kNoSuchFolder)},
        {(folder / "taken.obj").string(), SystemErrorText(kFolderAsFile)},
        {modelPath, SystemErrorText(kFileInUse)},  // the open model
    };
    for (const auto& c : cases) {
        // Neither the constructor nor Write may throw for a bad path: both stand outside the
        // EXPECT_THAT, so an exception from them would fail the test. Only Commit reports the
        // failure.
        OutputFile output(c.path, *model);
        output.Write("text");
        EXPECT_THAT([&] { output.Commit(); },
                    ThrowsMessage<EFCreateError>(
                        StrEq("Cannot create file \"" + c.path + "\". " + c.message)))
            << c.path;
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ant.mod", "taken.obj"}));
}

#ifndef _WIN32

// Modes, signals, links and error numbers as POSIX systems have them.

namespace {

// The file this process is writing in folder that has no name yet or a
// temporary one, through its entry in /proc/self/fd.
std::optional<fs::path> OpenTemporaryFile(const fs::path& folder) {
    // Linux shows each open descriptor here as a link to its file. A file without a name has a
    // target ending in " (deleted)", so it can be found although no directory lists it.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        // The open model lies in the same folder but has neither mark, so it is passed over. An
        // unreadable entry is passed over too, since the error code keeps read_symlink from
        // throwing.
        if (!error && target.rfind(folder.string() + "/", 0) == 0 &&
            (target.find(" (deleted)") != std::string::npos ||
             target.find("/.velmora-") != std::string::npos))
            return entry.path();
    }
    return std::nullopt;
}

}  // namespace

TEST_F(OutputFileTest, PipeWithoutReaderAndFileSizeLimitAreWriteErrors) {
    // Both would kill the program with no message; the file layer turns them
    // into write errors of that output, before it writes its first one.
    const std::string pipe = (folder / "pipe.obj").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    WriteFileBytes(obj, {'o', 'l', 'd'});
    const struct {
        const char* name;
        std::function<void()> body;
    } cases[] = {
        {"reader left",
         [&] {
             // The order matters: opening a pipe for writing waits for a reader or fails without
             // one, so a reader exists while OutputFile opens it and leaves only afterwards.
             // O_NONBLOCK lets the reader open before there is a writer.
             const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             OutputFile output(pipe, *model);
             ::close(reader);
             output.Write("text");
             output.Commit();
         }},
        {"file size limit",
         [&] {
             // The 8192 bytes written below cross this limit of 4096. The limit is set in the
             // child, so it does not bind the other tests.
             const rlimit limit{4096, 4096};
             ::setrlimit(RLIMIT_FSIZE, &limit);
             OutputFile output(obj, *model);
             output.Write(std::string(8192, 'x'));
             output.Commit();
         }},
    };
    for (const auto& c : cases) {
        const ChildEnd end = RunInChild(c.body);
        // A signal of 0 means the child was not killed by SIGPIPE or SIGXFSZ, so its message came
        // from an exception.
        EXPECT_EQ(end.signal, 0) << c.name;
        EXPECT_EQ(end.message, "Stream write error") << c.name;
    }
    EXPECT_EQ(ReadFileText(obj), "old");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ant.mod", "ant.obj", "pipe.obj"}));
}

// Without an old file the mode is 0666 less the umask: 022 gives 0644 and 077 gives 0600. With an
// old file its own mode is kept whatever the umask, so 0640 stays 0640 under umask 0.
TEST_F(OutputFileTest, DataIsNeverReadableByMoreUsersThanTheResult) {
    const struct {
        mode_t umask;
        std::optional<fs::perms> replaced;
        mode_t mode;
    } cases[] = {
        {022, std::nullopt, 0644},    {077, std::nullopt, 0600},  {0, std::nullopt, 0666},
        {022, fs::perms(0600), 0600}, {0, fs::perms(0640), 0640},
    };
    for (const auto& c : cases) {
        fs::remove(obj);
        if (c.replaced) {
            WriteFileBytes(obj, {'o', 'l', 'd'});
            fs::permissions(obj, *c.replaced);
        }
        const mode_t previous = ::umask(c.umask);
        // The umask is in force only while the output is constructed, so the mode must be settled
        // there and not at Commit.
        OutputFile output(obj, *model);
        ::umask(previous);
        const auto temporary = OpenTemporaryFile(folder);
        ASSERT_TRUE(temporary);
        struct stat info;
        // stat follows the descriptor's entry to the open file itself, which works even when that
        // file has no name.
        ASSERT_EQ(::stat(temporary->c_str(), &info), 0);
        // Checked before any data is written: a mode tightened only at the end would leave the
        // content open to others in the meantime.
        EXPECT_EQ(info.st_mode & 07777, c.mode) << "before the first byte, umask " << c.umask;
        output.Write("text");
        output.Commit();
        ASSERT_EQ(::stat(obj.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode) << "umask " << c.umask;
    }
}

TEST_F(OutputFileTest, KilledWhileWritingLeavesNothing) {
    // Where the file system has unnamed temporary files, even SIGKILL leaves nothing.
    if (!HasUnnamedTemporaryFiles(folder.string()))
        GTEST_SKIP() << "no unnamed temporary files in " << folder;
    const ChildEnd end = RunInChild([&] {
        OutputFile output(obj, *model);
        output.Write("text");
        ::raise(SIGKILL);
    });
    // Confirms that the child really died by SIGKILL, which no handler or destructor can answer;
    // an earlier exception would also leave the folder clean.
    EXPECT_EQ(end.signal, SIGKILL);
    EXPECT_EQ(Entries(), std::vector<std::string>{"ant.mod"});
}

TEST_F(OutputFileTest, TerminationSignalsRemoveTheTemporaryFileAndEndTheProgram) {
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        const ChildEnd end = RunInChild([&] {
            // Forces the output onto a temporary file with a name, because an unnamed one would
            // vanish by itself and prove nothing about the cleanup. It has to come before the
            // output is constructed.
            if (!RefuseUnnamedTemporaryFiles()) throw std::runtime_error("no system call filter");
            OutputFile output(obj, *model);
            output.Write("text");
            // Without this check the test would also pass if there had been no file to remove.
            if (!OpenTemporaryFile(folder)) throw std::runtime_error("no temporary file");
            ::raise(number);
            // Reached only if the signal did not end the process; the text then shows up in the
            // failure message.
            throw std::runtime_error("still running");
        });
        if (end.message == "no system call filter") GTEST_SKIP() << end.message;
        // The child must still die by the signal it was sent, not exit normally after the cleanup,
        // so that a parent process sees the true cause.
        EXPECT_EQ(end.signal, number) << end.message;
        EXPECT_EQ(Entries(), std::vector<std::string>{"ant.mod"}) << "signal " << number;
    }
}

TEST_F(OutputFileTest, LinksTheProtectedRuleWouldNotFollowAreRefused) {
    // Another user's links and folders, as in /tmp; needs root to give them away.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for lchown";
    constexpr uid_t kOtherUser = 65534;
    const uid_t self = ::geteuid();
    const fs::path victim = folder / "victim.txt";
    // A link is refused only if the folder is both sticky and writable by all, and the link
    // belongs neither to this process's user nor to the folder's owner. The first row meets all of
    // these, and each later row breaks one of them.
    const struct {
        const char* name;
        fs::perms folderMode;
        uid_t folderOwner, linkOwner;
        bool followed;
    } cases[] = {
        {"another user's link in a sticky shared folder", fs::perms(01777), self, kOtherUser,
         false},
        {"own link there", fs::perms(01777), self, self, true},
        {"the folder owner's link", fs::perms(01777), kOtherUser, kOtherUser, true},
        {"another user's link in a shared folder that is not sticky", fs::perms(0777), self,
         kOtherUser, true},
        {"another user's link in a sticky folder that is not shared", fs::perms(01755), self,
         kOtherUser, true},
    };
    for (const auto& c : cases) {
        WriteFileBytes(victim, {'k', 'e', 'e', 'p'});
        const fs::path shared = folder / "shared";
        fs::create_directory(shared);
        // The mode is set separately because the umask cuts down the mode a new directory gets.
        fs::permissions(shared, c.folderMode);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, 0), 0);
        const std::string link = (shared / "planted.obj").string();
        fs::create_symlink(victim, link);
        // lchown changes the owner of the link itself; chown would follow it and change the
        // victim.
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);
        // An own link to the planted one: every link of the chain counts.
        const std::string own = (folder / "own.obj").string();
        fs::create_symlink(link, own);
        for (const std::string& path : {link, own}) {
            OutputFile output(path, *model);
            output.Write("new");
            if (c.followed) {
                output.Commit();
                EXPECT_EQ(ReadFileText(victim), "new") << c.name;
            } else {
                EXPECT_THAT([&] { output.Commit(); },
                            ThrowsMessage<EFCreateError>(StrEq("Cannot create file \"" + path +
                                                               "\". " + std::strerror(EACCES))))
                    << c.name;
                // A refused output must leave the target untouched, not merely report the error.
                EXPECT_EQ(ReadFileText(victim), "keep") << c.name;
            }
            // Restores the content for the second path, which would otherwise find what the first
            // one wrote.
            WriteFileBytes(victim, {'k', 'e', 'e', 'p'});
        }
        fs::remove_all(shared);
        fs::remove(own);
    }

    // A dangling link would create its target: refused as well, also for the MTL.
    const fs::path shared = folder / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms(01777));
    const std::string planted = (shared / "ant.mtl").string();
    fs::create_symlink(folder / "created.txt", planted);
    ASSERT_EQ(::lchown(planted.c_str(), kOtherUser, 0), 0);
    EXPECT_THAT(
        [&] { ConvertModel(modelPath, (shared / "ant.obj").string(), planted, 0, 100, progress); },
        ThrowsMessage<EFCreateError>(
            StrEq("Cannot create file \"" + planted + "\". " + std::strerror(EACCES))));
    // The list lacks created.txt, so the refused link did not bring its target into being.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ant.mod", "shared", "victim.txt"}));
    // ant.obj is expected beside the link: the OBJ file is kept although the MTL file is refused.
    EXPECT_EQ(Entries(shared), (std::vector<std::string>{"ant.mtl", "ant.obj"}));
}

// Neither file exists yet, so the answer cannot come from comparing file identities; the link text
// has to be resolved by name, through "sub/.." and through a second link.
TEST_F(OutputFileTest, DanglingLinkToTheOtherNameIsTheSameFile) {
    fs::create_directory(folder / "sub");
    const struct {
        const char* linkText;
        bool same;
    } cases[] = {
        {"ant.obj", true},
        {"sub/../ant.obj", true},
        {"chain.obj", true},  // chain.obj is a dangling link to ant.obj in turn
        {"other.obj", false},
    };
    fs::create_symlink("ant.obj", folder / "chain.obj");
    for (const auto& c : cases) {
        fs::create_symlink(c.linkText, mtl);
        // Asked in both orders, as the link may be either argument.
        EXPECT_EQ(PathsNameSameFile(obj, mtl), c.same) << c.linkText;
        EXPECT_EQ(PathsNameSameFile(mtl, obj), c.same) << c.linkText;
        fs::remove(mtl);
    }
    // The rows above use relative link texts, which count from the link's folder; this one is
    // absolute.
    fs::create_symlink(obj, mtl);
    EXPECT_TRUE(PathsNameSameFile(obj, mtl));
    // The same file name in another folder is a different file.
    EXPECT_FALSE(PathsNameSameFile(obj, (folder / "sub" / "ant.obj").string()));

    // The whole run refuses it before writing, as it does for two equal names.
    EXPECT_THAT([&] { ConvertModel(modelPath, obj, mtl, 0, 100, progress); },
                ThrowsMessage<EFCreateError>(
                    StrEq("Cannot create file \"" + mtl +
                          "\". The OBJ file and the MTL file would be the same file")));
    // obj does not exist either, so the refusal came before the first output was put in place.
    EXPECT_FALSE(fs::exists(obj));
}

TEST(InOutErrorOf, ErrorsWithoutAWindowsTwinKeepTheSystemsText) {
    const std::string folder = testing::TempDir();
    const struct {
        int error;
        const char* message;
    } twins[] = {
        {ENOENT, "File not found"},     {ENOTDIR, "Invalid filename"},
        {ELOOP, "Invalid filename"},    {EMFILE, "Too many open files"},
        {EACCES, "File access denied"}, {EROFS, "File access denied"},
        {ENOSPC, "Disk full"},
    };
    for (const auto& c : twins)
        EXPECT_STREQ(InOutErrorOf(c.error, folder + "x").what(), c.message) << c.error;

    // Their numbers also pass for Windows codes with fixed messages (EIO is 5,
    // ENETDOWN 100): each must read as itself.
    const std::vector<std::string> fixed = {
        "File not found",          "Invalid filename", "Too many open files",  "File access denied",
        "Read beyond end of file", "Disk full",        "Invalid numeric input"};
    for (int error = 1; error < 134; ++error) {
        const auto twin = std::find_if(std::begin(twins), std::end(twins),
                                       [&](const auto& c) { return c.error == error; });
        // Besides the twins, these five are left out, so this test says nothing about the text
        // they get.
        if (twin != std::end(twins) || error == ENAMETOOLONG || error == ENFILE || error == EPERM ||
            error == EISDIR || error == EDQUOT)
            continue;
        const EInOutError mapped = InOutErrorOf(error, folder + "x");
        // Copied at once, because a later strerror call may overwrite the buffer it returned.
        std::string text = std::strerror(error);
        EXPECT_EQ(mapped.what(), text) << error;
        // The offset keeps the system's numbers apart from the Windows ones: EIO is stored as
        // kSystemOnlyError + 5 and cannot be taken for code 5.
        EXPECT_EQ(mapped.ErrorCode(), kSystemOnlyError + error) << error;
        EXPECT_EQ(std::count(fixed.begin(), fixed.end(), mapped.what()), 0) << error;
    }
}

TEST_F(OutputFileTest, ReadFailureOfTheSystemIsReportedAsItself) {
    // Reading this process's memory at address 0 fails with EIO, which is 5,
    // the Windows code of "File access denied".
    EXPECT_THAT([&] { ConvertModel("/proc/self/mem", obj, mtl, 0, 100, progress); },
                ThrowsMessage<EInOutError>(StrEq("Input/output error")));
    // A run that fails while reading its model leaves neither output behind.
    EXPECT_EQ(Entries(), std::vector<std::string>{"ant.mod"});
}

#endif
