#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The UTF-8 path as std::filesystem takes it, on every host.
std::filesystem::path HostPath(const std::string& path);

// The path as UTF-8 text, on every host.
std::string Utf8Path(const std::filesystem::path& path);

// c, or its small letter when it is an ASCII capital: file names compare
// without letter case only in ASCII.
char AsciiLower(char c);

// text with AsciiLower applied to each byte.
std::string AsciiLower(std::string_view text);
