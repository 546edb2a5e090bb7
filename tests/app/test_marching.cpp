// Marching cubes: the triangle table closes every case's surface and faces
// it the right way, the corner table has the standard corner order, and the
// polygoniser gives nothing for an empty field, a closed outward-facing
// sphere for one ball, and stays inside the field at its border.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "app/scenes/marching.h"

namespace {
struct P3 {
    float x, y, z;
};
P3 EdgeMid(int e) {
    const int* a = kCubeCornerOffsets[kCubeEdgeCorners[e][0]];
    const int* b = kCubeCornerOffsets[kCubeEdgeCorners[e][1]];
    return {(a[0] + b[0]) / 2.0f, (a[1] + b[1]) / 2.0f, (a[2] + b[2]) / 2.0f};
}
bool SetCorner(int cube, int m) {
    return (cube >> m) & 1;
}

// Trilinear blend of the corners' membership (1 for corners at or below the
// level): larger towards the corners whose bit is set.
float Membership(int cube, P3 p) {
    float v = 0;
    for (int m = 0; m < 8; ++m) {
        const int* o = kCubeCornerOffsets[m];
        float w = (o[0] ? p.x : 1 - p.x) * (o[1] ? p.y : 1 - p.y) * (o[2] ? p.z : 1 - p.z);
        v += w * (SetCorner(cube, m) ? 1.0f : 0.0f);
    }
    return v;
}
} // namespace

