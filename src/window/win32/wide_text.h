#pragma once

#include <string>
#include <string_view>

// The UTF-16 form of UTF-8 text, for the Windows API's W functions; invalid
// bytes become U+FFFD.
std::wstring WideText(std::string_view text);
