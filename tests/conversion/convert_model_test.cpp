/*
 * Runs ConvertModel on small model files built in a temporary folder and compares the OBJ and MTL
 * text, the progress counts, the exception messages and the names left in the folder with literal
 * expectations. A fixture gives each test its own folder, paths and progress recorder, and deletes
 * the folder afterwards. For output of several megabytes a generator builds the model and the
 * expected text side by side from the same draws. Tests that drop privileges or set process limits
 * do so in callbacks handed to MessageInChild and compare the message it returns, where an empty
 * one means success. Handles, permissions and names that only one platform has are tested under
 * its own preprocessor branch.
 */
#include "convert_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include "windows_headers.h"
#else
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "child_process.h"
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <locale>

#include "errors.h"
#include "expected_text.h"
#include "file_system.h"
#include "model_image.h"
#include "recording_progress.h"
#include "reference_number_text.h"
#include "text_model.h"

namespace fs = std::filesystem;
using testing::StrEq;
using testing::ThrowsMessage;

namespace {

#ifdef _WIN32
const std::string kNoSuchFolderText =
    SystemText("The system cannot find the path specified", "Path not found");
const std::string kAccessDeniedText = SystemText("Access is denied", "Access denied");
// Windows refuses to open a folder as a file with the same error as a forbidden file, so both
// cases expect one text.
const std::string kFolderAsFileText = kAccessDeniedText;
const std::string kFileInUseText =
    SystemText("The process cannot access the file because it is being used by another process",
               "Sharing violation");
#else
// These are the system's own texts for ENOENT, EISDIR and EBUSY; the last is expected when an
// output would overwrite the model.
const std::string kNoSuchFolderText = "No such file or directory";
const std::string kFolderAsFileText = "Is a directory";
const std::string kFileInUseText = "Device or resource busy";

// Drops root's right to ignore file permissions, so that they can be tested.
void BecomeUnprivileged() {
    // Without root there is nothing to drop, and file permissions already apply to this user.
    if (::geteuid() != 0) return;
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. For root, setuid also replaces the saved user, so the step cannot be undone; that is
    // why the calls stand inside MessageInChild callbacks.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        throw std::runtime_error("cannot drop privileges");
}
#endif

// GoogleTest constructs a new fixture for each test, so no test sees another's files or counts.
// The file names are only paths here: a test writes the model itself, or leaves it out to provoke
// an error.
class ConvertModelTest : public testing::Test {
protected:
    // Declared before the three paths, because members are initialized in declaration order and
    // the paths are built from it.
    fs::path folder = FreshTempFolder("convert");
    std::string model = (folder / "ant.mod").string();
    std::string obj = (folder / "ant.obj").string();
    std::string mtl = (folder / "ant.mtl").string();
    // Every call through Convert reports to this one recorder. A run nested inside another needs a
    // recorder of its own.
    RecordingProgress progress;

    // Runs after a failed assertion as well. Deleting needs write access to the folder, so a test
    // that takes it away has to give it back first.
    void TearDown() override { fs::remove_all(folder); }

