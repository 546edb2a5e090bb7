// Frame copies and the glow texture.
//
// Each texture is created once with a zero-filled image of its size, so the
// copies that follow (glCopyTexImage2D) replace it in place. Frame copies
// filter linearly and clamp to the edge; the glow texture filters linearly
// and keeps the default wrap. Indices outside 0..7 are ignored.
//
// Layer files name frame copy 0 "RT" and the glow texture "GLOW"; each is
// handed to the layer loader as soon as it is made (and taken back when it
// is freed), so a layer file loaded afterwards draws it.
#include "engine3d/framecopy.h"

#include "base/mem.h"
#include "gl/gl.h"
#include "layers/ife.h"

int32_t framecopies[SCENE_FRAME_COPIES];
int32_t framecopywidth, framecopyheight;
int32_t glowtexture;
int32_t glowsize = 8;

namespace {

int32_t NewTexture(int width, int height, bool clamp, const char* label) {
    void* scratch = SYS_MemGet((size_t)width * height * 4, label);
    GLuint id = 0;
    glEnable(GL_TEXTURE_2D);
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (clamp) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, scratch);
    SYS_MemFree(&scratch);
    return (int32_t)id;
}

void CopyInto(int32_t texture, GLenum format, int width, int height) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, format, 0, 0, width, height, 0);
}

void Delete(int32_t* texture) {
    if (*texture) {
        GLuint id = (GLuint)*texture;
        glDeleteTextures(1, &id);
    }
    *texture = 0;
}

} // namespace

void CreateFrameCopies() {
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    framecopywidth = vp[2] > 0 ? vp[2] : 1;
    framecopyheight = vp[3] > 0 ? vp[3] : 1;
    for (int32_t& copy : framecopies)
        copy = NewTexture(framecopywidth, framecopyheight, true,
                          " temporary texture data for framebuffer ");
    ife_render_target_texture = framecopies[0];
}

void CopyFrame(int i) {
    if (i < 0 || i >= SCENE_FRAME_COPIES || !framecopies[i]) return;
    CopyInto(framecopies[i], GL_RGBA, framecopywidth, framecopyheight);
}

void CopyDepth(int i) {
    if (i < 0 || i >= SCENE_FRAME_COPIES || !framecopies[i]) return;
    CopyInto(framecopies[i], GL_DEPTH_COMPONENT, framecopywidth, framecopyheight);
}

void CreateGlowTexture() {
    if (glowsize < 1) glowsize = 1;
    glowtexture = NewTexture(glowsize, glowsize, false, " temporary texture data for glow ");
    ife_glow_texture = glowtexture;
}

void CopyGlow() {
    if (!glowtexture) return;
    CopyInto(glowtexture, GL_RGBA, glowsize, glowsize);
}

void FreeFrameCopies() {
    for (int32_t& copy : framecopies)
        Delete(&copy);
    Delete(&glowtexture);
    ife_render_target_texture = ife_glow_texture = 0;
    framecopywidth = framecopyheight = 0;
}
