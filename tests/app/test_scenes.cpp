// The first five scenes (metaballs, logo zoom, logo break-up, walker,
// reboot) drawn on the test X server from the show's real data, loaded
// once per process: the edges of their timing, the pictures they leave in
// the frame, and the order of their random draws.
//
// The draw calls are watched by wrapping glDrawArrays and glDrawElements:
// the wrappers note mode and count and pass the call on, so the frame is
// drawn as the program draws it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/demo.h"
#include "app/frame_copy.h"
#include "app/loading.h"
#include "app/scenes/marching.h"
#include "app/random.h"
#include "app/scenes/scene_util.h"
#include "app/tables.h"
#include "texcache/texcache.h"
#include "app/timeline.h"
#include "app/mesh.h"
#include "app/scenes/scene_steps.h"
#include "app/scenes/scenes.h"
#include "base/file.h"
#include "tests/layers/layers_test_util.h"

using layerstest::RGB;

namespace {

constexpr int kW = 1280, kH = 720;

struct DrawCall {
    GLenum mode;
    int count;
};
std::vector<DrawCall> g_draws;
decltype(GL_Application.pglDrawArrays) g_realDrawArrays = nullptr;
decltype(GL_Application.pglDrawElements) g_realDrawElements = nullptr;

void APIENTRY WatchDrawArrays(GLenum mode, GLint first, GLsizei count) {
    g_draws.push_back({mode, count});
    g_realDrawArrays(mode, first, count);
}
// Texturing as it stands at each draw of `g_textureWatch` vertices:
// enabled, and the bound texture.
int g_textureWatch = -1;
std::vector<std::pair<bool, GLint>> g_textureAtDraw;
void APIENTRY WatchDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    g_draws.push_back({mode, count});
    if (count == g_textureWatch) {
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        g_textureAtDraw.push_back({glIsEnabled(GL_TEXTURE_2D) == GL_TRUE, bound});
    }
    g_realDrawElements(mode, count, type, indices);
}

// The first turn about x after each walker body is the walker's left hip.
decltype(GL_Application.pglRotatef) g_realRotatef = nullptr;
std::vector<float> g_hips;
bool AfterBody() {
    const int body = 3 * Assets().meshes[MESH_WALKER_BODY].triangleCount;
    return !g_draws.empty() && g_draws.back().mode == GL_TRIANGLES && g_draws.back().count == body;
}
// The walker's read-outs turn upright (90 degrees about x) after the world
// turn about z: their origin in the turned world, from the modelview after
// the last turn about z and the one after they stand up.
GLfloat g_turned[16];
std::vector<std::array<float, 3>> g_readouts;
std::array<float, 3> InTurnedWorld(const GLfloat* m) {
    // The turn is rigid: its inverse is the transposed rotation after
    // taking the translation off.
    const float p[3] = {m[12] - g_turned[12], m[13] - g_turned[13], m[14] - g_turned[14]};
    std::array<float, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = g_turned[4 * i] * p[0] + g_turned[4 * i + 1] * p[1] + g_turned[4 * i + 2] * p[2];
    return out;
}
void APIENTRY WatchRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    if (x == 1 && y == 0 && z == 0 && AfterBody() && g_hips.size() < g_draws.size()) {
        g_hips.push_back(angle);
        g_draws.push_back({GL_NONE, 0}); // one hip per body
    }
    g_realRotatef(angle, x, y, z);
    if (x == 0 && y == 0 && z == 1) glGetFloatv(GL_MODELVIEW_MATRIX, g_turned);
    if (angle == 90 && x == 1 && y == 0 && z == 0) {
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        g_readouts.push_back(InTurnedWorld(m));
    }
}