    // The default bounds take in a default TriangleSpec, whose range value lies from 0 to below 1:
    // it converts here and is rejected when lower is 1.
    std::uint32_t Convert(float lower = 0, float upper = 100) {
        return ConvertModel(model, obj, mtl, lower, upper, progress);
    }
    // Tests compare the whole list, in name order, so a leftover temporary file fails them just as
    // an absent output does.
    std::vector<std::string> FolderEntries() const { return FolderNames(folder); }
};

// Only the fields set here differ from a default TriangleSpec, so vertices 1 and 2 keep the
// default corners. The numbers exercise the text format: 12345.6 keeps four significant digits and
// becomes 1.235E4, -1234.5 becomes -1235.000000, and 0.0078125 is cut to six decimals as 0.007813.
// V is written as 1 - V, so 0.75 gives 0.250000.
TriangleSpec SecondTriangle() {
    TriangleSpec spec;
    spec.xyz[0][0] = 1.5f;
    spec.xyz[0][1] = -2.25f;
    spec.xyz[0][2] = 12345.6f;
    spec.uv[0][0] = 0.25f;
    spec.uv[0][1] = 0.75f;
    spec.diffuse[0] = 1.0f;
    spec.diffuse[1] = 0.5f;
    spec.ambient[2] = 0.0078125f;
    spec.specular[1] = -1234.5f;
    spec.texName = "BODY.BMP";
    spec.rangeValue = 50;
    return spec;
}

// A model large enough for its text to cross many megabyte buffers, and the
// OBJ and MTL text it must give, built line by line from literal number texts.
struct LargeModel {
    std::vector<unsigned char> image;
    std::string obj, mtl;
    // Triangles accepted so far while the model is built, which is also the number of the next
    // material; at the end, the result ConvertModel must return.
    std::uint32_t converted = 0;
};

// Fills each triangle from a generator with a fixed seed and appends the expected text in the same
// step, so a failure repeats exactly on the next run. Vertex lines and materials grow triangle by
// triangle; the faces are added at the end, since the OBJ holds all vertices before the first
// face.
LargeModel MakeLargeModel(std::size_t triangleCount) {
    // Keeps a value's exact bits next to its text, so that NaN and infinity can be listed like
    // ordinary numbers.
    struct Number {
        std::uint32_t bits;
        std::string text;
    };
    // Texts of different lengths, so that buffers end at every place in a line.
    std::vector<Number> numbers = {
        {0x00000000, "0.000000"}, {0x3f800000, "1.000000"},  {0xc2f6e9d5, "-123.500000"},
        {0x4640e666, "1.235E4"},  {0x3c000000, "0.007813"},  {0xc49a5000, "-1235.000000"},
        {0x7f7fffff, "3.403E38"}, {0xb3d6bf95, "0.000000"},  {0x7fc00000, "NAN"},
        {0xff800000, "-INF"},     {0x42280000, "42.000000"},
    };
    // V, with the text of 1 - V.
    std::vector<Number> vs = {
        {0x3e800000, "0.750000"},  // 0.25
        {0x3f800000, "0.000000"},  // 1
        {0xc0e00000, "8.000000"},  // -7
        {0x7f800000, "-INF"},      // +inf
        {0x3c000000, "0.992200"},  // 0.0078125: 0.9921875
    };
    // And a texture's grid, enough values for the remembered texts to collide.
    for (int step = 1; step < 256; ++step) {
        // Multiples of 1/256 are exact in a float, and so is one minus them: step 64 gives 0.25
        // and 0.75. No rounding of 1 - V can therefore blur the expected text.
        const float value = static_cast<float>(step) / 256,
                    oneMinus = static_cast<float>(256 - step) / 256;
        // The text comes from the reference formatter, not from the converter under test. With
        // these 255 steps the table has 266 entries.
        numbers.push_back({Bits(value), reference::ReferenceText(Bits(value))});
        // The bits are those of V but the text is that of 1 - V, because the converter flips V
        // before writing it.
        vs.push_back({Bits(value), reference::ReferenceText(Bits(oneMinus))});
    }
    // Covers a replaced extension, an empty name, a name of 16 characters without a dot, and a
    // name with two dots, of which only the last starts the extension.
    const struct {
        const char *texName, *line;
    } textures[] = {
        {"tank.bmp", "map_Kd ./textures/tank.tga"},
        {"", "map_Kd ./textures/.tga"},
        {"0123456789abcdef", "map_Kd ./textures/0123456789abcdef.tga"},
        {"A.B.BMP", "map_Kd ./textures/A.B.tga"},
    };

    // The header names ant.mtl, so the model must be converted to the fixture's own MTL path for
    // the texts to match.
    LargeModel large;
    large.obj =
        "# .obj file created by velmora by Quillex\r\nmtllib ant.mtl\r\ns off\r\no colobot_obj\r\n";
    large.mtl = "# .mtl file created by velmora by Quillex\r\n";
    std::vector<TriangleSpec> specs(triangleCount);
    std::uint32_t pick = 12345;
    // A linear congruential generator modulo 2^32, whose state lives on in pick between calls. The
    // result is taken from the upper 16 bits because the low bits of such a generator repeat after
    // short periods. The first draw from the 266 numbers yields 54236, and 54236 % 266 = 238.
    const auto next = [&pick](std::size_t count) {
        pick = pick * 1103515245u + 12345u;
        return (pick >> 16) % count;
    };
    // Sets the field and returns the text expected for it, so the two cannot drift apart. The
    // table may hold quiet NaNs but no signalling ones, which would make the conversion fail.
    const auto numberText = [&](float& value) {
        const Number& number = numbers[next(numbers.size())];
        value = FloatFromBits(number.bits);
        return number.text;
    };
    // Taking the array by reference keeps its length of three in the type, matching the loop
    // below.
    const auto colorLine = [&](const char* keyword, float(&color)[3]) {
        std::string line = keyword;
        for (int c = 0; c < 3; ++c) {
            if (c > 0) line += ' ';
            line += numberText(color[c]);
        }
        return line + "\r\n";
    };
    for (std::size_t t = 0; t < triangleCount; ++t) {
        TriangleSpec& spec = specs[t];
        // Rejects triangles 3, 10, 17 and so on, whose 101 lies above the upper bound of 100. The
        // others sit exactly on the bound, which is inclusive. Of 60000 triangles 8571 are
        // rejected and 51429 remain.
        spec.rangeValue = t % 7 == 3 ? 101.0f : 100.0f;  // every seventh is rejected
        std::string vertexLines;
        for (int v = 0; v < 3; ++v) {
            // The compiler may evaluate the three calls in a different order, which does no harm:
            // each call fills its own coordinate and returns that coordinate's text.
            vertexLines += std::string("v ") + numberText(spec.xyz[v][0]) + " " +
                           numberText(spec.xyz[v][1]) + " " + numberText(spec.xyz[v][2]) + "\r\n";
            // V is drawn from its own table, because the text must be that of 1 - V and not of V
            // itself.
            const Number& vt = vs[next(vs.size())];
            spec.uv[v][1] = FloatFromBits(vt.bits);
            vertexLines += std::string("vt ") + numberText(spec.uv[v][0]) + " " + vt.text + "\r\n";
        }
        // Uses the count of accepted triangles, not t: with triangle 3 rejected, triangle 4
        // becomes m3, and the material numbers have no gaps.
        std::string material = std::string("newmtl m") + std::to_string(large.converted) + "\r\n";
        material += colorLine("Ka ", spec.ambient);
        material += colorLine("Kd ", spec.diffuse);
        material += colorLine("Ks ", spec.specular);
        const auto& texture = textures[next(std::size(textures))];
        spec.texName = texture.texName;
        material += std::string(texture.line) + "\r\n";
        // The rejected triangle has been filled with values and a texture all the same, so any
        // line of it that reached the output would show up as a difference.
        if (spec.rangeValue > 100) continue;
        large.obj += vertexLines;
        large.mtl += material;
        ++large.converted;
    }
    // Each accepted triangle owns three vertices, numbered from 1 in writing order: d = 0 uses 1,
    // 2 and 3, and d = 1 uses 4, 5 and 6.
    for (std::uint64_t d = 0; d < large.converted; ++d) {
        // Position and texture coordinate share an index because a vt line is written for every v
        // line.
        const auto pair = [](std::uint64_t index) {
            return std::to_string(index) + "/" + std::to_string(index);
        };
        large.obj += std::string("usemtl m") + std::to_string(d) + "\r\nf " + pair(3 * d + 1) +
                     " " + pair(3 * d + 2) + " " + pair(3 * d + 3) + "\r\n";
    }
    // The image holds the rejected triangles too, so its record count exceeds converted.
    large.image = ModelImage(specs);
    return large;
}

// "" when the texts are equal, else where they first differ: whole texts of
// megabytes are no use in a failure message.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
    if (actual == expected) return "";
    // The form of mismatch with both ends stops at the shorter text. When one text is the
    // beginning of the other, the position found is the shorter length.
    const auto [a, e] =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const auto at = static_cast<std::size_t>(a - actual.begin());
    // Shows up to 40 bytes before the difference. The start is never beyond the end of either
    // text, so substr cannot throw even when one of them ends right there.
    const std::size_t from = at < 40 ? 0 : at - 40;
    return std::string("sizes ") + std::to_string(actual.size()) + " and " +
           std::to_string(expected.size()) + ", first difference at byte " + std::to_string(at) +
           ": \"" + actual.substr(from, 80) + "\" against \"" + expected.substr(from, 80) + "\"";
}
}  // namespace

// The reference case for both formats: one default triangle and one with distinctive numbers,
// compared as whole files.
TEST_F(ConvertModelTest, WritesObjAndMtlBytes) {
    WriteFileBytes(model, ModelImage({TriangleSpec{}, SecondTriangle()}));
    EXPECT_EQ(Convert(), 2u);
    // Vertices are not shared between triangles: the second triangle writes its two default
    // corners again as vertices 5 and 6 instead of pointing back to 2 and 3.
    EXPECT_EQ(ReadFileText(obj), Lines({
                                     "# .obj file created by velmora by Quillex",
                                     "mtllib ant.mtl",
                                     "s off",
                                     "o colobot_obj",
                                     "v 0.000000 0.000000 0.000000",
                                     "vt 0.000000 1.000000",
                                     "v 1.000000 0.000000 0.000000",
                                     "vt 1.000000 1.000000",
                                     "v 0.000000 1.000000 0.000000",
                                     "vt 0.000000 0.000000",
                                     "v 1.500000 -2.250000 1.235E4",
                                     "vt 0.250000 0.250000",
                                     "v 1.000000 0.000000 0.000000",
                                     "vt 1.000000 1.000000",
                                     "v 0.000000 1.000000 0.000000",
                                     "vt 0.000000 0.000000",
                                     "usemtl m0",
                                     "f 1/1 2/2 3/3",
                                     "usemtl m1",
                                     "f 4/4 5/5 6/6",
                                 }));
    EXPECT_EQ(ReadFileText(mtl), Lines({
                                     "# .mtl file created by velmora by Quillex",
                                     "newmtl m0",
                                     "Ka 0.200000 0.200000 0.200000",
                                     "Kd 0.800000 0.800000 0.800000",
                                     "Ks 0.000000 0.000000 0.000000",
                                     "map_Kd ./textures/tex.tga",
                                     "newmtl m1",
                                     "Ka 0.200000 0.200000 0.007813",
                                     "Kd 1.000000 0.500000 0.800000",
                                     "Ks 0.000000 -1235.000000 0.000000",
                                     "map_Kd ./textures/BODY.tga",
                                 }));
    // The maximum is two per record in the model, and each converted triangle makes two steps, so
    // two triangles reach 4 of 4.
    EXPECT_EQ(progress.maximum, 4);
    EXPECT_EQ(progress.steps, 4);
    EXPECT_EQ(progress.messageChances, 4);
    // Beside the model only the two outputs may remain, with no temporary file.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"ant.mod", "ant.mtl", "ant.obj"}));
}

