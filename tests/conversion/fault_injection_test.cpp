/*
 * Feeds ConvertModel models that are cut short, are no regular files, or have unusual or overlong
 * names, and checks the results or the exact text of the exceptions. The fixture makes a temporary
 * folder for a test and removes it afterwards. Counting the folder's entries shows whether a
 * failed conversion left an output behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include "windows_headers.h"
#else
#include <sys/stat.h>
#endif

#include <filesystem>

#include "convert_model.h"
#include "errors.h"
#include "model_image.h"

namespace fs = std::filesystem;
using testing::StrEq;
using testing::ThrowsMessage;

namespace {

class FaultInjection : public testing::Test {
protected:
    fs::path folder = FreshTempFolder("faults");
    SilentProgress progress;

    void TearDown() override { fs::remove_all(folder); }

    std::uint32_t Convert(const fs::path& model, const fs::path& obj) {
        return ConvertModel(model.string(), obj.string(),
                            fs::path(obj).replace_extension(".mtl").string(), 0, 100, progress);
    }
    std::size_t EntryCount() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
};

}  // namespace

TEST_F(FaultInjection, ModelCutAtAnyByteIsAShortRead) {
    const auto image = ModelImage({TriangleSpec{}, TriangleSpec{}, TriangleSpec{}});
    const fs::path model = folder / "cut.mod";
    // The sizes run from an empty file to one byte short of the header and two triangles, so the
    // cuts fall inside the header as well as inside records.
    for (std::size_t size = 0; size < kHeaderSize + 2 * kTriangleSize; ++size) {
        WriteFileBytes(model,
                       std::vector<unsigned char>(image.begin(), image.begin() + long(size)));
        EXPECT_THAT([&] { Convert(model, folder / "cut.obj"); },
                    ThrowsMessage<EInOutError>(StrEq("Read beyond end of file")))
            << size << " bytes";
        // The one entry is cut.mod itself, rewritten under the same name each round; a leftover
        // cut.obj or cut.mtl would raise the count.
        ASSERT_EQ(EntryCount(), 1u) << size << " bytes";
    }
}

TEST_F(FaultInjection, SpecialFilesAsModelAreRefusedWithoutWaiting) {
#ifdef _WIN32
    const fs::path pipe = R"(\\.\pipe\velmora-test-)" + std::to_string(::GetCurrentProcessId());
    // Nothing is ever written to this pipe, so a conversion that opened it and read would block
    // instead of failing.
    const HANDLE server = ::CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1,
                                             4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const fs::path specialFiles[] = {pipe, fs::path("NUL")};
#else
    const fs::path pipe = folder / "pipe.mod";
    // No process opens the FIFO for writing, so an ordinary blocking open for reading would hang
    // here. Mode 0600 lets the owner read, so the refusal does not come from the permissions.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // /dev/zero never ends and /dev/null ends at once, yet both must give the same refusal, not a
    // short read.
    const fs::path specialFiles[] = {pipe, fs::path("/dev/zero"), fs::path("/dev/null")};
#endif
    for (const fs::path& model : specialFiles)
        EXPECT_THAT([&] { Convert(model, folder / "out.obj"); },
                    ThrowsMessage<EInOutError>(StrEq("File access denied")))
            << model;
#ifdef _WIN32
    ::CloseHandle(server);
#endif
}

TEST_F(FaultInjection, UnusualNamesConvert) {
    const auto image = ModelImage({TriangleSpec{}});
    const std::string names[] = {
        "with space.mod",
        "with 'apostrophes' and [brackets].mod",
        "\xC3\xBC\xC3\xA9\xE6\xA8\xA1\xE5\x9E\x8B.mod",  // non-ASCII letters in UTF-8
#ifndef _WIN32
        "with \"quotes\".mod",
        std::string(251, 'n') + ".mod",  // the longest name a folder entry takes
        "back\\slash.mod",
#endif
    };
    for (const std::string& name : names) {
        const fs::path model = folder / name;
        WriteFileBytes(model, image);
        const fs::path obj = fs::path(model).replace_extension(".obj");
        EXPECT_EQ(Convert(model, obj), 1u) << name;
        // The mtllib line must hold the bare file name without its folder, between CR LF line
        // ends.
        const std::string mtlName = fs::path(model).replace_extension(".mtl").filename().string();
        EXPECT_THAT(ReadFileText(obj), testing::HasSubstr("\r\nmtllib " + mtlName + "\r\n"))
            << name;
    }
}

#ifndef _WIN32
// Windows limits the whole path rather than each name, and words it differently.
TEST_F(FaultInjection, NamesTooLongAreRefused) {
    const fs::path model = folder / "ant.mod";
    WriteFileBytes(model, ModelImage({TriangleSpec{}}));
    // 256 letters and the extension make 260 bytes, past the 255 that the longest name above
    // reaches.
    const fs::path tooLong = folder / (std::string(256, 'n') + ".obj");
    EXPECT_THAT([&] { Convert(folder / (std::string(256, 'n') + ".mod"), folder / "out.obj"); },
                ThrowsMessage<EInOutError>(StrEq("Invalid filename")));
    EXPECT_THAT([&] { Convert(model, tooLong); },
                ThrowsMessage<EFCreateError>(
                    StrEq("Cannot create file \"" + tooLong.string() + "\". File name too long")));
    // Only ant.mod may remain: neither attempt leaves an .obj or .mtl.
    EXPECT_EQ(EntryCount(), 1u);
}
#endif
