// Range box text: any text ends in a number, "not a number" or the overflow
// error; a number read back from its shortest text is the same number.

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "errors.h"
#include "range_text.h"

namespace {

void CheckRoundTrip(std::string_view text, std::string_view decimalSymbol) {
    std::optional<float> value;
    try {
        value = ReadRangeNumber(text, decimalSymbol);
    } catch (const EOverflow&) {
        return;
    }
    if (!value) return;
    if (!std::isfinite(*value)) std::abort();
    char shortest[64];
    const auto end = std::to_chars(shortest, shortest + sizeof shortest, *value).ptr;
    const auto again =
        ReadRangeNumber(std::string_view(shortest, std::size_t(end - shortest)), ".");
    if (!again || std::bit_cast<std::uint32_t>(*again) != std::bit_cast<std::uint32_t>(*value)) {
        std::fprintf(stderr, "%.*s does not read back\n", int(end - shortest), shortest);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckRoundTrip(text, ".");
    CheckRoundTrip(text, ",");
    return 0;
}
