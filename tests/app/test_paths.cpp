// Paths: end points held, interior points hit exactly, tangents from the
// neighbours, and the curve between them.
#include <gtest/gtest.h>

#include "app/paths.h"

namespace {
Path ThreePoints() {
    Path p{};
    p.n = 3;
    p.points[0] = {10, 20, 30};
    p.points[1] = {-40, 50, 6};
    p.points[2] = {700, -8, 9};
    PathTangents(&p);
    return p;
}

void ExpectVec(Vec3 got, Vec3 want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}
} // namespace

TEST(Paths, PointsAtTheKnotsAndBeyondTheEnds) {
    Path p = ThreePoints();
    struct Case {
        float s;
        int point;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {-5, 0}, {7, 2}, {2.0001f, 2}, {-0.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        Vec3 got = PathPoint(&p, c.s);
        // The knots must come back exactly, not merely close.
        EXPECT_EQ(got.x, p.points[c.point].x);
        EXPECT_EQ(got.y, p.points[c.point].y);
        EXPECT_EQ(got.z, p.points[c.point].z);
    }
}

TEST(Paths, TangentsAreNeighbourDifferencesOverSix) {
    Path p = ThreePoints();
    ExpectVec(p.tangents[0], {-50 / 6.0f, 30 / 6.0f, -24 / 6.0f});
    ExpectVec(p.tangents[1], {690 / 6.0f, -28 / 6.0f, -21 / 6.0f});
    ExpectVec(p.tangents[2], {740 / 6.0f, -58 / 6.0f, 3 / 6.0f});
}

TEST(Paths, EvenlySpacedLineIsTraversedLinearly) {
    // On evenly spaced collinear points the Bezier control points sit at
    // thirds of each segment, so the curve runs at constant speed.
    Path p{};
    p.n = 4;
    for (int i = 0; i < 4; ++i)
        p.points[i] = {3.0f * i, -6.0f * i, 0};
    PathTangents(&p);
    // Inner tangents are (P[i+1] - P[i-1]) / 6 = one third of a segment; the
    // end tangents are a sixth, so only the inner segment is exactly linear.
    for (float s : {1.0f, 1.25f, 1.5f, 1.75f, 2.0f}) {
        SCOPED_TRACE(s);
        ExpectVec(PathPoint(&p, s), {3.0f * s, -6.0f * s, 0});
    }
}

TEST(Paths, MidSegmentValueOfTheBezierForm) {
    Path p = ThreePoints();
    // At t = 0.5: (P0 + 3 (P0 + M0) + 3 (P1 - M1) + P1) / 8.
    Vec3 got = PathPoint(&p, 0.5f);
    const Vec3 &P0 = p.points[0], &P1 = p.points[1], &M0 = p.tangents[0], &M1 = p.tangents[1];
    ExpectVec(got, {(P0.x + 3 * (P0.x + M0.x) + 3 * (P1.x - M1.x) + P1.x) / 8,
                    (P0.y + 3 * (P0.y + M0.y) + 3 * (P1.y - M1.y) + P1.y) / 8,
                    (P0.z + 3 * (P0.z + M0.z) + 3 * (P1.z - M1.z) + P1.z) / 8});
    // And with the numbers: x = (10 + 3 (10 - 8.3333) + 3 (-40 - 115) - 40) / 8.
    EXPECT_NEAR(got.x, (10 + 3 * (10 - 50 / 6.0) + 3 * (-40 - 115) - 40) / 8, 1e-3);
}

TEST(Paths, NanParameterHoldsTheStart) {
    Path p = ThreePoints();
    Vec3 got = PathPoint(&p, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(got.x, p.points[0].x);
}
