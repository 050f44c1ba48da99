// The glTF outputs, through ConvertModelToGltf, read back with tinygltf.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include "convert_model.h"
#include "model_image.h"
#include "text_model.h"

namespace fs = std::filesystem;
using testing::ElementsAre;

namespace {

// Both serve twice: as field values that JSON numbers cannot express, and as the results when
// NumberOf reads the words standing for them.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A 1x1 PNG image with alpha.
const std::vector<unsigned char> kPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xd0, 0x00, 0x00, 0x04, 0x81, 0x01, 0x80, 0x2c, 0x55,
    0xce, 0xb0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Names "NAME.png" for every texture but "none.bmp"; images with alpha for
// names starting with "leaf", the PNG above for all, copied beside a .gltf.
class TestNaming final : public TextureNaming {
public:
    // Returning no name leaves the material without a texture, which the table in
    // MeshesByRangeMaterialsAndImages expects as image -1.
    std::optional<std::string> TextureFileName(const std::string& texName) override {
        if (texName == "none.bmp") return std::nullopt;
        return TextureNameWithExtension(texName, "png");
    }
    // The answer shows up in alphaMode: the "leaf one" material is expected as MASK, the others as
    // OPAQUE.
    bool ImageHasAlpha(const std::string& texName) override { return texName.starts_with("leaf"); }
    std::optional<std::vector<unsigned char>> ImageBytes(const std::string&) override {
        return kPng;
    }
    // Puts the images into a textures folder beside the .gltf, where relative URIs such as
    // textures/tex.png point. The escaped bytes in the last name are UTF-8, and the URI test
    // expects them as %C3%A9 and %C3%A0.
    void BeforeSave(const std::string& gltfPath) override {
        const fs::path textures = fs::path(gltfPath).parent_path() / "textures";
        fs::create_directories(textures);
        for (const char* name : {"tex.png", "leaf one.png", "d\xc3\xa9j\xc3\xa0.png"})
            WriteFileBytes(textures / name, kPng);
    }
};

// Reads four bytes, lowest first, whatever the byte order of the machine: 67 6C 54 46 gives
// 0x46546C67. The at() call throws past the end, so a wrong offset fails the test instead of
// reading stray memory.
std::uint32_t WordAt(const std::vector<unsigned char>& bytes, std::size_t offset) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) word |= std::uint32_t(bytes.at(offset + i)) << (8 * i);
    return word;
}

// The 32-bit words of an accessor, in order.
std::vector<std::uint32_t> Words(const tinygltf::Model& model, int accessorIndex) {
    // Follows accessor to view to buffer. A negative index, tinygltf's mark for an absent one,
    // turns into a huge std::size_t, and at() throws.
    const tinygltf::Accessor& accessor = model.accessors.at(std::size_t(accessorIndex));
    const tinygltf::BufferView& view = model.bufferViews.at(std::size_t(accessor.bufferView));
    const std::vector<unsigned char>& data = model.buffers.at(std::size_t(view.buffer)).data;
    const std::size_t components =
        std::size_t(tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type)));
    std::vector<std::uint32_t> words;
    // This holds for components of four bytes packed without a stride. An accessor of two VEC3
    // values gives six words, at offsets 0 to 20 from its start. Floats stay raw bits here, so the
    // sign of zero survives.
    for (std::size_t k = 0; k < accessor.count * components; ++k)
        words.push_back(WordAt(data, view.byteOffset + accessor.byteOffset + 4 * k));
    return words;
}

// JSON has no NaN or infinity, so such numbers arrive as strings; any string but "NAN" and "INF"
// is read as minus infinity. Other numbers are narrowed from double, which restores the original
// float only if enough digits were written. The bit comparison in the tests checks that.
float NumberOf(const tinygltf::Value& value) {
    if (value.IsString()) {
        const std::string& word = value.Get<std::string>();
        return word == "NAN" ? kNan : word == "INF" ? kInf : -kInf;
    }
    return static_cast<float>(value.GetNumberAsDouble());
}

TModColor ColorOf(const tinygltf::Value& value) {
    return {NumberOf(value.Get(0)), NumberOf(value.Get(1)), NumberOf(value.Get(2)),
            NumberOf(value.Get(3))};
}

