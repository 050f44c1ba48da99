#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model_format.h"

// What a triangle holds beyond OBJ's words, kept in the lossless output's
// material names, which editors keep as they are (Blender up to 63 bytes):
// "FIELD_FIELD_..._mN", N the material's number, each FIELD a word and its
// numbers, written only where it differs from the game's usual value:
//   difR,G,B,A ambR,G,B,A spcR,G,B,A   colours with their alphas (1 1 1 0,
//                                      0.5 0.5 0.5 0, 0 0 0 0)
//   powP       power (0)
//   rngMIN,MAX range (0, 1000000)
//   stS        state (0)
//   dirtN      second texture (1)
// for example "st4096_dirt0_m3". Numbers are shortest texts ("NAN", "INF").

// The second texture's coordinates go into an object of their own, named after
// the model's object with this suffix: a twin of its faces, in the same order
// and with the same materials (which keeps them in step when an editor sorts
// faces by material), whose "vt" are the second texture's.
inline constexpr std::string_view kSecondUvSuffix = ".uv2";

// The fields of a triangle's material, compared by their bits.
struct MaterialValues {
    TModColor Diffuse, Ambient, Specular;
    float Power = 0, RangeMin = 0, RangeMax = 0;
    std::uint32_t State = 0, SecondTexture = 0;
};

MaterialValues ValuesOf(const TModTriangle& triangle);

// The longest name MaterialName writes.
inline constexpr std::size_t kMaxMaterialNameSize = 400;

// The name of material number index with the triangle's values.
std::string MaterialName(const TModTriangle& triangle, std::uint32_t index);

// The values a name of MaterialName's form holds, the usual ones where it
// holds none; a trailing ".NNN" (an editor's mark for a copy) is ignored.
// Nothing for any other name.
std::optional<MaterialValues> ReadMaterialName(std::string_view name);

// The game's usual values.
MaterialValues UsualMaterialValues();
