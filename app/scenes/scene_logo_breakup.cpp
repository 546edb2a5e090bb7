// The logo break-up (pattern 5): the title logo, as the zoom left it, falls
// apart into 4 x 4 tiles that leave row after row, fly out to the left along
// their paths and grow as they go.
//
// Which tiles exist (the bytes of "Mainlogo.raw" that are not 255) and the
// texture rectangle of each are fixed, so they are listed once; every frame
// only moves the listed tiles along their paths and draws them from one
// array in the order of the tile loop (i outer, j inner).
#include "app/scenes/scene_steps.h"
#include "app/scenes/scene_util.h"
#include "app/tables.h"
#include "app/timeline.h"
#include "gl/gl.h"

namespace {
QuadBatch g_tiles;
std::vector<int> g_tileIndex; // i * 180 + j of every tile drawn, in loop order
bool g_prepared = false;

void PrepareTiles() {
    const uint8_t* mask = Assets().mainlogoRaw.data;
    g_tileIndex.clear();
    for (int i = 0; i < BREAKUP_COLUMNS; ++i)
        for (int j = 0; j < BREAKUP_ROWS; ++j)
            if (mask[j * BREAKUP_COLUMNS + i] != 255) g_tileIndex.push_back(i * BREAKUP_ROWS + j);
    QuadBatchReserve(&g_tiles, (int)g_tileIndex.size());
    for (size_t q = 0; q < g_tileIndex.size(); ++q) {
        const int i = g_tileIndex[q] / BREAKUP_ROWS, j = g_tileIndex[q] % BREAKUP_ROWS;
        const float u0 = (384 + 4 * i) / 2048.0f, u1 = (384 + 4 * i + 4) / 2048.0f;
        const float v0 = 1 - (152 + 4 * j) / 1024.0f, v1 = 1 - (152 + 4 * j + 4) / 1024.0f;
        const float st[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
        std::copy(st, st + 8, &g_tiles.st[8 * q]);
    }
    g_prepared = true;
}
} // namespace

namespace {
// A quarter into the pattern the tiles start to leave.
constexpr int kBreakStart = DemoPatternStart(5) + DEMO_PATTERN_LENGTH / 4; // 39375
} // namespace

float BreakupParameter(int T, int i, int j) {
    const RandomTriple& r = Tables().triples[i + 320 * j];
    const float s = (T - kBreakStart) / 1200.0f * (r.x + 1) - r.y - (320 * j + i) / 57600.0f * 2;
    return std::max(s, 0.0f);
}

void LogoBreakupUpdate(int T) {
    if (!g_prepared) PrepareTiles();
    const std::vector<Path>& paths = Tables().breakup;
    for (size_t q = 0; q < g_tileIndex.size(); ++q) {
        const int i = g_tileIndex[q] / BREAKUP_ROWS, j = g_tileIndex[q] % BREAKUP_ROWS;
        const float s = BreakupParameter(T, i, j);
        const Vec3 p = PathPoint(&paths[g_tileIndex[q]], s);
        const float size = 4 * (4 * s + 1);
        QuadBatchRect(&g_tiles, (int)q, p.x, p.y, p.x + size, p.y + size);
    }
    g_tiles.count = (int)g_tileIndex.size();
}

void LogoBreakupDraw(int T) {
    Flash(0);
    Pass2D();
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, Assets().mainlogoTexture);
    QuadBatchDraw(&g_tiles, BATCH_TEXCOORDS);
    Flash((float)(T - DemoPatternStart(5)));
}

void SceneLogoBreakup(int T, int, int) {
    LogoBreakupUpdate(T);
    LogoBreakupDraw(T);
}