// The triangles a glTF output holds, made back into the game's terms by the
// file's own description of itself, in the places their runs give.
std::vector<TModTriangle> GameTriangles(const tinygltf::Model& model) {
    // Primitives group triangles by material, so the model's order is lost in the buffers. Keying
    // by place restores it, as the map is walked in ascending order at the end.
    std::map<std::uint64_t, TModTriangle> byPlace;
    for (const tinygltf::Mesh& mesh : model.meshes)
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            const tinygltf::Material& material =
                model.materials.at(std::size_t(primitive.material));
            const tinygltf::Value& extras = material.extras;
            // One triangle is filled with the material's fields and reused for the whole
            // primitive; further down only its corners change before each copy is stored.
            TModTriangle t;
            t.Diffuse = ColorOf(extras.Get("diffuse"));
            t.Ambient = ColorOf(extras.Get("ambient"));
            t.Specular = ColorOf(extras.Get("specular"));
            t.Power = NumberOf(extras.Get("power"));
            t.RangeValue = NumberOf(extras.Get("range").Get(0));
            t.RangeMax = NumberOf(extras.Get("range").Get(1));
            t.State = std::uint32_t(extras.Get("state").GetNumberAsInt());
            t.SecondTexture = std::uint32_t(extras.Get("secondTexture").GetNumberAsInt());
            // A JSON string must be Unicode, so a texture name that is not valid UTF-8 comes as an
            // array of byte values instead. Casting each to char gives the name back unchanged.
            if (extras.Has("textureBytes")) {
                t.TexName.clear();
                for (std::size_t k = 0; k < extras.Get("textureBytes").ArrayLen(); ++k)
                    t.TexName += char(extras.Get("textureBytes").Get(int(k)).GetNumberAsInt());
            } else {
                t.TexName = extras.Get("texture").Get<std::string>();
            }
            // The key's presence decides. The material's own doubleSided would not do, because it
            // is also expected for state 4096 on triangles that are not TwoSided.
            t.TwoSided = extras.Has("bothSides");

            // An absent attribute gives an empty list. That is normal for TEXCOORD_1, which
            // vertexOf checks for; with the others missing, at() throws when a vertex is read.
            const auto attribute = [&](const char* name) {
                const auto found = primitive.attributes.find(name);
                return found == primitive.attributes.end() ? std::vector<std::uint32_t>()
                                                           : Words(model, found->second);
            };
            const std::vector<std::uint32_t> positions = attribute("POSITION"),
                                             normals = attribute("NORMAL"),
                                             uvs = attribute("TEXCOORD_0"),
                                             uvs2 = attribute("TEXCOORD_1");
            // Records of 44 bytes: the vertex's index, then its ten values' bits.
            std::map<std::uint32_t, std::vector<float>> exact;
            if (primitive.extras.Has("exactVertices")) {
                const tinygltf::Value& records = primitive.extras.Get("exactVertices");
                const tinygltf::BufferView& view =
                    model.bufferViews.at(std::size_t(records.Get("bufferView").GetNumberAsInt()));
                // The records sit in the first buffer, but outside any accessor, so they are read
                // straight from the view's bytes.
                const std::vector<unsigned char>& data = model.buffers.at(0).data;
                const auto count = std::size_t(records.Get("count").GetNumberAsInt());
                EXPECT_EQ(view.byteLength, 44 * count);
                for (std::size_t r = 0; r < count; ++r) {
                    const std::size_t at = view.byteOffset + 44 * r;
                    std::vector<float>& numbers = exact[WordAt(data, at)];
                    for (std::size_t n = 1; n <= 10; ++n)
                        numbers.push_back(FloatFromBits(WordAt(data, at + 4 * n)));
                }
            }
            const auto vertexOf = [&](std::uint32_t i) {
                TModVertex v;
                if (const auto found = exact.find(i); found != exact.end()) {
                    const std::vector<float>& n = found->second;
                    return TModVertex{n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9]};
                }
                // glTF's X, Y, Z are the game's Z, Y, X.
                v.X = FloatFromBits(positions.at(3 * i + 2));
                v.Y = FloatFromBits(positions.at(3 * i + 1));
                v.Z = FloatFromBits(positions.at(3 * i));
                // Normals take the same swap of X and Z as positions, while Y stays in place.
                v.NX = FloatFromBits(normals.at(3 * i + 2));
                v.NY = FloatFromBits(normals.at(3 * i + 1));
                v.NZ = FloatFromBits(normals.at(3 * i));
                v.U = FloatFromBits(uvs.at(2 * i));
                v.V = FloatFromBits(uvs.at(2 * i + 1));
                // Without the attribute, U2 and V2 keep the values a new TModVertex starts with.
                if (!uvs2.empty()) {
                    v.U2 = FloatFromBits(uvs2.at(2 * i));
                    v.V2 = FloatFromBits(uvs2.at(2 * i + 1));
                }
                return v;
            };
            const std::vector<std::uint32_t> indices = Words(model, primitive.indices);
            // Counts triangles through all runs of the primitive, while place is the position in
            // the model. With runs {0, 1} and {2, 1}, indices 0 to 2 make the triangle at place 0
            // and indices 3 to 5 the one at place 2.
            std::size_t triangle = 0;
            const tinygltf::Value& runs = primitive.extras.Get("triangles");
            for (std::size_t r = 0; r < runs.ArrayLen(); ++r) {
                const auto first = std::uint64_t(runs.Get(int(r)).Get(0).GetNumberAsInt());
                const auto count = std::uint64_t(runs.Get(int(r)).Get(1).GetNumberAsInt());
                for (std::uint64_t place = first; place < first + count; ++place, ++triangle) {
                    // The corners go 1, 3, 2 in glTF.
                    t.Vertices[0] = vertexOf(indices.at(3 * triangle));
                    // Swapping X and Z mirrors the model, which reverses the winding of a
                    // triangle; exchanging two corners reverses it back, so front faces stay in
                    // front.
                    t.Vertices[1] = vertexOf(indices.at(3 * triangle + 2));
                    t.Vertices[2] = vertexOf(indices.at(3 * triangle + 1));
                    // A place named twice would overwrite the earlier triangle, and the list
                    // returned would then be shorter than the tests expect.
                    byPlace[place] = t;
                }
            }
            // The runs must account for every index. If they claimed more triangles than there
            // are, at() would already have thrown.
            EXPECT_EQ(3 * triangle, indices.size()) << mesh.name;
        }
    std::vector<TModTriangle> triangles;
    for (const auto& [place, triangle] : byPlace) triangles.push_back(triangle);
    return triangles;
}

