// The lossless output, through ConvertModel.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "convert_model.h"
#include "errors.h"
#include "expected_text.h"
#include "model_image.h"
#include "text_model.h"

namespace fs = std::filesystem;
using testing::StrEq;
using testing::ThrowsMessage;

namespace {

// Quiet, so that copying it raises no invalid operation; the signalling kind has a test of its own
// below.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each test gets its folder from FreshTempFolder and removes it in TearDown. Convert takes a list
// of triangles through a binary model file to the two output files, which the tests then read back
// as text.
class LosslessTest : public testing::Test {
protected:
    // Declared before the paths, which are built from it: members are initialised in the order of
    // their declaration.
    fs::path folder = FreshTempFolder("lossless");
    // The blank in the name is wanted: the object in the output has to be called my_ant, since a
    // blank would split the name.
    std::string model = (folder / "my ant.mod").string();
    std::string obj = (folder / "out.obj").string();
    std::string mtl = (folder / "out.mtl").string();
    SilentProgress progress;

    void TearDown() override { fs::remove_all(folder); }

    // Returns ConvertModel's count of triangles within the range 0 to 100. A record with a
    // rangeValue of 150 or 200 is left out, and the faces repeated for second texture coordinates
    // are not counted.
    std::uint32_t Convert(const std::vector<TriangleSpec>& records) {
        WriteFileBytes(model, ModelImage(records));
        ExtensionTextureNaming naming;
        return ConvertModel(model, obj, mtl, 0, 100, progress, naming, {.lossless = true});
    }
};

void SetNormals(TriangleSpec& spec, float x, float y, float z) {
    for (auto& normal : spec.normal) normal[0] = x, normal[1] = y, normal[2] = z;
}

// Numbers of an OBJ or MTL line after its keyword, read back as singles.
std::vector<float> Numbers(const std::string& line) {
    std::istringstream in(line);
    // The keyword is read and dropped. The numbers go through strtof, straight to single
    // precision, because a detour through double could round twice and miss the last bit.
    std::string word;
    in >> word;
    std::vector<float> numbers;
    while (in >> word) numbers.push_back(std::strtof(word.c_str(), nullptr));
    return numbers;
}

// An OBJ file's lines, as their texts after the keyword, and its objects' faces.
struct ObjFile {
    struct Face {
        std::string material;
        std::array<std::array<int, 3>, 3> corners;  // v, vt, vn from 1; 0 where missing
    };
    // These lists run through the whole file and not through one object, as OBJ indices do. An
    // index i from a face is found at i - 1.
    std::vector<std::string> v, vt, vn;
    std::map<std::string, std::vector<Face>> objects;
};

// Keeps the object and material last named and files each face under them, so a usemtl line stays
// in force for later faces, even across an "o" line, until another one follows.
ObjFile ReadObj(const std::string& text) {
    ObjFile file;
    std::istringstream lines(text);
    std::string object, material;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t blank = line.find(' ');
        // On a line without a blank, find gives npos. The keyword is then the whole line, and npos
        // + 1 wraps to 0, so rest is the whole line too and substr does not throw.
        const std::string keyword = line.substr(0, blank), rest = line.substr(blank + 1);
        if (keyword == "v") file.v.push_back(rest);
        if (keyword == "vt") file.vt.push_back(rest);
        if (keyword == "vn") file.vn.push_back(rest);
        if (keyword == "o") object = rest;
        if (keyword == "usemtl") material = rest;
        if (keyword != "f") continue;
        ObjFile::Face face{material, {}};
        std::istringstream corners(rest);
        for (auto& corner : face.corners) {
            std::string word;
            corners >> word;
            std::istringstream parts(word);
            // Splits "v/vt/vn" at the slashes. "4//2" gives 4, 0, 2, and a bare "4" gives 4, 0, 0,
            // since part stays empty once the text has run out.
            for (int& index : corner) {
                std::string part;
                std::getline(parts, part, '/');
                index = part.empty() ? 0 : std::stoi(part);
            }
        }
        file.objects[object].push_back(face);
    }
    return file;
}

}  // namespace

