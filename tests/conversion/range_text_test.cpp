/*
 * Checks how ReadRangeNumber turns typed text into a single, with its three outcomes kept apart: a
 * value, an empty optional for text that is not accepted, and EOverflow for a number too large for
 * a single. Further tests cover the decimal symbol passed in, the rounding through extended
 * precision and the sign of zero.
 */
#include "range_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "errors.h"
#include "model_image.h"

using testing::StrEq;
using testing::ThrowsMessage;

// An exponent letter without digits counts as exponent zero, so "1e" is 1, and a lone point counts
// as zero, so ".e5" is 0; "e5" has neither digit nor point and is rejected. Only spaces may
// surround the number, not tabs or line ends.
TEST(ReadRangeNumber, ReadsNumbersByTheBoxRules) {
    const struct {
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {"5", 5.0f},
        {" 5 ", 5.0f},
        {"+5", 5.0f},
        {"-5", -5.0f},
        {"\t5", std::nullopt},
        {"5\n", std::nullopt},
        {"+-5", std::nullopt},
        {"- 5", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {".", 0.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"-.", 0.0f},
        {"1,5", std::nullopt},
        {"1.5.", std::nullopt},
        {"1 000", std::nullopt},
        {"0x10", std::nullopt},
        {"abc", std::nullopt},
        {"1e", 1.0f},
        {"1E+", 1.0f},
        {"2e3", 2000.0f},
        {"2E-3", 0.002f},
        {".e5", 0.0f},
        {"e5", std::nullopt},
        {"1e3x", std::nullopt},
        {"1e4999", std::nullopt /* too large for extended */},
        {"1e5000", std::nullopt},
        {"1e-4999", 0.0f},
        {"0.1", 0.1f},
        {"3.4028235e38", 3.4028235e38f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadRangeNumber(c.text, "."), c.value) << '"' << c.text << '"';
    }
}

TEST(ReadRangeNumber, AcceptsOnlyTheRegionalDecimalSymbol) {
    // The symbol replaces the point rather than joining it, so "1.5" is rejected once the comma is
    // in force.
    EXPECT_EQ(ReadRangeNumber("1,5", ","), 1.5f);
    EXPECT_EQ(ReadRangeNumber("1.5", ","), std::nullopt);
    EXPECT_EQ(ReadRangeNumber(",25", ","), 0.25f);
    EXPECT_EQ(ReadRangeNumber("1\u066b5", "\u066b"), 1.5f);  // a symbol of more than one byte
}

TEST(ReadRangeNumber, BeyondSingleRangeOverflows) {
    // These fit the extended type but not a single, whose largest value is about 3.4028e38, so
    // they throw. "1e4999" in the table above is too large even for extended and gives an empty
    // optional instead.
    for (const char* text : {"1e39", "-1e39", "3.5e38", "1e0499", "1e4931"})
        EXPECT_THAT([text] { ReadRangeNumber(text, "."); },
                    ThrowsMessage<EOverflow>(StrEq("Floating point overflow")))
            << text;
}

// Just above 1, a 64-bit significand has steps of 2^-63, so 2^-60 survives the first rounding and
// 2^-70 does not.
TEST(ReadRangeNumber, RoundsToExtendedPrecisionFirst) {
    // 1 + 2^-24 + 2^-60: above the halfway point between 1 and the next single,
    // as extended precision still shows; a double would round it onto that point.
    EXPECT_EQ(
        ReadRangeNumber("1.000000059604644776257986737988403547205962240695953369140625", "."),
        FloatFromBits(0x3f800001));
    // 1 + 2^-24 + 2^-70: extended precision rounds it onto the halfway point,
    // which then goes to the even single.
    EXPECT_EQ(ReadRangeNumber(
                  "1.0000000596046447753914720329472543003390683225006796419620513916015625", "."),
              FloatFromBits(0x3f800000));
}

TEST(ReadRangeNumber, NegativeZeroKeepsItsSign) {
    const auto value = ReadRangeNumber("-0", ".");
    // ASSERT, because the next line dereferences the optional, which is undefined if it is empty.
    ASSERT_TRUE(value);
    // signbit is needed since -0 and 0 compare equal.
    EXPECT_TRUE(std::signbit(*value));
}
