#pragma once

#include <cstdint>

// A position of an OBJ file's "v" lines, or a normal of its "vn" lines.
struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// A face corner's indices into the "v", "vt" and "vn" lines, from 0; -1
// where the corner has none.
struct Corner {
    std::int64_t v = -1, vt = -1, vn = -1;
};
