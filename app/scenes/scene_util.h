// What the scene files share: the layer files by id, clamping, the
// perspective camera and the lit solid drawing state, the white flash and
// the 2D pass, and batches of quads drawn from arrays. Each scene's own
// declarations are in scene_steps.h.
//
// Private to the scenes (app/scenes/); the public surface is scenes.h.
//
// Many scenes draw thousands of small quads a frame (mosaic pixels, logo
// tiles, reboot tiles, burst sprites). Rather than one immediate-mode call
// per vertex they fill a QuadBatch, whose arrays are sized once, and draw it
// with one glDrawArrays(GL_QUADS): the same vertices in the same order, so
// the same pixels, without a call per vertex and without allocating per
// frame. Texture coordinates that never change are written once; positions
// and colours are rewritten for the quads drawn this frame.
#pragma once

#include <algorithm>
#include <vector>

#include "app/loading.h"
#include "app/paths.h"
#include "gl/gl.h"
#include "layers/ife.h"

// The loaded layer file of an id.
inline ife_interface* Ife(IfeId id) {
    return &Assets().ife[id];
}
// A layer file drawn at layer time t.
inline void Draw(IfeId id, float t) {
    ife_Draw(Ife(id), t);
}
// x limited to [a, b].
inline float Clamp(float x, float a, float b) {
    return std::min(std::max(x, a), b);
}

// whiteflash.ife at layer time t.
void Flash(float t);
// How the eye, objects, machine and greetings end a frame: the flash of the
// pattern's start, the one-second "porg" loop and the scene's title card.
void PatternClose(int T, int pattern, IfeId card);
// The 2D pass: texture, modelview and projection identity and the
// 1280 x 720 layer projection.
void Pass2D();

// ---- Passes over a one-colour background ------------------------------------------
//
// A full-screen pass over a picture that is one colour but for a box (the
// blurs of the objects scene: a few objects in the middle of a grey frame)
// gives one colour too wherever every pixel it reads is that colour. Such a
// pass is drawn only over the box, grown by as far as the pass reads from a
// pixel, and over a probe block in a corner; the rest of the frame is
// cleared to the colour the probe got. Every pixel ends as the whole pass
// would have left it.

// A box of window pixels [x0, x1) x [y0, y1); empty when x0 >= x1 or y0 >= y1.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};
// Reads the viewport back: the box of the pixels that differ from its
// lower-left pixel (empty when none do). The whole viewport when it cannot
// be read or reaches past the window.
PixelBox BusyBox();
// Draws layer file `id` at layer time t over a frame that is one colour
// outside `busy`, and whose frame copy is one colour outside `busy` too;
// returns the box outside which the frame is one colour afterwards (the
// whole viewport when the file is drawn whole: a layer that is turned, does
// not cover layer space, or shows a picture other than the frame copy, or a
// viewport that reaches past the window).
PixelBox DrawOverBackground(IfeId id, float t, const PixelBox& busy);
// The smallest box holding both.
PixelBox Union(const PixelBox& a, const PixelBox& b);

// A perspective camera: projection gluPerspective(fovy, aspect, zNear,
// zFar), modelview gluLookAt from eye to centre with up; the modelview
// matrix is left selected.
struct CameraView {
    float fovy, aspect, zNear, zFar;
    float eye[3], centre[3], up[3];
};
inline void SetCamera(const CameraView& c) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(c.fovy, c.aspect, c.zNear, c.zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1], c.centre[2], c.up[0], c.up[1],
              c.up[2]);
}
// Solid lit drawing: lighting with GL_LIGHT0, blending off, depth test on.
inline void LitSolid() {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

// ---- Quad batches ------------------------------------------------------------------

// Quads sent to the driver at a time by QuadBatchDraw.
constexpr int kQuadBatchPiece = 4096;

// Up to `capacity` quads of four 2D vertices each, with texture coordinates
// and RGBA colours per vertex.
struct QuadBatch {
    int capacity = 0;
    int count = 0;           // quads filled this frame
    std::vector<float> xy;   // 8 floats per quad
    std::vector<float> st;   // 8 floats per quad
    std::vector<float> rgba; // 16 floats per quad
};
// Sizes the arrays for `capacity` quads (once; a later call with the same or
// a smaller capacity does nothing).
void QuadBatchReserve(QuadBatch* batch, int capacity);
// Sets the texture coordinates of every quad of the batch to the same four
// corners, in vertex order.
void QuadBatchSameTexCoords(QuadBatch* batch, const float st[8]);
// The corners of quad q, counter-clockwise from the lower left: (x0, y0),
// (x1, y0), (x1, y1), (x0, y1).
inline void QuadBatchRect(QuadBatch* batch, int q, float x0, float y0, float x1, float y1) {
    float* v = &batch->xy[8 * (size_t)q];
    v[0] = x0, v[1] = y0, v[2] = x1, v[3] = y0, v[4] = x1, v[5] = y1, v[6] = x0, v[7] = y1;
}
// The colour of all four vertices of quad q.
inline void QuadBatchColour(QuadBatch* batch, int q, float r, float g, float b, float a) {
    float* c = &batch->rgba[16 * (size_t)q];
    for (int k = 0; k < 4; ++k, c += 4)
        c[0] = r, c[1] = g, c[2] = b, c[3] = a;
}
enum { BATCH_TEXCOORDS = 1, BATCH_COLOURS = 2 };
// Draws the first batch->count quads as GL_QUADS from the arrays; `arrays`
// says which of texture coordinates and colours go with the positions
// (without colours the current colour holds).
void QuadBatchDraw(const QuadBatch* batch, int arrays);
