#include "range_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include "errors.h"

namespace {

// Exponent digits are taken only while the exponent read so far is below this.
constexpr int kExponentDigitLimit = 500;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The power of ten of the first non-zero digit of digits.fraction x 10^exponent
// (which has one).
int DecimalOrder(const std::string& integerDigits, const std::string& fractionDigits,
                 int exponent) {
    const auto firstInteger = integerDigits.find_first_not_of('0');
    if (firstInteger != std::string::npos)
        return static_cast<int>(integerDigits.size() - firstInteger) - 1 + exponent;
    return -static_cast<int>(fractionDigits.find_first_not_of('0')) - 1 + exponent;
}

// Text of the form above to extended precision, rounded to nearest.
std::from_chars_result ReadExtended(const std::string& number, long double& value) {
    const char* const last = number.data() + number.size();
#ifdef __MINGW32__
    // MinGW's from_chars reads a long double through a double, losing both
    // range and precision; its strtold is exact.
    char* end = nullptr;
    errno = 0;
    value = std::strtold(number.c_str(), &end);
    if (end != last) return {end, std::errc::invalid_argument};
    return {last, errno == ERANGE ? std::errc::result_out_of_range : std::errc()};
#else
    return std::from_chars(number.data(), last, value);
#endif
}

}  // namespace

std::optional<float> ReadRangeNumber(std::string_view text, std::string_view decimalSymbol) {
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && text[i] == ' ') ++i;
    };
    const auto takeDigits = [&](std::string& digits) {
        while (i < text.size() && IsDigit(text[i])) digits += text[i++];
    };

    // The number as [-]digits e[-]digits, without a decimal point, so that no
    // reader's locale can matter.
    std::string number;
    skipBlanks();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') number += '-';
        ++i;
    }
    std::string integerDigits, fractionDigits;
    int exponent = 0;
    takeDigits(integerDigits);
    bool hasSeparator = false;
    if (!decimalSymbol.empty() && text.substr(i).starts_with(decimalSymbol)) {
        hasSeparator = true;
        i += decimalSymbol.size();
        takeDigits(fractionDigits);
    }
    if (integerDigits.empty() && fractionDigits.empty() && !hasSeparator) return std::nullopt;
    number +=
        integerDigits.empty() && fractionDigits.empty() ? "0" : integerDigits + fractionDigits;

    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        while (i < text.size() && IsDigit(text[i]) && exponent < kExponentDigitLimit)
            exponent = exponent * 10 + (text[i++] - '0');
        if (negativeExponent) exponent = -exponent;
    }
    skipBlanks();
    if (i != text.size()) return std::nullopt;
    number += 'e' + std::to_string(exponent - static_cast<int>(fractionDigits.size()));

    long double value = 0;
    const auto [end, error] = ReadExtended(number, value);
    if (error == std::errc::result_out_of_range) {
        // Too large for extended precision is not a number; too small is zero.
        if (DecimalOrder(integerDigits, fractionDigits, exponent) >= 0) return std::nullopt;
        value = number.front() == '-' ? -0.0L : 0.0L;
    } else if (error != std::errc() || end != number.data() + number.size()) {
        return std::nullopt;
    }

    const float single = static_cast<float>(value);
    if (std::isinf(single)) throw EOverflow();
    return single;
}