TEST_F(LosslessTest, SecondTextureObjectRepeatsTheFacesWithTheirNormals) {
    TriangleSpec first;
    first.uv2[0][0] = 0.5f, first.uv2[0][1] = 0.25f;
    TriangleSpec outOfRange = first;
    // Beyond the upper limit of 100, so neither object may show this triangle. Its second U of 7
    // would be noticed among the expected texts below.
    outOfRange.rangeValue = 200;
    outOfRange.uv2[1][0] = 7;
    TriangleSpec atOnePoint = first;  // normals that are no numbers, another material
    for (auto& position : atOnePoint.xyz) position[0] = 1, position[1] = 0, position[2] = 0;
    SetNormals(atOnePoint, kNan, kNan, kNan);
    atOnePoint.diffuse[0] = 0.5f;
    const TriangleSpec plain;  // second coordinates 0 0
    // Four records less the one out of range. The three faces of the second object do not add to
    // the count.
    EXPECT_EQ(Convert({first, outOfRange, atOnePoint, plain}), 3u);

    const ObjFile file = ReadObj(ReadFileText(obj));
    const auto& faces = file.objects.at("my_ant");
    const auto& twins = file.objects.at("my_ant.uv2");
    ASSERT_EQ(faces.size(), 3u);
    ASSERT_EQ(twins.size(), 3u);
    // V is written as 1 - V: the pair 0.5 0.25 becomes "0.5 0.75", and 0 0 becomes "0 1". The last
    // face has only zero pairs and still needs its twin, as the second object repeats all
    // converted faces.
    const std::vector<std::array<std::string, 3>> secondUv = {
        {"0.5 0.75", "0 1", "0 1"}, {"0.5 0.75", "0 1", "0 1"}, {"0 1", "0 1", "0 1"}};
    for (std::size_t i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(twins[i].material, faces[i].material);
        for (int c = 0; c < 3; ++c) {
            const auto &corner = faces[i].corners[c], &twin = twins[i].corners[c];
            // Every corner in one form, "v/vt/vn", as readers that group faces
            // by material need; the same positions and normals as the model's.
            ASSERT_GT(twin[0] * twin[1] * twin[2], 0);
            // Positions are compared by their text, since a twin may name a different line with
            // the same numbers, as the triangle at one point shows.
            EXPECT_EQ(file.v.at(twin[0] - 1), file.v.at(corner[0] - 1));
            // Here the index itself must agree. This also covers the triangle whose NaN normals
            // are replaced: the second object has to arrive at the same replacement and find its
            // existing line.
            EXPECT_EQ(twin[2], corner[2]);
            EXPECT_EQ(file.vt.at(twin[1] - 1), secondUv[i][c]);
            // No face names one position line twice.
            for (int earlier = 0; earlier < c; ++earlier)
                EXPECT_NE(twin[0], twins[i].corners[earlier][0]);
        }
    }
}