TEST_F(ConvertModelTest, RangeIsInclusiveAndNumbersOnlyConvertedTriangles) {
    std::vector<TriangleSpec> records(4);
    // With bounds of 10 and 20 the two middle records sit exactly on the limits and are kept,
    // while -1 and 20.5 fall just outside on either side.
    const float ranges[] = {-1, 10, 20, 20.5f};
    for (int i = 0; i < 4; ++i) {
        records[std::size_t(i)].rangeValue = ranges[i];
        // The texture name carries the record's index, so the MTL shows which records became m0
        // and m1: t1 and t2.
        records[std::size_t(i)].texName = "t" + std::to_string(i);
    }
    WriteFileBytes(model, ModelImage(records));
    EXPECT_EQ(Convert(10, 20), 2u);
    const std::string mtlText = ReadFileText(mtl);
    EXPECT_THAT(mtlText, testing::HasSubstr("newmtl m0\r\nKa 0.200000 0.200000 0.200000\r\n"));
    EXPECT_THAT(mtlText, testing::HasSubstr("./textures/t1.tga\r\nnewmtl m1\r\n"));
    EXPECT_THAT(mtlText, testing::EndsWith("./textures/t2.tga\r\n"));
    // One header line and five lines for each of the two materials make 11; a third material would
    // make 16.
    EXPECT_EQ(std::count(mtlText.begin(), mtlText.end(), '\n'), 11);
    EXPECT_THAT(ReadFileText(obj), testing::EndsWith("usemtl m1\r\nf 4/4 5/5 6/6\r\n"));
    // The maximum is set from all four records before it is known which of them are in range,
    // hence 8.
    EXPECT_EQ(progress.maximum, 8);
    EXPECT_EQ(progress.steps, 4);  // short of the maximum when some are rejected
}

// When no triangle is accepted, the result is 0 and neither output is created, not even with just
// its header.
TEST_F(ConvertModelTest, NothingConvertedWritesNothing) {
    // The maximum follows the count in the header, not the number converted: 0, 1 and 2 records
    // give 0, 2 and 4. Bounds in the wrong order are no error; they simply match nothing.
    const struct {
        std::vector<unsigned char> image;
        float lower, upper;
        std::int32_t maximum;
    } cases[] = {
        {ModelImage(0, {TriangleSpec{}}), 0, 100, 0},  // count 0: the record after it is never read
        {ModelImage({TriangleSpec{}, TriangleSpec{}}), 1, 100, 4},
        {ModelImage({TriangleSpec{}}), 1, -1, 2},  // lower above upper
    };
    for (const auto& c : cases) {
        WriteFileBytes(model, c.image);
        EXPECT_EQ(Convert(c.lower, c.upper), 0u);
        EXPECT_EQ(progress.maximum, c.maximum);
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ant.mod"});
    }
}

TEST_F(ConvertModelTest, BytesAfterTheLastRecordAreIgnored) {
    auto image = ModelImage({TriangleSpec{}});
    // The count in the header decides how much is read, so 100 more bytes neither fail the run nor
    // become another triangle.
    image.resize(image.size() + 100, 0x7F);
    WriteFileBytes(model, image);
    EXPECT_EQ(Convert(), 1u);
}

TEST_F(ConvertModelTest, TextureNamesGetTgaExtensionTheWindowsWay) {
    // The extension starts at the last dot after the last backslash. In dir.x\name the dot belongs
    // to the folder, so .tga is appended; a forward slash does not separate here, so in dir.x/name
    // everything from the dot on is replaced, leaving dir.tga.
    const struct {
        const char *texName, *line;
    } cases[] = {
        {"", "map_Kd ./textures/.tga"},
        {"plain", "map_Kd ./textures/plain.tga"},
        {"A.B.BMP", "map_Kd ./textures/A.B.tga"},
        {"dir.x\\name", "map_Kd ./textures/dir.x\\name.tga"},
        {"dir.x/name", "map_Kd ./textures/dir.tga"},  // same bytes on every host
        {"0123456789abcdef", "map_Kd ./textures/0123456789abcdef.tga"},
    };
    for (const auto& c : cases) {
        TriangleSpec spec;
        spec.texName = c.texName;
        WriteFileBytes(model, ModelImage({spec}));
        Convert();
        // The texture line is the last one of a material, and the model has a single triangle, so
        // the end of the file is enough to check.
        EXPECT_THAT(ReadFileText(mtl), testing::EndsWith(std::string(c.line) + "\r\n"))
            << c.texName;
    }
}

// V passes through 1 - V before it is formatted, so these cases test the subtraction and the
// number format together.
TEST_F(ConvertModelTest, SpecialValuesInTextureCoordinates) {
    // A tiny negative result prints as 0.000000 without a minus sign. In the last case 1 - 2^-24
    // is the largest single below 1, and six decimals round it up to 1.000000.
    const struct {
        std::uint32_t vBits;
        const char* line;
    } cases[] = {
        {0x7f800000, "vt 0.000000 -INF"},      // V = +inf
        {0x7fc00000, "vt 0.000000 NAN"},       // quiet NaN
        {0x3f800001, "vt 0.000000 0.000000"},  // 1 - (1 + 2^-23) = -2^-23
        {0x33800000, "vt 0.000000 1.000000"},  // 1 - 2^-24 rounds to a single below 1
    };
    for (const auto& c : cases) {
        TriangleSpec spec;
        spec.uv[0][1] = FloatFromBits(c.vBits);
        WriteFileBytes(model, ModelImage({spec}));
        Convert();
        EXPECT_THAT(ReadFileText(obj), testing::HasSubstr("\r\n" + std::string(c.line) + "\r\n"))
            << c.line;
    }
}

