/*
 * Reads the command line into options and converts the models they name in one batch, whose result
 * becomes the exit status.
 */
#include <iostream>

#include "command_line.h"
#include "model_batch.h"
#include "platform.h"
#include "progress_display.h"

namespace {

int Run(int argc, const char* const* argv) {
    const CommandLine commandLine = ReadCommandLine(argc, argv, std::cout, std::cerr);
    if (!commandLine.options) return commandLine.exitStatus;
    const CliOptions& options = *commandLine.options;
    KeepFreedMemoryForTheNextModel();

    // Progress shares stderr with warnings and failures, so a redirected stderr, as in "2> log",
    // gets the reports alone.
    const bool showProgress = !options.quiet && StderrIsTerminal();
    ProgressDisplay progress(showProgress ? &std::cerr : nullptr, options.models.size());
    return ConvertModels(options, progress, std::cout, std::cerr);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) { return RunWithUtf8Arguments(argc, argv, Run); }
#else
int main(int argc, char* argv[]) { return Run(argc, argv); }
#endif