// One 1280 x 720 window, the show's data loaded without the loading
// screen's draws, and the draw calls watched.
bool StartShow() {
    static int state = 0; // 0 not tried, 1 ready, -1 failed
    if (state) return state > 0;
    state = -1;
    layerstest::StartBase();
    if (wmInit() != 0) return false;
    WmWindow* window = wmNewWindow(0, 0, kW, kH);
    if (!window || wmShowWindow(window) != 0 || GL_LoadAll() != 0) return false;
    GL_CheckExtensions();
    const std::string pack = std::string(VARLINGS_BINARY_DIR) + "/bin/data.dat";
    if (SYS_FilePackOpen(pack.c_str()) != 0) return false;
    g_demo.width = kW;
    g_demo.height = kH;
    LoadingSetQuiet(true);
    InitTextures();
    LoadAssets();
    PrepareScenes();
    g_realDrawArrays = GL_Application.pglDrawArrays;
    g_realDrawElements = GL_Application.pglDrawElements;
    GL_Application.pglDrawArrays = WatchDrawArrays;
    GL_Application.pglDrawElements = WatchDrawElements;
    g_realRotatef = GL_Application.pglRotatef;
    GL_Application.pglRotatef = WatchRotatef;
    state = 1;
    return true;
}

class Scenes : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
        ASSERT_TRUE(StartShow()) << "no display or no data.dat";
    }
    // Draws the frame of demo time T as the main loop does, watching the calls.
    void Frame(int T) {
        const DemoTime now = DemoTimeAt(T);
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glColor3f(1, 1, 1);
        g_draws.clear();
        g_hips.clear();
        g_readouts.clear();
        g_textureAtDraw.clear();
        DrawScenes(now.T, now.pattern, now.row);
        glFinish();
    }
    // The frame, bottom row first, 3 bytes per pixel.
    std::vector<uint8_t> ReadFrame() {
        std::vector<uint8_t> pixels((size_t)kW * kH * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // Draw calls of a mode with a vertex count.
    static int Calls(GLenum mode, int count) {
        int n = 0;
        for (const DrawCall& d : g_draws)
            n += d.mode == mode && d.count == count;
        return n;
    }
};

// The field of a straight sweep: every grid point, every ball in order.
std::vector<float> ReferenceField(int T, float k) {
    std::vector<float> field(32 * 32 * 32, 0.0f);
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
            for (int z = 0; z < 32; ++z) {
                float v = 0;
                for (const Metaball& b : Tables().balls) {
                    float c[3];
                    for (int a = 0; a < 3; ++a) {
                        float angle = (float)T / (float)b.period[a];
                        c[a] = (b.choice[a] == 1 ? std::cos(angle) : std::sin(angle)) *
                                   (float)(12 - b.size) * (float)b.sign[a] +
                               16;
                    }
                    float dx = x - c[0], dy = y - c[1], dz = z - c[2];
                    v += std::max(0.0f, k * b.size - std::sqrt(dx * dx + dy * dy + dz * dz));
                }
                field[x + 32 * y + 1024 * z] = v;
            }
    return field;
}

int Triangles(const std::vector<float>& field) {
    return PolygoniseTo(
        field.data(), MetaballCorners(), [](const float*, const float*, void*) {}, nullptr);
}
} // namespace

TEST_F(Scenes, MetaballsHaveFullSizeUntil25950AndNoSurfaceFrom29400) {
    struct Case {
        int T;
        float k; // the size factor the field must have been made with
        bool surface;
    } cases[] = {{4000, 1, true},
                 {25950, 1, true},
                 {27675, 0.5f, true},
                 {29400, 0, false},
                 {29999, 0, false}};
    std::vector<float> field(32 * 32 * 32);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.T);
        MetaballField(c.T, field.data());
        std::vector<float> reference = ReferenceField(c.T, c.k);
        for (size_t i = 0; i < field.size(); ++i)
            ASSERT_NEAR(field[i], reference[i], 1e-4f) << "grid index " << i;
        if (c.surface)
            EXPECT_GT(Triangles(field), 100);
        else
            EXPECT_EQ(Triangles(field), 0);
    }
    // Just after 25950 the balls have started to shrink.
    MetaballField(25951, field.data());
    std::vector<float> full = ReferenceField(25951, 1);
    float most = 0, mostFull = 0;
    for (size_t i = 0; i < field.size(); ++i)
        most = std::max(most, field[i]), mostFull = std::max(mostFull, full[i]);
    EXPECT_LT(most, mostFull);
}

TEST_F(Scenes, MetaballSurfaceIsDrawnInBothPassesAndVanishesAt29400) {
    Frame(20000);
    std::vector<float> field(32 * 32 * 32);
    MetaballField(20000, field.data());
    const int vertices = 3 * Triangles(field);
    ASSERT_GT(vertices, 0);
    EXPECT_EQ(Calls(GL_TRIANGLES, vertices), 2);
    Frame(29400);
    for (const DrawCall& d : g_draws)
        EXPECT_NE(d.mode, (GLenum)GL_TRIANGLES);
}

