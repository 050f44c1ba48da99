#pragma once

// An exact reference for the number text, independent of the code under test:
// it writes the exact decimal expansion of the single with big-integer
// arithmetic and rounds that digit string by hand.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace reference {

constexpr std::uint32_t kLimbBase = 1000000000;  // nine decimal digits a limb

using BigNumber = std::vector<std::uint32_t>;  // least significant limb first

inline void MultiplySmall(BigNumber& number, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : number) {
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product % kLimbBase);
        carry = product / kLimbBase;
    }
    while (carry != 0) {
        number.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
        carry /= kLimbBase;
    }
}

inline std::string Digits(const BigNumber& number) {
    std::string digits = std::to_string(number.back());
    char limb[10];
    for (std::size_t i = number.size() - 1; i-- > 0;) {
        std::snprintf(limb, sizeof limb, "%09u", number[i]);
        digits += limb;
    }
    return digits;
}

struct Powers {
    std::vector<BigNumber> fives, twos;
    Powers() {
        BigNumber value{1};
        for (int i = 0; i <= 149; ++i, MultiplySmall(value, 5)) fives.push_back(value);
        value = {1};
        for (int i = 0; i <= 104; ++i, MultiplySmall(value, 2)) twos.push_back(value);
    }
};

inline const Powers& powers() {
    static const Powers instance;
    return instance;
}

// Text of a positive finite magnitude given by its bits, and whether it rounds to zero.
inline std::string ReferenceMagnitude(std::uint32_t bits, bool& roundsToZero) {
    const std::uint32_t exponentBits = bits >> 23;
    const std::uint32_t fraction = bits & 0x7fffff;
    const std::uint32_t m = exponentBits == 0 ? fraction : fraction | 0x800000;
    const int e = (exponentBits == 0 ? 1 : int(exponentBits)) - 150;

    // The exact value as digits with the decimal point after pointPos of them.
    BigNumber number = e >= 0 ? powers().twos[std::size_t(e)] : powers().fives[std::size_t(-e)];
    MultiplySmall(number, m);
    std::string all = Digits(number);
    int pointPos = static_cast<int>(all.size());
    if (e < 0) {
        const int decimals = -e;
        if (static_cast<int>(all.size()) < decimals)
            all.insert(0, std::size_t(decimals) - all.size(), '0');
        pointPos = static_cast<int>(all.size()) - decimals;
    }

    const auto first = all.find_first_not_of('0');
    if (first == std::string::npos) {
        roundsToZero = true;
        return "0.000000";
    }
    const int digitCount = pointPos - static_cast<int>(first);  // D with 10^(D-1) <= v < 10^D
    const int p = std::min(6, 4 - digitCount);
    const int keep = pointPos + p;
    if (static_cast<int>(all.size()) < keep + 1)
        all.append(std::size_t(keep + 1) - all.size(), '0');
    std::string kept = all.substr(0, std::size_t(keep));
    if (all[std::size_t(keep)] >= '5') {
        int i = keep - 1;
        while (i >= 0 && kept[std::size_t(i)] == '9') kept[std::size_t(i--)] = '0';
        if (i >= 0)
            ++kept[std::size_t(i)];
        else {
            kept.insert(kept.begin(), '1');
            ++pointPos;
        }
    }
    if (kept.find_first_not_of('0') == std::string::npos) {
        roundsToZero = true;
        return "0.000000";
    }
    roundsToZero = false;

    std::string integer =
        p >= 0 ? kept.substr(0, std::size_t(pointPos)) : kept + std::string(std::size_t(-p), '0');
    std::string decimals = p >= 0 ? kept.substr(std::size_t(pointPos)) : "";
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
    if (integer.size() <= 4) {
        decimals.append(6 - decimals.size(), '0');
        return (integer.empty() ? "0" : integer) + "." + decimals;
    }
    std::string mantissa = integer.substr(1, 3);
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    return integer.substr(0, 1) + (mantissa.empty() ? "" : "." + mantissa) + "E" +
           std::to_string(integer.size() - 1);
}

// The number text of any single, or "EInvalidOp" for a signalling NaN.
inline std::string ReferenceText(std::uint32_t bits) {
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    const bool negative = bits != magnitude;
    if ((magnitude >> 23) == 0xff) {
        const std::uint32_t fraction = magnitude & 0x7fffff;
        if (fraction == 0) return negative ? "-INF" : "INF";
        return (fraction & 0x400000) ? "NAN" : "EInvalidOp";
    }
    bool roundsToZero = false;
    const std::string text = ReferenceMagnitude(magnitude, roundsToZero);
    return negative && !roundsToZero ? "-" + text : text;
}

}  // namespace reference
