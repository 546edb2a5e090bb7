// Every picture of the show and the raw tables derived from pictures.
//
// The look: most scenes sit on white, so pictures are dark and mid greys with
// one warm accent (content.h holds the palette); the photo cards are the only
// colourful pictures, toned like old prints. Each picture is drawn into a
// Canvas by its own function, then written through saveImage (textures) or
// writeRawTga (pictures the scenes also read whole).
//
// Pictures and tables that belong together are made from one drawing so they
// cannot disagree: Mainlogo.raw is computed from the Mainlogo.tga canvas,
// bootmask.raw and boot.tga from one boot-screen rendering, tessival.raw from
// a wordmark sized until it marks enough dots. The tables' minimum counts
// (15,604 boot points, 32,090 rewind dots) are met by choosing the text size
// and threshold that reach them with the least excess, because the scenes use
// the first points in scan order and points beyond the count would go unused.
#include "content/content.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace content {

namespace {

constexpr float kPi = 3.14159265358979f;

// ---- Noise ---------------------------------------------------------------------------

float hash(int x, int y, uint32_t seed) {
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / 16777216.0f;
}

// Value noise; with period > 0 it tiles every `period` units.
float vnoise(float x, float y, uint32_t seed, int period = 0) {
    int xi = (int)std::floor(x), yi = (int)std::floor(y);
    float fx = x - xi, fy = y - yi;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto H = [&](int a, int b) {
        if (period > 0) {
            a = ((a % period) + period) % period;
            b = ((b % period) + period) % period;
        }
        return hash(a, b, seed);
    };
    float a = H(xi, yi), b = H(xi + 1, yi), c = H(xi, yi + 1), d = H(xi + 1, yi + 1);
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

float fbm(float x, float y, uint32_t seed, int oct = 5, int period = 0) {
    float s = 0, amp = 0.5f, tot = 0;
    for (int o = 0; o < oct; o++) {
        s += vnoise(x, y, seed + o * 17, period) * amp;
        tot += amp;
        x *= 2;
        y *= 2;
        if (period) period *= 2;
        amp *= 0.5f;
    }
    return s / tot;
}

Color mix(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// ---- The emblem and the logo --------------------------------------------------------------

// The emblem: a power symbol (a ring open at the top, a bar through the gap)
// with an accent dot, centred at (cx, cy) with radius r.
void emblem(Canvas& c, float cx, float cy, float r, Color ink, Color accent) {
    float t = r * 0.2f;
    float r0 = r - t;
    // The ring, leaving a gap of 70 degrees at the top.
    int x0 = std::max(0, (int)(cx - r - 2)), x1 = std::min(c.w - 1, (int)(cx + r + 2));
    int y0 = std::max(0, (int)(cy - r - 2)), y1 = std::min(c.h - 1, (int)(cy + r + 2));
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float d = std::hypot(dx, dy);
            float cov =
                std::clamp(r - d + 0.5f, 0.0f, 1.0f) * std::clamp(d - r0 + 0.5f, 0.0f, 1.0f);
            float ang = std::atan2(dx, -dy); // 0 at the top
            float gap = std::clamp((std::fabs(ang) - 0.61f) * d + 0.5f, 0.0f, 1.0f);
            c.blend(x, y, ink, cov * gap);
        }
    c.line(cx, cy - r * 1.05f, cx, cy - r * 0.2f, t, ink);
    c.disc(cx, cy + r * 0.28f, t * 0.75f, accent);
}

Canvas emblemImage(int size) {
    Canvas c(size, size, {1, 1, 1, 0});
    emblem(c, size / 2.0f, size / 2.0f + size * 0.04f, size * 0.40f, rgb(kInk), rgb(kAccent));
    return c;
}

} // namespace

Canvas appIcon(int size) {
    Canvas c(size, size, {1, 1, 1, 0});
    const float centre = size / 2.0f;
    // A thin accent rim around the white plate keeps the icon's edge visible
    // on light desktops; the emblem keeps its proportions from the logo.
    c.disc(centre, centre, size * 0.48f, rgb(kAccent));
    c.disc(centre, centre, size * 0.45f, grey(1));
    emblem(c, centre, centre + size * 0.03f, size * 0.30f, rgb(kInk), rgb(kAccent));
    return c;
}

namespace {

// The title logo on a 2048 x 1024 white sheet, inside its centre 1280 x 720.
// The logo zoom starts inside the pixel at (1024, 512) counted from the bottom
// left, so the emblem's accent dot is placed over it: the zoom opens on solid
// logo, not on background.
Canvas mainLogo() {
    Canvas c(2048, 1024, grey(1));
    const float cx = 1024, r = 150;
    const float dotY = 511.5f;         // canvas rows run top down: row 511 is y 512
    const float cy = dotY - r * 0.28f; // emblem centre above its dot
    emblem(c, cx, cy, r, rgb(kInk), rgb(kAccent));
    drawTextCentred(c, kSansBold, 124, "VARLINGS", cx, cy + r + 150, rgb(kInk), 8);
    c.rect(cx - 290, cy + r + 172, cx + 290, cy + r + 178, rgb(kAccent));
    drawTextCentred(c, kSans, 32, "a machine that reboots itself", cx, cy + r + 220, rgb(kSteel),
                    2);
    return c;
}

// Tile table of the logo: one byte per 4 x 4 tile of the centre 1280 x 720,
// tile (i, j) counted from the bottom left; 255 = every pixel of it empty.
std::vector<uint8_t> logoTiles(const Canvas& logo) {
    std::vector<uint8_t> t(320 * 180);
    for (int j = 0; j < 180; j++)
        for (int i = 0; i < 320; i++) {
            bool empty = true;
            for (int dy = 0; dy < 4 && empty; dy++)
                for (int dx = 0; dx < 4; dx++) {
                    int row = 1023 - (152 + 4 * j + dy); // canvas rows run top down
                    if (logo.at(384 + 4 * i + dx, row)[2] != 255) {
                        empty = false;
                        break;
                    }
                }
            t[j * 320 + i] = empty ? 255 : 0;
        }
    return t;
}

// ---- Text tables ----------------------------------------------------------------------

// Count of mask bytes at or above a threshold.
size_t countAbove(const TextMask& m, int th) {
    size_t n = 0;
    for (uint8_t v : m.cov)
        n += v >= th;
    return n;
}

// The rewind's wordmark: 1024 x 256, 255 = no dot. The text is rendered at
// the smallest size (and then the highest coverage threshold) that still marks
// `need` dots.
std::vector<uint8_t> wordmarkDots(const std::string& word, size_t need, Canvas* preview) {
    TextMask m;
    int th = 128;
    for (int size = 120; size <= 240; size += 2) {
        m = renderText(kSansBold, size, word, size / 20);
        if (m.w <= 1000 && m.h <= 250 && countAbove(m, 128) >= need) break;
    }
    while (th < 250 && countAbove(m, th + 4) >= need)
        th += 4;
    std::vector<uint8_t> raw(1024 * 256, 255);
    int ox = (1024 - m.w) / 2, oy = (256 - m.h) / 2;
    for (int y = 0; y < m.h; y++)
        for (int x = 0; x < m.w; x++)
            if (m.cov[(size_t)y * m.w + x] >= th && ox + x >= 0 && ox + x < 1024 && oy + y >= 0 &&
                oy + y < 256)
                raw[(size_t)(oy + y) * 1024 + ox + x] =
                    (uint8_t)(255 - m.cov[(size_t)y * m.w + x] / 2 - 1);
    if (preview) {
        *preview = Canvas(1024, 256, grey(1));
        for (size_t i = 0; i < raw.size(); i++)
            if (raw[i] != 255) preview->blend((int)(i % 1024), (int)(i / 1024), rgb(kInk));
    }
    return raw;
}

// The boot screen: a blue screen with a border and chunky light text. The text
// is drawn with hard, doubled pixels so the points read like an old computer's
// characters. Lines are added until the text marks at least `need` points, so
// nearly every point gets a tile; when the lines run out the text grows.
void bootScreen(size_t need, Canvas& pic, std::vector<uint8_t>& mask) {
    static const char* lines[] = {
        "  *** VARLINGS MACHINE OS 0.85 ***",
        "",
        " 64K MEMORY  61440 CELLS FREE",
        "",
        "READY.",
        "RECALL \"REBORN\",8",
        "SEARCHING FOR REBORN",
        "LOADING",
        "READY.",
        "START",
        "CHECKING LEGS ........ OK",
        "CHECKING EYE ......... OK",
        "CHECKING HEART ....... OK",
        "REBORN 1.0  (C) THE VARLINGS",
    };
    const int x0 = 76, y0 = 60, bottom = 452;
    for (int px = 10; px <= 16; px++) {
        mask.assign(1024 * 512, 0);
        size_t n = 0;
        int y = y0;
        for (const char* l : lines) {
            if (n >= need || y + 2 * px > bottom) break;
            TextMask m = renderText(kMonoBold, px, l);
            for (int j = 0; j < m.h; j++)
                for (int i = 0; i < m.w; i++) {
                    if (m.cov[(size_t)j * m.w + i] < 110) continue;
                    for (int k = 0; k < 4; k++) {
                        int X = x0 + 2 * i + (k & 1), Y = y + 2 * (j - m.baseline + px) + (k >> 1);
                        if (X >= 0 && X < 960 && Y >= 0 && Y < bottom &&
                            !mask[(size_t)Y * 1024 + X]) {
                            mask[(size_t)Y * 1024 + X] = 1;
                            n++;
                        }
                    }
                }
            y += 2 * (px + 4);
        }
        if (n >= need) break;
    }
    pic = Canvas(1024, 512, rgb(0x6C7BD8));
    pic.rect(56, 40, 968, 472, rgb(0x2A3590));
    Color text = rgb(0xA8B4F0);
    for (int Y = 0; Y < 512; Y++)
        for (int X = 0; X < 1024; X++)
            if (mask[(size_t)Y * 1024 + X]) pic.blend(X, Y, text);
    // Gentle tube shading so the picture does not look flat.
    pic.shade([](int x, int y) {
        float dx = (x - 512) / 512.0f, dy = (y - 256) / 256.0f;
        return Color{0, 0, 0, std::clamp((dx * dx + dy * dy) * 0.18f - 0.05f, 0.0f, 0.3f)};
    });
}

// ---- Pictures of the scenes ------------------------------------------------------------

Canvas eye() {
    // The surround is transparent but light: the scene draws every pixel as a
    // tiny copy of this picture, and its small mipmap levels average the
    // colour of the surround in, so a black surround would dull every copy.
    Canvas c(512, 512, {0.93f, 0.93f, 0.93f, 0});
    const float cx = 256, cy = 256;
    // Almond outline: the intersection of two discs of radius 267 whose
    // centres lie 117 above and below the middle, so the eye is 480 wide
    // and 300 tall and stays clear of the picture's edges.
    auto inside = [&](float x, float y) {
        float d1 = std::hypot(x - cx, y - (cy + 117)), d2 = std::hypot(x - cx, y - (cy - 117));
        return std::min(267.0f - d1, 267.0f - d2); // > 0 inside
    };
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++) {
            float fx = x + 0.5f, fy = y + 0.5f;
            float in = inside(fx, fy);
            float a = std::clamp(in + 0.5f, 0.0f, 1.0f);
            if (a <= 0) continue;
            float r = std::hypot(fx - cx, fy - cy);
            // Sclera: white, shadowed towards the corners and under the lid.
            float shade =
                0.93f -
                0.35f * std::pow(std::clamp(std::fabs(fx - cx) / 250.0f, 0.0f, 1.0f), 2.0f) -
                0.15f * std::clamp((40 - in) / 40.0f, 0.0f, 1.0f);
            Color col = grey(shade);
            col.b = std::min(1.0f, col.b + 0.02f);
            // Iris with radial fibres, a dark limbal ring and the warm accent.
            if (r < 122) {
                float ang = std::atan2(fy - cy, fx - cx);
                float fib = fbm(ang * 18.0f, r * 0.06f, 7, 4);
                float t = r / 122.0f;
                Color iris = mix(rgb(0x8A4A1E), rgb(kAccent), fib * 0.9f);
                iris = mix(iris, rgb(0x3A4452), std::pow(t, 6.0f));
                iris = mix(iris, grey(0.85f), 0.15f * std::sin(ang * 40) * std::sin(ang * 40) * t);
                col = mix(col, iris, std::clamp(122 - r, 0.0f, 1.0f));
            }
            if (r < 50) col = mix(col, grey(0.04f), std::clamp(50 - r, 0.0f, 1.0f));
            // Highlight: the window the eye looks at, over the middle of the
            // pupil. The zoom starts on the picture's centre, ten times
            // magnified, so its first seconds show copies tinted by these
            // pixels alone: a light catch-light there makes them bright eyes
            // rather than black ones, and from afar it is the eye's sparkle.
            float hr = std::hypot(fx - (cx - 6), fy - (cy - 7));
            col = mix(col, grey(1), std::clamp((21 - hr) / 3, 0.0f, 1.0f));
            float hr2 = std::hypot(fx - (cx + 30), fy - (cy + 34));
            col = mix(col, grey(0.95f), std::clamp(7 - hr2, 0.0f, 1.0f) * 0.8f);
            // Lid line.
            col = mix(col, grey(0.1f), std::clamp((6 - in) / 6.0f, 0.0f, 1.0f));
            uint8_t* p = c.at(x, y);
            p[0] = (uint8_t)std::lround(col.r * 255);
            p[1] = (uint8_t)std::lround(col.g * 255);
            p[2] = (uint8_t)std::lround(col.b * 255);
            p[3] = (uint8_t)std::lround(a * 255);
        }
    return c;
}

// A frame of the walker scene, the picture the reboot breaks into tiles.
Canvas lastFrame() {
    Canvas c(1024, 512, grey(1));
    // Floor in perspective, horizon at y = 230.
    for (int y = 230; y < 512; y++) {
        float t = (y - 230) / 282.0f;
        for (int x = 0; x < 1024; x++)
            c.blend(x, y, grey(0.86f - 0.1f * t));
    }
    for (int k = -14; k <= 14; k++)
        c.line(512 + k * 12.0f, 230, 512 + k * 120.0f, 512, 1.2f, grey(0.62f));
    for (int k = 1; k < 9; k++) {
        float y = 230 + 282 * std::pow(k / 9.0f, 1.8f);
        c.line(0, y, 1024, y, 1.0f, grey(0.62f));
    }
    // Lattice crosses in the air.
    for (int j = 0; j < 6; j++)
        for (int i = 0; i < 18; i++) {
            float x = 40 + i * 56 + (j % 2) * 28, y = 40 + j * 32;
            c.line(x - 4, y, x + 4, y, 1, grey(0.6f));
            c.line(x, y - 4, x, y + 4, 1, grey(0.6f));
        }
    // The walker: body, head, two legs mid-stride.
    Color dark = grey(0.16f), mid = grey(0.35f);
    c.polygon({420, 190, 604, 190, 624, 250, 400, 250}, dark);
    c.rect(430, 178, 594, 192, mid);
    c.disc(512, 168, 30, dark);
    c.ring(512, 168, 30, 38, mid);
    c.line(450, 245, 400, 330, 18, dark);
    c.line(400, 330, 440, 430, 14, dark);
    c.polygon({410, 430, 480, 430, 488, 444, 404, 444}, dark);
    c.line(574, 245, 640, 320, 18, dark);
    c.line(640, 320, 600, 420, 14, dark);
    c.polygon({570, 420, 640, 420, 648, 434, 564, 434}, dark);
    c.disc(400, 330, 12, mid);
    c.disc(640, 320, 12, mid);
    // Title card and gauge, as the overlays left them.
    c.rect(30, 442, 36, 490, rgb(kAccent));
    drawText(c, kSansBold, 40, "RESEARCH", 50, 484, rgb(kInk), 3);
    c.ring(960, 462, 22, 28, rgb(kInk));
    c.disc(960, 462, 6, rgb(kAccent));
    return c;
}

// Sphere map of a bright studio: sky above, a warm floor below, soft boxes.
Canvas envMap() {
    Canvas c(512, 512, grey(1));
    c.shade([](int x, int y) {
        float u = (x + 0.5f) / 256.0f - 1, v = (y + 0.5f) / 256.0f - 1;
        float r2 = std::min(1.0f, u * u + v * v);
        // Direction on the sphere (z towards the viewer).
        float z = 1 - 2 * r2, s = std::sqrt(std::max(0.0f, 1 - z * z)), rr = std::sqrt(r2) + 1e-6f;
        float dy = -v / rr * s; // up in the world
        // A bright sky over a dark floor: reflective parts read as chrome
        // against the white scenes instead of melting into them.
        Color sky = mix(rgb(0xB9C3CE), rgb(0xF4F7FA), dy);
        Color floor = mix(rgb(0x5C5854), rgb(0x2A2826), -dy);
        Color col = dy > 0 ? sky : floor;
        col = mix(col, rgb(0x1C1E22),
                  std::clamp(1 - std::fabs(dy) * 14, 0.0f, 1.0f) * 0.8f); // horizon
        return col;
    });
    // Soft boxes and an accent strip.
    for (int k = 0; k < 3; k++) {
        float x = 130 + k * 130, y = 120 + (k % 2) * 30;
        for (int i = 10; i >= 0; i--)
            c.rect(x - 30 - i * 3, y - 14 - i * 3, x + 30 + i * 3, y + 14 + i * 3, grey(1, 0.12f));
        c.rect(x - 30, y - 14, x + 30, y + 14, grey(1));
    }
    c.rect(60, 300, 452, 306, rgb(kAccent, 0.8f));
    return c;
}

// The walker's floor: the whole texture covers the 10,000-unit floor once and
// is magnified without filtering, so it is a grid of plates, not a repeat.
// 128 plates across make a plate about 78 units, two strides of the walker.
Canvas floorPlates() {
    const int S = 2048, cell = 16;
    Canvas c(S, S, grey(0.9f));
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            int cx = x / cell, cy = y / cell, lx = x % cell, ly = y % cell;
            float base = 0.82f + 0.1f * hash(cx, cy, 3);
            float n = (fbm(x * 0.05f, y * 0.05f, 9, 3, 0) - 0.5f) * 0.05f;
            Color col = grey(base + n);
            if (hash(cx, cy, 5) > 0.97f) col = mix(col, rgb(kAccent), 0.55f);
            if (lx == 0 || ly == 0)
                col = grey(0.45f);
            else if (lx == 1 || ly == 1)
                col = grey(base + 0.06f);
            if ((lx == 3 || lx == cell - 3) && (ly == 3 || ly == cell - 3)) col = grey(0.55f);
            if (cx % 8 == 0 && lx == 0) col = grey(0.3f);
            if (cy % 8 == 0 && ly == 0) col = grey(0.3f);
            uint8_t* p = c.at(x, y);
            p[0] = (uint8_t)std::lround(std::clamp(col.r, 0.0f, 1.0f) * 255);
            p[1] = (uint8_t)std::lround(std::clamp(col.g, 0.0f, 1.0f) * 255);
            p[2] = (uint8_t)std::lround(std::clamp(col.b, 0.0f, 1.0f) * 255);
        }
    return c;
}