TEST_F(Scenes, BurstSpritesOnlyBetween26260And28125) {
    struct Case {
        int T;
        bool burst;
    } cases[] = {{25000, false}, {26255, false}, {26260, false}, {26270, true},
                 {27500, true},  {28124, true},  {28125, false}, {29000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.T);
        Frame(c.T);
        EXPECT_EQ(Calls(GL_QUADS, 4 * BURST_SPRITES), c.burst ? 1 : 0);
    }
}

TEST_F(Scenes, BurstLeavesItsPicturesFilteringAsItFoundIt) {
    // Large sprites are drawn with plain linear filtering; the object row
    // reflects the same picture later, trilinear.
    for (int T : {26300, 27500}) {
        Frame(T);
        glBindTexture(GL_TEXTURE_2D, Assets().robbanas);
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR) << T;
    }
}

TEST_F(Scenes, LogoZoomBefore33750IsTheCentrePixelAloneInWhite) {
    for (int T : {30000, 31000, 33749}) {
        SCOPED_TRACE(T);
        const uint64_t drawn = DemoRandomDrawn();
        Frame(T);
        EXPECT_EQ(DemoRandomDrawn(), drawn) << "the centre pixel draws no grey";
        EXPECT_EQ(Calls(GL_QUADS, 4), 1);
        EXPECT_FLOAT_EQ(LogoZoom(T), 1280);
    }
    QuadBatch batch;
    QuadBatchReserve(&batch, LOGO_MOSAIC_MAX);
    LogoMosaic(1280, &batch);
    ASSERT_EQ(batch.count, 1);
    // One pixel is 1280 units: as wide as the screen and taller than it.
    EXPECT_FLOAT_EQ(batch.xy[0], 0);
    EXPECT_FLOAT_EQ(batch.xy[1], -280);
    EXPECT_FLOAT_EQ(batch.xy[4], 1280);
    EXPECT_FLOAT_EQ(batch.xy[5], 1000);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(batch.rgba[k], 1.0f);
}

TEST_F(Scenes, MosaicDrawsTheQuadsOfAFullSweepWithOneGreyEach) {
    // The picture as the file holds it, read here rather than taken from the loader.
    WholeFile logo;
    logo.data = ReadWholeFile("Mainlogo.tga", &logo.size);
    ASSERT_GE(logo.size, 18 + 6144 * 1024);
    const uint8_t* pixels = logo.data + 18;
    QuadBatch batch;
    QuadBatchReserve(&batch, LOGO_MOSAIC_MAX);
    for (float Z : {1000.0f, 300.0f, 64.0f, 31.5f, 8.01f}) {
        SCOPED_TRACE(Z);
        // The sweep of the whole picture: which pixels are drawn, in order.
        std::vector<std::pair<int, int>> expected;
        for (int x = 0; x < 2048; ++x)
            for (int y = 0; y < 1024; ++y) {
                const uint8_t b = pixels[6144 * y + 3 * x];
                if (b == 255) continue;
                const float x0 = (x - 0.5f - 1024) * Z + 640, x1 = (x + 0.5f - 1024) * Z + 640;
                const float y0 = (y - 0.5f - 512) * Z + 360, y1 = (y + 0.5f - 512) * Z + 360;
                if (x1 <= 0 || x0 >= 1280 || y1 <= 0 || y0 >= 720) continue;
                expected.push_back({x, y});
            }
        const uint64_t before = DemoRandomDrawn();
        LogoMosaic(Z, &batch);
        ASSERT_EQ(batch.count, (int)expected.size());
        bool centre = false;
        for (int q = 0; q < batch.count; ++q) {
            const auto [x, y] = expected[q];
            centre |= x == 1024 && y == 512;
            ASSERT_FLOAT_EQ(batch.xy[8 * q], (x - 0.5f - 1024) * Z + 640) << "quad " << q;
            ASSERT_FLOAT_EQ(batch.xy[8 * q + 1], (y - 0.5f - 512) * Z + 360) << "quad " << q;
            const float grey = batch.rgba[16 * q];
            const float b = pixels[6144 * y + 3 * x] / 127.0f;
            if (x == 1024 && y == 512)
                EXPECT_EQ(grey, 1.0f);
            else
                EXPECT_TRUE(grey == b || grey == b + 1 / 256.0f || grey == b + 2 / 256.0f ||
                            grey == b + 3 / 256.0f)
                    << "quad " << q << " grey " << grey;
        }
        EXPECT_EQ(DemoRandomDrawn() - before, expected.size() - (centre ? 1 : 0));
    }
    ReleaseWhole(logo);
}

