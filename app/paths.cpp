// Path evaluation; see paths.h for the shape of the curve.
#include "app/paths.h"

#include <cmath>

namespace {
inline Vec3 Sub(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 Scale(Vec3 a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}
} // namespace

// With one point the tangent is zero, so the curve stays on it; with two, both ends get (P1 - P0)
// / 6 and the segment is a straight line.
void PathTangents(Path* path) {
    int n = path->n;
    if (n <= 0) return;
    if (n == 1) {
        path->tangents[0] = {0, 0, 0};
        return;
    }
    const Vec3* p = path->points;
    path->tangents[0] = Scale(Sub(p[1], p[0]), 1.0f / 6.0f);
    path->tangents[n - 1] = Scale(Sub(p[n - 1], p[n - 2]), 1.0f / 6.0f);
    for (int i = 1; i < n - 1; ++i)
        path->tangents[i] = Scale(Sub(p[i + 1], p[i - 1]), 1.0f / 6.0f);
}

Vec3 PathPoint(const Path* path, float s) {
    int n = path->n;
    if (!(s > 0.0f) || n <= 1) return path->points[0]; // NaN holds the start too
    // This return also keeps b + 1 at most n - 1, since any s below n - 1 truncates to at most n -
    // 2.
    if (s >= (float)(n - 1)) return path->points[n - 1];
    int b = (int)s; // s > 0 here, so truncation is floor
    float t = s - (float)b;
    float u = 1.0f - t;
    // Cubic Bernstein weights, which sum to 1; for s = 2.25, b = 2, t = 0.25 and the weights are
    // 0.421875, 0.421875, 0.140625, 0.015625.
    float k0 = u * u * u, k1 = 3.0f * u * u * t, k2 = 3.0f * u * t * t, k3 = t * t * t;
    const Vec3& p0 = path->points[b];
    const Vec3& p1 = path->points[b + 1];
    const Vec3& m0 = path->tangents[b];
    const Vec3& m1 = path->tangents[b + 1];
    // The inner Bezier control points are p0 + m0 and p1 - m1, so neighbouring segments share
    // their end tangent.
    return {k0 * p0.x + k1 * (p0.x + m0.x) + k2 * (p1.x - m1.x) + k3 * p1.x,
            k0 * p0.y + k1 * (p0.y + m0.y) + k2 * (p1.y - m1.y) + k3 * p1.y,
            k0 * p0.z + k1 * (p0.z + m0.z) + k2 * (p1.z - m1.z) + k3 * p1.z};
}
