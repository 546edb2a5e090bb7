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

// ---- Project files, written from the byte layout ------------------------------

struct Op {
    int32_t type, target;
    std::vector<uint8_t> params;
    std::vector<std::array<int32_t, 6>> keys; // start, end, easing, value0..2
    int32_t keycount = INT32_MIN;             // written count; INT32_MIN: keys.size()
};

constexpr int32_t kAsListed = INT32_MIN; // counts written as the lists hold

std::string ProjectFile(const std::vector<std::string>& scenes,
                        const std::vector<std::string>& interfaces, const std::vector<Op>& ops,
                        int32_t scenecount = kAsListed, int32_t operatorcount = kAsListed) {
    std::string f = Str256("project") + I32(1) + I32(2) + I32(3) + I32(4);
    f += I32(scenecount != kAsListed ? scenecount : (int32_t)scenes.size());
    f += I32((int32_t)interfaces.size());
    f += I32(operatorcount != kAsListed ? operatorcount : (int32_t)ops.size());
    for (const auto& s : scenes)
        f += Str256(s);
    for (const auto& s : interfaces)
        f += Str256(s);
    for (const auto& op : ops) {
        std::string params(32, '\0');
        for (size_t i = 0; i < op.params.size(); ++i)
            params[i] = (char)op.params[i];
        f += I32(op.type) + I32(op.target) + params + I32(0x7f7f7f7f) +
             I32(op.keycount != INT32_MIN ? op.keycount : (int32_t)op.keys.size()) + Str256("op");
    }
    for (const auto& op : ops)
        for (const auto& k : op.keys)
            f += I32(k[0]) + I32(k[1]) + std::string(1, (char)k[2]) + std::string(3, '\x55') +
                 I32(k[3]) + I32(k[4]) + I32(k[5]);
    return f;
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

} // namespace
