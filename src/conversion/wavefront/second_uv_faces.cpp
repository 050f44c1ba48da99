/*
 * Finds the stored face that lies where a given polygon does and returns its vt indices in the
 * polygon's corner order. Add records faces, Index sorts them once all are added, and Match then
 * hands out each face at most once. Match tries the face at the cursor, just past the last one
 * taken, then the faces of equal hash, and last accepts the face at the cursor if it has only been
 * moved. Add and Match share keys_ as working space.
 */
#include "detail/second_uv_faces.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <optional>

namespace {

// Keys are compared bit by bit, so -0 becomes +0 first: the two are equal as numbers but differ in
// their sign bit.
PositionKey KeyOf(const Vec3& position) {
    const auto bits = [](float value) {
        return std::bit_cast<std::uint32_t>(value == 0 ? 0.0f : value);
    };
    return {bits(position.x), bits(position.y), bits(position.z)};
}

// Where the least rotation of keys starts (compared word by word), so that a
// face written from another of its corners is still found.
std::size_t LeastRotation(const std::vector<PositionKey>& keys) {
    const std::size_t n = keys.size();
    // i and j are rival starts that agree over k keys. At a mismatch the loser's next k starts
    // lose too, so it jumps k + 1. With keys B, A, C, B > A moves i to 1 and j on to 2, then A < C
    // moves j to 3: the result is 1.
    std::size_t i = 0, j = 1, k = 0;
    while (i < n && j < n && k < n) {
        const PositionKey& a = keys[(i + k) % n];
        const PositionKey& b = keys[(j + k) % n];
        if (a == b) {
            ++k;
            continue;
        }
        if (a > b)
            i += k + 1;
        else
            j += k + 1;
        if (i == j) ++j;
        k = 0;
    }
    return std::min(i, j);
}

// Mixes the words in order from first, so all rotations of a face hash alike. Different faces may
// collide, so Match compares positions as well.
std::uint64_t HashOf(const std::vector<PositionKey>& keys, std::size_t first) {
    std::uint64_t hash = keys.size();
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (const std::uint32_t word : keys[(first + i) % keys.size()]) {
            hash = (hash + word) * 0x9e3779b97f4a7c15u;
            hash ^= hash >> 31;
        }
    return hash;
}

}  // namespace

void SecondUvFaces::Add(const std::vector<Corner>& corners, const std::vector<Vec3>& positions) {
    keys_.clear();
    for (const Corner& corner : corners) {
        corners_.push_back({corner.v, corner.vt});
        keys_.push_back(KeyOf(positions[static_cast<std::size_t>(corner.v)]));
    }
    // The end of this face is the start of the next.
    starts_.push_back(corners_.size());
    const std::size_t first = LeastRotation(keys_);
    firsts_.push_back(static_cast<std::uint16_t>(first));
    hashes_.push_back(HashOf(keys_, first));
}

void SecondUvFaces::Index() {
    order_.resize(hashes_.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    // Ties go by face number: the binary search from the cursor in Match needs ascending faces
    // within a run.
    std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        return hashes_[a] < hashes_[b] || (hashes_[a] == hashes_[b] && a < b);
    });
    // The extra last place always points to itself, so Free stops there.
    free_.resize(order_.size() + 1);
    std::iota(free_.begin(), free_.end(), std::size_t{0});
    used_.assign(order_.size(), false);
}

