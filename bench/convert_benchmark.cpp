// Converts a synthetic model of a million triangles and compares the time with
// the I/O floor of the same run: reading the input once and writing as many
// bytes as the conversion wrote. Also reports peak memory against output size.
//
// Usage: convert_benchmark [triangles] [folder]

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "convert_model.h"
#include "model_generator.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRepetitions = 7;

double Seconds(const std::function<void()>& work) {
    // Each run starts with no dirty pages left to write back from the one before.
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void ReadWhole(const fs::path& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::vector<char> buffer(1 << 20);
    while (std::fread(buffer.data(), 1, buffer.size(), in) > 0) {
    }
    std::fclose(in);
}

void WriteBytes(const fs::path& path, std::uintmax_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::vector<char> buffer(1 << 20, 'x');
    for (std::uintmax_t left = size; left > 0;) {
        const std::size_t part = static_cast<std::size_t>(std::min<std::uintmax_t>(left, buffer.size()));
        std::fwrite(buffer.data(), 1, part, out);
        left -= part;
    }
    std::fclose(out);
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto triangles = static_cast<std::uint32_t>(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000);
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "velmora-bench";
    fs::create_directories(folder);
    const fs::path model = folder / "big.mod", obj = folder / "big.obj", mtl = folder / "big.mtl";
    WriteSyntheticModel(model.string(), triangles, 1);

    SilentProgress progress;
    const auto convert = [&] { ConvertModel(model, obj, mtl, 0, 100, progress); };
    convert();  // warm-up; also tells the output size
    const auto objSize = fs::file_size(obj), mtlSize = fs::file_size(mtl);
    const auto floor = [&] {
        ReadWhole(model);
        WriteBytes(folder / "floor.obj", objSize);
        WriteBytes(folder / "floor.mtl", mtlSize);
    };

    // The two take turns, so that a drift of the machine's speed hits both alike.
    std::vector<double> convertTimes, floorTimes;
    for (int i = 0; i < kRepetitions; ++i) {
        convertTimes.push_back(Seconds(convert));
        floorTimes.push_back(Seconds(floor));
    }
    const double convertSeconds = Median(convertTimes), floorSeconds = Median(floorTimes);
    const double peak = PeakMegabytes();
    const double outputMegabytes = static_cast<double>(objSize + mtlSize) / (1 << 20);

    std::printf("triangles            %u\n", triangles);
    std::printf("input                %.1f MB\n", static_cast<double>(fs::file_size(model)) / (1 << 20));
    std::printf("output (OBJ + MTL)   %.1f MB\n", outputMegabytes);
    std::printf("conversion           %.3f s (median of %d)\n", convertSeconds, kRepetitions);
    std::printf("I/O floor            %.3f s (median of %d)\n", floorSeconds, kRepetitions);
    std::printf("ratio                %.2f (target at most 4.0)\n", convertSeconds / floorSeconds);
    std::printf("peak memory          %.1f MB (target at most %.1f MB = 1.15 x output + 64 MB)\n", peak,
                1.15 * outputMegabytes + 64);
    fs::remove_all(folder);
    return 0;
}
