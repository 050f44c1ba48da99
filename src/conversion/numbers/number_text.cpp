#include "number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#include "detail/digit_words.h"
#include "detail/single_bits.h"
#include "errors.h"

#ifdef _MSC_VER
#include <intrin.h>
#endif

namespace {

constexpr int kSignificantDigits = 4;
constexpr int kMaxDecimals = 6;

// kPowerThresholds[i] holds the bits of the smallest single not below
// 10^(i + kFirstThresholdPower). Magnitude bits order like the values, so
// comparing bits compares values exactly. Below 10^-2 the rounding position
// is always the sixth decimal, so smaller powers are never needed. Each
// entry is 10^k rounded up to a single, k from -2 to 38, taken exactly.
constexpr int kFirstThresholdPower = -2;
constexpr std::uint32_t kPowerThresholds[] = {
    0x3c23d70b, 0x3dcccccd, 0x3f800000, 0x41200000, 0x42c80000, 0x447a0000, 0x461c4000,
    0x47c35000, 0x49742400, 0x4b189680, 0x4cbebc20, 0x4e6e6b28, 0x501502f9, 0x51ba43b8,
    0x5368d4a6, 0x551184e8, 0x56b5e621, 0x58635faa, 0x5a0e1bca, 0x5bb1a2bd, 0x5d5e0b6c,
    0x5f0ac724, 0x60ad78ec, 0x6258d727, 0x64078679, 0x65a96817, 0x6753c21c, 0x69045952,
    0x6aa56fa6, 0x6c4ecb90, 0x6e013f3a, 0x6fa18f08, 0x7149f2ca, 0x72fc6f7d, 0x749dc5ae,
    0x7645371a, 0x77f684e0, 0x799a130c, 0x7b4097cf, 0x7cf0bdc3, 0x7e96769a};
constexpr int kThresholdCount = int(sizeof kPowerThresholds / sizeof kPowerThresholds[0]);

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// For each binary exponent, how many thresholds lie at or below the binade's
// first value. A binade spans less than a factor of ten, so at most one more
// threshold can lie inside it.
constexpr auto kThresholdsBelowBinade = [] {
    std::array<std::uint8_t, 256> counts{};
    for (std::uint32_t exponent = 0; exponent < 256; ++exponent) {
        std::uint8_t count = 0;
        while (count < kThresholdCount && (exponent << 23) >= kPowerThresholds[count]) ++count;
        counts[exponent] = count;
    }
    return counts;
}();

// D with 10^(D-1) <= v < 10^D, for v of at least 10^-2 (else some D <= -2).
int DigitCount(std::uint32_t magnitudeBits) {
    int index = kThresholdsBelowBinade[magnitudeBits >> 23];
    if (index < kThresholdCount && magnitudeBits >= kPowerThresholds[index]) ++index;
    return index + kFirstThresholdPower;
}

// An unsigned 128-bit number in two halves, for the one operation the
// rounding needs: GCC and Clang divide in unsigned __int128, MSVC, which has
// no such type, with _udiv128.
struct Uint128 {
    std::uint64_t high;
    std::uint64_t low;
};

#ifndef _MSC_VER
__extension__ typedef unsigned __int128 NativeUint128;
#endif

// floor(n / divisor), in two steps of 128 by 64 bits: the first remainder
// is below divisor, so the second quotient fits 64 bits.
Uint128 Divide(Uint128 n, std::uint64_t divisor) {
    const std::uint64_t high = n.high / divisor;
    const std::uint64_t carried = n.high % divisor;
#ifdef _MSC_VER
    std::uint64_t remainder;
    const std::uint64_t low = _udiv128(carried, n.low, divisor, &remainder);
#else
    const auto low = std::uint64_t(((NativeUint128{carried} << 64) | n.low) / divisor);
#endif
    return {high, low};
}

// floor(n / 10^k) for k <= 38, as floor(floor(n / a) / b) is floor(n / (a * b)).
Uint128 DivideByPow10(Uint128 n, int k) {
    assert(k >= 0 && k <= 38);
    for (; k > 0; k -= std::min(k, 19)) n = Divide(n, kPow10[std::min(k, 19)]);
    return n;
}

// round(m * 2^e / 10^q), halfway up, for m < 2^24, 0 <= e <= 104 and
// 1 <= q <= 35: the product needs up to 128 bits, 10^q up to 117 bits.
std::uint64_t DivideRoundedByPow10(std::uint64_t m, int e, int q) {
    assert(m < (std::uint64_t{1} << 24) && e >= 0 && e <= 104 && q >= 1 && q <= 35);
    const Uint128 n = e >= 64  ? Uint128{m << (e - 64), 0}
                      : e == 0 ? Uint128{0, m}
                               : Uint128{m >> (64 - e), m << e};
    // With n / 10^q = Q + f, floor(2n / 10^q) - Q is Q, plus 1 when f >= 1/2;
    // 2n / 10^q is n / 5 / 10^(q-1), so n is never doubled, which could overflow.
    const Uint128 down = DivideByPow10(n, q);
    const Uint128 doubled = DivideByPow10(Divide(n, 5), q - 1);
    assert(down.high == 0 && doubled.high == 0);
    return doubled.low - down.low;
}

// The magnitude m * 2^e rounded to a multiple of 10^-p, as that multiple's count.
std::uint64_t RoundToPower(std::uint64_t m, int e, int p) {
    if (p >= 0) {
        // m * 10^p < 2^24 * 10^6 < 2^44, so a shift of 45 or more leaves less than half.
        // p >= 0 means v < 10^4, so e <= -10.
        assert(e < 0);
        const std::uint64_t scaled = m * kPow10[p];
        const int shift = -e;
        if (shift > 45) return 0;
        return (scaled + (std::uint64_t{1} << (shift - 1))) >> shift;
    }
    // v >= 10^4, so q >= 1 and e >= -10 (m < 2^24).
    const int q = -p;
    if (e >= 0) return DivideRoundedByPow10(m, e, q);
    // v < 2^24 has at most 8 digits, so q <= 4 and the divisor is below
    // 10^4 * 2^10; it is even, so adding its half rounds halfway up.
    assert(q <= 4 && e >= -10);
    const std::uint64_t divisor = kPow10[q] << -e;
    return (m + divisor / 2) / divisor;
}

char* WriteDigitsFixed(char* out, std::uint64_t value, int count) {
    // Writes exactly count digits of value, most significant first.
    for (int i = count; i > 0; i -= 2) {
        if (i == 1) {
            out[0] = char('0' + value % 10);
            break;
        }
        std::memcpy(out + i - 2, kDigitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    return out + count;
}

int DecimalLength(std::uint64_t value) {
    int length = 1;
    while (length < 20 && value >= kPow10[length]) ++length;
    return length;
}

char* WriteUnsigned(char* out, std::uint64_t value) {
    return WriteDigitsFixed(out, value, DecimalLength(value));
}

// Digits of a value below 10000, without leading zeros.
char* WriteSmallInteger(char* out, std::uint32_t value) {
    assert(value < 10000);
    if (value < 10) {
        *out = char('0' + value);
        return out + 1;
    }
    if (value < 100) {
        std::memcpy(out, kDigitPairs + 2 * value, 2);
        return out + 2;
    }
    if (value < 1000) {
        *out = char('0' + value / 100);
        std::memcpy(out + 1, kDigitPairs + 2 * (value % 100), 2);
        return out + 3;
    }
    std::memcpy(out, kDigitPairs + 2 * (value / 100), 2);
    std::memcpy(out + 2, kDigitPairs + 2 * (value % 100), 2);
    return out + 4;
}

}  // namespace

char* WriteFloatText(char* out, float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t magnitudeBits = bits & 0x7fffffffu;
    const std::uint32_t exponentBits = (bits & kExponentMask) >> 23;
    const std::uint32_t fraction = bits & kFractionMask;

    if (exponentBits == 0xff) {
        if (fraction == 0) {
            if (negative) *out++ = '-';
            std::memcpy(out, "INF", 3);
            return out + 3;
        }
        if ((fraction & kQuietBit) == 0) throw EInvalidOp();
        std::memcpy(out, "NAN", 3);
        return out + 3;
    }

    // The exact value is m * 2^e; subnormals have no hidden bit.
    const std::uint64_t m = exponentBits == 0 ? fraction : (fraction | 0x00800000u);
    const int e = (exponentBits == 0 ? 1 : int(exponentBits)) - 150;

    const int digitCount = DigitCount(magnitudeBits);
    const int p = std::min(kMaxDecimals, kSignificantDigits - digitCount);
    const std::uint64_t rounded = m == 0 ? 0 : RoundToPower(m, e, p);

    if (rounded == 0) {
        std::memcpy(out, "0.000000", 8);
        return out + 8;
    }
    if (negative) *out++ = '-';

    if (p >= 0) {
        // Fixed form unless rounding carried 9999.5.. up to 10000.
        const std::uint64_t millionths = rounded * kPow10[kMaxDecimals - p];  // <= 10^10
        const auto integerPart = static_cast<std::uint32_t>(millionths / 1000000);
        if (integerPart < 10000) {
            const auto decimals =
                static_cast<std::uint32_t>(millionths - std::uint64_t{integerPart} * 1000000);
            out = WriteSmallInteger(out, integerPart);
            *out++ = '.';
            std::memcpy(out, kDigitPairs + 2 * (decimals / 10000), 2);
            std::memcpy(out + 2, kDigitPairs + 2 * (decimals / 100 % 100), 2);
            std::memcpy(out + 4, kDigitPairs + 2 * (decimals % 100), 2);
            return out + 6;
        }
    }

    // Exponent form: rounded * 10^-p with rounded in [1000, 10000].
    std::uint64_t mantissa = rounded;
    int exponent = kSignificantDigits - 1 - p;
    if (mantissa == 10000) {
        mantissa = 1000;
        ++exponent;
    }
    assert(mantissa >= 1000 && mantissa < 10000 && exponent >= 4 && exponent <= 38);
    *out++ = char('0' + mantissa / 1000);
    std::uint64_t rest = mantissa % 1000;
    if (rest != 0) {
        int restDigits = 3;
        while (rest % 10 == 0) {
            rest /= 10;
            --restDigits;
        }
        *out++ = '.';
        out = WriteDigitsFixed(out, rest, restDigits);
    }
    *out++ = 'E';
    return WriteUnsigned(out, std::uint64_t(exponent));
}

bool IsSignallingNan(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    return (bits & kExponentMask) == kExponentMask && (bits & kFractionMask) != 0 &&
           (bits & kQuietBit) == 0;
}

std::string FloatToObjStr(float value) {
    char text[kMaxFloatTextSize];
    return std::string(text, WriteFloatText(text, value));
}

char* WriteIntegerText(char* out, std::int64_t value) {
    if (value < 0) {
        *out++ = '-';
        // Negating in unsigned arithmetic keeps the most negative value whole.
        return WriteUnsigned(out, 0 - std::uint64_t(value));
    }
    return WriteUnsigned(out, std::uint64_t(value));
}

std::string IntegerText(std::int64_t value) {
    char text[20];
    return std::string(text, WriteIntegerText(text, value));
}
