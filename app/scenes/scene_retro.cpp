// The retro sequence (patterns 17 to 20): see scenes.h.
//
// The machine is rendered small, 160 x 100 pixels in the window's
// bottom-left corner, at a stepped clock (4, 5, 6.7 and 10 frames per second
// in the four patterns), read back and recoloured the way old home
// computers would have shown it: one bit with an ordered dither, four
// greys, a blue screen with light-grey highlights, a darkened grey. The
// result goes into the retro texture and is shown enlarged with its pixels
// kept square-edged (nearest filtering): one big screen and two close-ups,
// which swap sides from pattern to pattern. The retro overlay blinks every
// two rows.
//
// The read-back always takes exactly the 160 x 100 corner, whatever the
// window's size, into a buffer of that size; the recoloured picture has its
// own buffer, so nothing is allocated per frame.
#include "app/demo.h"
#include "app/frame_copy.h"
#include "app/mesh.h"
#include "app/scenes/scene_steps.h"
#include "app/scenes/scene_util.h"
#include "app/timeline.h"
#include "gl/gl.h"
#include "layers/shader.h"

namespace {
uint8_t g_readBack[RETRO_W * RETRO_H * 3];
uint8_t g_recoloured[RETRO_W * RETRO_H * 3];

struct RetroPattern {
    int step;        // the stepped clock's period, ms
    float eye[3];    // camera position
    float retroTime; // layer time of retro.ife
};
const RetroPattern kPatterns[4] = {
    {250, {12, 0, 3}, 0},
    {200, {11, 0, 2}, 200},
    {150, {13, 0, 3}, 300},
    {100, {10, 0, 4}, 400},
};

struct Quad {
    float x0, y0, x1, y1; // layer space
    float s0, t0, s1, t1; // texture rectangle
};
// Screen and the two close-ups, for odd patterns (17, 19); even patterns
// mirror the x positions (the big screen on the right).
const Quad kQuads[3] = {
    {0, 0, 960, 720, 0, 0, 1, 1},
    {980, 0, 1280, 350, 0.34375f, 0.42f, 0.65625f, 1},
    {980, 370, 1280, 720, 0.46875f, 0.21f, 0.78125f, 0.79f},
};

// The small render of the machine at the stepped time TQ.
void RenderSmall(int TQ, int pattern, const RetroPattern& look) {
    const DemoAssets& a = Assets();
    glViewport(0, 0, RETRO_W, RETRO_H);
    glDisable(GL_CULL_FACE);
    if (pattern >= 18) Flash(0);
    SetCamera(
        {45, 1.6f, 0.01f, 10000, {look.eye[0], look.eye[1], look.eye[2]}, {0, 0, 0}, {0, 0, 1}});
    glRotatef(TQ / 40.0f, 0, 0, 1);
    LitSolid();
    DrawMesh(&a.meshes[MESH_MACHONE]);
    ShaderProgramBegin(a.program, a.envmap);
    const float r = (TQ - DemoPatternStart(15)) / 40.0f; // from the machine scene's start
    glRotatef(r, 1, 0, 0);
    glRotatef(0.7f * r, 0, 1, 0);
    DrawMesh(&a.meshes[MESH_RUNDUNG_1]);
    ShaderProgramEnd();
}

// The enlarged picture: three nearest-filtered quads of the retro texture.
void ShowEnlarged(int pattern) {
    glBindTexture(GL_TEXTURE_2D, g_retroTexture);
    Pass2D();
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    const bool mirrored = pattern % 2 == 0;
    glBegin(GL_QUADS);
    for (const Quad& q : kQuads) {
        const float x0 = mirrored ? 1280 - q.x1 : q.x0, x1 = mirrored ? 1280 - q.x0 : q.x1;
        glTexCoord2f(q.s0, q.t0);
        glVertex2f(x0, q.y0);
        glTexCoord2f(q.s1, q.t0);
        glVertex2f(x1, q.y0);
        glTexCoord2f(q.s1, q.t1);
        glVertex2f(x1, q.y1);
        glTexCoord2f(q.s0, q.t1);
        glVertex2f(x0, q.y1);
    }
    glEnd();
}
} // namespace

void RetroPalette(int pattern, const uint8_t* in, uint8_t* out) {
    for (int y = 0; y < RETRO_H; ++y) {
        for (int x = 0; x < RETRO_W; ++x) {
            const int i = (y * RETRO_W + x) * 3;
            const int v = in[i];
            int r, g, b;
            switch (pattern) {
            case 17: // one bit, mid greys dithered into a checkerboard
                r = v >= 129 ? 255 : v < 65 ? 0 : (x + y) % 2 ? 0 : 255;
                g = b = r;
                break;
            case 18: // four greys
                r = g = b = v / 64 * 64;
                break;
            case 19: // blue, highlights light grey
                if (v >= 213) {
                    r = g = b = 224;
                } else {
                    r = g = 0;
                    b = v / 63 * 63;
                }
                break;
            default: // darkened grey
                r = g = b = v / 4 * 3;
                break;
            }
            out[i] = (uint8_t)r;
            out[i + 1] = (uint8_t)g;
            out[i + 2] = (uint8_t)b;
        }
    }
}

void RetroRecolour(int pattern) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, RETRO_W, RETRO_H, GL_RGB, GL_UNSIGNED_BYTE, g_readBack);
    RetroPalette(pattern, g_readBack, g_recoloured);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_retroTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, RETRO_W, RETRO_H, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 g_recoloured);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void SceneRetro(int T, int pattern, int row) {
    const RetroPattern& look = kPatterns[pattern - 17];
    const int TQ = T - T % look.step; // 1
    RenderSmall(TQ, pattern, look);   // 2
    RetroRecolour(pattern);           // 3 to 5

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); // 6
    const Viewport band = LetterboxViewport(g_demo.width, g_demo.height);
    glViewport(band.x, band.y, band.w, band.h);
    Flash(0);
    ShowEnlarged(pattern); // 7

    Flash((float)(T - DemoPatternStart(pattern))); // 8
    if ((row / 2) % 2 == 0) Draw(IFE_RETRO, look.retroTime);
}
