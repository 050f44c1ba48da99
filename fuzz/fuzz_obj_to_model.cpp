// Arbitrary bytes as an OBJ file and, after the first zero byte, the MTL file
// it may name ("mtllib a.mtl"): every input must end in a text model that
// reads back with as many triangles, or in one of the conversion's errors.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "convert_model.h"
#include "detail/model_source.h"
#include "errors.h"
#include "file_system.h"
#include "recording_progress.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
    static const fs::path folder = [] {
        auto path = fs::temp_directory_path() / ("velmora-fuzz-obj-" + std::to_string(std::rand()));
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

void WriteText(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The model's triangles as its reader reads them; aborts where it cannot.
std::uint32_t TrianglesReadBack(const fs::path& model) {
    try {
        InputFile file(model.string());
        const auto source = OpenModelSource(file, [](std::uint32_t) {});
        TModTriangle triangle;
        std::uint32_t read = 0;
        while (source->ReadTriangle(triangle)) ++read;
        return read;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "written model unreadable: %s\n", error.what());
        std::abort();
    }
}

bool IsExpectedError(const std::exception& error) {
    return dynamic_cast<const EInOutError*>(&error) ||
           dynamic_cast<const EInvalidOperation*>(&error) ||
           dynamic_cast<const ETextModelError*>(&error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = bytes.find('\0');
    const fs::path obj = Folder() / "input.obj", model = Folder() / "out.txt";
    WriteText(obj, bytes.substr(0, zero));
    WriteText(Folder() / "a.mtl", zero == std::string_view::npos ? "" : bytes.substr(zero + 1));
    fs::remove(model);

    RecordingProgress progress;
    try {
        const std::uint32_t converted =
            ConvertObjToModel(obj.string(), model.string(), ModelFormat::Text, "png", progress);
        if (progress.steps != 2 * std::int64_t{converted}) std::abort();
        if ((converted == 0) == fs::exists(model)) std::abort();
        if (converted > 0 && TrianglesReadBack(model) != converted) std::abort();
    } catch (const std::exception& error) {
        if (!IsExpectedError(error)) {
            std::fprintf(stderr, "unexpected error: %s\n", error.what());
            std::abort();
        }
        if (fs::exists(model)) std::abort();
    }
    return 0;
}
