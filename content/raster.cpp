// Drawing into RGBA canvases and rendering text with FreeType.
//
// The asset generators describe pictures as shapes (rectangles, discs, rings,
// thick lines, polygons, gradients, text). Each shape computes a coverage per
// pixel inside its bounding box (analytically for the round shapes, by 4 x 4
// supersampling for polygons) and blends its colour over the canvas with
// straight alpha. Text goes through FreeType into a coverage mask first, so
// the same mask can be drawn, measured or thresholded (the dot and point
// tables are thresholded masks).
#include "content/content.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>

#include "base/file.h"

namespace content {

// ---- Canvas ---------------------------------------------------------------------

static uint8_t toByte(float v) {
    // Out-of-range channel values saturate instead of wrapping, and rounding is to nearest, so 0.5
    // becomes 128 (127.5 rounds away from zero).
    v = std::clamp(v, 0.0f, 1.0f);
    return (uint8_t)std::lround(v * 255.0f);
}

// Pixels are RGBA bytes, row-major, four per pixel; the size is computed in size_t so a large w *
// h does not overflow int.
Canvas::Canvas(int width, int height, Color fill) : w(width), h(height), px((size_t)w * h * 4) {
    clear(fill);
}

void Canvas::clear(Color c) {
    uint8_t b[4] = {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
    for (size_t i = 0; i < px.size(); i += 4)
        std::copy(b, b + 4, &px[i]);
}

// Straight-alpha "over": coverage scales the source alpha a, the result alpha is a + da(1 - a),
// and each colour is the average of source (weight a) and destination (weight da(1 - a)), divided
// back by oa. Example: a = 0.5 over an opaque pixel gives oa = 1 and a half-and-half mix; over a
// fully transparent pixel k = 0, so the source colour is kept unchanged rather than darkened.
void Canvas::blend(int x, int y, Color c, float cov) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    float a = std::clamp(c.a * cov, 0.0f, 1.0f);
    // Returning here keeps oa at least a > 0, so the divisions below never divide by zero.
    if (a <= 0.0f) return;
    uint8_t* p = at(x, y);
    float da = p[3] / 255.0f;
    float oa = a + da * (1.0f - a);
    float k = da * (1.0f - a);
    float r = (c.r * a + p[0] / 255.0f * k) / oa;
    float g = (c.g * a + p[1] / 255.0f * k) / oa;
    float b = (c.b * a + p[2] / 255.0f * k) / oa;
    p[0] = toByte(r);
    p[1] = toByte(g);
    p[2] = toByte(b);
    p[3] = toByte(oa);
}

// Length of [a0, a1] inside the pixel [p, p + 1].
static float overlap(float a0, float a1, int p) {
    return std::max(0.0f, std::min(a1, (float)p + 1) - std::max(a0, (float)p));
}

// Fractional edges are antialiased by taking the product of the vertical and horizontal overlaps
// as coverage; the swaps let the corners be given in any order.
void Canvas::rect(float x0, float y0, float x1, float y1, Color c) {
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    int ix0 = std::max(0, (int)std::floor(x0)), ix1 = std::min(w - 1, (int)std::ceil(x1));
    int iy0 = std::max(0, (int)std::floor(y0)), iy1 = std::min(h - 1, (int)std::ceil(y1));
    for (int y = iy0; y <= iy1; y++) {
        float cy = overlap(y0, y1, y);
        // The ceil bound can include a row the rectangle does not reach; it is skipped.
        if (cy <= 0) continue;
        for (int x = ix0; x <= ix1; x++)
            blend(x, y, c, cy * overlap(x0, x1, x));
    }
}

// Top and bottom bars span the full width while the side bars cover only the rows between them, so
// no corner pixel is blended twice (a translucent colour would otherwise come out stronger there).
void Canvas::frame(float x0, float y0, float x1, float y1, float t, Color c) {
    rect(x0, y0, x1, y0 + t, c);
    rect(x0, y1 - t, x1, y1, c);
    rect(x0, y0 + t, x0 + t, y1 - t, c);
    rect(x1 - t, y0 + t, x1, y1 - t, c);
}

// Coverage uses the distance d from the pixel centre: the outer ramp r1 - d + 0.5 and the inner
// ramp d - r0 + 0.5, each clamped to [0, 1], give about one pixel of soft edge. Example: r1 = 10,
// d = 10 gives coverage 0.5.
void Canvas::ring(float cx, float cy, float r0, float r1, Color c) {
    int x0 = std::max(0, (int)(cx - r1 - 1)), x1 = std::min(w - 1, (int)(cx + r1 + 1));
    int y0 = std::max(0, (int)(cy - r1 - 1)), y1 = std::min(h - 1, (int)(cy + r1 + 1));
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            float cov =
                std::clamp(r1 - d + 0.5f, 0.0f, 1.0f) * std::clamp(d - r0 + 0.5f, 0.0f, 1.0f);
            // With no inner radius the inner ramp would still dim pixels near the centre (d = 0.2
            // would give 0.7), so only the outer ramp is used.
            if (r0 <= 0) cov = std::clamp(r1 - d + 0.5f, 0.0f, 1.0f);
            blend(x, y, c, cov);
        }
}

