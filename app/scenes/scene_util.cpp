// Quad batches, the white flash and the 2D pass of the scenes; see scene_util.h.
//
// A batch is three flat arrays that client-side vertex arrays point at. No
// buffer object is bound while they draw (the mesh drawer leaves none bound),
// so the pointers are plain memory addresses.
#include "app/scenes/scene_util.h"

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
