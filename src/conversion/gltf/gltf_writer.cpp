/*
 * Gathers a model's triangles in memory by material and range, then turns them into glTF JSON and
 * a binary buffer. AddTriangle looks up the material, which may bring a new mesh and image with
 * it, then merges equal vertices through that material's hash table and appends to its index list.
 * Save has MakeJson lay out the buffer and describe it, and WriteBuffer then emits the numbers
 * through BufferStream. Those two share no list of offsets: they agree only because they walk the
 * same meshes, materials and images in the same order and with the same sizes, so a change to one
 * needs its match in the other.
 */
#include "detail/gltf_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "conversion/files/file_names.h"
#include "conversion/game_model/triangle_normal.h"
#include "conversion/numbers/shortest_text.h"
#include "conversion/wavefront/material_name.h"

namespace {

// JSON whose numbers are singles: each is written as the shortest text that
// reads back as the same single, and keys keep the order they were added in.
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                  std::int64_t, std::uint64_t, float>;

// The game's state bit for a triangle drawn from both sides.
constexpr std::uint32_t kTwoSidedState = 4096;

// glTF's codes.
constexpr int kFloatComponent = 5126;
constexpr int kUnsignedIntComponent = 5125;
constexpr int kArrayBufferTarget = 34962;
constexpr int kElementArrayBufferTarget = 34963;

// A GLB file: a 12-byte header ("glTF", version 2, total length), then
// chunks of an 8-byte head (length, type) and data padded to 4 bytes.
constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kGlbVersion = 2;
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"
constexpr std::uint64_t kGlbHeaderSize = 12, kChunkHeadSize = 8;
// The total length goes into a 32-bit field of the header, which sets this limit.
constexpr std::uint64_t kMaxGlbSize = 0xFFFFFFFFu;

// The buffer goes out in pieces of about a megabyte.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

// A vertex whose buffers hold a stand-in: its index, then its ten values as
// the model holds them.
constexpr std::uint64_t kExactRecordSize = 44;

// glTF asks normals of unit length; its validator accepts 0.00674 off.
constexpr double kUnitTolerance = 0.005;

// A vertex as the model holds it: the bits of X, Y, Z, U, V, NX, NY, NZ, U2, V2.
using VertexBits = std::array<std::uint32_t, 10>;
// Places in VertexBits. They must follow the order in which BitsOf fills the array, and that order
// is also the one the exact records are written in.
enum : std::size_t { kX, kY, kZ, kU, kV, kNX, kNY, kNZ, kU2, kV2 };

// Bits are kept instead of floats so that equality means the same stored value: a NaN matches
// itself, while 0 and -0 stay two different vertices.
VertexBits BitsOf(const TModVertex& v) {
    return {std::bit_cast<std::uint32_t>(v.X),  std::bit_cast<std::uint32_t>(v.Y),
            std::bit_cast<std::uint32_t>(v.Z),  std::bit_cast<std::uint32_t>(v.U),
            std::bit_cast<std::uint32_t>(v.V),  std::bit_cast<std::uint32_t>(v.NX),
            std::bit_cast<std::uint32_t>(v.NY), std::bit_cast<std::uint32_t>(v.NZ),
            std::bit_cast<std::uint32_t>(v.U2), std::bit_cast<std::uint32_t>(v.V2)};
}

float FloatOf(std::uint32_t bits) { return std::bit_cast<float>(bits); }

bool IsFinite(std::uint32_t bits) { return std::isfinite(FloatOf(bits)); }

// Equal bits give equal hashes, which VertexOf relies on to find a vertex again.
std::size_t HashOf(const VertexBits& bits) {
    std::uint64_t hash = 0x9E3779B97F4A7C15u;
    for (std::uint32_t word : bits) {
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
        // Folds the high half into the low one. VertexOf keeps only the low bits as the slot, and
        // a multiplication alone carries nothing from the high bits down to them.
        hash ^= hash >> 32;
    }
    return static_cast<std::size_t>(hash);
}

// A normal glTF takes as it is.
bool IsUnitNormal(const VertexBits& v) {
    if (!IsFinite(v[kNX]) || !IsFinite(v[kNY]) || !IsFinite(v[kNZ])) return false;
    // Squared in doubles, so that large singles cannot overflow to infinity. A normal of 0.6 0.8 0
    // has length 1 and passes; 0 0 0 is off by 1 and fails.
    const double x = FloatOf(v[kNX]), y = FloatOf(v[kNY]), z = FloatOf(v[kNZ]);
    return std::abs(std::sqrt(x * x + y * y + z * z) - 1) <= kUnitTolerance;
}

// The unit normal of the triangle's positions in glTF's axes, which face the
// way the game's numbers turn (the right-hand rule on the game's numbers);
// 0 1 0 where they span no area or are no numbers.
std::array<float, 3> FaceNormal(const TModVertex (&v)[3]) {
    const std::optional<std::array<double, 3>> n = TriangleNormal(v);
    if (!n) return {0, 1, 0};
    // X and Z change places here just as they do for the stored normals in WriteBuffer, so
    // PutFloat can write the three values in the order given.
    return {float((*n)[2]), float((*n)[1]), float((*n)[0])};
}

// The number, or the word a material name uses for a non-number.
Json NumberValue(float value) {
    // JSON has no number for NaN or the infinities, so those become strings and a reader of the
    // extras must expect either kind.
    if (std::isfinite(value)) return value;
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

Json ColorValue(const TModColor& color) {
    return Json::array(
        {NumberValue(color.R), NumberValue(color.G), NumberValue(color.B), NumberValue(color.A)});
}

// Whether text is well-formed UTF-8, which JSON strings must be.
bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the sequence's length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte such as 0x80 matches none of the patterns and gets 0, which is refused
        // below.
        const std::size_t length = lead < 0x80       ? 1
                                   : lead >> 5 == 6  ? 2
                                   : lead >> 4 == 14 ? 3
                                   : lead >> 3 == 30 ? 4
                                                     : 0;
        // 0xC0 and 0xC1 could only start overlong forms of ASCII, and a lead above 0xF4 would pass
        // U+10FFFF. The length is checked here, before the loop below reads the following bytes.
        if (length == 0 || (length == 2 && lead < 0xC2) || lead > 0xF4 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if (static_cast<unsigned char>(text[i + k]) >> 6 != 2) return false;
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        const auto second =
            static_cast<unsigned char>(text[i + std::min<std::size_t>(1, length - 1)]);
        // For a one-byte character second is the lead itself, which is below 0x80 and so meets
        // none of these cases. E0 80 80 is refused as overlong, ED A0 80 as a surrogate.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
            return false;
        i += length;
    }
    return true;
}

// A relative URI naming fileName: every byte but the unreserved ones as %XX.
std::string UriOf(std::string_view fileName) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string uri;
    for (const char c : fileName) {
        const auto byte = static_cast<unsigned char>(c);
        // Tested by ranges and not by isalnum, whose answer depends on the locale. A percent sign
        // or a slash in the name is escaped as well, so the result stays one path segment: "a
        // b%.png" becomes "a%20b%25.png".
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~')
            uri += c;
        else
            uri.append(1, '%').append(1, kHexDigits[byte >> 4]).append(1, kHexDigits[byte & 15]);
    }
    return uri;
}

