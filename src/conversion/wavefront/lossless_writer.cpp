#include "detail/lossless_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "decimal_text.h"
#include "detail/batch_worker.h"
#include "detail/digit_words.h"
#include "detail/line_writing.h"
#include "detail/obj_writer.h"
#include "detail/output_sink.h"
#include "detail/single_bits.h"
#include "detail/text_buffer.h"
#include "errors.h"
#include "file_names.h"
#include "material_name.h"
#include "number_text.h"
#include "shortest_text.h"
#include "triangle_normal.h"

namespace {

// A keyword, three numbers with their blanks and CR LF.
constexpr std::size_t kLineRoom = 8 + 3 * (kShortestTextRoom + 1) + 2;
// "vt", U and the text of 1 - V.
constexpr std::size_t kTextureLineRoom = 8 + kShortestTextRoom + 1 + kMaxOneMinusSize + 2;
// "f" and three corners of three indices of at most 10 digits.
constexpr std::size_t kFaceRoom = 2 + 3 * (3 * 11) + 2;
// A material use: "usemtl " and its name.
constexpr std::size_t kMaterialUseRoom = 8 + kMaxMaterialNameSize;
// A face of the second object: up to three copied positions, a material use, the face.
constexpr std::size_t kSecondUvFaceRoom = 3 * kLineRoom + kMaterialUseRoom + kFaceRoom;
// Up to twelve new lines, a material use and the face.
constexpr std::size_t kFaceLinesRoom =
    6 * kLineRoom + 6 * kTextureLineRoom + kMaterialUseRoom + kFaceRoom;
static_assert(kFaceLinesRoom <= TextBuffer::kMaxReserve);

// Bits that decide a number's text: every quiet NaN writes the same. Throws
// EInvalidOp for a signalling NaN, as the window's output does.
std::uint32_t TextBits(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const bool notANumber = (bits & kExponentMask) == kExponentMask && (bits & kFractionMask) != 0;
    if (!notANumber) return bits;
    if (IsSignallingNan(value)) throw EInvalidOp();
    return kQuietNanBits;
}

struct LineKey {
    std::uint32_t a = 0, b = 0, c = 0;
    bool operator==(const LineKey&) const = default;
};

// The index (from 1) of each distinct line, by the bits of its numbers: the
// lines' keys in order, and an open-addressing table of their indices, kept
// at most half full. A slot holds an index and the top 32 bits of its key's
// hash, which pick the slot and rule out most other keys without reading
// them. The slots are in hash order, so a table twice the size is filled in
// one pass from start to end. Big tables are read at random, so callers
// prefetch a triangle's slots before they look them up.
class LineIndex {
public:
    // The top bits of splitmix64's finaliser, which every bit of the key
    // reaches; computed once per key, for Prefetch and Find.
    static std::uint32_t Tag(const LineKey& key) {
        std::uint64_t h =
            (std::uint64_t{key.a} | std::uint64_t{key.b} << 32) ^ key.c * 0x9E3779B97F4A7C15u;
        h ^= h >> 30;
        h *= 0xBF58476D1CE4E5B9u;
        h ^= h >> 27;
        h *= 0x94D049BB133111EBu;
        return static_cast<std::uint32_t>((h ^ h >> 31) >> 32);
    }

    // Brings the first slot of the key with this tag towards the cache.
    void Prefetch(std::uint32_t tag) const {
        if (capacity_ == 0) return;
        const Slot* slot = &slots_[Home(tag)];
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        // GCC drops a __builtin_prefetch whose function it finds free of side effects.
        asm volatile("prefetcht0 %0" : : "m"(*slot));
#elif defined(__GNUC__)
        __builtin_prefetch(slot);
#else
        (void)slot;
#endif
    }

    // key's index; added tells whether the line is new.
    std::uint32_t Find(const LineKey& key, std::uint32_t tag, bool& added) {
        if (2 * (keys_.size() + 1) > capacity_) Grow();
        const std::size_t mask = capacity_ - 1;
        for (std::size_t i = Home(tag);; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.index == 0) {
                keys_.push_back(key);
                slot = {tag, static_cast<std::uint32_t>(keys_.size())};
                added = true;
                return slot.index;
            }
            if (slot.tag == tag && keys_[slot.index - 1] == key) {
                added = false;
                return slot.index;
            }
        }
    }

