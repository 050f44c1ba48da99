#include "shortest_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model_image.h"

namespace {

std::string ShortestText(float value) {
    char text[kShortestTextRoom];
    return std::string(text, WriteShortestText(text, value));
}

}  // namespace

TEST(WriteShortestText, PicksTheShorterFormFixedOnATie) {
    const struct {
        std::uint32_t bits;
        const char* text;
    } cases[] = {
        {0x00000000, "0"},
        {0x80000000, "-0"},
        {0x3f800000, "1"},
        {0x41480000, "12.5"},
        {0xc2f6e979, "-123.456"},
        {0x3dcccccd, "0.1"},
        {0x3eaaaaab, "0.33333334"},
        {0x3a83126f, "0.001"},  // "1e-03" is as long: fixed wins the tie
        {0x38d1b717, "1e-04"},
        {0x3727c5ac, "1e-05"},
        {0x461c4000, "10000"},
        {0x47c35000, "1e+05"},
        {0x4b3c614e, "12345678"},
        {0x4cbebc20, "1e+08"},
        {0x501502f9, "1e+10"},
        {0x00000001, "1e-45"},           // the smallest subnormal
        {0x00800000, "1.1754944e-38"},   // the smallest normal: its lower neighbour lies closer
        {0x80800000, "-1.1754944e-38"},  // the longest text
        {0x7f7fffff, "3.4028235e+38"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortestText(FloatFromBits(c.bits)), c.text) << std::hex << "bits 0x" << c.bits;
}

TEST(WriteShortestText, WritesWholeNumbersInFixedFormExactly) {
    // 2^25 + 16: "33554450" would read back the same, but fixed form writes the value itself.
    EXPECT_EQ(ShortestText(FloatFromBits(0x4c000004)), "33554448");
    EXPECT_EQ(ShortestText(16777216.0f), "16777216");
}

// A spread of bit patterns over every binade, both signs and subnormals
// against the standard library; the exhaustive check covers all of them.
TEST(WriteShortestText, MatchesToCharsAcrossTheRange) {
    int mismatches = 0;
    for (std::uint64_t bits = 0; bits < 0x7f800000u; bits += 997) {
        for (const std::uint32_t sign : {0u, 0x80000000u}) {
            const float value = FloatFromBits(static_cast<std::uint32_t>(bits) | sign);
            char expected[64];
            const std::string text(expected, std::to_chars(expected, expected + 64, value).ptr);
            if (ShortestText(value) != text && ++mismatches <= 10)
                ADD_FAILURE() << std::hex << "bits 0x" << (bits | sign) << ": " << text;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Decimals of one to ten places, their neighbouring singles (whose rounding
// intervals end near those decimals) and the binades where a short search
// stops, against the standard library.
TEST(WriteShortestText, MatchesToCharsNearShortDecimals) {
    std::vector<float> values;
    std::uint64_t state = 1;
    for (int places = 1; places <= 10; ++places)
        for (int i = 0; i < 3000; ++i) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            // Up to eight digits, so that every binade from 1e-10 to 1e8 is reached.
            const std::string decimal =
                std::to_string((state >> 37) % 100000000) + "e-" + std::to_string(places);
            values.push_back(std::strtof(decimal.c_str(), nullptr));
        }
    for (const float bound : {0x1p-14f, 0x1p-13f, 0x1p22f, 0x1p23f, 0x1p24f, 1.0f})
        values.push_back(bound);
    int mismatches = 0;
    for (const float value : values) {
        float neighbour = value;
        for (int step = 0; step < 3; ++step) neighbour = std::nextafter(neighbour, 0.0f);
        for (int step = 0; step < 7; ++step, neighbour = std::nextafter(neighbour, INFINITY)) {
            char expected[64];
            const std::string text(expected, std::to_chars(expected, expected + 64, neighbour).ptr);
            if (ShortestText(neighbour) != text && ++mismatches <= 10)
                ADD_FAILURE() << "wrote " << ShortestText(neighbour) << " for " << text;
        }
    }
    EXPECT_EQ(mismatches, 0);
}
