#pragma once

#include <optional>
#include <string_view>

// Reads a typed range bound: blanks around, one optional sign, digits with an
// optional decimalSymbol and more digits (the symbol alone is 0), an optional
// "E"/"e" exponent whose digits are taken while it is below 500 ("E" alone is
// 0), nothing else. nullopt when the text breaks a rule or the value is too
// large for extended precision. Throws EOverflow when the number is valid but
// beyond a single's range. text and decimalSymbol are UTF-8.
std::optional<float> ReadRangeNumber(std::string_view text, std::string_view decimalSymbol);