// A quiet NaN fails only where it is compared, as the range value; as a coordinate it is printed
// as NAN. A signalling NaN fails in any of the number fields tried here.
TEST_F(ConvertModelTest, NotANumberFailsAsInvalidOperation) {
    // An exponent of all ones with a nonzero fraction is a NaN. The top fraction bit is clear
    // here, which marks it as signalling; 0x7fc00000 has that bit set and is quiet.
    const std::uint32_t signalling = 0x7fa00000;
    std::vector<std::function<void(TriangleSpec&)>> spoilers = {
        [](TriangleSpec& s) { s.rangeValue = FloatFromBits(0x7fc00000); },
        [&](TriangleSpec& s) { s.xyz[1][2] = FloatFromBits(signalling); },
        [&](TriangleSpec& s) { s.uv[2][1] = FloatFromBits(signalling); },
        [&](TriangleSpec& s) { s.specular[2] = FloatFromBits(signalling); },
    };
    for (const auto& spoil : spoilers) {
        TriangleSpec spec;
        spoil(spec);
        // The spoiled triangle comes second, so the failure strikes after a good triangle has been
        // converted, and still no file may appear.
        WriteFileBytes(model, ModelImage({TriangleSpec{}, spec}));
        EXPECT_THAT([&] { Convert(); },
                    ThrowsMessage<EInvalidOp>(StrEq("Invalid floating point operation")));
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ant.mod"});
    }
}

TEST_F(ConvertModelTest, ModelThatCannotBeReadFailsWithItsCode) {
    const auto image = ModelImage({TriangleSpec{}, TriangleSpec{}});
    // Copies the first size bytes, so size must not exceed the length of the image.
    const auto truncated = [&](std::size_t size) {
        return std::vector<unsigned char>(image.begin(), image.begin() + long(size));
    };
    // The first four models end before the data their header promises. The last two are refused
    // for their count alone: twice 0x40000000 is 0x80000000, one more than a signed 32-bit number
    // can hold, and twice 0xC0000000 gives the same value in 32 bits. The model with no records at
    // all shows that this check comes before the records are read.
    const struct {
        std::vector<unsigned char> bytes;
        const char* message;
    } cases[] = {
        {{}, "Read beyond end of file"},
        {truncated(kHeaderSize - 1), "Read beyond end of file"},
        {truncated(kHeaderSize + kTriangleSize + 231), "Read beyond end of file"},
        {ModelImage(3, {TriangleSpec{}, TriangleSpec{}}), "Read beyond end of file"},
        {ModelImage(0xC0000000u, {TriangleSpec{}}), "TProgressBar property out of range"},
        {ModelImage(0x40000000u, {}), "TProgressBar property out of range"},
    };
    for (const auto& c : cases) {
        WriteFileBytes(model, c.bytes);
        // Matches classes derived from std::runtime_error too, so one table can hold both kinds of
        // error.
        EXPECT_THAT([&] { Convert(); }, ThrowsMessage<std::runtime_error>(StrEq(c.message)));
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ant.mod"});
    }
}

TEST_F(ConvertModelTest, MissingOrUnusableModelFailsWithItsMessage) {
    // A folder whose name looks like a model, to be opened as if it were a file.
    fs::create_directory(folder / "sub.mod");
    // A file that does not exist and a folder that does not exist give different messages. The
    // name of 300 characters is longer than the 255 that common POSIX file systems allow.
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {(folder / "missing.mod").string(), "File not found"},
        {(folder / "no-folder" / "ant.mod").string(), "Invalid filename"},
        {(folder / "sub.mod").string(), "File access denied"},
#ifndef _WIN32
        {(folder / std::string(300, 'n')).string(), "Invalid filename"},
#endif
    };
    for (const auto& c : cases)
        EXPECT_THAT([&] { ConvertModel(c.path, obj, mtl, 0, 100, progress); },
                    ThrowsMessage<EInOutError>(StrEq(c.message)))
            << c.path;
}

TEST_F(ConvertModelTest, OutputIgnoresTheProgramLocale) {
    // Makes every stream that uses the global locale write 1,5 in place of 1.5.
    struct CommaDecimals : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes ownership of the facet and deletes it with its last copy, so there is no
    // delete here. The former locale is kept because the global one belongs to the whole process.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    WriteFileBytes(model, ModelImage({SecondTriangle()}));
    Convert();
    // Put back before the check, so that neither the failure text nor later tests run with decimal
    // commas.
    std::locale::global(previous);
    EXPECT_THAT(ReadFileText(obj), testing::HasSubstr("\r\nv 1.500000 -2.250000 1.235E4\r\n"));
}

// The converter has to recognise the model as a file, not by comparing names: each target is
// another spelling of the path, or a link, that leads to the same file.
TEST_F(ConvertModelTest, OutputNeverReplacesTheModel) {
    const auto image = ModelImage({TriangleSpec{}});
    WriteFileBytes(model, image);
    std::vector<std::string> names = {model, (folder / "." / "ant.mod").string()};
#ifdef _WIN32
    // Windows ignores case in names and accepts both kinds of slash, so these also name the model.
    names.push_back((folder / "ANT.MOD").string());
    names.push_back((folder / "ant.mod").generic_string());
#else
    // A name with nothing in common with the model's, yet opening it for writing would overwrite
    // the model.
    fs::create_symlink(model, folder / "link.obj");
    names.push_back((folder / "link.obj").string());
#endif
    for (const std::string& target : names) {
        EXPECT_THAT([&] { ConvertModel(model, target, mtl, 0, 100, progress); },
                    ThrowsMessage<EFCreateError>(
                        StrEq("Cannot create file \"" + target + "\". " + kFileInUseText)));
        // The same target once more as the MTL, since each output has to be checked against the
        // model.
        EXPECT_THAT([&] { ConvertModel(model, obj, target, 0, 100, progress); },
                    ThrowsMessage<EFCreateError>(
                        StrEq("Cannot create file \"" + target + "\". " + kFileInUseText)));
    }
    // An error message alone would not show that the model survived, so its bytes are compared as
    // well.
    EXPECT_EQ(ReadFileText(model), std::string(image.begin(), image.end()));
}

TEST_F(ConvertModelTest, ObjAndMtlOnTheSameFileFailBeforeReading) {
    WriteFileBytes(model, ModelImage({TriangleSpec{}}));
    const std::string both = (folder / "ant.mtl").string();
    // The model does not exist. If it were opened first, the message would be "File not found".
    EXPECT_THAT(
        [&] { ConvertModel((folder / "missing.mod").string(), both, both, 0, 100, progress); },
        ThrowsMessage<EFCreateError>(
            StrEq("Cannot create file \"" + both +
                  "\". The OBJ file and the MTL file would be the same file")));
    // Still the recorder's starting value: the run ended before a maximum was set.
    EXPECT_EQ(progress.maximum, -1);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ant.mod"});
}

TEST_F(ConvertModelTest, SavingReplacesExistingFiles) {
    WriteFileBytes(model, ModelImage({TriangleSpec{}}));
    // Much longer than the new text, so a save that wrote over the old bytes without shortening
    // the file would leave x's at the end. The check on the last line below catches that.
    WriteFileBytes(obj, std::vector<unsigned char>(100000, 'x'));
    WriteFileBytes(mtl, {'o', 'l', 'd'});
    Convert();
    EXPECT_THAT(ReadFileText(obj),
                testing::StartsWith("# .obj file created by velmora by Quillex\r\n"));
    EXPECT_THAT(ReadFileText(obj), testing::EndsWith("f 1/1 2/2 3/3\r\n"));
    EXPECT_THAT(ReadFileText(mtl),
                testing::StartsWith("# .mtl file created by velmora by Quillex\r\n"));
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"ant.mod", "ant.mtl", "ant.obj"}));
}

