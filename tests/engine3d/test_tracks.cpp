// Key tracks: linear tracks for objects and lights, eased Bezier tracks for
// the camera, both clamped to their end keys.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine3d/scene.h"

namespace {

struct TrackCase {
    const char* what;
    std::vector<_3DV_KEYVECTOR> keys;
    float t;
    _3DV_VECTOR linear, camera;
};

// Keys (0: 0,0,0), (10: 10,20,-10), (30: 30,20,-10). Camera ease:
// E0 = (10,20,-10)/6, E1 = (30,20,-10)/6, E2 = (20,0,0)/6.
const std::vector<_3DV_KEYVECTOR> kThree = {{0, 0, 0, 0}, {10, 10, 20, -10}, {30, 30, 20, -10}};

const TrackCase kCases[] = {
    {"exactly at an inner key", kThree, 10, {10, 20, -10}, {10, 20, -10}},
    {"exactly at the first key", kThree, 0, {0, 0, 0}, {0, 0, 0}},
    {"before the first key", kThree, -5, {0, 0, 0}, {0, 0, 0}},
    {"exactly at the last key", kThree, 30, {30, 20, -10}, {30, 20, -10}},
    {"after the last key", kThree, 99, {30, 20, -10}, {30, 20, -10}},
    // u = 0.5 on segment 1: (P1 + P2) / 2 + 3/8 (E1 - E2).
    {"inside a segment", kThree, 20, {20, 20, -10}, {20.625f, 21.25f, -10.625f}},
    {"two keys, t = 30", {{0, 0, 0, 0}, {60, 6, 0, 0}}, 30, {3, 0, 0}, {3, 0, 0}},
    // u = 0.25 over the control points 0, 1, 5, 6: the camera starts slowly.
    {"two keys, t = 15", {{0, 0, 0, 0}, {60, 6, 0, 0}}, 15, {1.5f, 0, 0}, {1.21875f, 0, 0}},
    {"one key", {{5, 1, 2, 3}}, 100, {1, 2, 3}, {1, 2, 3}},
    {"one key, before it", {{5, 1, 2, 3}}, 0, {1, 2, 3}, {1, 2, 3}},
};

TEST(Tracks, LinearAndCamera) {
    for (const TrackCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const int n = (int)c.keys.size();
        const _3DV_VECTOR l = SceneLinearTrack(c.keys.data(), n, c.t);
        EXPECT_NEAR(l.x, c.linear.x, 1e-5);
        EXPECT_NEAR(l.y, c.linear.y, 1e-5);
        EXPECT_NEAR(l.z, c.linear.z, 1e-5);
        std::vector<_3DV_VECTOR> ease(n);
        SceneCameraEase(c.keys.data(), n, ease.data());
        const _3DV_VECTOR e = SceneCameraTrack(c.keys.data(), ease.data(), n, c.t);
        EXPECT_NEAR(e.x, c.camera.x, 1e-4);
        EXPECT_NEAR(e.y, c.camera.y, 1e-4);
        EXPECT_NEAR(e.z, c.camera.z, 1e-4);
    }
}

TEST(Tracks, CameraEaseIsOneSixthOfTheChord) {
    std::vector<_3DV_VECTOR> ease(3);
    SceneCameraEase(kThree.data(), 3, ease.data());
    const _3DV_VECTOR expected[3] = {
        {10.0f / 6, 20.0f / 6, -10.0f / 6}, {30.0f / 6, 20.0f / 6, -10.0f / 6}, {20.0f / 6, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(ease[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(ease[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(ease[i].z, expected[i].z) << i;
    }
    // Two keys at 0 and 60, (0,0,0) and (6,0,0): both offsets are (1,0,0).
    const _3DV_KEYVECTOR two[] = {{0, 0, 0, 0}, {60, 6, 0, 0}};
    SceneCameraEase(two, 2, ease.data());
    EXPECT_FLOAT_EQ(ease[0].x, 1);
    EXPECT_FLOAT_EQ(ease[1].x, 1);
}

// Keys whose frames do not increase form no segment; the value is that of
// the last key at or before the time, never a division by zero.
TEST(Tracks, RepeatedFramesStayFinite) {
    const _3DV_KEYVECTOR keys[] = {{0, 0, 0, 0}, {10, 1, 1, 1}, {10, 5, 5, 5}, {20, 9, 9, 9}};
    const _3DV_VECTOR v = SceneLinearTrack(keys, 4, 15);
    EXPECT_FLOAT_EQ(v.x, 7);
    std::vector<_3DV_VECTOR> ease(4);
    SceneCameraEase(keys, 4, ease.data());
    for (float t : {5.0f, 10.0f, 15.0f}) {
        const _3DV_VECTOR e = SceneCameraTrack(keys, ease.data(), 4, t);
        EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z)) << t;
    }
    EXPECT_FLOAT_EQ(SceneLinearTrack(keys, 0, 3).x, 0);
}

// Keys as far apart as a frame number allows: the distance between their
// frames does not fit in 32 bits, and the value still lies on the segment.
TEST(Tracks, KeysAcrossTheWholeFrameRange) {
    const _3DV_KEYVECTOR keys[] = {{-10, 0, 0, 0}, {2147483647, 1000, -1000, 0}};
    std::vector<_3DV_VECTOR> ease(2);
    SceneCameraEase(keys, 2, ease.data());
    for (float t : {0.0f, 1.0e9f, 2.0e9f}) {
        SCOPED_TRACE(t);
        const double s = ((double)t + 10.0) / (2147483647.0 + 10.0);
        const _3DV_VECTOR l = SceneLinearTrack(keys, 2, t);
        EXPECT_NEAR(l.x, 1000 * s, 0.01);
        EXPECT_NEAR(l.y, -1000 * s, 0.01);
        // The eased camera runs from the first key to the last through
        // control points inside that span, so it stays inside it too.
        const _3DV_VECTOR c = SceneCameraTrack(keys, ease.data(), 2, t);
        EXPECT_GE(c.x, 0);
        EXPECT_LE(c.x, 1000);
        EXPECT_LE(c.y, 0);
        EXPECT_GE(c.y, -1000);
    }
}

} // namespace
