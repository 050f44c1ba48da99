/*
 * Writes made-up triangle models to disk, in binary or as text, from a seeded random generator.
 * Random triangles and corners taken from a wavy grid both pass through one plain triangle struct,
 * which is then encoded as a fixed-size record or as lines of text. Each writer seeds its own
 * generator and puts the header, with the triangle count, before the triangles. The order of the
 * random draws is part of the result: moving one shifts the values drawn after it.
 */
#include "model_generator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model_format.h"

namespace {

// Shifting puts the low byte first on any host: 0x01020304 becomes 04 03 02 01. The four bytes at
// p need no alignment.
void PutU32(unsigned char* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutFloat(unsigned char* p, float value) { PutU32(p, std::bit_cast<std::uint32_t>(value)); }

// Rounded to steps of 1/step, as modelling tools export them.
float Quantised(std::mt19937_64& random, float low, float high, float step) {
    // With a step of 1000, 12.3456 becomes 12346 and then 12.346. Rounding can land on high
    // itself.
    std::uniform_real_distribution<float> distribution(low, high);
    return std::round(distribution(random) * step) / step;
}

// Entries are picked by a random number modulo the table's length, so changing the length or order
// of this table or the next two changes what existing seeds give.
constexpr std::array<const char*, 6> kTextures = {"tank.bmp", "wheel.tga",  "ant.bmp",
                                                  "",         "DIRT01.BMP", "base1"};
constexpr std::array<float, 5> kShades = {1.0f, 0.8f, 0.6f, 0.5f, 0.2f};
constexpr std::array<float, 4> kRanges = {0.0f, 10.0f, 100.0f, 200.0f};

// One triangle's values, drawn in the order the binary records were first
// written in, so that a seed keeps giving the same model.
struct SyntheticTriangle {
    float xyz[3][3], normal[3][3], uv[3][2];
    float shade;
    const char* texture;
    std::size_t range;
};

// Draws 24 coordinates, then three table picks. The random binary and text writers draw through
// this function alone, which is why one seed gives both the same triangles.
SyntheticTriangle NextTriangle(std::mt19937_64& random) {
    SyntheticTriangle t{};
    for (int v = 0; v < 3; ++v) {
        for (float& c : t.xyz[v]) c = Quantised(random, -40, 40, 1000);
        for (float& c : t.normal[v]) c = Quantised(random, -1, 1, 10000);
        t.uv[v][0] = Quantised(random, 0, 1, 256);
        t.uv[v][1] = Quantised(random, 0, 1, 256);
    }
    t.shade = kShades[random() % kShades.size()];
    t.texture = kTextures[random() % kTextures.size()];
    t.range = random() % kRanges.size();
    return t;
}

float RangeValue(const SyntheticTriangle& t) {
    return t.range == 0 ? 0.0f : kRanges[t.range] * 0.5f;
}

// Needs a zeroed record, since it leaves gaps: the fourth value of each colour and the second
// texture coordinates keep the caller's zeros. Vertices start at 4, 44 and 84, and the last 8 of
// their 40 bytes are such a gap.
void EncodeTriangle(const SyntheticTriangle& t, unsigned char* r) {
    for (int v = 0; v < 3; ++v) {
        unsigned char* vertex = r + 4 + 40 * v;
        for (int c = 0; c < 3; ++c) PutFloat(vertex + 4 * c, t.xyz[v][c]);
        for (int c = 0; c < 3; ++c) PutFloat(vertex + 12 + 4 * c, t.normal[v][c]);
        PutFloat(vertex + 24, t.uv[v][0]);
        PutFloat(vertex + 28, t.uv[v][1]);
    }
    for (int c = 0; c < 3; ++c) {
        PutFloat(r + 124 + 4 * c, t.shade);         // diffuse
        PutFloat(r + 140 + 4 * c, t.shade * 0.5f);  // ambient
        PutFloat(r + 156 + 4 * c, 0.0f);            // specular
    }
    // Copied without its ending zero, so stale bytes would show: base1 over an old DIRT01.BMP
    // would read base11.BMP. A name has to stay shorter than the 16 bytes before offset 208.
    std::memcpy(r + 192, t.texture, std::strlen(t.texture));
    PutFloat(r + 208, kRanges[t.range]);
    PutFloat(r + 212, RangeValue(t));
}

// A wavy surface y = h(x, z) over a grid of quads, each cut into two
// triangles; every corner's values depend on its grid point alone.
class MeshSurface {
public:
    explicit MeshSurface(std::mt19937_64& random) {
        std::uniform_real_distribution<double> phase(0, 6.28), frequency(0.01, 0.03);
        phaseX_ = phase(random);
        phaseZ_ = phase(random);
        frequencyX_ = frequency(random);
        frequencyZ_ = frequency(random);
    }

    // Grid point (i, j)'s position, unit normal and texture coordinates.
    void Corner(std::uint32_t i, std::uint32_t j, float (&xyz)[3], float (&normal)[3],
                float (&uv)[2]) const {
        // A grid bent a little, so that no coordinate is round.
        const double x = kStep * i - 25.6 + 0.013 * std::sin(0.7 * j),
                     z = kStep * j - 25.6 + 0.013 * std::cos(0.9 * i);
        const double sx = std::sin(frequencyX_ * i + phaseX_),
                     cx = std::cos(frequencyX_ * i + phaseX_);
        const double sz = std::sin(frequencyZ_ * j + phaseZ_),
                     cz = std::cos(frequencyZ_ * j + phaseZ_);
        const double y = kHeight * sx * cz;
        // The slopes of h along x and z, per metre.
        const double dx = kHeight * frequencyX_ / kStep * cx * cz;
        // Dividing by kStep turns a change per grid step into one per unit of length: a frequency
        // of 0.02 gives a slope of at most 2.5 * 0.02 / 0.05 = 1. The grid's slight bend is left
        // out.
        const double dz = -kHeight * frequencyZ_ / kStep * sx * sz;
        const double length = std::sqrt(dx * dx + 1 + dz * dz);
        const auto round = [](double value, double step) {
            return static_cast<float>(std::round(value * step) / step);
        };
        // Six decimals and singles as they come, as the game's models hold them.
        xyz[0] = round(x, 1e6);
        xyz[1] = round(y, 1e6);
        xyz[2] = round(z, 1e6);
        normal[0] = static_cast<float>(-dx / length);
        normal[1] = static_cast<float>(1 / length);
        normal[2] = static_cast<float>(-dz / length);
        // Goes from 0 at column 0 to 1 at column 1023, then back to 0 at 1024, the right edge of
        // the last quad, so it stays within [0, 1].
        uv[0] = static_cast<float>(i % kColumns / double(kColumns - 1));
        uv[1] = static_cast<float>(j % kColumns / double(kColumns - 1));
    }

    static constexpr std::uint32_t kColumns = 1024;  // quads in a row of the grid

private:
    // A row of 1024 quads is 51.2 wide, and Corner subtracts half of that, 25.6, to centre it; the
    // three numbers have to change together.
    static constexpr double kStep = 0.05, kHeight = 2.5;
    double phaseX_, phaseZ_, frequencyX_, frequencyZ_;
};

// The shortest text that reads back as the same single.
void AppendNumber(std::string& text, float value) {
    char number[32];
    text += ' ';
    // to_chars adds no ending zero, so the returned pointer marks the end. The shortest form of a
    // float fits well within 32 characters.
    text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
}

// Text counterpart of EncodeTriangle, built from the same fields so that both forms hold equal
// values. AppendNumber puts a space before each number, so the keywords in front of numbers end
// without one.
void AppendTextTriangle(const SyntheticTriangle& t, std::string& text) {
    for (int v = 0; v < 3; ++v) {
        text += 'p';
        text += static_cast<char>('1' + v);
        text += " c";
        for (const float c : t.xyz[v]) AppendNumber(text, c);
        text += " n";
        for (const float c : t.normal[v]) AppendNumber(text, c);
        text += " t1";
        AppendNumber(text, t.uv[v][0]);
        AppendNumber(text, t.uv[v][1]);
        text += " t2 0 0\n";
    }
    text += "mat";
    for (const auto& [keyword, shade] :
         {std::pair{" dif", t.shade}, std::pair{" amb", t.shade * 0.5f}, std::pair{" spc", 0.0f}}) {
        text += keyword;
        for (int c = 0; c < 3; ++c) AppendNumber(text, shade);
        text += " 1";
    }
    text += "\ntex1 ";
    text += t.texture;
    text += "\ntex2\nvar_tex2 N\nmin";
    AppendNumber(text, RangeValue(t));
    text += "\nmax";
    AppendNumber(text, kRanges[t.range]);
    text += "\nstate 0\n";
}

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
        // For 10000 triangles the batches are 4096, 4096 and 1808. The minimum keeps done from
        // passing triangleCount, and a count of 0 leaves just the header.
        const std::uint32_t batch = std::min<std::uint32_t>(kBatch, triangleCount - done);
        std::fill(records.begin(), records.end(), 0);
        for (std::uint32_t t = 0; t < batch; ++t)
            EncodeTriangle(NextTriangle(random), &records[t * kTriangleSize]);
        out.write(reinterpret_cast<const char*>(records.data()),
                  std::streamsize(batch * kTriangleSize));
        done += batch;
    }
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteMeshModel(const std::string& path, std::uint32_t triangleCount, std::uint64_t seed,
                    bool secondUv) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    std::mt19937_64 random(seed);
    const MeshSurface surface(random);

