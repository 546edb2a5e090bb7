// The frame-copy textures; see frame_copy.h.
#include "app/frame_copy.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/demo.h"
#include "app/timeline.h"
#include "gl/gl.h"

// Both names stay 0 until CreateFrameTextures runs, and CopyFrameToTexture expects that call to
// have come first.
unsigned int g_screenCopyTexture = 0;
unsigned int g_retroTexture = 0;

// Sets the sampling of whichever texture is bound at the call, so each caller binds its texture
// first.
void NearestClamped() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void CreateFrameTextures() {
    const int w = g_demo.width, h = LetterboxHeight(g_demo.width);
    // One scratch buffer serves both uploads; it must also hold the retro
    // texture's 320 x 200 x 3 bytes when the window is small.
    std::vector<uint8_t> scratch(std::max((size_t)w * h * 4, (size_t)320 * 200 * 3), 0);
    glGenTextures(1, &g_screenCopyTexture);
    glBindTexture(GL_TEXTURE_2D, g_screenCopyTexture);
    NearestClamped();
    // The zeroed scratch makes the copy start as all-zero RGBA, black and transparent, until a
    // band is first copied in.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
    glGenTextures(1, &g_retroTexture);
    glBindTexture(GL_TEXTURE_2D, g_retroTexture);
    NearestClamped();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 320, 200, 0, GL_RGB, GL_UNSIGNED_BYTE, scratch.data());
}

void CopyFrameToTexture() {
    const int w = g_demo.width, h = LetterboxHeight(g_demo.width);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_screenCopyTexture);
    // The source starts (window height − band height) / 2 rows up. A 450-row band in a 600-row
    // window is read from row 75, and the texture stays bound with texturing on.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, (g_demo.height - h) / 2, w, h, 0);
}