    // A new index for a line already there, written again; Find never gives it.
    std::uint32_t AddCopy(const LineKey& key) {
        keys_.push_back(key);
        return static_cast<std::uint32_t>(keys_.size());
    }

private:
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t index = 0;  // 0: empty
    };
    static constexpr int kFirstCapacityBits = 10;

    std::size_t Home(std::uint32_t tag) const { return tag >> (32 - capacityBits_); }

    void Grow() {
        const int bits = capacity_ == 0 ? kFirstCapacityBits : capacityBits_ + 1;
        std::vector<Slot> slots(std::size_t{1} << bits);
        const std::size_t mask = slots.size() - 1;
        // An old slot's keys land at twice its place or next to it: the new
        // slots are written in order, as memory likes best.
        for (const Slot& slot : slots_) {
            if (slot.index == 0) continue;
            std::size_t i = slot.tag >> (32 - bits);
            while (slots[i].index != 0) i = (i + 1) & mask;
            slots[i] = slot;
        }
        slots_.swap(slots);
        capacity_ = slots_.size();
        capacityBits_ = bits;
    }

    std::vector<LineKey> keys_;  // the key of index i at i - 1
    std::vector<Slot> slots_;
    std::size_t capacity_ = 0;  // 2^capacityBits_, at most 2^32
    int capacityBits_ = 0;
};

bool IsZero(const LineKey& key) { return key.a == 0 && key.b == 0 && key.c == 0; }

bool HasFiniteNormal(const TModVertex& v) {
    return std::isfinite(v.NX) && std::isfinite(v.NY) && std::isfinite(v.NZ);
}

// The unit normal of the triangle's positions, by the right-hand rule;
// 0 0 1 when they span no area.
LineKey FaceNormal(const TModVertex (&v)[3]) {
    const std::optional<std::array<double, 3>> n = TriangleNormal(v);
    if (!n) return {0, 0, std::bit_cast<std::uint32_t>(1.0f)};
    // Adding 0 makes a zero positive: its sign says nothing here and would
    // only keep the line from being shared.
    const auto unit = [&](int i) {
        return std::bit_cast<std::uint32_t>(float((*n)[static_cast<std::size_t>(i)]) + 0.0f);
    };
    return {unit(0), unit(1), unit(2)};
}

// Per corner, the keys of its position, texture coordinates, second texture's
// and normal: a normal that is not finite is the triangle's.
void CornerKeys(const TModTriangle& triangle, LineKey (&keys)[3][4]) {
    bool faceNormalKnown = false;
    LineKey faceNormal;
    for (int i = 0; i < 3; ++i) {
        const TModVertex& v = triangle.Vertices[i];
        keys[i][0] = {TextBits(v.X), TextBits(v.Y), TextBits(v.Z)};
        keys[i][1] = {TextBits(v.U), TextBits(v.V), 0};
        keys[i][2] = {TextBits(v.U2), TextBits(v.V2), 0};
        if (HasFiniteNormal(v)) {
            keys[i][3] = {TextBits(v.NX), TextBits(v.NY), TextBits(v.NZ)};
        } else {
            if (!faceNormalKnown) faceNormal = FaceNormal(triangle.Vertices);
            faceNormalKnown = true;
            keys[i][3] = faceNormal;
        }
    }
}

// The model's file name without extension, as an OBJ name can hold it.
std::string ObjectName(const std::string& modelPath) {
    std::string name = ChangeFileExt(ExtractFileName(modelPath), "");
    for (char& c : name)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F || c == '#') c = '_';
    return name.empty() ? "_" : name;
}

// A triangle's part of the OBJ: the lines it brings, its material use and its
// face. Its positions and texture coordinates are looked up on the caller's
// thread, its normals on the text thread, which has time to spare.
struct FaceLines {
    // per corner: position, texture coordinates, second texture's, normal
    LineKey keys[3][4];
    std::uint32_t indices[3][3] = {};  // per corner: position, texture coordinates, second
    std::uint16_t newLines = 0;        // bit 3 * corner + kind: that line comes first
    bool materialChanges = false;
    std::uint32_t material = 0;
    const std::string* materialName = nullptr;
};

// U, and V as the text of 1 - V, exact (decimal_text.h).
char* WriteTextureLine(char* out, const LineKey& key) {
    out = WriteShortest(WriteKeyword(out, "vt "), std::bit_cast<float>(key.a));
    *out++ = ' ';
    const float v = std::bit_cast<float>(key.b);
    if (std::isfinite(v)) {
        char text[kShortestTextRoom];
        const char* end = WriteShortestText(text, v);
        out = OneMinusDecimal(std::string_view(text, static_cast<std::size_t>(end - text)), out);
    } else {
        out = WriteShortest(out, std::isnan(v) ? v : -v);
    }
    return WriteLineEnd(out);
}