TEST_F(ConvertModelTest, OutputThatCannotBeCreatedIsACreateError) {
    WriteFileBytes(model, ModelImage({TriangleSpec{}}));
    const std::string missingObj = (folder / "no-folder" / "ant.obj").string();
    EXPECT_THAT([&] { ConvertModel(model, missingObj, mtl, 0, 100, progress); },
                ThrowsMessage<EFCreateError>(
                    StrEq("Cannot create file \"" + missingObj + "\". " + kNoSuchFolderText)));

    // The OBJ is saved first and stays when the MTL then fails.
    const std::string missingMtl = (folder / "no-folder" / "ant.mtl").string();
    // The error names the MTL although the OBJ succeeded; the two files are not saved as one unit,
    // and a caller may find a new OBJ without its MTL.
    EXPECT_THAT([&] { ConvertModel(model, obj, missingMtl, 0, 100, progress); },
                ThrowsMessage<EFCreateError>(
                    StrEq("Cannot create file \"" + missingMtl + "\". " + kNoSuchFolderText)));
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"ant.mod", "ant.obj"}));

    // Here the name exists but belongs to a folder, which must not be replaced by a file.
    fs::create_directory(folder / "taken.obj");
    const std::string folderObj = (folder / "taken.obj").string();
    EXPECT_THAT([&] { ConvertModel(model, folderObj, mtl, 0, 100, progress); },
                ThrowsMessage<EFCreateError>(
                    StrEq("Cannot create file \"" + folderObj + "\". " + kFolderAsFileText)));
}

TEST_F(ConvertModelTest, OffersMessagesWhileSavingAndAFailureThereSavesNothing) {
    // Faces alone fill more than a megabyte.
    WriteFileBytes(model, ModelImage(std::vector<TriangleSpec>(30000)));
    std::vector<int> stepsWhenOffered;
    // Notes how many steps were done at each offer, which tells later which phase of the run the
    // offer came from.
    progress.onSaving = [&] { stepsWhenOffered.push_back(progress.steps); };
    EXPECT_EQ(Convert(), 30000u);
    // Before each megabyte piece: of the MTL while converting, of faces, and
    // the last pieces of the OBJ and the MTL after the last step.
    using testing::AllOf, testing::Contains, testing::Gt, testing::Lt;
    // The run makes 60000 steps for 30000 triangles: the first 30000 while converting, the rest
    // while writing faces. An offer strictly between 0 and 30000 therefore falls in the first
    // phase, and the next check looks at the second.
    EXPECT_THAT(stepsWhenOffered, Contains(AllOf(Gt(0), Lt(30000))));
    EXPECT_THAT(stepsWhenOffered, Contains(AllOf(Gt(30000), Lt(60000))));
    // Has to stop the test on failure, because the next line indexes the second element from the
    // end.
    ASSERT_GE(stepsWhenOffered.size(), 2u);
    EXPECT_EQ(stepsWhenOffered[stepsWhenOffered.size() - 2], 60000);
    EXPECT_EQ(stepsWhenOffered.back(), 60000);
    EXPECT_EQ(progress.messageChances, 60000);

    // The first run's outputs are removed so that the final check can tell whether the failing run
    // left anything.
    fs::remove(obj);
    fs::remove(mtl);
    int offers = 0;
    progress.onSaving = [&] {
        // Two offers pass before the third throws, so the exception arrives in the middle of the
        // output. It must reach the caller unchanged, and neither file may be left.
        if (++offers == 3) throw EWriteError();
    };
    EXPECT_THAT([&] { Convert(); }, ThrowsMessage<EWriteError>(StrEq("Stream write error")));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ant.mod"});
}

// A progress callback may start another conversion, as a window does when it handles messages. The
// two runs must not share buffers, counters or material numbers.
TEST_F(ConvertModelTest, SecondRunInsideProgressDoesNotDisturbTheFirst) {
    WriteFileBytes(model, ModelImage({TriangleSpec{}, SecondTriangle()}));
    const std::string otherModel = (folder / "other.mod").string();
    TriangleSpec other;
    other.texName = "other";
    WriteFileBytes(otherModel, ModelImage({other}));
    bool nested = false;
    progress.onMessages = [&] {
        // The callback is called at many steps. The flag is set before the inner run starts, so
        // exactly one is made.
        if (nested) return;
        nested = true;
        // A recorder of its own keeps the inner run's steps out of the outer counts and does not
        // call this callback again.
        RecordingProgress inner;
        EXPECT_EQ(ConvertModel(otherModel, (folder / "other.obj").string(),
                               (folder / "other.mtl").string(), 0, 100, inner),
                  1u);
    };
    EXPECT_EQ(Convert(), 2u);
    // Had the inner run disturbed the outer one, the last material and its vertex numbers would be
    // the first to differ.
    EXPECT_THAT(ReadFileText(obj), testing::EndsWith("usemtl m1\r\nf 4/4 5/5 6/6\r\n"));
    EXPECT_THAT(ReadFileText(mtl), testing::EndsWith("map_Kd ./textures/BODY.tga\r\n"));
    EXPECT_THAT(ReadFileText(folder / "other.mtl"),
                testing::EndsWith("map_Kd ./textures/other.tga\r\n"));
}

TEST_F(ConvertModelTest, WholeOutputAcrossManyBuffersIsTheTextLineByLine) {
    // About 8 MB of vertex lines in batches of the vertex thread, 3 MB of
    // faces and 7 MB of materials, each crossing megabyte buffers.
    const LargeModel large = MakeLargeModel(60000);
    WriteFileBytes(model, large.image);
    EXPECT_EQ(Convert(), large.converted);
    // Comparing with an empty string lets a failure print a short window around the first
    // difference instead of megabytes.
    EXPECT_EQ(FirstDifference(ReadFileText(obj), large.obj), "");
    EXPECT_EQ(FirstDifference(ReadFileText(mtl), large.mtl), "");
    EXPECT_EQ(progress.maximum, 120000);
    // Rejected triangles make no steps: 51429 converted ones give 102858 of the 120000.
    EXPECT_EQ(progress.steps, 2 * std::int64_t{large.converted});
}

