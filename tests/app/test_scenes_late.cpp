// The eye, objects, machine, retro, greetings, object row and end scenes on
// the virtual X server: the retro palettes on a real read-back of the
// window's corner, the eye's opaque pixels and its burst row after row, the
// digit rain's lines and random draws, the rising objects camera, the
// greeting pages flying apart from depth 6, the object chain's seamless
// step from one object to the next, and the end's noise positions taken
// from the random stream.
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "app/demo.h"
#include "app/frame_copy.h"
#include "app/debug_font.h"
#include "app/mesh.h"
#include "app/loading.h"
#include "app/random.h"
#include "app/scenes/scene_steps.h"
#include "app/scenes/scenes.h"
#include "app/tables.h"
#include "tests/layers/layers_test_util.h"

namespace {

constexpr int kW = 1280, kH = 720;

// One 1280 x 720 window for the process, the demo's frame textures and
// debug font, and the random triples and greeting grids as loading makes
// them (the stream restarted first).
void StartScenes() {
    static bool started = false;
    layerstest::StartBase();
    if (started) return;
    started = true;
    ASSERT_EQ(wmInit(), 0) << "no display";
    WmWindow* window = wmNewWindow(0, 0, kW, kH);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(wmShowWindow(window), 0);
    ASSERT_EQ(GL_LoadAll(), 0);
    g_demo.width = kW;
    g_demo.height = kH;
    CreateFrameTextures();
    CreateDebugFontTexture();
    DemoRandomReset();
    DemoTables& t = Tables();
    BuildTriples(t);
    BuildGreetingGrids(t);
    PadGreetingGrids(t);
    PrepareDigitRain();
    glEnable(GL_NORMALIZE);
}

class LateScenes : public ::testing::Test {
  protected:
    void SetUp() override {
        StartScenes();
        glViewport(0, 0, kW, kH);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

// The whole window, RGB rows bottom first.
std::vector<uint8_t> ReadWindow() {
    std::vector<uint8_t> p((size_t)kW * kH * 3);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// The retro texture's 160 x 100 RGB texels, rows bottom first.
std::vector<uint8_t> RetroTexels() {
    std::vector<uint8_t> out(RETRO_W * RETRO_H * 3 + 64, 0xEE);
    glBindTexture(GL_TEXTURE_2D, g_retroTexture);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, RETRO_W);
    EXPECT_EQ(h, RETRO_H);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, out.data());
    out.resize(RETRO_W * RETRO_H * 3);
    return out;
}

// Fills the window with grey `outside` and its bottom-left 160 x 100 corner
// with the greys of `corner` (one per pixel, rows bottom first).
void PaintCorner(const std::vector<uint8_t>& corner, uint8_t outside) {
    glClearColor(outside / 255.0f, outside / 255.0f, outside / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> rgb;
    for (uint8_t v : corner)
        rgb.insert(rgb.end(), {v, v, v});
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glRasterPos2f(-1, -1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(RETRO_W, RETRO_H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
}

TEST_F(LateScenes, RetroOneBitDitherTurnsMidGreyIntoACheckerboard) {
    struct Case {
        uint8_t v;
        const char* expect; // "black", "white" or "checker"
    } cases[] = {{0, "black"},     {64, "black"},  {65, "checker"}, {100, "checker"},
                 {128, "checker"}, {129, "white"}, {255, "white"}};
    for (const Case& c : cases) {
        SCOPED_TRACE((int)c.v);
        PaintCorner(std::vector<uint8_t>(RETRO_W * RETRO_H, c.v), 255 - c.v);
        RetroRecolour(17);
        std::vector<uint8_t> t = RetroTexels();
        int wrong = 0;
        for (int y = 0; y < RETRO_H; ++y)
            for (int x = 0; x < RETRO_W; ++x) {
                const uint8_t* p = &t[(y * RETRO_W + x) * 3];
                int want = std::strcmp(c.expect, "white") == 0   ? 255
                           : std::strcmp(c.expect, "black") == 0 ? 0
                           : (x + y) % 2 == 0                    ? 255
                                                                 : 0;
                if (p[0] != want || p[1] != want || p[2] != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Every grey 0..255 in the corner (v = (x + 160 y) mod 256), the rest of the
// window white: each output texel must come from its own corner pixel.
TEST_F(LateScenes, RetroPalettesReadExactlyTheCornerAndGiveOnlyTheirLevels) {
    std::vector<uint8_t> corner(RETRO_W * RETRO_H);
    for (int i = 0; i < RETRO_W * RETRO_H; ++i)
        corner[i] = (uint8_t)(i % 256);
    struct Probe {
        int v, r, g, b;
    };
    struct Case {
        int pattern;
        std::vector<int> levels; // the only values a channel may take
        std::vector<Probe> probes;
    } cases[] = {
        {18,
         {0, 64, 128, 192},
         {{0, 0, 0, 0}, {63, 0, 0, 0}, {64, 64, 64, 64}, {255, 192, 192, 192}}},
        {20, {}, {{3, 0, 0, 0}, {4, 3, 3, 3}, {128, 96, 96, 96}, {255, 189, 189, 189}}},
        {19,
         {0, 63, 126, 189, 224},
         {{62, 0, 0, 0},
          {63, 0, 0, 63},
          {212, 0, 0, 189},
          {213, 224, 224, 224},
          {255, 224, 224, 224}}},
    };
    for (int v = 0; v < 64; ++v)
        cases[1].levels.push_back(v * 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        PaintCorner(corner, 255);
        RetroRecolour(c.pattern);
        std::vector<uint8_t> t = RetroTexels();
        int offLevel = 0, notGrey = 0, blueWithRed = 0;
        for (int i = 0; i < RETRO_W * RETRO_H; ++i) {
            const uint8_t* p = &t[i * 3];
            for (int ch = 0; ch < 3; ++ch)
                if (std::find(c.levels.begin(), c.levels.end(), p[ch]) == c.levels.end())
                    ++offLevel;
            if (c.pattern != 19 && (p[0] != p[1] || p[1] != p[2])) ++notGrey;
            if (c.pattern == 19 && corner[i] < 213 && (p[0] != 0 || p[1] != 0)) ++blueWithRed;
        }
        EXPECT_EQ(offLevel, 0);
        EXPECT_EQ(notGrey, 0);
        EXPECT_EQ(blueWithRed, 0);
        for (const Probe& probe : c.probes) {
            // The probe's grey sits at index v of the corner (x = v, y = 0)
            // and again 256 pixels later.
            for (int i : {probe.v, probe.v + 256}) {
                const uint8_t* p = &t[i * 3];
                EXPECT_EQ((int)p[0], probe.r) << "v " << probe.v << " at " << i;
                EXPECT_EQ((int)p[1], probe.g) << "v " << probe.v << " at " << i;
                EXPECT_EQ((int)p[2], probe.b) << "v " << probe.v << " at " << i;
            }
        }
        // The top-right pixel of the corner, not the white beyond it.
        const int last = RETRO_W * RETRO_H - 1;
        if (c.pattern == 18) {
            EXPECT_EQ((int)t[last * 3], corner[last] / 64 * 64);
        }
    }
}

// A picture with a known pattern of transparent pixels and a blue value
// that tells the pixels apart.
std::vector<uint8_t> EyePicture() {
    std::vector<uint8_t> tga(18 + EYE_SIZE * EYE_SIZE * 4, 0);
    for (int w = 0; w < EYE_SIZE * EYE_SIZE; ++w) {
        uint8_t* p = &tga[18 + 4 * w];
        p[0] = (uint8_t)(w % 251);
        p[3] = (w % 7 == 3 || (w / EYE_SIZE) % 50 == 10) ? 0 : 200;
    }
    return tga;
}

TEST_F(LateScenes, EyeDrawsOnlyOpaquePixelsInRowOrder) {
    std::vector<uint8_t> tga = EyePicture();
    EyeQuads q;
    BuildEyeQuads(q, tga.data(), Tables().triples);
    int opaque = 0;
    for (int w = 0; w < EYE_SIZE * EYE_SIZE; ++w)
        opaque += tga[18 + 4 * w + 3] != 0;
    ASSERT_EQ(q.count, opaque);
    int transparentDrawn = 0, outOfOrder = 0;
    for (int k = 0; k < q.count; ++k) {
        transparentDrawn += tga[18 + 4 * q.pixel[k] + 3] == 0;
        outOfOrder += k > 0 && q.pixel[k] <= q.pixel[k - 1];
    }
    EXPECT_EQ(transparentDrawn, 0);
    EXPECT_EQ(outOfOrder, 0);

    // Before the fade the colour is (b, b, b, A / 255); in the last second
    // the alpha falls to nothing.
    struct Fade {
        int T;
        float factor;
    } fades[] = {{90000, 1}, {96500, 1}, {97000, 0.5f}, {97400, 0.1f}};
    for (const Fade& f : fades) {
        EyeQuadsAt(q, f.T);
        const int k = 1000;
        const uint8_t* p = &tga[18 + 4 * q.pixel[k]];
        for (int corner = 0; corner < 4; ++corner) {
            const float* c = &q.batch.rgba[(size_t)k * 16 + corner * 4];
            EXPECT_FLOAT_EQ(c[0], p[0] / 255.0f);
            EXPECT_NEAR(c[3], p[3] / 255.0f * f.factor, 1e-5f) << "T " << f.T;
        }
    }
}

TEST_F(LateScenes, EyeBurstsRowAfterRowFrom90000) {
    std::vector<uint8_t> tga(18 + EYE_SIZE * EYE_SIZE * 4, 255); // every pixel opaque
    EyeQuads q;
    BuildEyeQuads(q, tga.data(), Tables().triples);
    ASSERT_EQ(q.count, EYE_SIZE * EYE_SIZE);
    // At rest each quad is its pixel's place, one pixel wide and 16/9 high.
    EyeQuadsAt(q, 90000);
    const std::vector<float> rest = q.batch.xy;
    int misplaced = 0;
    for (int k = 0; k < q.count; ++k) {
        const float x = (float)(k % EYE_SIZE), y = (float)(k / EYE_SIZE), *v = &rest[k * 8];
        misplaced += std::fabs(v[0] - (x - 255.5f)) > 1e-4f ||
                     std::fabs(v[1] - (y - 255.5f) * 16 / 9) > 1e-3f ||
                     std::fabs(v[2] - v[0] - 1) > 1e-4f ||
                     std::fabs(v[5] - v[1] - 1.7777778f) > 1e-4f;
    }
    EXPECT_EQ(misplaced, 0);
    auto moved = [&](int T, int from, int to) {
        EyeQuadsAt(q, T);
        int n = 0;
        for (int k = from; k < to; ++k)
            n += std::memcmp(&q.batch.xy[k * 8], &rest[k * 8], 8 * sizeof(float)) != 0;
        return n;
    };
    const int all = EYE_SIZE * EYE_SIZE, lastRow = all - EYE_SIZE;
    EXPECT_EQ(moved(85000, 0, all), 0);
    // One millisecond in, the first 75 pixels fly.
    EXPECT_EQ(moved(90001, 0, all), 75);
    // The last row starts at 90000 + 512 x 512 / 75: its first pixel after
    // 93488, its last after 93495.
    EXPECT_EQ(moved(93488, lastRow, all), 0);
    EXPECT_EQ(moved(93496, lastRow, all), EYE_SIZE);
    EXPECT_EQ(moved(93496, 0, lastRow), lastRow);
    // Time running backwards (the rewind) brings the quads back to rest.
    EXPECT_EQ(moved(90001, 0, all), 75);
    EXPECT_EQ(moved(96000, 0, all), all);
    EXPECT_EQ(moved(85000, 0, all), 0);
}

TEST_F(LateScenes, EyeZoomsFromTenTimesToItsSizeDuringPattern11) {
    EXPECT_NEAR(EyeZoom(82500), 10.002f, 1e-4f);
    EXPECT_NEAR(EyeZoom(90000), 0.002f, 1e-6f);
    EXPECT_NEAR(EyeZoom(95000), 0.002f, 1e-6f);
    EXPECT_GT(EyeZoom(83000), EyeZoom(84000));
}

// Rows of the band (from the top) in which the digit rain darkened a white
// frame.
std::vector<int> DarkRows(const std::vector<uint8_t>& p) {
    std::vector<int> rows;
    for (int yTop = 0; yTop < kH; ++yTop) {
        const uint8_t* row = &p[(size_t)(kH - 1 - yTop) * kW * 3];
        for (int x = 0; x < kW; ++x)
            if (row[x * 3] < 250) {
                rows.push_back(yTop);
                break;
            }
    }
    return rows;
}

TEST_F(LateScenes, DigitRainGrowsOneLineEvery10msAndRestartsAfter75) {
    struct Case {
        int T, lines;
    } cases[] = {{97500, 20}, {97509, 20}, {97510, 21}, {98050, 75},
                 {98059, 75}, {98060, 1},  {98799, 74}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.T);
        EXPECT_EQ(DigitRainLines(c.T), c.lines);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const uint64_t before = DemoRandomDrawn();
        DigitRainUpdate(c.T);
        EXPECT_EQ(DemoRandomDrawn() - before, (uint64_t)c.lines * RAIN_COLUMNS);
        DigitRainDraw(c.T);
        // Line i covers rows 9.36 i to 9.36 i + 7.2 of the 720-row band.
        std::vector<int> rows = DarkRows(ReadWindow());
        ASSERT_FALSE(rows.empty());
        EXPECT_LT(rows.front(), 2);
        const int lastLine = c.lines - 1;
        EXPECT_GE(rows.back(), (int)(9.36 * lastLine));
        EXPECT_LE(rows.back(), (int)(9.36 * lastLine + 7.2) + 1);
    }
}

// The camera position behind the current modelview matrix.
void EyePosition(float eye[3]) {
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // m is column-major: rotation R = m[0..2], m[4..6], m[8..10]; t = m[12..14].
    for (int i = 0; i < 3; ++i)
        eye[i] = -(m[i * 4 + 0] * m[12] + m[i * 4 + 1] * m[13] + m[i * 4 + 2] * m[14]);
}

TEST_F(LateScenes, ObjectsCameraRisesDuringPattern14) {
    struct Case {
        int T;
        float height;
    } cases[] = {{97500, 0.7f}, {105000, 0.7f}, {108000, 5.7f}, {112499, 13.198333f}};
    for (const Case& c : cases) {
        ObjectsCamera(c.T);
        float eye[3];
        EyePosition(eye);
        EXPECT_NEAR(eye[0], 6.7f, 1e-3f) << c.T;
        EXPECT_NEAR(eye[1], 0, 1e-3f) << c.T;
        EXPECT_NEAR(eye[2], c.height, 1e-3f) << c.T;
    }
}

TEST_F(LateScenes, GreetingPagesFlyApartFromDepth6) {
    static GreetingCube cubes[GREETING_CELLS];
    const DemoTables& t = Tables();
    int perPage[GREET_PAGES] = {};
    for (int p = 0; p < GREET_PAGES; ++p)
        for (int j = 0; j < GREET_LINES; ++j)
            for (int i = 0; i < GREET_WIDTH; ++i)
                perPage[p] += t.greetLetters[p][j][i] != ' ';
    ASSERT_GT(perPage[0], 10);

    // Page p's cube at (column i, line j) rests at (i - 7.5, 5 - j, depth);
    // the cubes of a page come in column order.
    auto onGrid = [&](int from, int to, float depth, const GreetingCube* c, int page) {
        int k = from, off = 0;
        for (int i = 1; i <= GREET_WIDTH; ++i)
            for (int j = 0; j < GREET_LINES; ++j) {
                if (t.greetLetters[page][j][i - 1] == ' ') continue;
                if (k >= to) return -1;
                const GreetingCube& q = c[k++];
                if (q.x != i - 7.5f || q.y != 5 - j || std::fabs(q.z - depth) > 1e-4f) ++off;
            }
        return off;
    };
    int total = 0;
    for (int n : perPage)
        total += n;

    ASSERT_EQ(GreetingCubesAt(160200, cubes), total);
    EXPECT_EQ(onGrid(0, perPage[0], 6, cubes, 0), 0);          // page 0 at depth 6: still whole
    EXPECT_EQ(onGrid(perPage[0], total, 1, cubes, 1), 0);      // page 1 at depth 1
    EXPECT_NEAR(cubes[0].shade, 2.0f / 3, 1e-5f);              // arrived: 1/3 + 1/3
    ASSERT_EQ(GreetingCubesAt(160650, cubes), total);          // page 0 at depth 7
    EXPECT_EQ(onGrid(0, perPage[0], 7, cubes, 0), perPage[0]); // every cube has moved...
    // ... by (r - 0.5) x (7 - 6)^3, with the triple counted over all pages:
    // page 1's first cube takes the triple after page 0's last.
    const RandomTriple& r = t.triples[perPage[0]];
    GreetingCubesAt(162900, cubes); // page 1 at depth 7
    const GreetingCube& first = cubes[perPage[0]];
    int i1 = 0, j1 = 0;
    for (int i = 1; i <= GREET_WIDTH && !i1; ++i)
        for (int j = 0; j < GREET_LINES; ++j)
            if (t.greetLetters[1][j][i - 1] != ' ') {
                i1 = i, j1 = j;
                break;
            }
    EXPECT_NEAR(first.x, i1 - 7.5f + (r.x - 0.5f), 1e-4f);
    EXPECT_NEAR(first.y, 5 - j1 + (r.y - 0.5f), 1e-4f);
    EXPECT_NEAR(first.z, 7 + (r.z - 0.5f), 1e-4f);
}

// A flat regular polygon in the x-z plane facing the chain's camera (-y),
// radius 4, with `sides` corners: thirteen objects with thirteen outlines.
Mesh Plate(int sides) {
    std::vector<float> v{0, 0, 0}, n{0, -1, 0};
    std::vector<uint32_t> f;
    for (int k = 0; k < sides; ++k) {
        const float a = 6.2831853f * k / sides;
        v.insert(v.end(), {4 * std::cos(a), 0, 4 * std::sin(a)});
        n.insert(n.end(), {0, -1, 0});
        f.insert(f.end(), {0u, (uint32_t)(1 + k), (uint32_t)(1 + (k + 1) % sides)});
    }
    Mesh m;
    m.vertexCount = (int)v.size() / 3;
    m.triangleCount = sides;
    glGenBuffersARB(1, &m.vertexBuffer);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, m.vertexBuffer);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, v.size() * 4, v.data(), GL_STATIC_DRAW_ARB);
    glGenBuffersARB(1, &m.normalBuffer);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, m.normalBuffer);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, n.size() * 4, n.data(), GL_STATIC_DRAW_ARB);
    glGenBuffersARB(1, &m.indexBuffer);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, m.indexBuffer);
    glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, f.size() * 4, f.data(), GL_STATIC_DRAW_ARB);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    return m;
}

std::vector<uint8_t> ChainFrame(int T) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    DrawObjectChain(T);
    glDisable(GL_LIGHTING);
    return ReadWindow();
}

// Share of pixels whose red differs by more than 40.
double Differs(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i += 3)
        n += std::abs(a[i] - b[i]) > 40;
    return (double)n / (a.size() / 3);
}

