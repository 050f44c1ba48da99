/*
 * Times WriteFloatText on 4096 random floats per iteration, drawn from a fixed seed, for three
 * ranges of values, and reports the rate in floats.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "number_text.h"

namespace {

std::vector<float> Values(float low, float high) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> distribution(low, high);
    std::vector<float> values(4096);
    for (float& value : values) value = distribution(random);
    return values;
}

// Each call overwrites text and nothing reads it, so DoNotOptimize is needed to keep the compiler
// from dropping the work.
void WriteFloatTexts(benchmark::State& state, float low, float high) {
    const std::vector<float> values = Values(low, high);
    char text[kMaxFloatTextSize];
    for (auto _ : state)
        for (float value : values) benchmark::DoNotOptimize(WriteFloatText(text, value));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

}  // namespace

BENCHMARK_CAPTURE(WriteFloatTexts, coordinates, -50.0f, 50.0f);
BENCHMARK_CAPTURE(WriteFloatTexts, unit_interval, 0.0f, 1.0f);
BENCHMARK_CAPTURE(WriteFloatTexts, large, 1e4f, 1e30f);

BENCHMARK_MAIN();
