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
// A quad that cannot change a pixel is not sent to the rasterizer: one
// that lies wholly outside layer space or has no area, and one whose colour
// makes its blend leave the frame as it is (alpha 0 under mode 2, black
// with alpha 0 under the additive and colour-keyed modes, plain opaque
// white under mode 3). Everything else about the layer still happens, so
// the state a skipped layer leaves is the state a drawn one leaves, and the
// quad's four vertices are still sent, all on one point, so it covers no
// pixel. The driver's pictures depend slightly on how its immediate-mode
// vertices are cut into draws (a pixel of the walker's read-outs, seconds
// later, changed with the stream), and the pictures must stay the same to
// the bit: every layer is one quad between glBegin and glEnd, a draw of its
// own, however it is drawn.
//
// Two more kinds of quad cost less than they look:
// - a plain quad that covers layer space opaquely (no blending, or mode 2
//   at alpha 255) is the colour buffer cleared to its colour within the
//   viewport: the white flash that backs most scenes is a clear;
// - a picture's quad, unturned, is drawn once per rectangle of the frame
//   where its picture is not clear, held there by the scissor test
//   (ife_coverage.h): the instrument overlay shades a tenth of the frame.
// These tests rely on fixed-function fragments (no program, no fog, no
// colour sum, no logic op, no stencil, no stipple, filled polygons, adding
// blend equations, modulated textures), and the last two on the scissor test
// being off; under anything else every quad is drawn whole.
//
// State left behind: lighting, depth test, alpha test and culling off; the
// texture and modelview matrices identity, the modelview matrix selected;
// the projection holds the layer space with the last layer's transform;
// texturing, blending, bound texture and colour as the last layer left them.
#include <cmath>
#include <cstring>
#include <vector>

#include "gl/gl.h"
#include "layers/ife.h"
#include "layers/ife_coverage.h"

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

// Whether the current state lets an invisible quad be skipped: every
// fragment is the fixed-function colour times the texel, blended into the
// colour buffer and nowhere else.
bool FixedFunctionFragments() {
    if (glIsEnabled(GL_FOG) || glIsEnabled(GL_STENCIL_TEST) || glIsEnabled(GL_COLOR_LOGIC_OP) ||
        glIsEnabled(GL_COLOR_SUM) || glIsEnabled(GL_POLYGON_STIPPLE))
        return false;
    GLint value[2] = {};
    glGetIntegerv(GL_BLEND_EQUATION_RGB, value);
    if (value[0] != GL_FUNC_ADD) return false;
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, value);
    if (value[0] != GL_FUNC_ADD) return false;
    if (glUseProgramObjectARB) {
        glGetIntegerv(GL_CURRENT_PROGRAM, value);
        if (value[0] != 0) return false;
    }
    glGetIntegerv(GL_POLYGON_MODE, value);
    if (value[0] != GL_FILL || value[1] != GL_FILL) return false;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, value);
    return value[0] == GL_MODULATE;
}

// Whether a quad of colour (r, g, b, a) (0..1 before clamping) blended
// with `mode` leaves every pixel as it was. `plain` is a quad without
// texture, whose alpha is the colour's alone.
bool BlendKeepsFrame(uint8_t mode, float r, float g, float b, float a, bool plain) {
    const bool black = r <= 0 && g <= 0 && b <= 0 && a <= 0;
    switch (mode) {
    case 1: // ONE, ONE: adds nothing
    case 4: // SRC_COLOR, ONE_MINUS_SRC_COLOR: keeps the frame
    case 5:
    case 6: // ZERO, ONE_MINUS_SRC_COLOR: darkens by nothing
        return black;
    case 2: // SRC_ALPHA, ONE_MINUS_SRC_ALPHA
        return a <= 0;
    case 3: // ONE_MINUS_SRC_ALPHA, SRC_ALPHA: opaque source keeps the frame
        return plain && a >= 1;
    default: // opaque, or blending the layer does not set
        return false;
    }
}

// Whether a w x h quad centred on (x, y), turned by `angle` degrees, misses
// layer space (0..1280 x 0..720) or has no area. The bounds carry a margin
// of a unit, so rounding here never drops a quad the rasterizer would draw.
bool QuadMissesLayerSpace(float x, float y, float angle, float w, float h) {
    if (w == 0 || h == 0) return true;
    const double radians = angle * M_PI / 180, c = std::cos(radians), s = std::sin(radians);
    const double ex = std::fabs(c * w) + std::fabs(s * h), ey = std::fabs(s * w) + std::fabs(c * h);
    return x + ex < -1 || x - ex > 1281 || y + ey < -1 || y - ey > 721;
}

// Whether an untextured quad of colour (r, g, b, a) blended with `mode`
// covers the viewport with that colour: opaque, unturned and over all of
// layer space. Such a quad is the colour buffer cleared to the colour.
bool FillsViewport(uint8_t mode, float a, float x, float y, float angle, float w, float h) {
    if (angle != 0 || !(mode == 0 || (mode == 2 && a >= 1))) return false;
    w = std::fabs(w), h = std::fabs(h);
    return x - w <= 0 && x + w >= 1280 && y - h <= 0 && y + h >= 720;
}

