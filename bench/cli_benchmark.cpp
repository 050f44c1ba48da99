// Converts the same models through velmora-cli, as a whole process (start,
// arguments, checks, conversion), and through ConvertModel called directly,
// in turn, and prints both times and their ratio (target: at most 1.1).
// Two kinds of work: a folder of 300 models of 100 to 750 triangles, like a
// game's model folder, and one model of a million triangles.
//
// The third way, a bare process that only calls ConvertModel, shows what the
// program itself adds beyond starting a process.
//
// Usage: cli_benchmark [rounds] [folder]
//        cli_benchmark --core OUT_DIR MODEL...   (the bare process)

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert_model.h"
#include "model_generator.h"
#include "timing.h"

// POSIX leaves this declaration to the program. RunProcess passes it on, so that a child gets this
// process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kCliPath = VELMORA_CLI_PATH;
constexpr int kDefaultRounds = 15;
// main spells these counts out again in the names of its two Works, so a change here needs the
// same change there.
constexpr int kFolderModels = 300;
constexpr std::uint32_t kFewestTriangles = 100, kMostTriangles = 750;
constexpr std::uint32_t kLargeModelTriangles = 1000000;

// One batch for the three ways to convert. Measure prints name as the heading of its results.
struct Work {
    const char* name;
    std::vector<fs::path> models;
};

// Converts the models one after another in this process. Outputs are named by the file name alone,
// model7.mod becoming model7.obj and model7.mtl in outDir, so two models with one stem would share
// their outputs.
void ConvertWithCore(const Work& work, const fs::path& outDir) {
    SilentProgress progress;
    for (const fs::path& model : work.models) {
        const fs::path obj = outDir / model.filename().replace_extension(".obj");
        const fs::path mtl = outDir / model.filename().replace_extension(".mtl");
        ConvertModel(model.string(), obj.string(), mtl.string(), 0, 100, progress);
    }
}

// argv points into the strings of args, so they must stay unmoved until the child has started.
// args[0] has to be a path, because posix_spawn does not search PATH.
void RunProcess(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn returns its error number directly. A program that cannot be executed may instead
    // show up only as exit status 127, which the check after waitpid catches.
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    // Waiting keeps the child's whole run inside the timed call, and RUSAGE_CHILDREN counts only
    // children that have been waited for.
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
}

// Passes all models in one command, so the 300 models of the folder share the cost of a single
// program start.
void ConvertWithCli(const Work& work, const fs::path& outDir) {
    std::vector<std::string> args{kCliPath, "--quiet", "--force", "--out-dir", outDir.string()};
    for (const fs::path& model : work.models) args.push_back(model.string());
    RunProcess(std::move(args));
}

void ConvertWithCoreProcess(const Work& work, const fs::path& outDir) {
    // The link names the running program itself, whatever argv[0] or the current folder is. main's
    // --core branch reads this list back: OUT_DIR from argv[2], models from argv[3] on.
    std::vector<std::string> args{fs::read_symlink("/proc/self/exe").string(), "--core",
                                  outDir.string()};
    for (const fs::path& model : work.models) args.push_back(model.string());
    RunProcess(std::move(args));
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both ways must have written the same files.
void CheckSameOutputs(const fs::path& coreDir, const fs::path& cliDir) {
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(coreDir)) {
        if (FileText(entry.path()) != FileText(cliDir / entry.path().filename()))
            throw std::runtime_error("outputs differ: " + entry.path().filename().string());
        ++files;
    }
    // The loop visits coreDir alone, so a file that exists just in cliDir shows up only in this
    // count. The {} is the end iterator.
    if (files != static_cast<std::size_t>(std::distance(fs::directory_iterator(cliDir), {})))
        throw std::runtime_error("different numbers of outputs");
}

void PrintTimes(const char* name, const Series& series) {
    std::printf("  %-30s wall median %.4f min %.4f | cpu median %.4f min %.4f\n", name,
                Median(series.wall), Fastest(series.wall), Median(series.processor),
                Fastest(series.processor));
}

