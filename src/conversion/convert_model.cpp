#include "convert_model.h"

#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <cmath>
#include <string_view>
#include <vector>

#include "errors.h"
#include "file_names.h"
#include "file_system.h"
#include "model_reader.h"
#include "number_text.h"
#include "text_buffer.h"

namespace {

constexpr std::string_view kObjHeader = "# .obj file created by velmora by Quillex";
constexpr std::string_view kMtlHeader = "# .mtl file created by velmora by Quillex";
constexpr std::string_view kTextureFolder = "map_Kd ./textures/";
constexpr std::string_view kTextureExtension = ".tga";

// Longest number line: a keyword, three numbers, blanks and CR LF.
constexpr std::size_t kLineRoom = 16 + 3 * (kMaxFloatTextSize + 1) + 2;
// A material use and a face line: six indices of at most 20 digits.
constexpr std::size_t kFaceRoom = 32 + 6 * 21 + 8;

bool IsSignallingNan(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    return (bits & 0x7f800000u) == 0x7f800000u && (bits & 0x007fffffu) != 0 && (bits & 0x00400000u) == 0;
}

// 1 - v rounded to a single. Double arithmetic gives the same single as extended
// precision for every non-NaN v.
float OneMinus(float v) {
    if (IsSignallingNan(v)) throw EInvalidOp();
    return static_cast<float>(1.0 - static_cast<double>(v));
}

// An ordered comparison with NaN is an invalid operation.
bool InRange(float value, float lowerBound, float upperBound) {
    if (std::isnan(value) || std::isnan(lowerBound) || std::isnan(upperBound)) throw EInvalidOp();
    return !(value > upperBound) && !(value < lowerBound);
}

char* WriteKeyword(char* out, std::string_view keyword) {
    for (char c : keyword) *out++ = c;
    return out;
}

// keyword, then the values separated by single blanks, then CR LF.
void AddNumberLine(TextBuffer& text, std::string_view keyword, std::initializer_list<float> values) {
    char* out = WriteKeyword(text.Reserve(kLineRoom), keyword);
    bool first = true;
    for (float value : values) {
        if (!first) *out++ = ' ';
        first = false;
        out = WriteFloatText(out, value);
    }
    text.Commit(WriteLineEnd(out));
}

// Remembers the texts of recent numbers. Colours repeat from triangle to
// triangle, so most of their texts are found here instead of made again.
class NumberTextCache {
public:
    char* Write(char* out, float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        Entry& entry = entries_[(bits * 0x9E3779B1u) >> (32 - kIndexBits)];
        if (entry.size == 0 || entry.bits != bits) {
            entry.size = static_cast<std::uint8_t>(WriteFloatText(entry.text, value) - entry.text);
            entry.bits = bits;
        }
        std::memcpy(out, entry.text, kMaxFloatTextSize);  // room for it is reserved
        return out + entry.size;
    }

private:
    static constexpr int kIndexBits = 8;
    struct Entry {
        std::uint32_t bits = 0;
        std::uint8_t size = 0;  // 0: empty
        char text[kMaxFloatTextSize];
    };
    std::array<Entry, std::size_t{1} << kIndexBits> entries_{};
};

void AddColorLine(TextBuffer& text, std::string_view keyword, const TModColor& color, NumberTextCache& cache) {
    char* out = WriteKeyword(text.Reserve(kLineRoom), keyword);
    out = cache.Write(out, color.R);
    *out++ = ' ';
    out = cache.Write(out, color.G);
    *out++ = ' ';
    out = cache.Write(out, color.B);
    text.Commit(WriteLineEnd(out));
}

void AddTriangle(const TModTriangle& triangle, std::uint32_t materialNumber, TextBuffer& obj,
                 TextBuffer& mtl, NumberTextCache& colorTexts) {
    char* out = WriteKeyword(mtl.Reserve(kLineRoom), "newmtl m");
    // Material numbers here are signed 32-bit, as in the face pass for any real count.
    mtl.Commit(WriteLineEnd(WriteIntegerText(out, static_cast<std::int32_t>(materialNumber))));

    for (const TModVertex& vertex : triangle.Vertices) {
        AddNumberLine(obj, "v ", {vertex.X, vertex.Y, vertex.Z});
        AddNumberLine(obj, "vt ", {vertex.U, OneMinus(vertex.V)});
    }

    AddColorLine(mtl, "Ka ", triangle.Ambient, colorTexts);
    AddColorLine(mtl, "Kd ", triangle.Diffuse, colorTexts);
    AddColorLine(mtl, "Ks ", triangle.Specular, colorTexts);
    mtl.Append(kTextureFolder);
    // Texture names are file content: the same bytes on every host.
    mtl.AppendLine(ChangeFileExt(TexNameToStr(triangle.TexName), kTextureExtension, PathStyle::Windows));
}

// "usemtl m<d>" and "f a/a b/b c/c" with a = 3d + 1, at out; returns the end.
char* WriteFace(char* out, std::uint64_t d) {
    out = WriteKeyword(out, "usemtl m");
    out = WriteLineEnd(WriteIntegerText(out, static_cast<std::int64_t>(d)));
    out = WriteKeyword(out, "f ");
    for (std::uint64_t corner = 1; corner <= 3; ++corner) {
        const auto index = static_cast<std::int64_t>(3 * d + corner);
        out = WriteIntegerText(out, index);
        *out++ = '/';
        out = WriteIntegerText(out, index);
        if (corner < 3) *out++ = ' ';
    }
    return WriteLineEnd(out);
}

// The face lines follow from the converted count alone, so they are made
// while the OBJ is saved, a piece at a time, instead of being held in memory.
class FaceSection {
public:
    explicit FaceSection(std::uint32_t count) : count_(count), buffer_(kPieceSize) {}

