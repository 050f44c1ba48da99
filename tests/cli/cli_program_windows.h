#pragma once

// Where the Windows tests find velmora-cli.exe: beside the test program, since
// a cross build's own paths mean nothing to the Windows that runs the tests.

#include <filesystem>
#include <string>

#include "windows_headers.h"

inline std::filesystem::path CliProgram() {
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(std::wstring(self, length)).parent_path() / VELMORA_CLI_PATH;
}
