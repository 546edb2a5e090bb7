// The reboot (pattern 10): the last frame of the walker breaks into 166 x 94
// tiles that fly over two way points and settle on the marked points of the
// boot picture, shrinking to single pixels, while the boot picture's colours
// fade in over them; then the boot screen itself comes up.
//
// Both passes draw the same 15,604 quads, tile after tile (j outer, i
// inner). Their texture rectangles and colours are fixed, so they are filled
// in once; a frame moves the tiles along their paths into one position array
// and sets the colour pass's alpha.
#include <cmath>

#include "app/scenes/scene_steps.h"
#include "app/scenes/scene_util.h"
#include "app/tables.h"
#include "app/timeline.h"
#include "gl/gl.h"

namespace {
QuadBatch g_tiles;

void PrepareTiles() {
    QuadBatchReserve(&g_tiles, REBOOT_TILES);
    const std::vector<BootPoint>& points = Tables().bootPoints;
    for (int j = 0; j < REBOOT_ROWS; ++j)
        for (int i = 0; i < REBOOT_COLUMNS; ++i) {
            const int n = REBOOT_COLUMNS * j + i;
            const float u0 = i / 166.0f, u1 = i / 166.0f + 1 / 166.0f;
            const float v0 = 1 - j / 94.0f, v1 = 1 - j / 94.0f - 1 / 94.0f;
            const float st[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
            std::copy(st, st + 8, &g_tiles.st[8 * (size_t)n]);
            const BootPoint& b = points[n];
            QuadBatchColour(&g_tiles, n, b.red, b.green, b.blue, 0);
        }
    g_tiles.count = REBOOT_TILES;
}
} // namespace

namespace {
// The tiles shrink to 1 x 1 and their colour pass turns opaque over the
// pattern's first six seconds; then reboot.ife starts.
constexpr int kSettleTime = 6000;
constexpr int kRebootStart = DemoPatternStart(10) + kSettleTime; // 81000
} // namespace

Vec3 RebootTilePosition(int n, int T) {
    const float s = std::max(0.0f, (T - DemoPatternStart(10)) / 3000.0f);
    return PathPoint(&Tables().reboot[n], 2 * s - Tables().triples[n].x);
}

void RebootTileSize(int T, float* w, float* h) {
    const float k = 1 - Clamp((T - DemoPatternStart(10)) / (float)kSettleTime, 0, 1);
    *w = 7.710844f * k + 1;
    *h = 7.659575f * k + 1;
}

void RebootUpdate(int T) {
    if (g_tiles.capacity == 0) PrepareTiles();
    float w, h;
    RebootTileSize(T, &w, &h);
    for (int n = 0; n < REBOOT_TILES; ++n) {
        const Vec3 p = RebootTilePosition(n, T);
        QuadBatchRect(&g_tiles, n, p.x, p.y, p.x + w, p.y + h);
    }
    const float c = Clamp((T - DemoPatternStart(10)) / (float)kSettleTime, 0, 1);
    const float alpha = c * c * c * c * c;
    for (int n = 0; n < REBOOT_TILES; ++n)
        for (int k = 0; k < 4; ++k)
            g_tiles.rgba[16 * (size_t)n + 4 * k + 3] = alpha;
}

void RebootDraw(int T) {
    Draw(IFE_REBOOTHATTER, 0);
    Pass2D();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Assets().lastframe);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glColor3f(1, 1, 1);
    QuadBatchDraw(&g_tiles, BATCH_TEXCOORDS);

    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    QuadBatchDraw(&g_tiles, BATCH_COLOURS);

    glEnable(GL_TEXTURE_2D);
    ife_interface* reboot = Ife(IFE_REBOOT);
    if (reboot->layer_count > 2) {
        glBindTexture(GL_TEXTURE_2D, (unsigned)reboot->layers[2].texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    if (T > kRebootStart) Draw(IFE_REBOOT, (T - kRebootStart) / 1.4f);
    Draw(IFE_REBOOT2, (T - DemoPatternStart(10)) / 7.5f);
}

void SceneReboot(int T, int, int) {
    RebootUpdate(T);
    RebootDraw(T);
}