    std::string_view NextPiece() {
        char* const begin = buffer_.data();
        char* const last = begin + buffer_.size() - kFaceRoom;
        char* out = begin;
        while (next_ < count_ && out <= last) out = WriteFace(out, next_++);
        return {begin, static_cast<std::size_t>(out - begin)};
    }

private:
    static constexpr std::size_t kPieceSize = std::size_t{1} << 20;
    std::uint64_t next_ = 0;
    std::uint64_t count_;
    std::vector<char> buffer_;
};

// The pieces of text, then those of more until it gives an empty one.
ContentSource Concatenated(const TextBuffer& text, std::function<std::string_view()> more) {
    return [pieces = text.Pieces(), next = std::size_t{0}, more = std::move(more)]() mutable {
        while (next < pieces.size())
            if (const std::string_view piece = pieces[next++]; !piece.empty()) return piece;
        return more();
    };
}

ContentSource Whole(const TextBuffer& text) {
    return Concatenated(text, [] { return std::string_view(); });
}

}  // namespace

void ThrowIfProgressMaximumInvalid(std::int32_t maximum) {
    if (maximum < 0) throw EInvalidOperation("TProgressBar property out of range");
}

std::uint32_t ConvertModel(const std::string& modelPath, const std::string& objPath,
                           const std::string& mtlPath, float lowerBound, float upperBound,
                           ConversionProgress& progress) {
    // Saving the MTL over the OBJ just written would lose the OBJ.
    if (PathsNameSameFile(objPath, mtlPath))
        throw EFCreateError(mtlPath, "The OBJ file and the MTL file would be the same file");

    InputFile model(modelPath);
    TextBuffer obj;
    obj.AppendLine(kObjHeader);
    obj.Append("mtllib ");
    obj.AppendLine(ExtractFileName(mtlPath));
    obj.AppendLine("s off");
    obj.AppendLine("o colobot_obj");
    TextBuffer mtl;
    mtl.AppendLine(kMtlHeader);

    ModelReader reader(model);
    const std::uint32_t triangleCount = reader.ReadHeader().TriangleCount;
    progress.SetMaximum(static_cast<std::int32_t>(2 * triangleCount));  // 32-bit wrap-around intended

    // Converted triangles: vertices to the OBJ, a material each to the MTL.
    std::uint32_t converted = 0;
    TModTriangle triangle;
    auto colorTexts = std::make_unique<NumberTextCache>();
    for (std::uint32_t i = 0; i < triangleCount; ++i) {
        reader.ReadTriangle(triangle);
        if (!InRange(triangle.RangeValue, lowerBound, upperBound)) continue;
        AddTriangle(triangle, converted, obj, mtl, *colorTexts);
        ++converted;
        progress.Step();
        progress.ProcessMessages();
    }
    if (converted == 0) return 0;

    // One material use and one face per converted triangle.
    for (std::uint64_t d = 0; d < converted; ++d) {
        progress.Step();
        progress.ProcessMessages();
    }

    FaceSection faces(converted);
    SaveFileContent(objPath, Concatenated(obj, [&faces] { return faces.NextPiece(); }), model);
    SaveFileContent(mtlPath, Whole(mtl), model);
    return converted;
}
