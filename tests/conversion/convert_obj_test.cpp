// ConvertObjToModel: OBJ files of every form back into the game's models, the
// lossless output's round trip, and broken files with their messages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>

#include "child_process.h"
#endif

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "convert_model.h"
#include "model_format.h"
#include "model_image.h"

namespace fs = std::filesystem;
using testing::ThrowsMessage;

namespace {

// These tests write small OBJ and MTL texts into a temporary folder, convert them and judge what
// comes out: exact bytes, decoded triangles, warnings or the message of an exception. Back runs
// the conversion and returns its triangle count; Triangles goes through Back to a binary model and
// decodes that file. Folder, progress and warnings belong to the fixture, so a loop over cases
// reuses the same file names and shares one warnings list. Triangles empties that list before it
// converts, while a test that calls Back and checks the warnings must empty it first.
class ConvertObjTest : public testing::Test {
protected:
    fs::path folder = FreshTempFolder("convert-obj");
    SilentProgress progress;
    std::vector<std::string> warnings;

    // Runs after a failed ASSERT too, so a test that stops early still leaves no folder behind.
    void TearDown() override { fs::remove_all(folder); }

    // The text goes out byte for byte, with its CRs, control characters and zero bytes, which
    // several cases depend on. Loops write the same name again and expect the new text to replace
    // the old.
    void Write(const std::string& name, const std::string& text) {
        WriteFileBytes(folder / name, std::vector<unsigned char>(text.begin(), text.end()));
    }

    // Returns the number of triangles written. The extension replaces that of each texture name,
    // "Ant.tga" giving "Ant.png"; an empty one leaves the names as they are, which the bit for bit
    // comparison needs.
    std::uint32_t Back(const std::string& obj, const std::string& model, ModelFormat format,
                       const std::string& extension = "png") {
        return ConvertObjToModel((folder / obj).string(), (folder / model).string(), format,
                                 extension, progress, warnings);
    }

    // The triangles of the binary model that obj gives.
    std::vector<TModTriangle> Triangles(const std::string& obj) {
        // Callers read warnings right after this method, so messages of an earlier conversion must
        // not be left in it.
        warnings.clear();
        Back(obj, "out.mod", ModelFormat::Binary);
        // This string owns the bytes that data points into, so it has to live until the last
        // triangle is decoded.
        const std::string bytes = ReadFileText(folder / "out.mod");
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        // The count in the header decides how many records are decoded; the records follow the
        // header without gaps, each kTriangleSize bytes long.
        std::vector<TModTriangle> triangles(DecodeHeader(data).TriangleCount);
        for (std::size_t i = 0; i < triangles.size(); ++i)
            DecodeTriangle(data + kHeaderSize + kTriangleSize * i, triangles[i]);
        return triangles;
    }
};

// Gives the exact bytes expected of a binary model. The vector starts out zeroed, so a byte the
// encoders do not set is 0.
std::vector<unsigned char> Encoded(const std::vector<TModTriangle>& triangles) {
    std::vector<unsigned char> bytes(kHeaderSize + kTriangleSize * triangles.size());
    EncodeHeader(static_cast<std::uint32_t>(triangles.size()), bytes.data());
    for (std::size_t i = 0; i < triangles.size(); ++i)
        EncodeTriangle(triangles[i], bytes.data() + kHeaderSize + kTriangleSize * i);
    return bytes;
}

// Triangles whose every field differs from the usual values somewhere:
// singles of any bits (no NaN normals, which the lossless output replaces),
// V close to 0 and 1, shared corners, and materials that repeat.
std::vector<TModTriangle> EveryField() {
    // The fixed seed makes every call return the same triangles. The lossless test depends on it:
    // it calls this function a second time for the model it expects without Power.
    std::mt19937 random(7);
    // Draws 32 random bits and tries again while they form an infinity or a NaN. Negative zeros,
    // subnormals and very large values all pass.
    const auto any = [&] {
        for (;;) {
            const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
            if (std::isfinite(value)) return value;
        }
    };
    std::vector<TModTriangle> triangles(40);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        TModTriangle& t = triangles[i];
        for (TModVertex& v : t.Vertices) {
            // A braced list is evaluated from left to right, so the ten draws land in the same
            // fields on every run.
            v = {any(), any(), any(), any(), any(), any(), any(), any(), any(), any()};
            // V is stored as 1 - V in an OBJ file. In singles 1 - 1e-10 rounds to 1 and would come
            // back as 0, so these values survive only if the output keeps more than a single's
            // digits.
            if (i % 3 == 0) v.V = 1e-10f, v.V2 = -4.80683e-10f;
            if (i % 3 == 1) v.V = 0.12490327f, v.U2 = v.V2 = 0;
        }
        // Has to follow the vertex loop, which would overwrite the copy. Triangle 2 starts with
        // the second corner of triangle 1, all ten fields alike.
        if (i > 0 && i % 2 == 0) t.Vertices[0] = triangles[i - 1].Vertices[1];
        // Triangles 0, 4, 8 and so on take the usual values for the fields that use this flag; the
        // others differ in each of those fields.
        const bool usual = i % 4 == 0;
        // -0.0 equals 0 but has other bits, and 1e-7 with six decimals would be written as
        // 0.000000, so both need exact text to come back.
        t.Diffuse = usual ? kUsualDiffuse : TModColor{0.30054388f, -0.0f, 1e-7f, 0.25f};
        t.Ambient = usual ? kUsualAmbient : TModColor{0, 0, 0, 1};
        t.Specular = usual ? kUsualSpecular : TModColor{any(), 0, 0, 0};
        t.Power = usual ? 0.0f : 1.0f;
        // Covers an empty name and one of exactly 16 characters, the most a binary model takes.
        t.TexName = i % 5 == 0 ? "" : i % 5 == 1 ? "sixteen_bytes.ab" : "ant.png";
        t.RangeValue = usual ? kUsualRangeMin : 100.0f;
        t.RangeMax = usual ? kUsualRangeMax : 200.0f;
        t.State = usual ? 0 : 4096u + static_cast<std::uint32_t>(i % 2);
        // Runs from 0 to 10, so the number has one digit in some triangles and two in others.
        t.SecondTexture = static_cast<std::uint32_t>(i % 11);
    }
    return triangles;
}

