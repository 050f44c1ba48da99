/*
 * Crosses two edges of a triangle in doubles and scales the result to length one, giving nothing
 * where that length cannot be divided by.
 */
#include "triangle_normal.h"

#include <cmath>

std::optional<std::array<double, 3>> TriangleNormal(const TModVertex (&v)[3]) {
    const double e1[3] = {double(v[1].X) - v[0].X, double(v[1].Y) - v[0].Y,
                          double(v[1].Z) - v[0].Z};
    const double e2[3] = {double(v[2].X) - v[0].X, double(v[2].Y) - v[0].Y,
                          double(v[2].Z) - v[0].Z};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Negated so that a NaN length, which fails a comparison, gives nothing too.
    if (!(length > 0) || !std::isfinite(length)) return std::nullopt;
    return std::array<double, 3>{n[0] / length, n[1] / length, n[2] / length};
}
