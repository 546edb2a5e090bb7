// The layer renderer on the real driver: layers are drawn into a window on
// the test X server and the frame is read back. Layer space (1280 x 720) is
// mapped onto the 320 x 180 window, so one window pixel is four layer units.
#include <cstring>

#include "layers/ife.h"
#include "tests/layers/layers_test_util.h"

using namespace layerstest;

namespace {

ife_keys Key(int time, float x, float y, int curve, float angle, float w, float h, float r, float g,
             float b, float a) {
    ife_keys k{};
    k.time = time;
    k.x = x;
    k.y = y;
    k.interpolation = (uint8_t)curve;
    k.angle = angle;
    k.width = w;
    k.height = h;
    k.red = r;
    k.green = g;
    k.blue = b;
    k.alpha = a;
    return k;
}

// A key covering the whole layer space in one colour.
ife_keys Full(int time, float r, float g, float b, float a = 255, int curve = 0) {
    return Key(time, 640, 360, curve, 0, 1280, 720, r, g, b, a);
}

// An interface built in memory: the renderer reads nothing but the records.
struct Doc {
    std::vector<ife_layer> layers;
    std::vector<std::vector<ife_keys>> keys;
    ife_interface ife{};

    Doc& Add(const char* name, int blend, std::vector<ife_keys> k, int texture = 0) {
        ife_layer layer{};
        std::snprintf(layer.texture_name, sizeof layer.texture_name, "%s", name);
        layer.blend = (uint8_t)blend;
        layer.texture = texture;
        layers.push_back(layer);
        keys.push_back(std::move(k));
        return *this;
    }
    ife_interface* Get() {
        for (size_t i = 0; i < layers.size(); ++i) {
            layers[i].key_count = (int)keys[i].size();
            layers[i].keys = keys[i].empty() ? nullptr : keys[i].data();
        }
        ife.layer_count = (int)layers.size();
        ife.layers = layers.data();
        return &ife;
    }
};

// The whole window, RGBA rows from the bottom.
std::vector<unsigned char> Frame() {
    glFinish();
    std::vector<unsigned char> p(4 * kWidth * kHeight);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// The samples that reached the frame while drawing d at time 0.
GLuint SamplesDrawn(ife_interface* ife) {
    GLuint query = 0, samples = 0;
    glGenQueriesARB(1, &query);
    glBeginQueryARB(GL_SAMPLES_PASSED_ARB, query);
    ife_Draw(ife, 0);
    glEndQueryARB(GL_SAMPLES_PASSED_ARB);
    glGetQueryObjectuivARB(query, GL_QUERY_RESULT_ARB, &samples);
    glDeleteQueriesARB(1, &query);
    return samples;
}

class IfeDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        StartGL();
        glDisable(GL_BLEND);
        ClearTo({0, 0, 0});
    }
    RGB Centre() { return Pixel(kWidth / 2, kHeight / 2); }
};

TEST_F(IfeDraw, FullScreenWhiteKeyFillsTheFrame) {
    Doc d;
    d.Add("white.tga", 0, {Full(0, 255, 255, 255)});
    ife_Draw(d.Get(), 0);
    for (auto [x, y] : {std::pair{0, 0},
                        {kWidth - 1, 0},
                        {0, kHeight - 1},
                        {kWidth - 1, kHeight - 1},
                        {kWidth / 2, kHeight / 2}})
        EXPECT_RGB_NEAR(Pixel(x, y), 255, 255, 255, 0) << x << "," << y;
}