// Comparing bits as text tells -0 (80000000) from 0 (00000000) and lets a NaN match itself,
// neither of which == does for floats. Eight digits and the closing zero fit in the 12 characters.
std::string Hex(float value) {
    char text[12];
    std::snprintf(text, sizeof text, "%08x", Bits(value));
    return text;
}

// Every field's bits, to compare whole triangles.
std::string TriangleText(const TModTriangle& t) {
    // The order and the spacing must stay in step with SpecText, because the tests compare the two
    // strings directly. A field added to one has to be added to the other at the same position.
    std::string text;
    for (const TModVertex& v : t.Vertices)
        for (float f : {v.X, v.Y, v.Z, v.NX, v.NY, v.NZ, v.U, v.V, v.U2, v.V2})
            text += Hex(f) + " ";
    for (const TModColor* c : {&t.Diffuse, &t.Ambient, &t.Specular})
        for (float f : {c->R, c->G, c->B, c->A}) text += Hex(f) + " ";
    for (float f : {t.Power, t.RangeValue, t.RangeMax}) text += Hex(f) + " ";
    return text + std::to_string(t.State) + " " + std::to_string(t.SecondTexture) + " " +
           (t.TwoSided ? "both " : "one ") + t.TexName;
}

// The same text from a record's fields.
std::string SpecText(const TriangleSpec& s) {
    std::string text;
    for (int v = 0; v < 3; ++v)
        for (float f : {s.xyz[v][0], s.xyz[v][1], s.xyz[v][2], s.normal[v][0], s.normal[v][1],
                        s.normal[v][2], s.uv[v][0], s.uv[v][1], s.uv2[v][0], s.uv2[v][1]})
            text += Hex(f) + " ";
    // A record keeps the three alphas apart from the colours, so they are woven in here: alphas[0]
    // after diffuse, alphas[1] after ambient and alphas[2] after specular, as TriangleText has
    // them in A.
    for (float f : {s.diffuse[0], s.diffuse[1], s.diffuse[2], s.alphas[0], s.ambient[0],
                    s.ambient[1], s.ambient[2], s.alphas[1], s.specular[0], s.specular[1],
                    s.specular[2], s.alphas[2], s.power, s.rangeValue, s.rangeMax})
        text += Hex(f) + " ";
    // The word "one" is fixed, so a triangle that comes back TwoSided fails the comparison.
    return text + std::to_string(s.state) + " " + std::to_string(s.secondTexture) + " one " +
           s.texName;
}