char* WriteNumberLine(char* out, std::string_view keyword, const LineKey& key, int numbers) {
    out = WriteKeyword(out, keyword);
    const std::uint32_t bits[3] = {key.a, key.b, key.c};
    for (int i = 0; i < numbers; ++i) {
        if (i > 0) *out++ = ' ';
        out = WriteShortest(out, std::bit_cast<float>(bits[i]));
    }
    return WriteLineEnd(out);
}

// Writes faces into the OBJ's text, with the lines they bring.
struct FaceText {
    TextBuffer* obj;
    LineIndex* normals;  // used on the text thread alone

    void operator()(std::span<const FaceLines> faces) const {
        // The normals' slots are brought towards the cache a few faces ahead;
        // their tags wait in a ring until the face is written.
        constexpr std::size_t kAhead = 4, kRing = 8;
        static_assert(kRing > kAhead);
        std::uint32_t tags[kRing][3];
        for (std::size_t i = 0; i < std::min(kAhead, faces.size()); ++i)
            PrefetchNormals(faces[i], tags[i % kRing]);
        for (std::size_t i = 0; i < faces.size(); ++i) {
            if (i + kAhead < faces.size())
                PrefetchNormals(faces[i + kAhead], tags[(i + kAhead) % kRing]);
            Write(faces[i], tags[i % kRing]);
        }
    }

    void PrefetchNormals(const FaceLines& face, std::uint32_t (&tags)[3]) const {
        for (int corner = 0; corner < 3; ++corner) {
            tags[corner] = LineIndex::Tag(face.keys[corner][3]);
            normals->Prefetch(tags[corner]);
        }
    }

    void Write(const FaceLines& face, const std::uint32_t (&normalTags)[3]) const {
        std::uint32_t normalIndices[3];
        bool newNormals[3];
        for (int corner = 0; corner < 3; ++corner)
            normalIndices[corner] =
                normals->Find(face.keys[corner][3], normalTags[corner], newNormals[corner]);

        char* out = obj->Reserve(kFaceLinesRoom);
        for (int corner = 0; corner < 3; ++corner) {
            const LineKey(&keys)[4] = face.keys[corner];
            const unsigned bits = face.newLines >> (3 * corner);
            if (bits & 1u) out = WriteNumberLine(out, "v ", keys[0], 3);
            if (bits & 2u) out = WriteTextureLine(out, keys[1]);
            if (bits & 4u) out = WriteTextureLine(out, keys[2]);
            if (newNormals[corner]) out = WriteNumberLine(out, "vn ", keys[3], 3);
        }
        if (face.materialChanges)
            out = WriteLineEnd(WriteText(WriteKeyword(out, "usemtl "), *face.materialName));
        out = WriteKeyword(out, "f");
        for (int corner = 0; corner < 3; ++corner) {
            *out++ = ' ';
            out = WriteIndexText(out, face.indices[corner][0]);
            *out++ = '/';
            out = WriteIndexText(out, face.indices[corner][1]);
            *out++ = '/';
            out = WriteIndexText(out, normalIndices[corner]);
        }
        obj->Commit(WriteLineEnd(out));
    }
};

}  // namespace

struct LosslessWriter::State {
    State(const std::string& objPath, const std::string& mtlPath, const InputFile& openModel,
          ConversionProgress& progress, TextureNaming& naming)
        : textureNaming(naming),
          objFile(objPath, openModel),
          mtlFile(mtlPath, openModel),
          obj(OutputSink(objFile, progress)),
          mtl(OutputSink(mtlFile, progress)),
          faceTexts(FaceText{&obj, &normals}) {
        objFile.FailWritesAtOnce();
        mtlFile.FailWritesAtOnce();
    }

    void AddColorLine(std::string_view keyword, const TModColor& color) {
        const LineKey key = {TextBits(color.R), TextBits(color.G), TextBits(color.B)};
        mtl.Commit(WriteNumberLine(mtl.Reserve(kLineRoom), keyword, key, 3));
    }

    // The material's index. Neighbouring triangles mostly share theirs: the
    // same bits and texture name as the triangle before need no key or lookup.
    std::uint32_t Material(const TModTriangle& triangle) {
        MaterialValues values = ValuesOf(triangle);
        const std::string& texName = triangle.TexName;
        if (recent.index >= 0 && std::memcmp(&values, &recent.values, sizeof values) == 0 &&
            texName == recent.texName)
            return static_cast<std::uint32_t>(recent.index);
        const std::uint32_t material = FindMaterial(triangle);
        recent.values = values;
        recent.texName = texName;
        recent.index = material;
        return material;
    }