TEST_F(LosslessTest, SharesLinesAndMaterialsAndReplacesNormalsThatAreNoNumbers) {
    TriangleSpec first;  // (0 0 0) (1 0 0) (0 1 0), normals 0 0 -1, texture tex.bmp
    TriangleSpec second = first;
    // The first two corners lie on the first triangle's second and third, and their texture
    // coordinates match too, so the face starts with 2/2/1 3/3/1 and only the last corner needs
    // new v and vt lines.
    second.xyz[0][0] = 1, second.xyz[0][1] = 0;
    second.xyz[1][0] = 0, second.xyz[1][1] = 1;
    // The negative zero has to survive as "-0" in the position line.
    second.xyz[2][0] = 113.35f, second.xyz[2][1] = 0.1f, second.xyz[2][2] = -0.0f;
    second.uv[0][0] = 1, second.uv[0][1] = 0;
    second.uv[1][0] = 0, second.uv[1][1] = 1;
    second.uv[2][0] = 0.25f, second.uv[2][1] = 0.75f;
    second.normal[2][0] = kNan;  // the face normal, -0 0 -1 by the numbers, is that of the others
    second.diffuse[0] = 0.5f, second.diffuse[1] = 0.25f, second.diffuse[2] = 1;
    second.texName = "";
    TriangleSpec third = first;  // back to the first material
    // The corners are now (0 0 0) (0 0 1) (1 0 0). Only the middle one is a new position, hence
    // the face's position indices 1, 5, 2.
    third.xyz[1][0] = 0, third.xyz[1][2] = 1;
    third.xyz[2][0] = 1, third.xyz[2][1] = 0;
    SetNormals(third, kNan, kNan, kNan);  // 0 1 0 from (0 0 0) (0 0 1) (1 0 0)
    TriangleSpec fourth = first;          // no area, so no face normal: 0 0 1
    // FloatFromBits(1) is the smallest subnormal single, whose shortest text that reads back is
    // 1e-45. All three corners share the point, so three equal v lines are expected.
    for (auto& position : fourth.xyz)
        position[0] = FloatFromBits(1), position[1] = 2, position[2] = 2;
    for (auto& uv : fourth.uv) uv[0] = 0.5f, uv[1] = 0.5f;
    SetNormals(fourth, kInf, 0, 0);

    EXPECT_EQ(Convert({first, second, third, fourth}), 4u);
    // New lines appear corner by corner in the order v, vt, vn, just before the usemtl and f lines
    // that need them. That is why "vn 0 1 0" precedes "v 0 0 1": the third face's first corner has
    // an old position but a new normal. The fourth face has no usemtl line, as its material is
    // still in use.
    EXPECT_EQ(ReadFileText(obj), Lines({
                                     "# .obj file created by velmora by Quillex",
                                     "mtllib out.mtl",
                                     "o my_ant",
                                     "v 0 0 0",
                                     "vt 0 1",
                                     "vn 0 0 -1",
                                     "v 1 0 0",
                                     "vt 1 1",
                                     "v 0 1 0",
                                     "vt 0 0",
                                     "usemtl dif0.8,0.8,0.8,0_amb0.2,0.2,0.2,0_m0",
                                     "f 1/1/1 2/2/1 3/3/1",
                                     "v 113.35 0.1 -0",
                                     "vt 0.25 0.25",
                                     "usemtl dif0.5,0.25,1,0_amb0.2,0.2,0.2,0_m1",
                                     "f 2/2/1 3/3/1 4/4/1",
                                     "vn 0 1 0",
                                     "v 0 0 1",
                                     "usemtl dif0.8,0.8,0.8,0_amb0.2,0.2,0.2,0_m0",
                                     "f 1/1/2 5/2/2 2/3/2",
                                     "v 1e-45 2 2",
                                     "vt 0.5 0.5",
                                     "vn 0 0 1",
                                     "v 1e-45 2 2",
                                     "v 1e-45 2 2",
                                     "f 6/5/3 7/5/3 8/5/3",
                                 }));
    // The first material is put to use twice in the OBJ file but defined once here.
    EXPECT_EQ(ReadFileText(mtl), Lines({
                                     "# .mtl file created by velmora by Quillex",
                                     "newmtl dif0.8,0.8,0.8,0_amb0.2,0.2,0.2,0_m0",
                                     "Ka 0.2 0.2 0.2",
                                     "Kd 0.8 0.8 0.8",
                                     "Ks 0 0 0",
                                     "map_Kd ./textures/tex.tga",
                                     "newmtl dif0.5,0.25,1,0_amb0.2,0.2,0.2,0_m1",
                                     "Ka 0.2 0.2 0.2",
                                     "Kd 0.5 0.25 1",
                                     "Ks 0 0 0",
                                 }));
}

TEST_F(LosslessTest, NoFaceNamesAPositionLineTwice) {
    // (0 0 0) (1 0 0) (0 1 0), then corners at one position: the first two
    // at a new one before a new third, the last at an old one, and all three
    // at the same.
    TriangleSpec first, second, third, fourth;
    second.xyz[0][2] = second.xyz[1][2] = 5;
    second.xyz[1][0] = 0;
    second.xyz[2][1] = 2;
    third.xyz[2][1] = 0;
    for (auto& position : fourth.xyz) position[0] = 1, position[1] = 0, position[2] = 0;
    EXPECT_EQ(Convert({first, second, third, fourth}), 4u);
    // The first face's lines are those of the test above.
    EXPECT_THAT(ReadFileText(obj), testing::EndsWith(Lines({
                                       "\nf 1/1/1 2/2/1 3/3/1",
                                       "v 0 0 5",
                                       "v 0 0 5",
                                       "v 0 2 0",
                                       "f 4/1/1 5/2/1 6/3/1",
                                       "v 0 0 0",
                                       "f 1/1/1 2/2/1 7/3/1",
                                       "v 1 0 0",
                                       "v 1 0 0",
                                       "f 2/1/1 8/2/1 9/3/1",
                                   })));
}

