// Compares WriteShortestText with std::to_chars for every finite single.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "model_image.h"
#include "parallel_sweep.h"
#include "shortest_text.h"

namespace {

// Checks every pattern in [begin, end) whose value is finite; returns the mismatches.
std::uint64_t CheckPatterns(std::uint64_t begin, std::uint64_t end) {
    std::uint64_t mismatches = 0;
    // The pattern is counted in 64 bits because the end of the last range is 2^32, which a 32-bit
    // counter cannot reach.
    for (std::uint64_t pattern = begin; pattern < end; ++pattern) {
        const auto bits = static_cast<std::uint32_t>(pattern);
        // Skips infinities and NaNs. They take 2 * 2^23 = 16777216 of the 2^32 patterns, which
        // leaves the 4278190080 of the label.
        if ((bits & 0x7f800000u) == 0x7f800000u) continue;
        const float value = FloatFromBits(bits);
        char text[kShortestTextRoom], expected[64];
        const char* textEnd = WriteShortestText(text, value);
        const char* expectedEnd = std::to_chars(expected, expected + 64, value).ptr;
        // Neither text is terminated, so the lengths are compared first and then exactly that many
        // bytes.
        if (textEnd - text == expectedEnd - expected &&
            std::memcmp(text, expected, static_cast<std::size_t>(textEnd - text)) == 0)
            continue;
        // All mismatches are counted, but a call prints only its first twenty.
        if (++mismatches <= 20)
            std::printf("mismatch 0x%08x: expected %.*s\n", bits,
                        static_cast<int>(expectedEnd - expected), expected);
    }
    return mismatches;
}

}  // namespace

int main() {
    return SweepInParallel(std::uint64_t{1} << 32, "4278190080 finite inputs", CheckPatterns);
}