// The image types glTF holds, by their first bytes.
std::optional<std::string_view> ImageMimeType(const std::vector<unsigned char>& bytes) {
    static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr unsigned char kJpeg[] = {0xFF, 0xD8, 0xFF};
    // Takes the array by reference so that sizeof gives its length. The size is compared first, so
    // a file shorter than the signature is not read past its end.
    const auto startsWith = [&bytes](const auto& magic) {
        return bytes.size() >= sizeof magic &&
               std::equal(std::begin(magic), std::end(magic), bytes.begin());
    };
    if (startsWith(kPng)) return "image/png";
    if (startsWith(kJpeg)) return "image/jpeg";
    return std::nullopt;
}

std::string ObjectName(const std::string& modelPath) {
    const std::string name = ChangeFileExt(ExtractFileName(modelPath), "");
    // An empty name gets a placeholder, so mesh and node names do not start directly with the
    // range suffix.
    return name.empty() ? "_" : name;
}

std::string RangeName(const std::string& objectName, float lowerBound, float upperBound) {
    // Room for one number at a time: each text is appended to name before the next one overwrites
    // it. With the object name "house", a NaN lower and an infinite upper bound give
    // "house_rngNAN,INF".
    char digits[2 * kShortestTextRoom];
    const auto write = [](char* out, float value) -> char* {
        if (std::isfinite(value)) return WriteShortestText(out, value);
        const std::string_view word = std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF";
        return std::copy(word.begin(), word.end(), out);
    };
    std::string name = objectName + "_rng";
    name.append(digits, write(digits, lowerBound));
    name += ',';
    name.append(digits, write(digits, upperBound));
    return name;
}

