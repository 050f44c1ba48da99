#pragma once

// What velmora-cli asks of the C library and the console, apart from main.

// Keeps the memory a model frees for the next model of a batch (glibc);
// elsewhere nothing.
void KeepFreedMemoryForTheNextModel();

// True when stderr is a terminal, where progress is worth drawing.
bool StderrIsTerminal();

#ifdef _WIN32
// Calls run with the UTF-16 command line of wmain as UTF-8, the console
// showing UTF-8 meanwhile; returns what run returns. The narrow command line
// of Windows is in the ANSI code page, which cannot hold every file name.
int RunWithUtf8Arguments(int argc, wchar_t* argv[], int (*run)(int, const char* const*));
#endif
