#pragma once

#include <QString>
#include <string>
#include <string_view>

// The decimal symbol the range boxes accept: the regional one when it is a
// single character, else ".". UTF-8.
std::string RangeDecimalSymbol(const QString& regionalDecimalPoint);

// A range box's number, or defaultValue when its text is not a number by the
// box rules. Throws EOverflow for a number beyond a single's range.
float RangeBoxValue(std::string_view text, std::string_view decimalSymbol, float defaultValue);