// The text of a polygon face over corners, each its own "v" line.
std::string Polygon(const std::vector<std::array<double, 2>>& corners) {
    // The face counts its corners from 1, so this text must come before any other "v" line of the
    // file.
    std::string text, face = "f";
    for (std::size_t i = 0; i < corners.size(); ++i) {
        // std::to_string writes six decimals. The file therefore holds rounded coordinates, and a
        // test that compares them exactly has to round its own in the same way.
        text += "v " + std::to_string(corners[i][0]) + " " + std::to_string(corners[i][1]) + " 0\n";
        face += " " + std::to_string(i + 1);
    }
    return text + face + "\n";
}

// Twice the signed area of a triangle's projection on the z plane.
double Turn(const TModTriangle& t) {
    const TModVertex(&v)[3] = t.Vertices;
    // Positive when the corners run counterclockwise: (0, 0), (1, 0), (1, 1) gives 1 * 1 - 0 * 1 =
    // 1, twice the area of 0.5. Working in double keeps the rounding of singles from changing the
    // sign of a thin triangle.
    return (double(v[1].X) - v[0].X) * (double(v[2].Y) - v[0].Y) -
           (double(v[1].Y) - v[0].Y) * (double(v[2].X) - v[0].X);
}

}  // namespace

// A model of known bytes goes to OBJ and MTL and back, first as a binary model and then by way of
// a text model. Comparing whole files also tells -0 from 0, which comparing the floats would not.
TEST_F(ConvertObjTest, LosslessOutputComesBackBitForBit) {
    const std::vector<unsigned char> model = Encoded(EveryField());
    WriteFileBytes(folder / "model.mod", model);
    // The empty extension keeps the texture names on the way out, as the "" passed to Back does on
    // the way in; a changed name would break the comparison.
    ExtensionTextureNaming keep("");
    ASSERT_EQ(ConvertModel((folder / "model.mod").string(), (folder / "model.obj").string(),
                           (folder / "model.mtl").string(), -INFINITY, INFINITY, progress, keep,
                           {.lossless = true}),
              40u);
    EXPECT_EQ(Back("model.obj", "back.mod", ModelFormat::Binary, ""), 40u);
    const std::string back = ReadFileText(folder / "back.mod");
    // EXPECT_TRUE on the comparison keeps a failure from printing both binary files.
    EXPECT_TRUE(back == std::string(model.begin(), model.end()));

    // The text model holds the same; read back through its own lossless output.
    EXPECT_EQ(Back("model.obj", "back.txt", ModelFormat::Text, ""), 40u);
    ASSERT_EQ(ConvertModel((folder / "back.txt").string(), (folder / "again.obj").string(),
                           (folder / "again.mtl").string(), -INFINITY, INFINITY, progress, keep,
                           {.lossless = true}),
              40u);
    // Power is the one field a text model has no line for.
    std::vector<TModTriangle> withoutPower = EveryField();
    // The text model drops Power, so it comes back as 0 and the expected bytes need 0 as well.
    for (TModTriangle& t : withoutPower) t.Power = 0;
    const std::vector<unsigned char> expected = Encoded(withoutPower);
    EXPECT_EQ(Back("again.obj", "again.mod", ModelFormat::Binary, ""), 40u);
    const std::string again = ReadFileText(folder / "again.mod");
    EXPECT_TRUE(again == std::string(expected.begin(), expected.end()));
}

// Compares the whole file, so the order of the lines, the blank lines and the form of each number
// count too.
TEST_F(ConvertObjTest, TextModelHasTheGamesForms) {
    // The material name carries values: rng100,200 becomes min 100 and max 200, st4096 the state
    // and dirt4 the file dirty04.png. The vt line's 0.875 turns into 1 - 0.875 = 0.125, and -0
    // keeps its sign.
    Write("a.obj",
          "mtllib a.mtl\nv 1.5 0 -0\nv 0 1 0\nv 0 0 1\nvt 0.25 0.875\nvn 0 0 1\n"
          "usemtl rng100,200_st4096_dirt4_m0\nf 1/1/1 2/1/1 3/1/1\n");
    // The name has no diffuse colour, so Kd supplies it with 0 as the fourth number. The texture
    // loses its folder and changes its extension, giving Ant.png.
    Write("a.mtl", "newmtl rng100,200_st4096_dirt4_m0\nKd 1 1 1\nmap_Kd ./textures/Ant.tga\n");
    ASSERT_EQ(Back("a.obj", "a.txt", ModelFormat::Text), 1u);
    EXPECT_EQ(ReadFileText(folder / "a.txt"),
              "# Colobot text model\n\n### HEAD\nversion 1\ntotal_triangles 1\n\n### TRIANGLES\n"
              "p1 c 1.5 0 -0 n 0 0 1 t1 0.25 0.125 t2 0 0\n"
              "p2 c 0 1 0 n 0 0 1 t1 0.25 0.125 t2 0 0\n"
              "p3 c 0 0 1 n 0 0 1 t1 0.25 0.125 t2 0 0\n"
              "mat dif 1 1 1 0 amb 0.5 0.5 0.5 0 spc 0 0 0 0\n"
              "tex1 Ant.png\ntex2 dirty04.png\nvar_tex2 N\nmin 100\nmax 200\nstate 4096\n\n");
}

