#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The second textures both kinds of model hold: a text model names them
// "dirtyNN.png" with two digits.
inline constexpr std::uint32_t kMaxSecondTexture = 99;

// What a name of MaterialName's form holds.
struct MaterialNameValues {
    // The usual values where the name holds none, or where a field is unreadable.
    MaterialValues values;
    // The fields that hold no value of their kind ("st4294967296", "dirt-1",
    // "dif1,1,1"), as the name has them.
    std::vector<std::string> unreadable;
    // Why a model cannot hold a value the name asks for, in words; empty when it can.
    std::string refusal;
};

// The values a name of MaterialName's form holds: its fields, each a word
// that MaterialName writes followed by anything, and its number; a trailing
// ".NNN" (an editor's mark for a copy) is ignored. Refused: numbers beyond a
// single's range ("rng-1e39") and second textures above kMaxSecondTexture.
// Nothing for any other name.
std::optional<MaterialNameValues> ReadMaterialName(std::string_view name);

// The game's usual values.
MaterialValues UsualMaterialValues();
