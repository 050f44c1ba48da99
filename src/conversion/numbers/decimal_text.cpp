/*
 * Computes 1 - x on decimal digits, with no floating point. The text is parsed into significant
 * digits and a power of ten, both numbers are laid out in arrays aligned by decimal place, and
 * they are added or subtracted as on paper. Output starts only after all checks have passed, so a
 * refusal leaves the buffer untouched.
 */
#include "decimal_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leaves three chars beside the digits, enough for a sign, a point and a carry digit.
constexpr long kMaxPlaces = static_cast<long>(kMaxOneMinusSize) - 3;

}  // namespace

char* OneMinusDecimal(std::string_view x, char* out) {
    std::size_t i = 0;
    const bool negative = i < x.size() && x[i] == '-';
    if (i < x.size() && (x[i] == '-' || x[i] == '+')) ++i;
    // The digits without the point; the value is digits * 10^scale.
    char digits[kMaxOneMinusSize];
    long count = 0, scale = 0, seen = 0;
    bool point = false;
    for (; i < x.size(); ++i) {
        if (x[i] == '.' && !point) {
            point = true;
            continue;
        }
        if (!IsDigit(x[i])) break;
        ++seen;
        // Leading zeros carry nothing.
        if (count == 0 && x[i] == '0') {
            // A zero after the point still shifts the digits that follow: "0.05" becomes digit 5
            // with scale -2.
            if (point) --scale;
            continue;
        }
        if (count == kMaxPlaces) return nullptr;
        digits[count++] = x[i];
        if (point) --scale;
    }
    if (seen == 0) return nullptr;
    if (i < x.size() && (x[i] == 'e' || x[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < x.size() && x[i] == '-';
        if (i < x.size() && (x[i] == '-' || x[i] == '+')) ++i;
        if (i == x.size()) return nullptr;
        long exponent = 0;
        for (; i < x.size() && IsDigit(x[i]); ++i) {
            exponent = 10 * exponent + (x[i] - '0');
            // Stops before the exponent can overflow a long, however many digits follow.
            if (exponent > 10 * kMaxPlaces) return nullptr;
        }
        scale += negativeExponent ? -exponent : exponent;
    }
    if (i != x.size()) return nullptr;

    // Both numbers as digits at places from 10^top down to 10^bottom.
    const long bottom = std::min(scale, 0L);
    const long top = std::max(scale + count - 1, 0L);
    const long places = top - bottom + 1;
    if (places > kMaxPlaces) return nullptr;
    int a[kMaxOneMinusSize] = {}, b[kMaxOneMinusSize] = {};  // index 0: 10^bottom
    a[-bottom] = 1;
    // The last digit belongs at 10^scale, which is index scale - bottom; earlier digits go to
    // higher places.
    for (long k = 0; k < count; ++k) b[scale - bottom + count - 1 - k] = digits[k] - '0';

    // 1 - x: 1 + |x| for negative x, else the larger less the smaller.
    int result[kMaxOneMinusSize + 1] = {};
    bool resultNegative = false;
    if (negative) {
        int carry = 0;
        for (long k = 0; k < places; ++k) {
            const int sum = a[k] + b[k] + carry;
            result[k] = sum % 10;
            carry = sum / 10;
        }
        // A final carry needs one place more: "-9" gives 1 + 9, so result[1] becomes 1.
        result[places] = carry;
    } else {
        // The highest place that differs decides which number is larger. For x = 1 none differs, k
        // ends at -1 and the result is a plain 0.
        long k = places - 1;
        while (k >= 0 && a[k] == b[k]) --k;
        resultNegative = k >= 0 && b[k] > a[k];
        const int* larger = resultNegative ? b : a;
        const int* smaller = resultNegative ? a : b;
        int borrow = 0;
        for (long j = 0; j < places; ++j) {
            int difference = larger[j] - smaller[j] - borrow;
            borrow = difference < 0 ? 1 : 0;
            result[j] = difference + 10 * borrow;
        }
    }

    // Leading zeros are dropped but the units digit stays, so 1 - 0.1249033 prints as "0.8750967"
    // with its zero before the point.
    long first = places;  // the highest non-zero place, or the units
    while (first > -bottom && result[first] == 0) --first;
    long last = 0;  // the lowest non-zero place among the decimals
    while (last < -bottom && result[last] == 0) ++last;
    const bool zero = first == -bottom && result[first] == 0 && last == -bottom;
    if (resultNegative && !zero) *out++ = '-';
    for (long k = first; k >= -bottom; --k) *out++ = static_cast<char>('0' + result[k]);
    // When every decimal is zero, last reaches the units place and no point is written.
    if (last < -bottom) {
        *out++ = '.';
        for (long k = -bottom - 1; k >= last; --k) *out++ = static_cast<char>('0' + result[k]);
    }
    return out;
}
