// The objects (patterns 13 and 14): see scenes.h.
//
// A lamp, a reflective ring above it, a dark glass sphere and a tiny walker
// near the camera, turning on a stand. The group is drawn twice per frame:
// the first picture is darkened, copied and blurred vertically into the
// frame copy; the second is darkened less and the copy, blurred once more
// horizontally, is laid over it, so the sharp picture glows. A rain of
// random digits darkens the result, and the whole frame is copied again to
// be split into the anaglyph's red and cyan halves. During pattern 14 the
// camera rises from 0.7 to 13.2 above the stand.
//
// The digit rain draws up to 75 lines of 231 digits (one random(10) per
// digit, line after line, so the random stream moves the same on every
// run). The cells' corners are made once; a frame writes only the glyph
// corners of the digits it drew and draws the lines with one call, with the
// pixels the debug-font text drawer gives.
#include <algorithm>

#include "app/debug_font.h"
#include "app/frame_copy.h"
#include "app/mesh.h"
#include "app/random.h"
#include "app/scenes/scene_steps.h"
#include "app/scenes/scene_util.h"
#include "app/scenes/walker_rig.h"
#include "app/timeline.h"
#include "gl/gl.h"
#include "layers/shader.h"

namespace {
// The rain's cells line after line: their corners made once, their
// texture corners those of the digits last drawn.
QuadBatch g_rain;
float g_digitGlyphs[10][8]; // texture corners of '0' .. '9'

// The object group; `glass` is the blue of the glass sphere.
void ObjectGroup(int T, float glass) {
    const DemoAssets& a = Assets();
    glDisable(GL_CULL_FACE);
    Flash(0);
    ObjectsCamera(T);
    LitSolid();
    glPushMatrix();
    glRotatef(T / 150.0f, 0, 0, 1);
    DrawMesh(&a.meshes[MESH_LIGHTSPHERE]);
    glTranslatef(0.273f, -0.0881f, 2.482f);
    ShaderProgramBegin(a.program, a.envmap);
    DrawMesh(&a.meshes[MESH_RUNDU2]);
    glTranslatef(-0.273f, 0.0881f, -2.482f);
    glShadeModel(GL_SMOOTH);
    ShaderProgramEnd();
    glDisable(GL_LIGHTING);
    // The glass is drawn with the environment texture still bound.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glColor4f(0.01f, 0.01f, glass, 0.8f);
    DrawMesh(&a.meshes[MESH_SPHERE002]);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glPopMatrix();
    ShaderProgramBegin(a.program, a.envmap);
    glTranslatef(6.2f, 0, 0.4f);
    glScalef(0.004f, 0.004f, 0.004f);
    DrawWalker(T / 100.0f);
    ShaderProgramEnd();
    glColor3f(1, 1, 1);
}

void ClearFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
} // namespace

void ObjectsCamera(int T) {
    const float height = 0.7f + std::max(0.0f, (T - DemoPatternStart(14)) / 600.0f);
    SetCamera({70, 16.0f / 9.0f, 0.01f, 10000, {6.7f, 0, height}, {0, 0, 0}, {0, 0, 1}});
}

int DigitRainLines(int T) {
    return (T / 10 + 19) % RAIN_LINES + 1;
}

void PrepareDigitRain() {
    QuadBatchReserve(&g_rain, RAIN_LINES * RAIN_COLUMNS);
    for (int line = 0; line < RAIN_LINES; ++line) {
        // The text drawer's cell mode: row 1.3 line, column 0; each cell is
        // drawn from its top-left corner.
        const float row = (float)(1.3 * line);
        const float y = 1.0f - row * 0.02f;
        for (int c = 0; c < RAIN_COLUMNS; ++c) {
            const float x = (float)c * 0.01f - 1.0f;
            float* v = &g_rain.xy[(size_t)(line * RAIN_COLUMNS + c) * 8];
            v[0] = x, v[1] = y;
            v[2] = x + 0.01f, v[3] = y;
            v[4] = x + 0.01f, v[5] = y - 0.02f;
            v[6] = x, v[7] = y - 0.02f;
        }
    }
    for (int digit = 0; digit < 10; ++digit) {
        float r[4];
        DebugGlyphRect((unsigned char)('0' + digit), r);
        const float corners[8] = {r[0], r[1], r[2], r[1], r[2], r[3], r[0], r[3]};
        std::copy_n(corners, 8, g_digitGlyphs[digit]);
    }
}

void DigitRainUpdate(int T) {
    // Every digit is drawn from the stream, whatever the cells can hold.
    const int cells = DigitRainLines(T) * RAIN_COLUMNS;
    g_rain.count = std::min(cells, g_rain.capacity);
    for (int k = 0; k < cells; ++k) {
        const int digit = DemoRandom(10);
        if (k < g_rain.count) std::copy_n(g_digitGlyphs[digit], 8, &g_rain.st[(size_t)k * 8]);
    }
}

void DigitRainDraw(int) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_debugFontTexture);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(0.11f, 0.11f, 0.11f);
    QuadBatchDraw(&g_rain, BATCH_TEXCOORDS);
    glColor3f(1, 1, 1);
}

void ObjectsUpdate(int T) {
    DigitRainUpdate(T);
}

void ObjectsDraw(int T) {
    const int pattern = T / DEMO_PATTERN_LENGTH;
    // The group stands in the middle of a grey frame: the blurs are drawn
    // over the boxes where the pictures are not grey (scene_util.h).
    ObjectGroup(T, 0.01f); // 1
    Draw(IFE_BLACKFADEOUT, 500);
    const PixelBox first = BusyBox();
    CopyFrameToTexture();
    ClearFrame();
    const PixelBox blurred = DrawOverBackground(IFE_V_BLUR, 1000, first);
    CopyFrameToTexture();
    ClearFrame();

    ObjectGroup(T, 0.02f); // 2
    Draw(IFE_BLACKFADEOUT, 400);
    DrawOverBackground(IFE_H_BLUR, 1000, Union(blurred, BusyBox()));

    DigitRainDraw(T); // 3

    CopyFrameToTexture(); // 4
    ClearFrame();
    if (pattern == 13)
        Draw(IFE_ANAGLYPH, (T - DemoPatternStart(13)) / 75.0f * 4);
    else
        Draw(IFE_ANAGLYPH, 400 - (T - DemoPatternStart(14)) / 75.0f * 4);
    PatternClose(T, pattern, IFE_RECYCLE);
}

// The digits are drawn from the stream before the picture: no other draw of
// the frame comes between, so the stream moves as it would digit by digit.
void SceneObjects(int T, int, int) {
    ObjectsUpdate(T);
    ObjectsDraw(T);
}
