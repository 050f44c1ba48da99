#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <iostream>

#include "command_line.h"
#include "model_batch.h"
#include "progress_display.h"

namespace {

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

    const bool showProgress = !options.quiet && StderrIsTerminal();
    ProgressDisplay progress(showProgress ? &std::cerr : nullptr, options.models.size());
    return ConvertModels(options, progress, std::cout, std::cerr);
}
