/*
 * Turns the program's arguments into the options of a run, or into a status without options when
 * there is nothing to convert. CLI11 parses first and checks single values; ReadCommandLine then
 * works out what depends on several options together, such as texture extensions and range bounds.
 * After that the model arguments are expanded and counted, and the output folder is made last, so
 * that a command line refused before then leaves no new folder. CLI11's errors and the UsageError
 * of the later steps end in the same message on err, while help and version go to out.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <ostream>
#include <string_view>

#include "errors.h"
#include "file_names.h"
#include "path_text.h"
#include "range_text.h"
#include "version.h"

namespace {

// Help, version and error lines all take the name from here, but the footer below spells it out in
// its sample error line, so a change must be made in both.
constexpr std::string_view kProgramName = "velmora-cli";

constexpr std::string_view kDescription =
    "Converts Colobot model files (binary .mod files and text models) into Wavefront\n"
    "OBJ files, each with its MTL material library beside it, or into glTF 2.0 files\n"
    "(.glb, .gltf), and OBJ files back into Colobot models.";

// Plain text that nothing ties to the code: the defaults, file endings and exit statuses named
// here must be changed by hand along with the options below.
constexpr std::string_view kFooter =
    "A folder as MODEL stands for the models directly in it: its .mod files, its\n"
    "text models (.txt) and its OBJ files (.obj), in name order.\n"
    "\n"
    "A MODEL ending in \".obj\" is converted back into a Colobot model: a text model\n"
    "(\".txt\") or a binary model (\".mod\") as --output's name ends, else as\n"
    "--model-format says. Its textures take the extension \".png\" unless\n"
    "--texture-ext says otherwise. A material whose name holds no values takes the\n"
    "game's usual ones with Kd as its colour (never Ka or Ks). Warning lines say what\n"
    "the model was made without: no usemtl, no vt, materials without values.\n"
    "\n"
    "Each output is the model's file name with its extension changed to \".obj\", in\n"
    "--out-dir; the MTL file takes the OBJ path with \".mtl\". Only an existing OBJ\n"
    "file needs --force; the MTL file beside it is replaced.\n"
    "\n"
    "An --output ending in \".glb\" or \".gltf\", or --format glb or gltf with\n"
    "--out-dir, writes glTF 2.0 instead: a .glb holds everything in one file, a .gltf\n"
    "has its buffer in NAME.bin beside it (replaced as the MTL file is). Its textures\n"
    "keep the model's own names unless --texture-ext says otherwise; with --textures,\n"
    "a .glb holds the PNG and JPEG images found, a .gltf gets them copied as an OBJ\n"
    "file does. Without -r, a glTF file holds every triangle, one mesh per range.\n"
    "\n"
    "Textures are named \"./textures/NAME.tga\" in the MTL file. With --textures, an\n"
    "image found is named by its own file name, a material without texture gets no\n"
    "map_Kd line, and a texture not found is a warning line; only the file-name part\n"
    "of a texture name is looked up.\n"
    "\n"
    "LO and HI are decimal numbers with \".\" as separator, an optional sign and an\n"
    "optional exponent (\"-2.5\", \".5\", \"1e3\"); blanks around them are ignored.\n"
    "\n"
    "Failures are reported one per line as \"velmora-cli: MODEL: MESSAGE\"; the other\n"
    "models are still converted. A model with no triangle in range writes nothing.\n"
    "\n"
    "Exit status: 0 when no model failed, 1 when at least one failed, 2 when the\n"
    "command line is wrong.";

// Help rows show an option's value names only, as "-r,--range LO HI".
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* option) const override {
        // CLI11 appends the description of each check to the type name. The checks below therefore
        // have an empty description, which keeps the help row to the value names.
        const std::string valueNames = option->get_type_name();
        return option->get_positional() || valueNames.empty() ? "" : " " + valueNames;
    }
};

// A usage error found after CLI11 has accepted the command line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Brings both of the reader's refusals, an empty result and an overflow, into a UsageError, so
// that ReadCommandLine's own catch reports them. The name, LO or HI, only tells the user which of
// the two values is not a number.
float RangeBound(const std::string& text, std::string_view name) {
    try {
        if (const std::optional<float> value = ReadRangeNumber(text, ".")) return *value;
    } catch (const EOverflow& overflow) {
        throw UsageError("--range: " + std::string(overflow.what()));
    }
    throw UsageError("--range: " + std::string(name) + " \"" + text + "\" is not a number");
}

// Returns the status it reports, so that a catch can print the message and build its result in one
// expression.
int ReportUsageError(std::ostream& err, std::string_view message) {
    err << kProgramName << ": " << message << "\nTry '" << kProgramName
        << " --help' for more information.\n";
    return kExitUsage;
}

// CLI11's own folder check, with the name read as UTF-8: CLI11 hands it to
// the system in the narrow code page, which on Windows is not UTF-8.
CLI::Validator ExistingFolder() {
    // To CLI11 an empty string means that the value passed; any other text is the error message.
    return CLI::Validator(
        [](std::string& path) {
            std::error_code error;
            const auto status = std::filesystem::status(HostPath(path), error);
            // A path that cannot be examined, for lack of rights for instance, is reported as
            // missing as well. The form with an error code keeps a file system exception from
            // leaving the parse.
            if (error || !std::filesystem::exists(status))
                return "Directory does not exist: " + path;
            if (!std::filesystem::is_directory(status))
                return "Directory is actually a file: " + path;
            return std::string();
        },
        "");
}

// Makes the output folder and the folders on its way when missing.
void MakeFolder(const std::string& folder) {
    std::error_code error;
    const auto path = HostPath(folder);
    if (std::filesystem::is_directory(path, error)) return;
    // The test above follows links, so a link to a folder has already been accepted. This one does
    // not follow them: a link that leads nowhere still counts as existing and is refused here as
    // no folder.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        throw UsageError("--out-dir: \"" + folder + "\" is not a folder");
    std::filesystem::create_directories(path, error);
    if (error) {
        // Some systems end their messages with a full stop or a blank; "Access is denied. "
        // becomes "Access is denied", like the other messages here.
        std::string reason = error.message();
        while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
        throw UsageError("--out-dir: cannot make \"" + folder + "\": " + reason);
    }
}

}  // namespace

// Only the file-name part counts, so a folder called "x.glb" on the way does not decide the kind.
// A name with none of the three endings gives the fallback.
OutputKind OutputKindOf(const std::string& path, OutputKind fallback) {
    const std::string name = ExtractFileName(path);
    if (MatchesNamePattern(name, "*.glb")) return OutputKind::Glb;
    if (MatchesNamePattern(name, "*.gltf")) return OutputKind::Gltf;
    if (MatchesNamePattern(name, "*.obj")) return OutputKind::Obj;
    return fallback;
}

CommandLine ReadCommandLine(int argc, const char* const* argv, std::ostream& out,
                            std::ostream& err) {
    // CLI11 holds references to these variables and fills them during the parse, so they must live
    // until it is over. An option that is not given leaves its variable at the default.
    CliOptions options;
    std::vector<std::string> range, models;

    CLI::App app{std::string(kDescription), std::string(kProgramName)};
    app.footer(std::string(kFooter));
    app.formatter(std::make_shared<HelpFormatter>());
    // Must come after the formatter is set, since the width belongs to the formatter object and
    // would be lost with the one replaced.
    app.get_formatter()->column_width(24);
    // Windows' "/x" options would take the paths that start with "/".
    app.allow_windows_style_options(false);
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version",
                         std::string(kProgramName) + " " + std::string(kVelmoraVersion),
                         "Print the version and exit");
    // Kept for --out-dir, which excludes it: CLI11 refuses a command line that has both.
    CLI::Option* output =
        app.add_option(
               "-o,--output", options.output,
               "Output of a single model: .obj (its MTL file\ngoes beside it), .glb or .gltf")
            ->type_name("FILE")
            ->check(CLI::Validator(
                [](const std::string& path) { return path.empty() ? "empty file name" : ""; }, ""));
    app.add_option("-d,--out-dir", options.outDir,
                   "Folder for the outputs of one or many models,\nmade when missing (default: "
                   "the current folder)")
        ->type_name("DIR")
        ->excludes(output);
    // Read as text, so that RangeBound decides what a number is. As exactly two values are
    // expected, the list is either empty or holds both bounds, which the indexing after the parse
    // relies on.
    app.add_option("-r,--range", range,
                   "Convert only triangles whose range value lies\nin [LO, HI] (default: 0 100; "
                   "with --lossless\nor glTF: all)")
        ->type_name("LO HI")
        ->expected(2);
    // A separate variable, because the user's word "keep" becomes an empty text in the options.
    // The check refuses an empty value from the user, so the two cannot be confused.
    std::string textureExtension = options.textureExtension;
    app.add_option("--texture-ext", textureExtension,
                   "Extension of the texture names in the MTL files\n(default: tga) and glTF files "
                   "(default: keep);\n"
                   "keep: the model's own")
        ->type_name("EXT")
        ->check(CLI::Validator(
            [](const std::string& extension) { return extension.empty() ? "empty extension" : ""; },
            ""));
    app.add_option("--textures", options.texturesDir,
                   "Look up each texture's image in DIR and its\nsubfolders and copy it into "
                   "textures/ beside\n"
                   "the OBJ file")
        ->type_name("DIR")
        ->check(ExistingFolder());
    std::string outputKind = "obj";
    app.add_option("--format", outputKind,
                   "Kind of the outputs of --out-dir: obj (default),\nglb or gltf (glTF 2.0)")
        ->type_name("obj|glb|gltf")
        ->check(CLI::Validator(
            [](const std::string& kind) {
                return kind == "obj" || kind == "glb" || kind == "gltf"
                           ? ""
                           : "obj, glb or gltf expected";
            },
            ""));
    std::string modelFormat = "txt";
    app.add_option("--model-format", modelFormat,
                   "Kind of the models made from OBJ files: txt\n(text model, default) or mod")
        ->type_name("txt|mod")
        ->check(CLI::Validator(
            [](const std::string& format) {
                return format == "txt" || format == "mod" ? "" : "txt or mod expected";
            },
            ""));
    app.add_flag("-f,--force", options.force,
                 "Replace existing OBJ files (and images in\ntextures/)");
    app.add_flag("--lossless", options.lossless,
                 "Write for editing: exact numbers, normals, shared\nvertices, one material per "
                 "distinct one");
    app.add_flag("-q,--quiet", options.quiet, "Print errors only");
    // Takes any number of names, but at least one; without a model CLI11 reports a usage error.
    app.add_option("MODEL", models,
                   "Colobot model files (.mod or text models), OBJ\nfiles, or folders of them")
        ->type_name("MODEL.mod...")
        ->required();

    try {
        app.parse(argc, argv);
        options.textureExtension = textureExtension == "keep" ? "" : textureExtension;
        // Asks whether the option was given, not what it holds: an explicit "tga" equals the
        // default text, yet must also apply to models made from OBJ files and to glTF files, which
        // have other defaults.
        if (app.count("--texture-ext") > 0)
            options.modelTextureExtension = options.textureExtension;
        if (app.count("--texture-ext") > 0) options.gltfTextureExtension = options.textureExtension;
        options.modelFormat = modelFormat == "mod" ? ModelFormat::Binary : ModelFormat::Text;
        // The check has let only three words through, so the last branch can only mean "obj".
        options.outputKind = outputKind == "glb"    ? OutputKind::Glb
                             : outputKind == "gltf" ? OutputKind::Gltf
                                                    : OutputKind::Obj;
        // Serves to choose the default range. With --output the file name alone decides, and
        // --format is not looked at: "a.obj" with --format glb counts as OBJ here.
        const bool gltfOutput =
            options.output.empty()
                ? options.outputKind != OutputKind::Obj
                : OutputKindOf(options.output, OutputKind::Obj) != OutputKind::Obj;
        // A range from the user wins over --lossless and glTF. With none of the three, the bounds
        // keep the defaults they have in CliOptions.
        if (!range.empty()) {
            options.lowerBound = RangeBound(range[0], "LO");
            options.upperBound = RangeBound(range[1], "HI");
        } else if (options.lossless || gltfOutput) {
            // Output for editing, and glTF's meshes by range, keep every
            // triangle unless told otherwise.
            options.lowerBound = -std::numeric_limits<float>::infinity();
            options.upperBound = std::numeric_limits<float>::infinity();
        }
        // Windows takes the slash as a separator too, but the file-name rules
        // that name the MTL file and the outputs take only the backslash.
        if constexpr (kHostPathStyle == PathStyle::Windows) {
            // Done before the models are expanded and the folder is made, so that both get the
            // changed paths: "C:/m/a.mod" becomes "C:\m\a.mod". The pointers into models stay
            // valid because the list does not grow while they are in use.
            std::vector<std::string*> paths{&options.output, &options.outDir, &options.texturesDir};
            for (std::string& model : models) paths.push_back(&model);
            for (std::string* path : paths) std::replace(path->begin(), path->end(), '/', '\\');
        }
        // "-" is no file here: standard input and output are not used.
        if (options.output == "-")
            throw UsageError("--output: \"-\" (standard output) is not supported; name a file");
        // Looks at the arguments as typed, before expansion, so a file really called "-" can still
        // be given with its folder in front.
        if (std::find(models.begin(), models.end(), "-") != models.end())
            throw UsageError("MODEL: \"-\" (standard input) is not supported; name a file");
        options.models = ExpandModelArguments(models);
        // Counts after expansion: a folder holding one model may go with --output, a folder
        // holding two may not.
        if (!options.output.empty() && options.models.size() > 1)
            throw UsageError("--output takes a single model; use --out-dir for several");
        if (!options.outDir.empty()) MakeFolder(options.outDir);
    } catch (const CLI::CallForHelp&) {
        // In CLI11 the help and version requests are kinds of ParseError too, so their catches
        // must stand before that one; otherwise --help would end as a usage error.
        out << app.help();
        return {};
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return {};
    } catch (const CLI::ParseError& error) {
        return {std::nullopt, ReportUsageError(err, error.what())};
    } catch (const UsageError& error) {
        return {std::nullopt, ReportUsageError(err, error.what())};
    }
    return {std::move(options), kExitSuccess};
}