TEST_F(ConvertObjTest, EveryFormOfOtherEditors) {
    struct Case {
        const char* what;
        std::string obj;
        // A face of n corners gives n - 2 triangles: 2 for the quad, 4 for the hexagon.
        std::size_t triangles;
    };
    // Each text is a form that must be read without an error. A backslash at the end of a line
    // joins the next one, so "v 1 \" and " 0 0" make one vertex; missing libraries, unknown
    // materials and "l" lines do not stop the conversion.
    const std::vector<Case> cases = {
        {"quad", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", 2},
        {"negative indices", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nf -3/-1 -2/-1 -1/-1\n", 1},
        {"no vt, with vn", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n", 1},
        {"objects and groups",
         "o a\ng x\nv 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\no b\ng y z\nf 3 2 1\n", 2},
        {"CR LF, comments, continuation",
         "# made by hand\r\nv 0 0 0\r\nv 1 \\\r\n 0 0\r\nv 1 1 0\r\n\r\nf 1 2 \\\n3\r\n", 1},
        {"unknown statements and materials",
         "mtllib missing.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\ns 1\nusemtl nowhere\nf 1 2 3\nl 1 2\n", 1},
        {"hexagon", "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 2 2 0\nv 0 2 0\nv -1 1 0\nf 1 2 3 4 5 6\n", 4},
        {"TABs as blanks", "v\t0 0 0\nv 1\t0 0\nv 1 1 0\nusemtl\tone\ttwo\t\nf\t1 2 3\n", 1},
        {"normal that is no number", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn nan 0 1\nf 1//1 2//1 3//1\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("a.obj", c.obj);
        const std::vector<TModTriangle> triangles = Triangles("a.obj");
        ASSERT_EQ(triangles.size(), c.triangles);
        const TModTriangle& t = triangles[0];
        // What the file does not say: the game's usual values, the face's normal.
        EXPECT_EQ(t.Diffuse, kUsualDiffuse);
        EXPECT_EQ(t.Ambient, kUsualAmbient);
        EXPECT_EQ(t.RangeMax, kUsualRangeMax);
        EXPECT_EQ(t.SecondTexture, kUsualSecondTexture);
        EXPECT_EQ(t.TexName, "");
        // Each of these shapes lies in the plane z = 0, so a normal made from the face is (0, 0,
        // 1) or (0, 0, -1). The vn line with nan counts as no normal; were it used, NZ would not
        // be the face's own.
        EXPECT_FLOAT_EQ(std::fabs(t.Vertices[0].NZ), 1.0f);
    }
}

TEST_F(ConvertObjTest, ConcavePolygonsAreCutWithoutFolding) {
    // An arrow head pointing up, its notch at corner 3, and the same turned over.
    for (const char* face : {"f 1 2 3 4 5\n", "f 5 4 3 2 1\n"}) {
        // The outline bends inwards at (0, 0). A plain fan would fold in the second order:
        // starting from (0, -1), its triangles turn by -8, -8 and +2.
        Write("a.obj", std::string("v 0 0 0\nv 2 -2 0\nv 0 3 0\nv -2 -2 0\nv 0 -1 0\n") + face);
        const std::vector<TModTriangle> triangles = Triangles("a.obj");
        ASSERT_EQ(triangles.size(), 3u);
        for (const TModTriangle& t : triangles) {
            const TModVertex(&v)[3] = t.Vertices;
            // Both orders give a positive product with NZ: the first has positive turns and a
            // normal towards +z, the second has both reversed.
            const float turn =
                (v[1].X - v[0].X) * (v[2].Y - v[0].Y) - (v[1].Y - v[0].Y) * (v[2].X - v[0].X);
            // Every triangle turns as the polygon does, as its normal says.
            EXPECT_GT(turn * v[0].NZ, 0) << face;
        }
    }
}

// Three checks together show a proper cut: n - 2 triangles, each turning the way the polygon does,
// and areas that add up to the polygon's.
TEST_F(ConvertObjTest, OrdinaryConcavePolygonsAreCutWithoutFolding) {
    // A comb: a flat edge below, teeth above; every other top corner is a notch.
    std::vector<std::array<double, 2>> comb = {{0, -1}, {61, -1}};
    // Goes back from x = 61 to 0 with y alternating between 5 and 1, so the outline runs
    // counterclockwise and has 2 + 62 = 64 corners.
    for (int i = 0; i < 62; ++i) comb.push_back({61.0 - i, i % 2 == 0 ? 5.0 : 1.0});
    // A spiral of 64 corners, wound inwards and back out.
    std::vector<std::array<double, 2>> spiral;
    // One side of the band: the radius grows from 10 to 25.5 while the angle reaches 0.35 * 31 =
    // 10.85 radians, more than one and a half turns.
    for (int i = 0; i < 32; ++i) {
        const double angle = 0.35 * i, radius = 10 + 0.5 * i;
        spiral.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    // The other side returns through the same angles, 1 nearer the centre. Neighbouring windings
    // are about 9 apart, so the band never touches itself.
    for (int i = 31; i >= 0; --i) {
        const double angle = 0.35 * i, radius = 9 + 0.5 * i;
        spiral.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    // A gear of 128 teeth: past the allowance, its notches lie far from most ears.
    std::vector<std::array<double, 2>> gear;
    // 256 corners alternate between radius 100 and 90, so every second one bends inwards.
    for (int i = 0; i < 256; ++i) {
        const double angle = 2 * std::numbers::pi * i / 256, radius = i % 2 == 0 ? 100 : 90;
        gear.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    for (const auto& polygon : {comb, spiral, gear}) {
        Write("a.obj", Polygon(polygon));
        const std::vector<TModTriangle> triangles = Triangles("a.obj");
        ASSERT_EQ(triangles.size(), polygon.size() - 2);
        double area = 0, sum = 0;
        // The shoelace sum gives twice the signed area, the same scale as Turn, so the two compare
        // directly. The modulo adds the closing edge from the last corner to the first.
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const auto& a = polygon[i];
            const auto& b = polygon[(i + 1) % polygon.size()];
            area += a[0] * b[1] - a[1] * b[0];
        }
        for (const TModTriangle& t : triangles) {
            // The sum alone would hide a fold, because a triangle turned the other way subtracts
            // what others cover twice.
            EXPECT_GT(Turn(t) * area, 0);
            sum += Turn(t);
        }
        // No overlap: the triangles cover the polygon's area once.
        EXPECT_NEAR(sum, area, 1e-3 * std::fabs(area));
    }
}

// Even where no clean cut exists, the conversion must end, give n - 2 triangles and use no point
// that is not a corner of the polygon.
TEST_F(ConvertObjTest, PolygonsWithoutEarsGiveTrianglesOfTheirOwnCorners) {
    struct Case {
        const char* what;
        std::vector<std::array<double, 2>> corners;
    };
    // The loop below fills these lists by index, so their order must match cases[0] to cases[3].
    std::vector<Case> cases = {{"star crossing itself", {}},
                               {"all on a line", {}},
                               {"all at one point", {}},
                               {"circle with a cluster listed last", {}}};
    // 1024 is the largest number of corners a face may have, so these polygons also test the
    // longest work the cutting can be given.
    for (int i = 0; i < 1024; ++i) {
        // 511 and 1024 share no factor, so every point of the circle is visited once. Each step is
        // just under half a turn, which makes the edges cross near the centre.
        const double angle = 2 * std::numbers::pi * (i * 511 % 1024) / 1024;
        cases[0].corners.push_back({100 * std::cos(angle), 100 * std::sin(angle)});
        cases[1].corners.push_back({double(i), 2.0 * i});
        cases[2].corners.push_back({3, 4});
        // The first 768 corners go round the circle. The last 256 sit inside it at y = 50, with x
        // from 0.768 to 1.023, crowded together at the end of the list.
        const double around = 2 * std::numbers::pi * i / 768;
        cases[3].corners.push_back(
            i < 768 ? std::array<double, 2>{100 * std::cos(around), 100 * std::sin(around)}
                    : std::array<double, 2>{i * 1e-3, 50});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("a.obj", Polygon(c.corners));
        const std::vector<TModTriangle> triangles = Triangles("a.obj");
        EXPECT_EQ(triangles.size(), c.corners.size() - 2);
        // The expected points pass through the same six decimals as the file and then become
        // singles, so they can be compared exactly.
        std::set<std::array<float, 2>> corners;
        for (const auto& corner : c.corners)
            corners.insert({float(std::stod(std::to_string(corner[0]))),
                            float(std::stod(std::to_string(corner[1])))});
        for (const TModTriangle& t : triangles)
            for (const TModVertex& v : t.Vertices) EXPECT_TRUE(corners.contains({v.X, v.Y}));
    }
}

// A second object named with ".uv2" supplies the second texture coordinates. Its faces are matched
// to the model's by their shape, and it must add no triangles of its own.
TEST_F(ConvertObjTest, SecondCoordinatesFollowTheirFacesThroughEdits) {
    // Face ID's corner J at (3 ID + (J == 1), J == 2 ? 1 + ID : 0), each face
    // of its own shape; its second coordinates are U2 = 10 ID + J.
    struct Face {
        int id;
        double dx = 0;     // moved along x
        int rotation = 0;  // written from this corner on
    };
    struct Case {
        const char* what;
        // The model's faces in file order; the expected triangles come in the same order.
        std::vector<Face> model;
        // The ids of the second object's faces in file order, always unmoved and written from
        // their first corner.
        std::vector<int> secondUv;
        std::set<int> withoutSecondUv;  // faces that get 0 0
        std::string modelHead = "o model\n";
        std::string secondUvHead = "o model.uv2\n";
    };
    // Face 2 has the corners (6, 0), (7, 0) and (6, 3). The height of 1 + ID gives each face
    // another shape, so a moved one can still be recognised.
    const auto corner = [](int id, int j, double dx) {
        return std::array<double, 2>{3.0 * id + (j == 1) + dx, j == 2 ? 1.0 + id : 0.0};
    };
    const std::string warningEnd =
        " faces fit no face of the \".uv2\" object: their second texture coordinates are 0 0";
    // The model's and the second object's lists differ by one kind of edit in each case. Faces
    // left over in the second object bring no warning; only model faces without a partner do.
    const std::vector<Case> cases = {
        {"unchanged", {{0}, {1}, {2}, {3}}, {0, 1, 2, 3}, {}},
        {"groups", {{0}, {1}, {2}, {3}}, {0, 1, 2, 3}, {}, "g model\n", "g model.uv2\n"},
        // Blender's "Material Groups" and "Object Groups" name them so.
        {"groups of materials in the objects",
         {{0}, {1}, {2}, {3}},
         {0, 1, 2, 3},
         {},
         "o model\ng model_m0\n",
         "o model.uv2\ng model.uv2_m0\n"},
        {"groups of objects and of materials",
         {{0}, {1}, {2}, {3}},
         {0, 1, 2, 3},
         {},
         "g model_model\ng model_m0\n",
         "g model.uv2_model.uv2\ng model.uv2_m0\n"},
        {"faces deleted in the model only", {{0}, {2}, {3}, {5}}, {0, 1, 2, 3, 4, 5}, {}},
        {"faces deleted in both", {{0}, {2}, {5}}, {0, 2, 5}, {}},
        {"a part moved in the model only",
         {{0}, {1}, {2, 7.5}, {3, 7.5}, {4}},
         {0, 1, 2, 3, 4},
         {}},
        {"faces written from another corner", {{0}, {1, 0, 1}, {2, 0, 2}}, {0, 1, 2}, {}},
        {"faces added to the model only", {{0}, {8}, {1}, {2}, {9}}, {0, 1, 2, 3}, {8, 9}},
        {"a second object whose faces do not fit", {{0}, {1}, {2}}, {10, 11, 12}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A name like m0 brings no warning about missing values, and the vt lines prevent the one
        // about missing texture coordinates. The check for an empty warnings list needs both.
        std::string obj = c.modelHead + "usemtl m0\n";
        for (const Face& face : c.model) {
            for (int j = 0; j < 3; ++j) {
                const auto p = corner(face.id, j, face.dx);
                obj += "v " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " 0\nvt 0.5 0\n";
            }
            // The indices count back from the three vertices just written. A rotation of 1 gives
            // -2, -1, -3: the same triangle, starting at its second corner.
            const int r = face.rotation;
            obj += "f " + std::to_string(r - 3) + "/" + std::to_string(r - 3) + " " +
                   std::to_string((r + 1) % 3 - 3) + "/" + std::to_string((r + 1) % 3 - 3) + " " +
                   std::to_string((r + 2) % 3 - 3) + "/" + std::to_string((r + 2) % 3 - 3) + "\n";
        }
        obj += c.secondUvHead;
        for (const int id : c.secondUv) {
            for (int j = 0; j < 3; ++j) {
                const auto p = corner(id, j, 0);
                obj += "v " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " 0\nvt " +
                       std::to_string(10 * id + j) + " 0\n";
            }
            obj += "f -3/-3 -2/-2 -1/-1\n";
        }
        Write("a.obj", obj);
        const std::vector<TModTriangle> triangles = Triangles("a.obj");
        ASSERT_EQ(triangles.size(), c.model.size());
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            const Face& face = c.model[i];
            for (const TModVertex& v : triangles[i].Vertices) {
                // Works out the corner from its position rather than its place in the triangle,
                // since a rotated face starts elsewhere. Only corner 2 has a Y other than 0; of
                // the others, corner 1 is the one further along x.
                const int j = v.Y != 0 ? 2 : v.X == float(corner(face.id, 1, face.dx)[0]) ? 1 : 0;
                const bool own = !c.withoutSecondUv.contains(face.id);
                // Face 2 expects 20, 21 and 22 at its corners, whichever corner it is written
                // from. Only U2 is compared.
                EXPECT_EQ(v.U2, own ? float(10 * face.id + j) : 0.0f) << face.id;
            }
        }
        // One warning counts the faces without.
        const std::size_t without = c.withoutSecondUv.size();
        if (without == 0)
            EXPECT_THAT(warnings, testing::IsEmpty());
        else
            EXPECT_THAT(warnings, testing::ElementsAre(std::to_string(without) + warningEnd));
    }
}

// The converter reads the OBJ file twice, and the edit happens between the two passes. Changed
// content has to end in an error that leaves no model behind.
TEST_F(ConvertObjTest, FileThatChangesBetweenItsPassesWritesNothing) {
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\nf 3 2 1\n";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> edit;
        bool fails;
    };
    // The returned function keeps its own copy of the text, because it runs long after this call
    // has ended.
    const auto append = [](std::string text) {
        return [text](const fs::path& path) {
            std::ofstream(path, std::ios::binary | std::ios::app) << text;
        };
    };
    const auto rewrite = [](std::string text) {
        return [text](const fs::path& path) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        };
    };
    // Writing the same bytes again must succeed, so a new file time alone is no reason to fail.
    // The added comment changes no vertex or face and still must be noticed, so comparing counts
    // is not enough.
    const std::vector<Case> cases = {
        {"the same bytes again", rewrite(obj), false},
        {"a face added", append("f 1 3 2\n"), true},
        {"a face taken away", rewrite("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n"), true},
        {"a face that became a quad", rewrite("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\nf 3 2 1 1\n"),
         true},
        {"a vertex added", append("v 2 2 2\n"), true},
        {"a comment added", append("# saved\n"), true},
    };
    class EditingProgress : public SilentProgress {
    public:
        // Has to be set before the conversion starts, since calling an empty std::function throws
        // std::bad_function_call.
        std::function<void()> edit;
        // Between the passes: the count is known, the model's faces not read yet.
        void SetMaximum(std::int32_t) override { edit(); }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("a.obj", obj);
        EditingProgress editing;
        editing.edit = [&] { c.edit(folder / "a.obj"); };
        const auto convert = [&] {
            // Calls the converter directly because Back would pass the fixture's silent progress
            // and the edit would never run.
            return ConvertObjToModel((folder / "a.obj").string(), (folder / "out.mod").string(),
                                     ModelFormat::Binary, "png", editing);
        };
        if (c.fails) {
            EXPECT_THAT(convert, ThrowsMessage<std::exception>(
                                     testing::StrEq("The OBJ file changed while it was read.")));
            EXPECT_FALSE(fs::exists(folder / "out.mod"));
        } else {
            EXPECT_EQ(convert(), 2u);
        }
        // The case that succeeds leaves a model; without this, the next case would find that file
        // and fail its check that none exists.
        fs::remove(folder / "out.mod");
    }
}

TEST_F(ConvertObjTest, EachMtlFileIsReadOnceWhateverItsName) {
    // Were a.mtl read again after b.mtl, its blue would replace b's red.
    Write("a.mtl", "newmtl m\nKd 0 0 1\n");
    Write("b.mtl", "newmtl m\nKd 1 0 0\n");
    // The folder must exist for the path "sub/../a.mtl" to be resolved on every platform.
    fs::create_directory(folder / "sub");
    // A hard link is the same file under an unrelated name, so comparing cleaned up paths would
    // not recognise it.
    fs::create_hard_link(folder / "a.mtl", folder / "link.mtl");
    for (const char* name : {"a.mtl", "./a.mtl", "sub/../a.mtl", "link.mtl"}) {
        SCOPED_TRACE(name);
        Write("a.obj", std::string("mtllib a.mtl\nmtllib b.mtl\nmtllib ") + name +
                           "\nv 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl m\nf 1 2 3\n");
        const std::vector<TModTriangle> triangles = Triangles("a.obj");
        ASSERT_EQ(triangles.size(), 1u);
        // b.mtl's red replaces a.mtl's blue because it is read later; the third mtllib line must
        // change nothing.
        EXPECT_EQ(triangles[0].Diffuse, (TModColor{1, 0, 0, 0}));
    }
}

TEST_F(ConvertObjTest, MaterialsFromTheMtlFile) {
    Write("a.obj",
          "mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl red\nf 1 2 3\n"
          "usemtl dif0.3,0.3,0.3,0_m1\nf 1 2 3\nusemtl dif0.3,0.3,0.3,0_m2\nf 1 2 3\n");
    // Ka and Ks differ from the usual values to show that they are ignored. The map_Kd line has an
    // option with three numbers and a path with backslashes, of which only Red remains.
    Write("a.mtl",
          "newmtl red\nKa 0.1 0.2 0.3\nKd 1 0 0\nKs 0.5 0.5 0.5\nmap_Kd -s 1 1 1 C:\\tex\\Red.tga\n"
          "newmtl dif0.3,0.3,0.3,0_m1\nKd 0.300000 0.300000 0.300000\nKa 1 1 1\n"
          "newmtl dif0.3,0.3,0.3,0_m2\nKd 0 0 1\n");
    const std::vector<TModTriangle> t = Triangles("a.obj");
    ASSERT_EQ(t.size(), 3u);
    // A name without values: Kd, and the game's usual ambient and specular.
    EXPECT_EQ(t[0].Diffuse, (TModColor{1, 0, 0, 0}));
    EXPECT_EQ(t[0].Ambient, kUsualAmbient);
    EXPECT_EQ(t[0].Specular, kUsualSpecular);
    EXPECT_EQ(t[0].TexName, "Red.png");
    // The name's exact colour while Kd agrees with it; an editor's new Kd wins.
    EXPECT_EQ(t[1].Diffuse, (TModColor{0.3f, 0.3f, 0.3f, 0}));
    EXPECT_EQ(t[1].Ambient, kUsualAmbient);
    // The name says 0.3 for each colour but Kd says blue, so Kd is taken.
    EXPECT_EQ(t[2].Diffuse, (TModColor{0, 0, 1, 0}));
}

// Each case must throw exactly its message and leave no out.mod.
TEST_F(ConvertObjTest, BrokenFilesNameTheLineAndWriteNothing) {
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
    const std::string textured = "mtllib a.mtl\n" + triangle + "usemtl t\nf 1 2 3\n";
    struct Case {
        std::string obj, mtl, message;
    };
    const std::vector<Case> cases = {
        {triangle + "f 1 2 4\n", "", "Line 4: vertex index 4 out of range (3 vertices)"},
        {triangle + "f 1 2 0\n", "", "Line 4: vertex index 0 out of range (3 vertices)"},
        {triangle + "f 1 2 -4\n", "", "Line 4: vertex index -4 out of range (3 vertices)"},
        {triangle + "vt 0 0\nf 1/1 2/2 3/1\n", "",
         "Line 5: texture coordinate index 2 out of range (1 texture coordinates)"},
        {triangle + "f 1//1 2//1 3//1\n", "", "Line 4: normal index 1 out of range (0 normals)"},
        {triangle + "f 1 2\n", "", "Line 4: face with fewer than three corners"},
        {[&] {
             // 1025 corners are one more than allowed. They all name vertex 1, which exists, so
             // only their number can be the reason.
             std::string face = "f";
             for (int i = 0; i < 1025; ++i) face += " 1";
             return triangle + face + "\n";
         }(),
         "", "Line 4: face with more than 1024 corners"},
        {"v 0 x 0\n" + triangle + "f 2 3 4\n", "", "Line 1: number expected after \"v\""},
        {triangle + "f 1 2 a\n", "", "Line 4: \"a\" is not a vertex index"},
        {triangle + "f 1 2 " + std::string(100, '9') + "\n", "",
         "Line 4: vertex index " + std::string(64, '9') + "... out of range (3 vertices)"},
        {triangle + "f 1 2 3/" + std::string(100, 'a') + "\n", "",
         "Line 4: \"" + std::string(64, 'a') + "...\" is not a texture coordinate index"},
        {triangle + "# " + std::string(70000, 'x') + "\nf 1 2 3\n", "",
         "Line 4: line longer than 65536 bytes"},
        {"mtllib a.mtl\n" + triangle + "f 1 2 3\n", "newmtl m\n\nKd 1 one 1\n",
         "a.mtl: Line 3: number expected after \"Kd\""},
        // Names that would be read back as something else.
        {textured, "newmtl t\nmap_Kd a\rb.png\n",
         "a.mtl: Line 2: control character in texture name \"a\\x0Db.png\""},
        {textured, "newmtl t\nmap_Kd -s 1 1 1 a" + std::string(1, '\0') + "b.png\n",
         "a.mtl: Line 2: control character in texture name \"a\\x00b.png\""},
        {textured, "newmtl t\nmap_Kd\t-s 1\ta\tb.png\t\n",
         "a.mtl: Line 2: control character in texture name \"a\\x09b.png\""},
        {"mtllib a.mtl\n" + triangle + "usemtl a\x7F\nf 1 2 3\n", "",
         "Line 5: control character in material name \"a\\x7F\""},
        {textured, "newmtl t\x01\n",
         "a.mtl: Line 1: control character in material name \"t\\x01\""},
        {textured, "newmtl t\nmap_Kd " + std::string(5000, 'x') + ".tga\n",
         "a.mtl: Line 2: texture name \"" + std::string(64, 'x') + "...\" longer than 4096 bytes"},
        {"mtllib a.mtl\n" + triangle + "usemtl " + std::string(60000, 'y') + "\x01\nf 1 2 3\n", "",
         "Line 5: control character in material name \"" + std::string(64, 'y') + "...\""},
        {"mtllib a.mtl\n" + triangle + "usemtl dirt100_m0\nf 1 2 3\n", "",
         "Line 5: material \"dirt100_m0\": second texture 100 is none a model holds (at most 99)"},
        // Numbers beyond a single, and positions the game cannot draw.
        {"v 0 1e39 0\n" + triangle + "f 2 3 4\n", "",
         "Line 1: number after \"v\" too large for a single"},
        {triangle + "vt 0 -1e39\nf 1/1 2/1 3/1\n", "",
         "Line 4: number after \"vt\" too large for a single"},
        {"v nan 0 0\n" + triangle + "f 2 3 4\n", "", "Line 1: finite number expected after \"v\""},
        {triangle + "vt inf 0\nf 1/1 2/1 3/1\n", "", "Line 4: finite number expected after \"vt\""},
        {textured, "newmtl t\nKd 1 1e39 1\n",
         "a.mtl: Line 2: number after \"Kd\" too large for a single"},
        {"mtllib a.mtl\n" + triangle + "usemtl rng-1e39,1_m0\nf 1 2 3\n", "",
         "Line 5: material \"rng-1e39,1_m0\": number in \"rng-1e39,1\" too large for a single"},
        // A library that is there but cannot be read.
        {"mtllib folder.mtl\n" + triangle + "f 1 2 3\n", "", "folder.mtl: File access denied"},
    };
    // A folder under the library's name exists but cannot be read as a file. That is an error,
    // while a library that does not exist brings only a warning.
    fs::create_directory(folder / "folder.mtl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Write("a.obj", c.obj);
        // Written for every case, even when empty, so no library from the case before is read.
        Write("a.mtl", c.mtl);
        EXPECT_THAT([&] { Back("a.obj", "out.mod", ModelFormat::Binary); },
                    ThrowsMessage<std::exception>(testing::StrEq(c.message)));
        EXPECT_FALSE(fs::exists(folder / "out.mod"));
    }
}

TEST_F(ConvertObjTest, TexturesLongerThanABinaryModelHoldsFail) {
    Write("a.obj", "mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl t\nf 1 2 3\n");
    // The name has 28 characters and already ends in .png, so the change of extension does not
    // shorten it.
    Write("a.mtl", "newmtl t\nmap_Kd a_very_long_texture_name.png\n");
    EXPECT_THAT([&] { Back("a.obj", "out.mod", ModelFormat::Binary); },
                ThrowsMessage<std::exception>(testing::HasSubstr("longer than 16 bytes")));
    EXPECT_FALSE(fs::exists(folder / "out.mod"));
    // A text model holds any name.
    EXPECT_EQ(Back("a.obj", "out.txt", ModelFormat::Text), 1u);
}

TEST_F(ConvertObjTest, TextureOptionsAreSkippedWithTheirArguments) {
    // "-s 2 3.png" shows that an argument must be a number as a whole: 3.png begins with a digit
    // but is the file name. An unknown option takes no argument, blanks inside a name stay, and
    // those at the end go.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-s 1 1 1 my tex.tga", "my tex.png"},
        {"-o 0.5 b.tga", "b.png"},
        {"-s 2 3.png", "3.png"},
        {"-blendu on -blendv off -boost 2 -mm 0 1 -t 1 2 -texres 512 c.tga", "c.png"},
        {"-clamp on -bm 0.5 -imfchan l -type sphere -cc off ./textures/d e.tga  ", "d e.png"},
        {"-unknown f.tga", "f.png"},
    };
    for (const auto& [line, texName] : cases) {
        SCOPED_TRACE(line);
        Write("a.obj", "mtllib a.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl t\nf 1 2 3\n");
        Write("a.mtl", "newmtl t\nmap_Kd " + line + "\n");
        // at(0) throws if no triangle came out, so the test fails instead of reading past the end.
        EXPECT_EQ(Triangles("a.obj").at(0).TexName, texName);
    }
}

TEST_F(ConvertObjTest, WarningsSayWhatTheModelWasMadeWithout) {
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\n";
    const std::string withoutValues =
        "materials without values in their names take the usual ones (ambient 0.5, specular 0, "
        "range 0 to 1000000, second texture 1) and their Kd: ";
    struct Case {
        std::string obj, mtl;
        std::vector<std::string> warnings;
    };
    // The lists are compared whole and in order. In the second case m1 is not named, as a name of
    // that form needs no values. In the last, 4294967296 is one more than 32 bits hold, and dif
    // has three numbers where the readable form has four.
    const std::vector<Case> cases = {
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n",
         "",
         {"no \"usemtl\": every triangle is untextured and shown at every distance",
          "no \"vt\": every texture coordinate is 0 0"}},
        {"mtllib a.mtl\n" + triangle +
             "usemtl Material.001\nf 1/1 2/1 3/1\nusemtl m1\nf 1/1 2/1 3/1\n",
         "newmtl Material.001\nKd 0.8 0.8 0.8\n",
         {withoutValues + "\"Material.001\""}},
        {[&] {
             // Ten materials without values: the warning names the first eight and counts the
             // other two.
             std::string obj = "mtllib a.mtl\n" + triangle;
             for (int i = 0; i < 10; ++i)
                 obj += "usemtl n" + std::to_string(i) + "\nf 1/1 2/1 3/1\n";
             return obj;
         }(),
         "",
         {withoutValues +
          "\"n0\", \"n1\", \"n2\", \"n3\", \"n4\", \"n5\", \"n6\", \"n7\" and 2 more"}},
        {"mtllib missing.mtl\n" + triangle +
             "usemtl st4294967296_dirt-1_dif1,1,1_pow2_m0\nf 1/1 2/1 3/1\n",
         "",
         {"MTL file \"missing.mtl\" not found; its materials take the usual values",
          "material \"st4294967296_dirt-1_dif1,1,1_pow2_m0\": \"st4294967296\" unreadable; the "
          "usual value is taken",
          "material \"st4294967296_dirt-1_dif1,1,1_pow2_m0\": \"dirt-1\" unreadable; the usual "
          "value is taken",
          "material \"st4294967296_dirt-1_dif1,1,1_pow2_m0\": \"dif1,1,1\" unreadable; the usual "
          "value is taken"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.obj);
        Write("a.obj", c.obj);
        Write("a.mtl", c.mtl);
        // Back leaves this to its caller, and the list must hold only this case's messages.
        warnings.clear();
        Back("a.obj", "a.mod", ModelFormat::Binary);
        EXPECT_EQ(warnings, c.warnings);
    }
    // The readable fields are kept, the others take the usual values.
    const TModTriangle t = Triangles("a.obj").at(0);
    // These checks read the files the last case left, so that case must stay last. Its pow2 is
    // readable and gives 2, though its neighbours in the name are not.
    EXPECT_EQ(t.Power, 2.0f);
    EXPECT_EQ(t.State, 0u);
    EXPECT_EQ(t.SecondTexture, kUsualSecondTexture);
    EXPECT_EQ(t.Diffuse, kUsualDiffuse);
}

#ifndef _WIN32
TEST_F(ConvertObjTest, FailedWriteSaysTheSystemsReason) {
    std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // A record holds at least 3 corners of 10 singles, 120 bytes, so 100 triangles go well past
    // the limit of 4096 bytes set below.
    for (int i = 0; i < 100; ++i) obj += "f 1 2 3\n";
    Write("a.obj", obj);
    // The limit and the ignored signal last as long as the process, so they are set in a child and
    // the other tests keep their own settings.
    EXPECT_EQ(MessageInChild([&] {
                  // SIGXFSZ ends a process by default. When it is ignored, the write past the
                  // limit fails with EFBIG instead, whose text is "File too large".
                  std::signal(SIGXFSZ, SIG_IGN);
                  const rlimit limit{4096, 4096};
                  ::setrlimit(RLIMIT_FSIZE, &limit);
                  Back("a.obj", "out.mod", ModelFormat::Binary);
              }),
              "Cannot write file \"" + (folder / "out.mod").string() + "\". File too large");
    // The part that fitted below the limit must not stay behind as a model.
    EXPECT_FALSE(fs::exists(folder / "out.mod"));
}
#endif
