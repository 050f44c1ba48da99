/*
 * Pins the text of singles and integers, first on chosen values and then against an independent
 * reference. The chosen singles are rows of bits and text that go through ExpectTexts, grouped by
 * the rule they show: fixed form, halfway rounding, exponent form, zero and special values. The
 * last two tests compare FloatToObjStr with reference::ReferenceText on a coarse sweep and closely
 * around the powers of ten. IntegerText is checked against literals first and then serves as the
 * yardstick for WriteIndexText.
 */
#include "number_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "detail/digit_words.h"
#include "errors.h"
#include "model_image.h"
#include "reference_number_text.h"

using testing::StrEq;
using testing::ThrowsMessage;

namespace {

// The input is a bit pattern because a decimal literal would hide which single is meant and could
// not name a particular NaN.
struct Case {
    std::uint32_t bits;
    const char* text;
};

void ExpectTexts(const std::vector<Case>& cases) {
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    for (const auto& c : cases)
        EXPECT_EQ(FloatToObjStr(FloatFromBits(c.bits)), c.text) << std::hex << "bits 0x" << c.bits;
}

}  // namespace

// Two roundings follow each other: first to four significant digits, then to six decimals.
// 123.456001281 becomes 123.5 and is padded to "123.500000", while 0.000123449994 becomes
// 0.0001234 and then loses its last digit to give "0.000123".
TEST(FloatToObjStr, FixedFormKeepsFourSignificantDigitsAndSixDecimals) {
    ExpectTexts({
        {0x00000000, "0.000000"},     // 0
        {0x80000000, "0.000000"},     // -0
        {0x3f800000, "1.000000"},     // 1
        {0xbf800000, "-1.000000"},    // -1
        {0x3f000000, "0.500000"},     // 0.5
        {0x42280000, "42.000000"},    // 42
        {0x3dcccccd, "0.100000"},     // 0.100000001490116
        {0x3eaaaaab, "0.333300"},     // 0.333333343267
        {0x42f6e979, "123.500000"},   // 123.456001281
        {0xc2f6e9d5, "-123.500000"},  // -123.456703186
        {0x461c3d9a, "9999.000000"},  // 9999.400390625
        {0x3a83126f, "0.001000"},     // 0.00100000004749745
        {0x3a8310c1, "0.001000"},     // 0.000999949988
        {0x3901725b, "0.000123"},     // 0.000123449994
        {0xb827c5ac, "-0.000040"},    // -0.0000399999989
        {0x35c9539c, "0.000002"},     // 0.00000150000005
        {0x3508e6ef, "0.000001"},     // 0.00000051000000667
    });
}

TEST(FloatToObjStr, HalfwayRoundsAwayFromZero) {
    ExpectTexts({
        {0x40000831, "2.000000"},      // 2.000499963760, just below halfway
        {0x3f880000, "1.063000"},      // 1.0625
        {0x449a5000, "1235.000000"},   // 1234.5
        {0xc49a5000, "-1235.000000"},  // -1234.5
        {0x3c000000, "0.007813"},      // 0.0078125
        {0x461c3e00, "1E4"},           // 9999.5
        {0x461c5400, "1.001E4"},       // 10005
        {0x47c34d80, "1E5"},           // 99995
    });
}

// Trailing zeros of the four digits are dropped, and the point with them if nothing follows:
// 3.39999995e38 rounds to 3.400 and is written "3.4E38", and 10000 is written "1E4". The exponent
// has neither a plus sign nor padding.
TEST(FloatToObjStr, ExponentFormFrom9999AndAHalf) {
    ExpectTexts({
        {0x461c4000, "1E4"},       // 10000
        {0x4640e666, "1.235E4"},   // 12345.599609375
        {0x47800000, "6.554E4"},   // 65536
        {0x47c34d00, "9.999E4"},   // 99994
        {0x60ad78ec, "1E20"},      // 1.00000002004e20
        {0x7f7fc99e, "3.4E38"},    // 3.39999995e38
        {0x7f7fffff, "3.403E38"},  // largest finite
        {0xff7fffff, "-3.403E38"},
    });
}