// The little-endian bytes of the buffer, gathered into pieces for the file.
class BufferStream {
public:
    // Keeps references to the file and the progress, so both must outlive the stream. There is no
    // destructor that writes the rest: whoever fills the stream must call Flush at the end, before
    // the file is committed.
    BufferStream(OutputFile& file, ConversionProgress& progress)
        : file_(file), progress_(progress), piece_(new unsigned char[kPieceSize]) {}
    void PutWord(std::uint32_t word) {
        // A word is not split between pieces. Where fewer than four bytes are left, the shorter
        // piece goes out first; this can happen after PutBytes has left filled_ at a place that is
        // not a multiple of 4.
        if (kPieceSize - filled_ < 4) Flush();
        unsigned char* out = piece_.get() + filled_;
        // Taken apart by shifts, so the file is little-endian whatever the machine's own byte
        // order.
        out[0] = static_cast<unsigned char>(word);
        out[1] = static_cast<unsigned char>(word >> 8);
        out[2] = static_cast<unsigned char>(word >> 16);
        out[3] = static_cast<unsigned char>(word >> 24);
        filled_ += 4;
    }
    void PutFloat(float value) { PutWord(std::bit_cast<std::uint32_t>(value)); }
    void PutBytes(const unsigned char* bytes, std::size_t count) {
        // Fills the piece up and sends it as often as needed, so count may be larger than a piece,
        // as an image can be. A count of 0 does nothing.
        while (count > 0) {
            if (filled_ == kPieceSize) Flush();
            const std::size_t part = std::min(count, kPieceSize - filled_);
            std::memcpy(piece_.get() + filled_, bytes, part);
            filled_ += part;
            bytes += part;
            count -= part;
        }
    }
    void Flush() {
        if (filled_ == 0) return;
        // Called once per piece, which lets progress be served during a long save without a call
        // for every number.
        progress_.ProcessMessagesWhileSaving();
        file_.Write(std::string_view(reinterpret_cast<const char*>(piece_.get()), filled_));
        filled_ = 0;
    }

private:
    OutputFile& file_;
    ConversionProgress& progress_;
    std::unique_ptr<unsigned char[]> piece_;
    std::size_t filled_ = 0;
};

}  // namespace

struct GltfWriter::State {
    // The triangles of one material, with their vertices.
    struct Primitive {
        // Only appended to, since a vertex's place here is the index that indices, slots,
        // standInNormals and inexact refer to.
        std::vector<VertexBits> vertices;
        // Three per triangle, already in the corner order glTF needs.
        std::vector<std::uint32_t> indices;
        // Open addressing over vertices: index + 1, 0 for an empty slot; at
        // most half full.
        std::vector<std::uint32_t> slots = std::vector<std::uint32_t>(64);
        // The normals that stand in for those glTF cannot take, by vertex.
        std::vector<std::pair<std::uint32_t, std::array<float, 3>>> standInNormals;
        // The vertices whose buffers hold a stand-in, in order.
        std::vector<std::uint32_t> inexact;
        // Runs of the triangles' places in the model: first, count.
        std::vector<std::array<std::uint64_t, 2>> runs;
        // Decides both whether MakeJson adds the TEXCOORD_1 view and whether WriteBuffer emits its
        // numbers.
        bool hasSecondUv = false;
    };
    struct Material {
        // The first triangle that had this material; later ones share its key and so hold the same
        // values.
        TModTriangle values;  // its vertices unused
        std::uint32_t mesh = 0;
        // A place in images. It serves as the texture index too, because MakeJson makes one
        // texture per image in the same order.
        std::optional<std::uint32_t> image;
        bool alphaCuts = false;
        Primitive primitive;
    };
    struct Mesh {
        float lowerBound = 0, upperBound = 0;
        // Places in State's materials, which are also the material indices in the JSON.
        std::vector<std::uint32_t> materials;
    };
    struct Image {
        std::string fileName;
        std::optional<std::vector<unsigned char>> bytes;  // held in a ".glb"
        // A view of one of ImageMimeType's string literals, which last as long as the program, so
        // moving the Image leaves it valid.
        std::string_view mimeType;
    };

    State(const std::string& modelPath, const std::string& outPath, bool isBinary,
          const InputFile& openModel, ConversionProgress& modelProgress, TextureNaming& naming)
        : gltfPath(outPath),
          binPath(ChangeFileExt(outPath, ".bin")),
          objectName(ObjectName(modelPath)),
          binary(isBinary),
          progress(modelProgress),
          textureNaming(naming),
          gltfFile(outPath, openModel) {
        // Only a ".gltf" has a second output file. Save dereferences binFile on that same
        // condition.
        if (!isBinary) binFile.emplace(binPath, openModel);
    }