TEST_F(IfeDraw, RectangleSitsInLayerSpaceWithYUpAndTurnsAboutItsCentre) {
    // 320 x 180 units centred at (320, 180): window pixels 40..120 by 22..68.
    Doc d;
    d.Add("white.tga", 0, {Key(0, 320, 180, 0, 0, 320, 180, 255, 255, 255, 255)});
    ife_Draw(d.Get(), 0);
    EXPECT_RGB_NEAR(Pixel(80, 45), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(Pixel(80, 135), 0, 0, 0, 0); // mirrored in y: would be white with y down
    EXPECT_RGB_NEAR(Pixel(140, 45), 0, 0, 0, 0);

    // A wide bar turned by 90 degrees stands upright.
    ClearTo({0, 0, 0});
    Doc bar;
    bar.Add("white.tga", 0, {Key(0, 640, 360, 0, 90, 640, 40, 255, 255, 255, 255)});
    ife_Draw(bar.Get(), 0);
    EXPECT_RGB_NEAR(Pixel(160, 30), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(Pixel(110, 90), 0, 0, 0, 0);
}

TEST_F(IfeDraw, WhiteLayerFadingToBlackOverAPictureIsHalfWayGreyAtHalfTime) {
    TempDir dir;
    WriteFile(dir / "pic.tga", FlatTga(8, 8, {200, 100, 50}));
    int picture = LoadTexture((dir / "pic.tga").c_str(), TM_FILTER_LINEAR);
    ASSERT_NE(picture, 0);

    Doc d;
    d.Add("pic.tga", 0, {Full(0, 255, 255, 255)}, picture);
    d.Add("white.tga", 2, {Full(0, 0, 0, 0, 0), Full(1000, 0, 0, 0, 255)});
    struct {
        float t;
        RGB expected;
    } cases[] = {{0, {200, 100, 50}}, {500, {100, 50, 25}}, {1000, {0, 0, 0}}};
    for (auto& c : cases) {
        ClearTo({0, 0, 0});
        ife_Draw(d.Get(), c.t);
        EXPECT_RGB_NEAR(Centre(), c.expected.r, c.expected.g, c.expected.b, 2) << "t=" << c.t;
    }
    ReleaseTexture(picture);
}

TEST_F(IfeDraw, CurvesAtHalfTime) {
    // Red runs 0 -> 255 between keys 0 and 1000 along the first key's curve.
    struct {
        int curve;
        int red;
    } cases[] = {{0, 128}, {1, 180}, {2, 75}};
    for (auto& c : cases) {
        ClearTo({0, 0, 0});
        Doc d;
        d.Add("white.tga", 0, {Full(0, 0, 0, 0, 255, c.curve), Full(1000, 255, 0, 0, 255)});
        ife_Draw(d.Get(), 500);
        EXPECT_NEAR(Centre().r, c.red, 1) << "curve " << c.curve;
    }
}

TEST_F(IfeDraw, UnknownCurveDrawsNothingVisible) {
    ClearTo({0, 0, 255});
    Doc d;
    d.Add("white.tga", 0, {Full(0, 255, 255, 255, 255, 3), Full(1000, 255, 255, 255)});
    ife_Draw(d.Get(), 500);
    for (auto [x, y] : {std::pair{kWidth / 2, kHeight / 2}, {0, 0}, {kWidth - 1, kHeight - 1}})
        EXPECT_RGB_NEAR(Pixel(x, y), 0, 0, 255, 0);
}

TEST_F(IfeDraw, KeySearchHoldsTheEndsAndHitsKeysExactly) {
    Doc d;
    d.Add("white.tga", 0,
          {Full(1000, 50, 50, 50), Full(2000, 200, 200, 200), Full(3000, 100, 100, 100)});
    struct {
        float t;
        int grey;
    } cases[] = {{-500, 50},  {0, 50},     {1000, 50},  {1500, 125},
                 {2000, 200}, {2500, 150}, {3000, 100}, {90000, 100}};
    for (auto& c : cases) {
        ClearTo({0, 0, 0});
        ife_Draw(d.Get(), c.t);
        EXPECT_NEAR(Centre().g, c.grey, 1) << "t=" << c.t;
    }
}

// Key times cover the whole 32-bit range; the span between the first and the
// last key is wider than an int and must still interpolate (a wrapped span
// turns the fraction negative and the layer black).
TEST_F(IfeDraw, KeysAtTheEndsOfTheTimeRangeStillInterpolate) {
    Doc d;
    d.Add("white.tga", 0, {Full(INT32_MIN, 0, 0, 0), Full(INT32_MAX, 254, 254, 254)});
    struct {
        float t;
        int grey;
    } cases[] = {{(float)INT32_MIN, 0},
                 {-1073741824.0f, 64},
                 {0, 127},
                 {1073741824.0f, 190},
                 {(float)INT32_MAX, 254}};
    for (auto& c : cases) {
        ClearTo({0, 0, 0});
        ife_Draw(d.Get(), c.t);
        EXPECT_NEAR(Centre().g, c.grey, 1) << "t=" << c.t;
    }
}

TEST_F(IfeDraw, TwoKeysAtTheSameTimeShowTheLaterWithoutDividingByZero) {
    Doc d;
    d.Add("white.tga", 0,
          {Full(1000, 40, 40, 40), Full(1000, 220, 220, 220), Full(2000, 100, 100, 100)});
    struct {
        float t;
        int grey;
    } cases[] = {{500, 40}, {1000, 220}, {1500, 160}};
    for (auto& c : cases) {
        ClearTo({0, 0, 0});
        ife_Draw(d.Get(), c.t);
        EXPECT_NEAR(Centre().r, c.grey, 1) << "t=" << c.t;
    }
}

TEST_F(IfeDraw, BlendModes) {
    // Source (200, 50, 0) with alpha 64 over a (100, 100, 100) frame.
    struct {
        int mode;
        float r, g, b;
    } cases[] = {
        {0, 200, 50, 0},           {1, 255, 150, 100},      {2, 125.1f, 87.5f, 74.9f},
        {3, 174.9f, 62.5f, 25.1f}, {4, 178.4f, 90.2f, 100}, {5, 21.6f, 80.4f, 100},
        {6, 21.6f, 80.4f, 100},
    };
    for (auto& c : cases) {
        ClearTo({100, 100, 100});
        Doc d;
        d.Add("white.tga", c.mode, {Full(0, 200, 50, 0, 64)});
        ife_Draw(d.Get(), 0);
        EXPECT_RGB_NEAR(Centre(), c.r, c.g, c.b, 2) << "mode " << c.mode;
    }
}

TEST_F(IfeDraw, BlendModeNineKeepsTheBlendingInForce) {
    // After an additive layer, a mode-9 layer is added too.
    ClearTo({50, 50, 50});
    Doc d;
    d.Add("white.tga", 1, {Full(0, 100, 0, 0)});
    d.Add("white.tga", 9, {Full(0, 0, 100, 0)});
    ife_Draw(d.Get(), 0);
    EXPECT_RGB_NEAR(Centre(), 150, 150, 50, 1);

    // As the only layer it keeps what the caller left: here blending off.
    ClearTo({50, 50, 50});
    glDisable(GL_BLEND);
    Doc alone;
    alone.Add("white.tga", 9, {Full(0, 0, 100, 0)});
    ife_Draw(alone.Get(), 0);
    EXPECT_RGB_NEAR(Centre(), 0, 100, 0, 1);
}

TEST_F(IfeDraw, FrameCopiesAreDrawnUpsideDownRelativeToLoadedTextures) {
    // Stored top row first: red rows above, green rows below.
    TempDir dir;
    WriteFile(dir / "halves.tga", Tga(8, 8, [](int, int y) {
                  return y < 4 ? RGB{255, 0, 0} : RGB{0, 255, 0};
              }));
    int texture = LoadTexture((dir / "halves.tga").c_str(), TM_FILTER_NEAREST);
    ASSERT_NE(texture, 0);

    auto topAndBottom = [&](const char* name) {
        ClearTo({0, 0, 0});
        Doc d;
        d.Add(name, 0, {Full(0, 255, 255, 255)}, texture);
        ife_Draw(d.Get(), 0);
        return std::pair{Pixel(kWidth / 2, kHeight - 10), Pixel(kWidth / 2, 10)};
    };
    auto [ordinaryTop, ordinaryBottom] = topAndBottom("halves.tga");
    // A picture stored top row first is drawn upright.
    EXPECT_RGB_NEAR(ordinaryTop, 255, 0, 0, 0);
    EXPECT_RGB_NEAR(ordinaryBottom, 0, 255, 0, 0);
    struct {
        const char* name;
        bool flipped;
    } cases[] = {{"BUF0.JPG", true},  {"BUF2.JPG", true}, {"RT", true},
                 {"BUF1.JPG", false}, {"GLOW", false},    {"pic.tga", false}};
    for (auto& c : cases) {
        auto [top, bottom] = topAndBottom(c.name);
        const RGB& expectTop = c.flipped ? ordinaryBottom : ordinaryTop;
        const RGB& expectBottom = c.flipped ? ordinaryTop : ordinaryBottom;
        EXPECT_RGB_NEAR(top, expectTop.r, expectTop.g, expectTop.b, 0) << c.name;
        EXPECT_RGB_NEAR(bottom, expectBottom.r, expectBottom.g, expectBottom.b, 0) << c.name;
    }
    ReleaseTexture(texture);
}

TEST_F(IfeDraw, FrameCopyIsDrawnUpright) {
    // Red over the top half of the frame, green below, copied like the
    // screen-copy texture, then drawn back full screen over a black frame.
    ClearTo({0, 255, 0});
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, kHeight / 2, kWidth, kHeight / 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    GLuint copy = 0;
    glGenTextures(1, &copy);
    glBindTexture(GL_TEXTURE_2D, copy);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, kWidth, kHeight, 0);

    ClearTo({0, 0, 0});
    Doc d;
    d.Add("BUF0.JPG", 0, {Full(0, 255, 255, 255)}, (int)copy);
    ife_Draw(d.Get(), 0);
    EXPECT_RGB_NEAR(Pixel(kWidth / 2, kHeight - 10), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(Pixel(kWidth / 2, 10), 0, 255, 0, 0);
    glDeleteTextures(1, &copy);
}

TEST_F(IfeDraw, LayerWithoutKeysDrawsNothingAndTheNextLayerStillDraws) {
    ClearTo({0, 0, 255});
    Doc d;
    d.Add("white.tga", 0, {});
    d.Add("white.tga", 0, {Key(0, 960, 360, 0, 0, 640, 720, 255, 255, 255, 255)});
    ife_Draw(d.Get(), 0);
    EXPECT_RGB_NEAR(Pixel(40, 90), 0, 0, 255, 0);
    EXPECT_RGB_NEAR(Pixel(280, 90), 255, 255, 255, 0);
}

TEST_F(IfeDraw, LeavesTheStateItPromises) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glMatrixMode(GL_TEXTURE);
    glTranslatef(5, 5, 0);
    Doc d;
    d.Add("white.tga", 2, {Full(0, 255, 255, 255)});
    ife_Draw(d.Get(), 0);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)); // the last layer was plain
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat m[16];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_EQ(m[12], 0.0f);
    glDisable(GL_BLEND);
}