// Triangles with every field away from the usual, in two ranges and three
// materials that take turns, and numbers glTF cannot hold.
std::vector<TriangleSpec> EveryField() {
    TriangleSpec a;
    // Negative zero, the smallest subnormal float and a very large number are all finite, but
    // careless printing or arithmetic would change their bits.
    a.xyz[0][0] = -0.0f, a.xyz[1][2] = FloatFromBits(0x00000001), a.xyz[2][1] = 1e30f;
    a.uv[1][0] = -2.5f, a.uv[2][1] = 0.1f;
    // 1.5 and -0.25 lie outside the 0 to 1 that glTF allows for a base colour, so the originals
    // have to travel in the extras. 0x3e4ccccd is the float nearest 0.2, and the material names
    // show it as 0.2.
    a.diffuse[0] = 1.5f, a.ambient[1] = FloatFromBits(0x3e4ccccd), a.specular[2] = -0.25f;
    a.alphas[0] = 0.5f, a.alphas[1] = 1, a.alphas[2] = kInf;
    // State 4096 appears in the material name as st4096 and goes with a double-sided material; the
    // zero state of c gives neither.
    a.power = 12.5f, a.rangeValue = 0, a.rangeMax = 100, a.state = 4096, a.secondTexture = 7;
    a.texName = "tex.bmp";
    TriangleSpec b = a;  // the same material, its own second coordinates
    b.uv2[0][0] = 0.75f, b.uv2[2][1] = -0.0f;
    b.normal[1][0] = FloatFromBits(0xFFA00001);  // no unit normal: a signalling NaN
    // This one is a unit normal, as 0.36 + 0.64 = 1, unlike the (2, 0, 0) given to e below.
    b.normal[2][0] = 0.6f, b.normal[2][1] = 0.8f, b.normal[2][2] = 0;
    TriangleSpec c = a;  // another range
    c.rangeValue = 100, c.rangeMax = 200, c.state = 0;
    c.xyz[1][1] = FloatFromBits(0x7FC12345), c.uv[0][0] = -kInf;  // stand-ins in the buffers
    c.texName = "leaf one.tga";
    TriangleSpec d = a;  // no texture line
    d.texName = "none.bmp", d.power = kNan, d.secondTexture = 0;
    TriangleSpec e = a;  // a texture name that is no file name
    e.texName = "d\xc3\xa9j\xc3\xa0";
    e.normal[0][0] = 2, e.normal[0][1] = 0, e.normal[0][2] = 0;
    // Materials are numbered by first use: a and b share m0, c is m1, d is m2 and e is m3. The
    // triangles of m0 are the first, third, sixth and eighth, so none of its runs is longer than
    // one.
    return {a, c, b, d, c, a, e, b};
}

// Each test writes a model file at the path in model, converts it into folder and reads the output
// back with Load. The model's path is built from folder, so folder must stay declared before it.
// The space in "my ant" carries through to the mesh and node names.
class GltfTest : public testing::Test {
protected:
    fs::path folder = FreshTempFolder("gltf");
    std::string model = (folder / "my ant.mod").string();
    SilentProgress progress;
    TestNaming naming;

    void TearDown() override { fs::remove_all(folder); }

    // The ending of the output name picks the form, and the infinite default bounds leave no
    // triangle out.
    std::uint32_t Convert(const std::string& out, float lowerBound = -kInf,
                          float upperBound = kInf) {
        const GltfForm form = out.ends_with(".glb") ? GltfForm::Binary : GltfForm::Text;
        return ConvertModelToGltf(model, (folder / out).string(), form, lowerBound, upperBound,
                                  progress, naming);
    }

    tinygltf::Model Load(const std::string& out) {
        // A failed read or a warning is recorded without ending the test, so the caller still gets
        // whatever was loaded.
        tinygltf::TinyGLTF loader;
        // The images are compared as bytes, never decoded.
        loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int,
                                 const unsigned char*, int, void*) { return true; },
                              nullptr);
        tinygltf::Model loaded;
        std::string error, warning;
        const std::string path = (folder / out).string();
        const bool read = out.ends_with(".glb")
                              ? loader.LoadBinaryFromFile(&loaded, &error, &warning, path)
                              : loader.LoadASCIIFromFile(&loaded, &error, &warning, path);
        EXPECT_TRUE(read) << error;
        EXPECT_EQ(warning, "");
        return loaded;
    }
};

}  // namespace

