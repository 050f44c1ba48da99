#pragma once

#include <cstddef>
#include <string_view>

#include "number_text.h"

// Room enough for any line of numbers: a keyword, three numbers, blanks, CR LF.
inline constexpr std::size_t kNumberLineRoom = 16 + 3 * (kMaxFloatTextSize + 1) + 2;

inline char* WriteKeyword(char* out, std::string_view keyword) {
    for (char c : keyword) *out++ = c;
    return out;
}