TEST_F(IfeDraw, QuadsThatCannotChangeAPixelReachNoPixelAndOthersDo) {
    // Over a (100, 100, 100) frame. A skipped quad must leave every pixel
    // as it was; a quad that could change one must still be rasterized.
    struct {
        const char* what;
        const char* name;
        int mode;
        ife_keys key;
        bool invisible;
    } cases[] = {
        {"normal blend, alpha 0", "white.tga", 2, Full(0, 255, 255, 255, 0), true},
        {"normal blend, alpha 1", "white.tga", 2, Full(0, 255, 255, 255, 1), false},
        {"additive black", "white.tga", 1, Full(0, 0, 0, 0, 0), true},
        {"additive black, opaque", "white.tga", 1, Full(0, 0, 0, 0, 255), false},
        {"additive dim red", "white.tga", 1, Full(0, 1, 0, 0, 0), false},
        {"colour blend, black", "white.tga", 4, Full(0, 0, 0, 0, 0), true},
        {"darkening, black", "white.tga", 5, Full(0, 0, 0, 0, 0), true},
        {"darkening, black (6)", "white.tga", 6, Full(0, 0, 0, 0, 0), true},
        {"darkening, dim blue", "white.tga", 6, Full(0, 0, 0, 1, 0), false},
        {"inverse blend, opaque plain", "white.tga", 3, Full(0, 255, 0, 0, 255), true},
        {"inverse blend, opaque texture", "pic.tga", 3, Full(0, 255, 0, 0, 255), false},
        {"no blending, alpha 0", "white.tga", 0, Full(0, 255, 255, 255, 0), false},
        {"kept blending, alpha 0", "white.tga", 9, Full(0, 255, 255, 255, 0), false},
        {"no width", "white.tga", 0, Key(0, 640, 360, 0, 0, 0, 720, 255, 0, 0, 255), true},
        {"left of the frame", "white.tga", 0, Key(0, -642, 360, 0, 0, 1280, 720, 255, 0, 0, 255),
         true},
        {"reaching in from the left", "white.tga", 0,
         Key(0, -632, 360, 0, 0, 1280, 720, 255, 0, 0, 255), false},
        {"above the frame", "white.tga", 0, Key(0, 640, 1090, 0, 0, 100, 720, 255, 0, 0, 255),
         true},
        {"turned corner reaching in", "white.tga", 0,
         Key(0, -100, 360, 0, 45, 200, 200, 255, 0, 0, 255), false},
        {"turned, wholly left", "white.tga", 0, Key(0, -100, 360, 0, 45, 100, 100, 255, 0, 0, 255),
         true},
    };
    for (auto& c : cases) {
        ClearTo({100, 100, 100});
        const std::vector<unsigned char> before = Frame();
        Doc d;
        d.Add(c.name, c.mode, {c.key});
        const GLuint samples = SamplesDrawn(d.Get());
        if (c.invisible) {
            EXPECT_EQ(samples, 0u) << c.what;
            EXPECT_TRUE(Frame() == before) << c.what;
        } else {
            EXPECT_GT(samples, 0u) << c.what;
        }
        glDisable(GL_BLEND);
    }
}

