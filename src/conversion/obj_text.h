#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "model_format.h"
#include "text_buffer.h"

// Lines of the OBJ file.

// "v X Y Z" and "vt U 1-V" for each of the three vertices. Throws EInvalidOp
// for a signalling NaN.
void AddVertexLines(std::span<const TModVertex, 3> vertices, TextBuffer& obj);

// The face lines ("usemtl m<d>", "f a/a b/b c/c" with a = 3d + 1) follow from
// the converted count alone, so they are made while the OBJ is saved, a piece
// at a time, instead of being held in memory.
class FaceSection {
public:
    explicit FaceSection(std::uint32_t count);
    // The next lines; empty once all are given.
    std::string_view NextPiece();

private:
    std::uint64_t next_ = 0;
    std::uint64_t count_;
    std::size_t size_;
    std::unique_ptr<char[]> buffer_;
};
