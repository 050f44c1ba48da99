#include "model_batch.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "failure_text.h"
#include "file_names.h"
#include "file_system.h"
#include "model_arguments.h"
#include "number_text.h"
#include "path_text.h"
#include "texture_library.h"
#include "texture_naming.h"

namespace {

constexpr std::string_view kProgramName = "velmora-cli";
// The window's warning when a run converted nothing.
constexpr std::string_view kNothingInRange =
    "No triangles match range conditions. File will not be saved.";

// An OBJ file without a face makes no model.
constexpr std::string_view kNoFaces = "No faces in this OBJ file. File will not be saved.";

class OutputRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Anything at the path counts, a dangling link too. A path that cannot be
// looked at is left to the conversion, which reports why it cannot write there.
bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(HostPath(path), error));
}

// The OBJ paths given out in this run, with the model each belongs to.
class OutputClaims {
public:
    // Throws OutputRefused when an earlier model of the run has objPath.
    void Claim(const std::string& objPath, const std::string& model) {
        // Only names that differ in letter case alone can name one file under
        // two spellings here, so only those are asked of the file system.
        std::vector<Claimed>& similar = claims_[AsciiLower(objPath)];
        for (const Claimed& claimed : similar)
            if (PathsNameSameFile(claimed.objPath, objPath))
                throw OutputRefused("File \"" + objPath + "\" is already the output of \"" +
                                    claimed.model + "\"");
        similar.push_back({objPath, model});
    }

private:
    struct Claimed {
        std::string objPath, model;
    };
    std::map<std::string, std::vector<Claimed>> claims_;
};

struct BatchCounts {
    std::uint64_t converted = 0, nothingInRange = 0, failed = 0, triangles = 0;
};

// text with its control characters escaped, so that a name read from a
// folder keeps its report on one line and cannot steer the terminal. C1
// controls (U+0080 to U+009F) are escaped byte by byte, as they are encoded.
std::string Printable(std::string_view text) {
    constexpr char kHexDigits[] = "0123456789abcdef";
    std::string printable;
    printable.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80;
        if (byte == '\n') {
            printable += "\\n";
        } else if (byte == '\r') {
            printable += "\\r";
        } else if (byte == '\t') {
            printable += "\\t";
        } else if (byte < 0x20 || byte == 0x7F || c1) {
            const std::size_t length = c1 ? 2 : 1;
            for (std::size_t k = 0; k < length; ++k) {
                const auto escaped = static_cast<unsigned char>(text[i + k]);
                printable.append("\\x")
                    .append(1, kHexDigits[escaped >> 4])
                    .append(1, kHexDigits[escaped & 15]);
            }
            i += length - 1;
        } else {
            printable += text[i];
        }
    }
    return printable;
}

std::string TextureNotFound(const std::string& texName, const std::string& folder) {
    return "texture \"" + texName + "\" not found in " + folder;
}

std::string TextureTooLarge(const std::string& texName, const std::filesystem::path& image) {
    return "texture \"" + texName + "\": \"" + Utf8Path(image) + "\" is larger than " +
           std::string(kMaxImageSizeText) + " and is not copied";
}

std::string SummaryLine(const BatchCounts& counts) {
    const auto text = [](std::uint64_t n) { return IntegerText(static_cast<std::int64_t>(n)); };
    return "Models converted: " + text(counts.converted) +
           ", nothing in range: " + text(counts.nothingInRange) +
           ", failed: " + text(counts.failed) + ". Triangles written: " + text(counts.triangles) +
           ".";
}

}  // namespace

std::string OutputObjPath(const std::string& model, const std::string& outDir) {
    return OutputPath(model, outDir, OutputKind::Obj);
}

std::string OutputPath(const std::string& model, const std::string& outDir, OutputKind kind) {
    const char* extension = kind == OutputKind::Glb    ? ".glb"
                            : kind == OutputKind::Gltf ? ".gltf"
                                                       : ".obj";
    return PathInFolder(outDir, ChangeFileExt(ExtractFileName(model), extension));
}

bool IsObjFile(const std::string& model) {
    return MatchesNamePattern(ExtractFileName(model), "*.obj");
}

