// Where a layer's quad can change the frame; see ife_coverage.h.
//
// A cell is at most 64 x 64 of a texture's cells a side, so a picture's
// grid is read once and a quad's rectangles cost a few thousand steps. A
// pixel reads the texels within one of where its texture coordinates fall
// (bilinear filtering, or nearest with rounding), so a cell's part of the
// quad can change the frame when it or one of its eight neighbours holds a
// texel that is not clear; the neighbours wrap around under GL_REPEAT, as
// the filter does. Only level 0 is described, so a mipmapped texture is
// only taken where the quad magnifies it (every texel at least 1.01 pixels
// a side), where the driver filters level 0 alone. The parts of the frame a
// cell's texels reach, grown by a pixel on every side, are marked on a grid
// of 16-pixel tiles; each row's runs of marked tiles become rectangles, and
// a run that continues the same run of the row below grows that rectangle.
#include "layers/ife_coverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "gl/gl.h"
#include "texcache/texcache.h"

namespace {

enum : uint8_t {
    kAlphaLive = 1, // a texel with alpha above 0
    kAnyLive = 2,   // a texel with any channel above 0
};
constexpr int kMaxCells = 64;  // cells a side at most
constexpr int kTile = 16;      // pixels a side of a tile of the frame
constexpr int kMaxRects = 64;  // more than this and the quad is drawn whole
constexpr double kGain = 0.85; // rectangles over this part of the quad: drawn whole

struct Grid {
    uint32_t serial = 0;
    bool usable = false;
    int width = 0, height = 0; // texels of level 0
    int cellW = 1, cellH = 1;  // texels per cell
    int cellsX = 0, cellsY = 0;
    std::vector<uint8_t> cells;
};

std::unordered_map<int, Grid> g_grids;

// Internal formats whose pixels glGetTexImage gives as the sampler sees them.
bool Readable(GLint format) {
    switch (format) {
    case 1:
    case 2:
    case 3:
    case 4:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_LUMINANCE_ALPHA:
    case GL_RGB:
    case GL_RGBA:
    case GL_RGB8:
    case GL_RGBA8:
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
        return true;
    default:
        return false;
    }
}

// Reads the bound texture's level 0 into a grid of cells.
void Build(Grid& g) {
    g.usable = false;
    g.cells.clear();
    GLint w = 0, h = 0, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || !Readable(format)) return;
    std::vector<uint8_t> pixels((size_t)w * h * 4);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPopClientAttrib();

    g.width = w, g.height = h;
    g.cellW = (w + kMaxCells - 1) / kMaxCells;
    g.cellH = (h + kMaxCells - 1) / kMaxCells;
    g.cellsX = (w + g.cellW - 1) / g.cellW;
    g.cellsY = (h + g.cellH - 1) / g.cellH;
    g.cells.assign((size_t)g.cellsX * g.cellsY, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = &pixels[(size_t)y * w * 4];
        uint8_t* cellRow = &g.cells[(size_t)(y / g.cellH) * g.cellsX];
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = row + 4 * x;
            uint8_t bits = 0;
            if (p[3]) bits |= kAlphaLive;
            if (p[0] | p[1] | p[2] | p[3]) bits |= kAnyLive;
            cellRow[x / g.cellW] |= bits;
        }
    }
    g.usable = true;
}

// The grid of the bound texture, read again when the cache made it anew.
const Grid* GridOf(int texture) {
    const uint32_t serial = TextureSerial(texture);
    if (serial == 0) return nullptr;
    GLint pack = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING_ARB, &pack);
    Grid& g = g_grids[texture];
    if (g.serial != serial) {
        if (pack != 0) return nullptr; // a read now would land in the buffer
        g.serial = serial;
        Build(g);
    }
    return g.usable ? &g : nullptr;
}

bool HasAnisotropy() {
    static const bool has = [] {
        const char* ext = (const char*)glGetString(GL_EXTENSIONS);
        return ext && std::strstr(ext, "GL_EXT_texture_filter_anisotropic");
    }();
    return has;
}