// Divides round i of cli by round i of base before taking the median, so a slow spell that hits
// both largely cancels: 0.55 s over 0.50 s and 1.10 s over 1.00 s both give 1.1. The series need
// equal lengths of at least one.
void PrintRatios(const char* name, const Series& cli, const Series& base) {
    const auto ratios = [](const std::vector<double>& a, const std::vector<double>& b) {
        std::vector<double> r;
        for (std::size_t i = 0; i < a.size(); ++i) r.push_back(a[i] / b[i]);
        return r;
    };
    const std::vector<double> wall = ratios(cli.wall, base.wall),
                              cpu = ratios(cli.processor, base.processor);
    std::printf("  %-30s wall median %.3f (%.3f to %.3f) | cpu median %.3f (%.3f to %.3f)\n", name,
                Median(wall), *std::min_element(wall.begin(), wall.end()),
                *std::max_element(wall.begin(), wall.end()), Median(cpu),
                *std::min_element(cpu.begin(), cpu.end()),
                *std::max_element(cpu.begin(), cpu.end()));
}

void Measure(const Work& work, const fs::path& folder, int rounds) {
    const fs::path coreDir = folder / "core", coreProcessDir = folder / "core-process",
                   cliDir = folder / "cli";
    // Only the three output folders are emptied, since the models were written beside them before
    // this call.
    for (const fs::path& dir : {coreDir, coreProcessDir, cliDir}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    // The first round fills the page cache and creates the outputs, so that
    // every counted round replaces existing files in every way.
    ConvertWithCore(work, coreDir);
    ConvertWithCoreProcess(work, coreProcessDir);
    ConvertWithCli(work, cliDir);
    // Checked before any timing, so that only ways producing the same bytes are compared; a
    // difference throws and this work's times are not printed.
    CheckSameOutputs(coreDir, cliDir);
    CheckSameOutputs(coreProcessDir, cliDir);

    Series core, coreProcess, cli;
    for (int round = 0; round < rounds; ++round) {
        // Rotating which goes first keeps a drift of the machine's speed out of the ratios.
        for (int turn = 0; turn < 3; ++turn) {
            // Rounds 0, 1 and 2 run the cases as 0 1 2, 1 2 0 and 2 0 1. Over the default 15
            // rounds each way goes first five times.
            switch ((round + turn) % 3) {
            case 0: core.Time([&] { ConvertWithCore(work, coreDir); }); break;
            case 1:
                coreProcess.Time([&] { ConvertWithCoreProcess(work, coreProcessDir); },
                                 RUSAGE_CHILDREN);
                break;
            default: cli.Time([&] { ConvertWithCli(work, cliDir); }, RUSAGE_CHILDREN); break;
            }
        }
    }
    std::printf("%s: seconds over %d rounds\n", work.name, rounds);
    PrintTimes("ConvertModel in process", core);
    PrintTimes("ConvertModel in a bare process", coreProcess);
    PrintTimes("velmora-cli process", cli);
    std::printf(" ratios round by round (target at most 1.1)\n");
    PrintRatios("cli / core in process", cli, core);
    PrintRatios("cli / core in a bare process", cli, coreProcess);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--core") {
        Work work{"", {}};
        for (int i = 3; i < argc; ++i) work.models.emplace_back(argv[i]);
        ConvertWithCore(work, argv[2]);
        return 0;
    }

    // atoi gives 0 for text that is no number, which max turns into one round, the fewest
    // PrintRatios can work with.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    const fs::path folder =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "velmora-cli-bench";
    fs::remove_all(folder);
    fs::create_directories(folder / "models");

    Work modelFolder{"folder of 300 models, 100 to 750 triangles each", {}};
    // The fixed seed repeats the same triangle counts from run to run, so that runs can be
    // compared.
    std::mt19937 random(300);
    std::uniform_int_distribution<std::uint32_t> triangles(kFewestTriangles, kMostTriangles);
    std::uint64_t totalTriangles = 0;
    for (int i = 0; i < kFolderModels; ++i) {
        const std::uint32_t count = triangles(random);
        totalTriangles += count;
        const fs::path model = folder / "models" / ("model" + std::to_string(i) + ".mod");
        WriteSyntheticModel(model.string(), count, static_cast<std::uint64_t>(i) + 1);
        modelFolder.models.push_back(model);
    }
    Work largeModel{"one model of 1000000 triangles", {folder / "large.mod"}};
    WriteSyntheticModel(largeModel.models[0].string(), kLargeModelTriangles, 1);

    std::printf("folder: %llu triangles in all\n", static_cast<unsigned long long>(totalTriangles));
    Measure(modelFolder, folder, rounds);
    Measure(largeModel, folder, rounds);
    fs::remove_all(folder);
    return 0;
}
