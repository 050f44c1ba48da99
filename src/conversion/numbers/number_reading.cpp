#include "number_reading.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "detail/single_bits.h"

namespace {

constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// For text that from_chars found beyond a single's range: whether it lies
// above the range rather than below. The value is at least 10^(p - 1) and
// below 10^p for p the place of its first non-zero digit (1 for the units)
// plus its exponent; only the two ends, near 10^39 and 10^-45, are in question.
bool IsAboveSingleRange(std::string_view text) {
    const std::size_t sign = text.front() == '-' ? 1 : 0;
    const std::size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(sign, e == std::string_view::npos ? e : e - sign);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    // Out of range means not zero, so there is a non-zero digit.
    const std::size_t nonZero = mantissa.find_first_of("123456789");
    const long long place = nonZero < point ? static_cast<long long>(point - nonZero)
                                            : -static_cast<long long>(nonZero - point - 1);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t i = e + 1;
        const bool negative = text[i] == '-';
        if (text[i] == '-' || text[i] == '+') ++i;
        // Beyond a million the exponent alone settles it.
        for (; i < text.size() && exponent < 1000000; ++i)
            exponent = 10 * exponent + (text[i] - '0');
        if (negative) exponent = -exponent;
    }
    return place + exponent > 0;
}

}  // namespace

float ShortDecimal(std::string_view text, std::size_t& length) {
    // The digits make an integer m below 2^53 and the decimals and exponent a
    // power of ten p; for |p| up to 22, m and 10^|p| are doubles exactly, and
    // one multiplication or division rounds the value to the nearest double d.
    // The nearest single to d is the nearest single to the value unless d lies
    // exactly halfway between two singles, which rounding to the double may
    // have made it.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr long kMaxPower = 22;
    constexpr std::size_t kMaxDigits = 15;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // Up to 19 digits fit; more are refused by their count.
    std::uint64_t mantissa = 0;
    const char* p = begin;
    for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p) - 0x30u) < 10; ++p)
        mantissa = 10 * mantissa + digit;
    std::size_t digits = static_cast<std::size_t>(p - begin);
    long power = 0;
    if (p != end && *p == '.') {
        const char* const point = ++p;
        for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p) - 0x30u) < 10; ++p)
            mantissa = 10 * mantissa + digit;
        digits += static_cast<std::size_t>(p - point);
        power = -static_cast<long>(p - point);
    }
    if (digits == 0 || digits > kMaxDigits) return kNotANumber;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+')) ++p;
        const char* const first = p;
        long exponent = 0;
        for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p) - 0x30u) < 10 &&
                             exponent <= kMaxPower;
             ++p)
            exponent = 10 * exponent + static_cast<long>(digit);
        if (p == first) return kNotANumber;
        power += negative ? -exponent : exponent;
    }
    length = static_cast<std::size_t>(p - begin);
    if ((p != end && !IsBlank(*p)) || power < -kMaxPower || power > kMaxPower) return kNotANumber;
    const double value = power < 0 ? static_cast<double>(mantissa) / kPowersOfTen[-power]
                                   : static_cast<double>(mantissa) * kPowersOfTen[power];
    // The 29 bits a single does not keep: exactly halfway is 1 and 28 zeros.
    constexpr std::uint64_t kDroppedBits = (std::uint64_t{1} << 29) - 1,
                            kHalfway = std::uint64_t{1} << 28;
    if ((std::bit_cast<std::uint64_t>(value) & kDroppedBits) == kHalfway) return kNotANumber;
    return static_cast<float>(value);
}

bool IsWordInAnyCase(std::string_view text, std::string_view word) {
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

std::optional<float> NonFiniteWord(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::uint32_t sign = negative ? kSignBit : 0;
    if (IsWordInAnyCase(text, "nan")) return std::bit_cast<float>(sign | kQuietNanBits);
    if (IsWordInAnyCase(text, "inf")) return std::bit_cast<float>(sign | kInfinityBits);
    return std::nullopt;
}

float NearestSingle(std::string_view text) {
    // from_chars also takes "inf", "nan" and "infinity", which are not decimal
    // text.
    const std::size_t first = !text.empty() && text.front() == '-' ? 1 : 0;
    if (first >= text.size() || !(IsDigit(text[first]) || text[first] == '.')) return kNotANumber;
    std::size_t length = 0;
    if (const float quick = ShortDecimal(text.substr(first), length);
        !std::isnan(quick) && first + length == text.size())
        return first == 1 ? -quick : quick;
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) return kNotANumber;
    if (error == std::errc::result_out_of_range) {
        const float magnitude =
            IsAboveSingleRange(text) ? std::numeric_limits<float>::infinity() : 0.0f;
        return first == 1 ? -magnitude : magnitude;
    }
    if (error != std::errc()) return kNotANumber;
    return value;
}
