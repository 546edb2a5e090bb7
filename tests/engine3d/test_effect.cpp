// The effect-project player: the key envelope and its easings, the random
// value, project files read from their byte layout (bad and cut-short ones
// refused with their messages), the scene cache, and what the operators do
// to the scenes and the frame on the test X server.
#include <sys/stat.h>

#include <array>
#include <set>

#include "engine3d/effect.h"
#include "engine3d_test_util.h"

using namespace e3dtest;

namespace {

// ---- Key envelope ----------------------------------------------------------------

TEST(EffectKeys, EnvelopeAtStartMiddleEndAndOutside) {
    const float kInactive = -1e9f;
    const struct {
        int easing;
        float t, value;
    } cases[] = {
        {0, 0, 0},
        {0, 25, 500},
        {0, 50, 1000},
        {0, 75, 500},
        {0, 100, 0},
        {0, 100.5f, 0},
        {0, -1, kInactive},
        {0, 101, kInactive},
        {0, -0.5f, 0},
        // Easing 1 slows down around the middle key, 2 speeds up there.
        {1, 25, 707},
        {1, 10, 309},
        {1, 50, 1000},
        {1, 75, 707},
        {1, 90, 309},
        {1, 100, 0},
        {2, 25, 293},
        {2, 10, 49},
        {2, 50, 1000},
        {2, 75, 293},
        {2, 90, 49},
        {2, 100, 0},
        // Unknown easing codes give 0 except at the middle key itself.
        {3, 25, 0},
        {3, 50, 1000},
        {3, 75, 0},
    };
    for (const auto& c : cases) {
        const ZEX_Key key = {0, 100, (uint8_t)c.easing, 0, 1000, 0};
        int32_t v = 12345;
        const bool active = EffectKeyValue(key, c.t, &v);
        if (c.value == kInactive) {
            EXPECT_FALSE(active) << "easing " << c.easing << " t " << c.t;
            continue;
        }
        ASSERT_TRUE(active) << "easing " << c.easing << " t " << c.t;
        EXPECT_NEAR(v, c.value, 1) << "easing " << c.easing << " t " << c.t;
    }
}

TEST(EffectKeys, UnevenHalvesAndFlatKeys) {
    const struct {
        ZEX_Key key;
        float t;
        int value;
    } cases[] = {
        {{10, 20, 0, 100, 200, 400}, 12.5f, 150}, // first half 10..15
        {{10, 20, 0, 100, 200, 400}, 17.5f, 300}, // second half 15..20
        {{7, 7, 0, 1, 2, 3}, 7, 2},               // one-frame window: the middle key
        {{7, 7, 1, 1, 2, 3}, 7.5f, 3},            // after its end within the frame
    };
    for (const auto& c : cases) {
        int32_t v = 0;
        ASSERT_TRUE(EffectKeyValue(c.key, c.t, &v)) << c.t;
        EXPECT_EQ(v, c.value) << c.t;
    }
}

TEST(EffectKeys, RandomValueCoversZeroTo999) {
    const ZEX_Key key = {0, 100, 0, EFFECT_RANDOM_VALUE, 5000, 5000};
    int lo = 1000, hi = -1;
    std::set<int> seen;
    for (int i = 0; i < 4000; ++i) {
        int32_t v = -1;
        ASSERT_TRUE(EffectKeyValue(key, (float)(i % 101), &v));
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 999);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        seen.insert(v);
    }
    EXPECT_LT(lo, 20);
    EXPECT_GT(hi, 980);
    EXPECT_GT(seen.size(), 900u);
    int32_t v;
    EXPECT_FALSE(EffectKeyValue(key, 101, &v));
}