    std::uint32_t MaterialOf(const TModTriangle& t);
    std::uint32_t MeshOf(float lowerBound, float upperBound);
    std::optional<std::uint32_t> ImageOf(const std::string& texName);
    std::uint32_t VertexOf(Primitive& primitive, const TModTriangle& t, int corner);
    Json MakeJson(std::uint64_t& bufferSize);
    void WriteBuffer(BufferStream& out) const;

    std::string gltfPath, binPath, objectName;
    bool binary;
    ConversionProgress& progress;
    TextureNaming& textureNaming;
    OutputFile gltfFile;
    std::optional<OutputFile> binFile;

    std::vector<Material> materials;
    std::vector<Mesh> meshes;
    std::vector<Image> images;
    std::unordered_map<std::string, std::uint32_t> materialByKey;
    // Keyed by the bounds' bits, because a NaN used as a float key would break the strict ordering
    // a map needs.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> meshByRange;
    std::map<std::string, std::uint32_t, std::less<>> imageByName;
    // Members and not locals, so that their storage is used again for the next triangle instead of
    // being allocated anew.
    std::string key, lastKey;
    std::uint32_t lastMaterial = 0;
    std::uint64_t triangleCount = 0;
    bool imagesBeside = false;  // a ".glb" names an image found by URI
};

std::uint32_t GltfWriter::State::MeshOf(float lowerBound, float upperBound) {
    const auto range = std::pair(std::bit_cast<std::uint32_t>(lowerBound),
                                 std::bit_cast<std::uint32_t>(upperBound));
    // The new index is the size before the mesh is added, so the push_back must follow directly.
    // With two meshes known, a new range gets 2 and becomes meshes[2]; a known range keeps its
    // first index.
    const auto [found, added] = meshByRange.emplace(range, std::uint32_t(meshes.size()));
    if (added) meshes.push_back({lowerBound, upperBound, {}});
    return found->second;
}

std::optional<std::uint32_t> GltfWriter::State::ImageOf(const std::string& texName) {
    if (texName.empty()) return std::nullopt;
    // The naming may give no file for a texture. The material then gets no image, as with an empty
    // name, but its extras still keep the texture's name.
    const std::optional<std::string> fileName = textureNaming.TextureFileName(texName);
    if (!fileName) return std::nullopt;
    // Looked up by file name and not by texture name, so two textures that lead to the same file
    // share one image and its bytes are held once.
    if (const auto known = imageByName.find(*fileName); known != imageByName.end())
        return known->second;
    Image image{*fileName, std::nullopt, {}};
    // Without bytes the image stays a URI: so it is for a ".gltf", whose bytes are not asked for
    // here, and for a ".glb" where the naming has none to give. The second case leaves
    // imagesBeside as it was.
    if (binary)
        if (auto bytes = textureNaming.ImageBytes(texName)) {
            if (const auto mimeType = ImageMimeType(*bytes)) {
                image.bytes = std::move(bytes);
                image.mimeType = *mimeType;
            } else {
                // glTF holds no other kind: it goes beside, named by URI.
                imagesBeside = true;
            }
        }
    const auto index = static_cast<std::uint32_t>(images.size());
    images.push_back(std::move(image));
    imageByName.emplace(*fileName, index);
    return index;
}

std::uint32_t GltfWriter::State::MaterialOf(const TModTriangle& t) {
    // The key: every value's bits, the side flag and the texture name.
    const std::uint32_t words[] = {std::bit_cast<std::uint32_t>(t.Diffuse.R),
                                   std::bit_cast<std::uint32_t>(t.Diffuse.G),
                                   std::bit_cast<std::uint32_t>(t.Diffuse.B),
                                   std::bit_cast<std::uint32_t>(t.Diffuse.A),
                                   std::bit_cast<std::uint32_t>(t.Ambient.R),
                                   std::bit_cast<std::uint32_t>(t.Ambient.G),
                                   std::bit_cast<std::uint32_t>(t.Ambient.B),
                                   std::bit_cast<std::uint32_t>(t.Ambient.A),
                                   std::bit_cast<std::uint32_t>(t.Specular.R),
                                   std::bit_cast<std::uint32_t>(t.Specular.G),
                                   std::bit_cast<std::uint32_t>(t.Specular.B),
                                   std::bit_cast<std::uint32_t>(t.Specular.A),
                                   std::bit_cast<std::uint32_t>(t.Power),
                                   std::bit_cast<std::uint32_t>(t.RangeValue),
                                   std::bit_cast<std::uint32_t>(t.RangeMax),
                                   t.State,
                                   t.SecondTexture,
                                   t.TwoSided ? 1u : 0u};
    // The 18 words always take 72 bytes, so the texture name behind them cannot run together with
    // the values. Comparing bits also keeps 0 and -0 apart and lets equal NaNs match.
    key.assign(reinterpret_cast<const char*>(words), sizeof words);
    key += t.TexName;
    // Neighbouring triangles mostly share their material.
    if (!materials.empty() && key == lastKey) return lastMaterial;
    // One lookup both finds and reserves: a new key gets the index its material will have once it
    // is pushed below. Materials are not removed or reordered, so that index stays good.
    const auto [found, added] = materialByKey.emplace(key, std::uint32_t(materials.size()));
    if (added) {
        Material material;
        material.values = t;
        material.mesh = MeshOf(t.RangeValue, t.RangeMax);
        material.image = ImageOf(t.TexName);
        // Alpha is asked about only where an image was found; without one there is nothing to cut
        // out.
        material.alphaCuts = material.image && textureNaming.ImageHasAlpha(t.TexName);
        // Listed under its mesh once, when first seen, which gives the order of the mesh's
        // primitives.
        meshes[material.mesh].materials.push_back(found->second);
        materials.push_back(std::move(material));
    }
    lastKey = key;
    lastMaterial = found->second;
    return found->second;
}