// A model drawn from small pools of values, so that lines and materials
// repeat, read back from the output face by face to the exact bits.
TEST_F(LosslessTest, NumbersReadBackToTheirBits) {
    // A fixed seed, with the generator's raw numbers instead of a library distribution, gives the
    // same model on every platform.
    std::mt19937 random(7);
    // Draws whole bit patterns, so that signs, subnormals and the far ends of the exponent range
    // all can occur. Infinities and NaNs are drawn again, because the test expects each value back
    // unchanged.
    const auto anyFinite = [&] {
        float value;
        do value = FloatFromBits(static_cast<std::uint32_t>(random()));
        while (!std::isfinite(value));
        return value;
    };
    std::vector<std::array<float, 3>> points(50), directions(20);
    for (auto* pool : {&points, &directions})
        for (auto& triple : *pool)
            for (float& value : triple) value = anyFinite();
    // Serves both as U coordinates and as colour channels. The highest colour index in the table
    // below is 8, which reaches us[26], within the 40 values.
    std::vector<float> us(40);
    for (float& u : us) u = anyFinite();
    const struct {
        const char* texName;
        const char* textureLine;
    } textures[] = {{"a.bmp", "./textures/a.tga"},
                    {"b", "./textures/b.tga"},
                    {"long_texture_nam", "./textures/long_texture_nam.tga"}};

    // Pairs of them differ in one part alone (m0 and m1 in the texture, m1
    // and m2 in the specular, m0 and m3 in the ambient colour): each part is
    // told apart, also from the triangle just before.
    const struct {
        int ambient, diffuse, specular;  // colours us[3 * i + channel]
        int texture;
    } kMaterials[] = {{0, 1, 2, 0}, {0, 1, 2, 1}, {0, 1, 3, 1},
                      {4, 1, 2, 0}, {0, 5, 2, 2}, {6, 7, 8, 0}};

    std::vector<TriangleSpec> records(3000);
    std::vector<int> materials;  // of the converted triangles
    for (TriangleSpec& spec : records) {
        for (int v = 0; v < 3; ++v) {
            const auto& point = points[random() % points.size()];
            const auto& direction = directions[random() % directions.size()];
            for (int c = 0; c < 3; ++c) spec.xyz[v][c] = point[c], spec.normal[v][c] = direction[c];
            spec.uv[v][0] = us[random() % us.size()];
            // Gives the quarters from -2 to 1.75, 16 values in all. A drawn 5 becomes -0.75 and is
            // written as 1.75. With rounding in 1 - V the read value could not be compared for
            // equality.
            spec.uv[v][1] = float(int(random() % 16) - 8) / 4;  // 1 - V is exact
        }
        const int material = static_cast<int>(random() % std::size(kMaterials));
        const auto& parts = kMaterials[material];
        // The pairs are copies, but their deduced type holds a pointer to each colour array's
        // first element, so writing to color changes spec.
        for (const auto& [color, index] :
             {std::pair{spec.ambient, parts.ambient}, std::pair{spec.diffuse, parts.diffuse},
              std::pair{spec.specular, parts.specular}})
            for (int c = 0; c < 3; ++c) color[c] = us[3 * index + c];
        spec.texName = textures[parts.texture].texName;
        spec.rangeValue = random() % 3 == 0 ? 150.0f : 0.0f;  // a third out of range
        // Holds the converted triangles only, so its entry k belongs to the output's face k,
        // counted from 0.
        if (spec.rangeValue <= 100) materials.push_back(material);
    }
    ASSERT_EQ(Convert(records), materials.size());

    std::map<std::string, std::vector<float>> materialColors;
    std::map<std::string, std::string> materialTextures;
    std::string current, line;
    std::istringstream mtlText(ReadFileText(mtl));
    while (std::getline(mtlText, line)) {
        // The files end their lines with CR LF, and getline takes away the LF alone.
        line.pop_back();  // CR
        if (line.starts_with("newmtl ")) current = line.substr(7);
        if (line.starts_with("K")) {
            const std::vector<float> numbers = Numbers(line);
            // Appends Ka, Kd and Ks in file order: ambient at 0 to 2, diffuse at 3 to 5, specular
            // at 6 to 8. A material defined twice would have 18 numbers and fail the size check
            // further down.
            materialColors[current].insert(materialColors[current].end(), numbers.begin(),
                                           numbers.end());
        }
        if (line.starts_with("map_Kd ")) materialTextures[current] = line.substr(7);
    }
    EXPECT_EQ(materialColors.size(), std::size(kMaterials));

    std::vector<std::vector<float>> positions, uvs, normals;
    std::set<std::string> vertexLines;
    std::size_t face = 0, converted = 0, materialUses = 0, repeatedCorners = 0;
    std::istringstream objText(ReadFileText(obj));
    while (std::getline(objText, line)) {
        line.pop_back();
        if (line.starts_with("v ")) positions.push_back(Numbers(line));
        if (line.starts_with("vt ")) uvs.push_back(Numbers(line));
        if (line.starts_with("vn ")) normals.push_back(Numbers(line));
        // A position line is written again only for a face that needs it twice.
        if (line.starts_with("vt ") || line.starts_with("vn ")) {
            EXPECT_TRUE(vertexLines.insert(line).second) << "repeated: " << line;
        }
        if (line.starts_with("usemtl ")) {
            EXPECT_NE(line.substr(7), current) << "a material used again where it is in use";
            current = line.substr(7);
            ++materialUses;
        }
        if (!line.starts_with("f ")) continue;

        while (records[face].rangeValue > 100) ++face;
        // Faces keep the order of the records, so the next record within the range is the source
        // of this face.
        const TriangleSpec& spec = records[face++];
        ++converted;
        std::istringstream corners(line.substr(2));
        std::set<std::size_t> facePositions;
        for (int v = 0; v < 3; ++v) {
            std::size_t p = 0, t = 0, n = 0;
            char slash;
            corners >> p >> slash >> t >> slash >> n;
            EXPECT_TRUE(facePositions.insert(p).second) << line;
            // Counts a corner once if any earlier corner of the face shares its position. Three
            // equal corners add 2, which is the number of extra lines they need. The comparison
            // goes by bits, as 0 and -0 are different texts.
            for (int earlier = 0; earlier < v; ++earlier)
                if (std::equal(spec.xyz[v], spec.xyz[v] + 3, spec.xyz[earlier],
                               [](float a, float b) { return Bits(a) == Bits(b); })) {
                    ++repeatedCorners;
                    break;
                }
            // The indices are unsigned, so a 0 wraps to a huge number and fails as well. Since the
            // lists hold only the lines read so far, this also proves that each line comes before
            // its face.
            ASSERT_TRUE(p - 1 < positions.size() && t - 1 < uvs.size() && n - 1 < normals.size())
                << line;
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(Bits(positions[p - 1][c]), Bits(spec.xyz[v][c])) << line;
                // The pool's normals have random lengths, so this shows that a finite normal is
                // written as given and not scaled to length 1.
                EXPECT_EQ(Bits(normals[n - 1][c]), Bits(spec.normal[v][c])) << line;
            }
            EXPECT_EQ(Bits(uvs[t - 1][0]), Bits(spec.uv[v][0])) << line;
            // Compared by value, as V passes through a subtraction; U just above is written
            // unchanged and has to match by bits.
            EXPECT_EQ(uvs[t - 1][1], 1 - spec.uv[v][1]) << line;
        }
        const std::vector<float>& colors = materialColors[current];
        ASSERT_EQ(colors.size(), 9u) << current;
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(Bits(colors[c]), Bits(spec.ambient[c]));
            EXPECT_EQ(Bits(colors[3 + c]), Bits(spec.diffuse[c]));
            EXPECT_EQ(Bits(colors[6 + c]), Bits(spec.specular[c]));
        }
        // converted already counts this face, hence the - 1.
        EXPECT_EQ(materialTextures[current],
                  textures[kMaterials[materials[converted - 1]].texture].textureLine);
    }
    EXPECT_EQ(converted, materials.size());
    std::size_t changes = 0;
    // Counts the runs of equal materials: m0 m0 m1 m0 has three, and so needs three usemtl lines.
    // Triangles out of range do not break a run, as they are not in the list.
    for (std::size_t i = 0; i < materials.size(); ++i)
        changes += i == 0 || materials[i] != materials[i - 1];
    EXPECT_EQ(materialUses, changes);
    // Every distinct value of the pools is written once, a position again
    // for each corner at an earlier corner's position.
    EXPECT_GT(repeatedCorners, 0u);
    // A copy made for a repeated corner is not shared with later faces, so each such corner adds
    // exactly one line to the pool's 50.
    EXPECT_EQ(positions.size(), points.size() + repeatedCorners);
    EXPECT_EQ(normals.size(), directions.size());
    // Each of the 40 U values occurs with each of the 16 V values, 640 pairs, and the 6000 or so
    // corners drawn are enough to meet them all.
    EXPECT_EQ(uvs.size(), us.size() * 16);
}

