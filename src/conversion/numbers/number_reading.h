#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// The single nearest to decimal text such as "1.29758", "-0", "4.76837e-08" or
// "1e+06" (an optional "-", digits with at most one ".", an optional exponent),
// ties to even, whatever the locale. Infinity of the text's sign when the
// value is beyond a single's range; a quiet NaN, which no such text gives,
// for any other text.
float NearestSingle(std::string_view text);

// The quick path of NearestSingle for unsigned text of at most 15 digits, as
// the game writes its numbers, from text's start up to its end or a blank;
// length tells how far. A quiet NaN where the quick path cannot be sure of
// the nearest single, and for other text: NearestSingle then decides.
float ShortDecimal(std::string_view text, std::size_t& length);

// The value of "nan", "-nan", "inf" or "-inf" in any letter case, as a C++
// stream writes a value that is no number or infinite: a quiet NaN ("-nan"
// with its sign bit set) or an infinity. nullopt for other text.
std::optional<float> NonFiniteWord(std::string_view text);

// Whether text is word, which is in lower case, in any letter case.
bool IsWordInAnyCase(std::string_view text, std::string_view word);