std::uint32_t GltfWriter::State::VertexOf(Primitive& primitive, const TModTriangle& t, int corner) {
    const VertexBits bits = BitsOf(t.Vertices[corner]);
    // The number of slots starts at 64 and only doubles, so it stays a power of two and size - 1
    // works as a mask.
    std::size_t mask = primitive.slots.size() - 1;
    std::size_t slot = HashOf(bits) & mask;
    // Linear probing: steps on to the next slot, wrapping at the end, until it meets the same bits
    // or an empty slot. The loop ends because the table is kept at most half full. The slot it
    // stops at is where a new vertex goes.
    for (; primitive.slots[slot] != 0; slot = (slot + 1) & mask)
        if (primitive.vertices[primitive.slots[slot] - 1] == bits) return primitive.slots[slot] - 1;

    const auto index = static_cast<std::uint32_t>(primitive.vertices.size());
    primitive.vertices.push_back(bits);
    primitive.slots[slot] = index + 1;
    // Tests bits and not values: -0 has its sign bit set, so it counts as a second coordinate and
    // is kept.
    if (bits[kU2] != 0 || bits[kV2] != 0) primitive.hasSecondUv = true;
    const bool unitNormal = IsUnitNormal(bits);
    if (!unitNormal) primitive.standInNormals.emplace_back(index, FaceNormal(t.Vertices));
    if (!unitNormal || !IsFinite(bits[kX]) || !IsFinite(bits[kY]) || !IsFinite(bits[kZ]) ||
        !IsFinite(bits[kU]) || !IsFinite(bits[kV]) || !IsFinite(bits[kU2]) || !IsFinite(bits[kV2]))
        primitive.inexact.push_back(index);
    // Checked after each new vertex: the 32nd fills half of 64 slots and makes them 128, the 64th
    // makes them 256.
    if (2 * primitive.vertices.size() >= primitive.slots.size()) {
        // Twice the slots, each vertex placed anew.
        std::vector<std::uint32_t> slots(2 * primitive.slots.size());
        mask = slots.size() - 1;
        // The stored vertices are already distinct, so each needs only the next empty slot and no
        // comparison. The old slot and mask are not used after this.
        for (std::uint32_t k = 0; k < primitive.vertices.size(); ++k) {
            std::size_t s = HashOf(primitive.vertices[k]) & mask;
            while (slots[s] != 0) s = (s + 1) & mask;
            slots[s] = k + 1;
        }
        primitive.slots = std::move(slots);
    }
    return index;
}

