#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "detail/obj_face.h"

// Newell's normal of a polygon, of unit length: its area's direction, for any
// polygon; 0 0 1 for one without area.
Vec3 PolygonNormal(const std::vector<Vec3>& points);

// The polygon's triangles as corner numbers, by clipping ears of its
// projection on the plane that normal is most across; every triangle turns
// the polygon's way, so none folds over. What no ear takes (a polygon that
// crosses itself or has no area), or all that is left once the cut has spent
// about 32 point tests per corner beyond an allowance that covers every
// polygon of up to 64 corners, becomes a fan from one remaining corner: it
// may fold, but its triangles are the polygon's own corners and the cost
// stays within the square of the corners. Always points.size() - 2 triangles.
std::vector<std::array<std::size_t, 3>> Triangulate(const std::vector<Vec3>& points,
                                                    const Vec3& normal);
