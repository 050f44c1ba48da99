/*
 * Turns triangle descriptions into the bytes of a binary model file, and gives tests the file and
 * folder helpers they need around that. ModelImage first makes an image of the full size and then
 * writes each field at its fixed offset through PutFloat and PutU32, which do not enlarge it.
 * WriteFileBytes puts the result on disk, usually in a folder from FreshTempFolder.
 */
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "model_format.h"

// Builds model files byte by byte for tests.

inline float FloatFromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }
// For comparing floats where == is not enough: a NaN differs from itself, and 0 equals -0.
inline std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Writes the lowest byte first on every host: 0x12345678 becomes 78 56 34 12. The image must
// already hold the four bytes from offset on.
inline void PutU32(std::vector<unsigned char>& image, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        image[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

inline void PutFloat(std::vector<unsigned char>& image, std::size_t offset, float value) {
    PutU32(image, offset, std::bit_cast<std::uint32_t>(value));
}

// One triangle record's fields, in the record's own terms.
struct TriangleSpec {
    // The first index is the vertex, the second the axis, here and in normal.
    float xyz[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    float normal[3][3] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    float diffuse[3] = {0.8f, 0.8f, 0.8f};
    float ambient[3] = {0.2f, 0.2f, 0.2f};
    float specular[3] = {0, 0, 0};
    // The limit is that of the binary record, where ModelImage cuts longer names; specs for text
    // models may exceed it.
    std::string texName = "tex.bmp";  // at most 16 bytes; shorter ones end with a zero byte
    float rangeValue = 0;
    // Read by the lossless output only; the game's usual values.
    float uv2[3][2] = {};
    float alphas[3] = {};  // diffuse, ambient, specular
    float power = 0;
    float rangeMax = 1e6f;
    std::uint32_t state = 0;
    std::uint32_t secondTexture = 1;
};

// Header with triangleCount, then the records; filler bytes are 0xAB so that
// a reader that looks at bytes the game leaves zero shows up.
inline std::vector<unsigned char> ModelImage(std::uint32_t triangleCount,
                                             const std::vector<TriangleSpec>& records) {
    // The size follows from the records, while the header gets triangleCount unchecked, so a test
    // can make the two disagree.
    std::vector<unsigned char> image(kHeaderSize + kTriangleSize * records.size(), 0xAB);
    PutU32(image, 8, triangleCount);
    for (std::size_t t = 0; t < records.size(); ++t) {
        const TriangleSpec& spec = records[t];
        const std::size_t base = kHeaderSize + kTriangleSize * t;
        for (int v = 0; v < 3; ++v) {
            // Vertices start at 4, 44 and 84 within the record and end at 124, where the colours
            // begin. Each has its position at 0, normal at 12, uv at 24 and uv2 at 32.
            const std::size_t vertex = base + 4 + 40 * static_cast<std::size_t>(v);
            for (int c = 0; c < 3; ++c)
                PutFloat(image, vertex + 4 * static_cast<std::size_t>(c), spec.xyz[v][c]);
            for (int c = 0; c < 3; ++c)
                PutFloat(image, vertex + 12 + 4 * static_cast<std::size_t>(c), spec.normal[v][c]);
            PutFloat(image, vertex + 24, spec.uv[v][0]);
            PutFloat(image, vertex + 28, spec.uv[v][1]);
            PutFloat(image, vertex + 32, spec.uv2[v][0]);
            PutFloat(image, vertex + 36, spec.uv2[v][1]);
        }
        // Each alpha follows the three parts of its colour: diffuse starts at 124 and its alpha is
        // at 136, then 152 and 168 for the other two.
        for (int c = 0; c < 3; ++c)
            PutFloat(image, base + 136 + 16 * static_cast<std::size_t>(c), spec.alphas[c]);
        PutFloat(image, base + 188, spec.power);
        PutFloat(image, base + 216, spec.rangeMax);
        PutU32(image, base + 220, spec.state);
        PutU32(image, base + 224, spec.secondTexture);
        for (int c = 0; c < 3; ++c) {
            PutFloat(image, base + 124 + 4 * static_cast<std::size_t>(c), spec.diffuse[c]);
            PutFloat(image, base + 140 + 4 * static_cast<std::size_t>(c), spec.ambient[c]);
            PutFloat(image, base + 156 + 4 * static_cast<std::size_t>(c), spec.specular[c]);
        }
        // Clears the filler first, so that a short name is followed by zero bytes; a name of 16
        // bytes fills the field and has none.
        std::memset(&image[base + 192], 0, 16);
        std::memcpy(&image[base + 192], spec.texName.data(),
                    std::min<std::size_t>(spec.texName.size(), 16));
        PutFloat(image, base + 212, spec.rangeValue);
    }
    return image;
}

// The usual case, where the header's count matches the records.
inline std::vector<unsigned char> ModelImage(const std::vector<TriangleSpec>& records) {
    return ModelImage(static_cast<std::uint32_t>(records.size()), records);
}

inline void WriteFileBytes(const std::filesystem::path& path,
                           const std::vector<unsigned char>& bytes) {
    // Binary mode keeps the bytes as they are; text mode on Windows would add a CR before each LF.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Keeps CR LF as it stands in the file, so tests can check line ends.
inline std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh, empty folder under the test's temporary directory.
inline std::filesystem::path FreshTempFolder(const std::string& name) {
    // The random number keeps test processes that run at the same time out of each other's
    // folders.
    static std::random_device random;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("velmora-test-" + std::to_string(random()) + "-" + name);
    // Removes what an earlier run may have left under the same name.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The names of the entries in folder, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The order of directory_iterator is unspecified; sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}