TEST_F(LosslessTest, NormalsAcrossBatchesReadBackThroughTheirIndices) {
    // Faces reach the normals' thread in batches of 2048: new normals come in
    // every batch, and old ones from every earlier batch come again.
    constexpr int kTriangles = 7000;
    // 7000 triangles fill three batches and part of a fourth.
    std::vector<TriangleSpec> records(kTriangles);
    std::vector<std::string> cornerNormals;  // the vn line of each corner, in order
    std::vector<std::string> firstUses;      // each vn line once, in order of first use
    for (int t = 0; t < kTriangles; ++t)
        for (int v = 0; v < 3; ++v) {
            const int corner = 3 * t + v;
            const int count = static_cast<int>(firstUses.size());
            // Every fifth corner brings a new normal, the others take an old one. Corner 7 comes
            // after two new ones and gets 55433 % 2 = 1. Corner 0 is new, so count is never 0 in
            // the remainder, and the largest product, about 166 million, fits an int.
            const int d = corner % 5 == 0 ? count : (corner * 7919) % count;
            float(&normal)[3] = records[static_cast<std::size_t>(t)].normal[v];
            // The number d alone tells the normals apart, and it is small enough for a single to
            // hold exactly.
            normal[0] = static_cast<float>(d), normal[1] = 0.5f, normal[2] = -1;
            cornerNormals.push_back(Cat({"vn ", std::to_string(d), " 0.5 -1"}));
            if (d == count) firstUses.push_back(cornerNormals.back());
        }
    EXPECT_EQ(Convert(records), static_cast<std::uint32_t>(kTriangles));

    std::vector<std::string> normals;
    std::size_t corner = 0;
    std::istringstream objText(ReadFileText(obj));
    for (std::string line; std::getline(objText, line);) {
        line.pop_back();  // CR
        if (line.starts_with("vn ")) normals.push_back(line);
        if (!line.starts_with("f ")) continue;
        std::istringstream corners(line.substr(2));
        for (int v = 0; v < 3; ++v, ++corner) {
            std::size_t p = 0, t = 0, n = 0;
            char slash;
            corners >> p >> slash >> t >> slash >> n;
            // The line comes before the face that uses it.
            ASSERT_TRUE(n >= 1 && n <= normals.size()) << line;
            ASSERT_EQ(normals[n - 1], cornerNormals[corner]) << "corner " << corner;
        }
    }
    EXPECT_EQ(corner, cornerNormals.size());
    // Equality of the whole lists demands that no normal is written twice and that the lines
    // follow the order of first use, however the work is split between threads.
    EXPECT_EQ(normals, firstUses);
}

