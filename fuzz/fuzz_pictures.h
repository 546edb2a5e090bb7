// Textures for targets that run readers which name images: the texture
// loader's file hook serves one small picture under every name, so the
// texture cache takes its real path without a file on disk, and the GL
// binding's texture names come from a counter as a driver hands them out
// (the do-nothing stand-ins would give every texture the name 0).
#pragma once

#include <cstring>

#include "base/sys.h"
#include "gl/gl.h"
#include "texcache/texcache.h"
#include "tl/tl.h"

namespace fuzz {

namespace pictures {

// A 1 x 1 24-bit TGA.
inline const uint8_t kPicture[] = {0, 0, 2, 0, 0, 0,  0, 0,  0,  0, 0,
                                   0, 1, 0, 1, 0, 24, 0, 10, 20, 30};

inline int Open(const char*) {
    return 0;
}
inline void* Read() {
    void* copy = SYS_MemGetNoClear(sizeof kPicture, "fuzz picture");
    if (copy) std::memcpy(copy, kPicture, sizeof kPicture);
    return copy;
}
inline int Size() {
    return (int)sizeof kPicture;
}
inline void Close() {}
inline int Exist(const char*) {
    return 0;
}
inline txFunctions hook = {Open, Read, Size, Close, Exist};

inline GLuint nextTexture = 1;
inline void GenTextures(GLsizei n, GLuint* names) {
    for (GLsizei i = 0; i < n; ++i)
        names[i] = nextTexture++;
}

} // namespace pictures

// Aims the GL binding at the stand-ins with counted texture names, installs
// the picture hook and starts the texture cache. Call once, after StartBase.
inline void StartPictures() {
    GL_StubAll();
    GL_Application.pglGenTextures = pictures::GenTextures;
    GL_Framework.pglGenTextures = pictures::GenTextures;
    txInit(&pictures::hook);
    txOptions(TX_OPT_ORDER, 1);
    InitTextures();
}

} // namespace fuzz
