/*
 * Turns exceptions and names into text for messages, shortening names first and escaping control
 * bytes afterwards.
 */
#include "failure_text.h"

#include <algorithm>
#include <new>

std::string FailureText(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error)) return "Out of memory";
    return error.what();
}

std::string ShownName(std::string_view name) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    // Cut before a UTF-8 character, not inside one.
    std::size_t shown = std::min(name.size(), kMaxShownNameSize);
    // Continuation bytes look like 10xxxxxx: with a two-byte character at 63 and 64, shown drops
    // from 64 to 63. The size test comes first because name[shown] is out of range for an uncut
    // name.
    while (shown < name.size() && shown > 0 &&
           (static_cast<unsigned char>(name[shown]) & 0xC0) == 0x80)
        --shown;
    std::string text;
    for (const char c : name.substr(0, shown)) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            text.append("\\x").append(1, kHexDigits[byte >> 4]).append(1, kHexDigits[byte & 15]);
        else
            text += c;
    }
    if (shown < name.size()) text += "...";
    return text;
}

std::string QuotedName(std::string_view name) {
    // (Appended: GCC 12 warns wrongly of overlapping copies in "text" + std::string.)
    std::string text = "\"";
    return text.append(ShownName(name)).append("\"");
}
