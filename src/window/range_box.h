#pragma once

#include <string>
#include <string_view>

// The decimal symbol the range boxes accept: the regional one (UTF-8) when it
// is a single character, else ".".
std::string RangeDecimalSymbol(std::string_view regionalDecimalPoint);

// A range box's number, or defaultValue when its text is not a number by the
// box rules. Throws EOverflow for a number beyond a single's range.
float RangeBoxValue(std::string_view text, std::string_view decimalSymbol, float defaultValue);
