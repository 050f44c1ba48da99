// ConvertModel over text models: the same bytes as the binary model with the
// same triangles, and nothing written for a broken one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert_model.h"
#include "errors.h"
#include "expected_text.h"
#include "model_image.h"
#include "recording_progress.h"
#include "text_model.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

namespace {

class ConvertTextModelTest : public testing::Test {
protected:
    fs::path folder = FreshTempFolder("convert-text");
    fs::path obj = folder / "ant.obj", mtl = folder / "ant.mtl";
    RecordingProgress progress;

    void TearDown() override { fs::remove_all(folder); }

    std::uint32_t Convert(const fs::path& model) {
        progress = {};
        return ConvertModel(model.string(), obj.string(), mtl.string(), 0, 100, progress);
    }
    std::vector<std::string> FolderEntries() const { return FolderNames(folder); }
};

// Values whose texts differ from the defaults, all in range.
std::vector<TriangleSpec> Triangles() {
    std::vector<TriangleSpec> triangles(3);
    triangles[1].xyz[0][0] = 1.29758f;
    triangles[1].xyz[2][2] = -12345.6f;
    triangles[1].uv[1][1] = 0.0078125f;
    triangles[1].diffuse[1] = 0.5f;
    triangles[1].ambient[0] = 1e-07f;
    triangles[1].specular[2] = 1e+06f;
    triangles[1].texName = "Tank.BMP";
    triangles[1].rangeValue = 50;
    triangles[2].texName = "";
    triangles[2].rangeValue = 100;
    return triangles;
}

}  // namespace

TEST_F(ConvertTextModelTest, TextModelsGiveTheBinaryModelsBytes) {
    const fs::path binary = folder / "ant.mod";
    WriteFileBytes(binary, ModelImage(Triangles()));
    ASSERT_EQ(Convert(binary), 3u);
    const std::string binaryObj = ReadFileText(obj), binaryMtl = ReadFileText(mtl);
    EXPECT_THAT(binaryMtl, testing::HasSubstr("map_Kd ./textures/Tank.tga\r\n"));

    for (const int version : {1, 2, 3}) {
        for (const std::string_view lineEnd : {"\n", "\r\n"}) {
            SCOPED_TRACE(Cat(
                {"version ", std::to_string(version), lineEnd.size() == 2 ? ", CR LF" : ", LF"}));
            const fs::path text = folder / "ant.txt";
            WriteFileText(text, TextModel(version, Triangles(), lineEnd));
            fs::remove(obj);
            fs::remove(mtl);
            EXPECT_EQ(Convert(text), 3u);
            EXPECT_THAT(progress.maximums, ElementsAre(6));
            EXPECT_EQ(progress.steps, 6);
            EXPECT_EQ(ReadFileText(obj), binaryObj);
            EXPECT_EQ(ReadFileText(mtl), binaryMtl);
        }
    }
}

TEST_F(ConvertTextModelTest, NonFiniteNumbersGoOnAsTheBinaryModelsBits) {
    // NaN of either sign and infinities in positions, normals, texture
    // coordinates and colours; the text model in the game's usual version-1
    // form, without "min" and "max".
    const float nan = FloatFromBits(0x7FC00000u), negativeNan = FloatFromBits(0xFFC00000u),
                inf = FloatFromBits(0x7F800000u);
    std::vector<TriangleSpec> triangles = Triangles();
    for (auto& normal : triangles[0].normal) normal[0] = normal[1] = normal[2] = negativeNan;
    triangles[1].normal[2][1] = nan;
    triangles[1].xyz[1][0] = negativeNan;
    triangles[1].xyz[2][2] = -inf;
    triangles[2].uv[0][1] = inf;
    triangles[2].diffuse[1] = nan;
    // The binary twin holds the values the text model's lines fix: alphas 1,
    // no second texture.
    for (auto& triangle : triangles) {
        triangle.rangeValue = 0;
        for (float& alpha : triangle.alphas) alpha = 1;
        triangle.secondTexture = 0;
    }
    const std::string text = WithoutRangeLines(TextModel(1, triangles));
    ASSERT_NE(text.find(" n -nan -nan -nan t1"), std::string::npos);
    WriteFileText(folder / "ant.txt", text);
    WriteFileBytes(folder / "ant.mod", ModelImage(triangles));

    ExtensionTextureNaming naming;
    const auto output = [&](const char* model, bool lossless) {
        EXPECT_EQ(ConvertModel((folder / model).string(), obj.string(), mtl.string(), 0, 100,
                               progress, naming, {.lossless = lossless}),
                  3u);
        return ReadFileText(obj) + ReadFileText(mtl);
    };
    for (const bool lossless : {false, true}) {
        SCOPED_TRACE(lossless ? "lossless" : "default");
        const std::string fromText = output("ant.txt", lossless);
        EXPECT_EQ(fromText, output("ant.mod", lossless));
        EXPECT_THAT(fromText, testing::HasSubstr("-INF"));
    }
}

