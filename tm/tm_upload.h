// Texture upload: the one path by which a txBitmap becomes the levels of the
// bound OpenGL texture.
//
// The framework's texture manager (tm.cpp) and the texture cache
// (texcache/texcache.cpp) keep their textures in different tables, name them
// differently and report failures in their own words, but what they hand the
// driver is the same: the filters of one of four modes, S3TC blocks level by
// level, or pixel rows as the image's own mipmap levels, as one level, or as
// one level the mipmaps are built from. Each caller decides the pixel format
// (its palette handling differs) and passes the GL tables it calls through,
// so the framework's calls stay on the framework's table and the demo's on
// the application's.
//
// The filter modes below are the one definition every texture path uses.
#pragma once

#include "gl/gl.h"
#include "tl/tl.h"

// Filter modes of an upload (magnification / minification). Any other mode
// sets no filter and has its mipmaps built.
enum {
    TM_FILTER_NEAREST = 0,        // nearest / nearest, one level
    TM_FILTER_LINEAR = 1,         // linear / linear, one level
    TM_FILTER_NEAREST_MIPMAP = 2, // nearest / nearest-mipmap-nearest
    TM_FILTER_TRILINEAR = 3,      // linear / linear-mipmap-linear
};

// True for the four modes above.
constexpr bool tmFilterHasMode(int mode) {
    return mode >= TM_FILTER_NEAREST && mode <= TM_FILTER_TRILINEAR;
}

// Called after each S3TC level whose upload left a GL error pending.
typedef void (*tmUploadFailed)(GLenum error, void* context);

// Sets the magnification and minification filter of the bound 2D texture
// for modes 0..3; any other mode sets nothing.
void tmSetFilters(const GL_Table_t* gl, int mode);

// Uploads the S3TC blocks of every level of the image into the bound texture
// (automatic mipmaps off, the highest level set to the image's last). A null
// `upload` sends nothing. With `failed` given, the GL error is read after
// each level and reported, GL_INVALID_OPERATION when there was no `upload`.
void tmUploadBlocks(const GL_Table_t* gl, const txBitmap* image,
                    PFNGLCOMPRESSEDTEXIMAGE2DARBPROC upload, tmUploadFailed failed, void* context);

// Uploads the pixel rows of an uncompressed image into the bound texture as
// `format`, with bpp / 8 components and an unpack alignment of 1 (restored
// afterwards): the image's own levels when it has several; otherwise one
// level for modes 0 and 1, and for other modes mipmaps built by GLU, or by
// the driver when GLU has no gluBuild2DMipmaps.
void tmUploadPixels(const GL_Table_t* gl, const GLU_Table_t* glu, const txBitmap* image,
                    GLenum format, int mode);
