#include "shortest_text.h"

#include <bit>
#include <cassert>
#include <cstdint>

#include "detail/digit_words.h"
#include "detail/single_bits.h"
#include "number_text.h"

namespace {

constexpr std::uint32_t kHiddenBit = 0x00800000u;
constexpr int kFractionBits = 23;
// A normal single is c * 2^(biased exponent - kExponentOffset), c of 24 bits.
constexpr int kExponentOffset = 127 + kFractionBits;
constexpr int kSubnormalExponent = 1 - kExponentOffset;

// g(k) for 10^k, k from kFirstPower up: the 64 leading bits of 10^k, cut off,
// plus one, so that 10^k < g(k) * 2^(FloorLog2Pow10(k) - 63) with room to
// spare. Singles need 10^-31 to 10^45. Computed exactly (rational arithmetic).
constexpr int kFirstPower = -31;
constexpr std::uint64_t kPowersOfTen[] = {
    0x81CEB32C4B43FCF5, 0xA2425FF75E14FC32, 0xCAD2F7F5359A3B3F, 0xFD87B5F28300CA0E,
    0x9E74D1B791E07E49, 0xC612062576589DDB, 0xF79687AED3EEC552, 0x9ABE14CD44753B53,
    0xC16D9A0095928A28, 0xF1C90080BAF72CB2, 0x971DA05074DA7BEF, 0xBCE5086492111AEB,
    0xEC1E4A7DB69561A6, 0x9392EE8E921D5D08, 0xB877AA3236A4B44A, 0xE69594BEC44DE15C,
    0x901D7CF73AB0ACDA, 0xB424DC35095CD810, 0xE12E13424BB40E14, 0x8CBCCC096F5088CC,
    0xAFEBFF0BCB24AAFF, 0xDBE6FECEBDEDD5BF, 0x89705F4136B4A598, 0xABCC77118461CEFD,
    0xD6BF94D5E57A42BD, 0x8637BD05AF6C69B6, 0xA7C5AC471B478424, 0xD1B71758E219652C,
    0x83126E978D4FDF3C, 0xA3D70A3D70A3D70B, 0xCCCCCCCCCCCCCCCD, 0x8000000000000001,
    0xA000000000000001, 0xC800000000000001, 0xFA00000000000001, 0x9C40000000000001,
    0xC350000000000001, 0xF424000000000001, 0x9896800000000001, 0xBEBC200000000001,
    0xEE6B280000000001, 0x9502F90000000001, 0xBA43B74000000001, 0xE8D4A51000000001,
    0x9184E72A00000001, 0xB5E620F480000001, 0xE35FA931A0000001, 0x8E1BC9BF04000001,
    0xB1A2BC2EC5000001, 0xDE0B6B3A76400001, 0x8AC7230489E80001, 0xAD78EBC5AC620001,
    0xD8D726B7177A8001, 0x878678326EAC9001, 0xA968163F0A57B401, 0xD3C21BCECCEDA101,
    0x84595161401484A1, 0xA56FA5B99019A5C9, 0xCECB8F27F4200F3B, 0x813F3978F8940985,
    0xA18F07D736B90BE6, 0xC9F2C9CD04674EDF, 0xFC6F7C4045812297, 0x9DC5ADA82B70B59E,
    0xC5371912364CE306, 0xF684DF56C3E01BC7, 0x9A130B963A6C115D, 0xC097CE7BC90715B4,
    0xF0BDC21ABB48DB21, 0x96769950B50D88F5, 0xBC143FA4E250EB32, 0xEB194F8E1AE525FE,
    0x92EFD1B8D0CF37BF, 0xB7ABC627050305AE, 0xE596B7B0C643C71A, 0x8F7E32CE7BEA5C70,
    0xB35DBF821AE4F38C,
};

// Exact for the exponents singles reach (checked for -149 to 104 and their
// powers of ten); >> on a negative value rounds down.
int FloorLog10Pow2(int e) { return (e * 315653) >> 20; }
int FloorLog10ThreeQuartersPow2(int e) { return (e * 315653 - 131237) >> 20; }
int FloorLog2Pow10(int e) { return (e * 1741647) >> 19; }

// g * cp / 2^64 rounded to odd: its integer part, the last bit set when any
// fraction is left over, which keeps every comparison below exact.
std::uint32_t RoundToOdd(std::uint64_t g, std::uint32_t cp) {
    const std::uint64_t low = (g & 0xFFFFFFFFu) * cp;
    const std::uint64_t high = (g >> 32) * cp + (low >> 32);  // the product >> 32
    const auto integer = static_cast<std::uint32_t>(high >> 32);
    const auto fraction = static_cast<std::uint32_t>(high);
    return integer | (fraction > 1 ? 1u : 0u);
}

struct Decimal {
    std::uint32_t digits;  // at most 9 of them
    int exponent;          // the value is digits * 10^exponent
};

// The usual case of a few decimals, found with one product: where singles lie
// 2^q apart (q from kFewDecimalsLowestQ to -1), with d = floor(-q log10 2)
// decimals they are closer together than 10^-d, so a single's rounding
// interval holds at most one multiple of 10^-d, and every shorter decimal
// near it is such a multiple too. When c * 10^d * 2^q, exact in 64 bits, lies
// that close to a whole number r, r * 10^-d is the shortest decimal (its
// trailing zeros go later). A decimal that short never lies on an end of the
// interval (the ends need 1 - q decimals).
constexpr int kFewDecimalsLowestQ = -36;  // c * 10^d < 2^(24 - q) stays below 2^60
bool FewDecimals(std::uint32_t c, int q, Decimal& decimal) {
    const int d = FloorLog10Pow2(-q);
    const std::uint64_t powerOfTen = kPow10[d];                  // d <= 10
    const std::uint64_t scaled = std::uint64_t{c} * powerOfTen;  // the value * 10^d * 2^-q
    const int shift = -q;
    const std::uint64_t r = (scaled + (std::uint64_t{1} << (shift - 1))) >> shift;
    const std::uint64_t back = r << shift;
    const std::uint64_t distance = back > scaled ? back - scaled : scaled - back;
    // Inside: closer than half the gap between singles, 2^(q-1) * 10^d scaled.
    if (2 * distance >= powerOfTen) return false;
    decimal = {static_cast<std::uint32_t>(r), -d};
    return true;
}

// The shortest decimal in the rounding interval of a positive finite single,
// the nearest to it among those (even digits on a tie), as Giulietti's
// Schubfach finds it: the interval's ends and the value, scaled by a power
// of ten, are compared first with one digit less, then with the full length.
Decimal ShortestDecimal(std::uint32_t bits) {
    const std::uint32_t fraction = bits & kFractionMask;
    const int biasedExponent = static_cast<int>(bits >> kFractionBits);
    std::uint32_t c = fraction;
    int q = kSubnormalExponent;
    if (biasedExponent != 0) {
        c = fraction | kHiddenBit;
        q = biasedExponent - kExponentOffset;
        // Whole numbers below 2^24 are their own shortest text.
        if (q <= 0 && q > -24 && (c & ((std::uint32_t{1} << -q) - 1)) == 0) return {c >> -q, 0};
        // At a power of two the interval is lopsided: left to the full search.
        Decimal decimal;
        if (q < 0 && q >= kFewDecimalsLowestQ && fraction != 0 && FewDecimals(c, q, decimal))
            return decimal;
    }

    const bool even = c % 2 == 0;
    // At a power of two the next single down lies half as far as the next up.
    const bool lowerCloser = fraction == 0 && biasedExponent > 1;
    const std::uint32_t cbl = 4 * c - 2 + (lowerCloser ? 1 : 0);
    const std::uint32_t cb = 4 * c;
    const std::uint32_t cbr = 4 * c + 2;

    const int k = lowerCloser ? FloorLog10ThreeQuartersPow2(q) : FloorLog10Pow2(q);
    const int h = q + FloorLog2Pow10(-k) + 1;
    assert(h >= 1 && h <= 4 && -k >= kFirstPower);  // cb << h stays below 2^30
    const std::uint64_t g = kPowersOfTen[-k - kFirstPower];
    const std::uint32_t vbl = RoundToOdd(g, cbl << h);
    const std::uint32_t vb = RoundToOdd(g, cb << h);
    const std::uint32_t vbr = RoundToOdd(g, cbr << h);
    // An even significand's interval holds its ends: they round to it.
    const std::uint32_t lower = vbl + (even ? 0 : 1);
    const std::uint32_t upper = vbr - (even ? 0 : 1);

    const std::uint32_t s = vb / 4;
    if (s >= 10) {
        const std::uint32_t sp = s / 10;
        const bool upInside = lower <= 40 * sp;
        const bool wpInside = 40 * sp + 40 <= upper;
        if (upInside != wpInside) return {sp + (wpInside ? 1 : 0), k + 1};
    }
    const bool uInside = lower <= 4 * s;
    const bool wInside = 4 * s + 4 <= upper;
    if (uInside != wInside) return {s + (wInside ? 1 : 0), k};
    const std::uint32_t middle = 4 * s + 2;
    const bool roundUp = vb > middle || (vb == middle && (s & 1) != 0);
    return {s + (roundUp ? 1 : 0), k};
}

// The digits of a value below 10^9 without the zeros around them.
struct Digits {
    std::uint64_t first8;  // the first eight (fewer when count is smaller)
    char ninth;            // the ninth when count is 9
    int count;
    int trailingZeros;
};

Digits SignificantDigits(std::uint32_t value) {
    // The nine digits with leading zeros: the first, then the other eight.
    const std::uint64_t first = '0' + value / 100000000;
    const std::uint64_t others = EightDigits(value % 100000000);
    const std::uint64_t head = first | others << 8;  // the first eight
    // value > 0, so head or the ninth digit is not '0'; a word of all '0'
    // counts 64 bits.
    const int leading = std::countr_zero(head ^ kZeroChars) / 8;
    const int trailing = std::countl_zero(others ^ kZeroChars) / 8;
    return {leading == 0 ? head : others >> (8 * (leading - 1)), static_cast<char>(others >> 56),
            9 - leading - trailing, trailing};
}

// The digits from the index-th on, index at most 8.
std::uint64_t DigitsFrom(const Digits& digits, int index) {
    return index < 8 ? digits.first8 >> (8 * index) : 0;
}

// The exact value of a whole single below 2^63: fixed form holds at most 14 digits.
std::uint64_t WholeValue(std::uint32_t bits) {
    const int biasedExponent = static_cast<int>(bits >> kFractionBits);
    const std::uint64_t c = (bits & kFractionMask) | kHiddenBit;
    const int q = biasedExponent - kExponentOffset;
    return q >= 0 ? c << q : c >> -q;
}

}  // namespace