    std::vector<unsigned char> header(kHeaderSize, 0);
    PutU32(&header[0], 1);
    PutU32(&header[8], triangleCount);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));

    // Quad q's corners in the order of its two triangles: a b c, a c d.
    constexpr std::uint32_t kCorners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    constexpr std::uint32_t kTrianglesPerMaterial = 32;
    std::vector<unsigned char> record(kTriangleSize);
    SyntheticTriangle t{};
    for (std::uint32_t n = 0; n < triangleCount; ++n) {
        // True at n = 0, so t has a material before the first record is encoded. A row takes 2048
        // triangles, a multiple of 32, so no material runs on into the next row.
        if (n % kTrianglesPerMaterial == 0) {
            t.shade = kShades[random() % kShades.size()];
            t.texture = kTextures[random() % kTextures.size()];
            t.range = random() % kRanges.size();
        }
        // Triangle 2051 is in quad 1025, so i and j are both 1. Being odd, it uses the second half
        // of kCorners and gets grid points (1, 1), (2, 2) and (1, 2).
        const std::uint32_t quad = n / 2, i = quad % MeshSurface::kColumns,
                            j = quad / MeshSurface::kColumns;
        for (int v = 0; v < 3; ++v) {
            const auto& corner = kCorners[3 * (n % 2) + v];
            surface.Corner(i + corner[0], j + corner[1], t.xyz[v], t.normal[v], t.uv[v]);
        }
        std::fill(record.begin(), record.end(), 0);
        EncodeTriangle(t, record.data());
        // Fills the 8 bytes per vertex that EncodeTriangle skips, so it has to follow the clearing
        // of the record. For the last vertex they end at 124, where the colours begin.
        if (secondUv)
            for (int v = 0; v < 3; ++v) {
                PutFloat(&record[4 + 40 * v + 32], t.uv[v][0]);
                PutFloat(&record[4 + 40 * v + 36], t.uv[v][1]);
            }
        out.write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
    }
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteSyntheticTextModel(const std::string& path, std::uint32_t triangleCount,
                             std::uint64_t seed) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    std::mt19937_64 random(seed);
    std::string text = "# Colobot text model\n\n### HEAD\nversion 1\ntotal_triangles " +
                       std::to_string(triangleCount) + "\n\n### TRIANGLES\n";
    for (std::uint32_t done = 0; done < triangleCount; ++done) {
        AppendTextTriangle(NextTriangle(random), text);
        // Writing out past 1 MiB keeps the buffer from growing with the triangle count.
        if (text.size() > (1 << 20)) {
            out.write(text.data(), std::streamsize(text.size()));
            text.clear();
        }
    }
    // Writes what has gathered since the last flush, which for a small model is the whole file,
    // header included.
    out.write(text.data(), std::streamsize(text.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}
