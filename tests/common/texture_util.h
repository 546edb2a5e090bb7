// Texture read-back and a compressed test picture for the tests of the two
// texture stores (the framework's texture manager and the demo's cache).
//
// The queries call OpenGL by the ordinary names, so they go through the table
// the including file chose (gl/gl.h); GL_LoadAll fills every table, so either
// answers the same. A test program includes this from files of one choice.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gl/gl.h"

namespace testcommon {

// What each filter mode promises, the same in both stores: magnification
// and minification filter, and whether the texture gets mipmaps.
struct FilterModeCase {
    int mode;
    GLint mag, min;
    bool mipmaps;
};
inline const FilterModeCase kFilterModes[] = {{0, GL_NEAREST, GL_NEAREST, false},
                                              {1, GL_LINEAR, GL_LINEAR, false},
                                              {2, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, true},
                                              {3, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, true}};

// A parameter of the 2D texture (which becomes the bound one).
inline GLint TexParam(GLuint texture, GLenum which) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, which, &v);
    return v;
}

// A parameter of one level of the 2D texture (which becomes the bound one).
inline GLint TexLevel(GLuint texture, int level, GLenum which) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint v = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &v);
    return v;
}

// The first `bytes` bytes of level 0 read back as `format`, rows tightly
// packed. The buffer has room to spare, so a level larger than expected
// shows as wrong bytes rather than as a write past the end.
inline std::vector<unsigned char> TexTexels(GLuint texture, GLenum format, int bytes) {
    std::vector<unsigned char> out(bytes + 64, 0xEE);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
    out.resize(bytes);
    return out;
}

// A DXT1 DDS of 8 x 8 pixels with its four mipmap levels, all opaque red.
inline std::string RedDxt1() {
    std::string d(128, '\0');
    auto u32 = [&d](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d[at + i] = (char)(v >> (8 * i));
    };
    std::memcpy(&d[0], "DDS ", 4);
    u32(4, 124);
    u32(8, 0x000A1007); // caps, height, width, pixel format, mipmap count, linear size
    u32(12, 8);
    u32(16, 8);
    u32(20, 32);
    u32(28, 4);
    u32(76, 32);
    u32(80, 4);
    std::memcpy(&d[84], "DXT1", 4);
    u32(108, 0x401008);
    const char block[8] = {0x00, (char)0xF8, 0, 0, 0, 0, 0, 0};
    for (int b = 0; b < 4 + 1 + 1 + 1; ++b)
        d.append(block, 8);
    return d;
}

} // namespace testcommon