    // The material's index by its whole key, its MTL lines written when it is new.
    std::uint32_t FindMaterial(const TModTriangle& triangle) {
        const std::string& texName = triangle.TexName;
        std::string& key = materialKey;
        key.clear();
        for (const TModColor* color : {&triangle.Diffuse, &triangle.Ambient, &triangle.Specular})
            for (float value : {color->R, color->G, color->B, color->A}) {
                const std::uint32_t bits = TextBits(value);
                key.append(reinterpret_cast<const char*>(&bits), sizeof bits);
            }
        for (std::uint32_t bits :
             {TextBits(triangle.Power), TextBits(triangle.RangeValue), TextBits(triangle.RangeMax),
              triangle.State, triangle.SecondTexture})
            key.append(reinterpret_cast<const char*>(&bits), sizeof bits);
        key += texName;
        const auto [entry, added] =
            materials.try_emplace(key, static_cast<std::uint32_t>(materials.size()));
        if (!added) return entry->second;

        materialNames.push_back(MaterialName(triangle, entry->second));
        mtl.Append("newmtl ");
        mtl.AppendLine(materialNames.back());
        AddColorLine("Ka ", triangle.Ambient);
        AddColorLine("Kd ", triangle.Diffuse);
        AddColorLine("Ks ", triangle.Specular);
        if (!texName.empty())
            if (const std::optional<std::string> fileName = textureNaming.TextureFileName(texName))
                mtl.Append(TextureLinesText(*fileName, textureNaming.ImageHasAlpha(texName)));
        return entry->second;
    }

    // How many triangles are taken in before the first of them is looked up:
    // enough to cover a slot's trip from memory.
    static constexpr std::uint64_t kAhead = 4;

    // Looks up the oldest pending triangle's positions and texture coordinates
    // and hands it to the text thread.
    void LookUpOldest() {
        const std::size_t slot = lookedUp++ % kAhead;
        FaceLines& face = pending[slot];
        LineIndex* indexes[3] = {&positions, &textureCoordinates, &textureCoordinates};
        face.newLines = 0;
        for (int corner = 0; corner < 3; ++corner) {
            for (int kind = 0; kind < 3; ++kind) {
                // Second coordinates 0 0 are looked up only when written.
                if (kind == 2 && IsZero(face.keys[corner][2])) {
                    face.indices[corner][kind] = 0;
                    continue;
                }
                bool added = false;
                face.indices[corner][kind] = indexes[kind]->Find(
                    face.keys[corner][kind], pendingTags[slot][corner][kind], added);
                if (added) face.newLines |= static_cast<std::uint16_t>(1u << (3 * corner + kind));
            }
            // Readers such as Blender drop a face that names one position
            // line twice: a corner at an earlier corner's position gets a
            // line of its own, numbered here as the lines are written.
            for (int earlier = 0; earlier < corner; ++earlier)
                if (face.indices[corner][0] == face.indices[earlier][0]) {
                    face.indices[corner][0] = positions.AddCopy(face.keys[corner][0]);
                    face.newLines |= static_cast<std::uint16_t>(1u << (3 * corner));
                    break;
                }
        }
        face.materialChanges = face.material != currentMaterial;
        face.materialName = &materialNames[face.material];
        currentMaterial = face.material;
        faceTexts.Add(face);
    }

    // The index of a line every pass has written: a new one means the
    // model read again is not the model read before.
    static std::uint32_t Written(LineIndex& index, const LineKey& key) {
        bool added = false;
        const std::uint32_t found = index.Find(key, LineIndex::Tag(key), added);
        if (added) throw EInOutError(kReadBeyondEndOfFile, "The model changed while it was read");
        return found;
    }

    // A face of the second object: the model's face again, with its
    // material, positions and normals, and the second texture's coordinates.
    void AddSecondUvFace(const TModTriangle& triangle) {
        const std::uint32_t material = Material(triangle);
        LineKey keys[3][4];
        CornerKeys(triangle, keys);
        char* out = obj.Reserve(kSecondUvFaceRoom);
        std::uint32_t indices[3][3];
        for (int corner = 0; corner < 3; ++corner) {
            indices[corner][0] = Written(positions, keys[corner][0]);
            // A position named twice gets a line of its own, as in the model's face.
            for (int earlier = 0; earlier < corner; ++earlier)
                if (indices[corner][0] == indices[earlier][0]) {
                    indices[corner][0] = positions.AddCopy(keys[corner][0]);
                    out = WriteNumberLine(out, "v ", keys[corner][0], 3);
                    break;
                }
            indices[corner][1] = Written(textureCoordinates, keys[corner][2]);
            indices[corner][2] = Written(normals, keys[corner][3]);
        }
        if (material != secondUvMaterial) {
            secondUvMaterial = material;
            out = WriteLineEnd(WriteText(WriteKeyword(out, "usemtl "), materialNames[material]));
        }
        out = WriteKeyword(out, "f");
        for (const auto& corner : indices) {
            *out++ = ' ';
            out = WriteIndexText(out, corner[0]);
            *out++ = '/';
            out = WriteIndexText(out, corner[1]);
            *out++ = '/';
            out = WriteIndexText(out, corner[2]);
        }
        obj.Commit(WriteLineEnd(out));
    }

