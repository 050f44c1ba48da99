#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// A model file is a 52-byte header and TriangleCount records of 232 bytes,
// all little-endian. Only the fields below are read; other bytes may hold
// anything. EncodeHeader and EncodeTriangle write the layout of the game's own
// files, their other bytes as those files hold them.

inline constexpr std::size_t kHeaderSize = 52;
inline constexpr std::size_t kTriangleSize = 232;

// Header, 52 bytes: TriangleCount at offset 8.
struct TModHeader {
    std::uint32_t TriangleCount = 0;
};

// Vertex, 40 bytes: X, Y, Z at 0, 4, 8; normal NX, NY, NZ at 12, 16, 20;
// U, V at 24, 28; the second texture's U2, V2 at 32, 36. Only the lossless
// output writes the normal and the second texture's coordinates.
struct TModVertex {
    float X = 0, Y = 0, Z = 0;
    float U = 0, V = 0;
    float NX = 0, NY = 0, NZ = 0;
    float U2 = 0, V2 = 0;
};

// Colour, 16 bytes: R, G, B, A; the window's output ignores A.
struct TModColor {
    float R = 0, G = 0, B = 0, A = 0;
    bool operator==(const TModColor&) const = default;
};

// Triangle, 232 bytes: vertices at 4, 44, 84; diffuse, ambient, specular
// colours at 124, 140, 156; Power at 188; TexName (16 bytes) at 192;
// RangeValue (the range's minimum) at 212, RangeMax at 216; State at 220;
// SecondTexture at 224. A text model fills the same record, with a texture
// name of any length.
struct TModTriangle {
    TModVertex Vertices[3];
    TModColor Diffuse, Ambient, Specular;
    float Power = 0;
    std::string TexName;  // 8-bit characters, as TexNameToStr gives them
    float RangeValue = 0;
    float RangeMax = 0;
    std::uint32_t State = 0;
    // 0: none; 1: the game picks one (a text model's "var_tex2 Y"); N >= 2:
    // the texture "dirtyNN.png".
    std::uint32_t SecondTexture = 0;
    // A version-3 text model's "dbl_side Y"; no binary record holds it.
    bool TwoSided = false;
};

// The values the game's own files hold most, for what a model's source does
// not say.
inline constexpr TModColor kUsualDiffuse = {1, 1, 1, 0};
inline constexpr TModColor kUsualAmbient = {0.5f, 0.5f, 0.5f, 0};
inline constexpr TModColor kUsualSpecular = {0, 0, 0, 0};
inline constexpr float kUsualRangeMin = 0;
inline constexpr float kUsualRangeMax = 1e6f;
inline constexpr std::uint32_t kUsualSecondTexture = 1;

// Decode from exactly kHeaderSize / kTriangleSize bytes, any alignment, any host.
TModHeader DecodeHeader(const unsigned char* bytes);
void DecodeTriangle(const unsigned char* bytes, TModTriangle& triangle);

// Encode into exactly kHeaderSize / kTriangleSize bytes. A texture name of
// more than 16 bytes is the caller's to refuse (kMaxTexNameSize).
inline constexpr std::size_t kMaxTexNameSize = 16;
void EncodeHeader(std::uint32_t triangleCount, unsigned char* bytes);
void EncodeTriangle(const TModTriangle& triangle, unsigned char* bytes);

// The bytes of a TexName field up to the first zero byte (all 16 when there is none),
// each byte one character, unchanged.
std::string TexNameToStr(const std::array<unsigned char, 16>& texName);