TEST_F(LosslessTest, ModelWithFewerTrianglesWhenReadAgainWritesNothing) {
    std::vector<TriangleSpec> records(2);
    // A second coordinate other than zero calls for the second object, and with it for another
    // read of the model. Without this the shortened file would go unnoticed.
    for (TriangleSpec& record : records) record.uv2[1][0] = 0.5f;
    // Once the last triangle is taken, the model loses one in place, as an
    // editor saving it would; the second object's read finds one face.
    class ShrinkingProgress : public SilentProgress {
    public:
        // A function set from outside, because a local class cannot capture the test's variables.
        std::function<void()> shrink;
        int steps = 0;
        void Step() override {
            // Compares for equality, so that the file is rewritten once and not again at later
            // steps.
            if (++steps == 2) shrink();
        }
    } shrinking;
    shrinking.shrink = [&] {
        // A complete image of one triangle, well formed in itself. Only the difference from the
        // first read can give the change away.
        const std::vector<unsigned char> image = ModelImage({records[0]});
        std::ofstream(model, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    };
    WriteFileBytes(model, ModelImage(records));
    ExtensionTextureNaming naming;
    EXPECT_THAT(
        [&] { ConvertModel(model, obj, mtl, 0, 100, shrinking, naming, {.lossless = true}); },
        ThrowsMessage<EInOutError>(StrEq("The model changed while it was read")));
    // The first object was already converted when the failure came, yet neither file may be left
    // behind.
    EXPECT_FALSE(fs::exists(obj));
    EXPECT_FALSE(fs::exists(mtl));
}

TEST_F(LosslessTest, SignallingNanFailsAsInvalidOperation) {
    // All exponent bits are set, the top fraction bit that marks a quiet NaN is clear, and a lower
    // one is set, as a fraction of zero would mean infinity.
    const float signalling = FloatFromBits(0x7fa00000);
    // One spoiled value per case: a position, a U, a V and a colour channel, so that no case can
    // pass on the strength of another's check.
    std::vector<std::function<void(TriangleSpec&)>> spoilers = {
        [&](TriangleSpec& s) { s.xyz[1][2] = signalling; },
        [&](TriangleSpec& s) { s.uv[2][0] = signalling; },
        [&](TriangleSpec& s) { s.uv[2][1] = signalling; },
        [&](TriangleSpec& s) { s.ambient[1] = signalling; },
    };
    for (const auto& spoil : spoilers) {
        TriangleSpec spec;
        spoil(spec);
        EXPECT_THAT(
            [&] {
                // A sound triangle goes first, so the failure strikes when a part of the output
                // has already been made.
                Convert({TriangleSpec{}, spec});
            },
            ThrowsMessage<EInvalidOp>(StrEq("Invalid floating point operation")));
        EXPECT_FALSE(fs::exists(obj));
        EXPECT_FALSE(fs::exists(mtl));
    }
    // A signalling NaN normal is a normal that is no number: replaced.
    TriangleSpec spec;
    spec.normal[0][0] = signalling;
    EXPECT_EQ(Convert({spec}), 1u);
}

TEST_F(LosslessTest, TextModelsKeepTheirNormalsAndTexturesFollowTheirNaming) {
    TriangleSpec spec;
    // Differs from the normal of the triangle's own plane, which lies along z, so a recomputed
    // normal would show in the vn line.
    SetNormals(spec, 0.6f, 0, 0.8f);
    spec.texName = "ant.png";
    // The text goes under the same .mod name as the binary models, so the kind of model has to be
    // told by its content.
    WriteFileText(model, TextModel(3, {spec}, "\r\n"));
    ExtensionTextureNaming keepNames("");
    EXPECT_EQ(ConvertModel(model, obj, mtl, 0, 100, progress, keepNames, {.lossless = true}), 1u);
    // Positions, flipped V and indices come out as for a binary model, but the material name of a
    // text model carries further parts, _spc and _dirt.
    EXPECT_EQ(ReadFileText(obj),
              Lines({"# .obj file created by velmora by Quillex", "mtllib out.mtl", "o my_ant",
                     "v 0 0 0", "vt 0 1", "vn 0.6 0 0.8", "v 1 0 0", "vt 1 1", "v 0 1 0", "vt 0 0",
                     "usemtl dif0.8,0.8,0.8,1_amb0.2,0.2,0.2,1_spc0,0,0,1_dirt0_m0",
                     "f 1/1/1 2/2/1 3/3/1"}));
    EXPECT_THAT(ReadFileText(mtl), testing::EndsWith("\r\nmap_Kd ./textures/ant.png\r\n"));
}