TEST_F(ConvertModelTest,
       ControlCharacterInAFileNameIsRefusedAfterTheModelAndBeforeAnythingIsWritten) {
    WriteFileBytes(model, ModelImage({TriangleSpec{}}));
    const std::string stem = (folder / "a").string();
    // When both names are bad, the OBJ's is the one reported. The character 0x7f counts as a
    // control character like those below the space. In the last case only the MTL's name is bad,
    // and the OBJ must not be written either.
    const struct {
        std::string obj, mtl, refused;
    } cases[] = {
        {stem + "\n.obj", stem + "\n.mtl", stem + "\n.obj"},
        {stem + "\r.obj", stem + "\r.mtl", stem + "\r.obj"},
        {stem + ".o\x7f", stem + ".mtl", stem + ".o\x7f"},
        {obj, stem + "\t.mtl", stem + "\t.mtl"},  // the MTL's name alone, which the OBJ would hold
    };
    // Passed explicitly because the options come after it in the parameter list, and the check
    // must hold with and without lossless.
    ExtensionTextureNaming naming;
    for (const bool lossless : {false, true}) {
        SCOPED_TRACE(lossless ? "lossless" : "default");
        for (const auto& c : cases) {
            EXPECT_THAT(
                [&] {
                    ConvertModel(model, c.obj, c.mtl, 0, 100, progress, naming,
                                 {.lossless = lossless});
                },
                ThrowsMessage<EFCreateError>(
                    StrEq("Cannot create file \"" + c.refused +
                          "\". The file name contains a control character")));
            EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ant.mod"});
        }
    }
#ifndef _WIN32
    // Only the file names go into the text: a folder's name may hold anything.
    fs::create_directory(folder / "line\nbreak");
    EXPECT_EQ(ConvertModel(model, (folder / "line\nbreak" / "b.obj").string(),
                           (folder / "line\nbreak" / "b.mtl").string(), 0, 100, progress),
              1u);
    EXPECT_THAT(ReadFileText(folder / "line\nbreak" / "b.obj"),
                testing::HasSubstr("\r\nmtllib b.mtl\r\n"));
#endif
}

TEST_F(ConvertModelTest, ModelErrorsComeBeforeOutputErrors) {
    auto image = ModelImage({TriangleSpec{}, TriangleSpec{}});
    // One byte short, so the error appears only at the very end of the last record. It must still
    // win over output names that were bad from the start.
    image.pop_back();
    WriteFileBytes(model, image);
    const std::string missingObj = (folder / "no-folder" / "ant.obj").string();
    EXPECT_THAT([&] { ConvertModel(model, missingObj, mtl, 0, 100, progress); },
                ThrowsMessage<EInOutError>(StrEq("Read beyond end of file")));
    const std::string refusedMtl = (folder / "ant\n.mtl").string();
    // The same order for a name that is refused for its characters rather than by the system.
    EXPECT_THAT([&] { ConvertModel(model, obj, refusedMtl, 0, 100, progress); },
                ThrowsMessage<EInOutError>(StrEq("Read beyond end of file")));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ant.mod"});
}

#ifndef _WIN32

// File permissions, process limits and links, as POSIX systems have them.

TEST_F(ConvertModelTest, NoFileHandleLeftIsTooManyOpenFiles) {
    EXPECT_EQ(MessageInChild([&] {
                  // The sanitizers look at a type through a pipe when they first
                  // meet it: a failed run meets them while files can be opened.
                  try {
                      // The model has not been written yet, so this run fails as intended and is
                      // only a warm-up.
                      Convert();
                  } catch (const std::exception& error) {
                      static_cast<void>(error.what());
                  }
                  // Written before the limit is set, since creating a file needs a descriptor too.
                  WriteFileBytes(model, ModelImage({TriangleSpec{}}));
                  // The limit is one more than the highest descriptor allowed, so 0, 1 and 2 stay
                  // usable and the next open fails with EMFILE. Descriptors that are already open
                  // are not affected.
                  const rlimit limit{3, 3};  // standard input, output and error only
                  ::setrlimit(RLIMIT_NOFILE, &limit);
                  Convert();
              }),
              "Too many open files");
}

TEST_F(ConvertModelTest, ReadOnlyModelConverts) {
    WriteFileBytes(model, ModelImage({TriangleSpec{}}));
    // Readable by others as well, because the child may run as a user who does not own the file.
    // Opening the model must not ask for write access.
    fs::permissions(model, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The unprivileged user has to create the outputs here; only the model's permissions are being
    // tested.
    fs::permissions(folder, fs::perms::all);
    EXPECT_EQ(MessageInChild([&] {
                  BecomeUnprivileged();
                  Convert();
              }),
              "");
    EXPECT_TRUE(fs::exists(obj));
}

TEST_F(ConvertModelTest, UnreadableModelIsAccessDenied) {
    WriteFileBytes(model, ModelImage({TriangleSpec{}}));
    // Root could read the file even without any permission bits, which is why the child gives up
    // root first.
    fs::permissions(model, fs::perms::none);
    EXPECT_EQ(MessageInChild([&] {
                  BecomeUnprivileged();
                  Convert();
              }),
              "File access denied");
}

TEST_F(ConvertModelTest, SavingFollowsLinks) {
    WriteFileBytes(model, ModelImage({TriangleSpec{}}));
    WriteFileBytes(obj, std::vector<unsigned char>(100000, 'x'));
    fs::create_directory(folder / "real");
    const std::string realMtl = (folder / "real" / "ant.mtl").string();
    WriteFileBytes(realMtl, {'o', 'l', 'd'});
    // The MTL path is a link to an older file in a subfolder, while the OBJ is a plain file, so
    // one run covers both ways of saving.
    fs::create_symlink(realMtl, mtl);
    Convert();
    EXPECT_THAT(ReadFileText(obj),
                testing::StartsWith("# .obj file created by velmora by Quillex\r\n"));
    EXPECT_THAT(ReadFileText(obj), testing::EndsWith("f 1/1 2/2 3/3\r\n"));
    // Renaming a finished file over the path would have replaced the link itself. The link must
    // remain and the file it points to must change.
    EXPECT_TRUE(fs::is_symlink(mtl));
    EXPECT_THAT(ReadFileText(realMtl),
                testing::StartsWith("# .mtl file created by velmora by Quillex\r\n"));
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"ant.mod", "ant.mtl", "ant.obj", "real"}));
}

TEST_F(ConvertModelTest, ReadOnlyTargetOrFolderIsNotReplaced) {
    WriteFileBytes(model, ModelImage({TriangleSpec{}}));
    // The child needs to read the model as another user, so that the only obstacle is the output.
    fs::permissions(model, fs::perms::owner_read | fs::perms::others_read);
    WriteFileBytes(obj, {'k', 'e', 'e', 'p'});
    fs::permissions(obj, fs::perms::owner_read | fs::perms::others_read);
    fs::permissions(folder, fs::perms::all);  // the folder would let the file be replaced
    // The folder would permit deleting and renaming, so a save by replacement could get around the
    // file's own permissions. The converter must respect them and report the refusal.
    EXPECT_EQ(MessageInChild([&] {
                  BecomeUnprivileged();
                  Convert();
              }),
              "Cannot create file \"" + obj + "\". Permission denied");
    EXPECT_EQ(ReadFileText(obj), "keep");

    // The second half turns the obstacle round: no old OBJ, and a folder in which nothing can be
    // created.
    fs::permissions(obj, fs::perms::owner_all);
    fs::remove(obj);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    EXPECT_EQ(MessageInChild([&] {
                  BecomeUnprivileged();
                  Convert();
              }),
              "Cannot create file \"" + obj + "\". Permission denied");
    // Without write access to the folder, neither later checks nor TearDown could change anything
    // in it.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ant.mod"});
}

