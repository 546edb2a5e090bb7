// The layer renderer on the real driver: layers are drawn into a window on
// the test X server and the frame is read back. Layer space (1280 x 720) is
// mapped onto the 320 x 180 window, so one window pixel is four layer units.
#include <array>
#include <cstring>
#include <functional>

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
        {"no blending, alpha 0", "white.tga", 0,
         Key(0, 640, 360, 0, 0, 1200, 700, 255, 255, 255, 0), false},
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

namespace {

// A 32-bit TGA, top row first, with its own alpha.
std::string TgaRgba(int width, int height,
                    const std::function<std::array<int, 4>(int, int)>& pixel) {
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = (char)(width & 255);
    t[13] = (char)(width >> 8);
    t[14] = (char)(height & 255);
    t[15] = (char)(height >> 8);
    t[16] = 32;
    t[17] = 0x28; // top row first, 8 alpha bits
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<int, 4> c = pixel(x, y);
            t += (char)c[2];
            t += (char)c[1];
            t += (char)c[0];
            t += (char)c[3];
        }
    return t;
}

// A picture that is clear but for an orange block left of the middle and one
// faint blue texel on its right edge, which a repeating texture's filter
// carries over to the left edge.
std::string SparsePicture(int width, int height) {
    return TgaRgba(width, height, [=](int x, int y) -> std::array<int, 4> {
        if (x >= width / 2 - 6 && x < width / 2 - 2 && y >= 8 && y < 12) return {250, 120, 10, 255};
        if (x == width - 1 && y == height / 2) return {0, 0, 200, 90};
        return {0, 0, 0, 0};
    });
}

// A texture of our own with every level of `texture` and its filters and
// wrapping: the same picture, which the renderer draws whole.
GLuint CopyOfTexture(GLuint texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint levels = 0, minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &levels);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    std::vector<std::vector<unsigned char>> pixels;
    std::vector<std::pair<int, int>> sizes;
    for (int level = 0; level <= levels && level < 16; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        if (w <= 0 || h <= 0) break;
        pixels.emplace_back((size_t)w * h * 4);
        sizes.emplace_back(w, h);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.back().data());
    }
    GLuint copy = 0;
    glGenTextures(1, &copy);
    glBindTexture(GL_TEXTURE_2D, copy);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t level = 0; level < pixels.size(); ++level)
        glTexImage2D(GL_TEXTURE_2D, (GLint)level, GL_RGBA, sizes[level].first, sizes[level].second,
                     0, GL_RGBA, GL_UNSIGNED_BYTE, pixels[level].data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, (GLint)pixels.size() - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
    return copy;
}

// A frame with something in every pixel for a blend to change.
void StripedFrame() {
    ClearTo({30, 60, 90});
    glEnable(GL_SCISSOR_TEST);
    for (int x = 0; x < kWidth; x += 20) {
        glScissor(x, 0, 10, kHeight);
        glClearColor(0.8f, 0.7f, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

TEST_F(IfeDraw, APictureIsDrawnOnlyWhereItIsNotClearWithTheSamePixels) {
    // Each layer is drawn twice over the same frame: with the texture cache's
    // texture, which the renderer may hold to the rectangles where its
    // picture shows, and with a copy of our own, which it draws whole. The
    // pixels must be the same to the bit; the samples say whether the quad
    // was held to its rectangles.
    TempDir dir;
    WriteFile(dir / "sparse.tga", SparsePicture(64, 32));
    WriteFile(dir / "big.tga", SparsePicture(1024, 512));
    struct Case {
        const char* what;
        const char* file;
        int filter, mode;
        ife_keys key;
        GLint wrap;        // 0 keeps the loader's
        GLint viewport[4]; // letterboxed or whole
        bool fewer;        // drawn in rectangles
    } cases[] = {
        {"normal blend",
         "sparse.tga",
         TM_FILTER_LINEAR,
         2,
         Full(0, 255, 255, 255, 200),
         0,
         {0, 0, kWidth, kHeight},
         true},
        {"additive",
         "sparse.tga",
         TM_FILTER_LINEAR,
         1,
         Full(0, 255, 255, 255, 255),
         0,
         {0, 0, kWidth, kHeight},
         true},
        {"repeating: the edge texel reaches the far edge",
         "sparse.tga",
         TM_FILTER_LINEAR,
         2,
         Full(0, 255, 255, 255, 255),
         GL_REPEAT,
         {0, 0, kWidth, kHeight},
         true},
        {"mirrored and off centre",
         "sparse.tga",
         TM_FILTER_NEAREST,
         2,
         Key(0, 500, 300, 0, 0, -900, 500, 255, 255, 255, 255),
         0,
         {0, 0, kWidth, kHeight},
         true},
        {"mipmapped, magnified",
         "sparse.tga",
         TM_FILTER_TRILINEAR,
         2,
         Full(0, 255, 255, 255, 255),
         0,
         {0, 0, kWidth, kHeight},
         true},
        {"letterboxed",
         "sparse.tga",
         TM_FILTER_LINEAR,
         2,
         Full(0, 255, 255, 255, 255),
         0,
         {0, 30, kWidth, 120},
         true},
        {"mipmapped, shrunk: drawn whole",
         "big.tga",
         TM_FILTER_TRILINEAR,
         2,
         Full(0, 255, 255, 255, 255),
         0,
         {0, 0, kWidth, kHeight},
         false},
        {"turned: drawn whole",
         "sparse.tga",
         TM_FILTER_LINEAR,
         2,
         Key(0, 640, 360, 0, 10, 1280, 720, 255, 255, 255, 255),
         0,
         {0, 0, kWidth, kHeight},
         false},
        {"opaque: drawn whole",
         "sparse.tga",
         TM_FILTER_LINEAR,
         0,
         Full(0, 255, 255, 255, 255),
         0,
         {0, 0, kWidth, kHeight},
         false},
    };
    for (const Case& c : cases) {
        const int texture = LoadTexture((dir / c.file).c_str(), c.filter);
        glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
        if (c.wrap) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, c.wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, c.wrap);
        }
        const GLuint copy = CopyOfTexture((GLuint)texture);
        glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);

        StripedFrame();
        Doc cached;
        cached.Add(c.file, c.mode, {c.key}, texture);
        const GLuint parts = SamplesDrawn(cached.Get());
        const std::vector<unsigned char> held = Frame();

        StripedFrame();
        Doc whole;
        whole.Add(c.file, c.mode, {c.key}, (int)copy);
        const GLuint all = SamplesDrawn(whole.Get());
        const std::vector<unsigned char> reference = Frame();

        EXPECT_TRUE(held == reference) << c.what;
        if (c.fewer)
            EXPECT_LT(parts, all / 2) << c.what;
        else
            EXPECT_EQ(parts, all) << c.what;
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << c.what;
        glViewport(0, 0, kWidth, kHeight);
        glDisable(GL_BLEND);
        glDeleteTextures(1, &copy);
        ReleaseTexture(texture);
    }
}

