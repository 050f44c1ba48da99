/*
 * Checks ImageHasAlpha on image heads built in memory, so no sample files are needed. Chunk wraps
 * data in the PNG chunk layout, Png puts a signature and an IHDR before the given chunks, and Tga
 * makes a header with filler pixels. One table then pairs each head and file extension with the
 * expected answer, including heads that are cut short or carry the wrong extension.
 */
#include "image_alpha.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Byte by byte: GCC 12 warns wrongly of bounds in a vector's insert.
void Append(Bytes& bytes, const Bytes& more) {
    for (const unsigned char byte : more) bytes.push_back(byte);
}

// A chunk with a CRC of zeros, which is not checked.
Bytes Chunk(const std::string& type, const Bytes& data) {
    const auto size = static_cast<std::uint32_t>(data.size());
    Bytes chunk;
    // PNG lengths are stored high byte first: a size of 300 gives 0, 0, 1, 44.
    for (const int shift : {24, 16, 8, 0})
        chunk.push_back(static_cast<unsigned char>(size >> shift));
    for (const char c : type) chunk.push_back(static_cast<unsigned char>(c));
    Append(chunk, data);
    Append(chunk, {0, 0, 0, 0});
    return chunk;
}

// A 2 x 2 PNG of a colour type, 8 bits deep, with more chunks after IHDR.
Bytes Png(unsigned char colorType, const std::vector<Bytes>& chunks) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Append(png, Chunk("IHDR", {0, 0, 0, 2, 0, 0, 0, 2, 8, colorType, 0, 0, 0}));
    for (const Bytes& chunk : chunks) Append(png, chunk);
    return png;
}

// A TGA header of an uncompressed true-colour 2 x 2 image, its pixels after it.
Bytes Tga(unsigned char bitsPerPixel, unsigned char descriptor) {
    // TGA stores width and height low byte first. The low four bits of the descriptor count the
    // alpha bits, so 0x21 declares one and 0x20 none.
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, bitsPerPixel, descriptor};
    Append(tga, Bytes(4u * bitsPerPixel / 8, 0x7F));
    return tga;
}

}  // namespace

TEST(ImageHasAlpha, FromPngAndTgaHeaders) {
    const Bytes data = Chunk("IDAT", {1, 2, 3});
    // Long enough that its length needs two bytes. A tRNS after it is found only by stepping over
    // the whole chunk.
    const Bytes text = Chunk("tEXt", Bytes(300, 'x'));
    Bytes truncated = Png(6, {});
    // The signature and chunk header take 16 bytes, width and height 8, the depth 1, so the cut
    // falls just before the colour type.
    truncated.resize(25);
    const struct {
        const char* what;
        Bytes head;
        const char* extension;
        bool alpha;
    } cases[] = {
        {"RGB", Png(2, {data}), ".png", false},
        {"RGB with alpha", Png(6, {data}), ".png", true},
        {"grey with alpha", Png(4, {data}), ".png", true},
        {"grey", Png(0, {data}), ".png", false},
        {"RGB with a transparent colour", Png(2, {text, Chunk("tRNS", {0, 0, 0, 0, 0, 0}), data}),
         ".png", true},
        {"palette, one entry not opaque", Png(3, {Chunk("tRNS", {0xFF, 0x80}), data}), ".png",
         true},
        {"palette, every entry opaque", Png(3, {Chunk("tRNS", {0xFF, 0xFF}), data}), ".png", false},
        {"tRNS after the image data", Png(2, {data, Chunk("tRNS", {0, 0, 0, 0, 0, 0})}), ".png",
         false},
        {"a chunk longer than the file",
         Png(2, {Bytes{0xFF, 0xFF, 0xFF, 0xF0, 't', 'E', 'X', 't'}}), ".png", false},
        {"a chunk cut before its CRC", Png(2, {Bytes{0, 0, 0, 0, 't', 'E', 'X', 't', 0}}), ".png",
         false},
        {"cut inside IHDR", truncated, ".png", false},
        {"PNG named .tga", Png(6, {data}), ".tga", true},
        {"TGA with 8 alpha bits", Tga(32, 0x08), ".TGA", true},
        {"TGA with 1 alpha bit", Tga(16, 0x21), ".tga", true},
        {"TGA without alpha bits", Tga(32, 0x20), ".tga", false},
        {"TGA 24 bits", Tga(24, 0x00), ".tga", false},
        {"TGA header named .bmp", Tga(32, 0x08), ".bmp", false},
        {"cut TGA header", Bytes(17, 0x08), ".tga", false},
        {"empty", {}, ".png", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ImageHasAlpha(c.head, c.extension), c.alpha) << c.what;
}