void Canvas::disc(float cx, float cy, float r, Color c) {
    ring(cx, cy, 0, r, c);
}

// Draws a capsule: t projects the pixel centre onto the segment and is clamped to [0, 1], which
// gives round caps; a zero-length segment becomes a disc of radius width / 2.
void Canvas::line(float ax, float ay, float bx, float by, float width, Color c) {
    float hw = width / 2;
    int x0 = std::max(0, (int)(std::min(ax, bx) - hw - 1)),
        x1 = std::min(w - 1, (int)(std::max(ax, bx) + hw + 1));
    int y0 = std::max(0, (int)(std::min(ay, by) - hw - 1)),
        y1 = std::min(h - 1, (int)(std::max(ay, by) + hw + 1));
    float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            float px_ = x + 0.5f - ax, py_ = y + 0.5f - ay;
            float t = len2 > 0 ? std::clamp((px_ * dx + py_ * dy) / len2, 0.0f, 1.0f) : 0.0f;
            float d = std::hypot(px_ - t * dx, py_ - t * dy);
            blend(x, y, c, std::clamp(hw - d + 0.5f, 0.0f, 1.0f));
        }
}

// Even-odd scanline fill with 4 x 4 supersampling: each sample row collects edge crossings, sorts
// them and fills between pairs, and each sample inside adds 1/16 to its pixel's coverage. Fewer
// than three points draw nothing, and an odd trailing value is ignored.
void Canvas::polygon(const std::vector<float>& xy, Color c) {
    size_t n = xy.size() / 2;
    if (n < 3) return;
    float minx = 1e9f, maxx = -1e9f, miny = 1e9f, maxy = -1e9f;
    for (size_t i = 0; i < n; i++) {
        minx = std::min(minx, xy[2 * i]);
        maxx = std::max(maxx, xy[2 * i]);
        miny = std::min(miny, xy[2 * i + 1]);
        maxy = std::max(maxy, xy[2 * i + 1]);
    }
    int x0 = std::max(0, (int)minx), x1 = std::min(w - 1, (int)maxx + 1);
    int y0 = std::max(0, (int)miny), y1 = std::min(h - 1, (int)maxy + 1);
    if (x1 < x0 || y1 < y0) return;
    const int S = 4;
    // One coverage accumulator per column of the clipped bounding box, reset for every pixel row.
    std::vector<float> hits(((size_t)x1 - x0 + 1), 0.0f);
    std::vector<float> xs;
    for (int y = y0; y <= y1; y++) {
        std::fill(hits.begin(), hits.end(), 0.0f);
        for (int sy = 0; sy < S; sy++) {
            float fy = y + (sy + 0.5f) / S;
            xs.clear();
            for (size_t i = 0; i < n; i++) {
                float ax = xy[2 * i], ay = xy[2 * i + 1];
                float bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
                // The half-open test counts a vertex shared by two edges only once and skips
                // horizontal edges, so by - ay is never zero here.
                if ((ay <= fy) != (by <= fy)) xs.push_back(ax + (fy - ay) / (by - ay) * (bx - ax));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t k = 0; k + 1 < xs.size(); k += 2)
                for (int sx = 0; sx < S * (x1 - x0 + 1); sx++) {
                    float fx = x0 + (sx + 0.5f) / S;
                    if (fx >= xs[k] && fx < xs[k + 1]) hits[sx / S] += 1.0f / (S * S);
                }
        }
        for (int x = x0; x <= x1; x++)
            blend(x, y, c, hits[x - x0]);
    }
}

