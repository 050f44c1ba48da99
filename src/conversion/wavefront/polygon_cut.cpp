#include "detail/polygon_cut.h"

#include <algorithm>
#include <cmath>

namespace {

// What cutting one polygon may cost, in point tests: a share per corner and
// an allowance that covers every polygon of up to 64 corners, whatever its
// shape. A corner outside an ear's box, rejected at a glance, counts a
// quarter: the notches of a large ordinary polygon mostly lie far from its ears.
constexpr std::size_t kCutTestsPerCorner = 32;
constexpr std::size_t kCutTestAllowance = 16384;
constexpr std::size_t kQuartersPerTest = 4;

}  // namespace

Vec3 PolygonNormal(const std::vector<Vec3>& points) {
    double n[3] = {0, 0, 0};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3& a = points[i];
        const Vec3& b = points[(i + 1) % points.size()];
        n[0] += (double(a.y) - b.y) * (double(a.z) + b.z);
        n[1] += (double(a.z) - b.z) * (double(a.x) + b.x);
        n[2] += (double(a.x) - b.x) * (double(a.y) + b.y);
    }
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0) || !std::isfinite(length)) return {0, 0, 1};
    return {float(n[0] / length), float(n[1] / length), float(n[2] / length)};
}

// Only corners that are not strictly convex can lie in an ear, so only they
// are tested, and a clipped ear changes the status of its two neighbours alone.
std::vector<std::array<std::size_t, 3>> Triangulate(const std::vector<Vec3>& points,
                                                    const Vec3& normal) {
    const std::size_t n = points.size();
    if (n == 3) return {{0, 1, 2}};
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    // Coordinates of the projection, turned so that the polygon runs anticlockwise.
    std::vector<std::array<double, 2>> p(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& q = points[i];
        if (az >= ax && az >= ay)
            p[i] = {q.x, normal.z >= 0 ? q.y : -double(q.y)};
        else if (ax >= ay)
            p[i] = {q.y, normal.x >= 0 ? q.z : -double(q.z)};
        else
            p[i] = {q.z, normal.y >= 0 ? q.x : -double(q.x)};
    }
    const auto cross = [&](std::size_t a, std::size_t b, std::size_t c) {
        return (p[b][0] - p[a][0]) * (p[c][1] - p[a][1]) -
               (p[b][1] - p[a][1]) * (p[c][0] - p[a][0]);
    };
    // The ring of corners left.
    std::vector<std::size_t> before(n), after(n);
    for (std::size_t i = 0; i < n; ++i) before[i] = (i + n - 1) % n, after[i] = (i + 1) % n;
    std::size_t budget = kQuartersPerTest * (kCutTestsPerCorner * n + kCutTestAllowance);
    // The corners not strictly convex, among stale entries of corners that
    // have turned convex since (a polygon crossing itself may list one twice).
    std::vector<char> notConvex(n, 0), ear(n, 0);
    std::vector<std::size_t> concave;
    std::size_t stale = 0;
    const auto classify = [&](std::size_t i) {
        const bool now = cross(before[i], i, after[i]) <= 0;
        if (now && !notConvex[i]) concave.push_back(i);
        if (!now && notConvex[i]) ++stale;
        notConvex[i] = now;
    };
    // False also once the tests are spent.
    const auto isEar = [&](std::size_t b) {
        if (budget < kQuartersPerTest || notConvex[b]) return false;
        budget -= kQuartersPerTest;
        const std::size_t a = before[b], c = after[b];
        const auto [minX, maxX] = std::minmax({p[a][0], p[b][0], p[c][0]});
        const auto [minY, maxY] = std::minmax({p[a][1], p[b][1], p[c][1]});
        for (const std::size_t other : concave) {
            if (budget < kQuartersPerTest) return false;
            const std::array<double, 2>& q = p[other];
            if (q[0] < minX || q[0] > maxX || q[1] < minY || q[1] > maxY) {
                --budget;
                continue;
            }
            budget -= kQuartersPerTest;
            if (!notConvex[other] || other == a || other == c) continue;
            if (p[other] == p[a] || p[other] == p[b] || p[other] == p[c]) continue;
            if (cross(a, b, other) >= 0 && cross(b, c, other) >= 0 && cross(c, a, other) >= 0)
                return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < n; ++i) classify(i);
    for (std::size_t i = 0; i < n; ++i) ear[i] = isEar(i);
    std::vector<std::array<std::size_t, 3>> triangles;
    triangles.reserve(n - 2);
    std::size_t left = n, at = 0, passed = 0;
    while (left > 3 && budget >= kQuartersPerTest && passed < left) {
        if (!ear[at]) {
            at = after[at];
            ++passed;
            budget -= kQuartersPerTest;
            continue;
        }
        const std::size_t a = before[at], c = after[at];
        triangles.push_back({a, at, c});
        after[a] = c, before[c] = a;
        --left;
        passed = 0;
        classify(a);
        classify(c);
        if (2 * stale > concave.size()) {
            std::erase_if(concave, [&](std::size_t i) { return !notConvex[i]; });
            stale = 0;
        }
        ear[a] = isEar(a);
        ear[c] = isEar(c);
        at = c;
    }
    for (std::size_t x = after[at]; after[x] != at; x = after[x])
        triangles.push_back({at, x, after[x]});
    return triangles;
}
