#include "platform.h"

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

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include "file_system.h"
#endif

namespace {

#ifdef _WIN32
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

}  // namespace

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
// Paths go on as UTF-8, as the core takes them.
int RunWithUtf8Arguments(int argc, wchar_t* argv[], int (*run)(int, const char* const*)) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(Utf8FromUtf16(argv[i]));
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    const Utf8Console console;
    return run(argc, pointers.data());
}
#endif