TEST_F(GltfTest, EveryFieldComesBackBitForBitInBothForms) {
    const std::vector<TriangleSpec> specs = EveryField();
    WriteFileBytes(model, ModelImage(specs));
    for (const char* out : {"out.glb", "out.gltf"}) {
        ASSERT_EQ(Convert(out), specs.size());
        const std::vector<TModTriangle> back = GameTriangles(Load(out));
        // The sizes must match before the loop, because back[t] is not bounds-checked.
        ASSERT_EQ(back.size(), specs.size()) << out;
        for (std::size_t t = 0; t < specs.size(); ++t)
            EXPECT_EQ(TriangleText(back[t]), SpecText(specs[t])) << out << " triangle " << t;
    }
}

TEST_F(GltfTest, MeshesByRangeMaterialsAndImages) {
    WriteFileBytes(model, ModelImage(EveryField()));
    ASSERT_EQ(Convert("out.glb"), 8u);
    ASSERT_EQ(Convert("out.gltf"), 8u);
    const std::vector<unsigned char> glb = [&] {
        const std::string text = ReadFileText(folder / "out.glb");
        return std::vector<unsigned char>(text.begin(), text.end());
    }();
    // The GLB container: magic, version, length, then the JSON chunk.
    EXPECT_EQ(WordAt(glb, 0), 0x46546C67u);
    EXPECT_EQ(WordAt(glb, 4), 2u);
    // The length in the header counts the whole file, header included.
    EXPECT_EQ(WordAt(glb, 8), glb.size());
    // The header takes 12 bytes and the chunk's own length 4 more, so the chunk type is at 16;
    // read lowest byte first, it spells "JSON".
    EXPECT_EQ(WordAt(glb, 16), 0x4E4F534Au);

    for (const char* out : {"out.glb", "out.gltf"}) {
        SCOPED_TRACE(out);
        const tinygltf::Model m = Load(out);
        // There is one mesh, with a node of its own, for each range, although the triangles of the
        // two ranges alternate in the model.
        ASSERT_EQ(m.meshes.size(), 2u);
        EXPECT_EQ(m.meshes[0].name, "my ant_rng0,100");
        EXPECT_EQ(m.meshes[1].name, "my ant_rng100,200");
        ASSERT_EQ(m.nodes.size(), 2u);
        EXPECT_EQ(m.nodes[1].name, "my ant_rng100,200");
        EXPECT_EQ(m.nodes[1].mesh, 1);
        EXPECT_THAT(m.scenes.at(0).nodes, ElementsAre(0, 1));

        // The names keep the game's numbers while baseColor is limited to what glTF allows:
        // diffuse 1.5 becomes 1. The alpha of 0.5 is not carried over either, and the expected
        // fourth component is 1.
        const struct {
            const char* name;
            std::vector<double> baseColor;
            int image;  // -1: no texture
            bool doubleSided;
            const char* alphaMode;
        } materials[] = {
            {"dif1.5,0.8,0.8,0.5_amb0.2,0.2,0.2,1_spc0,0,-0.25,INF_pow12.5_rng0,100_st4096_dirt7_"
             "m0",
             {1, 0.8, 0.8, 1},
             0,
             true,
             "OPAQUE"},
            {"dif1.5,0.8,0.8,0.5_amb0.2,0.2,0.2,1_spc0,0,-0.25,INF_pow12.5_rng100,200_dirt7_m1",
             {1, 0.8, 0.8, 1},
             1,
             false,
             "MASK"},
            {"dif1.5,0.8,0.8,0.5_amb0.2,0.2,0.2,1_spc0,0,-0.25,INF_powNAN_rng0,100_st4096_dirt0_m2",
             {1, 0.8, 0.8, 1},
             -1,
             true,
             "OPAQUE"},
            {"dif1.5,0.8,0.8,0.5_amb0.2,0.2,0.2,1_spc0,0,-0.25,INF_pow12.5_rng0,100_st4096_dirt7_"
             "m3",
             {1, 0.8, 0.8, 1},
             2,
             true,
             "OPAQUE"},
        };
        ASSERT_EQ(m.materials.size(), std::size(materials));
        for (std::size_t i = 0; i < std::size(materials); ++i) {
            const tinygltf::Material& material = m.materials[i];
            EXPECT_EQ(material.name, materials[i].name);
            EXPECT_EQ(material.pbrMetallicRoughness.baseColorFactor, materials[i].baseColor)
                << material.name;
            EXPECT_EQ(material.pbrMetallicRoughness.metallicFactor, 0);
            EXPECT_EQ(material.pbrMetallicRoughness.roughnessFactor, 1);
            const int texture = material.pbrMetallicRoughness.baseColorTexture.index;
            // A material names a texture and the texture names an image, so the image is found in
            // two steps.
            EXPECT_EQ(texture < 0 ? -1 : m.textures.at(std::size_t(texture)).source,
                      materials[i].image)
                << material.name;
            EXPECT_EQ(material.doubleSided, materials[i].doubleSided) << material.name;
            EXPECT_EQ(material.alphaMode, materials[i].alphaMode) << material.name;
        }

        // TEXCOORD_1 only where a second coordinate is not 0 0.
        EXPECT_EQ(m.meshes[0].primitives[0].attributes.count("TEXCOORD_1"), 1u);
        // The second mesh holds c alone, which sets no second coordinates; in the first mesh, b
        // brings them into the primitive it shares with a.
        EXPECT_EQ(m.meshes[1].primitives[0].attributes.count("TEXCOORD_1"), 0u);

        // Four materials need three images, since "none.bmp" has none.
        ASSERT_EQ(m.images.size(), 3u);
        // The binary form embeds the images as buffer views, while the text form refers to files
        // by URI, where a space has to be written as %20.
        if (std::string(out) == "out.glb") {
            for (const tinygltf::Image& image : m.images) {
                EXPECT_EQ(image.mimeType, "image/png");
                const tinygltf::BufferView& view = m.bufferViews.at(std::size_t(image.bufferView));
                const std::vector<unsigned char>& data = m.buffers.at(0).data;
                EXPECT_EQ(std::vector<unsigned char>(
                              data.begin() + std::ptrdiff_t(view.byteOffset),
                              data.begin() + std::ptrdiff_t(view.byteOffset + view.byteLength)),
                          kPng);
            }
        } else {
            EXPECT_EQ(m.images[0].uri, "textures/tex.png");
            EXPECT_EQ(m.images[1].uri, "textures/leaf%20one.png");
            EXPECT_EQ(m.images[2].uri, "textures/d%C3%A9j%C3%A0.png");
            EXPECT_EQ(m.buffers.at(0).uri, "out.bin");
        }
    }
}

