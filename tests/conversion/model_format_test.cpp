/*
 * Decodes hand-made bytes in memory, with no file involved. ModelImage lays out a triangle from a
 * TriangleSpec and DecodeTriangle reads it back, so the two must agree on each offset that is
 * checked.
 */
#include "model_format.h"

#include <gtest/gtest.h>

#include "model_image.h"

TEST(DecodeHeader, ReadsLittleEndianCountAtOffsetEight) {
    // The 0xFF filling makes a read at a wrong offset visible. The header starts at byte 1, which
    // puts the count at byte 9.
    std::vector<unsigned char> header(kHeaderSize + 1, 0xFF);
    PutU32(header, 9, 0x80000003u);  // misaligned on purpose
    EXPECT_EQ(DecodeHeader(header.data() + 1).TriangleCount, 0x80000003u);
}

TEST(DecodeTriangle, ReadsEveryFieldAtItsOffset) {
    TriangleSpec spec;
    spec.xyz[2][1] = 7.5f;
    spec.uv[1][1] = -0.25f;
    spec.normal[2][0] = 0.5f;
    spec.diffuse[0] = 0.1f;
    spec.ambient[2] = 0.3f;
    spec.specular[1] = 0.6f;
    spec.rangeValue = 42;
    const auto image = ModelImage({spec});
    TModTriangle triangle;
    DecodeTriangle(image.data() + kHeaderSize, triangle);
    // Values not set above are the defaults of TriangleSpec.
    EXPECT_EQ(triangle.Vertices[1].X, 1.0f);
    EXPECT_EQ(triangle.Vertices[2].Y, 7.5f);
    EXPECT_EQ(triangle.Vertices[1].V, -0.25f);
    EXPECT_EQ(triangle.Vertices[1].U, 1.0f);
    EXPECT_EQ(triangle.Vertices[2].NX, 0.5f);
    EXPECT_EQ(triangle.Vertices[2].NZ, -1.0f);
    EXPECT_EQ(triangle.Diffuse.R, 0.1f);
    EXPECT_EQ(triangle.Ambient.B, 0.3f);
    EXPECT_EQ(triangle.Specular.G, 0.6f);
    EXPECT_EQ(triangle.RangeValue, 42.0f);
    EXPECT_EQ(triangle.TexName, "tex.bmp");
}

TEST(TexNameToStr, StopsAtFirstZeroOrAfterSixteenBytes) {
    // Short lists are filled up with zeros. The third case has no zero at all, so only the length
    // of 16 ends it.
    const struct {
        std::array<unsigned char, 16> bytes;
        const char* text;
    } cases[] = {
        {{0, 'a', 'b'}, ""},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0, 'l', 'e', 'f', 't'}, "abcdefgh"},
        {{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'},
         "0123456789abcdef"},
        {{0xE9, 0x80, '.', 'b', 'm', 'p'}, "\xE9\x80.bmp"},  // bytes pass unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(TexNameToStr(c.bytes), c.text);
}
