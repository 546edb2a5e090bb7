// The eye (patterns 11 and 12): see scenes.h.
//
// Every opaque pixel of "szem.tga" is drawn as a small copy of the whole
// eye picture, so from afar the copies add up to the eye again and from
// close by each one is an eye. The picture first zooms in from ten times
// its size during pattern 11; from 90000 the pixels burst, row after row
// (75 pixels per millisecond), each along its own random triple, growing as
// it goes; the last second fades everything out.
//
// The quads live in arrays made once after loading (one per opaque pixel,
// in the picture's row order, which is also the drawing order that decides
// how the translucent copies overlap). Each frame only rewrites the
// positions of the quads in flight (and of those in flight the frame
// before, which may have to go back to rest when time runs backwards, as in
// the rewind), and their colours when the fade moves, and draws them with
// one call; the pixels are those of drawing them one by one.
#include <algorithm>

#include "app/scenes/scene_steps.h"
#include "app/scenes/scene_util.h"
#include "app/timeline.h"
#include "gl/gl.h"

namespace {
EyeQuads g_eye;

constexpr int kBurstStart = DemoPatternStart(12);       // the quads fly apart
constexpr int kFadeStart = DemoPatternStart(13) - 1000; // the last second fades out
// Texture coordinates of the four corners, from the lower left
// counter-clockwise: each quad shows the whole picture.
constexpr float kCorners[8] = {0, 1, 1, 1, 1, 0, 0, 0};
} // namespace

float EyeZoom(int T) {
    const float k = 1 - std::min(1.0f, (T - DemoPatternStart(11)) / 7500.0f);
    return 10.002f - 10 * (1 - k * k * k * k * k);
}

void BuildEyeQuads(EyeQuads& q, const uint8_t* szem, const std::vector<RandomTriple>& triples) {
    q = EyeQuads();
    if (!szem || triples.size() < (size_t)EYE_SIZE * EYE_SIZE) return;
    for (uint32_t w = 0; w < EYE_SIZE * EYE_SIZE; ++w) {
        const uint8_t* p = szem + 18 + 4 * w; // y = w / 512 rows of 2048 bytes
        if (p[3] == 0) continue;
        const uint32_t x = w % EYE_SIZE, y = w / EYE_SIZE;
        const RandomTriple& r = triples[y + EYE_SIZE * x];
        q.pixel.push_back(w);
        q.rx.push_back(r.x);
        q.ry.push_back(r.y);
        q.blue.push_back(p[0] / 255.0f);
        q.alpha.push_back((float)p[3]);
    }
    q.count = q.batch.count = (int)q.pixel.size();
    q.moved = q.count;
    QuadBatchReserve(&q.batch, q.count);
    QuadBatchSameTexCoords(&q.batch, kCorners);
}

void EyeQuadsAt(EyeQuads& q, int T) {
    const float t = (float)(T - kBurstStart);
    // Pixels leave in drawing order, so the quads in flight are a leading
    // run; past it and past the run of the last frame every quad is at rest
    // already (d = 0), written by the same formula.
    int moving = 0;
    for (int k = 0; k < q.count; ++k) {
        const uint32_t w = q.pixel[k];
        const float d = std::max(0.0f, t - (float)w / 75.0f) / 200.0f;
        if (d > 0)
            moving = k + 1;
        else if (k >= q.moved)
            break;
        const float x = (float)(w % EYE_SIZE), y = (float)(w / EYE_SIZE);
        const float x0 = (q.rx[k] - 0.5f) * d * 20 + (x - 256 + 0.5f);
        const float y0 = (y - 256 + 0.5f) * 16 / 9 + (q.ry[k] - 0.5f) * d * 20;
        const float s = d / 5 + 1;
        QuadBatchRect(&q.batch, k, x0, y0, x0 + s, y0 + 1.7777778f * s);
    }
    q.moved = moving;
    const float fade = 1 - std::max(0.0f, (T - kFadeStart) / 1000.0f);
    if (fade == q.fade) return;
    q.fade = fade;
    for (int k = 0; k < q.count; ++k)
        QuadBatchColour(&q.batch, k, q.blue[k], q.blue[k], q.blue[k], q.alpha[k] * fade / 255);
}

void PrepareEyeQuads() {
    BuildEyeQuads(g_eye, Assets().szem.data, Tables().triples);
}

void EyeUpdate(int T) {
    EyeQuadsAt(g_eye, T);
}

void EyeDraw(int T) {
    const int pattern = T / DEMO_PATTERN_LENGTH;
    Flash(0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Assets().szemTexture);
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    const float z = EyeZoom(T);
    glScalef(z, z, z);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    QuadBatchDraw(&g_eye.batch, BATCH_TEXCOORDS | BATCH_COLOURS);
    glColor3f(1, 1, 1);

    PatternClose(T, pattern, IFE_REDESIGN);
}

void SceneEye(int T, int, int) {
    EyeUpdate(T);
    EyeDraw(T);
}
