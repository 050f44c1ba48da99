#pragma once

// The texts that outputs and messages are compared with.

#include <initializer_list>
#include <string>
#include <string_view>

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

#ifdef _WIN32
// The system's text for an error as messages show it: Wine words its texts
// its own way; the others are those of English Windows.
inline std::string SystemText(const char* windows, const char* wine) {
    static const bool underWine =
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return underWine ? wine : windows;
}
#endif