class Effect : public testcommon::ScratchDirTest {
  protected:
    Effect() : testcommon::ScratchDirTest("varlings-effect") {}
    ZEX_Project project{};
    void SetUp() override {
        testcommon::ScratchDirTest::SetUp();
        StartGL();
        ResetSceneRenderState();
        SetEffectPaths("data", "textures");
        InitEffectPlayer(kWidth, kHeight);
        mkdir("data", 0755);
        mkdir("textures", 0755);
        LastReport() = {};
    }
    void TearDown() override {
        FreeEffectProject(&project);
        FreeEffectScenes();
        testcommon::ScratchDirTest::TearDown();
    }
    int Load(const std::string& bytes) {
        testcommon::WriteFile(path("p.zex"), bytes);
        return LoadEffectProject(&project, "p.zex");
    }
};

TEST_F(Effect, ReadsOperatorsAndKeys) {
    ASSERT_EQ(
        Load(ProjectFile({}, {},
                         {{1000, 0, {1, 2, 3, 1}, {{0, 10, 1, 5, 6, 7}, {20, 30, 2, 8, 9, 10}}},
                          {77, 5, {}, {{1, 2, 0, 3, 4, 5}}}})),
        0)
        << LastReport().text;
    EXPECT_EQ(SceneString(project.name), "project");
    EXPECT_EQ(project.kept[3], 4);
    ASSERT_EQ(project.operatorcount, 2);
    const ZEX_Operator& a = project.operators[0];
    EXPECT_EQ(a.type, 1000);
    EXPECT_EQ(a.params[0], 1);
    EXPECT_EQ(a.params[3], 1);
    ASSERT_EQ(a.keycount, 2);
    EXPECT_EQ(a.keys[1].start, 20);
    EXPECT_EQ(a.keys[1].easing, 2);
    EXPECT_EQ(a.keys[1].value2, 10);
    // An unknown type with any target loads and plays as nothing.
    EXPECT_EQ(project.operators[1].type, 77);
    EXPECT_EQ(project.operators[1].keys[0].value1, 4);
    PlayEffectProject(&project, 1.5f);
}

TEST_F(Effect, RefusesProjectsThatDoNotFit) {
    testcommon::WriteFile(path("data/one.3dv"), OneObjectFile(Quad()));
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"scene count", ProjectFile({}, {}, {}, 102), "scene count 102 is outside 0..101"},
        {"negative scene count", ProjectFile({}, {}, {}, -5), "scene count -5"},
        {"operator count", ProjectFile({}, {}, {}, kAsListed, 200000000),
         "operator count 200000000"},
        {"key count", ProjectFile({}, {}, {{1000, 0, {}, {}, 102}}), "key count 102"},
        {"negative key count", ProjectFile({}, {}, {{1000, 0, {}, {}, -1}}), "key count -1"},
        {"scene target", ProjectFile({"one.3dv"}, {}, {{1001, 1, {}, {{0, 1, 0, 0, 0, 0}}}}),
         "target 1 is outside the 1 scenes"},
        {"negative target", ProjectFile({"one.3dv"}, {}, {{7, -1, {}, {}}}),
         "target -1 is outside"},
        {"interface target", ProjectFile({}, {}, {{1002, 0, {}, {}}}),
         "target 0 is outside the 0 layer files"},
        {"buffer number", ProjectFile({}, {}, {{1005, 0, {0, 0, 0, 4}, {}}}), "buffer 4"},
        {"copy buffer", ProjectFile({}, {}, {{3000, 0, {0, 0, 0, 0, 0, 0, 0, 0, 9}, {}}}),
         "buffer 9"},
        {"pass buffer", ProjectFile({}, {}, {{2003, 0, {5}, {}}}), "buffer 5"},
        {"scene 0 missing", ProjectFile({}, {}, {{4006, 0, {}, {}}}), "has no scene"},
        {"missing scene file", ProjectFile({"C:\\x\\none.3dv"}, {}, {}), "scene none.3dv"},
        {"missing layer file", ProjectFile({}, {"none.ife"}, {}), "layer file none.ife"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Load(c.bytes), -1) << c.what;
        EXPECT_EQ(LastReport().code, 6) << c.what;
        EXPECT_NE(LastReport().text.find(c.message), std::string::npos)
            << c.what << ": " << LastReport().text;
        EXPECT_NE(LastReport().text.find("p.zex"), std::string::npos) << c.what;
        EXPECT_EQ(project.operators, nullptr) << c.what;
        EXPECT_EQ(project.operatorcount, 0) << c.what;
    }
    EXPECT_EQ(LoadEffectProject(&project, "absent.zex"), -1);
    EXPECT_EQ(LastReport().code, 1);
    // The report reads once, as "File not found: effect project absent.zex."
    char message[256];
    EXPECT_STREQ(errMessage(LastReport().code, LastReport().text.c_str(), message, sizeof message),
                 "File not found: effect project absent.zex.");
}