TEST_F(ConvertModelTest, NoSecondThreadMeansTheWorkIsDoneOnTheCallersThread) {
    fs::permissions(folder, fs::perms::all);
    // Returns the message of one conversion that cannot start a thread, empty on success. The
    // source varies; the outputs are the fixture's paths.
    const auto convertWithoutThreads = [&](const std::string& source) {
        return MessageInChild([&] {
            BecomeUnprivileged();
            // Linux counts threads against this limit per user and exempts root, so privileges are
            // dropped first. With a limit of 0 the next attempt to create a thread fails, while
            // the running one goes on.
            const rlimit noMoreProcesses{0, 0};
            ::setrlimit(RLIMIT_NPROC, &noMoreProcesses);
            ConvertModel(source, obj, mtl, 0, 100, progress);
        });
    };
    const LargeModel large = MakeLargeModel(10000);  // batches enough for the vertex thread
    WriteFileBytes(model, large.image);
    EXPECT_EQ(convertWithoutThreads(model), "");
    EXPECT_EQ(FirstDifference(ReadFileText(obj), large.obj), "");
    EXPECT_EQ(FirstDifference(ReadFileText(mtl), large.mtl), "");

    // A text model, read ahead where a thread can be had, gives the bytes of
    // the binary model of the same triangles.
    std::vector<TriangleSpec> specs(3000);
    // Every seventh triangle differs from the default, so that records swapped or lost while
    // reading change the output.
    for (std::size_t i = 0; i < specs.size(); i += 7) specs[i] = SecondTriangle();
    WriteFileBytes(model, ModelImage(specs));
    // Removed so that the texts read below can only come from the run on the smaller model, not
    // from the large one.
    fs::remove(obj);
    fs::remove(mtl);
    // The outputs read next serve as the expected text, so there is no point in going on without
    // them.
    ASSERT_EQ(convertWithoutThreads(model), "");
    const std::string binaryObj = ReadFileText(obj), binaryMtl = ReadFileText(mtl);
    const std::string textModel = (folder / "ant.txt").string();
    WriteFileText(textModel, TextModel(2, specs));
    EXPECT_EQ(convertWithoutThreads(textModel), "");
    EXPECT_EQ(FirstDifference(ReadFileText(obj), binaryObj), "");
    EXPECT_EQ(FirstDifference(ReadFileText(mtl), binaryMtl), "");
}

TEST_F(ConvertModelTest, WriteFailureWhileConvertingIsHeldForTheSave) {
    // Megabytes of text, so that the file-size limit is met while converting.
    auto image = ModelImage(std::vector<TriangleSpec>(20000));
    WriteFileBytes(model, image);
    const auto convertUnderLimit = [&] {
        // By default this signal ends the process when a file grows past the limit. Ignored, it
        // lets the write fail with an error that the converter can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // One mebibyte. The materials of 20000 triangles take at least 131 bytes each, over 2.6
        // million bytes, so the limit is reached well before the end.
        const rlimit limit{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Convert();
    };
    EXPECT_EQ(MessageInChild(convertUnderLimit), "Stream write error");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ant.mod"});

    // Reading goes on, and an error of the model still comes first.
    image.pop_back();
    WriteFileBytes(model, image);
    // The write fails long before the shortened last record is read, yet the model's error is the
    // one reported. The write error must therefore be kept until the whole model has been read.
    EXPECT_EQ(MessageInChild(convertUnderLimit), "Read beyond end of file");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ant.mod"});
}

TEST_F(ConvertModelTest, FailedWriteLeavesNoPartialFileAndKeepsTheOldOne) {
    std::vector<TriangleSpec> records(200);
    WriteFileBytes(model, ModelImage(records));
    const std::string old(10, 'o');
    WriteFileBytes(obj, std::vector<unsigned char>(old.begin(), old.end()));
    EXPECT_EQ(MessageInChild([&] {
                  std::signal(SIGXFSZ, SIG_IGN);
                  // The vertex lines of 200 triangles take 156 bytes each, 31200 in all, so the
                  // OBJ cannot fit in 4096 bytes. The text is smaller than one megabyte buffer,
                  // unlike in the previous test.
                  const rlimit limit{4096, 4096};
                  ::setrlimit(RLIMIT_FSIZE, &limit);
                  Convert();
              }),
              "Stream write error");
    // The old contents must survive a failed write, so they may not be cut or overwritten before
    // the new text is complete. The MTL, which comes second, is not created.
    EXPECT_EQ(ReadFileText(obj), old);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"ant.mod", "ant.obj"}));
}

#endif

#ifdef _WIN32

// Sharing, attributes, names and texts, as Windows has them.

namespace {

// A handle that another program holds on path.
class HandleOfAnotherProgram {
public:
    // Opens an existing file only and does not throw on failure. The caller must check Held, or
    // the test would run without the obstacle it is meant to set up.
    HandleOfAnotherProgram(const fs::path& path, DWORD access, DWORD sharing)
        : handle_(::CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HandleOfAnotherProgram() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    // A copy would close the same handle a second time.
    HandleOfAnotherProgram(const HandleOfAnotherProgram&) = delete;
    HandleOfAnotherProgram& operator=(const HandleOfAnotherProgram&) = delete;
    bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// The read-only attribute.
void SetReadOnly(const fs::path& path, bool readOnly) {
    // Windows has one read-only attribute instead of separate write bits, so the three are removed
    // or added together.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

}  // namespace

TEST_F(ConvertModelTest, ModelFailsWithTheSystemsCode) {
    WriteFileBytes(model, ModelImage({TriangleSpec{}}));
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {(folder / "a?b.mod").string(), "I/O error 123"},  // a character no file name may have
        {"NUL", "File access denied"},                     // a device, not a file
        {std::string("ant\xff.mod"), "I/O error 1113"},    // not UTF-8: no Unicode name
    };
    for (const auto& c : cases)
        EXPECT_THAT([&] { ConvertModel(c.path, obj, mtl, 0, 100, progress); },
                    ThrowsMessage<EInOutError>(StrEq(c.message)))
            << c.path;

    // A program that shares no reading keeps it from us.
    HandleOfAnotherProgram exclusive(model, GENERIC_READ, 0);
    // If the handle had not been obtained, the model would simply convert and the next check would
    // fail for a misleading reason.
    ASSERT_TRUE(exclusive.Held());
    EXPECT_THAT([&] { Convert(); }, ThrowsMessage<EInOutError>(StrEq("I/O error 32")));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"ant.mod"});
}

