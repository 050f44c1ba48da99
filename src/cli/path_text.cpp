/*
 * Converts file names between UTF-8 text and std::filesystem paths by way of char8_t strings, so
 * the host's narrow encoding plays no part, and lowers ASCII capitals byte by byte, which leaves
 * multi-byte UTF-8 sequences intact.
 */
#include "path_text.h"

#include <algorithm>

std::filesystem::path HostPath(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return AsciiLower(c); });
    return lower;
}