// t runs from 0 on the top row to 1 on the bottom row (a one-row canvas uses the top colour), and
// the colour is blended over what is already there rather than replacing it.
void Canvas::vgradient(Color top, Color bottom) {
    for (int y = 0; y < h; y++) {
        float t = h > 1 ? (float)y / (h - 1) : 0;
        Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t};
        for (int x = 0; x < w; x++)
            blend(x, y, c);
    }
}

// When the target is smaller in either dimension the source is first box-filtered to at most the
// target size; nearest-neighbour sampling then maps every destination pixel, so enlarging is pure
// pixel repetition.
void Canvas::draw(const Canvas& src, int x0, int y0, int dw, int dh) {
    const Canvas& s =
        (dw < src.w || dh < src.h) ? src.scaled(std::min(dw, src.w), std::min(dh, src.h)) : src;
    for (int y = 0; y < dh; y++)
        for (int x = 0; x < dw; x++) {
            // Integer mapping: with dw = 200 and s.w = 100, x = 150 reads source column 75.
            const uint8_t* p = s.at(x * s.w / dw, y * s.h / dh);
            blend(x0 + x, y0 + y,
                  Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f});
        }
}

// Box filter: each source pixel is added to the target cell floor(y * nh / h), floor(x * nw / w);
// colour becomes the alpha-weighted mean and alpha the plain mean over the cell.
Canvas Canvas::scaled(int nw, int nh) const {
    Canvas out(nw, nh);
    std::vector<double> acc((size_t)nw * nh * 4, 0.0);
    std::vector<int> cnt((size_t)nw * nh, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            size_t t = (size_t)(y * nh / h) * nw + (x * nw / w);
            const uint8_t* p = at(x, y);
            // Premultiplied, so transparent pixels do not darken edges.
            double a = p[3];
            acc[t * 4 + 0] += p[0] * a;
            acc[t * 4 + 1] += p[1] * a;
            acc[t * 4 + 2] += p[2] * a;
            acc[t * 4 + 3] += a;
            cnt[t]++;
        }
    for (size_t t = 0; t < cnt.size(); t++) {
        uint8_t* p = &out.px[t * 4];
        // Cells that received no source pixel (possible when enlarging) are left as constructed.
        if (!cnt[t]) continue;
        double a = acc[t * 4 + 3];
        for (int k = 0; k < 3; k++)
            p[k] = a > 0 ? (uint8_t)std::lround(acc[t * 4 + k] / a) : 0;
        p[3] = (uint8_t)std::lround(a / cnt[t]);
    }
    return out;
}

// ---- Fonts and text ----------------------------------------------------------------

namespace {
// Created by the first loadFont call and shared by every face.
FT_Library g_ft = nullptr;
std::map<std::string, FT_Face> g_faces;
// FreeType reads memory faces from the caller's buffer, so each file's bytes are kept here for as
// long as its face exists.
std::map<std::string, std::vector<uint8_t>> g_fontData;
std::string g_fontDir = "/usr/share/fonts/truetype/dejavu";
} // namespace

void setFontDir(const std::string& dir) {
    g_fontDir = dir;
}
const std::string& fontDir() {
    return g_fontDir;
}

bool loadFont(Output& out, const std::string& file) {
    // Faces are cached by file name only, so a later setFontDir does not reload a font already
    // loaded.
    if (g_faces.count(file)) return true;
    if (!g_ft && FT_Init_FreeType(&g_ft)) {
        out.fail("varlings-data: FreeType cannot start");
        return false;
    }
    std::string path = g_fontDir + "/" + file;
    std::vector<uint8_t> data;
    if (SYS_FileReadWholeDisk(path.c_str(), &data) != 0) {
        out.fail("varlings-data: missing font file " + path);
        return false;
    }
    auto& kept = g_fontData[file] = std::move(data);
    FT_Face face;
    if (FT_New_Memory_Face(g_ft, kept.data(), (FT_Long)kept.size(), 0, &face)) {
        out.fail("varlings-data: not a usable font file " + path);
        return false;
    }
    g_faces[file] = face;
    return true;
}

