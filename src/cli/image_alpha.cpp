#include "image_alpha.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "path_text.h"

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kTgaHeaderSize = 18;

std::uint32_t BigEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Chunks: length (4 bytes, big-endian), type (4), data, CRC (4). IHDR comes
// first, its colour type at offset 9 of its data.
bool PngHasAlpha(const std::vector<unsigned char>& head) {
    constexpr std::size_t kColorTypeOffset = 8 + 8 + 9;
    constexpr unsigned char kGreyAlpha = 4, kRgbAlpha = 6, kPalette = 3;
    if (head.size() <= kColorTypeOffset || std::memcmp(head.data() + 12, "IHDR", 4) != 0)
        return false;
    const unsigned char colorType = head[kColorTypeOffset];
    if (colorType == kGreyAlpha || colorType == kRgbAlpha) return true;
    for (std::size_t at = 8; head.size() - at >= 8;) {
        const std::uint32_t length = BigEndian32(&head[at]);
        const std::string_view type(reinterpret_cast<const char*>(&head[at + 4]), 4);
        if (type == "IDAT" || type == "IEND") return false;
        if (type == "tRNS") {
            if (colorType != kPalette) return true;  // a colour that stands for "transparent"
            const std::size_t data = at + 8;
            const std::size_t end = std::min<std::size_t>(head.size(), data + length);
            return std::any_of(head.begin() + static_cast<std::ptrdiff_t>(data),
                               head.begin() + static_cast<std::ptrdiff_t>(end),
                               [](unsigned char alpha) { return alpha != 0xFF; });
        }
        // The next chunk starts within the head, or is not looked at.
        if (head.size() - at < 12 || length > head.size() - at - 12) return false;
        at += 12 + std::size_t{length};
    }
    return false;
}

// Byte 17, the image descriptor, holds the alpha bits per pixel in its low
// four bits.
bool TgaHasAlpha(const std::vector<unsigned char>& head) {
    return head.size() >= kTgaHeaderSize && (head[17] & 0x0F) != 0;
}

}  // namespace

bool ImageHasAlpha(const std::vector<unsigned char>& head, std::string_view extension) {
    if (head.size() >= sizeof kPngSignature &&
        std::equal(std::begin(kPngSignature), std::end(kPngSignature), head.begin()))
        return PngHasAlpha(head);
    // TGA has no signature: its extension tells.
    return AsciiLower(extension) == ".tga" && TgaHasAlpha(head);
}