// Builds the whole JSON document and hands back the size of the buffer it describes. Each call of
// addView claims the next stretch of that buffer, so the order of the calls is the file's layout.
Json GltfWriter::State::MakeJson(std::uint64_t& bufferSize) {
    Json root;
    root["asset"] = {{"version", "2.0"}, {"generator", "velmora"}};
    root["scene"] = 0;
    Json sceneNodes = Json::array(), nodes = Json::array(), jsonMeshes = Json::array();
    Json accessors = Json::array(), bufferViews = Json::array();
    std::uint64_t offset = 0;
    // The view states its true length while the next offset is rounded up to 4: a 10-byte image
    // moves it on by 12. WriteBuffer's pad fills those two bytes. The target is given only for
    // vertex and index data, not for images or exact records.
    const auto addView = [&](std::uint64_t byteLength, std::optional<int> target) {
        Json view = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", byteLength}};
        if (target) view["target"] = *target;
        bufferViews.push_back(std::move(view));
        offset += (byteLength + 3) / 4 * 4;
        return bufferViews.size() - 1;
    };
    const auto addAccessor = [&](std::uint64_t count, int componentType, const char* type,
                                 int target) {
        // The type's fourth character gives the element's size: '3' in VEC3 is 12 bytes, '2' in
        // VEC2 is 8, and the 'L' of SCALAR is 4. All components used here are 4 bytes wide.
        const std::size_t view = addView(count * (type[3] == '3'   ? 12
                                                  : type[3] == '2' ? 8
                                                                   : 4),
                                         target);
        accessors.push_back({{"bufferView", view},
                             {"componentType", componentType},
                             {"count", count},
                             {"type", type}});
        return accessors.size() - 1;
    };

    // A mesh comes into being together with its first material, so its list of primitives is not
    // empty, as glTF demands.
    for (std::uint32_t m = 0; m < meshes.size(); ++m) {
        Json primitives = Json::array();
        for (const std::uint32_t materialIndex : meshes[m].materials) {
            const Primitive& p = materials[materialIndex].primitive;
            const auto count = static_cast<std::uint64_t>(p.vertices.size());
            // The bounds of the positions as the buffer holds them.
            float low[3] = {INFINITY, INFINITY, INFINITY},
                  high[3] = {-INFINITY, -INFINITY, -INFINITY};
            for (const VertexBits& bits : p.vertices) {
                // Takes the same X and Z swap and the same 0 for non-finite numbers as
                // WriteBuffer. glTF wants min and max to match the stored data, so the two must
                // change together.
                const std::uint32_t position[3] = {bits[kZ], bits[kY], bits[kX]};
                for (int c = 0; c < 3; ++c) {
                    const float value = IsFinite(position[c]) ? FloatOf(position[c]) : 0.0f;
                    low[c] = std::min(low[c], value);
                    high[c] = std::max(high[c], value);
                }
            }
            Json attributes;
            const std::size_t position =
                addAccessor(count, kFloatComponent, "VEC3", kArrayBufferTarget);
            accessors[position]["min"] = Json::array({low[0], low[1], low[2]});
            accessors[position]["max"] = Json::array({high[0], high[1], high[2]});
            attributes["POSITION"] = position;
            attributes["NORMAL"] = addAccessor(count, kFloatComponent, "VEC3", kArrayBufferTarget);
            attributes["TEXCOORD_0"] =
                addAccessor(count, kFloatComponent, "VEC2", kArrayBufferTarget);
            if (p.hasSecondUv)
                attributes["TEXCOORD_1"] =
                    addAccessor(count, kFloatComponent, "VEC2", kArrayBufferTarget);
            const std::size_t indices = addAccessor(p.indices.size(), kUnsignedIntComponent,
                                                    "SCALAR", kElementArrayBufferTarget);
            Json extras = {{"triangles", p.runs}};
            if (!p.inexact.empty())
                extras["exactVertices"] = {
                    {"bufferView", addView(kExactRecordSize * p.inexact.size(), std::nullopt)},
                    {"count", p.inexact.size()}};
            primitives.push_back({{"attributes", std::move(attributes)},
                                  {"indices", indices},
                                  {"material", materialIndex},
                                  {"extras", std::move(extras)}});
        }
        const std::string name = RangeName(objectName, meshes[m].lowerBound, meshes[m].upperBound);
        jsonMeshes.push_back({{"name", name}, {"primitives", std::move(primitives)}});
        // Mesh m gets node m, which is why the loop's index serves for both the node's mesh and
        // the scene's node list.
        nodes.push_back({{"name", name}, {"mesh", m}});
        sceneNodes.push_back(m);
    }

    Json jsonImages = Json::array(), textures = Json::array();
    for (const Image& image : images) {
        // Images with bytes get their views after those of the meshes, matching the last loop of
        // WriteBuffer.
        Json jsonImage = {{"name", image.fileName}};
        if (image.bytes) {
            jsonImage["bufferView"] = addView(image.bytes->size(), std::nullopt);
            jsonImage["mimeType"] = image.mimeType;
        } else {
            jsonImage["uri"] = "textures/" + UriOf(image.fileName);
        }
        textures.push_back({{"source", jsonImages.size()}});
        jsonImages.push_back(std::move(jsonImage));
    }

    Json jsonMaterials = Json::array();
    for (std::uint32_t m = 0; m < materials.size(); ++m) {
        const TModTriangle& t = materials[m].values;
        // glTF allows factors from 0 to 1 only. NaN is caught first because clamp would hand it
        // back unchanged; infinity becomes 1 and -infinity 0. The extras keep the values as they
        // were.
        const auto factor = [](float value) {
            return std::isnan(value) ? 1.0f : std::clamp(value, 0.0f, 1.0f);
        };
        Json pbr = {{"baseColorFactor",
                     {factor(t.Diffuse.R), factor(t.Diffuse.G), factor(t.Diffuse.B), 1.0f}}};
        if (materials[m].image) pbr["baseColorTexture"] = {{"index", *materials[m].image}};
        // Written out because glTF takes a missing metallicFactor as 1, a full metal.
        pbr["metallicFactor"] = 0.0f;
        pbr["roughnessFactor"] = 1.0f;
        Json extras = {{"diffuse", ColorValue(t.Diffuse)},
                       {"ambient", ColorValue(t.Ambient)},
                       {"specular", ColorValue(t.Specular)},
                       {"power", NumberValue(t.Power)},
                       {"range", {NumberValue(t.RangeValue), NumberValue(t.RangeMax)}},
                       {"state", t.State},
                       {"secondTexture", t.SecondTexture}};
        if (IsUtf8(t.TexName)) {
            extras["texture"] = t.TexName;
        } else {
            // A name that is not UTF-8 goes out as a list of byte values. As a string, dump would
            // replace the bad bytes and the name could not be recovered.
            Json bytes = Json::array();
            for (const char c : t.TexName) bytes.push_back(static_cast<unsigned char>(c));
            extras["textureBytes"] = std::move(bytes);
        }
        if (t.TwoSided) extras["bothSides"] = true;
        Json material = {{"name", MaterialName(t, m)}, {"pbrMetallicRoughness", std::move(pbr)}};
        // No alphaCutoff is given, so glTF's default of 0.5 decides which texels are drawn.
        if (materials[m].alphaCuts) material["alphaMode"] = "MASK";
        // Either source is enough: the bit in the model's state or the text model's side flag.
        if ((t.State & kTwoSidedState) != 0 || t.TwoSided) material["doubleSided"] = true;
        material["extras"] = std::move(extras);
        jsonMaterials.push_back(std::move(material));
    }

    root["scenes"] = Json::array({{{"nodes", std::move(sceneNodes)}}});
    root["nodes"] = std::move(nodes);
    root["meshes"] = std::move(jsonMeshes);
    root["materials"] = std::move(jsonMaterials);
    // glTF does not allow empty arrays here, so a model without images leaves both out.
    if (!textures.empty()) {
        root["textures"] = std::move(textures);
        root["images"] = std::move(jsonImages);
    }
    root["accessors"] = std::move(accessors);
    root["bufferViews"] = std::move(bufferViews);
    Json buffer = {{"byteLength", offset}};
    // In a ".glb" the missing uri is what points the buffer at the binary chunk. A ".gltf" names
    // the file without its folder, since the two lie side by side.
    if (!binary) buffer["uri"] = UriOf(ExtractFileName(binPath));
    root["buffers"] = Json::array({std::move(buffer)});
    bufferSize = offset;
    return root;
}