TEST_F(GltfTest, TextureNamesThatAreNoUtf8KeepTheirBytes) {
    const struct {
        const char* texName;
        bool asBytes;
    } cases[] = {
        {"\xe9t\xe9.bmp", true},           // Latin-1
        {"\xc3\xa9t\xc3\xa9.bmp", false},  // UTF-8
        {"\xed\xa0\x80.bmp", true},        // a surrogate
        {"\xe0\x80\xaf.bmp", true},        // overlong
        {"\xf4\x90\x80\x80", true},        // past U+10FFFF
    };
    for (const auto& c : cases) {
        TriangleSpec spec;
        spec.texName = c.texName;
        WriteFileBytes(model, ModelImage({spec}));
        ASSERT_EQ(Convert("out.glb"), 1u);
        const tinygltf::Model m = Load("out.glb");
        EXPECT_EQ(m.materials.at(0).extras.Has("textureBytes"), c.asBytes) << c.texName;
        // GameTriangles accepts either form, so the name must come back byte for byte in both
        // cases.
        EXPECT_EQ(GameTriangles(m).at(0).TexName, c.texName);
    }
}

TEST_F(GltfTest, TextModelsBothSidesLineMakesTheMaterialDoubleSided) {
    TriangleSpec spec;
    std::string text = TextModel(3, {spec, spec});
    // Searching from the end changes the second triangle only; 10 is the length of the text
    // replaced. If the line were not there, replace would throw.
    text.replace(text.rfind("dbl_side N"), 10, "dbl_side Y");
    WriteFileText(model, text);
    ASSERT_EQ(Convert("out.glb"), 2u);
    const tinygltf::Model m = Load("out.glb");
    // The two triangles differ in nothing but this line, and that alone must split them into two
    // materials.
    ASSERT_EQ(m.materials.size(), 2u);
    EXPECT_FALSE(m.materials[0].doubleSided);
    EXPECT_TRUE(m.materials[1].doubleSided);
    EXPECT_TRUE(m.materials[1].extras.Get("bothSides").Get<bool>());
    EXPECT_TRUE(GameTriangles(m).at(1).TwoSided);
}

