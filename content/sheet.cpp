// Contact sheet: every image of the data and every layer file at a few of its
// key times on one PNG, for review.
//
// Images are fitted into cells (aspect kept) over a checkerboard, so
// transparent parts show. Layer files are drawn on the CPU over a stand-in
// frame (a mid-grey room with a ball), following the layer renderer: the key
// pair around the time, the earlier key's curve, colour times texture, and the
// blend mode of each layer. The sheet goes through the same image writer as
// the data.
#include "content/content.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {

constexpr float kPi = 3.14159265358979f;

float curve(int type, float p, float q, float a) {
    switch (type) {
    case 0:
        return p + a * (q - p);
    case 1:
        return p + (q - p) * std::sin(a * kPi / 2);
    case 2:
        return p + (1 - std::sin(a * kPi / 2 + kPi / 2)) * (q - p);
    default:
        return 0;
    }
}

// The key values at time t: the last key at or before t and the first at or
// after it, interpolated with the earlier key's curve.
LayerKey keyAt(const LayerDef& l, float t) {
    const LayerKey* prev = &l.keys.front();
    const LayerKey* next = &l.keys.back();
    for (const LayerKey& k : l.keys)
        if (k.t <= t) prev = &k;
    for (const LayerKey& k : l.keys)
        if (k.t >= t) {
            next = &k;
            break;
        }
    float a = prev == next || next->t == prev->t ? 0 : (t - prev->t) / (float)(next->t - prev->t);
    auto f = [&](float LayerKey::*m) { return curve(prev->curve, prev->*m, next->*m, a); };
    LayerKey k = *prev;
    for (float LayerKey::*m :
         {&LayerKey::x, &LayerKey::y, &LayerKey::angle, &LayerKey::w, &LayerKey::h, &LayerKey::r,
          &LayerKey::g, &LayerKey::b, &LayerKey::a})
        k.*m = f(m);
    return k;
}

const Canvas* find(const Review& review, const std::string& name) {
    for (const auto& [n, c] : review.images)
        if (n == name) return &c;
    return nullptr;
}

} // namespace

Canvas previewLayerFile(const LayerFile& file, float t, const Review& review, const Canvas& under,
                        int W, int H) {
    Canvas out = under.scaled(W, H);
    for (const LayerDef& l : file.layers) {
        if (l.keys.empty()) continue;
        LayerKey k = keyAt(l, t);
        const Canvas* tex = l.tex == "white.tga"              ? nullptr
                            : l.tex.rfind("BUF0.JPG", 0) == 0 ? &under
                                                              : find(review, l.tex);
        if (!tex && l.tex != "white.tga") continue;
        float ca = std::cos(-k.angle * kPi / 180), sa = std::sin(-k.angle * kPi / 180);
        for (int py = 0; py < H; py++)
            for (int px = 0; px < W; px++) {
                float lx = (px + 0.5f) * 1280.0f / W - k.x,
                      ly = 720.0f - (py + 0.5f) * 720.0f / H - k.y;
                float u = lx * ca - ly * sa, v = lx * sa + ly * ca;
                if (std::fabs(u) > k.w / 2 || std::fabs(v) > k.h / 2 || k.w <= 0 || k.h <= 0)
                    continue;
                float s[4] = {1, 1, 1, 1};
                if (tex) {
                    int tx = std::clamp((int)((u / k.w + 0.5f) * tex->w), 0, tex->w - 1);
                    int ty = std::clamp((int)((0.5f - v / k.h) * tex->h), 0, tex->h - 1);
                    const uint8_t* p = tex->at(tx, ty);
                    for (int c = 0; c < 4; c++)
                        s[c] = p[c] / 255.0f;
                }
                s[0] *= k.r / 255;
                s[1] *= k.g / 255;
                s[2] *= k.b / 255;
                s[3] *= k.a / 255;
                uint8_t* d = out.at(px, py);
                for (int c = 0; c < 3; c++) {
                    float dv = d[c] / 255.0f, sv = s[c], r;
                    switch (l.blend) {
                    case 0:
                        r = sv;
                        break;
                    case 1:
                        r = sv + dv;
                        break;
                    case 2:
                        r = sv * s[3] + dv * (1 - s[3]);
                        break;
                    case 3:
                        r = sv * (1 - s[3]) + dv * s[3];
                        break;
                    case 4:
                        r = sv * sv + dv * (1 - sv);
                        break;
                    case 5:
                    case 6:
                        r = dv * (1 - sv);
                        break;
                    default:
                        r = dv;
                        break;
                    }
                    d[c] = (uint8_t)std::lround(std::clamp(r, 0.0f, 1.0f) * 255);
                }
            }
    }
    return out;
}

bool writeSheet(const Review& review, const std::vector<LayerFile>& layers, const std::string& path,
                std::string& error) {
    const int cell = 200, thumb = 176, cols = 10;
    // The layer files at their first and last key times and three between.
    std::vector<std::pair<std::string, Canvas>> cells = review.images;
    // Stand-in frame: a mid-grey room with a dark ball and an accent bar, so
    // white, black, additive and darkening layers all show.
    Canvas under(640, 360, grey(0.55f));
    under.vgradient(grey(0.7f), grey(0.4f));
    under.disc(320, 170, 80, grey(0.15f));
    under.rect(120, 290, 520, 300, rgb(kAccent));
    for (const LayerFile& f : layers) {
        int lo = 1 << 30, hi = -(1 << 30);
        for (const LayerDef& l : f.layers)
            for (const LayerKey& k : l.keys) {
                lo = std::min(lo, k.t);
                hi = std::max(hi, k.t);
            }
        int steps = hi > lo ? 5 : 1;
        for (int i = 0; i < steps; i++) {
            int t = steps > 1 ? lo + (hi - lo) * i / (steps - 1) : lo;
            cells.emplace_back(f.name + " @" + std::to_string(t),
                               previewLayerFile(f, (float)t, review, under, 320, 180));
        }
    }
    int n = (int)cells.size();
    int rows = (n + cols - 1) / cols;
    Canvas sheet(cols * cell, std::max(1, rows) * cell, rgb(0x3A3F47));
    for (int i = 0; i < n; i++) {
        const auto& [name, img] = cells[i];
        int cx = (i % cols) * cell, cy = (i / cols) * cell;
        float s = std::min((float)thumb / img.w, 150.0f / img.h);
        int w = std::max(1, (int)(img.w * s)), h = std::max(1, (int)(img.h * s));
        int x0 = cx + (cell - w) / 2, y0 = cy + 8 + (150 - h) / 2;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                sheet.blend(x0 + x, y0 + y, ((x / 8 + y / 8) % 2) ? grey(0.8f) : grey(0.6f));
        sheet.draw(img, x0, y0, w, h);
        drawTextCentred(sheet, kSans, 13, name, cx + cell / 2.0f, cy + 180, grey(0.95f));
    }
    return savePng(sheet, path, false, error);
}

} // namespace content
