#pragma once

// The texts that outputs and messages are compared with.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "windows_headers.h"

// The lines, each ended by CR LF as the outputs end them.
inline std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (const std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// How many faces the text of an OBJ file has.
inline int FaceCount(std::string_view objText) {
    int faces = 0;
    for (auto at = objText.find("\nf "); at != std::string_view::npos;
         at = objText.find("\nf ", at + 1))
        ++faces;
    return faces;
}

// The map_Kd lines of an MTL file's text, in order, without their line ends.
inline std::vector<std::string> TextureLines(std::string_view mtlText) {
    std::vector<std::string> lines;
    for (auto at = mtlText.find("map_Kd"); at != std::string_view::npos;
         at = mtlText.find("map_Kd", at + 1))
        lines.emplace_back(mtlText.substr(at, mtlText.find("\r\n", at) - at));
    return lines;
}

#ifdef _WIN32
// The system's text for an error as messages show it: Wine words its texts
// its own way; the others are those of English Windows.
inline std::string SystemText(const char* windows, const char* wine) {
    static const bool underWine =
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return underWine ? wine : windows;
}
#endif
