#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "number_text.h"

// 10^0 to 10^19: every power of ten a 64-bit word holds.
inline constexpr std::uint64_t kPow10[] = {1,
                                           10,
                                           100,
                                           1000,
                                           10000,
                                           100000,
                                           1000000,
                                           10000000,
                                           100000000,
                                           1000000000,
                                           10000000000,
                                           100000000000,
                                           1000000000000,
                                           10000000000000,
                                           100000000000000,
                                           1000000000000000,
                                           10000000000000000,
                                           100000000000000000,
                                           1000000000000000000,
                                           10000000000000000000u};

// Up to eight chars held in a word, the first in its lowest byte: digits
// are moved and cut by shifts in a register, and stored once, never read
// back from memory (a narrow store read back wide stalls the processor).
inline constexpr std::uint64_t kZeroChars = 0x3030303030303030u;

// "00" to "99" as such words.
inline constexpr auto kPairWords = [] {
    std::array<std::uint16_t, 100> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(('0' + i / 10) | ('0' + i % 10) << 8);
    return words;
}();

// All eight chars of the word at out, whatever the text's length.
inline void StoreChars(char* out, std::uint64_t chars) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &chars, 8);
    } else {
        for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(chars >> (8 * i));
    }
}

// The eight digits of a value below 10^8, leading zeros included.
inline std::uint64_t EightDigits(std::uint32_t value) {
    const std::uint32_t high = value / 10000, low = value % 10000;
    return std::uint64_t{kPairWords[high / 100]} | std::uint64_t{kPairWords[high % 100]} << 16 |
           std::uint64_t{kPairWords[low / 100]} << 32 | std::uint64_t{kPairWords[low % 100]} << 48;
}

// A positive index as text, as WriteIntegerText writes it; out has room for
// ten chars. Indices below 10^8, all but the largest, are stored as one word
// of digits cut to their length.
inline char* WriteIndexText(char* out, std::uint32_t index) {
    if (index >= 100000000) return WriteIntegerText(out, index);
    const std::uint64_t digits = EightDigits(index);
    // 0 would keep its last zero all the same.
    const int leading = std::min(std::countr_zero(digits ^ kZeroChars) / 8, 7);
    StoreChars(out, digits >> (8 * leading));
    return out + 8 - leading;
}
