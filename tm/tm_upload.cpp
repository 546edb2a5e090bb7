// Texture upload; see tm_upload.h.
//
// Everything here goes through the tables the caller passes, never through
// the ordinary GL names, because the two callers use different tables.
#include "tm/tm_upload.h"

// ---- Internal helpers ------------------------------------------------------

namespace {

// Size of the next mipmap level, halved and never below 1. A 256x64 image goes 128x32, 64x16,
// 32x8, 16x4, 8x2, 4x1, 2x1, 1x1; odd sizes round down, so 5 gives 2.
int Halve(int size) {
    return size > 1 ? size / 2 : 1;
}

} // namespace

// ---- Public functions ------------------------------------------------------

void tmSetFilters(const GL_Table_t* gl, int mode) {
    // Indexed by mode, TM_FILTER_NEAREST to TM_FILTER_TRILINEAR.
    static_assert(TM_FILTER_NEAREST == 0 && TM_FILTER_TRILINEAR == 3);
    // Both tables are indexed by mode. The mipmap minifying filters of modes 2 and 3 only sample
    // correctly when every level exists, which both upload functions arrange.
    static const GLint mag[4] = {GL_NEAREST, GL_LINEAR, GL_NEAREST, GL_LINEAR};
    static const GLint min[4] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST,
                                 GL_LINEAR_MIPMAP_LINEAR};
    // A mode outside 0..3 would index past the four-entry tables, so it returns first and leaves
    // the bound texture's filters as they were.
    if (!tmFilterHasMode(mode)) return;
    gl->pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag[mode]);
    gl->pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min[mode]);
}

void tmUploadBlocks(const GL_Table_t* gl, const txBitmap* image,
                    PFNGLCOMPRESSEDTEXIMAGE2DARBPROC upload, tmUploadFailed failed, void* context) {
    // Automatic generation is turned off so the driver does not rebuild levels over the ones sent
    // from the file.
    gl->pglTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    int w = image->width, h = image->height;
    for (int i = 0; i < image->levels && i < TX_MAX_LEVELS; ++i) {
        if (upload)
            upload(GL_TEXTURE_2D, i, (GLenum)image->subtype, w, h, 0, (GLsizei)image->size[i],
                   image->data[i]);
        // glGetError is read even when `upload` is null, which clears any pending error, but the
        // report is then always GL_INVALID_OPERATION.
        if (failed) {
            GLenum error = gl->pglGetError();
            if (!upload) error = GL_INVALID_OPERATION;
            if (error != GL_NO_ERROR) failed(error, context);
        }
        w = Halve(w);
        h = Halve(h);
    }
    // Caps sampling at the last level sent (three levels give a maximum of 2), so a mipmap filter
    // never looks for levels that were not uploaded.
    gl->pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, image->levels - 1);
}

void tmUploadPixels(const GL_Table_t* gl, const GLU_Table_t* glu, const txBitmap* image,
                    GLenum format, int mode) {
    // The component count is passed as the internal format: 24 bpp gives 3, 32 bpp gives 4.
    const GLint components = image->bpp / 8;
    GLint alignment = 4;
    // The caller's alignment is saved here and restored at the end. Alignment 1 lets unpadded rows
    // upload as they are: a width-5 RGB row is 15 bytes, not 16.
    gl->pglGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    gl->pglPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (image->levels > 1) {
        gl->pglTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
        int w = image->width, h = image->height;
        for (int i = 0; i < image->levels && i < TX_MAX_LEVELS; ++i) {
            gl->pglTexImage2D(GL_TEXTURE_2D, i, components, w, h, 0, format, GL_UNSIGNED_BYTE,
                              image->data[i]);
            w = Halve(w);
            h = Halve(h);
        }
        gl->pglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, image->levels - 1);
    } else if (mode == TM_FILTER_NEAREST || mode == TM_FILTER_LINEAR) {
        gl->pglTexImage2D(GL_TEXTURE_2D, 0, components, image->width, image->height, 0, format,
                          GL_UNSIGNED_BYTE, image->data[0]);
    } else if (glu->pgluBuild2DMipmaps) {
        glu->pgluBuild2DMipmaps(GL_TEXTURE_2D, components, image->width, image->height, format,
                                GL_UNSIGNED_BYTE, image->data[0]);
    } else {
        // Without GLU the driver builds the levels itself.
        gl->pglTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        gl->pglTexImage2D(GL_TEXTURE_2D, 0, components, image->width, image->height, 0, format,
                          GL_UNSIGNED_BYTE, image->data[0]);
    }
    gl->pglPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}
