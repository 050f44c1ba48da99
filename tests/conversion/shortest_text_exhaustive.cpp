// Compares WriteShortestText with std::to_chars for every finite single.

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "model_image.h"
#include "shortest_text.h"

namespace {

// Checks every pattern in [begin, end) whose value is finite; returns the mismatches.
std::uint64_t CheckPatterns(std::uint64_t begin, std::uint64_t end) {
    std::uint64_t mismatches = 0;
    for (std::uint64_t pattern = begin; pattern < end; ++pattern) {
        const auto bits = static_cast<std::uint32_t>(pattern);
        if ((bits & 0x7f800000u) == 0x7f800000u) continue;
        const float value = FloatFromBits(bits);
        char text[kShortestTextRoom], expected[64];
        const char* textEnd = WriteShortestText(text, value);
        const char* expectedEnd = std::to_chars(expected, expected + 64, value).ptr;
        if (textEnd - text == expectedEnd - expected &&
            std::memcmp(text, expected, static_cast<std::size_t>(textEnd - text)) == 0)
            continue;
        if (++mismatches <= 20)
            std::printf("mismatch 0x%08x: expected %.*s\n", bits,
                        static_cast<int>(expectedEnd - expected), expected);
    }
    return mismatches;
}

}  // namespace

int main() {
    const auto start = std::chrono::steady_clock::now();
    const unsigned threadCount = std::max(1u, std::thread::hardware_concurrency());
    constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
    constexpr std::uint64_t kSlice = 1u << 20;
    std::atomic<std::uint64_t> next{0}, mismatches{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t)
        threads.emplace_back([&] {
            for (std::uint64_t begin; (begin = next.fetch_add(kSlice)) < kPatterns;)
                mismatches += CheckPatterns(begin, begin + kSlice);
        });
    for (auto& thread : threads) thread.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu mismatches of 4278190080 finite inputs, %.0f s on %u threads\n",
                static_cast<unsigned long long>(mismatches.load()), seconds, threadCount);
    return mismatches == 0 ? 0 : 1;
}
