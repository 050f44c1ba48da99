#pragma once

#include <cstddef>
#include <string_view>

// The words of OBJ and MTL lines, which spaces and TABs part.

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view TrimmedLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

inline std::string_view Trimmed(std::string_view text) {
    text = TrimmedLeft(text);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The next word of text, taken off its front; empty at the end.
inline std::string_view NextWord(std::string_view& text) {
    text = TrimmedLeft(text);
    std::size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}
