// Makes and converts models for the memory checks, and reports peak memory.
// Usage: model_tool generate MODEL TRIANGLES   (values at random: every corner its own)
//        model_tool mesh MODEL TRIANGLES       (a surface whose triangles share corners)
//        model_tool convert MODEL OBJ MTL      (prints "converted N peak_kib K")

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "convert_model.h"
#include "model_generator.h"

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "generate" && argc == 4) {
            WriteSyntheticModel(argv[2],
                                static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)), 1);
            return 0;
        }
        if (command == "mesh" && argc == 4) {
            WriteMeshModel(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                           1);
            return 0;
        }
        if (command == "convert" && argc == 5) {
            SilentProgress progress;
            const std::uint32_t converted =
                ConvertModel(argv[2], argv[3], argv[4], 0, 100, progress);
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            std::printf("converted %u peak_kib %ld\n", converted, usage.ru_maxrss);
            return 0;
        }
    } catch (const std::exception& error) {
        std::printf("error %s\n", error.what());
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("peak_kib %ld\n", usage.ru_maxrss);
        return 1;
    }
    std::fprintf(stderr,
                 "usage: model_tool generate|mesh MODEL TRIANGLES | convert MODEL OBJ MTL\n");
    return 2;
}