// Emits exactly the bytes MakeJson has measured. Nothing here checks the size, so a value added or
// dropped would shift what follows away from its view.
void GltfWriter::State::WriteBuffer(BufferStream& out) const {
    // Zeros up to the next multiple of 4: size 10 needs 2, while size 12 gives (4 - 0) % 4, so
    // none. Only images need it, as the other views are made of 4-byte words.
    const auto pad = [&out](std::uint64_t size) {
        static constexpr unsigned char kZeros[4] = {};
        out.PutBytes(kZeros, static_cast<std::size_t>((4 - size % 4) % 4));
    };
    // In the order of MakeJson's views.
    for (const Mesh& mesh : meshes)
        for (const std::uint32_t materialIndex : mesh.materials) {
            const Primitive& p = materials[materialIndex].primitive;
            // The model's bits in glTF's order; 0 for what glTF takes no such number for.
            const auto put = [&out](std::uint32_t bits) { out.PutWord(IsFinite(bits) ? bits : 0); };
            for (const VertexBits& v : p.vertices)
                for (const std::size_t c : {kZ, kY, kX}) put(v[c]);
            auto standIn = p.standInNormals.begin();
            for (std::uint32_t k = 0; k < p.vertices.size(); ++k) {
                if (standIn != p.standInNormals.end() && standIn->first == k) {
                    for (const float value : (standIn++)->second) out.PutFloat(value);
                } else {
                    for (const std::size_t c : {kNZ, kNY, kNX}) out.PutWord(p.vertices[k][c]);
                }
            }
            for (const VertexBits& v : p.vertices)
                for (const std::size_t c : {kU, kV}) put(v[c]);
            if (p.hasSecondUv)
                for (const VertexBits& v : p.vertices)
                    for (const std::size_t c : {kU2, kV2}) put(v[c]);
            for (const std::uint32_t index : p.indices) out.PutWord(index);
            for (const std::uint32_t index : p.inexact) {
                out.PutWord(index);
                for (const std::uint32_t bits : p.vertices[index]) out.PutWord(bits);
            }
        }
    for (const Image& image : images)
        if (image.bytes) {
            out.PutBytes(image.bytes->data(), image.bytes->size());
            pad(image.bytes->size());
        }
}

