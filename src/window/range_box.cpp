#include "range_box.h"

#include <algorithm>

#include "range_text.h"

std::string RangeDecimalSymbol(std::string_view regionalDecimalPoint) {
    // Each character starts with a byte that is not a UTF-8 continuation byte.
    const auto characters = std::count_if(regionalDecimalPoint.begin(), regionalDecimalPoint.end(),
                                          [](char byte) { return (byte & 0xC0) != 0x80; });
    if (characters != 1) return ".";
    return std::string(regionalDecimalPoint);
}

float RangeBoxValue(std::string_view text, std::string_view decimalSymbol, float defaultValue) {
    return ReadRangeNumber(text, decimalSymbol).value_or(defaultValue);
}
