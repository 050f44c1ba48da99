#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// A model file is a 52-byte header and TriangleCount records of 232 bytes,
// all little-endian. Only the fields below are read; other bytes may hold anything.

inline constexpr std::size_t kHeaderSize = 52;
inline constexpr std::size_t kTriangleSize = 232;

// Header, 52 bytes: TriangleCount at offset 8.
struct TModHeader {
    std::uint32_t TriangleCount = 0;
};

// Vertex, 40 bytes: X, Y, Z at 0, 4, 8; normal NX, NY, NZ at 12, 16, 20;
// U, V at 24, 28. Only the lossless output writes the normal.
struct TModVertex {
    float X = 0, Y = 0, Z = 0;
    float U = 0, V = 0;
    float NX = 0, NY = 0, NZ = 0;
};

// Colour, 16 bytes: R, G, B, A; A is not read.
struct TModColor {
    float R = 0, G = 0, B = 0;
};

// Triangle, 232 bytes: vertices at 4, 44, 84; diffuse, ambient, specular
// colours at 124, 140, 156; TexName (16 bytes) at 192; RangeValue at 212.
// A text model fills the same record, with a texture name of any length.
struct TModTriangle {
    TModVertex Vertices[3];
    TModColor Diffuse, Ambient, Specular;
    std::string TexName;  // 8-bit characters, as TexNameToStr gives them
    float RangeValue = 0;
};

// Decode from exactly kHeaderSize / kTriangleSize bytes, any alignment, any host.
TModHeader DecodeHeader(const unsigned char* bytes);
void DecodeTriangle(const unsigned char* bytes, TModTriangle& triangle);

// The bytes of a TexName field up to the first zero byte (all 16 when there is none),
// each byte one character, unchanged.
std::string TexNameToStr(const std::array<unsigned char, 16>& texName);