TEST_F(Scenes, BreakupTilesStartStillAndNeverMoveBack) {
    EXPECT_EQ(BreakupParameter(39375, 0, 0), 0.0f);
    const Vec3 p = PathPoint(&Tables().breakup[0], BreakupParameter(39375, 0, 0));
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    // Every tile, frame after frame: the parameter never falls.
    for (int i = 0; i < BREAKUP_COLUMNS; i += 7)
        for (int j = 0; j < BREAKUP_ROWS; j += 5) {
            float last = 0;
            for (int T = 37500; T < 45000; T += 50) {
                const float s = BreakupParameter(T, i, j);
                ASSERT_GE(s, last) << "tile " << i << ", " << j << " at " << T;
                last = s;
            }
        }
    // The bottom row leaves first: by the end it has gone further than the top.
    EXPECT_GT(BreakupParameter(44999, 100, 0), BreakupParameter(44999, 100, 179));
}

TEST_F(Scenes, BreakupBeforeAnyTileLeavesShowsTheLogosCentre) {
    // At 38500 every parameter is still below 0 and the flash is over.
    Frame(38500);
    const std::vector<uint8_t> frame = ReadFrame();
    WholeFile logoFile;
    logoFile.data = ReadWholeFile("Mainlogo.tga", &logoFile.size);
    ASSERT_GE(logoFile.size, 18 + 6144 * 1024);
    const uint8_t* logo = logoFile.data + 18;
    const uint8_t* tiles = Assets().mainlogoRaw.data;
    int mismatched = 0, logoPixels = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* got = &frame[3 * ((size_t)y * kW + x)];
            RGB want{255, 255, 255}; // the white flash at 0 behind empty tiles
            if (tiles[(y / 4) * 320 + x / 4] != 255) {
                const uint8_t* bgr = logo + 6144 * (152 + y) + 3 * (384 + x);
                want = {bgr[2], bgr[1], bgr[0]};
                ++logoPixels;
            }
            if (std::abs(got[0] - want.r) > 3 || std::abs(got[1] - want.g) > 3 ||
                std::abs(got[2] - want.b) > 3) {
                if (++mismatched < 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": (" << +got[0] << ", "
                                  << +got[1] << ", " << +got[2] << "), expected " << want;
            }
        }
    EXPECT_EQ(mismatched, 0);
    EXPECT_GT(logoPixels, 20000) << "the logo covers a good part of the screen";
    ReleaseWhole(logoFile);
}

TEST_F(Scenes, PatternEightHasTwentyOneWalkersOutOfStep) {
    const Mesh& body = Assets().meshes[MESH_WALKER_BODY];
    const Mesh& robot = Assets().meshes[MESH_ROBOT];
    ASSERT_NE(body.triangleCount, robot.triangleCount) << "the test tells them apart by size";
    struct Case {
        int T, walkers;
    } cases[] = {{46000, 1}, {53000, 1}, {61000, 21}, {68000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.T);
        Frame(c.T);
        // One pass, the mirrored one.
        EXPECT_EQ(Calls(GL_TRIANGLES, 3 * body.triangleCount), c.walkers);
        // The crowd steps out of phase: its hips stand at many angles.
        ASSERT_EQ(g_hips.size(), (size_t)c.walkers);
        const std::set<float> angles(g_hips.begin(), g_hips.end());
        EXPECT_GE(angles.size(), c.walkers > 1 ? 15u : 1u);
    }
}