TEST(MarchingTables, EveryCaseIsAClosedConsistentlyFacedSurface) {
    for (int cube = 0; cube < 256; ++cube) {
        SCOPED_TRACE(cube);
        const int8_t* tri = kTriTable[cube];
        std::set<int> used;
        std::map<std::pair<int, int>, int> directed;
        int count = 0;
        for (; tri[count] != -1; ++count) {
            ASSERT_LT(count, 15);
            ASSERT_GE(tri[count], 0);
            ASSERT_LT(tri[count], 12);
            used.insert(tri[count]);
        }
        ASSERT_EQ(count % 3, 0);
        // The triangles use exactly the crossed edges.
        std::set<int> crossed;
        for (int e = 0; e < 12; ++e)
            if (kEdgeTable[cube] & (1 << e)) crossed.insert(e);
        EXPECT_EQ(used, crossed);
        for (int e : crossed)
            EXPECT_NE(SetCorner(cube, kCubeEdgeCorners[e][0]),
                      SetCorner(cube, kCubeEdgeCorners[e][1]));

        for (int i = 0; i < count; i += 3) {
            int v[3] = {tri[i], tri[i + 1], tri[i + 2]};
            for (int k = 0; k < 3; ++k)
                directed[{v[k], v[(k + 1) % 3]}]++;
            // Faces towards the set corners: the membership grows along the normal.
            P3 a = EdgeMid(v[0]), b = EdgeMid(v[1]), c = EdgeMid(v[2]);
            P3 u = {b.x - a.x, b.y - a.y, b.z - a.z}, w = {c.x - a.x, c.y - a.y, c.z - a.z};
            P3 n = {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
            float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            ASSERT_GT(len, 1e-6f) << "degenerate triangle";
            P3 g = {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
            const float d = 0.05f / len;
            float ahead = Membership(cube, {g.x + d * n.x, g.y + d * n.y, g.z + d * n.z});
            float behind = Membership(cube, {g.x - d * n.x, g.y - d * n.y, g.z - d * n.z});
            EXPECT_GT(ahead, behind) << "triangle " << i / 3 << " faces away from the set corners";
        }
        // Inside the cube every segment joins two triangles running opposite
        // ways; a segment used once is part of the surface's rim on a face.
        for (const auto& [seg, uses] : directed) {
            EXPECT_EQ(uses, 1) << "segment " << seg.first << "-" << seg.second
                               << " repeated in one direction";
            auto back = directed.find({seg.second, seg.first});
            if (back != directed.end()) continue;
            P3 a = EdgeMid(seg.first), b = EdgeMid(seg.second);
            bool onFace = (a.x == b.x && (a.x == 0 || a.x == 1)) ||
                          (a.y == b.y && (a.y == 0 || a.y == 1)) ||
                          (a.z == b.z && (a.z == 0 || a.z == 1));
            EXPECT_TRUE(onFace) << "open segment " << seg.first << "-" << seg.second
                                << " crosses the cube";
        }
    }
}

TEST(MarchingTables, EdgeTableKnownEntries) {
    struct Case {
        int cube;
        uint16_t bits;
    } cases[] = {{0, 0},     {1, 0x109},   {2, 0x203},   {15, 0xf00},  {16, 0x190},
                 {8, 0x80c}, {170, 0x0ff}, {165, 0xfff}, {254, 0x109}, {255, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(kEdgeTable[c.cube], c.bits) << c.cube;
}

TEST(CornerTable, StandardCornerOrderAndSize) {
    CornerTable t = BuildCornerTable(32);
    ASSERT_EQ(t.corners.size(), 31u * 31u * 31u * 8u);
    std::vector<int> first(t.corners.begin(), t.corners.begin() + 8);
    EXPECT_EQ(first, (std::vector<int>{0, 1024, 1056, 32, 1, 1025, 1057, 33}));
    // Every cell's corners are its base point plus the eight offsets, and
    // every index stays inside the 32^3 field.
    std::set<int> bases;
    for (size_t c = 0; c < t.corners.size(); c += 8) {
        int base = t.corners[c];
        bases.insert(base);
        for (int m = 0; m < 8; ++m) {
            const int* o = kCubeCornerOffsets[m];
            ASSERT_EQ(t.corners[c + m], base + 1024 * o[0] + 32 * o[1] + o[2]);
            ASSERT_LT(t.corners[c + m], 32 * 32 * 32);
        }
    }
    EXPECT_EQ(bases.size(), 31u * 31u * 31u);
    EXPECT_EQ(BuildCornerTable(2).corners.size(), 8u);
    EXPECT_TRUE(BuildCornerTable(1).corners.empty());
}

namespace {
struct Collected {
    std::vector<std::array<float, 3>> normals, vertices;
};
void Collect(const float n[3], const float v[3], void* user) {
    auto* c = (Collected*)user;
    c->normals.push_back({n[0], n[1], n[2]});
    c->vertices.push_back({v[0], v[1], v[2]});
}
} // namespace

TEST(Polygonise, ZeroFieldGivesNoTriangles) {
    std::vector<float> field(32 * 32 * 32, 0.0f);
    CornerTable t = BuildCornerTable(32);
    Collected c;
    EXPECT_EQ(PolygoniseTo(field.data(), t, Collect, &c), 0);
    EXPECT_TRUE(c.vertices.empty());
}

TEST(Polygonise, OneBallGivesAClosedSphereFacingOutwards) {
    // Field 8 - distance from (16, 15.5, 16.25): the level 1.0 is a sphere of
    // radius 7 well inside the grid.
    std::vector<float> field(32 * 32 * 32);
    const float cx = 16, cy = 15.5f, cz = 16.25f;
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
            for (int z = 0; z < 32; ++z)
                field[1024 * x + 32 * y + z] =
                    std::max(0.0f, 8.0f - std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy) +
                                                    (z - cz) * (z - cz)));
    CornerTable t = BuildCornerTable(32);
    Collected c;
    int triangles = PolygoniseTo(field.data(), t, Collect, &c);
    ASSERT_GT(triangles, 500);
    ASSERT_EQ(c.vertices.size(), (size_t)triangles * 3);

    std::map<std::tuple<long, long, long, long, long, long>, int> edges;
    auto key = [](const std::array<float, 3>& v) {
        return std::make_tuple(std::lround(v[0] * 1e4), std::lround(v[1] * 1e4),
                               std::lround(v[2] * 1e4));
    };
    for (size_t i = 0; i < c.vertices.size(); ++i) {
        const auto& v = c.vertices[i];
        const auto& n = c.normals[i];
        float dx = v[0] - cx, dy = v[1] - cy, dz = v[2] - cz;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 7.0f, 0.08f);
        // The normal points where the field falls: away from the centre.
        EXPECT_GT(n[0] * dx + n[1] * dy + n[2] * dz, 0.0f);
    }
    for (size_t i = 0; i < c.vertices.size(); i += 3) {
        const auto &a = c.vertices[i], &b = c.vertices[i + 1], &d = c.vertices[i + 2];
        // Winding: the triangle's own normal also faces outwards.
        float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
        float wx = d[0] - a[0], wy = d[1] - a[1], wz = d[2] - a[2];
        float nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        EXPECT_GE(nx * (a[0] - cx) + ny * (a[1] - cy) + nz * (a[2] - cz), -1e-4f);
        const std::array<float, 3>* tri[3] = {&a, &b, &d};
        for (int k = 0; k < 3; ++k) {
            auto p = key(*tri[k]), q = key(*tri[(k + 1) % 3]);
            if (p == q) continue; // a vertex on a grid point makes a degenerate edge
            auto lo = std::min(p, q), hi = std::max(p, q);
            edges[std::tuple_cat(lo, hi)]++;
        }
    }
    // Closed: every edge between two distinct vertices is shared by two triangles.
    int open = 0;
    for (const auto& [e, uses] : edges)
        if (uses != 2) ++open;
    EXPECT_EQ(open, 0);
}

TEST(Polygonise, SurfaceAtTheBorderReadsOnlyTheField) {
    // Only grid point (0, 0, 0) lies above the level: one triangle cuts that
    // corner, and its normals come from clamped neighbours (2, 2, 2), the
    // field falling away from the corner. Reading outside the field would
    // give other numbers (and trips the address sanitizer).
    std::vector<float> field(32 * 32 * 32, 0.0f);
    field[0] = 2.0f;
    CornerTable t = BuildCornerTable(32);
    Collected c;
    ASSERT_EQ(PolygoniseTo(field.data(), t, Collect, &c), 1);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c.normals[i], (std::array<float, 3>{2, 2, 2}));
        float sum = c.vertices[i][0] + c.vertices[i][1] + c.vertices[i][2];
        EXPECT_FLOAT_EQ(sum, 0.5f); // half-way along one of the three edges
    }
}
