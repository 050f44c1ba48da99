#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

// Runs check on [0, count) in slices of 2^20 on every hardware thread, adding
// up the mismatches it returns, and prints them "of" inputs with the time
// taken. Returns the exit status: 0 when there were none.
inline int SweepInParallel(
    std::uint64_t count, const char* inputs,
    const std::function<std::uint64_t(std::uint64_t begin, std::uint64_t end)>& check) {
    const auto start = std::chrono::steady_clock::now();
    const unsigned threadCount = std::max(1u, std::thread::hardware_concurrency());
    constexpr std::uint64_t kSlice = 1u << 20;
    std::atomic<std::uint64_t> next{0}, mismatches{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t)
        threads.emplace_back([&] {
            for (std::uint64_t begin; (begin = next.fetch_add(kSlice)) < count;)
                mismatches += check(begin, begin + kSlice);
        });
    for (auto& thread : threads) thread.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu mismatches of %s, %.0f s on %u threads\n",
                static_cast<unsigned long long>(mismatches.load()), inputs, seconds, threadCount);
    return mismatches == 0 ? 0 : 1;
}
