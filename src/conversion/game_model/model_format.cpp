/*
 * Turns the little-endian bytes of a binary model's header and records into structs and back.
 * Decoding and encoding use the same table of offsets, so a field moved there moves on both sides.
 * Fields go through the 32-bit helpers one at a time, which is why neither struct layout nor host
 * byte order reaches the file.
 */
#include "model_format.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::size_t kTriangleCountOffset = 8;
// Each vertex takes 40 bytes: 4 + 40 = 44, 44 + 40 = 84, and 84 + 40 = 124 is where the diffuse
// colour begins.
constexpr std::size_t kVertexOffsets[3] = {4, 44, 84};
constexpr std::size_t kDiffuseOffset = 124;
constexpr std::size_t kAmbientOffset = 140;
constexpr std::size_t kSpecularOffset = 156;
// The specular colour ends at 172, so bytes 172 to 187 belong to no field: decoding skips them and
// encoding leaves them zero. The same holds for 208 to 211, after the texture name.
constexpr std::size_t kPowerOffset = 188;
constexpr std::size_t kTexNameOffset = 192;
constexpr std::size_t kTexNameSize = kMaxTexNameSize;
constexpr std::size_t kRangeValueOffset = 212;
constexpr std::size_t kRangeMaxOffset = 216;
constexpr std::size_t kStateOffset = 220;
constexpr std::size_t kSecondTextureOffset = 224;
// The game's files start with the words 1 and 2, and each record with a 1.
constexpr std::uint32_t kHeaderWords[2] = {1, 2};
constexpr std::uint32_t kRecordWord = 1;

std::uint32_t ReadU32(const unsigned char* p) {
    // Each byte is widened before its shift, so a high byte of 0x80 or more never lands in the
    // sign bit of an int. The bytes 00 00 80 3F give 0x3F800000, the single 1.0.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

float ReadFloat(const unsigned char* p) { return std::bit_cast<float>(ReadU32(p)); }

void WriteU32(unsigned char* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

void WriteFloat(unsigned char* p, float value) { WriteU32(p, std::bit_cast<std::uint32_t>(value)); }

TModVertex ReadVertex(const unsigned char* p) {
    // The struct lists U and V before the normal while the file has them after it, hence the jump
    // to 24 and back to 12.
    return {ReadFloat(p),      ReadFloat(p + 4),  ReadFloat(p + 8),  ReadFloat(p + 24),
            ReadFloat(p + 28), ReadFloat(p + 12), ReadFloat(p + 16), ReadFloat(p + 20),
            ReadFloat(p + 32), ReadFloat(p + 36)};
}

void WriteVertex(unsigned char* p, const TModVertex& v) {
    // File order, not the struct's: the normal comes before U and V.
    const float values[10] = {v.X, v.Y, v.Z, v.NX, v.NY, v.NZ, v.U, v.V, v.U2, v.V2};
    for (int i = 0; i < 10; ++i) WriteFloat(p + 4 * i, values[i]);
}

// Up to the first zero byte, in place: the text's capacity serves every record.
void AssignTexName(std::string& text, const unsigned char* name) {
    text.assign(name, std::find(name, name + kTexNameSize, 0));
}

TModColor ReadColor(const unsigned char* p) {
    return {ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8), ReadFloat(p + 12)};
}

void WriteColor(unsigned char* p, const TModColor& color) {
    const float values[4] = {color.R, color.G, color.B, color.A};
    for (int i = 0; i < 4; ++i) WriteFloat(p + 4 * i, values[i]);
}

}  // namespace

TModHeader DecodeHeader(const unsigned char* bytes) {
    return {ReadU32(bytes + kTriangleCountOffset)};
}

// Sets each field a record holds; TwoSided keeps whatever the caller's triangle had.
void DecodeTriangle(const unsigned char* bytes, TModTriangle& triangle) {
    for (int i = 0; i < 3; ++i) triangle.Vertices[i] = ReadVertex(bytes + kVertexOffsets[i]);
    triangle.Diffuse = ReadColor(bytes + kDiffuseOffset);
    triangle.Ambient = ReadColor(bytes + kAmbientOffset);
    triangle.Specular = ReadColor(bytes + kSpecularOffset);
    AssignTexName(triangle.TexName, bytes + kTexNameOffset);
    triangle.Power = ReadFloat(bytes + kPowerOffset);
    triangle.RangeValue = ReadFloat(bytes + kRangeValueOffset);
    triangle.RangeMax = ReadFloat(bytes + kRangeMaxOffset);
    triangle.State = ReadU32(bytes + kStateOffset);
    triangle.SecondTexture = ReadU32(bytes + kSecondTextureOffset);
}

void EncodeHeader(std::uint32_t triangleCount, unsigned char* bytes) {
    // Bytes 12 to 51 have no field, and without this they would carry the caller's uninitialised
    // memory into the file.
    std::fill(bytes, bytes + kHeaderSize, 0);
    WriteU32(bytes, kHeaderWords[0]);
    WriteU32(bytes + 4, kHeaderWords[1]);
    WriteU32(bytes + kTriangleCountOffset, triangleCount);
}

void EncodeTriangle(const TModTriangle& triangle, unsigned char* bytes) {
    std::fill(bytes, bytes + kTriangleSize, 0);
    WriteU32(bytes, kRecordWord);
    for (int i = 0; i < 3; ++i) WriteVertex(bytes + kVertexOffsets[i], triangle.Vertices[i]);
    WriteColor(bytes + kDiffuseOffset, triangle.Diffuse);
    WriteColor(bytes + kAmbientOffset, triangle.Ambient);
    WriteColor(bytes + kSpecularOffset, triangle.Specular);
    WriteFloat(bytes + kPowerOffset, triangle.Power);
    const std::string& name = triangle.TexName;
    // A shorter name is ended by the zeros filled in above; one of 16 bytes has no terminator. The
    // limit keeps a longer name from running into the fields behind it.
    std::copy_n(name.begin(), std::min(name.size(), kTexNameSize), bytes + kTexNameOffset);
    WriteFloat(bytes + kRangeValueOffset, triangle.RangeValue);
    WriteFloat(bytes + kRangeMaxOffset, triangle.RangeMax);
    WriteU32(bytes + kStateOffset, triangle.State);
    WriteU32(bytes + kSecondTextureOffset, triangle.SecondTexture);
}

std::string TexNameToStr(const std::array<unsigned char, 16>& texName) {
    std::string text;
    AssignTexName(text, texName.data());
    return text;
}