TEST_F(IfeDraw, UnderFogEveryQuadIsDrawn) {
    // Fog turns even a black additive quad into the fog's colour, so the
    // renderer must not take it for invisible.
    ClearTo({0, 0, 0});
    const GLfloat white[4] = {1, 1, 1, 1};
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, -1);
    glFogf(GL_FOG_END, -0.5f);
    glFogfv(GL_FOG_COLOR, white);
    Doc d;
    d.Add("white.tga", 1, {Full(0, 0, 0, 0, 0)});
    ife_Draw(d.Get(), 0);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    EXPECT_RGB_NEAR(Centre(), 255, 255, 255, 0);
}

TEST_F(IfeDraw, AnInvisibleLastLayerLeavesTheStateADrawnOneLeaves) {
    // A frame copy faded out: its texture, blending, colour and the texture
    // coordinate of its last corner stay for whatever is drawn next.
    Doc d;
    d.Add("BUF0.JPG", 2, {Full(0, 255, 128, 0, 0)}, 7);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    EXPECT_EQ(SamplesDrawn(d.Get()), 0u);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 7);
    GLfloat colour[4], st[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, st);
    EXPECT_FLOAT_EQ(colour[1], 128 / 255.0f);
    EXPECT_EQ(colour[3], 0.0f);
    EXPECT_EQ(st[0], 0.0f);
    EXPECT_EQ(st[1], 1.0f); // a frame copy's top edge
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
}

} // namespace
