/*
 * Formats triangles as OBJ text. AddVertexLines appends position and texture lines to a shared
 * buffer, while FaceSection produces the face lines piecemeal from its own. Faces find their
 * vertices by computed index alone, so triangles must be added in face order.
 */
#include "obj_text.h"

#include <algorithm>
#include <bit>

#include "errors.h"
#include "line_writing.h"
#include "number_text.h"

namespace {

// A material use and a face line: six indices of at most 20 digits.
constexpr std::size_t kFaceRoom = 32 + 6 * 21 + 8;
constexpr std::size_t kFacePieceSize = std::size_t{256} << 10;

// 1 - v rounded to a single. Double arithmetic gives the same single as
// extended precision for every non-NaN v.
float OneMinus(float v) {
    // Checked before subtracting, which would quiet the NaN and hide it from WriteFloatText.
    if (IsSignallingNan(v)) throw EInvalidOp();
    return static_cast<float>(1.0 - static_cast<double>(v));
}

char* WriteNumbers(char* out, float a, float b) {
    out = WriteFloatText(out, a);
    *out++ = ' ';
    return WriteFloatText(out, b);
}

char* WriteFace(char* out, std::uint64_t d) {
    out = WriteKeyword(out, "usemtl m");
    out = WriteLineEnd(WriteIntegerText(out, static_cast<std::int64_t>(d)));
    out = WriteKeyword(out, "f ");
    // Indices count from 1: face 1 gives "f 4/4 5/5 6/6".
    for (std::uint64_t corner = 1; corner <= 3; ++corner) {
        const auto index = static_cast<std::int64_t>(3 * d + corner);
        out = WriteIntegerText(out, index);
        *out++ = '/';
        out = WriteIntegerText(out, index);
        if (corner < 3) *out++ = ' ';
    }
    return WriteLineEnd(out);
}

}  // namespace

void AddVertexLines(std::span<const TModVertex, 3> vertices, TextBuffer& obj) {
    for (const TModVertex& vertex : vertices) {
        // One reservation covers both lines; a throw skips Commit for the pair.
        char* out = WriteKeyword(obj.Reserve(2 * kNumberLineRoom), "v ");
        out = WriteNumbers(out, vertex.X, vertex.Y);
        *out++ = ' ';
        out = WriteLineEnd(WriteFloatText(out, vertex.Z));
        out = WriteKeyword(out, "vt ");
        obj.Commit(WriteLineEnd(WriteNumbers(out, vertex.U, OneMinus(vertex.V))));
    }
}

// The spare face keeps NextPiece's last from preceding begin when count is 0.
FaceSection::FaceSection(std::uint32_t count)
    : count_(count),
      size_(std::min<std::uint64_t>(kFacePieceSize, (std::uint64_t{count} + 1) * kFaceRoom)),
      buffer_(std::make_unique_for_overwrite<char[]>(size_)) {}

// Each call overwrites the previous piece; an empty view means no faces remain.
std::string_view FaceSection::NextPiece() {
    char* const begin = buffer_.get();
    char* const last = begin + size_ - kFaceRoom;
    char* out = begin;
    while (next_ < count_ && out <= last) out = WriteFace(out, next_++);
    return {begin, static_cast<std::size_t>(out - begin)};
}