// A soft explosion on black: white core, orange body, streaks.
Canvas blast() {
    Canvas c(256, 256, grey(0));
    c.shade([](int x, int y) {
        float dx = (x - 127.5f) / 128, dy = (y - 127.5f) / 128, r = std::hypot(dx, dy);
        float ang = std::atan2(dy, dx);
        float streak = 0.75f + 0.25f * fbm(ang * 6 + 10, r * 3, 21, 3);
        float e = std::clamp(1 - r / streak, 0.0f, 1.0f);
        Color col = mix(rgb(0x5A1A05), rgb(kAccent), e * 1.6f);
        col = mix(col, rgb(0xFFE8B0), (e - 0.55f) * 2.5f);
        col = mix(col, grey(1), (e - 0.85f) * 6);
        return Color{col.r * e, col.g * e, col.b * e, 1};
    });
    return c;
}

// ---- Cards, letters and title words ------------------------------------------------------

Canvas numberCard(int n) {
    Canvas c(512, 512, rgb(kPaper));
    c.frame(14, 14, 498, 498, 3, rgb(kInk));
    c.polygon({498, 14, 498, 120, 392, 14}, rgb(kAccent));
    drawTextCentred(c, kSansBold, n < 10 ? 330 : 270, std::to_string(n), 256, 370, rgb(kInk),
                    n < 10 ? 0 : -6);
    char label[32];
    std::snprintf(label, sizeof label, "FACT %02d / 13", n);
    drawText(c, kMonoBold, 26, label, 36, 470, rgb(kSteel));
    c.rect(36, 480, 476, 483, rgb(kSteel));
    return c;
}