namespace {

// The model made from an OBJ file: its path and kind. An output name ending
// in ".txt" or ".mod" says the kind; else --model-format does.
struct ModelOutput {
    std::string path;
    ModelFormat format;
};

ModelOutput ModelOutputOf(const std::string& obj, const CliOptions& options) {
    if (!options.output.empty()) {
        if (MatchesNamePattern(ExtractFileName(options.output), "*.mod"))
            return {options.output, ModelFormat::Binary};
        if (MatchesNamePattern(ExtractFileName(options.output), "*.txt"))
            return {options.output, ModelFormat::Text};
        return {options.output, options.modelFormat};
    }
    const char* extension = options.modelFormat == ModelFormat::Binary ? ".mod" : ".txt";
    return {PathInFolder(options.outDir, ChangeFileExt(ExtractFileName(obj), extension)),
            options.modelFormat};
}

}  // namespace

int ConvertModels(const CliOptions& options, ProgressDisplay& progress, std::ostream& out,
                  std::ostream& err) {
    BatchCounts counts;
    OutputClaims claims;
    // Listed once for the whole batch.
    std::optional<TextureLibrary> textures;
    if (!options.texturesDir.empty()) textures.emplace(options.texturesDir, options.force);
    const auto report = [&](const std::string& model, std::string_view message) {
        progress.Clear();
        err << kProgramName << ": " << Printable(model) << ": " << Printable(message) << '\n';
    };

    // Refuses an output that an earlier model of the run has, or that exists without --force.
    const auto claimOutput = [&](const std::string& path, const std::string& model) {
        claims.Claim(path, model);
        if (!options.force && Exists(path))
            throw OutputRefused("File \"" + path + "\" already exists; --force replaces it");
    };
    // A model with nothing to write gets the warning empty, and is no failure.
    const auto countOutcome = [&](const std::string& model, std::uint32_t converted,
                                  std::string_view empty) {
        if (converted == 0) {
            ++counts.nothingInRange;
            if (!options.quiet) report(model, empty);
        } else {
            ++counts.converted;
            counts.triangles += converted;
        }
    };

    for (std::size_t i = 0; i < options.models.size(); ++i) {
        const std::string& model = options.models[i].path;
        progress.StartModel(i);
        if (const std::string& failure = options.models[i].failure; !failure.empty()) {
            ++counts.failed;
            report(model, failure);
            continue;
        }
        try {
            if (IsObjFile(model)) {
                const ModelOutput output = ModelOutputOf(model, options);
                claimOutput(output.path, model);
                std::vector<std::string> warnings;
                const std::uint32_t converted =
                    ConvertObjToModel(model, output.path, output.format,
                                      options.modelTextureExtension, progress, warnings);
                if (converted > 0 && !options.quiet)
                    for (const std::string& warning : warnings) report(model, warning);
                countOutcome(model, converted, kNoFaces);
                continue;
            }
            const OutputKind kind = options.output.empty()
                                        ? options.outputKind
                                        : OutputKindOf(options.output, OutputKind::Obj);
            const std::string objPath =
                options.output.empty() ? OutputPath(model, options.outDir, kind) : options.output;
            claimOutput(objPath, model);
            const std::string& textureExtension =
                kind == OutputKind::Obj ? options.textureExtension : options.gltfTextureExtension;
            ExtensionTextureNaming extensionNaming(textureExtension);
            std::optional<LibraryTextureNaming> libraryNaming;
            if (textures) libraryNaming.emplace(*textures, textureExtension);
            TextureNaming& naming =
                libraryNaming ? static_cast<TextureNaming&>(*libraryNaming) : extensionNaming;
            const std::uint32_t converted =
                kind == OutputKind::Obj
                    ? ConvertModel(model, objPath, ChangeFileExt(objPath, ".mtl"),
                                   options.lowerBound, options.upperBound, progress, naming,
                                   {.lossless = options.lossless, .failuresInWords = true})
                    : ConvertModelToGltf(
                          model, objPath,
                          kind == OutputKind::Glb ? GltfForm::Binary : GltfForm::Text,
                          options.lowerBound, options.upperBound, progress, naming);
            if (converted > 0 && libraryNaming && !options.quiet) {
                for (const std::string& name : libraryNaming->Missing())
                    report(model, TextureNotFound(name, options.texturesDir));
                for (const auto& [name, image] : libraryNaming->Oversized())
                    report(model, TextureTooLarge(name, image));
            }
            countOutcome(model, converted, kNothingInRange);
        } catch (const std::exception& error) {
            ++counts.failed;
            report(model, FailureText(error));
        }
    }

    progress.Finish();
    // A single model's outcome needs no sum: its failure or warning says it.
    if (!options.quiet && options.models.size() > 1) out << SummaryLine(counts) << '\n';
    return counts.failed == 0 ? kExitSuccess : kExitFailure;
}