TEST_F(ConvertTextModelTest, RangeValuesComeFromMinInVersionOneOnly) {
    std::vector<TriangleSpec> triangles(2);
    triangles[1].rangeValue = 150;
    for (const auto& [version, converted] :
         {std::pair{1, 1u}, std::pair{2, 2u}, std::pair{3, 2u}}) {
        WriteFileText(folder / "ant.txt", TextModel(version, triangles));
        EXPECT_EQ(Convert(folder / "ant.txt"), converted) << version;
    }
    // Without "min" the range value is 0.
    WriteFileText(folder / "ant.txt", WithoutRangeLines(TextModel(1, triangles)));
    EXPECT_EQ(Convert(folder / "ant.txt"), 2u);
}

TEST_F(ConvertTextModelTest, EachMeshRaisesTheProgressMaximum) {
    // Empty meshes, which leave the total as it was, announce nothing.
    std::string text = "# Colobot text model\n### HEAD\nversion 3\ntotal_meshes 7\n";
    for (const int count : {0, 1, 0, 0, 2, 0, 0}) {
        text +=
            Cat({"### MESH\nmesh m\nposition 0 0 0\nrotation 0 0 0\nscale 1 1 "
                 "1\nparent\ntotal_triangles ",
                 std::to_string(count), "\n### MESH TRIANGLES\n"});
        for (int i = 0; i < count; ++i) text += TextTriangle(3, TriangleSpec{});
    }
    WriteFileText(folder / "ant.txt", text);
    EXPECT_EQ(Convert(folder / "ant.txt"), 3u);
    EXPECT_THAT(progress.maximums, ElementsAre(0, 2, 6));
    EXPECT_EQ(progress.steps, 6);
}

TEST_F(ConvertTextModelTest, ReadAheadRaisesTheMaximumOncePerMeshInFileOrder) {
    // The model is read on a thread of its own, in batches of 512 triangles,
    // at most four ahead: meshes begin on a batch's first triangle, on its
    // last and inside it, thousands of triangles on.
    const int counts[] = {0, 511, 1, 512, 0, 0, 700, 1, 1500, 3};
    std::string text = "# Colobot text model\n### HEAD\nversion 3\ntotal_meshes 10\n";
    // The maximum expected at each triangle's step. A mesh's head is read
    // with the last triangle before it, as reading the file in order does:
    // that triangle's step already sees the new total.
    std::vector<std::int32_t> expectedAtSteps;
    std::int32_t total = 0;
    for (const int count : counts) {
        text +=
            Cat({"### MESH\nmesh m\nposition 0 0 0\nrotation 0 0 0\nscale 1 1 1\nparent\n"
                 "total_triangles ",
                 std::to_string(count), "\n### MESH TRIANGLES\n"});
        for (int i = 0; i < count; ++i) text += TextTriangle(3, TriangleSpec{});
        total += count;
        if (count > 0 && !expectedAtSteps.empty()) expectedAtSteps.back() = 2 * total;
        expectedAtSteps.insert(expectedAtSteps.end(), static_cast<std::size_t>(count), 2 * total);
    }
    WriteFileText(folder / "ant.txt", text);

    struct StepProgress : RecordingProgress {
        std::vector<std::int32_t> atSteps;  // the maximum at each triangle's step
        void Step() override { atSteps.push_back(maximum); }
        void FaceStep() override {}
    } stepProgress;
    ExtensionTextureNaming naming;
    EXPECT_EQ(ConvertModel((folder / "ant.txt").string(), obj.string(), mtl.string(), 0, 100,
                           stepProgress, naming),
              3228u);
    EXPECT_THAT(stepProgress.maximums, ElementsAre(0, 1022, 1024, 2048, 3448, 3450, 6450, 6456));
    EXPECT_EQ(stepProgress.atSteps, expectedAtSteps);
}

TEST_F(ConvertTextModelTest, BrokenTextModelWritesNothing) {
    std::string text = TextModel(2, Triangles());
    text.replace(text.rfind("var_tex2 N"), 10, "var_tex2 X");
    WriteFileText(folder / "ant.txt", text);
    EXPECT_THAT([&] { Convert(folder / "ant.txt"); },
                ThrowsMessage<ETextModelError>(
                    StrEq("Line 29: \"Y\" or \"N\" expected after \"var_tex2\"")));
    EXPECT_THAT(FolderEntries(), ElementsAre("ant.txt"));
}

