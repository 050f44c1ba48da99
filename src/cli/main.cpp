#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <iostream>

#include "command_line.h"
#include "model_batch.h"
#include "progress_display.h"

namespace {

// A batch frees each model's text just before the next model needs as much
// again. By default the C library hands freed blocks back to the system and
// the next model has them mapped and cleared anew, which about doubles the
// processor time of a folder of small models; kept in the process, they make
// each model after the first as cheap as in a long-lived program. Peak memory
// stays that of the largest model.
void KeepFreedMemoryForTheNextModel() {
#ifdef __GLIBC__
    constexpr int kMmapThreshold = 32 << 20;   // glibc's largest; text blocks are smaller
    constexpr int kTrimThreshold = 256 << 20;  // free memory kept at the top of the heap
    ::mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
}

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

}  // namespace

int main(int argc, char* argv[]) {
    const CommandLine commandLine = ReadCommandLine(argc, argv, std::cout, std::cerr);
    if (!commandLine.options) return commandLine.exitStatus;
    const CliOptions& options = *commandLine.options;
    KeepFreedMemoryForTheNextModel();

    const bool showProgress = !options.quiet && StderrIsTerminal();
    ProgressDisplay progress(showProgress ? &std::cerr : nullptr, options.models.size());
    return ConvertModels(options, progress, std::cout, std::cerr);
}
