#include "number_reading.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <locale>
#include <string>
#include <string_view>

#include "model_image.h"

TEST(NearestSingle, RoundsDecimalTextToTheNearestSingle) {
    const struct {
        std::string_view text;
        std::uint32_t bits;
    } cases[] = {
        {"1.29758", 0x3FA6171Au},
        {"-0", 0x80000000u},
        {"0", 0x00000000u},
        {"4.76837e-08", 0x334CCCC8u},
        {"1e+06", 0x49742400u},
        {"1E6", 0x49742400u},
        {".5", 0x3F000000u},
        {"-2.", 0xC0000000u},
        {"0.1", 0x3DCCCCCDu},
        {"16777217", 0x4B800000u},  // halfway: to even, 16777216
        {"16777219", 0x4B800002u},  // halfway: to even, 16777220
        // 1 + 2^-24 + 10^-25: just above halfway. Rounding to a double first
        // would land on halfway and then to even, 1.
        {"1.0000000596046447753906251", 0x3F800001u},
        // Rounds to the double exactly halfway between 0x3F800037 and
        // 0x3F800038 but lies below it; the double rounded to even would give
        // the upper one.
        {"1.00000661611557", 0x3F800037u},
        {"0.99609375", 0x3F7F0000u},
        {"-2.5e-3", 0xBB23D70Au},
        {"3.4028235e38", 0x7F7FFFFFu},
        {"1e-40", 0x000116C2u},  // subnormal
        {"8e-46", 0x00000001u},  // above half the smallest subnormal
        {"7e-46", 0x00000000u},  // below it: zero
        {"-1e-50", 0x80000000u},
        {"0.0000000000000000000000000000000000000000000000001", 0x00000000u},
        {"1e-99999999999999999999", 0x00000000u},
        {"3.4028236e38", 0x7F800000u},  // beyond the largest single
        {"-1e39", 0xFF800000u},
        {"340282356779733661637539395458142568448", 0x7F800000u},
        {"100000000000000000000000000000000000000000e-2", 0x7F800000u},
        {"1e99999999999999999999", 0x7F800000u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Bits(NearestSingle(c.text)), c.bits) << c.text;
    }
}

TEST(NearestSingle, RefusesOtherText) {
    for (const std::string_view text : {"", "-", ".", "+1", "1,5", "0x10", "1e", "1e+", "1.2.3",
                                        "--1", "1e5x", "inf", "-inf", "nan", "infinity", " 1"})
        EXPECT_TRUE(std::isnan(NearestSingle(text))) << text;
}

TEST(NearestSingle, IgnoresTheLocale) {
    struct CommaDecimals : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    // The C library's own locale, where one with a decimal comma is installed.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    bool commaLocale = false;
    for (const char* name :
         {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8", "German_Germany.1252", "German"})
        if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',') {
            commaLocale = true;
            break;
        }
    const float value = NearestSingle("1.29758");
    const float comma = NearestSingle("1,5");
    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previous);
    EXPECT_EQ(Bits(value), 0x3FA6171Au);
    EXPECT_TRUE(std::isnan(comma));
    if (!commaLocale) std::cout << "[ NOTE ] no locale with a decimal comma is installed\n";
}
