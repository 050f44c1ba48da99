/*
 * Checks how the text of a range box becomes a float under a given decimal symbol, and how that
 * symbol is chosen from the regional setting. Text that does not count as a number gives the
 * fallback passed as the last argument, while a number too large for a float throws.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "errors.h"
#include "range_box.h"

using testing::StrEq;
using testing::ThrowsMessage;

TEST(RangeBoxValue, ReadsNumbersByTheBoxRules) {
    // The fallback is -1, so a row expecting -1 was rejected, except "-5", which shows that
    // negative numbers are read.
    const struct {
        const char* text;
        const char* symbol;
        float value;
    } cases[] = {
        {" 5 ", ".", 5},     {"\t5", ".", -1},     {"+-5", ".", -1},     {"-5", ".", -5},
        {"+5", ".", 5},      {"1e", ".", 1},       {"2E+", ".", 2},      {".", ".", 0},
        {".5", ".", 0.5f},   {"5.", ".", 5},       {"1,5", ",", 1.5f},   {"1.5", ",", -1},
        {"1,000", ".", -1},  {"0x10", ".", -1},    {"", ".", -1},        {"   ", ".", -1},
        {"abc", ".", -1},    {"5 x", ".", -1},     {"1e-2", ".", 0.01f}, {"1e4999", ".", -1},
        {"1e5000", ".", -1}, {"1e-5000", ".", -1}, {"1e-50", ".", 0},    {"3.4e38", ".", 3.4e38f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RangeBoxValue(c.text, c.symbol, -1), c.value)
            << '"' << c.text << "\" with " << c.symbol;
}

TEST(RangeBoxValue, NumberBeyondASingleIsAnOverflow) {
    // 3.5e38 lies just above the largest float, about 3.403e38, and 3.4e38 in the table above just
    // below it.
    for (const char* text : {"1e39", "-1e39", "1e500", "3.5e38"})
        EXPECT_THAT([&] { RangeBoxValue(text, ".", 0); },
                    ThrowsMessage<EOverflow>(StrEq("Floating point overflow")))
            << text;
}

TEST(RangeDecimalSymbol, TakesTheRegionalSymbolWhenItIsOneCharacter) {
    // Length counts in characters, not bytes: the two-byte UTF-8 symbol is accepted, but ",,"
    // falls back to ".".
    const struct {
        const char* regional;
        const char* symbol;
    } cases[] = {
        {".", "."}, {",", ","}, {"\xd9\xab", "\xd9\xab"}, {"", "."}, {",,", "."},
    };
    for (const auto& c : cases) EXPECT_EQ(RangeDecimalSymbol(c.regional), c.symbol) << c.regional;
}