TEST_F(Effect, CutShortAtEveryLength) {
    const std::string whole = ProjectFile({}, {},
                                          {{1000, 0, {}, {{0, 1, 0, 1, 2, 3}, {4, 5, 0, 1, 2, 3}}},
                                           {7000, 0, {}, {{1, 1, 1, 1, 1, 1}}}});
    for (size_t n = 0; n < whole.size(); ++n) {
        ASSERT_EQ(Load(whole.substr(0, n)), -1) << n;
        ASSERT_NE(LastReport().text.find("cut short at byte " + std::to_string(n)),
                  std::string::npos)
            << LastReport().text;
    }
    EXPECT_EQ(Load(whole), 0) << LastReport().text;
}

TEST_F(Effect, SceneCacheSharesASceneLoadedTwice) {
    testcommon::WriteFile(path("data/one.3dv"), OneObjectFile(Quad()));
    const size_t mark = LogMark();
    ASSERT_EQ(Load(ProjectFile({"C:\\a\\one.3dv", "..\\b\\one.3dv"}, {}, {})), 0)
        << LastReport().text;
    ASSERT_EQ(project.scenecount, 2);
    EXPECT_EQ(project.scenes[0].objects, project.scenes[1].objects);
    EXPECT_EQ(project.scenes[0].particlecount, 5000);
    std::string log = LogSince(mark);
    size_t lines = 0;
    for (size_t at = log.find("[CACHE] cached load one.3dv"); at != std::string::npos;
         at = log.find("[CACHE] cached load", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
    // A second project finds it in the cache as well.
    _3DV_OBJECT* objects = project.scenes[0].objects;
    FreeEffectProject(&project);
    ASSERT_EQ(Load(ProjectFile({"one.3dv"}, {}, {})), 0);
    EXPECT_EQ(project.scenes[0].objects, objects);
}

// ---- Operators ---------------------------------------------------------------------

TEST_F(Effect, OperatorsChangeSettings) {
    // The scene of OneObjectFile: one quad object, camera at (0, -10, 0).
    testcommon::WriteFile(path("data/one.3dv"), OneObjectFile(Quad()));
    ASSERT_EQ(Load(ProjectFile({"one.3dv"}, {},
                               {{7, 0, {}, {{0, 10, 0, 30, 60, 90}}},
                                {6, 0, {0, 0, 2, 0}, {{0, 10, 0, 0, 100, 200}}},
                                {6, 0, {0, 0, 0, 1}, {{20, 30, 0, 45, 45, 45}}},
                                {6, 0, {5, 0, 1, 0}, {{20, 30, 0, 7, 7, 7}}},
                                {1, 0, {10, 0, 20, 0, 0, 2, 0, 1}, {{40, 40, 0, 500, 500, 500}}}})),
              0)
        << LastReport().text;
    _3DV_SCENE& s = project.scenes[0];
    PlayEffectProject(&project, 5);
    EXPECT_NEAR(s.camerafov, 60 * 3.14159265f / 180, 1e-5f);
    EXPECT_EQ(s.objects[0].rotation.z, 100);
    PlayEffectProject(&project, 25);
    EXPECT_EQ(s.objects[0].rotation.x, 45);                  // every object when p11 = 1
    EXPECT_EQ(s.objects[0].rotation.y, 0);                   // object 5 does not exist
    EXPECT_NEAR(s.camerafov, 60 * 3.14159265f / 180, 1e-5f); // outside its window
    PlayEffectProject(&project, 40);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    // x 10, y 20, width 0.5 x 512 x 160 / 1024, height 0.5 x 256 x 120 / 768.
    EXPECT_EQ(vp[0], 10);
    EXPECT_EQ(vp[1], 20);
    EXPECT_EQ(vp[2], 40);
    EXPECT_EQ(vp[3], 20);
    glViewport(0, 0, kWidth, kHeight);
}

TEST_F(Effect, OperatorsDrawIntoTheFrame) {
    testcommon::WriteFile(path("data/one.3dv"), OneObjectFile(Quad()));
    // Clear to (200, 100, 50) at full strength, copy the frame into buffer
    // 2, clear to black, then draw buffer 2 at half strength.
    ASSERT_EQ(
        Load(ProjectFile({}, {},
                         {{1000, 0, {200, 100, 50, 1, 1}, {{0, 0, 0, 1000, 1000, 1000}}},
                          {3000, 0, {0, 0, 0, 0, 0, 4, 0, 3, 2}, {{0, 0, 0, 1000, 1000, 1000}}},
                          {1000, 0, {0, 0, 0, 1, 1}, {{0, 0, 0, 1000, 1000, 1000}}},
                          {1005, 0, {255, 255, 255, 2, 0}, {{0, 0, 0, 500, 500, 500}}}})),
        0)
        << LastReport().text;
    PlayEffectProject(&project, 0);
    const RGB p = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(p.r, 100, 2);
    EXPECT_NEAR(p.g, 50, 2);
    EXPECT_NEAR(p.b, 25, 2);
}

// ---- Full-screen passes ------------------------------------------------------------

// Fills buffer texture `buffer` with the frame: grey `left` on the left half
// and grey `right` on the right half.
void FillBuffer(int buffer, int left, int right) {
    glEnable(GL_SCISSOR_TEST);
    for (int half = 0; half < 2; ++half) {
        const float g = (half ? right : left) / 255.0f;
        glScissor(half * kWidth / 2, 0, kWidth / 2, kHeight);
        glClearColor(g, g, g, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glBindTexture(GL_TEXTURE_2D, effectbuffers[buffer]);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, kWidth, kHeight, 0);
    // Something else in the frame, which every pass must replace.
    glClearColor(0.2f, 0.9f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

TEST_F(Effect, NoiseAddsGreyGrainScaledByTheValue) {
    for (int v : {1000, 400}) {
        SCOPED_TRACE(v);
        FreeEffectProject(&project);
        ASSERT_EQ(Load(ProjectFile({}, {},
                                   {{1000, 0, {60, 0, 0, 1, 1}, {{0, 0, 0, 1000, 1000, 1000}}},
                                    {1004, 0, {}, {{0, 0, 0, v, v, v}}}})),
                  0)
            << LastReport().text;
        PlayEffectProject(&project, 0);
        const std::vector<RGB> frame = WholeFrame();
        std::set<int> levels;
        double sum = 0;
        int top = 0;
        for (const RGB& p : frame) {
            // Added on top of the red clear, the same amount in every channel.
            ASSERT_GE(p.r, 59);
            ASSERT_EQ(p.g, p.b);
            levels.insert(p.g);
            sum += p.g;
            top = std::max(top, p.g);
        }
        const double mean = sum / (double)frame.size(), f = v / 1000.0;
        EXPECT_NEAR(mean, 127.5 * f, 25 * f);
        EXPECT_LE(top, (int)(255 * f) + 2);
        EXPECT_GT(levels.size(), 30u);
    }
}

TEST_F(Effect, ShaderPassesBlurAndGlowTheBuffer) {
    const int kEdge = kWidth / 2;
    const struct {
        const char* what;
        Op op;
        int left, right; // buffer halves
        int buffer;
        RGB inside, atEdge; // inside the left half, just left of the edge
        int edgeMin, edgeMax;
    } cases[] = {
        // A blur of size 0 gives back the buffer, edge and all.
        {"blur 0", {2001, 0, {1}, {{0, 0, 0, 0, 0, 0}}}, 255, 0, 1, {255, 255, 255}, {}, 255, 255},
        // A wider blur mixes the two halves near the edge only.
        {"blur",
         {2001, 0, {1}, {{0, 0, 0, 1000, 1000, 1000}}},
         255,
         0,
         1,
         {255, 255, 255},
         {},
         40,
         230},
        // The glow adds the parts above half brightness, scaled by the size.
        {"glow",
         {2002, 0, {3}, {{0, 0, 0, 1000, 1000, 1000}}},
         160,
         96,
         3,
         {225, 225, 225},
         {},
         0,
         255},
        {"glow 0", {2002, 0, {3}, {{0, 0, 0, 0, 0, 0}}}, 160, 96, 3, {160, 160, 160}, {}, 0, 255},
        // Blur then glow: a flat buffer blurs to itself, then glows.
        {"two passes",
         {2003, 0, {2}, {{0, 0, 0, 1000, 1000, 1000}}},
         160,
         160,
         2,
         {225, 225, 225},
         {},
         0,
         255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreeEffectProject(&project);
        ASSERT_EQ(Load(ProjectFile({}, {}, {c.op})), 0) << LastReport().text;
        FillBuffer(c.buffer, c.left, c.right);
        PlayEffectProject(&project, 0);
        const RGB in = Pixel(kEdge / 4, kHeight / 2);
        EXPECT_NEAR(in.r, c.inside.r, 3);
        EXPECT_EQ(in.r, in.g);
        EXPECT_EQ(in.g, in.b);
        if (c.op.type != 2001) continue;
        const RGB edge = Pixel(kEdge - 1, kHeight / 2), far = Pixel(kWidth - kEdge / 4, 10);
        EXPECT_GE(edge.r, c.edgeMin);
        EXPECT_LE(edge.r, c.edgeMax);
        EXPECT_EQ(far, (RGB{0, 0, 0}));
    }
    // The right half of the glow case: below half brightness nothing is added.
    FreeEffectProject(&project);
    ASSERT_EQ(Load(ProjectFile({}, {}, {{2002, 0, {3}, {{0, 0, 0, 1000, 1000, 1000}}}})), 0);
    FillBuffer(3, 160, 96);
    PlayEffectProject(&project, 0);
    EXPECT_NEAR(Pixel(kWidth - kEdge / 4, kHeight / 2).g, 96, 3);
}

TEST_F(Effect, TwoPassesCopyTheFirstIntoBufferZero) {
    // After the blur pass the whole window goes into buffer 0; a quad of
    // buffer 0 drawn next shows the blurred, not yet glowed, picture.
    ASSERT_EQ(Load(ProjectFile({}, {},
                               {{2003, 0, {2}, {{0, 0, 0, 1000, 1000, 1000}}},
                                {1005, 0, {255, 255, 255, 0, 0}, {{0, 0, 0, 1000, 1000, 1000}}}})),
              0)
        << LastReport().text;
    FillBuffer(2, 160, 160);
    FillBuffer(0, 0, 0);
    PlayEffectProject(&project, 0);
    EXPECT_NEAR(Pixel(kWidth / 2, kHeight / 2).g, 160, 3);
}

// ---- Procedural effects -----------------------------------------------------------

// A scene whose objects draw nothing (every face has zero area), seen from
// (0, -500, 250) looking at the origin, with objects 1 to 4 placed for the
// tunnel's lightning; written to data/NAME.
void WriteViewScene(const std::string& file, int objects) {
    _3DV_SCENE s;
    NewScene(&s, 1, objects);
    s.camerafov = 60 * 3.14159265f / 180;
    s.camerafar = 10000;
    s.materials[0].constantalpha = 1;
    SetCamera(&s, {0, -500, 250}, {0, 0, 0});
    for (int i = 0; i < objects; ++i) {
        const float x = (i % 2 ? 1.0f : -1.0f) * 200, z = (float)(20 * i);
        SetMesh(&s.objects[i], {{x, 0, z, x, 0, z, x, 0, z}, {0, 1, 2}});
        s.objects[i].pivot = {x, 0, z};
        SetSceneString(&s.objects[i].name, "o" + std::to_string(i));
    }
    ASSERT_EQ(SaveScene(&s, file.c_str()), 0);
    FreeScene(&s);
}

// A layer file whose only layer shows a white 2 x 2 texture.
void WriteWhiteLayer(const std::string& dir) {
    std::string tga(18, '\0');
    tga[2] = 2;  // uncompressed true colour
    tga[12] = 2; // 2 x 2
    tga[14] = 2;
    tga[16] = 32;
    tga[17] = 8;
    tga += std::string(16, '\xff');
    testcommon::WriteFile(dir + "/textures/white2.tga", tga);
    testcommon::WriteFile(dir + "/data/ring.ife", "1\n0\nwhite2.tga\nring\n-\n1\n2\n"
                                                  "0 640 360 0 0 100 100 255 255 255 255\n");
}

struct Lit {
    int count = 0, grey = 0, bluish = 0, top = 0, low = 255;
};
Lit Measure() {
    Lit m;
    const std::vector<RGB> frame = WholeFrame();
    for (size_t i = 0; i < frame.size(); ++i) {
        const RGB& p = frame[i];
        const int v = std::max({p.r, p.g, p.b});
        if (v == 0) continue;
        ++m.count;
        m.grey += p.r == p.g && p.g == p.b;
        m.bluish += p.b > p.r + 10;
        m.top = std::max(m.top, v);
        m.low = std::min(m.low, v);
    }
    return m;
}

TEST_F(Effect, ProceduralEffectsDrawWithTheSceneCamera) {
    WriteViewScene(path("data/view.3dv"), 5);
    WriteWhiteLayer(path("."));
    const Op draw = {1001, 0, {}, {{0, 10, 0, 0, 5, 10}}};
    const Op clear = {1000, 0, {0, 0, 0, 1, 1}, {{0, 10, 0, 1000, 1000, 1000}}};
    // Nothing but the scene: an empty frame.
    ASSERT_EQ(Load(ProjectFile({"view.3dv"}, {"ring.ife"}, {clear, draw})), 0) << LastReport().text;
    PlayEffectProject(&project, 5);
    EXPECT_EQ(Measure().count, 0);

    // The scene, then one procedural operator with value v.
    auto play = [&](int32_t type, int32_t v) {
        FreeEffectProject(&project);
        EXPECT_EQ(Load(ProjectFile({"view.3dv"}, {"ring.ife"},
                                   {clear, draw, {type, 0, {}, {{0, 10, 0, v, v, v}}}})),
                  0);
        PlayEffectProject(&project, 5);
        return Measure();
    };
    {
        SCOPED_TRACE("star field: grey points of 0.5 to 1");
        const Lit m = play(4005, 1);
        EXPECT_GT(m.count, 300);
        EXPECT_EQ(m.grey, m.count);
        EXPECT_GE(m.low, 126);
    }
    {
        SCOPED_TRACE("grid: grey lines no brighter than f where two cross");
        const Lit m = play(4003, 250);
        EXPECT_GT(m.count, 200);
        EXPECT_EQ(m.grey, m.count);
        EXPECT_LE(m.top, 2 * 64 + 2);
    }
    {
        SCOPED_TRACE("tunnel: grey tube, bluish lightning, the draw fraction set");
        const Lit m = play(4004, 500);
        EXPECT_FLOAT_EQ(g_3dv.drawfraction, 0.5f);
        EXPECT_GT(m.count, 500);
        EXPECT_GT(m.grey, m.count / 2);
        EXPECT_GT(m.bluish, 0);
        g_3dv.drawfraction = -1;
    }
    {
        SCOPED_TRACE("ring: the layer's texture, dark at angle 0 and bright at 180 degrees");
        const Lit m = play(4002, 0);
        EXPECT_GT(m.count, 200);
        EXPECT_GT(m.top, 200);
        // Grey sin(i) for the quad i at 2i degrees: black at +x, full at -x,
        // 0.71 towards the camera (-y); the hole in the middle stays black.
        GLdouble model[16], proj[16];
        GLint view[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, proj);
        glGetIntegerv(GL_VIEWPORT, view);
        auto at = [&](double x, double y) {
            GLdouble wx, wy, wz;
            gluProject(x, y, -10, model, proj, view, &wx, &wy, &wz);
            return Pixel((int)wx, (int)wy);
        };
        EXPECT_NEAR(at(-75, 0).g, 255, 12);
        EXPECT_NEAR(at(0, -75).g, 180, 20);
        EXPECT_LE(at(75, 0).g, 20);
        EXPECT_EQ(at(0, 0), (RGB{0, 0, 0}));
    }
}

// A scene whose flare at the origin hides behind a red square at x = 5 and
// whose second flare at z = 4 is free, seen from (10, 0, 0) with a 90
// degree view: the origin lands on the window's centre, z = 4 on 24 pixels
// above it.
void WriteFlareScene(const std::string& file) {
    _3DV_SCENE s;
    NewScene(&s, 2, 3);
    s.camerafov = 3.14159265f / 2;
    s.camerafar = 100;
    SetCamera(&s, {10, 0, 0}, {0, 0, 0});
    s.materials[0].flaresize = 1;
    s.materials[0].ambient = {1, 0.5f, 0.25f};
    s.materials[1].ambient = {1, 0, 0};
    for (int i = 0; i < 2; ++i) {
        s.materials[i].constantalpha = 1;
        s.materials[i].utile = s.materials[i].vtile = 1;
    }
    SetMesh(&s.objects[0], Quad());
    SetMesh(&s.objects[1], {{5, -3, -1, 5, 3, -1, 5, 3, 1, 5, -3, 1}, {0, 1, 2, 2, 3, 0}});
    SetMesh(&s.objects[2], Quad());
    s.objects[1].material = 1;
    s.objects[2].pivot = {0, 0, 4};
    for (int i = 0; i < 3; ++i)
        SetSceneString(&s.objects[i].name, "object" + std::to_string(i));
    ASSERT_EQ(SaveScene(&s, file.c_str()), 0);
    FreeScene(&s);
}

// A scene operator draws over what the frame holds, whatever its p12 byte:
// the blue layer drawn before it stays around the scene. Flares follow the
// player's setting: measured against the scene's depth, the covered one
// adds nothing and the free one adds its colour.
TEST_F(Effect, SceneOperatorKeepsTheFrameAndFlaresAreThePlayersSetting) {
    WriteFlareScene(path("data/flares.3dv"));
    testcommon::WriteFile(path("data/blue.ife"), "1\n0\nwhite.tga\n\n\n1\n0\n"
                                                 "0 640 360 0 0 1280 720 0 0 255 255\n");
    const RGB blue{0, 0, 255}, red{255, 0, 0};
    const struct {
        uint8_t p12;
        bool flares;
        RGB free; // where the free flare sits
    } cases[] = {
        {1, true, {255, 128, 255}},
        {0, true, {255, 128, 255}},
        {1, false, blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "p12 " << (int)c.p12 << ", flares " << c.flares);
        FreeEffectProject(&project);
        FreeEffectScenes();
        effectflares = c.flares;
        ASSERT_EQ(Load(ProjectFile({"flares.3dv"}, {"blue.ife"},
                                   {{1000, 0, {0, 0, 0, 1, 1}, {{0, 10, 0, 1000, 1000, 1000}}},
                                    {1002, 0, {}, {{0, 10, 0, 0, 0, 0}}},
                                    {1001, 0, {0, 0, 0, 0, c.p12}, {{0, 10, 0, 0, 0, 0}}}})),
                  0)
            << LastReport().text;
        PlayEffectProject(&project, 5);
        EXPECT_EQ(Pixel(5, 5), blue);
        EXPECT_EQ(Pixel(kWidth - 5, kHeight - 5), blue);
        EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), red);
        const RGB free = Pixel(kWidth / 2, kHeight / 2 + 24);
        EXPECT_NEAR(free.r, c.free.r, 2);
        EXPECT_NEAR(free.g, c.free.g, 2);
        EXPECT_NEAR(free.b, c.free.b, 2);
        if (c.flares) {
            const _3DV_SCENE& s = project.scenes[0];
            EXPECT_EQ(s.objects[0].flarecolor.r, 0) << "the covered flare";
            EXPECT_NEAR(s.objects[2].flarecolor.g, 0.5f, 0.01f) << "the free flare";
        }
    }
    effectflares = true;
}

TEST_F(Effect, SparksAndTheObject99Switch) {
    WriteViewScene(path("data/big.3dv"), 115);
    WriteViewScene(path("data/small.3dv"), 10);
    ASSERT_EQ(Load(ProjectFile(
                  {"big.3dv", "small.3dv"}, {},
                  {{4006,
                    0,
                    {},
                    {{0, 0, 0, 1000, 1000, 1000}, {1, 1, 0, 0, 0, 0}, {2, 2, 0, -5, -5, -5}}},
                   {4001, 0, {}, {{10, 10, 0, 1000, 1000, 1000}, {11, 11, 0, 0, 0, 0}}}})),
              0)
        << LastReport().text;
    _3DV_OBJECT* o = project.scenes[0].objects;
    const struct {
        float t;
        bool particles, visible;
    } switches[] = {{0, true, false}, {1, false, true}, {2, false, true}, {0, true, false}};
    for (const auto& c : switches) {
        PlayEffectProject(&project, c.t);
        EXPECT_EQ(o[99].particle.particleenabled != 0, c.particles) << c.t;
        EXPECT_EQ(o[99].visible != 0, c.visible) << c.t;
    }

    // Each of objects 105, 111 and 114 sparks on about one call in 40, on
    // its own draw; no other object is touched.
    o[104].particle.particleenabled = 1;
    const int kSparks[3] = {105, 111, 114};
    int on[3] = {}, together = 0;
    const int kCalls = 4000;
    for (int i = 0; i < kCalls; ++i) {
        PlayEffectProject(&project, 10);
        int now = 0;
        for (int k = 0; k < 3; ++k) {
            const bool lit = o[kSparks[k]].particle.particleenabled != 0;
            on[k] += lit;
            now += lit;
        }
        together += now > 1;
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(on[k], kCalls / 40, 40) << k;
    EXPECT_LT(together, 20);
    EXPECT_EQ(o[104].particle.particleenabled, 1);
    // Value 0 clears all three.
    o[105].particle.particleenabled = o[111].particle.particleenabled = 1;
    PlayEffectProject(&project, 11);
    for (int id : {105, 111, 114})
        EXPECT_EQ(o[id].particle.particleenabled, 0) << id;
}

TEST_F(Effect, OperatorsOnMissingObjectsChangeNothing) {
    // Scene 0 holds 10 objects: 99, 105, 111 and 114 are not there.
    WriteViewScene(path("data/small.3dv"), 10);
    ASSERT_EQ(Load(ProjectFile({"small.3dv"}, {},
                               {{4006, 0, {}, {{0, 0, 0, 1000, 1000, 1000}}},
                                {4001, 0, {}, {{0, 0, 0, 1000, 1000, 1000}}}})),
              0)
        << LastReport().text;
    for (int i = 0; i < 200; ++i)
        PlayEffectProject(&project, 0);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(project.scenes[0].objects[i].particle.particleenabled, 0) << i;
        EXPECT_EQ(project.scenes[0].objects[i].visible, 1) << i;
    }
}

} // namespace
