// Quad batches, the white flash and the 2D pass of the scenes; see scene_util.h.
//
// A batch is three flat arrays that client-side vertex arrays point at. No
// buffer object is bound while they draw (the mesh drawer leaves none bound),
// so the pointers are plain memory addresses.
#include "app/scenes/scene_util.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/demo.h"
#include "app/timeline.h"
#include "gl/gl.h"

void QuadBatchReserve(QuadBatch* batch, int capacity) {
    if (capacity <= batch->capacity) return;
    batch->capacity = capacity;
    batch->xy.assign(8 * (size_t)capacity, 0.0f);
    batch->st.assign(8 * (size_t)capacity, 0.0f);
    batch->rgba.assign(16 * (size_t)capacity, 1.0f);
}

void QuadBatchSameTexCoords(QuadBatch* batch, const float st[8]) {
    for (int q = 0; q < batch->capacity; ++q)
        std::copy(st, st + 8, &batch->st[8 * (size_t)q]);
}

void QuadBatchDraw(const QuadBatch* batch, int arrays) {
    if (batch->count <= 0) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, batch->xy.data());
    if (arrays & BATCH_TEXCOORDS) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, batch->st.data());
    }
    if (arrays & BATCH_COLOURS) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, batch->rgba.data());
    }
    // In pieces, each drawn to the end before the next is sent: the driver
    // copies the arrays of a draw and keeps every triangle it bins until they
    // are drawn, and a mere flush lets the pieces pile up, which for the
    // eye's hundred thousand quads held some 45 MB. Quads are drawn in the
    // same order either way, and the pixels are the same.
    const int quads = std::min(batch->count, batch->capacity);
    for (int first = 0; first < quads; first += kQuadBatchPiece) {
        glDrawArrays(GL_QUADS, 4 * first, 4 * std::min(kQuadBatchPiece, quads - first));
        if (quads > kQuadBatchPiece) glFinish();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (arrays & BATCH_COLOURS) {
        glDisableClientState(GL_COLOR_ARRAY);
        // A colour array leaves the current colour undefined afterwards;
        // callers set theirs again before drawing on.
        glColor4f(1, 1, 1, 1);
    }
}

void Flash(float t) {
    Draw(IFE_WHITEFLASH, t);
}

void PatternClose(int T, int pattern, IfeId card) {
    Flash((float)(T - DemoPatternStart(pattern)));
    Draw(IFE_PORG, (float)(T % 1000));
    Draw(card, 0);
}

void Pass2D() {
    ife_LayerSpace();
    glMatrixMode(GL_MODELVIEW);
}

namespace {
constexpr int kProbe = 4; // pixels a side of the probe block

PixelBox ViewportBox() {
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    return {vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3]};
}

bool Inside(const PixelBox& a, const PixelBox& b) {
    return a.x0 >= b.x0 && a.y0 >= b.y0 && a.x1 <= b.x1 && a.y1 <= b.y1;
}