// Lays glyphs out left to right with the pen in whole pixels (26.6 values shifted by 6): kerning
// first, then the advance plus spacing. Each byte of text is looked up as one character code. An
// unloaded font or empty text yields an empty mask.
TextMask renderText(const std::string& file, int size, const std::string& text, int spacing) {
    TextMask m;
    auto it = g_faces.find(file);
    if (it == g_faces.end() || text.empty()) return m;
    FT_Face face = it->second;
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)size);
    int asc = (int)(face->size->metrics.ascender >> 6),
        desc = (int)(-face->size->metrics.descender >> 6);
    struct G {
        int x, top, w, h, pitch;
        std::vector<uint8_t> bits;
    };
    std::vector<G> gs;
    int pen = 0, minx = 0, maxx = 0;
    FT_UInt prev = 0;
    for (unsigned char ch : text) {
        FT_UInt gi = FT_Get_Char_Index(face, ch);
        if (prev && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k);
            pen += (int)(k.x >> 6);
        }
        // A glyph that fails to load is skipped and does not become the kerning partner of the
        // next one.
        if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER)) continue;
        FT_GlyphSlot s = face->glyph;
        G g{pen + s->bitmap_left, s->bitmap_top,   (int)s->bitmap.width,
            (int)s->bitmap.rows,  s->bitmap.pitch, {}};
        // Pitch may be negative, so rows are copied with stride |pitch|.
        g.bits.assign(s->bitmap.buffer, s->bitmap.buffer + (size_t)std::abs(g.pitch) * g.h);
        minx = std::min(minx, g.x);
        maxx = std::max(maxx, g.x + g.w);
        pen += (int)(s->advance.x >> 6) + spacing;
        // Extends the width to the last advance without the trailing spacing, so spacing adds
        // nothing after the final glyph.
        maxx = std::max(maxx, pen - spacing);
        asc = std::max(asc, g.top);
        desc = std::max(desc, g.h - g.top);
        gs.push_back(std::move(g));
        prev = gi;
    }
    m.w = maxx - minx;
    m.h = asc + desc;
    m.baseline = asc;
    m.cov.assign((size_t)m.w * m.h, 0);
    for (const G& g : gs)
        for (int y = 0; y < g.h; y++)
            for (int x = 0; x < g.w; x++) {
                // The baseline lies on mask row asc and bitmap_top counts rows above it;
                // overlapping glyphs combine by taking the larger coverage.
                int tx = g.x - minx + x, ty = asc - g.top + y;
                if (tx < 0 || ty < 0 || tx >= m.w || ty >= m.h) continue;
                uint8_t& d = m.cov[(size_t)ty * m.w + tx];
                d = std::max(d, g.bits[(size_t)y * std::abs(g.pitch) + x]);
            }
    return m;
}

void drawMask(Canvas& c, const TextMask& m, int x, int y, Color col) {
    for (int j = 0; j < m.h; j++)
        for (int i = 0; i < m.w; i++) {
            uint8_t v = m.cov[(size_t)j * m.w + i];
            // Zero coverage is skipped; blend would ignore it anyway.
            if (v) c.blend(x + i, y + j, col, v / 255.0f);
        }
}

int drawText(Canvas& c, const std::string& font, int size, const std::string& text, float x,
             float baselineY, Color col, int spacing) {
    TextMask m = renderText(font, size, text, spacing);
    // Subtracting the mask's baseline puts its baseline row on baselineY.
    drawMask(c, m, (int)std::lround(x), (int)std::lround(baselineY) - m.baseline, col);
    return m.w;
}

int drawTextCentred(Canvas& c, const std::string& font, int size, const std::string& text, float cx,
                    float baselineY, Color col, int spacing) {
    TextMask m = renderText(font, size, text, spacing);
    // Centres on half the mask width, which includes any ink left of the pen origin.
    drawMask(c, m, (int)std::lround(cx - m.w / 2.0f), (int)std::lround(baselineY) - m.baseline,
             col);
    return m.w;
}

} // namespace content
