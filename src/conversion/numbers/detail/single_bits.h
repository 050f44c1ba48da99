#pragma once

#include <cstdint>

// The fields of a single's bits: sign, 8 exponent bits, 23 fraction bits.
// All exponent bits set is infinity (fraction 0) or NaN; the fraction's top
// bit is set in a quiet NaN, clear in a signalling one.
inline constexpr std::uint32_t kSignBit = 0x80000000u;
inline constexpr std::uint32_t kExponentMask = 0x7f800000u;
inline constexpr std::uint32_t kFractionMask = 0x007fffffu;
inline constexpr std::uint32_t kQuietBit = 0x00400000u;
inline constexpr std::uint32_t kInfinityBits = kExponentMask;
inline constexpr std::uint32_t kQuietNanBits = kExponentMask | kQuietBit;