// Invented facts for the photo cards.
const char* kFacts[13] = {
    "hills remember every footstep", "the sea was tested twice", "one chip, four thousand roads",
    "the city sleeps in shifts",     "every gear has a twin",    "clouds are slow machines",
    "the dunes walk at night",       "the moon keeps a backup",  "trees count in rings",
    "rust is patient metal",         "snow resets the mountain", "lights blur when they rest",
    "it wakes up every morning",
};

constexpr int kPhotoWidth = 460, kPhotoHeight = 380;

// Hills under a pale sun.
void photoHills(Canvas& c, uint32_t seed) {
    constexpr int W = kPhotoWidth, H = kPhotoHeight;
    c.vgradient(rgb(0x9CC3E6), rgb(0xF3E7C9));
    c.disc(330, 110, 38, rgb(0xFFF4D6));
    for (int layer = 0; layer < 4; layer++) {
        Color col = mix(rgb(0x7E9A6A), rgb(0x2F4030), layer / 3.0f);
        for (int x = 0; x < W; x++) {
            float h = 190 + layer * 45 - 60 * fbm(x * 0.008f + layer * 7, layer, seed, 4);
            c.rect((float)x, h, x + 1.0f, (float)H, col);
        }
    }
}

// The sea at dusk.
void photoSeaAtDusk(Canvas& c, uint32_t seed) {
    constexpr int W = kPhotoWidth, H = kPhotoHeight;
    c.vgradient(rgb(0xF2A65A), rgb(0x6B4E7A));
    c.disc(230, 190, 42, rgb(0xFFE2A8));
    c.rect(0, 200, W, H, rgb(0x2B3A5C));
    for (int y = 204; y < H; y += 3)
        for (int x = 0; x < W; x++)
            if (fbm(x * 0.03f, y * 0.5f, seed, 3) > 0.62f - (y - 200) * 0.0005f &&
                std::fabs(x - 230.0f) < 30 + (y - 200) * 0.6f)
                c.blend(x, y, rgb(0xFFD08A, 0.8f));
}

