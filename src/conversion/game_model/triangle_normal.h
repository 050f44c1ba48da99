#pragma once

#include <array>
#include <optional>

#include "model_format.h"

// The unit normal of the triangle's positions by the right-hand rule, in the
// game's axes, worked in doubles; nothing where they span no area or are no
// numbers.
std::optional<std::array<double, 3>> TriangleNormal(const TModVertex (&vertices)[3]);
