/*
 * Decodes the raw bytes of a binary model into structs, reading each field at a fixed offset, so
 * host byte order and struct padding play no part. The pointers carry no length, so the caller
 * must supply a whole header or record.
 */
#include "model_format.h"

#include <algorithm>
#include <bit>

namespace {

// Counts from the start of the header; the offsets after it count from the start of a triangle
// record.
constexpr std::size_t kTriangleCountOffset = 8;
constexpr std::size_t kVertexOffsets[3] = {4, 44, 84};
constexpr std::size_t kDiffuseOffset = 124;
constexpr std::size_t kAmbientOffset = 140;
constexpr std::size_t kSpecularOffset = 156;
constexpr std::size_t kTexNameOffset = 192;
constexpr std::size_t kTexNameSize = 16;
constexpr std::size_t kRangeValueOffset = 212;

std::uint32_t ReadU32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// Reinterprets the bits instead of converting the number: bytes 00 00 80 3F read as 0x3F800000,
// which is 1.0.
float ReadFloat(const unsigned char* p) { return std::bit_cast<float>(ReadU32(p)); }

TModVertex ReadVertex(const unsigned char* p) {
    // The struct holds U and V before the normal, the record after it, so the offsets jump to 24
    // and then return to 12.
    return {ReadFloat(p),      ReadFloat(p + 4),  ReadFloat(p + 8),  ReadFloat(p + 24),
            ReadFloat(p + 28), ReadFloat(p + 12), ReadFloat(p + 16), ReadFloat(p + 20)};
}

// Up to the first zero byte, in place: the text's capacity serves every record.
void AssignTexName(std::string& text, const unsigned char* name) {
    text.assign(name, std::find(name, name + kTexNameSize, 0));
}

TModColor ReadColor(const unsigned char* p) {
    return {ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8)};
}

}  // namespace

TModHeader DecodeHeader(const unsigned char* bytes) {
    return {ReadU32(bytes + kTriangleCountOffset)};
}

void DecodeTriangle(const unsigned char* bytes, TModTriangle& triangle) {
    for (int i = 0; i < 3; ++i) triangle.Vertices[i] = ReadVertex(bytes + kVertexOffsets[i]);
    triangle.Diffuse = ReadColor(bytes + kDiffuseOffset);
    triangle.Ambient = ReadColor(bytes + kAmbientOffset);
    triangle.Specular = ReadColor(bytes + kSpecularOffset);
    AssignTexName(triangle.TexName, bytes + kTexNameOffset);
    triangle.RangeValue = ReadFloat(bytes + kRangeValueOffset);
}

std::string TexNameToStr(const std::array<unsigned char, 16>& texName) {
    std::string text;
    AssignTexName(text, texName.data());
    return text;
}