// Clears the viewport's part of the colour buffer to (r, g, b, a), with
// the clear colour and scissor as they were afterwards.
void ClearViewport(float r, float g, float b, float a) {
    GLfloat saved[4] = {};
    GLint box[4] = {}, vp[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glGetIntegerv(GL_VIEWPORT, vp);
    auto unit = [](float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; };
    glClearColor(unit(r), unit(g), unit(b), unit(a));
    glScissor(vp[0], vp[1], vp[2], vp[3]);
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glScissor(box[0], box[1], box[2], box[3]);
    glClearColor(saved[0], saved[1], saved[2], saved[3]);
}

bool IsFrameCopy(const char* name) {
    return std::strcmp(name, "RT") == 0 || std::strcmp(name, "BUF0.JPG") == 0 ||
           std::strcmp(name, "BUF2.JPG") == 0;
}

// A layer's quad at a time: centre, angle, half sizes and colour (0..255).
struct Placement {
    float x, y, angle, w, h, red, green, blue, alpha;
};

// Where the layer stands at time t; false when it has no keys.
bool Place(const ife_layer& layer, float t, Placement* out) {
    const int count = layer.key_count;
    if (count <= 0 || !layer.keys) return false;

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
    out->angle = ife_Interpolate(curve, p.angle, q.angle, a);
    out->x = ife_Interpolate(curve, p.x, q.x, a);
    out->y = ife_Interpolate(curve, p.y, q.y, a);
    out->w = ife_Interpolate(curve, p.width, q.width, a) / 2;
    out->h = ife_Interpolate(curve, p.height, q.height, a) / 2;
    out->red = ife_Interpolate(curve, p.red, q.red, a);
    out->green = ife_Interpolate(curve, p.green, q.green, a);
    out->blue = ife_Interpolate(curve, p.blue, q.blue, a);
    out->alpha = ife_Interpolate(curve, p.alpha, q.alpha, a);
    return true;
}

void DrawLayer(const ife_layer& layer, float t, bool mayskip) {
    ife_LayerSpace();

    SetBlend(layer.blend);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, (GLuint)layer.texture);

    Placement at{};
    if (!Place(layer, t, &at)) return;
    const float x = at.x, y = at.y, angle = at.angle, w = at.w, h = at.h;
    const float red = at.red, green = at.green, blue = at.blue, alpha = at.alpha;

    glColor4f(red / 255, green / 255, blue / 255, alpha / 255);
    glTranslatef(x, y, 0);
    glRotatef(angle, 0, 0, 1);

    const bool plain = std::strcmp(layer.texture_name, "white.tga") == 0;
    if (plain)
        glDisable(GL_TEXTURE_2D);
    else
        glEnable(GL_TEXTURE_2D);

    const bool flip = IsFrameCopy(layer.texture_name);
    const float top = flip ? 1.0f : 0.0f, bottom = flip ? 0.0f : 1.0f;
    // An invisible quad still sends its four vertices, all on one point: no
    // fragment, but the driver sees the vertices it always saw (see above).
    bool invisible = mayskip && (BlendKeepsFrame(layer.blend, red / 255, green / 255, blue / 255,
                                                 alpha / 255, plain) ||
                                 QuadMissesLayerSpace(x, y, angle, w, h));
    // The scissor test is the caller's while it is on.
    const bool scissored = glIsEnabled(GL_SCISSOR_TEST);
    if (!invisible && mayskip && plain && !scissored &&
        FillsViewport(layer.blend, alpha / 255, x, y, angle, w, h)) {
        ClearViewport(red / 255, green / 255, blue / 255, layer.blend == 2 ? 1.0f : alpha / 255);
        invisible = true;
    }
    static std::vector<IfeRect> rects;
    const bool limited = !invisible && mayskip && !plain && !flip && !scissored && angle == 0 &&
                         ife_CoverageRects(layer.texture, layer.blend, x, y, w, h, &rects);
    if (limited && rects.empty()) invisible = true;
    const bool split = limited && !invisible;
    const float qw = invisible ? 0.0f : w, qh = invisible ? 0.0f : h;
    GLint box[4] = {};
    if (split) {
        glGetIntegerv(GL_SCISSOR_BOX, box);
        glEnable(GL_SCISSOR_TEST);
    }
    const size_t draws = split ? rects.size() : 1;
    for (size_t k = 0; k < draws; ++k) {
        if (split) glScissor(rects[k].x, rects[k].y, rects[k].w, rects[k].h);
        glBegin(GL_QUADS);
        glTexCoord2f(1, top);
        glVertex2f(qw, qh);
        glTexCoord2f(1, bottom);
        glVertex2f(qw, -qh);
        glTexCoord2f(0, bottom);
        glVertex2f(-qw, -qh);
        glTexCoord2f(0, top);
        glVertex2f(-qw, qh);
        glEnd();
    }
    if (split) {
        glDisable(GL_SCISSOR_TEST);
        glScissor(box[0], box[1], box[2], box[3]);
    }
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

bool ife_LayerExtent(const ife_layer* layer, float t, float* x0, float* y0, float* x1, float* y1) {
    Placement at{};
    if (!layer || !Place(*layer, t, &at) || at.angle != 0) return false;
    *x0 = at.x - std::fabs(at.w), *x1 = at.x + std::fabs(at.w);
    *y0 = at.y - std::fabs(at.h), *y1 = at.y + std::fabs(at.h);
    return true;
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
    if (ife && ife->layers) {
        const bool mayskip = FixedFunctionFragments();
        for (int i = 0; i < ife->layer_count; ++i)
            DrawLayer(ife->layers[i], t, mayskip);
    }
    glMatrixMode(GL_MODELVIEW);
}