// Circuit board.
void photoCircuitBoard(Canvas& c, uint32_t seed) {
    constexpr int W = kPhotoWidth, H = kPhotoHeight;
    c.clear(rgb(0x1E3B2E));
    {
        Rng r(seed);
        for (int i = 0; i < 90; i++) {
            float x = r.range(0, W), y = r.range(0, H), l = r.range(30, 160);
            bool hz = r.uniform() < 0.5f;
            Color col = rgb(0xC8A95A, 0.9f);
            c.line(x, y, hz ? x + l : x, hz ? y : y + l, 3, col);
            c.disc(x, y, 5, col);
        }
        c.rect(160, 120, 300, 260, rgb(0x15181C));
        for (int i = 0; i < 10; i++) {
            c.rect(150, 128 + i * 13.0f, 160, 134 + i * 13.0f, grey(0.8f));
            c.rect(300, 128 + i * 13.0f, 310, 134 + i * 13.0f, grey(0.8f));
        }
        drawText(c, kMonoBold, 16, "VRL-85", 196, 196, grey(0.7f));
    }
}

// A city at night.
void photoCityAtNight(Canvas& c, uint32_t seed) {
    constexpr int W = kPhotoWidth, H = kPhotoHeight;
    c.vgradient(rgb(0x0E1630), rgb(0x3A2F55));
    {
        Rng r(seed);
        float x = 0;
        while (x < W) {
            float w = r.range(24, 60), h = r.range(90, 260);
            c.rect(x, H - h, x + w - 3, (float)H, rgb(0x151822));
            for (float wy = H - h + 8; wy < H - 6; wy += 12)
                for (float wx = x + 5; wx < x + w - 8; wx += 9)
                    if (r.uniform() < 0.45f) c.rect(wx, wy, wx + 4, wy + 6, rgb(0xF5C770, 0.9f));
            x += w;
        }
    }
}

// Gears.
void photoGears(Canvas& c, uint32_t) {
    c.vgradient(rgb(0x8E8A84), rgb(0x4A4744));
    for (int g = 0; g < 3; g++) {
        float gx = 130 + g * 120.0f, gy = 170 + (g % 2) * 90.0f, R = 95 - g * 15.0f;
        std::vector<float> xy;
        for (int i = 0; i < 48; i++) {
            float a = i * 2 * kPi / 48 + g * 0.2f, rr = (i / 2) % 2 ? R : R * 0.86f;
            xy.insert(xy.end(), {gx + rr * std::cos(a), gy + rr * std::sin(a)});
        }
        c.polygon(xy, mix(rgb(0xC9A46A), rgb(0x7A6A55), g / 2.0f));
        c.disc(gx, gy, R * 0.3f, rgb(0x3B3835));
        c.ring(gx, gy, R * 0.55f, R * 0.62f, rgb(0x5A5048));
    }
}