    TextureNaming& textureNaming;
    OutputFile objFile, mtlFile;
    TextBuffer obj, mtl;
    LineIndex positions, textureCoordinates;
    LineIndex normals;                           // belongs to faceTexts until its Finish
    BatchWorker<FaceLines, FaceText> faceTexts;  // owns obj until its Finish
    std::unordered_map<std::string, std::uint32_t> materials;
    // By index; read by the text thread, so never moved.
    std::deque<std::string> materialNames;
    std::string materialKey;  // reused, for its capacity
    struct RecentMaterial {
        MaterialValues values;
        std::string texName;
        std::int64_t index = -1;  // none yet
    } recent;                     // the material of the triangle before
    std::int64_t currentMaterial = -1;
    std::string objectName;
    bool anySecondUv = false;
    std::int64_t secondUvMaterial = -1;
    FaceLines pending[kAhead];
    // their keys' tags, per corner: position, texture, second texture
    std::uint32_t pendingTags[kAhead][3][3];
    std::uint64_t taken = 0, lookedUp = 0;  // triangles taken in and looked up
};

LosslessWriter::LosslessWriter(const std::string& modelPath, const std::string& objPath,
                               const std::string& mtlPath, const InputFile& openModel,
                               ConversionProgress& progress, TextureNaming& textureNaming)
    : state_(std::make_unique<State>(objPath, mtlPath, openModel, progress, textureNaming)) {
    state_->obj.AppendLine(kObjHeader);
    state_->obj.Append("mtllib ");
    state_->obj.AppendLine(ExtractFileName(mtlPath));
    state_->objectName = ObjectName(modelPath);
    state_->obj.Append("o ");
    state_->obj.AppendLine(state_->objectName);
    state_->mtl.AppendLine(kMtlHeader);
}

LosslessWriter::~LosslessWriter() = default;

void LosslessWriter::AddTriangle(const TModTriangle& triangle) {
    State& s = *state_;
    // Its material and keys now, so that failures come with this triangle;
    // its lookups once kAhead more triangles have been given, so that its
    // slots reach the cache while those are worked on.
    const std::size_t slot = s.taken % State::kAhead;
    FaceLines& face = s.pending[slot];
    std::uint32_t(&tags)[3][3] = s.pendingTags[slot];
    face.material = s.Material(triangle);
    CornerKeys(triangle, face.keys);
    for (int i = 0; i < 3; ++i) {
        const LineKey(&keys)[4] = face.keys[i];
        if (!IsZero(keys[2])) s.anySecondUv = true;
        for (int kind = 0; kind < 3; ++kind) tags[i][kind] = LineIndex::Tag(keys[kind]);
        s.positions.Prefetch(tags[i][0]);
        s.textureCoordinates.Prefetch(tags[i][1]);
        if (!IsZero(keys[2])) s.textureCoordinates.Prefetch(tags[i][2]);
    }
    if (++s.taken - s.lookedUp == State::kAhead) s.LookUpOldest();
}

bool LosslessWriter::StartSecondUv() {
    State& s = *state_;
    while (s.lookedUp < s.taken) s.LookUpOldest();
    s.faceTexts.Finish();
    if (!s.anySecondUv) return false;
    // Faces without second coordinates name 0 0.
    const LineKey zero;
    bool added = false;
    s.textureCoordinates.Find(zero, LineIndex::Tag(zero), added);
    if (added) s.obj.Commit(WriteTextureLine(s.obj.Reserve(kTextureLineRoom), zero));
    s.obj.Append("o ");
    s.obj.Append(s.objectName);
    s.obj.AppendLine(kSecondUvSuffix);
    return true;
}

void LosslessWriter::AddSecondUvTriangle(const TModTriangle& triangle) {
    state_->AddSecondUvFace(triangle);
}

void LosslessWriter::Save() {
    State& s = *state_;
    s.obj.Flush();
    s.mtl.Flush();
    s.objFile.Commit();
    s.mtlFile.Commit();
}