// Whether the driver filters level 0 alone, within a texel of the sample,
// for a quad showing a texel as px x py pixels.
bool ReadsLevelZero(double px, double py) {
    GLint base = 0, minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &base);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    GLfloat bias = 0, textureBias = 0, minLod = 0;
    glGetTexEnvfv(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, &bias);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, &textureBias);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, &minLod);
    if (base != 0 || bias != 0 || textureBias != 0 || minLod > 0) return false;
    if (HasAnisotropy()) {
        GLfloat anisotropy = 1;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        if (anisotropy > 1) return false;
    }
    if (minFilter == GL_NEAREST || minFilter == GL_LINEAR) return true;
    // Mipmapped: only where every texel is magnified.
    return px >= 1.01 && py >= 1.01;
}

} // namespace

bool ife_CoverageRects(int texture, uint8_t blend, float x, float y, float w, float h,
                       std::vector<IfeRect>* rects) {
    rects->clear();
    uint8_t bit = 0;
    if (blend == 2)
        bit = kAlphaLive;
    else if (blend == 1 || blend == 4 || blend == 5 || blend == 6)
        bit = kAnyLive;
    else
        return false;
    if (texture == 0 || w == 0 || h == 0 || !std::isfinite(x) || !std::isfinite(y) ||
        !std::isfinite(w) || !std::isfinite(h))
        return false;
    const Grid* g = GridOf(texture);
    if (!g) return false;

    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    if (vp[2] <= 0 || vp[3] <= 0) return false;
    const double sx = vp[2] / 1280.0, sy = vp[3] / 720.0;
    if (!ReadsLevelZero(std::fabs(2.0 * w) * sx / g->width, std::fabs(2.0 * h) * sy / g->height))
        return false;
    GLint wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);

    // Cells whose part of the quad can change a pixel.
    const int cx = g->cellsX, cy = g->cellsY;
    auto live = [&](int i, int j) {
        if (wrapS == GL_REPEAT) i = (i + cx) % cx;
        if (wrapT == GL_REPEAT) j = (j + cy) % cy;
        if (i < 0 || j < 0 || i >= cx || j >= cy) return false;
        return (g->cells[(size_t)j * cx + i] & bit) != 0;
    };

    // Tiles of the viewport, marked through a difference grid.
    const int tx0 = vp[0] / kTile, ty0 = vp[1] / kTile;
    const int tx1 = (vp[0] + vp[2] + kTile - 1) / kTile, ty1 = (vp[1] + vp[3] + kTile - 1) / kTile;
    const int tw = tx1 - tx0, th = ty1 - ty0;
    std::vector<int> diff((size_t)(tw + 1) * (th + 1), 0);
    auto tileOf = [](double p, int lo, int hi) {
        const double t = std::floor(p / kTile);
        return (int)std::max((double)lo, std::min((double)hi, t));
    };
    bool any = false;
    for (int j = 0; j < cy; ++j) {
        for (int i = 0; i < cx; ++i) {
            bool reach = false;
            for (int dj = -1; dj <= 1 && !reach; ++dj)
                for (int di = -1; di <= 1 && !reach; ++di)
                    reach = live(i + di, j + dj);
            if (!reach) continue;
            const double s0 = (double)i * g->cellW / g->width;
            const double s1 = std::min(1.0, (double)(i + 1) * g->cellW / g->width);
            const double t0 = (double)j * g->cellH / g->height;
            const double t1 = std::min(1.0, (double)(j + 1) * g->cellH / g->height);
            double X0 = x + (2 * s0 - 1) * w, X1 = x + (2 * s1 - 1) * w;
            double Y0 = y + (1 - 2 * t0) * h, Y1 = y + (1 - 2 * t1) * h;
            if (X0 > X1) std::swap(X0, X1);
            if (Y0 > Y1) std::swap(Y0, Y1);
            const double px0 = vp[0] + X0 * sx - 1, px1 = vp[0] + X1 * sx + 1;
            const double py0 = vp[1] + Y0 * sy - 1, py1 = vp[1] + Y1 * sy + 1;
            if (px1 < vp[0] || py1 < vp[1] || px0 > vp[0] + vp[2] || py0 > vp[1] + vp[3]) continue;
            const int a0 = tileOf(px0, tx0, tx1 - 1) - tx0, a1 = tileOf(px1, tx0, tx1 - 1) - tx0;
            const int b0 = tileOf(py0, ty0, ty1 - 1) - ty0, b1 = tileOf(py1, ty0, ty1 - 1) - ty0;
            diff[(size_t)b0 * (tw + 1) + a0] += 1;
            diff[(size_t)b0 * (tw + 1) + a1 + 1] -= 1;
            diff[(size_t)(b1 + 1) * (tw + 1) + a0] -= 1;
            diff[(size_t)(b1 + 1) * (tw + 1) + a1 + 1] += 1;
            any = true;
        }
    }
    if (!any) return true; // nothing the quad shows can change a pixel

    // Prefix sums give the marked tiles; runs per row, grown upwards.
    std::vector<int> sum((size_t)tw * th, 0);
    for (int b = 0; b < th; ++b)
        for (int a = 0; a < tw; ++a) {
            int v = diff[(size_t)b * (tw + 1) + a];
            if (a > 0) v += sum[(size_t)b * tw + a - 1];
            if (b > 0) v += sum[(size_t)(b - 1) * tw + a];
            if (a > 0 && b > 0) v -= sum[(size_t)(b - 1) * tw + a - 1];
            sum[(size_t)b * tw + a] = v;
        }
    struct Run {
        int a0, a1, b0, b1; // tiles [a0, a1) x [b0, b1)
    };
    std::vector<Run> runs, open;
    for (int b = 0; b < th; ++b) {
        std::vector<Run> next;
        for (int a = 0; a < tw;) {
            if (sum[(size_t)b * tw + a] <= 0) {
                ++a;
                continue;
            }
            const int start = a;
            while (a < tw && sum[(size_t)b * tw + a] > 0)
                ++a;
            Run run{start, a, b, b + 1};
            for (Run& o : open)
                if (o.a0 == start && o.a1 == a && o.b1 == b) {
                    run.b0 = o.b0;
                    o.b1 = -1; // taken over
                }
            next.push_back(run);
        }
        for (const Run& o : open)
            if (o.b1 != -1) runs.push_back(o);
        open.swap(next);
    }
    runs.insert(runs.end(), open.begin(), open.end());
    if ((int)runs.size() > kMaxRects) return false;

    // Worth it only when the rectangles leave out a good part of the quad.
    double qx0 = vp[0] + (x - std::fabs(w)) * sx, qx1 = vp[0] + (x + std::fabs(w)) * sx;
    double qy0 = vp[1] + (y - std::fabs(h)) * sy, qy1 = vp[1] + (y + std::fabs(h)) * sy;
    qx0 = std::max(qx0, (double)vp[0]), qx1 = std::min(qx1, (double)vp[0] + vp[2]);
    qy0 = std::max(qy0, (double)vp[1]), qy1 = std::min(qy1, (double)vp[1] + vp[3]);
    const double quad = std::max(0.0, qx1 - qx0) * std::max(0.0, qy1 - qy0);
    double area = 0;
    for (const Run& r : runs) {
        const int x0 = std::max(vp[0], (r.a0 + tx0) * kTile);
        const int x1 = std::min(vp[0] + vp[2], (r.a1 + tx0) * kTile);
        const int y0 = std::max(vp[1], (r.b0 + ty0) * kTile);
        const int y1 = std::min(vp[1] + vp[3], (r.b1 + ty0) * kTile);
        if (x1 <= x0 || y1 <= y0) continue;
        rects->push_back({x0, y0, x1 - x0, y1 - y0});
        area += (double)(x1 - x0) * (y1 - y0);
    }
    if (area > kGain * quad) {
        rects->clear();
        return false;
    }
    return true;
}
