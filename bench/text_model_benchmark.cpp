// Converts the same synthetic triangles from a binary model and from a text
// model, in turn, and compares the times; the two conversions must give the
// same OBJ and MTL bytes.
//
// Usage: text_model_benchmark [triangles] [folder]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert_model.h"
#include "model_generator.h"
#include "timing.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRepetitions = 7;

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    const auto triangles =
        static_cast<std::uint32_t>(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000);
    const fs::path folder =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "velmora-text-bench";
    fs::create_directories(folder);
    const fs::path binary = folder / "big.mod", text = folder / "big.txt";
    WriteSyntheticModel(binary.string(), triangles, 1);
    WriteSyntheticTextModel(text.string(), triangles, 1);

    SilentProgress progress;
    // The same output names in two folders, so that the bytes can be compared.
    const auto convert = [&](const fs::path& model, const std::string& name) {
        fs::create_directories(folder / name);
        return [&, model, name] {
            ConvertModel(model.string(), (folder / name / "out.obj").string(),
                         (folder / name / "out.mtl").string(), 0, 100, progress);
        };
    };
    const auto binaryRun = convert(binary, "binary"), textRun = convert(text, "text");
    // Warm-up, and the check that both give the same bytes.
    binaryRun();
    textRun();
    if (FileText(folder / "binary" / "out.obj") != FileText(folder / "text" / "out.obj") ||
        FileText(folder / "binary" / "out.mtl") != FileText(folder / "text" / "out.mtl")) {
        std::fprintf(stderr, "the text model's output differs from the binary model's (in %s)\n",
                     folder.c_str());
        return 1;
    }

    // The two take turns, so that a drift of the machine's speed hits both alike.
    Series binaryTimes, textTimes;
    std::vector<double> ratios;
    for (int i = 0; i < kRepetitions; ++i) {
        binaryTimes.TimeFromCleanCache(binaryRun);
        textTimes.TimeFromCleanCache(textRun);
        ratios.push_back(textTimes.wall.back() / binaryTimes.wall.back());
    }

    std::printf("triangles            %u\n", triangles);
    std::printf("binary model         %.1f MB\n",
                static_cast<double>(fs::file_size(binary)) / (1 << 20));
    std::printf("text model           %.1f MB\n",
                static_cast<double>(fs::file_size(text)) / (1 << 20));
    std::printf("binary conversion    %.3f s (median of %d)\n", Median(binaryTimes.wall),
                kRepetitions);
    std::printf("text conversion      %.3f s (median of %d)\n", Median(textTimes.wall),
                kRepetitions);
    std::printf("ratio                %.2f (median of the runs' ratios; target at most 2.5)\n",
                Median(ratios));
    fs::remove_all(folder);
    return 0;
}