bool SecondUvFaces::Match(const std::vector<Vec3>& points, const std::vector<Vec3>& positions,
                          std::vector<std::int64_t>& vt) {
    const std::size_t n = points.size();
    keys_.clear();
    for (const Vec3& point : points) keys_.push_back(KeyOf(point));
    const std::size_t first = LeastRotation(keys_);
    const std::uint64_t hash = HashOf(keys_, first);
    const auto fits = [&](std::size_t face) {
        return !used_[face] && hashes_[face] == hash && Count(face) == n &&
               SamePositions(face, first, positions);
    };
    // The first unused one at or after the cursor, else the first unused
    // one; most often the one in step, found without a search.
    std::optional<std::size_t> found;
    if (cursor_ < used_.size() && fits(cursor_)) found = cursor_;
    const auto [runBegin, runEnd] = found ? std::pair<std::size_t, std::size_t>{} : Run(hash);
    // With faces 2, 5 and 9 in the run and the cursor at 6, the search tries 9, then 2 and 5. A
    // face found already leaves the run empty, and the loops do nothing.
    const std::size_t fromCursor = static_cast<std::size_t>(
        std::lower_bound(order_.begin() + static_cast<std::ptrdiff_t>(runBegin),
                         order_.begin() + static_cast<std::ptrdiff_t>(runEnd), cursor_) -
        order_.begin());
    for (const std::size_t from : {fromCursor, runBegin})
        for (std::size_t at = Free(from); at < runEnd && !found; at = Free(at + 1)) {
            // Faces taken in step leave their places to be skipped here.
            if (used_[order_[at]]) free_[at] = at + 1;
            if (fits(order_[at])) found = order_[at];
        }
    if (found) {
        Take(*found);
        vt.resize(n);
        // Both sides count from their least rotation: with n = 3, first = 1 and a stored first of
        // 2, point 1 gets corner 2, point 2 corner 0 and point 0 corner 1.
        for (std::size_t i = 0; i < n; ++i)
            vt[(first + i) % n] = corners_[starts_[*found] + (firsts_[*found] + i) % n][1];
        return true;
    }
    // No face has these exact positions. Only the face at the cursor may match as a moved one,
    // corner for corner without rotation; on failure vt and the cursor stay as they were.
    const std::size_t face = cursor_;
    if (face >= used_.size() || used_[face] || Count(face) != n ||
        !SameShape(face, points, positions))
        return false;
    Take(face);
    vt.resize(n);
    for (std::size_t i = 0; i < n; ++i) vt[i] = corners_[starts_[face] + i][1];
    return true;
}

const Vec3& SecondUvFaces::Position(std::size_t face, std::size_t corner,
                                    const std::vector<Vec3>& positions) const {
    return positions[static_cast<std::size_t>(corners_[starts_[face] + corner][0])];
}

bool SecondUvFaces::SamePositions(std::size_t face, std::size_t first,
                                  const std::vector<Vec3>& positions) const {
    // keys_ still holds the points of the current Match, which has checked that the face has as
    // many corners.
    const std::size_t n = keys_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (keys_[(first + i) % n] != KeyOf(Position(face, (firsts_[face] + i) % n, positions)))
            return false;
    return true;
}

// The same corners, in the same order, all moved by one step (within what
// an editor's six decimals change).
bool SecondUvFaces::SameShape(std::size_t face, const std::vector<Vec3>& points,
                              const std::vector<Vec3>& positions) const {
    const auto offset = [&](std::size_t i) {
        const Vec3& a = points[i];
        const Vec3& b = Position(face, i, positions);
        return std::array<double, 3>{double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z};
    };
    const std::array<double, 3> step = offset(0);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const std::array<double, 3> d = offset(i);
        const Vec3& a = points[i];
        const Vec3& b = Position(face, i, positions);
        const double scale =
            std::max({1.0, double(std::fabs(a.x)), double(std::fabs(a.y)), double(std::fabs(a.z)),
                      double(std::fabs(b.x)), double(std::fabs(b.y)), double(std::fabs(b.z))});
        // The tolerance grows with the coordinates, 0.002 at 200, and the negated test also
        // rejects NaN.
        for (std::size_t axis = 0; axis < 3; ++axis)
            if (!(std::fabs(d[axis] - step[axis]) <= 1e-5 * scale)) return false;
    }
    return true;
}

// The places in order_ of the faces whose positions have hash.
std::pair<std::size_t, std::size_t> SecondUvFaces::Run(std::uint64_t hash) const {
    const auto begin = std::partition_point(order_.begin(), order_.end(),
                                            [&](std::size_t face) { return hashes_[face] < hash; });
    const auto end = std::partition_point(begin, order_.end(),
                                          [&](std::size_t face) { return hashes_[face] == hash; });
    return {static_cast<std::size_t>(begin - order_.begin()),
            static_cast<std::size_t>(end - order_.begin())};
}

// The first place at or after at in order_ not yet known to be used.
std::size_t SecondUvFaces::Free(std::size_t at) {
    // Each step shortens the chain it walks, so later searches skip used places faster.
    while (free_[at] != at) {
        free_[at] = free_[free_[at]];
        at = free_[at];
    }
    return at;
}

// Leaves free_ alone; Match updates it when it meets the used face.
void SecondUvFaces::Take(std::size_t face) {
    used_[face] = true;
    cursor_ = face + 1;
}