bool Meets(const PixelBox& a, const PixelBox& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

void Scissor(const PixelBox& b) {
    glScissor(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
}

// How far (window pixels) a pixel of layer file `ife` at time t may read
// from itself in the frame copy, or false when the file cannot be drawn in
// parts: every layer must be the frame copy or plain, unturned and cover
// layer space, so that every pixel outside the busy box does the same.
bool Reach(const ife_interface* ife, float t, const PixelBox& vp, int* rx, int* ry) {
    double x = 0, y = 0;
    for (int i = 0; i < ife->layer_count; ++i) {
        const ife_layer& layer = ife->layers[i];
        const bool copy = std::strcmp(layer.texture_name, "BUF0.JPG") == 0;
        if (!copy && std::strcmp(layer.texture_name, "white.tga") != 0) return false;
        float x0, y0, x1, y1;
        if (!ife_LayerExtent(&layer, t, &x0, &y0, &x1, &y1)) return false;
        // Within a hundredth of a unit: no pixel centre lies nearer the edge.
        const float e = 0.01f;
        if (x0 > e || y0 > e || x1 < 1280 - e || y1 < 720 - e) return false;
        if (!copy) continue;
        // A pixel at X reads the copy at (X - x0) * 1280 / (x1 - x0): the
        // farthest from X at the edges of layer space.
        const double sx = 1280.0 / (x1 - x0), sy = 720.0 / (y1 - y0);
        x = std::max({x, std::fabs(x0) * sx, std::fabs(1280.0 - x1) * sx});
        y = std::max({y, std::fabs(y0) * sy, std::fabs(720.0 - y1) * sy});
    }
    // In pixels, with room for rounding and the nearest texel.
    *rx = (int)std::ceil(x * (vp.x1 - vp.x0) / 1280.0) + 2;
    *ry = (int)std::ceil(y * (vp.y1 - vp.y0) / 720.0) + 2;
    return true;
}
} // namespace

PixelBox Union(const PixelBox& a, const PixelBox& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

PixelBox BusyBox() {
    const PixelBox vp = ViewportBox();
    // A letterbox taller or wider than the window reaches past its edges:
    // nothing is kept there, and a frame copy holds no picture of it.
    if (!Inside(vp, {0, 0, g_demo.width, g_demo.height})) return vp;
    const int w = vp.x1 - vp.x0, h = vp.y1 - vp.y0;
    GLint pack = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING_ARB, &pack);
    if (w <= 0 || h <= 0 || pack != 0) return vp;
    static std::vector<uint32_t> pixels;
    pixels.resize((size_t)w * h);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glReadPixels(vp.x0, vp.y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPopClientAttrib();
    const uint32_t colour = pixels[0];
    PixelBox box{w, h, 0, 0};
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = &pixels[(size_t)y * w];
        int first = 0;
        while (first < w && row[first] == colour)
            ++first;
        if (first == w) continue;
        int last = w - 1;
        while (row[last] == colour)
            --last;
        box.x0 = std::min(box.x0, first), box.x1 = std::max(box.x1, last + 1);
        box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y + 1);
    }
    return box.Empty() ? PixelBox{}
                       : PixelBox{vp.x0 + box.x0, vp.y0 + box.y0, vp.x0 + box.x1, vp.y0 + box.y1};
}

PixelBox DrawOverBackground(IfeId id, float t, const PixelBox& busy) {
    const PixelBox vp = ViewportBox();
    ife_interface* ife = Ife(id);
    int rx = 0, ry = 0;
    const bool parts = !glIsEnabled(GL_SCISSOR_TEST) && Reach(ife, t, vp, &rx, &ry);
    PixelBox grown = busy;
    if (!busy.Empty()) {
        grown = {std::max(vp.x0, busy.x0 - rx), std::max(vp.y0, busy.y0 - ry),
                 std::min(vp.x1, busy.x1 + rx), std::min(vp.y1, busy.y1 + ry)};
    }
    // The probe: a corner block that reads nothing of the busy box.
    PixelBox probe{};
    bool found = false;
    const PixelBox corners[4] = {{vp.x0, vp.y0, vp.x0 + kProbe, vp.y0 + kProbe},
                                 {vp.x1 - kProbe, vp.y0, vp.x1, vp.y0 + kProbe},
                                 {vp.x0, vp.y1 - kProbe, vp.x0 + kProbe, vp.y1},
                                 {vp.x1 - kProbe, vp.y1 - kProbe, vp.x1, vp.y1}};
    for (const PixelBox& c : corners)
        if (!found && Inside(c, vp) && !Meets(c, grown)) probe = c, found = true;
    const bool inWindow = Inside(vp, {0, 0, g_demo.width, g_demo.height});
    if (!parts || !found || !inWindow) {
        Draw(id, t);
        return vp;
    }

    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glEnable(GL_SCISSOR_TEST);
    for (const PixelBox& part : {grown, probe}) {
        if (part.Empty()) continue;
        Scissor(part);
        Draw(id, t);
    }
    glDisable(GL_SCISSOR_TEST);
    glScissor(box[0], box[1], box[2], box[3]);

    // The rest of the viewport takes the probe's colour.
    uint8_t c[4] = {};
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(probe.x0, probe.y0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, c);
    glPopClientAttrib();
    GLfloat saved[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
    glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
    glEnable(GL_SCISSOR_TEST);
    const PixelBox rest[4] = {
        {vp.x0, vp.y0, vp.x1, grown.Empty() ? vp.y1 : grown.y0}, // below (all when empty)
        {vp.x0, grown.y1, vp.x1, vp.y1},                         // above
        {vp.x0, grown.y0, grown.x0, grown.y1},                   // left
        {grown.x1, grown.y0, vp.x1, grown.y1},                   // right
    };
    for (int k = 0; k < (grown.Empty() ? 1 : 4); ++k) {
        PixelBox r = rest[k];
        if (r.Empty()) continue;
        // The probe keeps what it drew (the same colour).
        Scissor(r);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glScissor(box[0], box[1], box[2], box[3]);
    glClearColor(saved[0], saved[1], saved[2], saved[3]);
    return grown;
}
