// The logo zoom (pattern 4): the camera falls out of one pixel of the title
// logo. Until 33750 the centre pixel fills the screen; then the zoom Z runs
// from 1280 down to 1 and every logo pixel becomes a small copy of the
// emblem, tinted by the pixel's first byte plus a flicker drawn from the
// random stream, until the whole logo fades in over its own mosaic.
//
// A quad that only touches the screen's edge lies outside it: before 33750
// the centre pixel's quad spans the screen's width exactly and its
// neighbours, which touch its edges, are skipped. Only the pixels whose
// quads may reach the screen are visited: the visible columns and rows are
// worked out from Z with a margin, and the exact skip test of every
// candidate decides, so the quads drawn (and with them the random draws, one
// per drawn quad but the centre's, x outer and y inner) are those of a sweep
// over the whole 2048 x 1024 picture.
#include <cmath>

#include "app/random.h"
#include "app/scenes/scene_steps.h"
#include "app/scenes/scene_util.h"
#include "app/timeline.h"
#include "gl/gl.h"

namespace {
constexpr int LOGO_W = 2048, LOGO_H = 1024, LOGO_CX = 1024, LOGO_CY = 512;
// Half-way through the pattern the zoom starts, with a second flash.
constexpr int kZoomStart = DemoPatternStart(4) + DEMO_PATTERN_LENGTH / 2; // 33750

QuadBatch g_mosaic;

// Texture corners from the lower left, counter-clockwise.
const float kLogoTexCoords[8] = {0, 1, 1, 1, 1, 0, 0, 0};

// The picture's column (or row) range whose quads may reach [0, extent].
void VisibleRange(float Z, int centre, float screenCentre, float extent, int last, int* lo,
                  int* hi) {
    *lo = std::max(0, (int)std::floor((0 - screenCentre) / Z + centre - 1));
    *hi = std::min(last, (int)std::ceil((extent - screenCentre) / Z + centre + 1));
}
} // namespace

float LogoZoom(int T) {
    const float s = T < kZoomStart ? 1.0f : Clamp((1000 - (T - kZoomStart) / 3.75f) / 1000, 0, 1);
    return s * s * s * 1279 + 1;
}

void LogoMosaic(float Z, QuadBatch* batch) {
    batch->count = 0;
    const uint8_t* blue = Assets().mainlogoBlue.data();
    int x0, x1, y0, y1;
    VisibleRange(Z, LOGO_CX, 640, 1280, LOGO_W - 1, &x0, &x1);
    VisibleRange(Z, LOGO_CY, 360, 720, LOGO_H - 1, &y0, &y1);
    for (int x = x0; x <= x1; ++x) {
        const float left = (x - 0.5f - LOGO_CX) * Z + 640, right = (x + 0.5f - LOGO_CX) * Z + 640;
        if (right <= 0 || left >= 1280) continue;
        for (int y = y0; y <= y1; ++y) {
            const uint8_t b = blue[2048 * y + x];
            if (b == 255) continue;
            const float bottom = (y - 0.5f - LOGO_CY) * Z + 360,
                        top = (y + 0.5f - LOGO_CY) * Z + 360;
            if (top <= 0 || bottom >= 720) continue;
            if (batch->count >= batch->capacity) return;
            const int q = batch->count++;
            QuadBatchRect(batch, q, left, bottom, right, top);
            const float g =
                x == LOGO_CX && y == LOGO_CY ? 1.0f : DemoRandom(4) / 256.0f + b / 127.0f;
            QuadBatchColour(batch, q, g, g, g, 1);
        }
    }
}

void LogoZoomUpdate(int T) {
    if (g_mosaic.capacity == 0) {
        QuadBatchReserve(&g_mosaic, LOGO_MOSAIC_MAX);
        QuadBatchSameTexCoords(&g_mosaic, kLogoTexCoords);
    }
    const float Z = LogoZoom(T);
    if (Z > 8)
        LogoMosaic(Z, &g_mosaic);
    else
        g_mosaic.count = 0;
}

void LogoZoomDraw(int T) {
    const DemoAssets& a = Assets();
    Flash(0);
    Pass2D();
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);

    const float Z = LogoZoom(T);
    if (Z > 8) {
        glBindTexture(GL_TEXTURE_2D, Z >= 32 ? a.vlglogoTexture : a.vlglogo128);
        QuadBatchDraw(&g_mosaic, BATCH_TEXCOORDS | BATCH_COLOURS);
    }

    glBindTexture(GL_TEXTURE_2D, a.mainlogoTexture);
    if (Z > 2) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    const float alpha = Z <= 16 ? 1.0f : Z > 64 ? 0.0f : 1 - (Z - 16) / 48;
    glColor4f(1, 1, 1, alpha);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(-1024.5f * Z + 640, -512.5f * Z + 360);
    glTexCoord2f(1, 1);
    glVertex2f(1023.5f * Z + 640, -512.5f * Z + 360);
    glTexCoord2f(1, 0);
    glVertex2f(1023.5f * Z + 640, 511.5f * Z + 360);
    glTexCoord2f(0, 0);
    glVertex2f(-1024.5f * Z + 640, 511.5f * Z + 360);
    glEnd();

    Flash((float)(T - DemoPatternStart(4)));
    if (T > kZoomStart) Flash((float)(T - kZoomStart));
}

void SceneLogoZoom(int T, int, int) {
    LogoZoomUpdate(T);
    LogoZoomDraw(T);
}
