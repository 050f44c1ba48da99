#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "model_batch.h"
#include "progress_display.h"

namespace {

// A batch frees each model's text buffers just before the next model needs
// them again. By default the C library hands freed blocks back to the system
// and the next model has them mapped and cleared anew, which about doubles the
// processor time of a folder of small models; kept in the process, they make
// each model after the first as cheap as in a long-lived program.
void KeepFreedMemoryForTheNextModel() {
#ifdef __GLIBC__
    constexpr int kMmapThreshold = 32 << 20;   // glibc's largest; text buffers are smaller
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

#ifdef _WIN32
std::string Utf8(const wchar_t* text) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return std::string();
    std::string result(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
    result.pop_back();  // the terminating zero
    return result;
}

// Messages carry paths in UTF-8; the console shows them as such while the
// program runs and goes back to its own code page afterwards.
class Utf8Console {
public:
    Utf8Console() : previous_(::GetConsoleOutputCP()) { ::SetConsoleOutputCP(CP_UTF8); }
    ~Utf8Console() {
        if (previous_ != 0) ::SetConsoleOutputCP(previous_);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT previous_;
};
#endif

int Run(int argc, const char* const* argv) {
    const CommandLine commandLine = ReadCommandLine(argc, argv, std::cout, std::cerr);
    if (!commandLine.options) return commandLine.exitStatus;
    const CliOptions& options = *commandLine.options;
    KeepFreedMemoryForTheNextModel();

    const bool showProgress = !options.quiet && StderrIsTerminal();
    ProgressDisplay progress(showProgress ? &std::cerr : nullptr, options.models.size());
    return ConvertModels(options, progress, std::cout, std::cerr);
}

}  // namespace

#ifdef _WIN32
// The UTF-16 command line: the narrow one of Windows is in the ANSI code page,
// which cannot hold every file name. Paths go on as UTF-8, as the core takes them.
int wmain(int argc, wchar_t* argv[]) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(Utf8(argv[i]));
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    const Utf8Console console;
    return Run(argc, pointers.data());
}
#else
int main(int argc, char* argv[]) { return Run(argc, argv); }
#endif
