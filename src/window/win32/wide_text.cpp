/*
 * Converts in two passes: the first measures the result, the second fills a string of that length.
 */
#include "wide_text.h"

#include "windows_api.h"

std::wstring WideText(std::string_view text) {
    // MultiByteToWideChar fails on a length of zero.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    std::wstring wide(
        static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)),
        L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(),
                          static_cast<int>(wide.size()));
    return wide;
}
