// What the scene files share: the layer files by id, clamping, the
// perspective camera and the lit solid drawing state, batches of quads drawn
// from arrays, and the per-scene quantities the tests and the scene
// benchmark check against the pictures.
//
// Private to the scenes (app/scenes/scene_*.cpp); the public surface is scenes.h.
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
#include "app/scenes/scenes.h"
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

// ---- The scenes in two halves ------------------------------------------------------
//
// Each scene is its update (the scene's own computing: fields, surfaces,
// tile positions, random draws) followed by its draw (the GL work from
// arrays the update filled). The scene benchmark times the draw alone as
// the bare probe of the scene's primitives.
void MetaballsUpdate(int T);
void MetaballsDraw(int T);
void LogoZoomUpdate(int T);
void LogoZoomDraw(int T);
void LogoBreakupUpdate(int T);
void LogoBreakupDraw(int T);
void WalkerDraw(int T, int pattern); // the walker computes nothing ahead of its draws
void RebootUpdate(int T);
void RebootDraw(int T);

// ---- Metaballs -----------------------------------------------------------------------

// The balls' size factor: 1 until 25950, falling to 0 at 29400.
float MetaballFade(int T);
// Fills the 32 x 32 x 32 field at demo time T (index x + 32 y + 1024 z).
void MetaballField(int T, float* field);
// Grey of the burst sprites (0.1 falling to 0 by 28125) and their spread;
// sprites are drawn only while the spread is above 1.
float BurstGrey(int T);
float BurstSpread(int T);
enum { BURST_SPRITES = 1001 };

// ---- Logo zoom -----------------------------------------------------------------------

// The zoom Z: 1280 until 33750, falling to 1 at 37500.
float LogoZoom(int T);
// Fills `batch` with the mosaic of Mainlogo.tga at zoom Z: the quads of the
// pixels on screen, x outer and y inner, one grey drawn from the random
// stream per quad except the centre pixel's (white). The batch must hold
// LOGO_MOSAIC_MAX quads.
void LogoMosaic(float Z, QuadBatch* batch);
enum { LOGO_MOSAIC_MAX = (1280 / 8 + 3) * (720 / 8 + 3) };

// ---- Logo break-up -------------------------------------------------------------------

// The path parameter of tile (i, j) at demo time T (never below 0).
float BreakupParameter(int T, int i, int j);

// ---- Walker --------------------------------------------------------------------------

// The step phase in radians at demo time T.
float WalkerPhase(int T);
// How many walkers a pattern shows (21 in pattern 8, else 1); walker w of
// them stands at x = 62 (w - 10) in the crowd, else at the origin.
int WalkerCount(int pattern);
// The light's pulse with the step: grey level 0.8 to 1.
float WalkerBrightness(float phase);

// ---- Reboot --------------------------------------------------------------------------

// Where reboot tile n sits at demo time T (its lower-left corner).
Vec3 RebootTilePosition(int n, int T);
// The tiles' size at demo time T (7.71 x 7.66 at 75000, 1 x 1 from 81000).
void RebootTileSize(int T, float* w, float* h);
