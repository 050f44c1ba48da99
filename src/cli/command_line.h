#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "convert_model.h"
#include "model_arguments.h"

// Exit statuses of velmora-cli.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // at least one model failed
inline constexpr int kExitUsage = 2;    // the command line could not be used

// The kinds of output made from a Colobot model.
enum class OutputKind { Obj, Glb, Gltf };

// What the command line asks for. Paths are as given (UTF-8 on POSIX).
struct CliOptions {
    std::vector<ModelEntry> models;  // MODEL arguments with folders and patterns expanded
    std::string output;  // OBJ path of the single model; empty: derived from the model's name
    std::string outDir;  // folder of derived OBJ paths; empty: the current folder
    float lowerBound = 0;
    float upperBound = 100;
    std::string textureExtension = "tga";  // of the map_Kd names; empty keeps the model's own
    // of the texture names of models made from OBJ files; empty keeps map_Kd's own
    std::string modelTextureExtension = "png";
    // The kind of models made from OBJ files when --output does not end in
    // ".txt" or ".mod".
    ModelFormat modelFormat = ModelFormat::Text;
    // of the outputs of --out-dir; --output's extension says its own
    OutputKind outputKind = OutputKind::Obj;
    // of the texture names in glTF files; empty keeps the model's own
    std::string gltfTextureExtension;
    std::string texturesDir;  // images to look up and copy; empty: none
    bool lossless = false;    // the lossless output for editing instead of the window's
    bool force = false;
    bool quiet = false;
};

// The kind path names by its extension (".obj", ".glb", ".gltf", in any
// letter case), else fallback.
OutputKind OutputKindOf(const std::string& path, OutputKind fallback);

// Options to run with, or the exit status when the command line was fully
// handled already (help or version printed to out, a usage error to err).
struct CommandLine {
    std::optional<CliOptions> options;
    int exitStatus = kExitSuccess;
};

// Reads argv by CLI11's rules; an argument that starts with "/" is never an
// option, on Windows too. The MODEL arguments are expanded by ExpandModelArguments. The two range
// numbers follow the range box's rules with "." as decimal separator: text that is not a number is
// a usage error naming the option, and so is a number beyond a single's range
// ("Floating point overflow"); without -r, --lossless and glTF outputs take
// every triangle. The output folder is made when missing; "-" as
// MODEL or output is a usage error.
CommandLine ReadCommandLine(int argc, const char* const* argv, std::ostream& out,
                            std::ostream& err);