TEST_F(IfeDraw, ALayerGivenAnotherPictureIsHeldToThatPicturesRectangles) {
    // The scenes swap the texture of a layer between draws (the fact
    // cards): what a picture shows belongs to the picture, not the layer.
    TempDir dir;
    WriteFile(
        dir / "left.tga", TgaRgba(32, 32, [](int x, int) -> std::array<int, 4> {
            return x < 4 ? std::array<int, 4>{255, 255, 255, 255} : std::array<int, 4>{0, 0, 0, 0};
        }));
    WriteFile(dir / "right.tga", TgaRgba(32, 32, [](int x, int) -> std::array<int, 4> {
                  return x >= 28 ? std::array<int, 4>{255, 255, 255, 255}
                                 : std::array<int, 4>{0, 0, 0, 0};
              }));
    const int left = LoadTexture((dir / "left.tga").c_str(), TM_FILTER_NEAREST);
    const int right = LoadTexture((dir / "right.tga").c_str(), TM_FILTER_NEAREST);
    Doc d;
    d.Add("left.tga", 2, {Full(0, 255, 255, 255, 255)}, left);
    ClearTo({0, 0, 0});
    ife_Draw(d.Get(), 0);
    EXPECT_RGB_NEAR(Pixel(5, kHeight / 2), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(Pixel(kWidth - 5, kHeight / 2), 0, 0, 0, 0);

    d.layers[0].texture = right;
    ClearTo({0, 0, 0});
    ife_Draw(d.Get(), 0);
    EXPECT_RGB_NEAR(Pixel(kWidth - 5, kHeight / 2), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(Pixel(5, kHeight / 2), 0, 0, 0, 0);
    glDisable(GL_BLEND);
    ReleaseTexture(left);
    ReleaseTexture(right);
}

TEST_F(IfeDraw, AnOpaquePlainLayerOverAllOfLayerSpaceFillsTheViewportAlone) {
    // Letterboxed: the bars below and above the viewport keep their blue,
    // the viewport takes the colour exactly, and the clear colour and
    // scissor box the caller set are as they were.
    struct {
        const char* what;
        int mode;
        ife_keys key;
        bool fill;
    } cases[] = {
        {"normal blend, opaque", 2, Full(0, 10, 200, 30, 255), true},
        {"no blending", 0, Full(0, 10, 200, 30, 17), true},
        {"larger than layer space", 2, Key(0, 640, 360, 0, 0, 1400, 800, 10, 200, 30, 255), true},
        {"normal blend, nearly opaque", 2, Full(0, 10, 200, 30, 254), false},
        {"a pixel short", 0, Key(0, 641, 360, 0, 0, 1280, 720, 10, 200, 30, 255), false},
    };
    for (const auto& c : cases) {
        glViewport(0, 20, kWidth, kHeight - 40);
        ClearTo({0, 0, 255});
        glClearColor(0.25f, 0.5f, 0.75f, 1);
        glScissor(3, 4, 5, 6);
        Doc d;
        d.Add("white.tga", c.mode, {c.key});
        const GLuint samples = SamplesDrawn(d.Get());
        glViewport(0, 0, kWidth, kHeight);
        if (c.fill) {
            EXPECT_EQ(samples, 0u) << c.what;
            EXPECT_RGB_NEAR(Pixel(0, 20), 10, 200, 30, 0) << c.what;
            EXPECT_RGB_NEAR(Pixel(kWidth - 1, kHeight - 21), 10, 200, 30, 0) << c.what;
            EXPECT_RGB_NEAR(Pixel(5, 19), 0, 0, 255, 0) << c.what;
            EXPECT_RGB_NEAR(Pixel(5, kHeight - 20), 0, 0, 255, 0) << c.what;
        } else {
            EXPECT_GT(samples, 0u) << c.what;
        }
        GLfloat clear[4] = {};
        GLint box[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(clear[1], 0.5f) << c.what;
        EXPECT_EQ(box[0], 3) << c.what;
        EXPECT_EQ(box[3], 6) << c.what;
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << c.what;
        glDisable(GL_BLEND);
    }
}
