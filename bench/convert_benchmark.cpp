// Converts a synthetic model of a million triangles and compares the time with
// the I/O floor of the same run: reading the input once and writing as many
// bytes as the conversion wrote, each file flushed to the disk before it takes
// its name and the folder after. Also reports the process's peak memory.
//
// With "lossless" after them, times the lossless output against the default
// one instead, on two models: a mesh shaped like the game's, whose triangles
// share their corners, and the worst case, every corner's values at random;
// then measures the lossless output's peak memory, in a process of its own,
// for the mesh without and with second texture coordinates at a quarter and
// at the whole of the triangles: the second object must not grow it.
//
// With "back" after them, times the conversion of the mesh's lossless output
// back into a binary model against the forward lossless conversion, and
// measures each one's peak memory in a process of its own.
//
// With "glb" after them, times the .glb output against the lossless one on the
// same two models, all triangles in both, and measures each one's peak memory
// in a process of its own.
//
// Usage: convert_benchmark [triangles] [folder] [repetitions] [lossless|back|glb]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert_model.h"
#include "model_generator.h"
#include "timing.h"

namespace fs = std::filesystem;

namespace {

void ReadWhole(const fs::path& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::vector<char> buffer(1 << 20);
    while (std::fread(buffer.data(), 1, buffer.size(), in) > 0) {
    }
    std::fclose(in);
}

// size bytes in 1 MB pieces into a new file that then takes path's place, flushed
// to the disk before its rename, as the converter saves its outputs.
void WriteBytes(const fs::path& path, std::uintmax_t size) {
    const fs::path temporary = fs::path(path).concat(".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<char> buffer(1 << 20, 'x');
    for (std::uintmax_t left = size; left > 0;) {
        const std::size_t part =
            static_cast<std::size_t>(std::min<std::uintmax_t>(left, buffer.size()));
        if (::write(fd, buffer.data(), part) != static_cast<ssize_t>(part)) std::abort();
        left -= part;
    }
    ::fsync(fd);
    ::close(fd);
    fs::rename(temporary, path);
}

void FlushFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Converts model with the default output and with the lossless one, taking
// turns, and prints both medians, their ratio and the peak memory so far.
void TimeLossless(const fs::path& folder, const fs::path& model, const char* kind,
                  int repetitions) {
    const fs::path obj = folder / "default.obj", mtl = folder / "default.mtl";
    const fs::path losslessObj = folder / "lossless.obj", losslessMtl = folder / "lossless.mtl";
    SilentProgress progress;
    const auto convert = [&] { ConvertModel(model, obj, mtl, 0, 100, progress); };
    const auto lossless = [&] {
        ExtensionTextureNaming naming;
        ConvertModel(model, losslessObj, losslessMtl, 0, 100, progress, naming, {.lossless = true});
    };
    convert();
    lossless();
    Series convertTimes, losslessTimes;
    for (int i = 0; i < repetitions; ++i) {
        convertTimes.TimeFromCleanCache(convert);
        losslessTimes.TimeFromCleanCache(lossless);
    }
    std::printf("model                %s\n", kind);
    std::printf(
        "output               default %.1f MB, lossless %.1f MB\n",
        static_cast<double>(fs::file_size(obj) + fs::file_size(mtl)) / (1 << 20),
        static_cast<double>(fs::file_size(losslessObj) + fs::file_size(losslessMtl)) / (1 << 20));
    std::printf("default output       %.3f s (median of %d)\n", Median(convertTimes.wall),
                repetitions);
    std::printf("lossless output      %.3f s (median of %d)\n", Median(losslessTimes.wall),
                repetitions);
    std::printf("ratio                %.2f (target at most 1.5)\n",
                Median(losslessTimes.wall) / Median(convertTimes.wall));
    std::printf("peak memory          %.1f MB\n\n", PeakMegabytes());
}

// The peak memory of work run once in a child process of its own.
template <class Work>
double ChildPeakMegabytes(Work work) {
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        std::_Exit(0);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The mesh's lossless output converted back into a binary model, against the
// forward lossless conversion, taking turns.
void TimeBack(const fs::path& folder, const fs::path& model, int repetitions) {
    const fs::path obj = folder / "lossless.obj", mtl = folder / "lossless.mtl";
    const fs::path back = folder / "back.mod";
    SilentProgress progress;
    const auto lossless = [&] {
        ExtensionTextureNaming naming;
        ConvertModel(model, obj, mtl, -INFINITY, INFINITY, progress, naming, {.lossless = true});
    };
    const auto convertBack = [&] {
        ConvertObjToModel(obj, back, ModelFormat::Binary, "png", progress);
    };
    const double losslessPeak = ChildPeakMegabytes(lossless);
    const double backPeak = ChildPeakMegabytes(convertBack);
    Series losslessTimes, backTimes;
    for (int i = 0; i < repetitions; ++i) {
        losslessTimes.TimeFromCleanCache(lossless);
        backTimes.TimeFromCleanCache(convertBack);
    }
    std::printf("OBJ, MTL             %.1f MB\n",
                static_cast<double>(fs::file_size(obj) + fs::file_size(mtl)) / (1 << 20));
    std::printf("forward lossless     %.3f s (median of %d), peak %.1f MB\n",
                Median(losslessTimes.wall), repetitions, losslessPeak);
    std::printf("back to .mod         %.3f s (median of %d), peak %.1f MB\n",
                Median(backTimes.wall), repetitions, backPeak);
    std::printf("ratio                time %.2f, memory %.2f (targets at most 2)\n",
                Median(backTimes.wall) / Median(losslessTimes.wall), backPeak / losslessPeak);
}

// The .glb output against the lossless one, taking turns.
void TimeGlb(const fs::path& folder, const fs::path& model, const char* kind, int repetitions) {
    const fs::path obj = folder / "lossless.obj", mtl = folder / "lossless.mtl";
    const fs::path glb = folder / "out.glb";
    SilentProgress progress;
    const auto lossless = [&] {
        ExtensionTextureNaming naming;
        ConvertModel(model, obj, mtl, -INFINITY, INFINITY, progress, naming, {.lossless = true});
    };
    const auto toGlb = [&] {
        ExtensionTextureNaming naming("");
        ConvertModelToGltf(model, glb, GltfForm::Binary, -INFINITY, INFINITY, progress, naming);
    };
    const double losslessPeak = ChildPeakMegabytes(lossless);
    const double glbPeak = ChildPeakMegabytes(toGlb);
    Series losslessTimes, glbTimes;
    for (int i = 0; i < repetitions; ++i) {
        losslessTimes.TimeFromCleanCache(lossless);
        glbTimes.TimeFromCleanCache(toGlb);
    }
    std::printf("model                %s\n", kind);
    std::printf("output               lossless %.1f MB, .glb %.1f MB\n",
                static_cast<double>(fs::file_size(obj) + fs::file_size(mtl)) / (1 << 20),
                static_cast<double>(fs::file_size(glb)) / (1 << 20));
    std::printf("lossless output      %.3f s (median of %d), peak %.1f MB\n",
                Median(losslessTimes.wall), repetitions, losslessPeak);
    std::printf(".glb output          %.3f s (median of %d), peak %.1f MB\n", Median(glbTimes.wall),
                repetitions, glbPeak);
    std::printf("ratio                %.2f (target at most 1)\n\n",
                Median(glbTimes.wall) / Median(losslessTimes.wall));
}

}  // namespace

int main(int argc, char** argv) {
    const auto triangles =
        static_cast<std::uint32_t>(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000);
    const fs::path folder =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "velmora-bench";
    const int repetitions = argc > 3 ? std::atoi(argv[3]) : 7;
    fs::create_directories(folder);
    const fs::path model = folder / "big.mod", obj = folder / "big.obj", mtl = folder / "big.mtl";
    if (argc > 4 && std::string(argv[4]) == "back") {
        WriteMeshModel(model.string(), triangles, 1);
        TimeBack(folder, model, repetitions);
        fs::remove_all(folder);
        return 0;
    }
    if (argc > 4 && std::string(argv[4]) == "glb") {
        WriteMeshModel(model.string(), triangles, 1);
        TimeGlb(folder, model, "a mesh like the game's", repetitions);
        WriteSyntheticModel(model.string(), triangles, 1);
        TimeGlb(folder, model, "values at random, nothing shared (worst case)", repetitions);
        fs::remove_all(folder);
        return 0;
    }
    if (argc > 4 && std::string(argv[4]) == "lossless") {
        // A model shaped like the game's first, then the worst case: every
        // corner's values at random, so nothing is shared. The peak memory
        // only grows, and the second model needs more.
        WriteMeshModel(model.string(), triangles, 1);
        TimeLossless(folder, model, "a mesh like the game's", repetitions);
        WriteSyntheticModel(model.string(), triangles, 1);
        TimeLossless(folder, model, "values at random, nothing shared (worst case)", repetitions);
        // Each in a process of its own, forked from this one: the same
        // memory of this process counts in every figure.
        std::printf(
            "a mesh like the game's, lossless output, peak memory without / with\n"
            "second texture coordinates (the same as the first)\n");
        for (const std::uint32_t count : {triangles / 4, triangles}) {
            double peaks[2];
            for (const bool secondUv : {false, true}) {
                WriteMeshModel(model.string(), count, 1, secondUv);
                peaks[secondUv] = ChildPeakMegabytes([&] {
                    SilentProgress progress;
                    ExtensionTextureNaming naming;
                    ConvertModel(model, obj, mtl, 0, 100, progress, naming, {.lossless = true});
                });
            }
            std::printf("%10u triangles  %.1f MB / %.1f MB\n", count, peaks[0], peaks[1]);
        }
        fs::remove_all(folder);
        return 0;
    }
    WriteSyntheticModel(model.string(), triangles, 1);
    SilentProgress progress;
    const auto convert = [&] { ConvertModel(model, obj, mtl, 0, 100, progress); };
    convert();  // warm-up; also tells the output size
    const auto objSize = fs::file_size(obj), mtlSize = fs::file_size(mtl);
    const auto floor = [&] {
        ReadWhole(model);
        WriteBytes(folder / "floor.obj", objSize);
        FlushFolder(folder);
        WriteBytes(folder / "floor.mtl", mtlSize);
        FlushFolder(folder);
    };

    // The two take turns, so that a drift of the machine's speed hits both alike.
    Series convertTimes, floorTimes;
    for (int i = 0; i < repetitions; ++i) {
        convertTimes.TimeFromCleanCache(convert);
        floorTimes.TimeFromCleanCache(floor);
    }
    const double convertSeconds = Median(convertTimes.wall), floorSeconds = Median(floorTimes.wall);
    const double peak = PeakMegabytes();
    const double outputMegabytes = static_cast<double>(objSize + mtlSize) / (1 << 20);

    std::printf("triangles            %u\n", triangles);
    std::printf("input                %.1f MB\n",
                static_cast<double>(fs::file_size(model)) / (1 << 20));
    std::printf("output (OBJ + MTL)   %.1f MB\n", outputMegabytes);
    std::printf("conversion           %.3f s (median of %d)\n", convertSeconds, repetitions);
    std::printf("I/O floor            %.3f s (median of %d)\n", floorSeconds, repetitions);
    std::printf("ratio                %.2f (target at most 1.5); fastest runs %.2f\n",
                convertSeconds / floorSeconds,
                Fastest(convertTimes.wall) / Fastest(floorTimes.wall));
    std::printf("processor time       conversion %.3f s, I/O floor %.3f s (medians, all threads)\n",
                Median(convertTimes.processor), Median(floorTimes.processor));
    std::printf("peak memory          %.1f MB (target at most 32 MB)\n", peak);
    fs::remove_all(folder);
    return 0;
}