// The sign goes by the rounded digits, not by the sign bit, so -0.0000001 loses its minus. The
// first row lies just under half of the sixth decimal; 0.00000051 in the fixed-form test lies just
// over it and gives "0.000001".
TEST(FloatToObjStr, TinyMagnitudesAreUnsignedZero) {
    ExpectTexts({
        {0x350637bd, "0.000000"},  // 0.000000499999998
        {0xb3d6bf95, "0.000000"},  // -0.0000001
        {0x2edbe6ff, "0.000000"},  // 1e-10
        {0x00000001, "0.000000"},  // smallest subnormal
        {0x80000001, "0.000000"},
    });
}

TEST(FloatToObjStr, SpecialValuesHaveWords) {
    ExpectTexts({
        {0x7f800000, "INF"},
        {0xff800000, "-INF"},
        {0x7fc00000, "NAN"},
        {0xffc00001, "NAN"},  // never signed
    });
}

TEST(FloatToObjStr, SignallingNanIsInvalid) {
    // All three have a nonzero fraction with bit 0x400000 clear. The first is the smallest such
    // pattern and the last the largest, with the sign bit set.
    for (std::uint32_t bits : {0x7f800001u, 0x7fa00000u, 0xffbfffffu})
        EXPECT_THAT([bits] { FloatToObjStr(FloatFromBits(bits)); },
                    ThrowsMessage<EInvalidOp>(StrEq("Invalid floating point operation")))
            << std::hex << bits;
}

TEST(IntegerText, WritesPlainDigitsWithMinus) {
    EXPECT_EQ(IntegerText(0), "0");
    EXPECT_EQ(IntegerText(7), "7");
    EXPECT_EQ(IntegerText(-1), "-1");
    EXPECT_EQ(IntegerText(2147483647), "2147483647");
    EXPECT_EQ(IntegerText(-2147483648LL), "-2147483648");
    // The magnitude of the smallest 64-bit value does not fit in the signed type, so negating it
    // before writing the digits would overflow.
    EXPECT_EQ(IntegerText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    // This is 3 * 2^32, whose low 32 bits are zero; a conversion cut to 32 bits would write "0".
    EXPECT_EQ(IntegerText(12884901888LL), "12884901888");
}

TEST(IntegerText, IndicesWriteTheSameDigits) {
    for (const std::uint32_t index :
         {0u, 1u, 9u, 10u, 101u, 1000000u, 12345678u, 99999999u, 100000000u, 4294967295u}) {
        char text[16];
        // WriteIndexText returns the end of what it wrote, and the string is built from that
        // range, so no terminator is needed. The longest index, 4294967295, takes ten of the
        // sixteen characters.
        EXPECT_EQ(std::string(text, WriteIndexText(text, index)), IntegerText(index));
    }
}

TEST(FloatToObjStr, AgreesWithExactReferenceOnASweep) {
    // Every 32749th bit pattern; the exhaustive check covers all of them.
    for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 32749) {
        const auto pattern = static_cast<std::uint32_t>(bits);
        const std::string expected = reference::ReferenceText(pattern);
        if (expected == "EInvalidOp")
            EXPECT_THROW(FloatToObjStr(FloatFromBits(pattern)), EInvalidOp);
        else
            ASSERT_EQ(FloatToObjStr(FloatFromBits(pattern)), expected) << std::hex << pattern;
    }
}

TEST(FloatToObjStr, AgreesWithExactReferenceAroundEveryPowerOfTen) {
    // Where the count of integer digits changes, and the rounding just below
    // each power carries into it: every single within kUlps of each power.
    constexpr std::int64_t kUlps = 5000;
    for (int power = -7; power <= 38; ++power) {
        const float nearest =
            std::strtof((std::string("1e") + std::to_string(power)).c_str(), nullptr);
        // For positive singles, consecutive bit patterns are consecutive values, so stepping the
        // integer by one visits each neighbour: 5000 below the power, the power itself and 5000
        // above. Even at 1e38 the range stays among the finite values.
        const auto center = static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(nearest));
        for (std::int64_t bits = center - kUlps; bits <= center + kUlps; ++bits) {
            const auto pattern = static_cast<std::uint32_t>(bits);
            ASSERT_EQ(FloatToObjStr(FloatFromBits(pattern)), reference::ReferenceText(pattern))
                << "1e" << power << ", bits 0x" << std::hex << pattern;
        }
    }
}