char* WriteShortestText(char* out, float value) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    // Signs come at random: no branch on them.
    *out = '-';
    out += bits >> 31;
    bits &= 0x7FFFFFFFu;
    if (bits == 0) {
        *out = '0';
        return out + 1;
    }

    const Decimal decimal = ShortestDecimal(bits);
    const Digits digits = SignificantDigits(decimal.digits);
    const int n = digits.count;
    const int e = decimal.exponent + digits.trailingZeros;

    // The lengths of both forms decide; singles' exponents have two digits.
    const int exponentLength = n + (n > 1 ? 1 : 0) + 4;
    const int fixedLength = e >= 0 ? n + e : (-e < n ? n + 1 : 2 - e);
    if (fixedLength <= exponentLength) {
        if (e >= 0) {
            // A whole number in fixed form is written exactly, as printf's
            // "%.0f" would: 33554448, never the shorter 33554450.
            return WriteIntegerText(out, static_cast<std::int64_t>(WholeValue(bits)));
        }
        // Stores of whole words may reach past the text: out has room for them.
        if (-e < n) {  // "12.5"
            const int whole = n + e;
            StoreChars(out, digits.first8);
            out[whole] = '.';
            StoreChars(out + whole + 1, DigitsFrom(digits, whole));
            out[9] = digits.ninth;  // the text's last char when there are nine digits
            return out + n + 1;
        }
        // "0.0125": at most three zeros after the point.
        StoreChars(out, 0x303030302E30u);  // "0.0000"
        out += 2 - e - n;
        StoreChars(out, digits.first8);
        out[8] = digits.ninth;
        return out + n;
    }

    // "1.25e-07", "1e+10"
    out[0] = static_cast<char>(digits.first8);
    out[1] = '.';
    StoreChars(out + 2, DigitsFrom(digits, 1));
    out[9] = digits.ninth;
    out += n > 1 ? n + 1 : 1;
    const int exponent = e + n - 1;
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const std::uint16_t pair =
        kPairWords[static_cast<std::size_t>(exponent < 0 ? -exponent : exponent)];
    out[0] = static_cast<char>(pair);
    out[1] = static_cast<char>(pair >> 8);
    return out + 2;
}
