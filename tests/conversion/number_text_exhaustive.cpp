// Compares FloatToObjStr with an independent exact reference for every one of
// the 2^32 singles.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "errors.h"
#include "model_image.h"
#include "number_text.h"
#include "parallel_sweep.h"
#include "reference_number_text.h"

namespace {

using reference::ReferenceMagnitude;

// An EInvalidOp counts as a plain mismatch here, so a throw for an ordinary value is reported with
// its expected text instead of ending the sweep.
bool Matches(std::uint32_t bits, const std::string& expected) {
    try {
        return FloatToObjStr(FloatFromBits(bits)) == expected;
    } catch (const EInvalidOp&) {
        return false;
    }
}

// The text is thrown away, since only the exception matters; any other exception type passes
// through to the caller.
bool ThrowsInvalidOp(std::uint32_t bits) {
    try {
        FloatToObjStr(FloatFromBits(bits));
        return false;
    } catch (const EInvalidOp&) {
        return true;
    }
}

// Checks both signs of every magnitude in [begin, end); returns the mismatches.
std::uint64_t CheckMagnitudes(std::uint32_t begin, std::uint32_t end) {
    std::uint64_t mismatches = 0;
    const auto report = [&](std::uint32_t bits, const std::string& expected) {
        // The count goes on past 20 and only the printing stops. The limit holds per call, so each
        // range of the sweep can print its own twenty lines.
        if (++mismatches <= 20)
            std::printf("mismatch 0x%08x: expected %s\n", bits, expected.c_str());
    };
    for (std::uint32_t magnitude = begin; magnitude < end; ++magnitude) {
        const std::uint32_t negative = magnitude | 0x80000000u;
        // With all exponent bits set there is no number to round, so the expected text follows
        // from the fraction alone: zero is an infinity, bit 0x400000 marks a quiet NaN, and the
        // rest signal. 0x7fc00000 has fraction 0x400000 and must read "NAN".
        if ((magnitude >> 23) == 0xff) {
            const std::uint32_t fraction = magnitude & 0x7fffff;
            if (fraction == 0) {
                if (!Matches(magnitude, "INF")) report(magnitude, "INF");
                if (!Matches(negative, "-INF")) report(negative, "-INF");
            } else if (fraction & 0x400000) {
                if (!Matches(magnitude, "NAN")) report(magnitude, "NAN");
                if (!Matches(negative, "NAN")) report(negative, "NAN");
            } else {
                if (!ThrowsInvalidOp(magnitude)) report(magnitude, "EInvalidOp");
                if (!ThrowsInvalidOp(negative)) report(negative, "EInvalidOp");
            }
            continue;
        }
        bool roundsToZero = false;
        const std::string text = ReferenceMagnitude(magnitude, roundsToZero);
        if (!Matches(magnitude, text)) report(magnitude, text);
        // A negative value whose digits all round away carries no minus: -0.0000001 is expected as
        // "0.000000", not "-0.000000".
        const std::string negativeText = roundsToZero ? text : "-" + text;
        if (!Matches(negative, negativeText)) report(negative, negativeText);
    }
    return mismatches;
}

}  // namespace

int main() {
    reference::powers();
    // The sweep runs over the 2^31 patterns without the sign bit, and each is checked with both
    // signs, which makes the 4294967296 inputs of the label. The bounds reach 2^31 at most, so the
    // casts to 32 bits lose nothing.
    return SweepInParallel(std::uint64_t{1} << 31, "4294967296 inputs",
                           [](std::uint64_t begin, std::uint64_t end) {
                               return CheckMagnitudes(static_cast<std::uint32_t>(begin),
                                                      static_cast<std::uint32_t>(end));
                           });
}