// Clouds.
void photoClouds(Canvas& c, uint32_t seed) {
    c.shade([&](int x, int y) {
        float n = fbm(x * 0.012f, y * 0.02f, seed, 6);
        return mix(rgb(0x6F98C8), grey(0.97f), (n - 0.35f) * 2.2f);
    });
}

// Dunes.
void photoDunes(Canvas& c, uint32_t) {
    constexpr int W = kPhotoWidth, H = kPhotoHeight;
    c.vgradient(rgb(0xF6D7A7), rgb(0xF0B66E));
    for (int layer = 0; layer < 5; layer++)
        for (int x = 0; x < W; x++) {
            float h = 150 + layer * 50 + 25 * std::sin(x * 0.02f + layer * 1.7f) +
                      10 * std::sin(x * 0.05f + layer);
            c.rect((float)x, h, x + 1.0f, (float)H,
                   mix(rgb(0xE0A15C), rgb(0x9C5B2C), layer / 4.0f));
        }
}

// Stars and the moon.
void photoStarsAndMoon(Canvas& c, uint32_t seed) {
    constexpr int W = kPhotoWidth, H = kPhotoHeight;
    c.vgradient(rgb(0x05070F), rgb(0x1B2440));
    {
        Rng r(seed);
        for (int i = 0; i < 260; i++)
            c.disc(r.range(0, W), r.range(0, H), r.range(0.4f, 1.4f), grey(1, r.range(0.4f, 1)));
        c.disc(320, 110, 46, rgb(0xF1EEDF));
        c.disc(340, 100, 44, rgb(0x0B0F1E));
    }
}

// A misty forest.
void photoMistyForest(Canvas& c, uint32_t seed) {
    constexpr int W = kPhotoWidth, H = kPhotoHeight;
    c.vgradient(rgb(0xD9DED8), rgb(0x8D9A8A));
    {
        Rng r(seed);
        for (int i = 0; i < 40; i++) {
            float x = r.range(0, W), depth = r.uniform();
            c.rect(x, 0, x + 4 + 12 * depth, (float)H, mix(rgb(0xB4BDB2), rgb(0x2E3A2C), depth));
        }
    }
}

// Rusty plate with rivets.
void photoRustyPlate(Canvas& c, uint32_t seed) {
    c.shade([&](int x, int y) {
        float n = fbm(x * 0.02f, y * 0.02f, seed, 6);
        return mix(rgb(0x5B3A24), rgb(0xC06A2A), n * 1.4f - 0.2f);
    });
    for (int i = 0; i < 5; i++) {
        c.disc(40 + i * 95.0f, 40, 9, rgb(0x3A2A20));
        c.disc(38 + i * 95.0f, 38, 5, rgb(0xA8795A));
        c.disc(40 + i * 95.0f, 340, 9, rgb(0x3A2A20));
    }
}

// Snowy peaks.
void photoSnowyPeaks(Canvas& c, uint32_t seed) {
    constexpr int W = kPhotoWidth, H = kPhotoHeight;
    c.vgradient(rgb(0x7FA8D6), rgb(0xDCE8F2));
    for (int x = 0; x < W; x++) {
        float h = 120 + 160 * std::fabs(std::sin(x * 0.011f + 0.4f)) *
                            (0.7f + 0.3f * fbm(x * 0.02f, 0, seed, 3));
        for (int y = (int)h; y < H; y++) {
            float snow = std::clamp((h + 40 - y) / 40.0f, 0.0f, 1.0f);
            c.blend(x, y, mix(rgb(0x4E5866), grey(0.97f), snow));
        }
    }
}

// Bokeh lights.
void photoBokehLights(Canvas& c, uint32_t seed) {
    constexpr int W = kPhotoWidth, H = kPhotoHeight;
    c.clear(rgb(0x16121C));
    {
        Rng r(seed);
        for (int i = 0; i < 60; i++) {
            Color col = mix(rgb(kAccent), rgb(0xFFE9A8), r.uniform());
            col.a = r.range(0.15f, 0.5f);
            float rad = r.range(10, 42);
            c.disc(r.range(0, W), r.range(0, H), rad, col);
        }
    }
}

// A small robot waking up.
void photoRobot(Canvas& c, uint32_t) {
    c.vgradient(rgb(0xE9E4DA), rgb(0xB9B2A6));
    c.rect(150, 120, 310, 250, rgb(0x6B717A));
    c.rect(160, 130, 300, 240, rgb(0x8A9099));
    c.disc(200, 180, 22, grey(0.1f));
    c.disc(260, 180, 22, grey(0.1f));
    c.disc(200, 180, 8, rgb(kAccent));
    c.disc(260, 180, 8, rgb(kAccent));
    c.rect(195, 215, 265, 222, grey(0.2f));
    c.line(230, 120, 230, 80, 4, grey(0.25f));
    c.disc(230, 76, 8, rgb(kAccent));
    c.rect(170, 250, 290, 380, rgb(0x5A6068));
}

// Photo finish: warm toning, vignette and grain.
void photoFinish(Canvas& c, uint32_t seed) {
    constexpr int W = kPhotoWidth, H = kPhotoHeight;
    Rng grain(seed * 7);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint8_t* p = c.at(x, y);
            float dx = (x - W / 2.0f) / (W / 2.0f), dy = (y - H / 2.0f) / (H / 2.0f);
            float v = 1 - 0.28f * (dx * dx + dy * dy);
            float g = (grain.uniform() - 0.5f) * 0.06f;
            float r = p[0] / 255.0f, gg = p[1] / 255.0f, b = p[2] / 255.0f;
            float l = 0.3f * r + 0.59f * gg + 0.11f * b;
            r = (r * 0.8f + l * 0.2f + 0.03f) * v + g;
            gg = (gg * 0.8f + l * 0.2f + 0.01f) * v + g;
            b = (b * 0.8f + l * 0.2f - 0.02f) * v + g;
            p[0] = (uint8_t)std::lround(std::clamp(r, 0.0f, 1.0f) * 255);
            p[1] = (uint8_t)std::lround(std::clamp(gg, 0.0f, 1.0f) * 255);
            p[2] = (uint8_t)std::lround(std::clamp(b, 0.0f, 1.0f) * 255);
        }
}

