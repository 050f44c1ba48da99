// The number text of arbitrary bit patterns against the exact reference.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "errors.h"
#include "model_image.h"
#include "number_text.h"
#include "reference_number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Fewer than four bytes make no pattern and pass unchecked; of a longer input only the first
    // four count.
    if (size < 4) return 0;
    std::uint32_t bits = 0;
    std::memcpy(&bits, data, 4);
    std::string text;
    try {
        text = FloatToObjStr(FloatFromBits(bits));
    } catch (const EInvalidOp&) {
        // The error's name takes the place of the text, so a pattern refused on one side only
        // shows up as a mismatch.
        text = "EInvalidOp";
    }
    const std::string expected = reference::ReferenceText(bits);
    if (text != expected) {
        std::fprintf(stderr, "0x%08x: got %s, expected %s\n", bits, text.c_str(), expected.c_str());
        std::abort();
    }
    return 0;
}
