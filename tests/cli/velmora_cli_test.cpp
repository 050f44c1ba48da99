// Runs the real velmora-cli as a separate process.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include "cli_program_windows.h"
#include "windows_headers.h"
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "convert_model.h"
#include "expected_text.h"
#include "full_match.h"
#include "model_image.h"
#include "text_model.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

namespace {

// Each test here starts the built velmora-cli as a child process and checks what a user would see:
// exit status, both output streams and the files left on disk. A test writes its input models into
// a temporary folder, calls Run with the arguments, then compares the returned CliRun and reads
// results back with Text and Files. The child's working folder is that same folder, so relative
// paths in arguments and in expected messages are relative to it. The streams are captured in a
// second folder, so that they do not show up in the file lists. Across the tests, status 0 stands
// for success, 1 for at least one failed model and 2 for a usage error.
constexpr const char* kCliPath = VELMORA_CLI_PATH;
#ifdef _WIN32
// A constant beside the preprocessor symbol, so that code such as Reported can use a plain
// condition and both branches are still compiled on each platform.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif
// Ends the error text of a usage error, after the message line. Failures of single models are
// reported without it.
constexpr const char* kHelpHint = "Try 'velmora-cli --help' for more information.\n";

// What one run left behind. The status stays -1 when the process could not be started or, outside
// Windows, when a signal ended it, so a crash there cannot pass for one of the program's own
// statuses.
struct CliRun {
    int exitStatus = -1;
    std::string out, err;
};

// A triangle with the given range value and the defaults of TriangleSpec elsewhere. The expected
// texts below depend on those defaults: corners 0 0 0, 1 0 0 and 0 1 0, and a texture whose stem
// is "tex". Changing them breaks many tests at once.
TriangleSpec Triangle(float rangeValue) {
    TriangleSpec spec;
    spec.rangeValue = rangeValue;
    return spec;
}

// Paths are UTF-8 here, which Windows does not take for narrow text.
fs::path Utf8Path(const std::string& path) {
    // The copy into a u8string changes the type and keeps the bytes. The type is what tells
    // fs::path that the text is UTF-8; from a plain std::string, Windows would decode it with the
    // process's code page.
    return fs::path(std::u8string(path.begin(), path.end()));
}

// A path as the program reports it: Windows turns slashes into backslashes.
std::string Reported(std::string path) {
    // Expected messages are written with slashes and passed through here, so one test text serves
    // both platforms. Pass just the path, since a slash elsewhere in a message would be turned as
    // well.
    if (kWindows) std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

#ifdef _WIN32
std::wstring Wide(const std::string& utf8) { return Utf8Path(utf8).wstring(); }

// One argument of a command line, quoted by the C runtime's rules.
std::wstring Quoted(const std::wstring& argument) {
    // An empty argument has to be quoted too, or it would vanish from the command line. The usage
    // test for an empty --output name relies on it arriving as an argument of its own.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    // Backslashes are held back until the next character is known, because they are literal unless
    // a quote follows the run of them.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, the pending backslashes are doubled and one more escapes the quote
        // itself: one backslash and a quote become three backslashes and a quote. Before another
        // character they are written as they were.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows directly, so trailing backslashes are doubled. Otherwise a folder
    // such as "my dir\" would escape the closing quote and swallow the next argument.
    quoted.append(2 * backslashes, L'\\');
    return quoted + L'"';
}

// The sorted names in a folder past the old path limit, path in the long
// form; the C runtime's own calls under the standard library's do not take
// such paths.
std::vector<std::string> LongFolderNames(const fs::path& path) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((path.wstring() + L"\\*").c_str(), &found);
    // A folder that is missing or cannot be read gives an empty list, which then fails the
    // caller's ElementsAre with a readable message.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        // The search also reports the folder itself and its parent, which are no contents.
        if (name != L"." && name != L"..") names.push_back(fs::path(name).string());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // The order of a search depends on the file system, so the names are sorted to compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Removes a tree past the old path limit, path in the long form.
void RemoveLongTree(const std::wstring& path) {
    // A folder can be removed only when empty, so the contents go first, depth first. This buffer
    // is local to the call: a nested call fills its own and does not disturb the search still open
    // here. The search is closed before the folder is removed, as an open handle would hold on to
    // it. Failed deletions are not reported.
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName, child = path + L"\\" + name;
            // Without this skip, "." would make the function call itself on the same folder
            // without end, and ".." would lead it out of the tree to be removed.
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveLongTree(child);
            else
                ::DeleteFileW(child.c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(path.c_str());
}

// Text-mode output on Windows ends its lines in CR LF.
std::string WithoutCarriageReturns(std::string text) {
    // Removes each carriage return, not just those before a line feed. It is applied to the
    // captured streams alone; the files the program writes keep theirs, and the tests expect CR LF
    // in OBJ and MTL files on both platforms.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}
#endif

// Fixture of the tests. GoogleTest builds a new object for each test, so folders and limits set in
// one test do not reach the next. It has two versions of Run with the same signature and meaning,
// one for each kind of platform.
class CliTest : public testing::Test {
protected:
    // Working folder of the child and the root of the paths given to WriteModel, Text and Files.
    fs::path folder = FreshTempFolder("cli");
    // Holds the files "stdout" and "stderr". They are reused by each run of a test, so a CliRun
    // carries its own copy of the text.
    fs::path captures = FreshTempFolder("cli-output");

    // Runs after a failed assertion as well, so the folders do not pile up. The test with very
    // long paths removes its deep trees itself before this on Windows.
    void TearDown() override {
        fs::remove_all(folder);
        fs::remove_all(captures);
    }

#ifdef _WIN32
    // Runs the program in folder.
    CliRun Run(const std::vector<std::string>& args) {
        const fs::path program = CliProgram();
        // The C runtime takes the first word of the command line as the program's name, so the
        // program has to be there as well as in the separate argument of CreateProcessW.
        std::wstring commandLine = Quoted(program.wstring());
        for (const std::string& arg : args) commandLine += L" " + Quoted(Wide(arg));
        // Wine now and then fails to start a process, or loses it before its
        // first instruction: status -1 and no output, which the program never
        // gives. Such a run is tried again.
        CliRun run;
        // At most three attempts. If all of them are lost, the last result is returned and the
        // test fails on its status of -1.
        for (int attempt = 0; attempt < 3; ++attempt) {
            run = RunOnce(program, commandLine);
            // All parts have to hold. A run with some output, with other error text or with
            // another status counts as real and is never repeated, so an actual failure of the
            // program is not hidden by a retry.
            const bool lost = run.exitStatus == -1 && run.out.empty() &&
                              (run.err.empty() || run.err.starts_with("CreateProcessW failed"));
            if (!lost) break;
        }
        return run;
    }

    // Takes the command line by value because CreateProcessW may write into the buffer it is
    // given. Each attempt therefore starts from an unchanged text.
    CliRun RunOnce(const fs::path& program, std::wstring commandLine) {
        const fs::path outPath = captures / "stdout", errPath = captures / "stderr";
        // The last member makes the two file handles inheritable. The child gets them only
        // together with the TRUE for handle inheritance passed to CreateProcessW below.
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        // CREATE_ALWAYS empties the file of the previous run, so a test that runs the program
        // twice does not read old text.
        const HANDLE out = ::CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                         &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        const HANDLE err = ::CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                         &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        // With STARTF_USESTDHANDLES the three handles are taken as given, so this one leaves the
        // child without a usable standard input and it cannot wait for the console.
        startup.hStdInput = INVALID_HANDLE_VALUE;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        CliRun run;
        const bool started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                                              TRUE, 0, nullptr, folder.c_str(), &startup, &process);
        // Read at once, since the calls that follow may overwrite the thread's last error. The
        // value has a meaning only when the start failed.
        const DWORD startError = ::GetLastError();
        if (started) {
            ::WaitForSingleObject(process.hProcess, INFINITE);
            // An exit code of 0xFFFFFFFF becomes -1 in the cast, the same status as for a process
            // that never started. Run then looks at the output as well to decide whether to try
            // again.
            DWORD exitCode = 0;
            if (::GetExitCodeProcess(process.hProcess, &exitCode))
                run.exitStatus = static_cast<int>(exitCode);
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        }
        ::CloseHandle(out);
        ::CloseHandle(err);
        // Read after the child has ended and both handles are closed, so the text is complete.
        run.out = WithoutCarriageReturns(ReadFileText(outPath));
        run.err = WithoutCarriageReturns(ReadFileText(errPath));
        // Replaces whatever was read. Run recognizes a failed start by the beginning of this
        // message, so the two texts have to be changed together.
        if (!started) run.err = "CreateProcessW failed: error " + std::to_string(startError) + "\n";
        return run;
    }
#else
    // In bytes, for the child alone. A test may change it between two calls of Run; the default
    // sets no limit.
    rlim_t addressSpaceLimit = RLIM_INFINITY;

    // Runs the program in folder, with HOME there too, and addressSpaceLimit.
    CliRun Run(const std::vector<std::string>& args) {
        const fs::path outPath = captures / "stdout", errPath = captures / "stderr";
        // The casts are needed because execv takes pointers to non-const char, though it does not
        // change the strings. The array points into args, which outlives the call, and has to end
        // in a null pointer.
        std::vector<char*> argv{const_cast<char*>(kCliPath)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        const pid_t child = ::fork();
        // From here to the exec the code runs in a copy of the test process. Limit, working
        // folder, redirection and environment are set here so that the test process keeps its own,
        // and the exec carries them over to the program.
        if (child == 0) {
            const rlimit addressSpace{addressSpaceLimit, addressSpaceLimit};
            // Any failed step leaves with _exit instead of returning, or a second copy of the test
            // runner would go on with the remaining tests. _exit also skips the exit handlers and
            // buffered output inherited from the parent. Status 127 is none of those the tests
            // expect, so a failed set-up shows as a mismatch.
            if (::setrlimit(RLIMIT_AS, &addressSpace) != 0) ::_exit(127);
            // O_TRUNC drops the text of an earlier run. The files are opened before the change of
            // folder below, so their paths are still resolved from the parent's working folder.
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // The conditions are evaluated from left to right and stop at the first failure, so
            // the streams are redirected only once both files are open.
            if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
                ::chdir(folder.c_str()) != 0 || ::setenv("HOME", folder.c_str(), 1) != 0)
                ::_exit(127);
            ::execv(kCliPath, argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        CliRun run;
        // WEXITSTATUS has a meaning only for a normal exit. A child ended by a signal, such as
        // after a crash, is reported as -1.
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFileText(outPath);
        run.err = ReadFileText(errPath);
        return run;
    }

#endif

    // Creates the folders on the way, so a test can name "models/ant.mod" directly. The image may
    // be any bytes: some tests pass cut-off models, others the text of an OBJ file.
    void WriteModel(const std::string& path, const std::vector<unsigned char>& image) {
        fs::create_directories((folder / Utf8Path(path)).parent_path());
        WriteFileBytes(folder / Utf8Path(path), image);
    }

    // The raw contents, with their CR LF line ends. Tests compare them byte for byte.
    std::string Text(const std::string& path) const {
        return ReadFileText(folder / Utf8Path(path));
    }

    // Every file below folder, as sorted relative paths.
    std::vector<std::string> Files() const {
        // Folders themselves are left out, so an empty output folder does not appear. Names use
        // forward slashes on each platform and are sorted by byte value, which puts "B.mod" before
        // "a.mod" in the expected lists.
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (!entry.is_directory())
                names.push_back(fs::relative(entry.path(), folder).generic_string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST_F(CliTest, UsageErrorsExitTwoAndWriteNothing) {
    // The numbers show two different limits. The largest single is about 3.4028235e38, so 1e39 and
    // -3.5e38 are numbers that overflow. 1e5000 is past the range of a double too and is reported
    // as no number. The count of 4 comes from two -r options whose values add up.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "MODEL is required"},
        {{"--bogus", "a.mod"}, "The following argument was not expected: --bogus"},
        {{"-o", "x.obj", "a.mod", "a.mod"},
         "--output takes a single model; use --out-dir for several"},
        {{"-o", "x.obj", "-d", ".", "a.mod"}, "--output excludes --out-dir"},
        {{"-o", "", "a.mod"}, "--output: empty file name"},
        {{"-d", "a.mod", "a.mod"}, "--out-dir: \"a.mod\" is not a folder"},
        {{"-o", "-", "a.mod"}, "--output: \"-\" (standard output) is not supported; name a file"},
        {{"-"}, "MODEL: \"-\" (standard input) is not supported; name a file"},
        {{"a.mod", "-r", "1"}, "--range: At least 2 required but received 1"},
        {{"-r", "0", "1", "-r", "2", "3", "a.mod"}, "--range: At Most 2 required but received 4"},
        {{"-r", "abc", "5", "a.mod"}, "--range: LO \"abc\" is not a number"},
        {{"-r", "0", "1,5", "a.mod"}, "--range: HI \"1,5\" is not a number"},
        {{"-r", "", "1", "a.mod"}, "--range: LO \"\" is not a number"},
        {{"-r", "0x10", "1", "a.mod"}, "--range: LO \"0x10\" is not a number"},
        {{"-r", "1e5000", "1", "a.mod"}, "--range: LO \"1e5000\" is not a number"},
        {{"-r", "0", "5 6", "a.mod"}, "--range: HI \"5 6\" is not a number"},
        {{"-r", "1e39", "1", "a.mod"}, "--range: Floating point overflow"},
        {{"-r", "0", "-3.5e38", "a.mod"}, "--range: Floating point overflow"},
        {{"--format", "fbx", "a.mod"}, "--format: obj, glb or gltf expected"},
    };
    // The model is valid and present, so a case that names it cannot fail for want of an input.
    WriteModel("a.mod", ModelImage({Triangle(0)}));
    for (const auto& c : cases) {
        const CliRun run = Run(c.args);
        EXPECT_EQ(run.exitStatus, 2) << c.message;
        // Compares the whole text, so a second message or a missing hint fails the test as well.
        EXPECT_EQ(run.err, "velmora-cli: " + std::string(c.message) + "\n" + kHelpHint);
        EXPECT_THAT(run.out, IsEmpty());
    }
    // One check after the loop is enough, because a file left by any of the cases would still be
    // there.
    EXPECT_THAT(Files(), ElementsAre("a.mod"));
}

TEST_F(CliTest, HelpAndVersionGoToStandardOutput) {
    const CliRun help = Run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_THAT(help.err, IsEmpty());
    EXPECT_THAT(help.out, HasSubstr("Usage: velmora-cli [OPTIONS] MODEL..."));
    for (const char* option : {"-o,--output FILE ", "-d,--out-dir DIR", "-r,--range LO HI",
                               "-f,--force", "--lossless", "-q,--quiet", "-h,--help", "--version"})
        EXPECT_THAT(help.out, HasSubstr(option));

    const CliRun version = Run({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    // The pattern has to cover the whole output, including the line end; the version numbers
    // themselves are left open.
    EXPECT_THAT(version.out, FullyMatches("velmora-cli [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

TEST_F(CliTest, OneModelToOutputWithMtlBesideIt) {
    // Without -r the range is 0 to 100, so the triangle with 150 is dropped. The expected OBJ
    // therefore has three corners and one face.
    WriteModel("models/ant.mod", ModelImage({Triangle(0), Triangle(150)}));
    fs::create_directories(folder / "out");
    const CliRun run = Run({"-o", "out/scene.obj", "models/ant.mod"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_THAT(run.err, IsEmpty());
    EXPECT_THAT(run.out, IsEmpty());  // a single model has no summary
    // The MTL takes the stem of the output, "scene", not that of the model, "ant", and the mtllib
    // line names it without a folder because the two files lie side by side.
    EXPECT_EQ(Text("out/scene.obj"), Lines({
                                         "# .obj file created by velmora by Quillex",
                                         "mtllib scene.mtl",
                                         "s off",
                                         "o colobot_obj",
                                         "v 0.000000 0.000000 0.000000",
                                         "vt 0.000000 1.000000",
                                         "v 1.000000 0.000000 0.000000",
                                         "vt 1.000000 1.000000",
                                         "v 0.000000 1.000000 0.000000",
                                         "vt 0.000000 0.000000",
                                         "usemtl m0",
                                         "f 1/1 2/2 3/3",
                                     }));
    EXPECT_EQ(Text("out/scene.mtl"), Lines({
                                         "# .mtl file created by velmora by Quillex",
                                         "newmtl m0",
                                         "Ka 0.200000 0.200000 0.200000",
                                         "Kd 0.800000 0.800000 0.800000",
                                         "Ks 0.000000 0.000000 0.000000",
                                         "map_Kd ./textures/tex.tga",
                                     }));
    EXPECT_THAT(Files(), ElementsAre("models/ant.mod", "out/scene.mtl", "out/scene.obj"));
}

TEST_F(CliTest, SeveralModelsToOutDirTakeTheModelsNames) {
    WriteModel("a/ant.mod", ModelImage({Triangle(0)}));
    // Only the last extension is replaced, so "wheel.v2.MOD" gives "wheel.v2.obj". A name without
    // an extension, like "noext" below, just gets the new one. The three models hold 1, 2 and 1
    // triangles, which gives the 4 of the summary.
    WriteModel("b/wheel.v2.MOD", ModelImage({Triangle(0), Triangle(1)}));
    WriteModel("b/noext", ModelImage({Triangle(0)}));
    fs::create_directories(folder / "out");
    const CliRun run = Run({"-d", "out", "a/ant.mod", "b/wheel.v2.MOD", "b/noext"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_THAT(run.err, IsEmpty());
    EXPECT_EQ(run.out,
              "Models converted: 3, nothing in range: 0, failed: 0. Triangles written: 4.\n");
    EXPECT_THAT(Files(), ElementsAre("a/ant.mod", "b/noext", "b/wheel.v2.MOD", "out/ant.mtl",
                                     "out/ant.obj", "out/noext.mtl", "out/noext.obj",
                                     "out/wheel.v2.mtl", "out/wheel.v2.obj"));
    EXPECT_THAT(Text("out/wheel.v2.obj"), HasSubstr("mtllib wheel.v2.mtl\r\n"));
    EXPECT_THAT(Text("out/noext.obj"), HasSubstr("mtllib noext.mtl\r\n"));
}

TEST_F(CliTest, OutputsGoToTheCurrentFolderByDefault) {
    WriteModel("models/ant.mod", ModelImage({Triangle(0)}));
    // The default is the working folder of the process, not the folder of the model, so the files
    // land beside "models" and not in it.
    const CliRun run = Run({"models/ant.mod"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_THAT(Files(), ElementsAre("ant.mtl", "ant.obj", "models/ant.mod"));
}

TEST_F(CliTest, ExistingObjNeedsForce) {
    WriteModel("ant.mod", ModelImage({Triangle(0)}));
    fs::create_directories(folder / "out");
    // Three bytes that are no OBJ, so it is plain later whether the file was kept or replaced.
    WriteFileBytes(folder / "out/ant.obj", {'o', 'l', 'd'});

    const CliRun refused = Run({"-d", "out", "ant.mod"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.err, "velmora-cli: ant.mod: File \"" + Reported("out/ant.obj") +
                               "\" already exists; --force replaces it\n");
    EXPECT_THAT(refused.out, IsEmpty());  // a single model has no summary
    EXPECT_EQ(Text("out/ant.obj"), "old");
    // The refusal comes before anything is written: no MTL appears beside the old OBJ either.
    EXPECT_THAT(Files(), ElementsAre("ant.mod", "out/ant.obj"));

    const CliRun forced = Run({"--force", "-d", "out", "ant.mod"});
    EXPECT_EQ(forced.exitStatus, 0);
    EXPECT_THAT(forced.err, IsEmpty());
    EXPECT_THAT(Text("out/ant.obj"), HasSubstr("f 1/1 2/2 3/3\r\n"));
    EXPECT_THAT(Files(), ElementsAre("ant.mod", "out/ant.mtl", "out/ant.obj"));
}

TEST_F(CliTest, NothingInRangeWarnsAndIsNoFailure) {
    WriteModel("ant.mod", ModelImage({Triangle(0), Triangle(1)}));
    // The triangles have the range values 0 and 1, so 5 to 6 selects none. The run still ends with
    // 0, unlike one in which a model could not be read.
    const CliRun run = Run({"-r", "5", "6", "ant.mod"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(
        run.err,
        "velmora-cli: ant.mod: No triangles match range conditions. File will not be saved.\n");
    EXPECT_THAT(run.out, IsEmpty());  // a single model has no summary
    EXPECT_THAT(Files(), ElementsAre("ant.mod"));
}

TEST_F(CliTest, BatchGoesOnAfterFailures) {
    WriteModel("a.mod", ModelImage({Triangle(0), Triangle(1)}));
    // The image announces two triangles and lacks its last byte, so reading fails inside the last
    // record, after the first has been read. No part of an output may remain, which the file list
    // below checks.
    std::vector<unsigned char> truncated = ModelImage({Triangle(0), Triangle(0)});
    truncated.resize(truncated.size() - 1);
    WriteModel("broken.mod", truncated);
    // A range value of 200 lies outside the default 0 to 100, so this model counts as "nothing in
    // range" and not as failed.
    WriteModel("empty.mod", ModelImage({Triangle(200)}));
    // The first argument overrides the count in the header. 0x40000000 is 1,073,741,824, and its
    // double, 0x80000000, does not fit a signed 32-bit number. One less gives 0x7FFFFFFE when
    // doubled, which fits and is the limit in the message.
    WriteModel("huge.mod", ModelImage(0x40000000u, {Triangle(0)}));  // twice the count is negative
    WriteModel("c.mod", ModelImage({Triangle(0)}));
    fs::create_directories(folder / "out");

    // Failing models stand between good ones, and a good one comes last, so the batch has to go on
    // past each kind of failure.
    const std::vector<std::string> models{"a.mod",     "broken.mod", "missing.mod",
                                          "empty.mod", "huge.mod",   "c.mod"};
    std::vector<std::string> args{"-d", "out"};
    args.insert(args.end(), models.begin(), models.end());
    const CliRun run = Run(args);
    EXPECT_EQ(run.exitStatus, 1);
    // The messages come in the order of the arguments. Those that concern one model begin with its
    // name as it was given.
    EXPECT_EQ(
        run.err,
        "velmora-cli: broken.mod: Read beyond end of file\n"
        "velmora-cli: missing.mod: File not found\n"
        "velmora-cli: empty.mod: No triangles match range conditions. File will not be saved.\n"
        "velmora-cli: huge.mod: Too many triangles: 1,073,741,824; at most 1,073,741,823\n");
    // Two triangles of a.mod and one of c.mod make 3.
    EXPECT_EQ(run.out,
              "Models converted: 2, nothing in range: 1, failed: 3. Triangles written: 3.\n");
    EXPECT_THAT(Files(), ElementsAre("a.mod", "broken.mod", "c.mod", "empty.mod", "huge.mod",
                                     "out/a.mtl", "out/a.obj", "out/c.mtl", "out/c.obj"));

    // Quiet keeps the failures and drops the warning and the summary.
    fs::remove_all(folder / "out");
    // The folder is emptied first. Otherwise the outputs of the first run would be refused as
    // existing files, adding messages to the expected ones.
    fs::create_directories(folder / "out");
    args.push_back("-q");
    const CliRun quiet = Run(args);
    EXPECT_EQ(quiet.exitStatus, 1);
    EXPECT_EQ(quiet.err,
              "velmora-cli: broken.mod: Read beyond end of file\n"
              "velmora-cli: missing.mod: File not found\n"
              "velmora-cli: huge.mod: Too many triangles: 1,073,741,824; at most 1,073,741,823\n");
    EXPECT_THAT(quiet.out, IsEmpty());
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
// Address-space limits do not mix with the sanitizers' shadow memory.
TEST_F(CliTest, OutOfMemoryIsSaidInWords) {
    WriteModel("ant.mod", ModelImage({Triangle(0)}));
    // The smallest limit, to 64 KiB, under which the program gets as far as
    // the model: too little for the conversion's buffers of a megabyte.
    const auto reachesTheModel = [&](rlim_t limit) {
        // The probe counts as a success when the program finishes or reports an error about the
        // model. Under a smaller limit it ends before it gets there, for instance while it is
        // being loaded. -f is needed because an earlier probe may have left its outputs.
        addressSpaceLimit = limit;
        const CliRun run = Run({"-q", "-f", "ant.mod"});
        return run.exitStatus == 0 || run.err.starts_with("velmora-cli: ant.mod: ");
    };
    // The search keeps two bounds: the limit in "fails" is too small and the one in "reaches" is
    // enough. Each step halves the distance, so from 1 GiB down to 64 KiB it takes 14 probes.
    rlim_t fails = 0, reaches = rlim_t{1} << 30;
    // Checks the upper bound first. If even 1 GiB were too little, the search would close in on a
    // value with no meaning.
    ASSERT_TRUE(reachesTheModel(reaches));
    while (reaches - fails > (64 << 10)) {
        const rlim_t middle = fails + (reaches - fails) / 2;
        (reachesTheModel(middle) ? reaches : fails) = middle;
    }
    // Successful probes wrote these files. They have to go so that the last check shows that the
    // failing run wrote nothing.
    fs::remove(folder / "ant.obj");
    fs::remove(folder / "ant.mtl");
    // The last probe may have set a limit that was too small, so the one found is set again.
    addressSpaceLimit = reaches;
    const CliRun run = Run({"-q", "ant.mod"});
    EXPECT_EQ(run.err, "velmora-cli: ant.mod: Out of memory\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_THAT(Files(), ElementsAre("ant.mod"));
}
#endif

TEST_F(CliTest, FailureToCreateTheOutputNamesTheFile) {
    WriteModel("ant.mod", ModelImage({Triangle(0)}));
    // The folder "nowhere" does not exist, and --output does not create it.
    const CliRun run = Run({"-o", "nowhere/ant.obj", "ant.mod"});
    EXPECT_EQ(run.exitStatus, 1);
#ifdef _WIN32
    const std::string noSuchFolder =
        SystemText("The system cannot find the path specified", "Path not found");
#else
    const std::string noSuchFolder = "No such file or directory";
#endif
    // The reason after the file name is the operating system's own text, so it depends on the
    // platform while the words before it do not.
    EXPECT_EQ(run.err, "velmora-cli: ant.mod: Cannot create file \"" + Reported("nowhere/ant.obj") +
                           "\". " + noSuchFolder + "\n");
}

TEST_F(CliTest, SecondModelWithTheSameObjNameIsRefused) {
    WriteModel("x/ant.mod", ModelImage({Triangle(0)}));
    WriteModel("y/ant.mod", ModelImage({Triangle(0), Triangle(0)}));
    fs::create_directories(folder / "out");
    // --force is tried as well because it replaces files from before the run, but must not let one
    // model of a run overwrite the output of another. --quiet shows that the refusal is a failure
    // and not a warning that can be silenced.
    for (const char* force : {"--quiet", "--force"}) {
        const CliRun run = Run({force, "-d", "out", "x/ant.mod", "y/ant.mod"});
        EXPECT_EQ(run.exitStatus, 1) << force;
        EXPECT_EQ(run.err, "velmora-cli: " + Reported("y/ant.mod") + ": File \"" +
                               Reported("out/ant.obj") + "\" is already the output of \"" +
                               Reported("x/ant.mod") + "\"\n");
        // The first model's output, one triangle, is untouched.
        EXPECT_THAT(Text("out/ant.obj"), testing::EndsWith("\r\nf 1/1 2/2 3/3\r\n"));
        // Clears the output so that the second round checks a file it wrote itself and not one
        // left by the first.
        fs::remove_all(folder / "out");
        fs::create_directories(folder / "out");
    }
}

TEST_F(CliTest, RangeNumbersFollowTheRangeBoxRules) {
    // One value on each side of the bounds tried below. The last is the smallest positive single,
    // about 1.4e-45, which tells a bound of exactly 0 from one just above it.
    const float ranges[] = {-2.5f, 0, 0.5f, 1000, FloatFromBits(0x00000001u)};
    std::vector<TriangleSpec> records;
    for (float range : ranges) records.push_back(Triangle(range));
    WriteModel("ant.mod", ModelImage(records));
    // The counts follow from the five values above. "-.5" to "1e0" takes 0, the subnormal and 0.5;
    // "-0" to "0" takes just the zero, since the subnormal is greater. A lower bound of 1e-50
    // would leave out both if it were not rounded to 0.
    const struct {
        const char *lower, *upper;
        int triangles;
    } cases[] = {
        {"-2.5", "-2.5", 1},  // both bounds inclusive; a negative value after -r
        {"-.5", "1e0", 3},    // 0, the smallest subnormal and 0.5
        {".", ".5", 3},       // the separator alone is 0
        {" +0 ", "5E-1", 3},  // blanks around, a plus sign, an exponent
        {"-1e", "1E", 3},     // "E" without digits is an exponent of 0
        {"1e3", "1000.000", 1},
        {"1e-50", "1", 3},  // rounds to 0 when made a single
        {"-0", "0", 1},
        {"-3.4028235e38", "3.4028235e38", 5},  // the largest single is no overflow
        {"3", "-3", 0},                        // lower above upper
    };
    for (const auto& c : cases) {
        // Without -f an existing file would be refused. Where no triangle is in range, a leftover
        // from the case before would also be counted in place of no output.
        fs::remove(folder / "ant.obj");
        const CliRun run = Run({"-q", "-r", c.lower, c.upper, "ant.mod"});
        EXPECT_EQ(run.exitStatus, 0) << c.lower << " " << c.upper;
        EXPECT_EQ(FaceCount(Text("ant.obj")), c.triangles) << c.lower << " " << c.upper;
    }
}

TEST_F(CliTest, WritesTheBytesOfConvertModel) {
    // The fixed seed makes the models the same on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 random(20240521);
    // Range values from -20 to 120 fall on both sides of the default bounds and of the narrower
    // pair below, so each case has triangles to keep and to drop.
    std::uniform_real_distribution<float> coordinate(-5000, 5000), unit(0, 1), range(-20, 120);
    // No name, a lower-case and an upper-case extension, a long name without an extension and a
    // short one: the forms that the naming of materials and textures has to deal with.
    const char* textures[] = {"", "body.bmp", "WHEEL.TGA", "abcdefghijklmnop", "lamp"};
    std::vector<TriangleSpec> records(300);
    for (TriangleSpec& spec : records) {
        for (auto& vertex : spec.xyz)
            for (float& value : vertex) value = coordinate(random);
        // Spreads the coordinates over -0.5 to 1.5, so that some lie outside the unit square.
        for (auto& uv : spec.uv)
            for (float& value : uv) value = unit(random) * 2 - 0.5f;
        for (float* color : {spec.diffuse, spec.ambient, spec.specular})
            for (int c = 0; c < 3; ++c) color[c] = unit(random);
        spec.texName = textures[random() % 5];
        spec.rangeValue = range(random);
    }
    WriteModel("models/ant.mod", ModelImage(records));
    fs::create_directories(folder / "cli");
    fs::create_directories(folder / "core");

    // The first case gives no -r and so ties the program's default to the bounds 0 and 100 passed
    // to ConvertModel.
    const struct {
        std::vector<std::string> rangeArgs;
        float lower, upper;
    } cases[] = {{{}, 0, 100}, {{"-r", "25.5", "75"}, 25.5f, 75}};
    for (const auto& c : cases) {
        // -f is for the second case, whose outputs have the names of the first. The range follows
        // the model's name, so options after a positional argument are tried too.
        std::vector<std::string> args{"-f", "-q", "-d", "cli", "models/ant.mod"};
        args.insert(args.end(), c.rangeArgs.begin(), c.rangeArgs.end());
        // Stops the test on failure, as the comparison below would otherwise read files from the
        // case before or none at all.
        ASSERT_EQ(Run(args).exitStatus, 0);
        SilentProgress progress;
        // The outputs have the same names as the program's, in another folder. The OBJ names its
        // MTL, so other names would make the texts differ.
        ConvertModel((folder / "models" / "ant.mod").string(),
                     (folder / "core" / "ant.obj").string(), (folder / "core" / "ant.mtl").string(),
                     c.lower, c.upper, progress);
        EXPECT_EQ(Text("cli/ant.obj"), Text("core/ant.obj")) << c.lower;
        EXPECT_EQ(Text("cli/ant.mtl"), Text("core/ant.mtl")) << c.lower;
    }
}

TEST_F(CliTest, NamesWithNonAsciiLettersConvert) {
    // The letters are written as UTF-8 bytes so that the test does not depend on the encoding of
    // the source. They stand in a folder, in a model's name and, below, in the output folder and
    // in a missing file's name.
    const std::string model =
        "mod\xc3\xa8les/\xc3\xbc\xe6\xa8\xa1\xe5\x9e\x8b.mod";  // "modèles/ü模型.mod"
    WriteModel(model, ModelImage({Triangle(0)}));
    const std::string outDir = "\xc3\xa9\xd0\xb6";  // "éж"
    fs::create_directories(folder / Utf8Path(outDir));
    const CliRun run = Run({"-d", outDir, model, "missing-\xc3\xa9.mod"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "velmora-cli: missing-\xc3\xa9.mod: File not found\n");
    // The MTL's name inside the OBJ is UTF-8 on Windows too, where the argument reached the
    // program as UTF-16.
    EXPECT_THAT(Text(outDir + "/\xc3\xbc\xe6\xa8\xa1\xe5\x9e\x8b.obj"),
                HasSubstr("\r\nmtllib \xc3\xbc\xe6\xa8\xa1\xe5\x9e\x8b.mtl\r\n"));
}

TEST_F(CliTest, FolderStandsForTheModelsInIt) {
    WriteModel("models/a.mod", ModelImage({Triangle(0)}));
    std::vector<unsigned char> truncated = ModelImage({Triangle(0)});
    truncated.pop_back();
    WriteModel("models/B.mod", truncated);
    WriteModel("models/c.mod", truncated);
    // A text file that is no text model is passed over without a message and without being
    // counted.
    WriteFileBytes(folder / "models/notes.txt", {'h', 'i', '\n'});
    // Lies a level deeper. It does not appear among the outputs, so a folder given as an argument
    // is not searched recursively.
    WriteModel("models/sub/d.mod", ModelImage({Triangle(0), Triangle(0)}));
    // A folder without a model counts as one failure. With B.mod and c.mod that makes the 3 of the
    // summary.
    fs::create_directories(folder / "empty");
    fs::create_directories(folder / "out");

    const CliRun run = Run({"-d", "out", "models", "empty"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "velmora-cli: " + Reported("models/B.mod") + ": Read beyond end of file\n" +
                           "velmora-cli: " + Reported("models/c.mod") +
                           ": Read beyond end of file\n" +
                           "velmora-cli: empty: No model in this folder\n");
    EXPECT_EQ(run.out,
              "Models converted: 1, nothing in range: 0, failed: 3. Triangles written: 1.\n");
    EXPECT_THAT(Files(),
                ElementsAre("models/B.mod", "models/a.mod", "models/c.mod", "models/notes.txt",
                            "models/sub/d.mod", "out/a.mtl", "out/a.obj"));

    // --output takes a folder of one model only.
    const CliRun several = Run({"-o", "x.obj", "models"});
    EXPECT_EQ(several.exitStatus, 2);
    EXPECT_EQ(several.err,
              "velmora-cli: --output takes a single model; use --out-dir for several\n" +
                  std::string(kHelpHint));
    // This folder holds one model, so a single output is enough. The slash at the end is accepted.
    const CliRun one = Run({"-o", "x.obj", "models/sub/"});
    EXPECT_EQ(one.exitStatus, 0);
    EXPECT_EQ(FaceCount(Text("x.obj")), 2);
}

#ifndef _WIN32
TEST_F(CliTest, FolderConvertsModelsWhateverTheirNamesAndFailsThoseItCannotRead) {
    // Names are bytes here: "caf\xe9.mod" is Latin-1, no UTF-8.
    fs::create_directories(folder / "models");
    // Its output has to keep the byte 0xE9 as it is. Converting the name to Unicode and back would
    // fail on it or change it.
    WriteFileBytes(folder / "models" / "caf\xe9.mod", ModelImage({Triangle(0)}));
    // Empty and thus no model, so it is passed over in spite of its odd name.
    WriteFileBytes(folder / "models" / "\xe9t\xe9.txt", {});
    // The link's target does not exist. A .txt file that cannot be opened cannot be ruled out as a
    // model, so it is reported and not skipped.
    fs::create_symlink("gone.txt", folder / "models" / "broken.txt");
    // Opening a pipe that has no writer can block, and Run waits without a time limit, so a
    // program that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo((folder / "models" / "pipe.txt").c_str(), 0644), 0);
    fs::create_directories(folder / "out");
    const CliRun run = Run({"-d", "out", "models"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err,
              "velmora-cli: models/broken.txt: File not found\n"
              "velmora-cli: models/pipe.txt: File access denied\n");
    EXPECT_EQ(run.out,
              "Models converted: 1, nothing in range: 0, failed: 2. Triangles written: 1.\n");
    EXPECT_EQ(FaceCount(ReadFileText(folder / "out" / "caf\xe9.obj")), 1);
}
#endif

#ifndef _WIN32
TEST_F(CliTest, ImageLargerThanTheLimitIsNotCopiedWithAWarning) {
    fs::create_directories(folder / "tex");
    WriteFileText(folder / "tex" / "huge.png", "");
    // 256 MiB are 268,435,456 bytes, and one more is just over the limit. Growing the file by its
    // size alone leaves a hole, so the test does not write that much data.
    fs::resize_file(folder / "tex" / "huge.png", (std::uintmax_t{256} << 20) + 1);  // sparse
    std::vector<TriangleSpec> triangles(1, Triangle(0));
    // The model names a .tga while the folder has a .png. The image is found by its stem, and the
    // message gives both names.
    triangles[0].texName = "huge.tga";
    WriteModel("ant.mod", ModelImage(triangles));
    const CliRun run = Run({"--textures", "tex", "ant.mod"});
    // An image left out is a warning: the model itself is converted and the status stays 0.
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err,
              "velmora-cli: ant.mod: texture \"huge.tga\": \"tex/huge.png\" is larger than 256 "
              "MiB and is not copied\n");
    EXPECT_FALSE(fs::exists(folder / "textures" / "huge.png"));
}
#endif

#ifdef _WIN32
TEST_F(CliTest, WindowsExpandsWildcardsAndTakesSlashPaths) {
    WriteModel("models/a.mod", ModelImage({Triangle(0)}));
    std::vector<unsigned char> truncated = ModelImage({Triangle(0)});
    truncated.pop_back();
    WriteModel("models/B.mod", truncated);
    // The pattern "*.mod" has to match this name too, as Windows ignores case. The .txt below has
    // the same stem and must be left alone.
    WriteModel("models/c.MOD", ModelImage({Triangle(0), Triangle(0)}));
    WriteModel("models/c.txt", ModelImage({Triangle(0)}));
    fs::create_directories(folder / "out");

    // The second pattern has a wildcard in its folder part. It matches no file and counts as one
    // failure beside the truncated B.mod.
    const CliRun run = Run({"-d", "out", "models/*.mod", "m?dels\\nothing*"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err,
              "velmora-cli: models\\B.mod: Read beyond end of file\n"
              "velmora-cli: m?dels\\nothing*: No file matches this pattern\n");
    EXPECT_EQ(run.out,
              "Models converted: 2, nothing in range: 0, failed: 2. Triangles written: 3.\n");
    EXPECT_THAT(Files(), ElementsAre("models/B.mod", "models/a.mod", "models/c.MOD", "models/c.txt",
                                     "out/a.mtl", "out/a.obj", "out/c.mtl", "out/c.obj"));

    // "/" starts a path at the root of the current drive, which holds folder.
    const std::string root = "/" + folder.relative_path().generic_string();
    const CliRun slashes = Run({"-o", root + "/out/x.obj", root + "/models/a.mod"});
    EXPECT_EQ(slashes.exitStatus, 0);
    EXPECT_THAT(slashes.err, IsEmpty());
    EXPECT_EQ(FaceCount(Text("out/x.obj")), 1);
}
#else
TEST_F(CliTest, ControlCharactersInNamesAreEscaped) {
    // The line feed is in a file found through its folder, so names that the program reads itself
    // are covered besides those given as arguments.
    WriteModel("in/x\ny.mod", ModelImage({Triangle(0)}));
    fs::create_directories(folder / "out");
    WriteFileBytes(folder / "out/x\ny.obj", {'o'});
    // The last name is split into two literals because a hexadecimal escape takes as many digits
    // as follow: "\x9b2" would be read as one escape. The bytes C2 9B are U+009B, which terminals
    // may take as the start of a control sequence, as they do escape and a bracket.
    const CliRun run = Run({"-d", "out", "in", "gone\x1b]0;title\x07\t\r.mod",
                            "\x7f\xc2\x9b"
                            "2J\xc2\xa0.mod"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(
        run.err,
        "velmora-cli: in/x\\ny.mod: File \"out/x\\ny.obj\" already exists; --force replaces it\n"
        "velmora-cli: gone\\x1b]0;title\\x07\\t\\r.mod: File not found\n"
        "velmora-cli: \\x7f\\xc2\\x9b2J\xc2\xa0.mod: File not found\n");  // no-break space is kept
}
#endif

TEST_F(CliTest, LosslessOutputNamesEachObjectAfterItsModel) {
    // The blank in the name becomes an underscore in the object's name, while the MTL's name and
    // the output files keep it.
    WriteModel("models/ant 1.mod", ModelImage({Triangle(0), Triangle(0)}));
    WriteModel("models/b.mod", ModelImage({Triangle(0)}));
    fs::create_directories(folder / "out");
    const CliRun run = Run({"--lossless", "-d", "out", "models"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_THAT(run.err, IsEmpty());
    EXPECT_EQ(run.out,
              "Models converted: 2, nothing in range: 0, failed: 0. Triangles written: 3.\n");
    // The two triangles share their lines and their material.
    EXPECT_EQ(Text("out/ant 1.obj"),
              Lines({"# .obj file created by velmora by Quillex", "mtllib ant 1.mtl", "o ant_1",
                     "v 0 0 0", "vt 0 1", "vn 0 0 -1", "v 1 0 0", "vt 1 1", "v 0 1 0", "vt 0 0",
                     "usemtl dif0.8,0.8,0.8,0_amb0.2,0.2,0.2,0_m0", "f 1/1/1 2/2/1 3/3/1",
                     "f 1/1/1 2/2/1 3/3/1"}));
    // Each output names its object after its own model, so the second does not carry on the name
    // of the first.
    EXPECT_THAT(Text("out/b.obj"), HasSubstr("\r\no b\r\n"));
    EXPECT_THAT(Text("out/b.mtl"),
                testing::EndsWith("\r\nnewmtl dif0.8,0.8,0.8,0_amb0.2,0.2,0.2,0_m0\r\nKa 0.2 0.2 "
                                  "0.2\r\nKd 0.8 0.8 0.8\r\n"
                                  "Ks 0 0 0\r\nmap_Kd ./textures/tex.tga\r\n"));
}

TEST_F(CliTest, TextModelsConvertAndNameTheBrokenLine) {
    fs::create_directories(folder / "models");
    WriteFileText(folder / "models" / "ant.txt", TextModel(3, {Triangle(0)}, "\r\n"));
    const std::string cut = TextModel(2, {Triangle(0)});
    // Cuts the text just before the first "p2", so the file ends where the reader expects that
    // word. The error has to give the line and the word that is missing.
    WriteFileText(folder / "models" / "cut.txt", cut.substr(0, cut.find("p2")));
    fs::create_directories(folder / "out");
    const CliRun run = Run({"-d", "out", "models/ant.txt", "models/cut.txt"});
    EXPECT_EQ(run.exitStatus, 1);
    const std::string cutModel = Reported("models/cut.txt");
    EXPECT_EQ(run.err,
              "velmora-cli: " + cutModel + ": Line 8: \"p2\" expected, but the file ends\n");
    EXPECT_THAT(Text("out/ant.obj"),
                HasSubstr("\r\nv 1.000000 0.000000 0.000000\r\nvt 1.000000 1.000000\r\n"));
    // The model that failed halfway leaves neither an OBJ nor an MTL.
    EXPECT_THAT(Files(),
                ElementsAre("models/ant.txt", "models/cut.txt", "out/ant.mtl", "out/ant.obj"));
}

TEST_F(CliTest, TextureExtensionNamesTheTextures) {
    TriangleSpec plain = Triangle(0), dotted = Triangle(0), empty = Triangle(0);
    // Has a folder and an upper-case extension. The folder is kept in each case, and "keep" leaves
    // the extension's case alone.
    dotted.texName = "obj/Tank.BMP";
    // With no texture name, the line consists of the folder and the new extension alone; with
    // "keep" nothing follows the folder.
    empty.texName = "";
    WriteModel("ant.mod", ModelImage({plain, dotted, empty}));
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> lines;
    } cases[] = {
        {{},
         {"map_Kd ./textures/tex.tga", "map_Kd ./textures/obj/Tank.tga", "map_Kd ./textures/.tga"}},
        {{"--texture-ext", "png"},
         {"map_Kd ./textures/tex.png", "map_Kd ./textures/obj/Tank.png", "map_Kd ./textures/.png"}},
        {{"--texture-ext", "keep"},
         {"map_Kd ./textures/tex.bmp", "map_Kd ./textures/obj/Tank.BMP", "map_Kd ./textures/"}},
    };
    for (const auto& c : cases) {
        // -f lets each case replace the MTL of the case before it.
        std::vector<std::string> args{"-f", "-q", "ant.mod"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(Run(args).exitStatus, 0);
        EXPECT_EQ(TextureLines(Text("ant.mtl")), c.lines) << (c.args.empty() ? "" : c.args[1]);
    }
}

TEST_F(CliTest, ImagesWithAlphaCutTheShapeInBothOutputs) {
    // The start of a PNG: its signature and IHDR, 2 x 2, 8 bits, with the
    // colour type at offset 25 (6: RGB with alpha, 2: RGB).
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0,
                                      13,   'I', 'H', 'D', 'R',  0,    0,    0,    2, 0, 0,
                                      0,    2,   8,   6,   0,    0,    0,    0,    0, 0, 0};
    fs::create_directories(folder / "tex");
    WriteFileBytes(folder / "tex" / "leaf.png", png);
    // Offset 25 is 8 bytes of signature, 4 of length, 4 of chunk name, 8 of width and height and 1
    // of bit depth. The two images differ in this byte alone, so the difference in the MTL comes
    // from the alpha channel.
    png[25] = 2;
    WriteFileBytes(folder / "tex" / "bark.png", png);
    std::vector<TriangleSpec> triangles(3, Triangle(0));
    // The leaf comes back after the bark. This order shows whether a material is written again or
    // reused.
    triangles[0].texName = "leaf.bmp";
    triangles[1].texName = "bark.bmp";
    triangles[2].texName = "leaf.bmp";
    WriteModel("plant.mod", ModelImage(triangles));

    for (const bool lossless : {false, true}) {
        SCOPED_TRACE(lossless ? "lossless" : "default");
        std::vector<std::string> args = {"-q", "-f", "--textures", "tex", "plant.mod"};
        // The option goes to the front of the arguments; its place does not matter to the program.
        if (lossless) args.insert(args.begin(), "--lossless");
        ASSERT_EQ(Run(args).exitStatus, 0);
        const std::string mtl = Text("plant.mtl");
        // Every material of the leaf has the line; the bark's has none.
        const auto count = [&](std::string_view text) {
            std::size_t n = 0;
            for (auto at = mtl.find(text); at != std::string::npos; at = mtl.find(text, at + 1))
                ++n;
            return n;
        };
        // By default the sequence leaf, bark, leaf writes the leaf's material twice; lossless
        // output reuses the first, which leaves one. The total of "map_d" lines below is the same
        // number, so the bark has none.
        EXPECT_EQ(count("map_Kd ./textures/leaf.png\r\nmap_d ./textures/leaf.png\r\n"),
                  lossless ? 1u : 2u);
        EXPECT_EQ(count("map_d "), lossless ? 1u : 2u);
        EXPECT_EQ(count("map_Kd ./textures/bark.png\r\n"), 1u);
    }
    // Without the images at hand, the window's MTL.
    ASSERT_EQ(Run({"-q", "-f", "plant.mod"}).exitStatus, 0);
    // The names end in .tga again and nothing is known about alpha, so the cut-out lines are
    // absent. -f has replaced the MTL of the loop.
    EXPECT_THAT(Text("plant.mtl"), Not(HasSubstr("map_d")));
}

TEST_F(CliTest, TexturesAreFoundCopiedAndNamed) {
    for (const char* image :
         {"tex/objects/Tank.png", "tex/objects/tank.tga", "tex/ant.PNG", "tex/other/ant.jpg"}) {
        fs::create_directories((folder / image).parent_path());
        // Each image contains its own path, so the contents of a copy tell which source it came
        // from.
        WriteFileText(folder / image, image);
    }
    // An image of an earlier run, kept without --force.
    fs::create_directories(folder / "out" / "textures");
    WriteFileText(folder / "out" / "textures" / "ant.PNG", "earlier");
    std::vector<TriangleSpec> triangles(6, Triangle(0));
    // Each name tries another rule: case is ignored, a missing image is reported, an empty name
    // gives no texture line, folders that lead upwards are dropped when an image is found, and an
    // exact name wins over the preferred extension.
    triangles[0].texName = "TANK.BMP";
    triangles[1].texName = "lost.bmp";
    triangles[2].texName = "";
    triangles[3].texName = "..\\..\\ant.tga";
    triangles[4].texName = "../lost.bmp";
    triangles[5].texName = "tank.tga";
    WriteModel("ant.mod", ModelImage(triangles));

    const CliRun run = Run({"--textures", "tex", "--texture-ext", "png", "-d", "out", "ant.mod"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err,
              "velmora-cli: ant.mod: texture \"lost.bmp\" not found in tex\n"
              "velmora-cli: ant.mod: texture \"../lost.bmp\" not found in tex\n");
    // Six triangles give five lines, as the empty name has none. "TANK.BMP" could be either image
    // of that stem and takes the .png asked for; "tank.tga" keeps its own file. Images not found
    // still get a line, with the new extension and their folder.
    EXPECT_THAT(TextureLines(Text("out/ant.mtl")),
                ElementsAre("map_Kd ./textures/Tank.png", "map_Kd ./textures/lost.png",
                            "map_Kd ./textures/ant.PNG", "map_Kd ./textures/../lost.png",
                            "map_Kd ./textures/tank.tga"));
    // ant.jpg stays where it is: one image is chosen for each name, and ant.PNG was taken.
    EXPECT_THAT(Files(),
                ElementsAre("ant.mod", "out/ant.mtl", "out/ant.obj", "out/textures/Tank.png",
                            "out/textures/ant.PNG", "out/textures/tank.tga", "tex/ant.PNG",
                            "tex/objects/Tank.png", "tex/objects/tank.tga", "tex/other/ant.jpg"));
    EXPECT_EQ(Text("out/textures/ant.PNG"), "earlier");
    EXPECT_EQ(Text("out/textures/Tank.png"), "tex/objects/Tank.png");

    // --force applies to images as well, and -q silences the warnings about the missing ones.
    const CliRun forced = Run({"-q", "-f", "--textures", "tex", "-d", "out", "ant.mod"});
    EXPECT_EQ(forced.exitStatus, 0);
    EXPECT_THAT(forced.err, IsEmpty());
    EXPECT_EQ(Text("out/textures/ant.PNG"), "tex/ant.PNG");
}

TEST_F(CliTest, FoldersPastTheOldPathLimitOfWindowsHoldModelsAndOutputs) {
    // The test's own file calls on Windows take such paths only in their long
    // form; the program is given them as a user types them.
    const fs::path root = kWindows ? fs::path(L"\\\\?\\" + fs::absolute(folder).wstring()) : folder;
    // Three names of 100 letters go past the 260 characters of the old limit together, while each
    // stays below the limit for a single name.
    const fs::path deep =
        fs::path(std::string(100, 'm')) / std::string(100, 'n') / std::string(100, 'o');
    const std::string model = (folder / "in" / deep / "ant.mod").string(),
                      out = (folder / "out" / deep).string();
    // Guards the test's purpose: if the paths were made shorter, it would pass without trying
    // anything.
    ASSERT_GT(model.size(), 300u);
    std::vector<TriangleSpec> triangles(1, Triangle(0));
    triangles[0].texName = "tank.tga";
    fs::create_directories(root / "in" / deep);
    WriteFileBytes(root / "in" / deep / "ant.mod", ModelImage(triangles));
    fs::create_directories(folder / "tex");
    WriteFileText(folder / "tex" / "tank.tga", "image");

    // The deep output folder was not created by the test, so --out-dir has to create it with its
    // parents. The texture goes into a further folder below it.
    const CliRun run = Run({"-q", "--textures", "tex", "-d", out, model});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_THAT(run.err, IsEmpty());
#ifdef _WIN32
    // Windows needs its own listing function for such paths. Both branches give the name to
    // something that can be called in the same way.
    const auto names = LongFolderNames;
#else
    const auto names = [](const fs::path& where) { return FolderNames(where); };
#endif
    EXPECT_THAT(names(root / "out" / deep), ElementsAre("ant.mtl", "ant.obj", "textures"));
    EXPECT_THAT(names(root / "out" / deep / "textures"), ElementsAre("tank.tga"));
    EXPECT_THAT(ReadFileText(root / "out" / deep / "ant.obj"), HasSubstr("f 1/1 2/2 3/3"));
    EXPECT_EQ(ReadFileText(root / "out" / deep / "textures" / "tank.tga"), "image");
#ifdef _WIN32
    // These trees have to go before TearDown, whose remove_all is given the short form of the
    // path.
    RemoveLongTree((root / "in").wstring());
    RemoveLongTree((root / "out").wstring());
#endif
}

TEST_F(CliTest, ObjFilesConvertBackIntoModelsOfTheKindAsked) {
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const auto bytes = [](const std::string& text) {
        return std::vector<unsigned char>(text.begin(), text.end());
    };
    WriteModel("in/a.obj", bytes(triangle));
    WriteModel("in/B.OBJ", bytes(triangle + "f 3 2 1\n"));
    WriteModel("broken.obj", bytes(triangle + "f 1 2 40\n"));
    fs::create_directories(folder / "out");

    // By the output's name, then by --model-format; a folder stands for its OBJ files.
    CliRun run = Run({"-o", "one.mod", "in/a.obj"});
    EXPECT_EQ(run.exitStatus, 0);
    const std::string warning = "velmora-cli: " + Reported("in/a.obj") + ": ";
    EXPECT_EQ(run.err,
              warning +
                  "no \"usemtl\": every triangle is untextured and shown at every distance\n" +
                  warning + "no \"vt\": every texture coordinate is 0 0\n");
    // The size tells how many triangles were written: the header plus one record of fixed size for
    // each.
    EXPECT_EQ(Text("one.mod").size(), kHeaderSize + kTriangleSize);
    // The folder "in" stands for a.obj and B.OBJ, so the upper-case extension counts too. The
    // broken file fails alone, and both others are converted.
    run = Run({"-q", "-d", "out", "--model-format", "mod", "in", "broken.obj"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err,
              "velmora-cli: broken.obj: Line 5: vertex index 40 out of range (3 vertices)\n");
    EXPECT_EQ(Text("out/B.mod").size(), kHeaderSize + 2 * kTriangleSize);
    EXPECT_EQ(Text("out/a.mod").size(), kHeaderSize + kTriangleSize);
    // Without an output name or --model-format the result is a text model. It lands beside a.mod
    // under another extension, so --force is not needed.
    run = Run({"-q", "-d", "out", "in/a.obj"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_THAT(Text("out/a.txt"), testing::StartsWith("# Colobot text model\n"));
    EXPECT_THAT(Files(), testing::Not(testing::Contains("out/broken.mod")));
    // An OBJ cannot be asked for as the kind of model, and this is a usage error, found before any
    // conversion.
    EXPECT_EQ(Run({"--model-format", "obj", "in/a.obj"}).exitStatus, 2);

    // A face that no face of the ".uv2" object fits converts, with a warning.
    WriteModel("uv.obj", bytes(triangle + "o a.uv2\nv 5 5 5\nf 1 2 4\n"));
    run = Run({"-o", "uv.mod", "uv.obj"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err,
              "velmora-cli: uv.obj: 1 face fits no face of the \".uv2\" object: its second "
              "texture coordinates are 0 0\n"
              "velmora-cli: uv.obj: no \"usemtl\": every triangle is untextured and shown at "
              "every distance\n"
              "velmora-cli: uv.obj: no \"vt\": every texture coordinate is 0 0\n");
    EXPECT_EQ(Text("uv.mod").size(), kHeaderSize + kTriangleSize);
    // uv.mod exists from the run above, hence -f. With -q the three warnings are gone.
    EXPECT_THAT(Run({"-q", "-f", "-o", "uv.mod", "uv.obj"}).err, IsEmpty());
}

TEST_F(CliTest, GltfOutputsFollowTheOutputsExtensionOrTheFormat) {
    WriteModel("models/ant.mod", ModelImage({Triangle(0), Triangle(150)}));
    fs::create_directories(folder / "out");
    // The extension selects the format without regard to case, and the file keeps the spelling it
    // was given. No -r is passed: unlike the OBJ output, this one keeps the triangle with range
    // value 150.
    EXPECT_EQ(Run({"-o", "out/scene.GLB", "models/ant.mod"}).exitStatus, 0);
    // Every range, each its mesh; the model's own texture name.
    const std::string glb = Text("out/scene.GLB");
    EXPECT_THAT(glb, StartsWith("glTF"));
    for (const char* part : {"\"name\":\"ant_rng0,1e+06\"", "\"name\":\"ant_rng150,1e+06\"",
                             "\"uri\":\"textures/tex.bmp\""})
        EXPECT_THAT(glb, HasSubstr(part));

    // A given range is still applied to glTF, so the mesh for 150 is absent. This format writes
    // two files, the .gltf and a .bin with its data.
    const CliRun run = Run({"--format", "gltf", "-d", "out", "-r", "0", "100", "models/ant.mod"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_THAT(run.err, IsEmpty());
    EXPECT_THAT(Text("out/ant.gltf"), Not(HasSubstr("rng150")));
    EXPECT_THAT(Files(),
                ElementsAre("models/ant.mod", "out/ant.bin", "out/ant.gltf", "out/scene.GLB"));
}

TEST_F(CliTest, GlbHoldsTheImagesFoundAndGltfGetsThemCopied) {
    fs::create_directories(folder / "tex");
    // Begins with the PNG signature, and the rest is no image data. The program has to recognize
    // the type and pass the bytes on without decoding them.
    const std::string image = "\x89PNG\r\n\x1a\n-not-decoded";
    WriteFileText(folder / "tex" / "tex.png", image);
    WriteModel("ant.mod", ModelImage({Triangle(0)}));
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    EXPECT_EQ(Run({"--textures", "tex", "-o", "a/ant.glb", "ant.mod"}).exitStatus, 0);
    const std::string glb = Text("a/ant.glb");
    EXPECT_THAT(glb, HasSubstr("\"name\":\"tex.png\",\"bufferView\":"));
    EXPECT_THAT(glb, HasSubstr("\"mimeType\":\"image/png\""));
    // The bytes are in the .glb unchanged, which is why no "textures" folder appears beside it in
    // the file list at the end.
    EXPECT_THAT(glb, HasSubstr(image));
    EXPECT_EQ(Run({"--textures", "tex", "-o", "b/ant.gltf", "ant.mod"}).exitStatus, 0);
    // The text format refers to the image by its path, so the image is copied to "textures" beside
    // the output.
    EXPECT_THAT(Text("b/ant.gltf"), HasSubstr("\"uri\":\"textures/tex.png\""));
    // An image glTF cannot hold goes beside the .glb, named by URI.
    WriteFileText(folder / "tex" / "wheel.bmp", "BM-not-decoded");
    // glTF itself allows PNG and JPEG images. The BMP is therefore not embedded even in a .glb,
    // but copied and referred to as for the text format.
    std::vector<TriangleSpec> wheel(1, Triangle(0));
    wheel[0].texName = "wheel.bmp";
    WriteModel("wheel.mod", ModelImage(wheel));
    fs::create_directories(folder / "c");
    EXPECT_EQ(Run({"--textures", "tex", "-o", "c/wheel.glb", "wheel.mod"}).exitStatus, 0);
    EXPECT_THAT(Text("c/wheel.glb"), HasSubstr("\"uri\":\"textures/wheel.bmp\""));
    EXPECT_THAT(Files(), ElementsAre("a/ant.glb", "ant.mod", "b/ant.bin", "b/ant.gltf",
                                     "b/textures/tex.png", "c/textures/wheel.bmp", "c/wheel.glb",
                                     "tex/tex.png", "tex/wheel.bmp", "wheel.mod"));
}