GltfWriter::GltfWriter(const std::string& modelPath, const std::string& gltfPath, bool binary,
                       const InputFile& openModel, ConversionProgress& progress,
                       TextureNaming& textureNaming)
    : state_(std::make_unique<State>(modelPath, gltfPath, binary, openModel, progress,
                                     textureNaming)) {}

// Defined here, where State is complete; unique_ptr cannot delete it from the header, which only
// declares it.
GltfWriter::~GltfWriter() = default;

void GltfWriter::AddTriangle(const TModTriangle& triangle) {
    State& s = *state_;
    // MaterialOf may grow materials and move its elements, so the reference is taken from its
    // result. It stays good below because VertexOf changes only the primitive.
    State::Primitive& primitive = s.materials[s.MaterialOf(triangle)].primitive;
    // The game's front turns the other way in glTF's axes.
    for (const int corner : {0, 2, 1})
        primitive.indices.push_back(s.VertexOf(primitive, triangle, corner));
    // Extends the last run where this triangle directly follows it. If a material has triangles 0,
    // 1, 2 and 5, its runs are [0, 3] and [5, 1].
    if (!primitive.runs.empty() &&
        primitive.runs.back()[0] + primitive.runs.back()[1] == s.triangleCount)
        ++primitive.runs.back()[1];
    else
        primitive.runs.push_back({s.triangleCount, 1});
    // Counted last, so that during the call it is this triangle's own place in the model, starting
    // from 0.
    ++s.triangleCount;
}

// Puts the gathered triangles into files. MakeJson has to run before a ".glb" is begun, since the
// header at its front already states the sizes of the JSON and the buffer.
void GltfWriter::Save() {
    State& s = *state_;
    if (!s.binary || s.imagesBeside) s.textureNaming.BeforeSave(s.gltfPath);
    std::uint64_t bufferSize = 0;
    // Compact output on one line. With the replace handler, ill-formed UTF-8 left in a name, such
    // as a file's, turns into replacement characters where the default would throw.
    const std::string json =
        s.MakeJson(bufferSize).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    if (s.binary) {
        const std::uint64_t jsonSize = (json.size() + 3) / 4 * 4;
        // Summed in 64 bits and checked before the casts to 32 bits below, which would otherwise
        // cut a large size short. The check also comes before the first byte is written.
        const std::uint64_t total =
            kGlbHeaderSize + kChunkHeadSize + jsonSize + kChunkHeadSize + bufferSize;
        if (total > kMaxGlbSize)
            throw std::runtime_error(
                "The model is too large for a .glb file (more than 4 GiB); a .gltf file holds it");
        BufferStream out(s.gltfFile, s.progress);
        // Five words, 20 bytes: the 12-byte file header, then the head of the JSON chunk. Its
        // length includes the blanks, so 1001 bytes of JSON are stated as 1004 and followed by
        // three blanks.
        for (const std::uint32_t word :
             {kGlbMagic, kGlbVersion, std::uint32_t(total), std::uint32_t(jsonSize), kJsonChunk})
            out.PutWord(word);
        out.PutBytes(reinterpret_cast<const unsigned char*>(json.data()), json.size());
        // JSON is padded with blanks.
        static constexpr unsigned char kBlanks[4] = {' ', ' ', ' ', ' '};
        out.PutBytes(kBlanks, static_cast<std::size_t>(jsonSize - json.size()));
        // No rounding is needed here, as addView keeps the buffer's size a multiple of 4.
        out.PutWord(std::uint32_t(bufferSize));
        out.PutWord(kBinChunk);
        s.WriteBuffer(out);
        // Sends the last, partly filled piece; Commit knows nothing of what the stream still
        // holds.
        out.Flush();
        s.gltfFile.Commit();
    } else {
        BufferStream bin(*s.binFile, s.progress);
        s.WriteBuffer(bin);
        bin.Flush();
        s.gltfFile.Write(json);
        // Both files are fully written before either is committed. If this commit throws, the
        // ".gltf" is not committed, so no new JSON appears that describes a buffer which is not
        // there.
        s.binFile->Commit();
        s.gltfFile.Commit();
    }
}