TEST_F(ConvertModelTest, ReadOnlyModelOrOneThatOthersHoldConverts) {
    WriteFileBytes(model, ModelImage({TriangleSpec{}}));
    SetReadOnly(model, true);
    EXPECT_EQ(Convert(), 1u);
    // Cleared again because the loop opens the file for writing, which the attribute would forbid.
    SetReadOnly(model, false);

    // Readers that share no writing, and writers that share it, let us read.
    for (const DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_READ | GENERIC_WRITE}}) {
        // Windows checks sharing in both directions. The reader that shares only reading admits us
        // as long as we ask for no write access; the writer is compatible only if our own open
        // shares writing.
        HandleOfAnotherProgram other(
            model, access,
            access == GENERIC_READ ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(other.Held());
        EXPECT_EQ(Convert(), 1u);
    }
}

TEST_F(ConvertModelTest, ReadOnlyOrBusyTargetIsNotReplaced) {
    WriteFileBytes(model, ModelImage({TriangleSpec{}}));
    WriteFileBytes(obj, {'k', 'e', 'e', 'p'});
    SetReadOnly(obj, true);
    // The OBJ is saved first, so its refusal ends the run before the MTL is touched.
    EXPECT_THAT([&] { Convert(); },
                ThrowsMessage<EFCreateError>(
                    StrEq("Cannot create file \"" + obj + "\". " + kAccessDeniedText)));
    EXPECT_EQ(ReadFileText(obj), "keep");
    SetReadOnly(obj, false);

    // A viewer that has the MTL open, sharing reading only: the OBJ is saved, the MTL kept.
    WriteFileBytes(mtl, {'o', 'l', 'd'});
    {
        // Lives only in this block, so the handle is closed before the files are read back below.
        HandleOfAnotherProgram viewer(mtl, GENERIC_READ, FILE_SHARE_READ);
        ASSERT_TRUE(viewer.Held());
        EXPECT_THAT([&] { Convert(); },
                    ThrowsMessage<EFCreateError>(
                        StrEq("Cannot create file \"" + mtl + "\". " + kFileInUseText)));
    }
    EXPECT_EQ(ReadFileText(mtl), "old");
    EXPECT_THAT(ReadFileText(obj), testing::EndsWith("f 1/1 2/2 3/3\r\n"));
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"ant.mod", "ant.mtl", "ant.obj"}));
}

TEST_F(ConvertModelTest, DeviceTargetIsWrittenInPlace) {
    WriteFileBytes(model, ModelImage({TriangleSpec{}}));
    // A device has no folder in which a finished file could be renamed into place. The text goes
    // straight to it, and the count is returned as usual.
    EXPECT_EQ(ConvertModel(model, "NUL", mtl, 0, 100, progress), 1u);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"ant.mod", "ant.mtl"}));
}

TEST_F(ConvertModelTest, NamesWithNonAsciiLettersConvert) {
    const fs::path unicodeModel = folder / fs::path(u8"mod\u00e8le \u00fc\u65e5\u672c.mod");
    const fs::path unicodeObj = folder / fs::path(u8"sortie \u00e9\u0436.obj");
    const fs::path unicodeMtl = folder / fs::path(u8"sortie \u00e9\u0436.mtl");
    WriteFileBytes(unicodeModel, ModelImage({TriangleSpec{}}));
    // In C++20 u8string holds char8_t, so the bytes are copied into the plain string that the
    // converter takes as UTF-8.
    const auto utf8 = [](const fs::path& path) {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    };
    EXPECT_EQ(
        ConvertModel(utf8(unicodeModel), utf8(unicodeObj), utf8(unicodeMtl), 0, 100, progress), 1u);
    // The bytes are the UTF-8 forms of é and ж: the name goes into the OBJ as UTF-8, not in the
    // system's code page.
    EXPECT_THAT(ReadFileText(unicodeObj),
                testing::HasSubstr("\r\nmtllib sortie \xc3\xa9\xd0\xb6.mtl\r\n"));
    EXPECT_THAT(ReadFileText(unicodeMtl),
                testing::StartsWith("# .mtl file created by velmora by Quillex\r\n"));

    const std::string missing = utf8(folder / fs::path(u8"\u00e9\u00e9.mod"));
    EXPECT_THAT([&] { ConvertModel(missing, obj, mtl, 0, 100, progress); },
                ThrowsMessage<EInOutError>(StrEq("File not found")));
    // The message has to repeat the name byte for byte in UTF-8, which the comparison with the
    // original string checks.
    const std::string noFolder = utf8(folder / fs::path(u8"\u00e9") / "ant.obj");
    EXPECT_THAT([&] { ConvertModel(utf8(unicodeModel), noFolder, mtl, 0, 100, progress); },
                ThrowsMessage<EFCreateError>(
                    StrEq("Cannot create file \"" + noFolder + "\". " + kNoSuchFolderText)));
}

TEST_F(ConvertModelTest, DriveRelativeNamesSeparateAtTheColon) {
    WriteFileBytes(model, ModelImage({TriangleSpec{}}));
    // A drive followed directly by a name, as in C:ant.mod, means the current folder of that
    // drive, not its root.
    const std::string drive = folder.root_name().string();  // "C:"
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    const auto converted =
        ConvertModel(drive + "ant.mod", drive + "out.obj", drive + "out.mtl", 0, 100, progress);
    // The current folder belongs to the whole process, and Windows does not delete a folder that
    // is in use as one, so it is restored before TearDown.
    fs::current_path(previous);
    EXPECT_EQ(converted, 1u);
    // The name written must start after the colon: out.mtl, not C:out.mtl.
    EXPECT_THAT(ReadFileText(folder / "out.obj"), testing::HasSubstr("\r\nmtllib out.mtl\r\n"));
    EXPECT_TRUE(fs::exists(folder / "out.mtl"));
}

TEST_F(ConvertModelTest, ObjAndMtlNamesDifferingInCaseOrSlashAreTheSameFile) {
    // Never created, so an error about the two outputs proves that they are compared before the
    // model is opened.
    const std::string missingModel = (folder / "missing.mod").string();
    const std::string lower = (folder / "ant.mtl").string();
    // Three other spellings: different case, forward slashes, and a detour through a folder that
    // does not exist. The message names the MTL path in each case, whichever spelling the OBJ has.
    for (const std::string& other :
         {(folder / "ANT.MTL").string(), (folder / "ant.mtl").generic_string(),
          (folder / "x" / ".." / "Ant.Mtl").string()})
        EXPECT_THAT([&] { ConvertModel(missingModel, other, lower, 0, 100, progress); },
                    ThrowsMessage<EFCreateError>(
                        StrEq("Cannot create file \"" + lower +
                              "\". The OBJ file and the MTL file would be the same file")))
            << other;
}

TEST(SystemErrorText, IsTheSystemsTextWithoutTheFullStop) {
    // The last code has no system text, and the result is then empty rather than a substitute.
    const struct {
        int code;
        std::string text;
    } cases[] = {
        {2, SystemText("The system cannot find the file specified", "File not found")},
        {5, SystemText("Access is denied", "Access denied")},
        {32, SystemText(
                 "The process cannot access the file because it is being used by another process",
                 "Sharing violation")},
        {112, SystemText("There is not enough space on the disk", "Disk full")},
        {0x7ffffff0, ""},  // no text for this code
    };
    for (const auto& c : cases) EXPECT_EQ(SystemErrorText(c.code), c.text) << c.code;
}

#endif
