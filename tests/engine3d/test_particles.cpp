// The particle pass on the test X server: the pool's life cycle step by
// step, emission into a full pool, the velocity spread, the colour and size
// attributes, the view along the y axis, and the squares in the frame.
//
#include <chrono>
#include <cstdlib>

#include "engine3d/particles.h"
#include "engine3d_test_util.h"

using namespace e3dtest;

namespace {

class Particles : public ::testing::Test {
  protected:
    _3DV_SCENE scene{};
    void SetUp() override {
        StartGL();
        ResetSceneRenderState();
        NewScene(&scene, 1, 1);
        SetMesh(&scene.objects[0], Quad());
        _3DV_PARTICLEDATA& d = scene.objects[0].particle;
        d.particleenabled = 1;
        d.newparticle = 10;
        d.power = 1;
        d.deltapower = 0.25f;
        d.color = {1, 1, 1};
        d.size = 1;
        // Looking along -x: the sprite axes are defined.
        g_3dv.eye = {10, 0, 0};
        g_3dv.lookat = {0, 0, 0};
    }
    void TearDown() override { FreeScene(&scene); }
    int Live() const {
        int n = 0;
        for (int i = 0; i < scene.particlecount; ++i)
            n += !scene.particles[i].free;
        return n;
    }
};

TEST_F(Particles, PoolStartsFreeAndIsLabelled) {
    CreateParticles(&scene, 5000);
    ASSERT_NE(scene.particles, nullptr);
    EXPECT_EQ(scene.particlecount, 5000);
    EXPECT_EQ(Live(), 0);
    FreeParticles(&scene);
    EXPECT_EQ(scene.particles, nullptr);
    EXPECT_EQ(scene.particlecount, 0);
}

// Ten particles of power 1 losing 0.25 a step are each drawn four times;
// from the fourth step on every call draws 40 and leaves 30 alive.
TEST_F(Particles, SteadyStateOfAPoolOf5000) {
    CreateParticles(&scene, 5000);
    const struct {
        int drawn, live;
    } steps[] = {{10, 10}, {20, 20}, {30, 30}, {40, 30}, {40, 30}, {40, 30}};
    for (const auto& step : steps) {
        const int32_t before = particlesdrawn;
        RenderParticles(&scene, 0);
        EXPECT_EQ(particlesdrawn - before, step.drawn);
        EXPECT_EQ(Live(), step.live);
    }
    // The slots of the first ten are reused: nothing beyond slot 39 ever lived.
    for (int i = 40; i < 5000; ++i)
        ASSERT_TRUE(scene.particles[i].free) << i;
}

TEST_F(Particles, FullPoolOverwritesOnlyTheLastSlot) {
    CreateParticles(&scene, 4);
    scene.objects[0].particle.newparticle = 3;
    scene.objects[0].particle.deltapower = 0.01f;
    RenderParticles(&scene, 0); // slots 0..2
    for (int i = 0; i < 3; ++i)
        scene.particles[i].color = {0, 0, 1}; // marks the old ones
    RenderParticles(&scene, 0);               // slot 3, then slot 3 twice more
    EXPECT_EQ(Live(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scene.particles[i].color.b, 1) << "old particle " << i << " overwritten";
        EXPECT_FLOAT_EQ(scene.particles[i].power, 0.98f) << i;
    }
    // The last slot holds the newest particle, drawn and moved once.
    EXPECT_EQ(scene.particles[3].color.r, 1);
    EXPECT_FLOAT_EQ(scene.particles[3].power, 0.99f);
}

// An emitter asking for 2^31 - 1 particles a step, beside a second one:
// the step fills the pool once, the last slot holds the second emitter's
// newest particle, and the step ends in the time of a few pool sweeps.
TEST_F(Particles, HugeEmitterFillsThePoolOnceAndEndsTheStep) {
    _3DV_SCENE two{};
    NewScene(&two, 1, 2);
    two.objects[0].particle = scene.objects[0].particle;
    two.objects[0].particle.newparticle = 2147483647;
    two.objects[1].particle = scene.objects[0].particle;
    two.objects[1].particle.newparticle = 2147483647;
    two.objects[1].pivot = {0, 7, 0};
    CreateParticles(&two, 5000);
    const auto start = std::chrono::steady_clock::now();
    const int32_t before = particlesdrawn;
    for (int step = 0; step < 3; ++step)
        RenderParticles(&two, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(particlesdrawn - before, 3 * 5000);
    for (int i = 0; i < 4999; ++i)
        ASSERT_EQ(two.particles[i].owner, 0) << i;
    EXPECT_EQ(two.particles[4999].owner, 1);
    EXPECT_FLOAT_EQ(two.particles[4999].position.y, 7);
    FreeScene(&two);
}

TEST_F(Particles, ZeroSpreadMovesByTheBaseVectorAndEmitsOnTheTrack) {
    CreateParticles(&scene, 50);
    _3DV_OBJECT& o = scene.objects[0];
    o.pivot = {1, 2, 3};
    SetKeys(&o.positionkeys, &o.positionkeycount, {{0, 0, 0, 0}, {10, 10, 0, 0}});
    o.particle.newparticle = 1;
    o.particle.deltavector = {0.5f, -0.25f, 2};
    RenderParticles(&scene, 5); // born at pivot + (5, 0, 0), moved once
    const _3DV_PARTICLE& p = scene.particles[0];
    EXPECT_FLOAT_EQ(p.position.x, 6.5f);
    EXPECT_FLOAT_EQ(p.position.y, 1.75f);
    EXPECT_FLOAT_EQ(p.position.z, 5);
    EXPECT_FLOAT_EQ(p.velocity.x, 0.5f);
    EXPECT_FLOAT_EQ(p.velocity.y, -0.25f);
    EXPECT_FLOAT_EQ(p.velocity.z, 2);
}

TEST_F(Particles, SpreadStaysInItsBandAndUsesIt) {
    CreateParticles(&scene, 5000);
    scene.objects[0].particle.newparticle = 1000;
    scene.objects[0].particle.deltavector = {1, 0, 0};
    scene.objects[0].particle.deltavectorspread = {0.2f, 0, 0};
    std::srand(1);
    RenderParticles(&scene, 0);
    float lo = 10, hi = -10;
    for (int i = 0; i < 1000; ++i) {
        lo = std::min(lo, scene.particles[i].velocity.x);
        hi = std::max(hi, scene.particles[i].velocity.x);
        ASSERT_EQ(scene.particles[i].velocity.y, 0);
    }
    // 1 + (R - 1000) / 10000 with 0 <= R < 2000.
    EXPECT_GE(lo, 0.9f - 1e-6f);
    EXPECT_LT(hi, 1.1f);
    EXPECT_LT(lo, 0.92f);
    EXPECT_GT(hi, 1.08f);
}

TEST_F(Particles, LookAfterTheAttributeBits) {
    const struct {
        int attrib;
        float power; // of the particle; the emitter's is 2
        float colour, half;
    } cases[] = {
        {0, 0.5f, 1, 4},     {1, 0.5f, 0.25f, 4}, {2, 0.5f, 1, 1},
        {3, 0.5f, 0.25f, 1}, {4, 0.5f, 0.75f, 4}, {8, 0.5f, 1, 3},
        {5, 0.5f, 0.75f, 4}, {10, 0.5f, 1, 3},    {15, 1.5f, 0.25f, 1},
    };
    for (const auto& c : cases) {
        _3DV_PARTICLE p{};
        p.colorattrib = (uint8_t)c.attrib;
        p.power = c.power;
        p.color = {1, 0.5f, 0};
        _3DV_RGB colour;
        float half;
        ParticleLook(p, 4, 2, &colour, &half);
        EXPECT_FLOAT_EQ(colour.r, c.colour) << "attrib " << c.attrib;
        EXPECT_FLOAT_EQ(colour.g, 0.5f * c.colour) << "attrib " << c.attrib;
        EXPECT_FLOAT_EQ(colour.b, 0) << "attrib " << c.attrib;
        EXPECT_FLOAT_EQ(half, c.half) << "attrib " << c.attrib;
    }
}

TEST_F(Particles, ViewAlongTheYAxisDoesNothing) {
    CreateParticles(&scene, 100);
    RenderParticles(&scene, 0);
    const _3DV_VECTOR before = scene.particles[0].position;
    const float power = scene.particles[0].power;
    const struct {
        _3DV_VECTOR eye, lookat;
    } views[] = {{{0, 5, 0}, {0, -5, 0}}, {{2, -10, 3}, {2, 10, 3}}};
    for (const auto& v : views) {
        g_3dv.eye = v.eye;
        g_3dv.lookat = v.lookat;
        const int32_t drawn = particlesdrawn;
        RenderParticles(&scene, 0);
        EXPECT_EQ(particlesdrawn, drawn);
        EXPECT_EQ(Live(), 10);
        EXPECT_EQ(scene.particles[0].position.x, before.x);
        EXPECT_EQ(scene.particles[0].power, power);
    }
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
}

// Squares land where the camera sees their particles, added onto the frame.
TEST_F(Particles, SquaresAreDrawnAdditivelyFacingTheCamera) {
    CreateParticles(&scene, 10);
    _3DV_OBJECT& o = scene.objects[0];
    o.visible = 0; // only the particles show
    o.particle.newparticle = 1;
    o.particle.color = {0.25f, 0.5f, 0};
    o.particle.size = 2;
    o.pivot = {0, 5, 0};
    scene.camerafov = 3.14159265f / 2;
    scene.camerafar = 100;
    // From +x the plane x = 0 shows y to the right and z upwards, 6 pixels
    // a unit: the particle sits 30 pixels right of the centre.
    SetCamera(&scene, {10, 0, 0}, {0, 0, 0});
    glClearColor(0, 0, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    RenderScene(&scene, 0);
    RenderParticles(&scene, 0);
    const RGB sky{0, 0, 128};
    const RGB lit = Pixel(kWidth / 2 + 30, kHeight / 2);
    EXPECT_NEAR(lit.r, 64, 2);
    EXPECT_NEAR(lit.g, 128, 2);
    EXPECT_NEAR(lit.b, 128, 2);
    // The strip is a diamond of half-diagonal 12 pixels.
    EXPECT_NE(Pixel(kWidth / 2 + 30, kHeight / 2 + 9), sky);
    EXPECT_EQ(Pixel(kWidth / 2 + 30, kHeight / 2 + 15), sky);
    EXPECT_EQ(Pixel(kWidth / 2 + 44, kHeight / 2), sky);
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), sky);
}

} // namespace
