// Arbitrary bytes as a model file, with the range taken from the input's first
// eight bytes: every input must end in a result or one of the run's errors.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "convert_model.h"
#include "errors.h"
#include "recording_progress.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
    static const fs::path folder = [] {
        // Its own for each process: fuzzers run side by side must not share files.
        auto path =
            fs::temp_directory_path() / ("velmora-fuzz-" + std::to_string(std::random_device{}()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

bool IsExpectedError(const std::exception& error) {
    return dynamic_cast<const EInOutError*>(&error) || dynamic_cast<const EInvalidOp*>(&error) ||
           dynamic_cast<const EInvalidOperation*>(&error) ||
           dynamic_cast<const ETextModelError*>(&error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    float bounds[2] = {0, 100};
    if (size >= 8) {
        std::memcpy(bounds, data, 8);
        data += 8;
        size -= 8;
    }
    const fs::path model = Folder() / "input.mod", obj = Folder() / "out.obj",
                   mtl = Folder() / "out.mtl";
    fs::remove(obj);
    fs::remove(mtl);
    {
        std::ofstream out(model, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    RecordingProgress progress;
    try {
        const std::uint32_t converted =
            ConvertModel(model, obj, mtl, bounds[0], bounds[1], progress);
        // Every converted triangle is a step of each pass; nothing is written for none.
        if (progress.steps != 2 * std::int64_t{converted}) std::abort();
        if ((converted == 0) == fs::exists(obj) || (converted == 0) == fs::exists(mtl))
            std::abort();
    } catch (const std::exception& error) {
        if (!IsExpectedError(error)) {
            std::fprintf(stderr, "unexpected error: %s\n", error.what());
            std::abort();
        }
        // A run that fails while reading leaves no output behind.
        if (fs::exists(obj) || fs::exists(mtl)) std::abort();
    }
    return 0;
}