// Many triangles on a grid share corners: the vertex table grows many times,
// and the buffer goes out in several pieces.
TEST_F(GltfTest, SharedCornersAndLargeBuffersComeBackWhole) {
    // 170 by 170 cells give 28900 triangles with 86700 corners, which sharing brings down to 29240
    // vertices.
    constexpr int kSide = 170;
    std::vector<TriangleSpec> specs;
    for (int row = 0; row < kSide; ++row)
        for (int column = 0; column < kSide; ++column) {
            TriangleSpec spec;
            const float x = float(column), y = float(row);
            // Each cell gets only one half of its square, so the corner at (170, 170) belongs to
            // no triangle: 171 * 171 = 29241, less one.
            const float corners[3][2] = {{x, y}, {x + 1, y}, {x, y + 1}};
            for (int v = 0; v < 3; ++v) {
                spec.xyz[v][0] = corners[v][0];
                spec.xyz[v][1] = corners[v][1];
                // Texture coordinates depend on the position alone, so triangles that meet at a
                // corner agree on them and can share the vertex.
                spec.uv[v][0] = corners[v][0] / kSide;
                spec.uv[v][1] = corners[v][1] / kSide;
            }
            specs.push_back(spec);
        }
    WriteFileBytes(model, ModelImage(specs));
    for (const char* out : {"grid.glb", "grid.gltf"}) {
        ASSERT_EQ(Convert(out), specs.size());
        const tinygltf::Model m = Load(out);
        // The grid's corners but the far one: (kSide + 1)^2 - 1.
        EXPECT_EQ(m.accessors.at(0).count, 29240u) << out;
        const std::vector<TModTriangle> back = GameTriangles(m);
        ASSERT_EQ(back.size(), specs.size()) << out;
        for (std::size_t t = 0; t < specs.size(); ++t)
            ASSERT_EQ(TriangleText(back[t]), SpecText(specs[t])) << out << " triangle " << t;
    }
}

TEST_F(GltfTest, RangeLimitsTheTrianglesAndNothingInRangeWritesNothing) {
    WriteFileBytes(model, ModelImage(EveryField()));
    // The two triangles of c, with range 100 to 200, fall outside 0 to 50; the other six have
    // range 0 to 100 and stay, in a single mesh.
    EXPECT_EQ(Convert("low.glb", 0, 50), 6u);
    EXPECT_EQ(Load("low.glb").meshes.size(), 1u);
    EXPECT_EQ(Convert("none.gltf", 300, 400), 0u);
    // With no triangle in range, neither the .gltf nor its .bin may be created, not even empty.
    EXPECT_FALSE(fs::exists(folder / "none.gltf"));
    EXPECT_FALSE(fs::exists(folder / "none.bin"));
}

#ifndef _WIN32
// The Khronos glTF Validator finds no error and no warning; where it is not
// installed (npm's gltf-validator) the test is skipped.
TEST_F(GltfTest, ValidatorFindsNoErrorOrWarning) {
    const std::string validator = VELMORA_GLTF_VALIDATOR;
    if (validator.empty()) GTEST_SKIP() << "gltf-validator is not installed";
    WriteFileBytes(model, ModelImage(EveryField()));
    for (const char* out : {"out.glb", "out.gltf"}) {
        ASSERT_EQ(Convert(out), 8u);
        // The command goes through a shell: the single quotes keep paths with spaces whole, and
        // 2>&1 brings error output into the report too.
        const std::string command = std::string(VELMORA_NODE) + " '" +
                                    VELMORA_VALIDATE_GLTF_SCRIPT + "' '" + validator + "' '" +
                                    (folder / out).string() + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string report;
        char piece[4096];
        // Reads until the command closes its output. Closing the pipe earlier could cut off the
        // report and make the command fail while still writing.
        while (const std::size_t count = std::fread(piece, 1, sizeof piece, pipe))
            report.append(piece, count);
        // pclose waits for the command and returns its exit status, so anything but zero fails the
        // test and prints the report.
        EXPECT_EQ(pclose(pipe), 0) << out << ":\n" << report;
    }
}
#endif
