#pragma once

#include <cstddef>
#include <string_view>

// Texture coordinates in OBJ files count V from the other edge: 1 - V. Done
// on the decimal text itself, 1 - V is exact both ways, where the single
// 1 - V loses V's low bits (1 - (1 - 0.1249033f) is not 0.1249033f).

// The most chars OneMinusDecimal writes.
inline constexpr std::size_t kMaxOneMinusSize = 136;

// Writes the exact decimal text of 1 - x for decimal text x (an optional sign,
// digits with at most one ".", an optional exponent "e-5", "E+06") at out, in
// fixed form without trailing zeros ("0.87509673", "1", "-33554447"); returns
// its end. nullptr, with nothing written, for other text and for a value
// whose digits would span more than kMaxOneMinusSize - 3 places.
char* OneMinusDecimal(std::string_view x, char* out);