TEST_F(ConvertTextModelTest, AConversionStoppedWhileTheReaderIsAheadStopsWhereItFailed) {
    // Batches of 512 triangles are read ahead: a broken triangle in the third
    // fails the model after the triangles before it, and a failure of the
    // progress stops the reader wherever it is.
    std::string text = TextModel(2, std::vector<TriangleSpec>(4000));
    std::size_t broken = 0;
    for (int i = 0; i <= 1500; ++i) broken = text.find("var_tex2 N", broken + 1);
    text.replace(broken, 10, "var_tex2 X");
    const auto line = std::count(text.begin(), text.begin() + broken, '\n') + 1;
    WriteFileText(folder / "ant.txt", text);
    EXPECT_THAT(
        [&] { Convert(folder / "ant.txt"); },
        ThrowsMessage<ETextModelError>(StrEq(
            Cat({"Line ", std::to_string(line), ": \"Y\" or \"N\" expected after \"var_tex2\""}))));
    EXPECT_EQ(progress.steps, 1500);
    EXPECT_THAT(FolderEntries(), ElementsAre("ant.txt"));

    WriteFileText(folder / "ant.txt", TextModel(2, std::vector<TriangleSpec>(4000)));
    EXPECT_THAT(
        [&] {
            progress = {};
            progress.onMessages = [&] {
                if (progress.messageChances == 100) throw std::runtime_error("stopped");
            };
            ConvertModel((folder / "ant.txt").string(), obj.string(), mtl.string(), 0, 100,
                         progress);
        },
        ThrowsMessage<std::runtime_error>(StrEq("stopped")));
    EXPECT_EQ(progress.steps, 100);
    EXPECT_THAT(FolderEntries(), ElementsAre("ant.txt"));
}

TEST_F(ConvertTextModelTest, TextureNamingWritesTheTextureLines) {
    // Names every texture by a fixed rule and drops the line of "none".
    struct Naming : TextureNaming {
        std::optional<std::string> TextureFileName(const std::string& texName) override {
            if (texName == "none") return std::nullopt;
            return Cat({"[", texName, "]"});
        }
    } naming;
    std::vector<TriangleSpec> triangles(4);
    triangles[1].texName = "none";
    triangles[2].texName = "a long name with blanks.png";
    WriteFileText(folder / "ant.txt", TextModel(3, triangles));
    ConvertModel((folder / "ant.txt").string(), obj.string(), mtl.string(), 0, 100, progress,
                 naming);
    const std::string text = ReadFileText(mtl);
    EXPECT_THAT(TextureLines(text), ElementsAre("map_Kd ./textures/[tex.bmp]",
                                                "map_Kd ./textures/[a long name with blanks.png]",
                                                "map_Kd ./textures/[tex.bmp]"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 4 * 5 - 1);  // no line for "none"

    ExtensionTextureNaming png("png"), keep("");
    const struct {
        TextureNaming& naming;
        const char* line;
    } cases[] = {{png, "map_Kd ./textures/a long name with blanks.png"},
                 {keep, "map_Kd ./textures/tex.bmp"}};
    for (const auto& c : cases) {
        ConvertModel((folder / "ant.txt").string(), obj.string(), mtl.string(), 0, 100, progress,
                     c.naming);
        EXPECT_THAT(ReadFileText(mtl), testing::HasSubstr(std::string(c.line) + "\r\n"));
    }
}

TEST_F(ConvertTextModelTest, NamesAtTheLimitCrossEveryBufferWhole) {
    // Each texture line is longer than a line's reserve, and together they
    // cross the text buffer's megabyte several times.
    std::vector<TriangleSpec> triangles(600);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        std::string name(4096, static_cast<char>('a' + i % 26));
        name.replace(0, std::to_string(i).size(), std::to_string(i));
        triangles[i].texName = name;
        expected.push_back(Cat({"map_Kd ./textures/", name, ".tga"}));
    }
    WriteFileText(folder / "ant.txt", TextModel(3, triangles));
    for (const bool lossless : {false, true}) {
        ExtensionTextureNaming naming;
        ASSERT_EQ(ConvertModel((folder / "ant.txt").string(), obj.string(), mtl.string(), 0, 100,
                               progress, naming, {.lossless = lossless}),
                  triangles.size());
        EXPECT_EQ(TextureLines(ReadFileText(mtl)), expected) << lossless;
    }
}

TEST_F(ConvertTextModelTest, FailureBeforeSavingReplacesNothing) {
    // What the naming does before the outputs take their places (copying
    // images) can still fail the model.
    struct Naming : TextureNaming {
        std::optional<std::string> TextureFileName(const std::string& texName) override {
            return texName;
        }
        void BeforeSave(const std::string& objPath) override {
            throw std::runtime_error("no copy for " + fs::path(objPath).filename().string());
        }
    } naming;
    WriteFileText(folder / "ant.txt", TextModel(2, Triangles()));
    WriteFileText(obj, "old");
    for (const bool lossless : {false, true}) {
        EXPECT_THAT(
            [&] {
                ConvertModel((folder / "ant.txt").string(), obj.string(), mtl.string(), 0, 100,
                             progress, naming, {.lossless = lossless});
            },
            ThrowsMessage<std::runtime_error>(StrEq("no copy for ant.obj")));
        EXPECT_THAT(FolderEntries(), ElementsAre("ant.obj", "ant.txt"));
        EXPECT_EQ(ReadFileText(obj), "old");
    }
}