// A photo-like picture, 460 x 380: one procedural scene per card, then the
// photo finish.
Canvas photo(int k) {
    Canvas c(kPhotoWidth, kPhotoHeight, grey(0.5f));
    const uint32_t seed = 100 + k;
    static void (*const kScenes[])(Canvas&, uint32_t) = {
        photoHills,      photoSeaAtDusk,   photoCircuitBoard, photoCityAtNight, photoGears,
        photoClouds,     photoDunes,       photoStarsAndMoon, photoMistyForest, photoRustyPlate,
        photoSnowyPeaks, photoBokehLights, photoRobot,
    };
    kScenes[k >= 0 && k < 12 ? k : 12](c, seed); // any other card: the robot
    photoFinish(c, seed);
    return c;
}

Canvas photoCard(int k) {
    Canvas c(512, 512, rgb(0xF7F5EF));
    c.draw(photo(k), 26, 26, 460, 380);
    c.frame(26, 26, 486, 406, 1, grey(0.6f));
    char label[16];
    std::snprintf(label, sizeof label, "%02d", k + 1);
    drawText(c, kMonoBold, 22, label, 30, 452, rgb(kAccent));
    drawText(c, kSerifBold, 24, kFacts[k], 80, 452, rgb(kInk));
    drawText(c, kMono, 16, "VARLINGS ARCHIVE", 30, 486, rgb(kSteel));
    return c;
}

// A face of a letter cube. The dark rim outlines every cube, so rows of
// cubes stay apart where pages overlap: the scene shades the pages behind
// down to a third, and light rims there merged into one grey mass.
Canvas letterFace(char ch) {
    Canvas c(128, 128, rgb(0xE6E8EB));
    c.frame(0, 0, 128, 128, 7, rgb(0x3A3F47));
    c.frame(7, 7, 121, 121, 2, grey(1));
    if (ch == ' ') {
        c.disc(64, 64, 8, rgb(kSteel));
    } else {
        std::string s(1, ch);
        drawTextCentred(c, kSansBold, 92, s, 64, 98, rgb(kInk));
        c.rect(18, 112, 110, 115, rgb(kAccent));
    }
    return c;
}

Canvas titleWord(const std::string& word) {
    Canvas c(512, 128, {1, 1, 1, 0});
    std::string up = word;
    for (char& ch : up)
        ch = (char)std::toupper((unsigned char)ch);
    int w = drawText(c, kSansBold, 76, up, 6, 92, rgb(kInk), 4);
    c.rect(8, 104, 8 + std::min(w, 500) * 0.35f, 109, rgb(kAccent));
    return c;
}

// ---- Overlay textures of the layer files -----------------------------------------------------

Canvas hud() {
    Canvas c(1024, 512, {1, 1, 1, 0});
    // Mid greys: the overlay is drawn over the dark opening and the white walker.
    Color ink = rgb(0x7D848E, 0.95f), soft = rgb(0x8E949C, 0.8f);
    // Corner brackets.
    for (int sx = 0; sx < 2; sx++)
        for (int sy = 0; sy < 2; sy++) {
            float x = sx ? 1000.0f : 24.0f, y = sy ? 488.0f : 24.0f, dx = sx ? -1.0f : 1.0f,
                  dy = sy ? -1.0f : 1.0f;
            c.line(x, y, x + 60 * dx, y, 3, ink);
            c.line(x, y, x, y + 40 * dy, 3, ink);
        }
    // Tick scales along the left and bottom.
    for (int i = 0; i <= 40; i++)
        c.line(48, 80 + i * 9.0f, i % 5 ? 54.0f : 60.0f, 80 + i * 9.0f, 1, soft);
    for (int i = 0; i <= 60; i++)
        c.line(212 + i * 10.0f, 470, 212 + i * 10.0f, i % 5 ? 464.0f : 458.0f, 1, soft);
    // Centre crosshair.
    c.ring(512, 256, 18, 20, soft);
    c.line(512, 226, 512, 240, 1.5f, soft);
    c.line(512, 272, 512, 286, 1.5f, soft);
    c.line(482, 256, 496, 256, 1.5f, soft);
    c.line(528, 256, 542, 256, 1.5f, soft);
    drawText(c, kMonoBold, 15, "VRL-85  SYSTEM TEST", 96, 52, ink);
    drawText(c, kMono, 13, "CH 01   FIELD 32x32x32", 96, 70, soft);
    drawText(c, kMono, 13, "T+ 128 BPM  PATTERN LOCK", 744, 52, soft);
    drawText(c, kMonoBold, 13, "REC", 948, 70, rgb(kAccent));
    c.disc(936, 65, 5, rgb(kAccent));
    return c;
}

Canvas noiseTex() {
    Canvas c(256, 256, grey(0));
    Rng r(77);
    for (size_t i = 0; i < c.px.size(); i += 4) {
        uint8_t v = (uint8_t)(r.next() >> 24);
        c.px[i] = c.px[i + 1] = c.px[i + 2] = v;
        c.px[i + 3] = 255;
    }
    return c;
}

Canvas scanlines() {
    Canvas c(16, 256, grey(0));
    for (int y = 0; y < 256; y += 2)
        c.rect(0, (float)y, 16, y + 1.0f, grey(1));
    return c;
}

Canvas gauge() {
    Canvas c(128, 128, {1, 1, 1, 0});
    c.ring(64, 64, 50, 56, rgb(kInk));
    for (int i = 0; i < 12; i++) {
        float a = i * 2 * kPi / 12;
        c.line(64 + 40 * std::cos(a), 64 + 40 * std::sin(a), 64 + 48 * std::cos(a),
               64 + 48 * std::sin(a), i % 3 ? 2.0f : 4.0f, rgb(kInk));
    }
    c.line(64, 64, 64, 20, 3, rgb(kInk));
    c.disc(64, 64, 6, rgb(kInk));
    return c;
}

Canvas crt() {
    Canvas c(512, 256, {0, 0, 0, 0});
    c.shade([](int x, int y) {
        float dx = (x - 255.5f) / 256, dy = (y - 127.5f) / 128;
        float v = std::pow(std::max(std::fabs(dx), 0.0f), 6.0f) + std::pow(std::fabs(dy), 6.0f);
        float line = (y % 2) ? 0.12f : 0.0f;
        return Color{0.02f, 0.03f, 0.08f, std::clamp(v * 1.4f + line, 0.0f, 1.0f)};
    });
    return c;
}