// In pattern 6 the floating read-outs stand on the walker: they rise and
// fall with its bob and rock with its sway, 35 units above its hips.
TEST_F(Scenes, WalkerReadOutsRiseAndRockWithItsStep) {
    const float pi = 3.14159265358979f;
    std::array<float, 3> seen[2];
    const int times[2] = {45000, 45469};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(times[k]);
        Frame(times[k]);
        ASSERT_EQ(g_readouts.size(), 1u);
        seen[k] = g_readouts[0];
        const float phase = (times[k] - 45000) / 7.5f * pi / 125;
        const float bob = std::cos(pi / 4 + 2 * phase), sway = -3 * std::sin(phase) * pi / 180;
        EXPECT_NEAR(seen[k][0], 35 * std::sin(sway), 2e-3f);
        EXPECT_NEAR(seen[k][1], 0, 2e-3f);
        EXPECT_NEAR(seen[k][2], bob + 35 * std::cos(sway), 2e-3f);
    }
    // Between the two times they move well over a unit sideways and down.
    EXPECT_GT(std::fabs(seen[1][0] - seen[0][0]), 1.5f);
    EXPECT_GT(seen[0][2] - seen[1][2], 1.2f);
}

// The glass sphere of the objects scene is drawn, in both drawings of the
// group, with the environment texture still bound from the ring before it.
TEST_F(Scenes, ObjectsGlassSphereKeepsTheEnvironmentTexture) {
    const Mesh& glass = Assets().meshes[MESH_SPHERE002];
    for (int m = 0; m < MESH_COUNT; ++m)
        if (m != MESH_SPHERE002) {
            ASSERT_NE(Assets().meshes[m].triangleCount, glass.triangleCount) << kMeshNames[m];
        }
    g_textureWatch = 3 * glass.triangleCount;
    Frame(100000);
    g_textureWatch = -1;
    ASSERT_EQ(g_textureAtDraw.size(), 2u);
    for (const auto& [enabled, bound] : g_textureAtDraw) {
        EXPECT_TRUE(enabled);
        EXPECT_EQ(bound, (GLint)Assets().envmap);
    }
}

TEST_F(Scenes, WalkerBlueprintsDrawOneMoreTriangleEachMillisecond) {
    const int N = Assets().meshes[MESH_ROBOT].triangleCount;
    ASSERT_GT(N, 8);
    for (int d : {1, 2, 300}) {
        SCOPED_TRACE(d);
        Frame(45000 + d);
        std::vector<int> views;
        for (const DrawCall& c : g_draws)
            if (c.mode == GL_LINES && c.count % 6 == 0 && c.count < 6 * N)
                views.push_back(c.count / 6);
        const std::vector<int> want = {d % N, (N / 4 + d) % N, (N / 2 + d) % N,
                                       (N / 2 + N / 4 + d) % N};
        EXPECT_EQ(views, want);
    }
}

TEST_F(Scenes, RebootTilesStartOnTheirGridAndRestOnTheBootPoints) {
    for (int n = 0; n < REBOOT_TILES; ++n) {
        const int i = n % REBOOT_COLUMNS, j = n / REBOOT_COLUMNS;
        const Vec3 start = RebootTilePosition(n, 75000);
        ASSERT_FLOAT_EQ(start.x, i * 1280.0f / 166.0f) << "tile " << n;
        ASSERT_FLOAT_EQ(start.y, j * 720.0f / 94.0f) << "tile " << n;
        const Vec3 home = Tables().bootPoints[n].position;
        for (int T : {81000, 82000, 82499}) {
            const Vec3 p = RebootTilePosition(n, T);
            ASSERT_EQ(p.x, home.x) << "tile " << n << " at " << T;
            ASSERT_EQ(p.y, home.y) << "tile " << n << " at " << T;
        }
    }
    float w, h;
    RebootTileSize(75000, &w, &h);
    EXPECT_NEAR(w, 8.710844f, 1e-5f);
    EXPECT_NEAR(h, 8.659575f, 1e-5f);
    RebootTileSize(81000, &w, &h);
    EXPECT_EQ(w, 1.0f);
    EXPECT_EQ(h, 1.0f);
}