TEST_F(LateScenes, ObjectChainStepsToTheNextObjectWithoutAJump) {
    Mesh* objects = Assets().objects;
    for (int k = 0; k < OBJECT_COUNT; ++k)
        objects[k] = Plate(3 + k);
    // The front object (k - 1) fills a known share of the frame; at the step
    // the frame is the one the zoom ended on.
    for (int k = 1; k <= OBJECT_COUNT; ++k) {
        SCOPED_TRACE(k);
        const int step = 172500 + 1153 * k;
        std::vector<uint8_t> before = ChainFrame(step - 1), at = ChainFrame(step);
        EXPECT_LT(Differs(before, at), 0.0005);
        // Half a step later the picture has moved on.
        if (k < OBJECT_COUNT) {
            EXPECT_GT(Differs(at, ChainFrame(step + 577)), 0.005);
        }
        // In front: object k - 1, a (k + 2)-gon of radius 4 seen from 30
        // units with a 90 degree view; it covers the centre.
        const uint8_t* centre = &at[((size_t)(kH / 2) * kW + kW / 2) * 3];
        EXPECT_GT(centre[0], 20);
    }
    for (Mesh& m : std::span(objects, OBJECT_COUNT))
        m = Mesh();
}

// Layer 0 of a noise file with two keys, as the end scene rewrites it.
TEST_F(LateScenes, EndNoisePositionsComeFromTheRandomStream) {
    static ife_keys keys[2] = {};
    static ife_layer layer = {};
    layer.key_count = 2;
    layer.keys = keys;
    layer.blend = 2;
    std::strcpy(layer.texture_name, "white.tga");
    ife_interface& noise = Assets().ife[IFE_NOISE];
    noise.layer_count = 1;
    noise.layers = &layer;
    for (ife_keys& k : keys)
        k.width = k.height = 10, k.alpha = 255;

    auto run = [&]() {
        std::vector<std::pair<float, float>> seen;
        DemoRandomReset();
        for (int T = 198700; T <= 199100; T += 40) {
            const uint64_t before = DemoRandomDrawn();
            SceneEnd(T, T / 7500, 0);
            EXPECT_EQ(DemoRandomDrawn() - before, T > 198750 ? 2u : 0u) << T;
            if (T > 198750) seen.push_back({keys[0].x, keys[1].x});
        }
        return seen;
    };
    std::vector<std::pair<float, float>> first = run(), second = run();
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first, second);
    for (size_t i = 0; i < first.size(); ++i) {
        for (float x : {first[i].first, first[i].second}) {
            EXPECT_GE(x, 256);
            EXPECT_LE(x, 1023);
        }
        if (i > 0) {
            EXPECT_NE(first[i], first[i - 1]);
        }
    }
    // Key 0 takes the first draw of the frame.
    DemoRandomReset();
    const int x0 = DemoRandom(768) + 256, x1 = DemoRandom(768) + 256;
    EXPECT_EQ(first[0], std::make_pair((float)x0, (float)x1));
    noise.layer_count = 0;
    noise.layers = nullptr;
}

} // namespace
