// Layer renderer: draws a loaded layer file as it looks at one time.
//
// For every layer, first to last, the renderer finds the key at or before
// the time and the key at or after it, interpolates position, rotation, size
// and colour along the earlier key's curve, and draws one quad in the
// 1280 x 720 layer space (gluOrtho2D on the current viewport) with the
// layer's texture and blend mode over whatever the frame holds. It keeps no
// state: the records are read anew on every call, so callers may move keys,
// swap textures or retime a file between two draws.
//
// Outside its keys a layer holds the first key's values before the first key
// and the last key's after the last. Where two keys share a time, the time
// itself shows the later key's values (fraction 0) rather than a division by
// zero, and a layer without keys draws nothing.
//
// Frame copies ("RT", "BUF0.JPG", "BUF2.JPG") are images read back from the
// frame buffer, bottom row first, so their texture coordinates run upside
// down relative to ordinary textures, which are stored top row first. Both
// kinds come out upright: an ordinary texture puts t = 0 (its first, top
// row) at the top edge, a frame copy t = 1 (the frame's top row).
//
// State left behind: lighting, depth test, alpha test and culling off; the
// texture and modelview matrices identity, the modelview matrix selected;
// the projection holds the layer space with the last layer's transform;
// texturing, blending, bound texture and colour as the last layer left them.
#include <cmath>
#include <cstring>

#include "gl/gl.h"
#include "layers/ife.h"

namespace {

void SetBlend(uint8_t mode) {
    switch (mode) {
    case 0:
        glDisable(GL_BLEND);
        return;
    case 1:
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        return;
    case 2:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        return;
    case 3:
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
        return;
    case 4:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
        return;
    case 5:
    case 6:
        glEnable(GL_BLEND);
        glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
        return;
    default:
        return; // the previous layer's (or the caller's) blending stays
    }
}

bool IsFrameCopy(const char* name) {
    return std::strcmp(name, "RT") == 0 || std::strcmp(name, "BUF0.JPG") == 0 ||
           std::strcmp(name, "BUF2.JPG") == 0;
}

void DrawLayer(const ife_layer& layer, float t) {
    ife_LayerSpace();

    SetBlend(layer.blend);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, (GLuint)layer.texture);

    const int count = layer.key_count;
    if (count <= 0 || !layer.keys) return;

    int prev = 0, next = count - 1;
    for (int k = 0; k < count; ++k)
        if ((float)layer.keys[k].time <= t) prev = k;
    for (int k = 0; k < count; ++k) {
        if ((float)layer.keys[k].time >= t) {
            next = k;
            break;
        }
    }
    const ife_keys& p = layer.keys[prev];
    const ife_keys& q = layer.keys[next];
    // Key times span the whole 32-bit range, so their difference needs 64.
    const int64_t span = (int64_t)q.time - (int64_t)p.time;
    const float a = prev == next || span == 0 ? 0.0f : (t - (float)p.time) / (float)span;

    const int curve = p.interpolation;
    const float angle = ife_Interpolate(curve, p.angle, q.angle, a);
    const float x = ife_Interpolate(curve, p.x, q.x, a);
    const float y = ife_Interpolate(curve, p.y, q.y, a);
    const float w = ife_Interpolate(curve, p.width, q.width, a) / 2;
    const float h = ife_Interpolate(curve, p.height, q.height, a) / 2;
    const float red = ife_Interpolate(curve, p.red, q.red, a);
    const float green = ife_Interpolate(curve, p.green, q.green, a);
    const float blue = ife_Interpolate(curve, p.blue, q.blue, a);
    const float alpha = ife_Interpolate(curve, p.alpha, q.alpha, a);

    glColor4f(red / 255, green / 255, blue / 255, alpha / 255);
    glTranslatef(x, y, 0);
    glRotatef(angle, 0, 0, 1);

    if (std::strcmp(layer.texture_name, "white.tga") == 0)
        glDisable(GL_TEXTURE_2D);
    else
        glEnable(GL_TEXTURE_2D);

    const bool flip = IsFrameCopy(layer.texture_name);
    const float top = flip ? 1.0f : 0.0f, bottom = flip ? 0.0f : 1.0f;
    glBegin(GL_QUADS);
    glTexCoord2f(1, top);
    glVertex2f(w, h);
    glTexCoord2f(1, bottom);
    glVertex2f(w, -h);
    glTexCoord2f(0, bottom);
    glVertex2f(-w, -h);
    glTexCoord2f(0, top);
    glVertex2f(-w, h);
    glEnd();
}

} // namespace

float ife_Interpolate(int type, float p, float q, float a) {
    const double halfPi = M_PI / 2;
    switch (type) {
    case 0:
        return p + a * (q - p);
    case 1:
        return (float)(p + (q - p) * std::sin(a * halfPi));
    case 2:
        return (float)(p + (1 - std::sin(a * halfPi + halfPi)) * (q - p));
    default:
        return 0.0f;
    }
}

void ife_LayerSpace() {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, 1280, 0, 720);
}

void ife_Draw(ife_interface* ife, float t) {
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    if (ife && ife->layers)
        for (int i = 0; i < ife->layer_count; ++i)
            DrawLayer(ife->layers[i], t);
    glMatrixMode(GL_MODELVIEW);
}