TEST_F(Scenes, RebootAt75000ShowsTheLastFrameTileForTile) {
    // The last frame as GL holds it, top row first.
    glBindTexture(GL_TEXTURE_2D, Assets().lastframe);
    int tw = 0, th = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
    ASSERT_GT(tw * th, 0);
    std::vector<uint8_t> texels((size_t)tw * th * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());

    Frame(75000);
    const std::vector<uint8_t> frame = ReadFrame();
    float w, h;
    RebootTileSize(75000, &w, &h);
    int checked = 0;
    for (int n = 0; n < REBOOT_TILES; n += 13) {
        const int i = n % REBOOT_COLUMNS, j = n / REBOOT_COLUMNS;
        const Vec3 p = RebootTilePosition(n, 75000);
        // A pixel near the tile's lower-left corner: only this tile covers it.
        const int px = (int)std::ceil(p.x + 1), py = (int)std::ceil(p.y + 1);
        if (py >= 620 || px >= kW || py >= kH) continue; // the caption band
        const float u = i / 166.0f + (px + 0.5f - p.x) / w / 166.0f;
        const float v = 1 - j / 94.0f - (py + 0.5f - p.y) / h / 94.0f;
        const int tx = std::min(tw - 1, (int)(u * tw)), ty = std::min(th - 1, (int)(v * th));
        const uint8_t* got = &frame[3 * ((size_t)py * kW + px)];
        // Filtering blends the texel with its neighbours: the pixel lies
        // within what the texels around the sampled point span.
        for (int k = 0; k < 3; ++k) {
            int lo = 255, hi = 0;
            for (int y = std::max(0, ty - 1); y <= std::min(th - 1, ty + 1); ++y)
                for (int x = std::max(0, tx - 1); x <= std::min(tw - 1, tx + 1); ++x) {
                    const int c = texels[3 * ((size_t)y * tw + x) + k];
                    lo = std::min(lo, c), hi = std::max(hi, c);
                }
            EXPECT_GE(got[k], lo - 3) << "tile " << n << " channel " << k;
            EXPECT_LE(got[k], hi + 3) << "tile " << n << " channel " << k;
        }
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}

TEST_F(Scenes, RebootFrom81000ShowsTheBootPictureOnItsPoints) {
    Frame(81000);
    const std::vector<uint8_t> frame = ReadFrame();
    const std::vector<BootPoint>& points = Tables().bootPoints;
    int checked = 0;
    for (int n = 0; n < REBOOT_TILES; n += 17) {
        const BootPoint& b = points[n];
        const int x = (int)b.position.x, y = (int)b.position.y;
        if (y >= 620 || y < 50) continue; // the caption and progress bar of reboot2.ife
        const uint8_t* got = &frame[3 * ((size_t)y * kW + x)];
        EXPECT_NEAR(got[0], b.red * 255, 2) << "point " << n;
        EXPECT_NEAR(got[1], b.green * 255, 2) << "point " << n;
        EXPECT_NEAR(got[2], b.blue * 255, 2) << "point " << n;
        ++checked;
    }
    EXPECT_GT(checked, 500);
}

TEST_F(Scenes, ABatchLargerThanOnePieceDrawsEveryQuadOnce) {
    // One-pixel quads on distinct pixels, two whole pieces and a short one.
    const int quads = 2 * kQuadBatchPiece + 5;
    QuadBatch batch;
    QuadBatchReserve(&batch, quads);
    batch.count = quads;
    for (int q = 0; q < quads; ++q) {
        const float x = (float)(q % kW), y = (float)(q / kW);
        QuadBatchRect(&batch, q, x, y, x + 1, y + 1);
        QuadBatchColour(&batch, q, 1, 1, 1, 1);
    }
    glViewport(0, 0, kW, kH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kW, 0, kH, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    g_draws.clear();
    QuadBatchDraw(&batch, BATCH_COLOURS);
    glFinish();

    EXPECT_EQ(Calls(GL_QUADS, 4 * kQuadBatchPiece), 2);
    EXPECT_EQ(Calls(GL_QUADS, 4 * 5), 1);
    const std::vector<uint8_t> frame = ReadFrame();
    int lit = 0, misplaced = 0;
    for (int i = 0; i < kW * kH; ++i) {
        const bool on = frame[3 * (size_t)i] == 255;
        lit += on;
        misplaced += on != (i < quads);
    }
    EXPECT_EQ(lit, quads);
    EXPECT_EQ(misplaced, 0);
}

namespace {
// A grey frame with a few coloured blocks inside `box`, copied into the
// frame copy, then cleared as the objects scene clears before a blur.
void BusyPicture(const PixelBox& box, bool clearAfter) {
    glViewport(0, 0, kW, kH);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    const float colours[3][3] = {{0.9f, 0.2f, 0.1f}, {0.1f, 0.8f, 0.3f}, {0.2f, 0.3f, 0.9f}};
    for (int k = 0; k < 3; ++k) {
        glScissor(box.x0 + k * w / 3, box.y0 + (k % 2) * h / 2, w / 3, h / 2);
        glClearColor(colours[k][0], colours[k][1], colours[k][2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    CopyFrameToTexture();
    if (clearAfter) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}
} // namespace

TEST_F(Scenes, ABlurOverAOneColourFrameIsDrawnOverItsBusyBoxWithTheWholePassesPixels) {
    // The blur files of the objects scene over a grey frame with blocks in a
    // box: drawn in parts the frame must be the whole pass's to the bit, and
    // the parts must leave out most of the frame.
    struct Case {
        const char* what;
        IfeId id;
        PixelBox box;
        bool clearAfter; // the vertical blur is drawn over a cleared frame
        bool parts;      // a corner is free for the probe
        int below = 0;   // the letterbox reaches this far past the window's bottom and top
    } cases[] = {
        {"vertical, middle", IFE_V_BLUR, {500, 250, 780, 470}, true, true},
        {"horizontal over the picture", IFE_H_BLUR, {500, 250, 780, 470}, false, true},
        {"vertical, near the bottom edge", IFE_V_BLUR, {300, 2, 600, 200}, true, true},
        {"nothing busy", IFE_H_BLUR, {}, false, true},
        {"busy to every corner: drawn whole", IFE_V_BLUR, {0, 0, kW, kH}, true, false},
        {"a letterbox taller than the window: drawn whole",
         IFE_H_BLUR,
         {500, 250, 780, 470},
         false,
         false,
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BusyPicture(c.box.Empty() ? PixelBox{600, 300, 600, 300} : c.box, c.clearAfter);
        const PixelBox found = BusyBox();
        if (!c.clearAfter) {
            EXPECT_EQ(found.x0, c.box.x0);
            EXPECT_EQ(found.y1, c.box.y1);
        }
        const PixelBox busy = c.clearAfter ? c.box : found;
        glViewport(0, -c.below, kW, kH + 2 * c.below);
        if (c.below) {
            const PixelBox past = BusyBox(); // busy everywhere: it cannot be read
            EXPECT_EQ(past.y0, -c.below);
            EXPECT_EQ(past.y1, kH + c.below);
        }
        const PixelBox left = DrawOverBackground(c.id, 1000, busy);
        glFinish();
        const std::vector<uint8_t> parts = ReadFrame();

        BusyPicture(c.box.Empty() ? PixelBox{600, 300, 600, 300} : c.box, c.clearAfter);
        glViewport(0, -c.below, kW, kH + 2 * c.below);
        Draw(c.id, 1000);
        glFinish();
        const std::vector<uint8_t> whole = ReadFrame();
        EXPECT_TRUE(parts == whole);
        glViewport(0, 0, kW, kH);
        const long area = (long)(left.x1 - left.x0) * (left.y1 - left.y0);
        if (c.parts)
            EXPECT_LT(area, (long)kW * kH / 2);
        else
            EXPECT_EQ(area, (long)kW * (kH + 2 * c.below));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
    glDisable(GL_BLEND);
}

TEST_F(Scenes, TheReadOutsAndTheRewindDotsGoOutInOneDrawEach) {
    // Immediate-mode vertices are cut into draws wherever the driver's
    // buffer fills, and where a cut falls moved a pixel of the read-outs by
    // what had been drawn seconds before; one draw of every character (36
    // lines of 29 and of 15 characters, four corners each) cannot be cut.
    Frame(69750);
    EXPECT_EQ(Calls(GL_QUADS, 4 * 36 * (29 + 15)), 1);
    g_draws.clear();
    DrawRewindDots(DemoPatternStart(DEMO_REWIND_PATTERN) + 3000);
    const int dots = std::min((int)Tables().dots.size(), (int)REWIND_DOTS);
    ASSERT_GT(dots, 0);
    EXPECT_EQ(Calls(GL_POINTS, 2 * dots), 1); // a grey and a black point per dot
    glDisable(GL_BLEND);
}