Canvas grainTex() {
    Canvas c(512, 256, grey(0));
    Rng r(31);
    for (int i = 0; i < 900; i++)
        c.disc(r.range(0, 512), r.range(0, 256), r.range(0.4f, 1.6f), grey(1, r.range(0.3f, 1)));
    for (int i = 0; i < 7; i++) {
        float x = r.range(0, 512);
        c.line(x, 0, x + r.range(-6, 6), 256, r.range(0.6f, 1.4f), grey(1, 0.6f));
    }
    for (int i = 0; i < 5; i++)
        c.disc(r.range(0, 512), r.range(0, 256), r.range(3, 7), grey(1, 0.5f));
    return c;
}

Canvas filmFrame() {
    Canvas c(1024, 512, {0, 0, 0, 0});
    Color band = rgb(0x15110D);
    c.rect(0, 0, 96, 512, band);
    c.rect(928, 0, 1024, 512, band);
    for (int i = 0; i < 8; i++) {
        float y = 16 + i * 64.0f;
        c.rect(30, y, 66, y + 34, rgb(0xEDE4D3, 0.9f));
        c.rect(958, y, 994, y + 34, rgb(0xEDE4D3, 0.9f));
    }
    // Rounded gate corners and a soft edge.
    c.shade([](int x, int y) {
        if (x < 96 || x >= 928) return Color{0, 0, 0, 0};
        float dx = std::max(0.0f, std::fabs(x - 511.5f) - 380) / 36,
              dy = std::max(0.0f, std::fabs(y - 255.5f) - 220) / 36;
        float d = std::hypot(dx, dy);
        return Color{0.08f, 0.06f, 0.05f, std::clamp(d - 0.6f, 0.0f, 1.0f)};
    });
    drawText(c, kMonoBold, 14, "VRL 85  25X", 104, 504, rgb(0xC9B48A, 0.8f));
    return c;
}

// Coverage of a rounded rectangle (corner radius r) at pixel (x, y), with a
// one-pixel soft edge.
float roundedCover(float x, float y, float x0, float y0, float x1, float y1, float r) {
    float dx = std::max({x0 + r - x, 0.0f, x - (x1 - r)}),
          dy = std::max({y0 + r - y, 0.0f, y - (y1 - r)});
    return std::clamp(r - std::hypot(dx, dy) + 0.5f, 0.0f, 1.0f) *
           std::clamp(std::min({x - x0, x1 - x, y - y0, y1 - y}) + 0.5f, 0.0f, 1.0f);
}

// The stage of the metaballs, drawn behind them and grown with them as the
// camera closes in: a soft light pool, a measuring ring at 0.62 of the half
// size with ticks every 10 degrees and an accent mark at the top, so the
// small dark surface of the opening sits in the middle of an instrument.
Canvas stage() {
    const int S = 512;
    const float c0 = S / 2.0f, ring = 0.62f * c0;
    Canvas c(S, S, {1, 1, 1, 0});
    c.shade([&](int x, int y) {
        float r = std::hypot(x + 0.5f - c0, y + 0.5f - c0) / c0;
        float pool = std::clamp(1 - r, 0.0f, 1.0f);
        return Color{1, 1, 1, 0.85f * pool * pool * (3 - 2 * pool)};
    });
    c.ring(c0, c0, ring - 1.5f, ring + 1.5f, rgb(kSteel, 0.75f));
    c.ring(c0, c0, ring * 1.16f - 0.75f, ring * 1.16f + 0.75f, rgb(kSteel, 0.35f));
    for (int i = 0; i < 36; i++) {
        float a = i * 2 * kPi / 36, len = i % 9 == 0 ? 18.0f : i % 3 == 0 ? 11.0f : 6.0f;
        float dx = std::sin(a), dy = -std::cos(a);
        c.line(c0 + dx * ring, c0 + dy * ring, c0 + dx * (ring + len), c0 + dy * (ring + len),
               i % 9 == 0 ? 2.5f : 1.5f, rgb(kSteel, 0.75f));
    }
    c.polygon({c0 - 7, c0 - ring - 24, c0 + 7, c0 - ring - 24, c0, c0 - ring - 8}, rgb(kAccent));
    return c;
}

// The room of the reboot, stretched over the whole frame: a grey studio with
// the machine's monitor switched off in the middle. The monitor's glass is
// exactly where the boot picture comes up (1024 x 512 layer units in the
// centre), so the flying tiles cross a room and land on a dark screen that
// then lights up. Layer space maps onto the picture at 0.8 across and 0.711
// down.
Canvas rebootRoom() {
    Canvas c(1024, 512, rgb(kSteel));
    c.vgradient(rgb(0x8C929A), rgb(0x5A6068));
    // The walker's lattice, faint, so the room is the same place.
    for (int j = 0; j < 12; j++)
        for (int i = 0; i < 26; i++) {
            float x = 12 + i * 40.0f + (j % 2) * 20, y = 14 + j * 44.0f;
            c.line(x - 4, y, x + 4, y, 1, grey(1, 0.22f));
            c.line(x, y - 4, x, y + 4, 1, grey(1, 0.22f));
        }
    // Floor line under the monitor.
    c.rect(0, 470, 1024, 512, rgb(0x4E545C, 0.6f));
    c.rect(0, 469, 1024, 471, grey(1, 0.25f));
    // The monitor: a casing a little larger than the glass, and a stand.
    const float gx0 = 102.4f, gy0 = 74, gx1 = 921.6f, gy1 = 438;
    c.rect(472, 448, 552, 472, rgb(0x3A3F47));
    c.rect(420, 466, 604, 474, rgb(0x3A3F47));
    c.shade([&](int x, int y) {
        float cov = roundedCover(x + 0.5f, y + 0.5f, gx0 - 18, gy0 - 16, gx1 + 18, gy1 + 22, 14);
        return Color{0.22f, 0.235f, 0.26f, cov};
    });
    c.shade([&](int x, int y) {
        float cov = roundedCover(x + 0.5f, y + 0.5f, gx0 - 17, gy0 - 15, gx1 + 17, gy1 + 21, 13);
        float rim = roundedCover(x + 0.5f, y + 0.5f, gx0 - 15, gy0 - 13, gx1 + 15, gy1 + 19, 11);
        return Color{0.42f, 0.44f, 0.47f, cov - rim}; // a light edge on the casing
    });
    // The glass: dark, a little lighter in the middle, with scan lines.
    c.shade([&](int x, int y) {
        float cov = roundedCover(x + 0.5f, y + 0.5f, gx0, gy0, gx1, gy1, 8);
        if (cov <= 0) return Color{0, 0, 0, 0};
        float dx = (x - 512) / 410.0f, dy = (y - 256) / 182.0f;
        float v = 0.16f - 0.05f * (dx * dx + dy * dy) - ((y % 3) == 0 ? 0.012f : 0.0f);
        return Color{v, v + 0.006f, v + 0.018f, cov};
    });
    // A reflection across the glass.
    c.polygon({gx0 + 40, gy0, gx0 + 250, gy0, gx0 + 90, gy1, gx0 - 120, gy1}, grey(1, 0.035f));
    // Standby: the emblem, dim, with its accent dot glowing.
    // The emblem is drawn square and squeezed by the stretch's ratio, so it
    // comes out round on the screen.
    Canvas standby(256, 256, {0.16f, 0.17f, 0.19f, 0});
    emblem(standby, 128, 132, 100, rgb(0x3E434B), rgb(kAccent, 0.85f));
    c.draw(standby, 512 - 112, 250 - 100, 224, 199);
    drawTextCentred(c, kMonoBold, 20, "STANDBY", 512, 424, rgb(0x4A5058), 8);
    // The power lamp on the casing.
    c.disc(gx1 - 10, gy1 + 11, 4, rgb(kAccent));
    drawText(c, kMono, 12, "VRL-85", gx0 + 2, gy1 + 16, rgb(0x6E747C), 2);
    return c;
}

