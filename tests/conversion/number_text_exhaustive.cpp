// Compares FloatToObjStr with an independent reference for every one of the
// 2^32 singles. The reference writes the exact decimal expansion of the value
// with big-integer arithmetic and rounds that digit string by hand.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "errors.h"
#include "model_image.h"
#include "number_text.h"

namespace {

constexpr std::uint32_t kLimbBase = 1000000000;  // nine decimal digits a limb

using BigNumber = std::vector<std::uint32_t>;  // least significant limb first

void MultiplySmall(BigNumber& number, std::uint32_t factor) {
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

std::string Digits(const BigNumber& number) {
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

const Powers& powers() {
    static const Powers instance;
    return instance;
}

// Text of a positive finite magnitude given by its bits, and whether it rounds to zero.
std::string ReferenceMagnitude(std::uint32_t bits, bool& roundsToZero) {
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
        if (static_cast<int>(all.size()) < decimals) all.insert(0, std::size_t(decimals) - all.size(), '0');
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
    if (static_cast<int>(all.size()) < keep + 1) all.append(std::size_t(keep + 1) - all.size(), '0');
    std::string kept = all.substr(0, std::size_t(keep));
    if (all[std::size_t(keep)] >= '5') {
        int i = keep - 1;
        while (i >= 0 && kept[std::size_t(i)] == '9') kept[std::size_t(i--)] = '0';
        if (i >= 0)
            ++kept[std::size_t(i)];
        else {
            kept.insert(0, "1");
            ++pointPos;
        }
    }
    if (kept.find_first_not_of('0') == std::string::npos) {
        roundsToZero = true;
        return "0.000000";
    }
    roundsToZero = false;

    std::string integer = p >= 0 ? kept.substr(0, std::size_t(pointPos)) : kept + std::string(std::size_t(-p), '0');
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

bool Matches(std::uint32_t bits, const std::string& expected) {
    try {
        return FloatToObjStr(FloatFromBits(bits)) == expected;
    } catch (const EInvalidOp&) {
        return false;
    }
}

bool ThrowsInvalidOp(std::uint32_t bits) {
    try {
        FloatToObjStr(FloatFromBits(bits));
        return false;
    } catch (const EInvalidOp&) {
        return true;
    }
}

// Checks both signs of every magnitude in [begin, end); returns the mismatches.
std::uint64_t CheckMagnitudes(std::uint32_t begin, std::uint32_t end) {
    std::uint64_t mismatches = 0;
    const auto report = [&](std::uint32_t bits, const std::string& expected) {
        if (++mismatches <= 20) std::printf("mismatch 0x%08x: expected %s\n", bits, expected.c_str());
    };
    for (std::uint32_t magnitude = begin; magnitude < end; ++magnitude) {
        const std::uint32_t negative = magnitude | 0x80000000u;
        if ((magnitude >> 23) == 0xff) {
            const std::uint32_t fraction = magnitude & 0x7fffff;
            if (fraction == 0) {
                if (!Matches(magnitude, "INF")) report(magnitude, "INF");
                if (!Matches(negative, "-INF")) report(negative, "-INF");
            } else if (fraction & 0x400000) {
                if (!Matches(magnitude, "NAN")) report(magnitude, "NAN");
                if (!Matches(negative, "NAN")) report(negative, "NAN");
            } else {
                if (!ThrowsInvalidOp(magnitude)) report(magnitude, "EInvalidOp");
                if (!ThrowsInvalidOp(negative)) report(negative, "EInvalidOp");
            }
            continue;
        }
        bool roundsToZero = false;
        const std::string text = ReferenceMagnitude(magnitude, roundsToZero);
        if (!Matches(magnitude, text)) report(magnitude, text);
        const std::string negativeText = roundsToZero ? text : "-" + text;
        if (!Matches(negative, negativeText)) report(negative, negativeText);
    }
    return mismatches;
}

}  // namespace

int main() {
    const auto start = std::chrono::steady_clock::now();
    powers();
    const unsigned threadCount = std::max(1u, std::thread::hardware_concurrency());
    constexpr std::uint64_t kMagnitudes = std::uint64_t{1} << 31;
    constexpr std::uint32_t kSlice = 1u << 20;
    std::atomic<std::uint64_t> next{0}, mismatches{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t)
        threads.emplace_back([&] {
            for (std::uint64_t begin; (begin = next.fetch_add(kSlice)) < kMagnitudes;)
                mismatches += CheckMagnitudes(static_cast<std::uint32_t>(begin),
                                              static_cast<std::uint32_t>(begin + kSlice));
        });
    for (auto& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu mismatches of 4294967296 inputs, %.0f s on %u threads\n",
                static_cast<unsigned long long>(mismatches.load()), seconds, threadCount);
    return mismatches == 0 ? 0 : 1;
}
