#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "number_text.h"

// Room enough for any line of numbers: a keyword, three numbers, blanks, CR LF.
inline constexpr std::size_t kNumberLineRoom = 16 + 3 * (kMaxFloatTextSize + 1) + 2;

inline char* WriteKeyword(char* out, std::string_view keyword) {
    for (char c : keyword) *out++ = c;
    return out;
}

inline char* WriteText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// The decimal text of a count that only grows, kept as digits, so that each
// step costs a carry instead of a division.
class DecimalCounter {
public:
    explicit DecimalCounter(std::uint64_t value) {
        begin_ = kSize;
        do {
            digits_[--begin_] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
    }

    std::string_view Text() const { return {digits_ + begin_, kSize - begin_}; }

    void Increment() {
        std::size_t i = kSize;
        while (i > begin_ && digits_[i - 1] == '9') digits_[--i] = '0';
        if (i > begin_)
            ++digits_[i - 1];
        else
            digits_[--begin_] = '1';
    }

private:
    static constexpr std::size_t kSize = 20;  // any 64-bit value
    char digits_[kSize];
    std::size_t begin_;
};
