#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "number_text.h"
#include "shortest_text.h"

// The first line of every OBJ and MTL file, whatever their style.
inline constexpr std::string_view kObjHeader = "# .obj file created by velmora by Quillex";
inline constexpr std::string_view kMtlHeader = "# .mtl file created by velmora by Quillex";
// A texture's line up to its name: textures lie in a folder beside the OBJ.
inline constexpr std::string_view kTextureFolder = "map_Kd ./textures/";
// The same for the image whose alpha channel cuts the shape.
inline constexpr std::string_view kAlphaTextureFolder = "map_d ./textures/";

// A material's texture lines for the image fileName, each ended by CR LF:
// "map_Kd", and "map_d" naming the same image when its alpha cuts the shape.
inline std::string TextureLinesText(std::string_view fileName, bool alphaCuts) {
    std::string lines(kTextureFolder);
    lines += fileName;
    lines += "\r\n";
    if (alphaCuts) {
        lines += kAlphaTextureFolder;
        lines += fileName;
        lines += "\r\n";
    }
    return lines;
}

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

// The shortest decimal text that reads back as value (shortest_text.h), at
// most kShortestTextRoom chars; non-numbers as the window's output writes them.
inline char* WriteShortest(char* out, float value) {
    if (std::isfinite(value)) return WriteShortestText(out, value);
    if (std::isnan(value)) return WriteText(out, "NAN");
    return WriteText(out, value < 0 ? "-INF" : "INF");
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

// The texts of recently written numbers, by their bits, for numbers that take
// few distinct values: colours, and texture coordinates on a texture's grid.
class NumberTextCache {
public:
    // The number text of value at out, which has room for kMaxFloatTextSize
    // chars; returns its end. Throws EInvalidOp for a signalling NaN.
    char* Write(char* out, float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        // Knuth's multiplicative hash: a prime near 2^32 / golden ratio
        // spreads neighbouring bit patterns over the table's top bits.
        Entry& entry = entries_[(bits * 0x9E3779B1u) >> (32 - kIndexBits)];
        if (entry.size == 0 || entry.bits != bits) {
            entry.size = static_cast<std::uint8_t>(WriteFloatText(entry.text, value) - entry.text);
            entry.bits = bits;
        }
        std::memcpy(out, entry.text, kMaxFloatTextSize);
        return out + entry.size;
    }

private:
    static constexpr int kIndexBits = 10;
    struct Entry {
        std::uint32_t bits = 0;
        std::uint8_t size = 0;  // 0: empty
        char text[kMaxFloatTextSize];
    };
    std::array<Entry, std::size_t{1} << kIndexBits> entries_{};
};
