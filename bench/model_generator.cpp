/*
 * Writes a binary model of random triangles: a header with the triangle count, then one fixed-size
 * record per triangle. A single generator, started from the caller's seed, supplies the random
 * values in a fixed order, so the same seed and count repeat the same file, and an added draw
 * changes all that follow. Records are built and written in batches, which keeps memory
 * independent of the count. A stream that cannot be opened, or has failed by the end, throws.
 */
#include "model_generator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include "model_format.h"

namespace {

// Lowest byte first on any machine: 1000000, or 0x000F4240, is stored as 40 42 0F 00.
void PutU32(unsigned char* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutFloat(unsigned char* p, float value) { PutU32(p, std::bit_cast<std::uint32_t>(value)); }

// Rounded to steps of 1/step, as modelling tools export them.
float Quantised(std::mt19937_64& random, float low, float high, float step) {
    std::uniform_real_distribution<float> distribution(low, high);
    return std::round(distribution(random) * step) / step;
}

constexpr std::array<const char*, 6> kTextures = {"tank.bmp", "wheel.tga", "ant.bmp", "", "DIRT01.BMP", "base1"};
constexpr std::array<float, 5> kShades = {1.0f, 0.8f, 0.6f, 0.5f, 0.2f};
constexpr std::array<float, 4> kRanges = {0.0f, 10.0f, 100.0f, 200.0f};

}  // namespace

void WriteSyntheticModel(const std::string& path, std::uint32_t triangleCount, std::uint64_t seed) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    std::mt19937_64 random(seed);

    std::vector<unsigned char> header(kHeaderSize, 0);
    PutU32(&header[0], 1);  // version-like field the converter does not read
    PutU32(&header[8], triangleCount);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));

    constexpr std::size_t kBatch = 4096;
    std::vector<unsigned char> records(kBatch * kTriangleSize);
    for (std::uint32_t done = 0; done < triangleCount;) {
        // 5000 triangles make one batch of 4096 and one of 904.
        const std::uint32_t batch = std::min<std::uint32_t>(kBatch, triangleCount - done);
        // Clears the previous batch, whose longer texture names would otherwise show behind
        // shorter ones.
        std::fill(records.begin(), records.end(), 0);
        for (std::uint32_t t = 0; t < batch; ++t) {
            unsigned char* r = &records[t * kTriangleSize];
            for (int v = 0; v < 3; ++v) {
                // The vertices start at bytes 4, 44 and 84, so the last ends at 124, where the
                // colours begin.
                unsigned char* vertex = r + 4 + 40 * v;
                for (int c = 0; c < 3; ++c) PutFloat(vertex + 4 * c, Quantised(random, -40, 40, 1000));
                for (int c = 0; c < 3; ++c) PutFloat(vertex + 12 + 4 * c, Quantised(random, -1, 1, 10000));
                PutFloat(vertex + 24, Quantised(random, 0, 1, 256));
                PutFloat(vertex + 28, Quantised(random, 0, 1, 256));
            }
            const float shade = kShades[random() % kShades.size()];
            for (int c = 0; c < 3; ++c) {
                PutFloat(r + 124 + 4 * c, shade);         // diffuse
                PutFloat(r + 140 + 4 * c, shade * 0.5f);  // ambient
                PutFloat(r + 156 + 4 * c, 0.0f);          // specular
            }
            const char* texture = kTextures[random() % kTextures.size()];
            // No terminating zero is copied; the cleared record supplies it. The longest name, 10
            // characters, fits the 16 bytes before offset 208.
            std::memcpy(r + 192, texture, std::strlen(texture));
            const std::size_t range = random() % kRanges.size();
            PutFloat(r + 208, kRanges[range]);
            PutFloat(r + 212, range == 0 ? 0.0f : kRanges[range] * 0.5f);
        }
        out.write(reinterpret_cast<const char*>(records.data()), std::streamsize(batch * kTriangleSize));
        done += batch;
    }
    if (!out) throw std::runtime_error("cannot write " + path);
}