// The reboot's caption on a dark label, drawn over the flying tiles.
Canvas rebootCaption() {
    Canvas c(512, 64, {0.14f, 0.15f, 0.17f, 0});
    c.shade([](int x, int y) {
        return Color{0.14f, 0.15f, 0.17f,
                     0.88f * roundedCover(x + 0.5f, y + 0.5f, 8, 6, 504, 58, 10)};
    });
    drawTextCentred(c, kMonoBold, 36, "SYSTEM REBOOT", 256, 32 + 36 * 0.36f, rgb(kAccent), 4);
    return c;
}

Canvas textStrip(int w, int h, const std::string& font, int size, const std::string& text,
                 Color col, int spacing = 0) {
    Canvas c(w, h, {1, 1, 1, 0});
    drawTextCentred(c, font, size, text, w / 2.0f, h * 0.5f + size * 0.36f, col, spacing);
    return c;
}

Canvas endTitle() {
    Canvas c(1024, 256, {1, 1, 1, 0});
    emblem(c, 200, 128, 80, rgb(kInk), rgb(kAccent));
    drawText(c, kSansBold, 104, "VARLINGS", 310, 166, rgb(kInk), 4);
    return c;
}

Canvas endText() {
    Canvas c(1024, 256, {1, 1, 1, 0});
    drawTextCentred(c, kSans, 34, "a machine that reboots itself", 512, 60, rgb(kSteel), 1);
    drawTextCentred(c, kSans, 26, "code, pictures and music made from scratch by the varlings crew",
                    512, 130, rgb(kInk));
    drawTextCentred(c, kSansBold, 30, "thank you for watching", 512, 200, rgb(kAccent), 2);
    return c;
}

} // namespace

void makeImages(Output& out, Review* review) {
    if (!out.ok()) return;
    auto keep = [&](const std::string& name, const Canvas& c) {
        if (review) review->images.emplace_back(name, c);
    };
    auto tex = [&](const std::string& name, const Canvas& c, bool alpha) {
        saveImage(out, name, c, alpha);
        keep(name, c);
    };

    // Pictures the scenes also read whole.
    Canvas logo = mainLogo();
    writeRawTga(out, "Mainlogo.tga", logo, false);
    keep("Mainlogo.tga", logo);
    std::vector<uint8_t> tiles = logoTiles(logo);
    out.write("Mainlogo.raw", tiles.data(), tiles.size());

    Canvas boot;
    std::vector<uint8_t> mask;
    bootScreen(15604, boot, mask);
    out.write("bootmask.raw", mask.data(), mask.size());
    writeRawTga(out, "boot.tga", boot, false);
    keep("boot.tga", boot);

    Canvas eyePic = eye();
    writeRawTga(out, "szem.tga", eyePic, true);
    keep("szem.tga", eyePic);

    Canvas dots;
    std::vector<uint8_t> word = wordmarkDots("VARLINGS", 32090, review ? &dots : nullptr);
    out.write("tessival.raw", word.data(), word.size());
    if (review) keep("tessival.raw", dots);

    // Textures named by the loading order.
    tex("lastframe.tga", lastFrame(), false);
    tex("envmap.tga", envMap(), false);
    Canvas em = emblemImage(512);
    tex("vlglogo.tga", em, true);
    tex("vlglogo128.tga", em.scaled(128, 128), true);
    tex("techpadlo.tga", floorPlates(), false);
    tex("robbanas.tga", blast(), false);
    for (int n = 1; n <= 13; n++)
        tex(std::to_string(n) + ".tga", numberCard(n), false);
    // The show loads "f8.tga" as its first photo card and "f1.tga" as its
    // eighth, so those two files swap pictures: the cards then come up
    // numbered 01 to 13 in the order they are shown, beside the number cards.
    for (int n = 1; n <= 13; n++)
        tex("f" + std::to_string(n) + ".tga", photoCard(n == 8 ? 0 : n == 1 ? 7 : n - 1), false);
    for (char ch = 'a'; ch <= 'z'; ch++)
        tex(std::string(1, ch) + ".tga", letterFace((char)std::toupper(ch)), false);
    tex("space.tga", letterFace(' '), false);

    // Textures of the layer files.
    tex("loadtitle.tga", textStrip(512, 128, kSansBold, 64, "VARLINGS", rgb(kInk), 6), true);
    tex("eparty.tga", textStrip(1024, 128, kSansBold, 44, "THE VARLINGS PRESENT", grey(1), 10),
        true);
    tex("endtitle.tga", endTitle(), true);
    tex("endtext.tga", endText(), true);
    tex("noise.tga", noiseTex(), true);
    tex("hud.tga", hud(), true);
    tex("stage.tga", stage(), true);
    tex("scanlines.tga", scanlines(), false);
    tex("retrotag.tga", textStrip(256, 64, kMonoBold, 34, "> PLAY 85", grey(1), 2), true);
    tex("porg.tga", gauge(), true);
    for (const char* w : {"research", "redesign", "recycle", "restart", "respect", "ready"})
        tex(std::string(w) + ".tga", titleWord(w), true);
    tex("crt.tga", crt(), true);
    tex("reboottxt.tga", rebootCaption(), true);
    tex("rebootroom.tga", rebootRoom(), false);
    tex("grain.tga", grainTex(), false);
    tex("filmframe.tga", filmFrame(), true);
}

} // namespace content
