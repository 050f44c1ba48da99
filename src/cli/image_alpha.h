#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// How much of an image's start ImageHasAlpha looks at: a PNG's chunks before
// its image data are a few hundred bytes in practice.
inline constexpr std::size_t kImageHeadSize = std::size_t{1} << 16;

// Whether an image, of which head holds the first kImageHeadSize bytes (or
// all, when it is shorter), has an alpha channel that is not fully opaque,
// from its header alone: an alpha channel counts even where every pixel is
// opaque. PNG: colour type 4 or 6 (grey or RGB with alpha), or a "tRNS" chunk
// before the image data (for a palette, one that makes some entry less than
// opaque). TGA (by extension, ".tga" in any letter case): alpha bits in the
// image descriptor. False for other formats and for a head that breaks its
// form.
bool ImageHasAlpha(const std::vector<unsigned char>& head, std::string_view extension);
