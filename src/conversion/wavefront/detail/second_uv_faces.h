#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "detail/obj_face.h"

// A position's bits, -0 as 0: equal positions have equal keys.
using PositionKey = std::array<std::uint32_t, 3>;

// The faces of the "NAME.uv2" objects. A model face takes the one with its
// corners' positions, and failing that the one in its own place in the list
// if that has its shape elsewhere (a part moved); none takes another's.
// Memory follows the faces added: about 70 bytes a triangle.
class SecondUvFaces {
public:
    bool Empty() const { return hashes_.empty(); }

    // A face; its corners' positions among positions.
    void Add(const std::vector<Corner>& corners, const std::vector<Vec3>& positions);

    // After the last Add.
    void Index();

    // The "vt" indices (-1 for none) that the face with points as corners
    // takes, one per corner; false when no face fits.
    bool Match(const std::vector<Vec3>& points, const std::vector<Vec3>& positions,
               std::vector<std::int64_t>& vt);

private:
    std::size_t Count(std::size_t face) const { return starts_[face + 1] - starts_[face]; }
    const Vec3& Position(std::size_t face, std::size_t corner,
                         const std::vector<Vec3>& positions) const;
    bool SamePositions(std::size_t face, std::size_t first,
                       const std::vector<Vec3>& positions) const;
    bool SameShape(std::size_t face, const std::vector<Vec3>& points,
                   const std::vector<Vec3>& positions) const;
    std::pair<std::size_t, std::size_t> Run(std::uint64_t hash) const;
    std::size_t Free(std::size_t at);
    void Take(std::size_t face);

    std::vector<std::array<std::int64_t, 2>> corners_;  // "v" and "vt" indices
    std::vector<std::size_t> starts_{0};                // each face's first corner, and the end
    std::vector<std::uint16_t> firsts_;                 // where LeastRotation starts
    std::vector<std::uint64_t> hashes_;
    std::vector<std::size_t> order_;  // the faces by hash, each hash's in file order
    std::vector<std::size_t> free_;
    std::vector<bool> used_;
    std::size_t cursor_ = 0;  // the face after the one taken last
    std::vector<PositionKey> keys_;
};
