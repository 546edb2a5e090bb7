// The data the build packed into data.dat, read back the way the demo reads
// it: through the pack handler of the virtual file system, images through the
// texture loader, the dialog files through the XML reader, fonts through
// FreeType and the music through libvorbisfile. Each test checks what a scene
// or a loader relies on: names, sizes, byte layouts, counts, mesh indices and
// normals, layer structure and the sound's level over the show.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "tests/content/content_test_util.h"
#include "tl/tl.h"

using namespace contenttest;

namespace {

class Data : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(mountPack()) << "cannot mount " << packPath();
        static bool started = txInit(nullptr) == 0;
        ASSERT_TRUE(started);
        txOptions(3, 0); // pixels in file order (B,G,R for TGA)
    }
};

std::string entry(const std::string& name) {
    std::string s;
    EXPECT_TRUE(readEntry(name, s)) << name;
    return s;
}

// ---- Names ------------------------------------------------------------------------------

TEST_F(Data, EveryNameTheDemoLoadsIsInThePack) {
    for (const std::string& n : loadedNames()) {
        EXPECT_EQ(SYS_FileExist(n.c_str()), 0) << n;
        EXPECT_GT(SYS_FileSize(n.c_str()), 0) << n;
    }
}

// ---- Images -------------------------------------------------------------------------------

TEST_F(Data, EveryImageDecodesAndTheFixedOnesHaveTheirSizes) {
    struct Fixed {
        const char* name;
        int w, h, bpp;
    };
    const Fixed fixed[] = {
        {"Mainlogo.tga", 2048, 1024, 24}, {"boot.tga", 1024, 512, 24}, {"szem.tga", 512, 512, 32}};
    for (const std::string& n : imageNames()) {
        txBitmap* img = txLoad(n.c_str());
        ASSERT_NE(img, nullptr) << n << " error " << errGetLastError();
        EXPECT_GT(img->width, 0) << n;
        EXPECT_GT(img->height, 0) << n;
        for (const Fixed& f : fixed) {
            if (n != f.name) continue;
            EXPECT_EQ(img->width, f.w) << n;
            EXPECT_EQ(img->height, f.h) << n;
            EXPECT_EQ(img->bpp, f.bpp) << n;
        }
        txFree(&img);
    }
}

// The scenes index these files directly: byte 0 of pixel (x, y) at
// 18 + stride * y + bytes * x, y counted from the bottom row.
TEST_F(Data, WholeFilePicturesHaveTheLayoutTheScenesIndex) {
    struct Raw {
        const char* name;
        int w, h, bytes;
    };
    for (const Raw& r : {Raw{"Mainlogo.tga", 2048, 1024, 3}, Raw{"boot.tga", 1024, 512, 3},
                         Raw{"szem.tga", 512, 512, 4}}) {
        std::string raw = entry(r.name);
        ASSERT_EQ(raw.size(), 18u + (size_t)r.w * r.h * r.bytes) << r.name;
        txBitmap* img = txLoad(r.name);
        ASSERT_NE(img, nullptr) << r.name;
        ASSERT_EQ(img->bpp, r.bytes * 8);
        int mismatches = 0;
        for (int y = 0; y < r.h; y += 7)
            for (int x = 0; x < r.w; x += 11) {
                const uint8_t* file = (const uint8_t*)raw.data() + 18 + (size_t)r.w * r.bytes * y +
                                      (size_t)r.bytes * x;
                const uint8_t* pix = img->data[0] + ((size_t)(r.h - 1 - y) * r.w + x) * r.bytes;
                // The loader hands back B,G,R(,A) for TGA files (type 0).
                for (int k = 0; k < r.bytes; k++)
                    mismatches += file[k] != pix[k];
            }
        EXPECT_EQ(img->type, 0) << r.name;
        EXPECT_EQ(mismatches, 0) << r.name;
        txFree(&img);
    }
}

TEST_F(Data, EyeIsOpaqueInsideAndTransparentOutside) {
    std::string raw = entry("szem.tga");
    ASSERT_EQ(raw.size(), 18u + 512 * 512 * 4);
    auto alpha = [&](int x, int y) { return (uint8_t)raw[18 + 2048 * y + 4 * x + 3]; };
    for (auto [x, y] : {std::pair{0, 0}, {511, 0}, {0, 511}, {511, 511}, {256, 2}, {2, 256}})
        EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
    EXPECT_EQ(alpha(256, 256), 255);
    size_t opaque = 0;
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++)
            opaque += alpha(x, y) != 0;
    EXPECT_GT(opaque, 512u * 512u / 5);
    EXPECT_LT(opaque, 512u * 512u * 3 / 4);
}

// The eye scene draws every pixel as a copy of the picture tinted by the
// pixel's blue byte, and its zoom opens ten times magnified on the centre:
// those pixels must be light (a catch-light over the pupil), or the zoom's
// first seconds are black copies. Around it the pupil stays dark and the
// white of the eye light, so the whole picture still reads as an eye.
TEST_F(Data, EyeCentreIsLightInsideADarkPupil) {
    std::string raw = entry("szem.tga");
    ASSERT_EQ(raw.size(), 18u + 512 * 512 * 4);
    auto blue = [&](int x, int y) { return (uint8_t)raw[18 + 2048 * y + 4 * x]; };
    for (int y = 250; y <= 261; y++)
        for (int x = 250; x <= 261; x++)
            EXPECT_GE(blue(x, y), 230) << x << "," << y;
    // The pupil's rim on both sides, and the white of the eye.
    for (auto [x, y] : {std::pair{212, 256}, {300, 256}})
        EXPECT_LT(blue(x, y), 40) << x << "," << y;
    for (auto [x, y] : {std::pair{60, 256}, {452, 256}})
        EXPECT_GT(blue(x, y), 150) << x << "," << y;
}

// ---- Raw tables --------------------------------------------------------------------------------

TEST_F(Data, RawTablesHaveTheirSizesAndCounts) {
    std::string boot = entry("bootmask.raw"), dots = entry("tessival.raw");
    ASSERT_EQ(boot.size(), 1024u * 512u);
    ASSERT_EQ(dots.size(), 1024u * 256u);
    EXPECT_GE(std::count_if(boot.begin(), boot.end(), [](char c) { return c != 0; }), 15604);
    EXPECT_GE(std::count_if(dots.begin(), dots.end(), [](char c) { return (uint8_t)c != 255; }),
              32090);
}

TEST_F(Data, LogoTileTableAgreesWithTheLogoPicture) {
    std::string tiles = entry("Mainlogo.raw"), logo = entry("Mainlogo.tga");
    ASSERT_EQ(tiles.size(), 320u * 180u);
    ASSERT_EQ(logo.size(), 18u + 2048u * 1024u * 3u);
    auto b = [&](int x, int y) { return (uint8_t)logo[18 + 6144 * (size_t)y + 3 * (size_t)x]; };
    int wrong = 0, used = 0;
    for (int j = 0; j < 180; j++)
        for (int i = 0; i < 320; i++) {
            bool empty = true;
            for (int dy = 0; dy < 4; dy++)
                for (int dx = 0; dx < 4; dx++)
                    empty = empty && b(384 + 4 * i + dx, 152 + 4 * j + dy) == 255;
            bool marked = (uint8_t)tiles[j * 320 + i] == 255;
            wrong += empty != marked;
            used += !marked;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(used, 1000); // the break-up has a logo to break
    // The logo zoom opens on the pixel (1024, 512); it belongs to the logo.
    EXPECT_NE(b(1024, 512), 255);
    // Nothing of the logo lies outside the centre 1280 x 720.
    int outside = 0;
    for (int y = 0; y < 1024; y++)
        for (int x = 0; x < 2048; x++)
            if ((x < 384 || x >= 1664 || y < 152 || y >= 872) && b(x, y) != 255) outside++;
    EXPECT_EQ(outside, 0);
}

// ---- Meshes
// ----------------------------------------------------------------------------------------

struct MeshData {
    std::vector<uint32_t> f;
    std::vector<float> v, n;
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
};

MeshData loadMesh(const std::string& name) {
    MeshData m;
    std::string f = entry(name + ".face"), v = entry(name + ".vertex"),
                n = entry(name + ".vertexnormal");
    EXPECT_EQ(f.size() % 12, 0u) << name;
    EXPECT_EQ(v.size() % 12, 0u) << name;
    m.f.resize(f.size() / 4);
    m.v.resize(v.size() / 4);
    m.n.resize(n.size() / 4);
    std::memcpy(m.f.data(), f.data(), m.f.size() * 4);
    std::memcpy(m.v.data(), v.data(), m.v.size() * 4);
    std::memcpy(m.n.data(), n.data(), m.n.size() * 4);
    for (size_t i = 0; i + 2 < m.v.size(); i += 3)
        for (int k = 0; k < 3; k++) {
            m.lo[k] = std::min(m.lo[k], m.v[i + k]);
            m.hi[k] = std::max(m.hi[k], m.v[i + k]);
        }
    return m;
}

TEST_F(Data, MeshIndicesLieInsideTheirVerticesAndNormalsHaveUnitLength) {
    for (const std::string& name : meshNames()) {
        MeshData m = loadMesh(name);
        ASSERT_FALSE(m.f.empty()) << name;
        ASSERT_EQ(m.n.size(), m.v.size()) << name << ": one normal per vertex";
        size_t vertices = m.v.size() / 3;
        size_t outside =
            std::count_if(m.f.begin(), m.f.end(), [&](uint32_t i) { return i >= vertices; });
        EXPECT_EQ(outside, 0u) << name;
        int bad = 0;
        for (size_t i = 0; i < m.n.size(); i += 3) {
            float l =
                std::sqrt(m.n[i] * m.n[i] + m.n[i + 1] * m.n[i + 1] + m.n[i + 2] * m.n[i + 2]);
            bad += !(std::fabs(l - 1.0f) < 1e-3f);
        }
        EXPECT_EQ(bad, 0) << name;
        bool finite = std::all_of(m.v.begin(), m.v.end(), [](float x) { return std::isfinite(x); });
        EXPECT_TRUE(finite) << name;
    }
}

// The rig moves to a joint, turns there and draws the part hanging from it:
// the thigh is stored around the hip, the shin around the knee and the foot
// around the ankle. Each part must reach from its own joint (its origin) to
// the next joint, given relative to it; a part that does not would float off
// the walker or cut through it.
TEST_F(Data, WalkerPartsReachTheRigsJoints) {
    struct Joint {
        float x, y, z;
    };
    const Joint lHip{11.1902f, 5.8116f, 17.3527f}, lKnee{15.7855f, 19.0571f, 12.4354f},
        lAnkle{15.7855f, 10.9859f, 2.1369f};
    const Joint rHip{-10.9912f, 5.8116f, 17.3527f}, rKnee{-15.5864f, 19.0571f, 12.4354f},
        rAnkle{-15.5864f, 10.9859f, 2.1369f};
    struct Part {
        const char* name;
        Joint pivot, next; // the joint the part hangs from, and the next one down
        float side;        // +1 left, -1 right, 0 the foot
    };
    const Part parts[] = {
        {"0000_BAL_FELSO", lHip, lKnee, 1},    {"0001_BAL_ALSO", lKnee, lAnkle, 1},
        {"0002_BAL_TALP", lAnkle, lAnkle, 0},  {"0004_JOBB_FELSO", rHip, rKnee, -1},
        {"0005_JOBB_ALSO", rKnee, rAnkle, -1}, {"0006_JOBB_TALP", rAnkle, rAnkle, 0}};
    for (const Part& p : parts) {
        MeshData m = loadMesh(p.name);
        const float pivot[3] = {p.pivot.x, p.pivot.y, p.pivot.z};
        const float next[3] = {p.next.x, p.next.y, p.next.z};
        for (int k = 0; k < 3; k++) {
            EXPECT_LE(m.lo[k], 0.0f) << p.name << " axis " << k;
            EXPECT_GE(m.hi[k], 0.0f) << p.name << " axis " << k;
            EXPECT_LE(m.lo[k], next[k] - pivot[k]) << p.name << " axis " << k;
            EXPECT_GE(m.hi[k], next[k] - pivot[k]) << p.name << " axis " << k;
        }
        if (p.side != 0) {
            // In place, legs stand out from the body at x of about 11 to 16.
            const float lo = m.lo[0] + pivot[0], hi = m.hi[0] + pivot[0];
            EXPECT_GT(std::min(p.side * lo, p.side * hi), 6.0f) << p.name;
            EXPECT_LT(std::max(p.side * lo, p.side * hi), 21.0f) << p.name;
        } else {
            // The sole rests on the floor when the foot is level.
            EXPECT_NEAR(m.lo[2], -lAnkle.z, 0.3f) << p.name;
            EXPECT_LT(m.hi[0] - m.lo[0], 10.0f) << p.name;
        }
    }
    // The body is drawn lifted by 13.08; the whole walker is about 35 tall.
    MeshData body = loadMesh("0003_Object001");
    EXPECT_NEAR(body.hi[2] + 13.0809f, 35.0f, 3.0f);
    EXPECT_LT(body.lo[2] + 13.0809f, lHip.z);
}

// ---- Layer files
// ----------------------------------------------------------------------------------------

struct LKey {
    double f[11];
};
struct LLayer {
    std::string tex;
    int blend = 0;
    std::vector<LKey> keys;
};

// Reads a layer file the way the format is defined: "#" lines in the first
// column are skipped, lines are trimmed, key lines are eleven fields separated
// by single blanks.
bool parseLayers(const std::string& text, std::vector<LLayer>& out, std::string& why) {
    std::istringstream in(text);
    auto next = [&](std::string& line) {
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '#') continue;
            size_t a = 0, b = line.size();
            while (a < b && (unsigned char)line[a] <= 32)
                a++;
            while (b > a && (unsigned char)line[b - 1] <= 32)
                b--;
            line = line.substr(a, b - a);
            return true;
        }
        return false;
    };
    auto integer = [&](int& v) {
        std::string l;
        if (!next(l)) return false;
        char* end;
        long x = std::strtol(l.c_str(), &end, 10);
        if (l.empty() || *end) return false;
        v = (int)x;
        return true;
    };
    int count, second;
    if (!integer(count) || !integer(second) || count <= 0) return why = "header", false;
    for (int i = 0; i < count; i++) {
        LLayer l;
        std::string t2, t3;
        int keys;
        if (!next(l.tex) || !next(t2) || !next(t3) || !integer(keys) || !integer(l.blend))
            return why = "layer head", false;
        for (int k = 0; k < keys; k++) {
            std::string line;
            if (!next(line)) return why = "missing key", false;
            LKey key;
            size_t pos = 0;
            for (int n = 0; n < 11; n++) {
                size_t sp = line.find(' ', pos);
                if ((n < 10) != (sp != std::string::npos))
                    return why = "field count: " + line, false;
                std::string field =
                    line.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos);
                char* end;
                key.f[n] = std::strtod(field.c_str(), &end);
                if (field.empty() || *end) return why = "field: " + line, false;
                pos = sp + 1;
            }
            l.keys.push_back(key);
        }
        out.push_back(l);
    }
    std::string rest;
    if (next(rest)) return why = "trailing line: " + rest, false;
    return true;
}

std::vector<LLayer> layersOf(const std::string& name) {
    std::vector<LLayer> ls;
    std::string why;
    EXPECT_TRUE(parseLayers(entry(name), ls, why)) << name << ": " << why;
    return ls;
}

enum { T = 0, X = 1, Y = 2, CURVE = 3, W = 5, H = 6, R = 7, A = 10 };

TEST_F(Data, EveryLayerFileIsWellFormedAndItsTexturesLoad) {
    for (const std::string& name : layerFiles()) {
        std::vector<LLayer> ls = layersOf(name);
        ASSERT_FALSE(ls.empty()) << name;
        for (const LLayer& l : ls) {
            EXPECT_FALSE(l.keys.empty()) << name << " " << l.tex;
            EXPECT_TRUE(l.blend >= 0 && l.blend <= 6) << name;
            for (size_t k = 1; k < l.keys.size(); k++)
                EXPECT_LE(l.keys[k - 1].f[T], l.keys[k].f[T]) << name << " key times";
            for (const LKey& k : l.keys) {
                EXPECT_TRUE(k.f[CURVE] >= 0 && k.f[CURVE] <= 2) << name;
                for (int c = R; c <= A; c++)
                    EXPECT_TRUE(k.f[c] >= 0 && k.f[c] <= 255) << name;
            }
            if (l.tex == "white.tga" || l.tex.rfind("BUF", 0) == 0) continue;
            txBitmap* img = txLoad(l.tex.c_str());
            EXPECT_NE(img, nullptr) << name << " names " << l.tex;
            txFree(&img);
        }
    }
}

TEST_F(Data, LayerFilesHaveTheStructureTheScenesRewrite) {
    struct Need {
        const char* file;
        size_t layers;     // at least
        size_t layer0keys; // at least
    };
    for (const Need& n :
         {Need{"fact.ife", 1, 3}, Need{"noise.ife", 1, 2}, Need{"reboot.ife", 3, 1}}) {
        std::vector<LLayer> ls = layersOf(n.file);
        ASSERT_GE(ls.size(), n.layers) << n.file;
        EXPECT_GE(ls[0].keys.size(), n.layer0keys) << n.file;
    }
    // The metaball scene puts each card's texture into layer 0 of fact.ife; a
    // layer named "white.tga" would be drawn untextured all the same.
    EXPECT_NE(layersOf("fact.ife")[0].tex, "white.tga");
    // The reboot scene sets the filtering of layer 2's texture.
    std::vector<LLayer> reboot = layersOf("reboot.ife");
    ASSERT_GE(reboot.size(), 3u);
    EXPECT_NE(reboot[2].tex, "white.tga");
    EXPECT_NE(reboot[2].tex.rfind("BUF", 0), 0u);
    // The logo scenes take their sprites from the first layers.
    for (const char* f : {"vlglogo.ife", "mainlogo.ife"}) {
        std::vector<LLayer> ls = layersOf(f);
        ASSERT_FALSE(ls.empty());
        EXPECT_NE(ls[0].tex, "white.tga") << f;
        EXPECT_EQ(SYS_FileExist(ls[0].tex.c_str()), 0) << f;
    }
}

// What follows these files inherits the blend state of their last layer; with
// additive blending it would vanish into the white.
TEST_F(Data, FilesThatScenesDrawOverLeaveNormalBlending) {
    for (const LLayer& l : layersOf("whiteflash.ife"))
        EXPECT_TRUE(l.blend == 0 || l.blend == 2) << l.tex;
    std::vector<LLayer> film = layersOf("film.ife");
    ASSERT_FALSE(film.empty());
    EXPECT_TRUE(film.back().blend == 0 || film.back().blend == 2);
}

TEST_F(Data, WhiteFlashIsOpaqueWhiteAtZeroAndGoneByHalfASecond) {
    std::vector<LLayer> ls = layersOf("whiteflash.ife");
    ASSERT_FALSE(ls.empty());
    const LKey& first = ls[0].keys.front();
    EXPECT_LE(first.f[T], 0);
    EXPECT_EQ(first.f[A], 255);
    for (int c = R; c < A; c++)
        EXPECT_EQ(first.f[c], 255);
    // It covers the whole 1280 x 720 layer space.
    EXPECT_LE(first.f[X] - first.f[W] / 2, 0);
    EXPECT_GE(first.f[X] + first.f[W] / 2, 1280);
    EXPECT_LE(first.f[Y] - first.f[H] / 2, 0);
    EXPECT_GE(first.f[Y] + first.f[H] / 2, 720);
    for (const LLayer& l : ls) {
        EXPECT_LE(l.keys.back().f[T], 600);
        EXPECT_EQ(l.keys.back().f[A], 0);
    }
    // The object row draws the flash at 100 over black as its backdrop: it
    // must still be opaque white then, so every key up to 100 and the first
    // key from 100 on are opaque white.
    for (const LLayer& l : ls) {
        bool reached = false;
        for (const LKey& k : l.keys) {
            if (reached) break;
            reached = k.f[T] >= 100;
            EXPECT_EQ(k.f[A], 255) << "key at " << k.f[T];
            for (int c = R; c < A; c++)
                EXPECT_EQ(k.f[c], 255) << "key at " << k.f[T];
        }
    }
}

TEST_F(Data, BlurAndAnaglyphFilesWorkOnTheFrameCopy) {
    for (const char* f : {"v_blur.ife", "h_blur.ife"}) {
        std::vector<LLayer> ls = layersOf(f);
        ASSERT_GE(ls.size(), 3u) << f;
        size_t translucent = 0;
        for (const LLayer& l : ls) {
            EXPECT_EQ(l.tex, "BUF0.JPG") << f;
            translucent += l.keys.back().f[A] < 255;
        }
        EXPECT_GE(translucent, ls.size() - 1) << f;
    }
    // The red and cyan copies move apart as the time grows from 0 to 400.
    std::vector<LLayer> ls = layersOf("anaglyph.ife");
    std::vector<const LLayer*> copies;
    for (const LLayer& l : ls)
        if (l.tex == "BUF0.JPG") copies.push_back(&l);
    ASSERT_EQ(copies.size(), 2u);
    auto at = [](const LLayer* l, double t) {
        const LKey *a = &l->keys.front(), *b = &l->keys.back();
        for (const LKey& k : l->keys) {
            if (k.f[T] <= t) a = &k;
            if (k.f[T] >= t) {
                b = &k;
                break;
            }
        }
        double span = b->f[T] - a->f[T];
        return span > 0 ? a->f[X] + (b->f[X] - a->f[X]) * (t - a->f[T]) / span : a->f[X];
    };
    EXPECT_LT(std::fabs(at(copies[0], 0) - at(copies[1], 0)),
              std::fabs(at(copies[0], 400) - at(copies[1], 400)));
}

// A layer's value at time t the way the renderer finds it: the keys around t,
// the curve of the earlier one, the first or last key outside their span.
double valueAt(const LLayer& l, int field, double t) {
    const LKey *prev = &l.keys.front(), *next = &l.keys.back();
    for (const LKey& k : l.keys)
        if (k.f[T] <= t) prev = &k;
    for (const LKey& k : l.keys)
        if (k.f[T] >= t) {
            next = &k;
            break;
        }
    double span = next->f[T] - prev->f[T];
    double a = span > 0 ? (t - prev->f[T]) / span : 0;
    double p = prev->f[field], q = next->f[field];
    switch ((int)prev->f[CURVE]) {
    case 1:
        return p + (q - p) * std::sin(a * M_PI / 2);
    case 2:
        return p + (1 - std::sin(a * M_PI / 2 + M_PI / 2)) * (q - p);
    default:
        return p + a * (q - p);
    }
}

// The blur and anaglyph copies of the frame move while they are drawn; a copy
// that leaves an edge of the frame uncovered shows there as a strip of the
// other copies' colour (red and cyan bars at the sides of the anaglyph).
TEST_F(Data, FrameCopiesCoverTheWholeFrameAtEveryTime) {
    for (const char* f : {"v_blur.ife", "h_blur.ife", "anaglyph.ife"}) {
        int copies = 0;
        for (const LLayer& l : layersOf(f)) {
            if (l.tex != "BUF0.JPG") continue;
            ++copies;
            for (const LKey& k : l.keys)
                EXPECT_EQ(k.f[4], 0) << f << ": a turned copy"; // angle
            for (int t = 0; t <= 1000; t += 25) {
                double x = valueAt(l, X, t), y = valueAt(l, Y, t);
                double w = valueAt(l, W, t), h = valueAt(l, H, t);
                EXPECT_LE(x - w / 2, 0.01) << f << " at " << t;
                EXPECT_GE(x + w / 2, 1279.99) << f << " at " << t;
                EXPECT_LE(y - h / 2, 0.01) << f << " at " << t;
                EXPECT_GE(y + h / 2, 719.99) << f << " at " << t;
            }
        }
        EXPECT_GE(copies, 2) << f;
    }
}

TEST_F(Data, LoadingScreenIsAuthoredForZeroToAThousand) {
    double lo = 1e9, hi = -1e9;
    for (const LLayer& l : layersOf("loading.ife"))
        for (const LKey& k : l.keys) {
            lo = std::min(lo, k.f[T]);
            hi = std::max(hi, k.f[T]);
        }
    EXPECT_LE(lo, 0);
    EXPECT_GE(hi, 1000);
}

// ---- Shaders
// ------------------------------------------------------------------------------------------

TEST_F(Data, ShaderSourcesDeclareTheSamplerAndFitTheirBuffers) {
    std::string vs = entry("envmap.vs"), ps = entry("envmap.ps");
    EXPECT_LT(vs.size(), 65536u);
    EXPECT_LT(ps.size(), 65536u);
    EXPECT_NE(ps.find("uniform sampler2D EnvMap;"), std::string::npos);
    EXPECT_NE(vs.find("gl_Normal"), std::string::npos);
}

// ---- Dialog files
// ---------------------------------------------------------------------------------------

struct Element {
    std::string name;
    std::map<std::string, std::string> attrs;
};

void onStart(SYS_XML_t* xml, const char* name, int count, char** names, char** values) {
    auto* v = (std::vector<Element>*)xml->user;
    Element e{name, {}};
    for (int i = 0; i < count; i++) {
        std::string key = names[i];
        for (char& c : key)
            c = (char)std::toupper((unsigned char)c);
        e.attrs[key] = values[i];
    }
    v->push_back(e);
}

std::vector<Element> readDialog(const char* file) {
    std::vector<Element> els;
    SYS_XML_t* xml = SYS_XMLOpen(1, file);
    EXPECT_NE(xml, nullptr) << file;
    if (!xml) return els;
    SYS_XMLSetCB(xml, onStart, nullptr, nullptr, &els);
    SYS_XMLParse(xml);
    SYS_XMLClose(xml);
    return els;
}

const Element* byId(const std::vector<Element>& els, int id) {
    for (const Element& e : els) {
        auto it = e.attrs.find("ID");
        if (it != e.attrs.end() && std::atoi(it->second.c_str()) == id) return &e;
    }
    return nullptr;
}

std::string upper(std::string s) {
    for (char& c : s)
        c = (char)std::toupper((unsigned char)c);
    return s;
}

TEST_F(Data, DialogFilesHoldEveryWidgetIdWithItsKindAndStartValue) {
    struct Want {
        const char* file;
        int id;
        const char* kind;
        const char* value; // expected VALUE, or null
    };
    std::vector<Want> want;
    for (int id = 101; id <= 110; id++)
        want.push_back({"cfg.xml", id, "BUTTON", nullptr});
    want.push_back({"cfg.xml", 115, "RADIOBUTTON", "1"}); // texture quality high
    want.push_back({"cfg.xml", 116, "RADIOBUTTON", "0"});
    want.push_back({"cfg.xml", 117, "RADIOBUTTON", "0"});
    want.push_back({"cfg.xml", 120, "CHECKBOX", "0"}); // "no sound" off: sound on
    want.push_back({"cfg.xml", 121, "CHECKBOX", "1"}); // vertical sync on
    want.push_back({"cfg.xml", 122, "CHECKBOX", "0"}); // windowed off
    want.push_back({"cfg.xml", 1000, "BUTTON", nullptr});
    want.push_back({"cfg.xml", 23, "BUTTON", nullptr});
    want.push_back({"msgbox.xml", 100, "LABEL", nullptr});
    want.push_back({"msgbox.xml", 23, "BUTTON", nullptr});
    std::map<std::string, std::vector<Element>> files{{"cfg.xml", readDialog("cfg.xml")},
                                                      {"msgbox.xml", readDialog("msgbox.xml")}};
    for (auto& [file, els] : files) {
        ASSERT_FALSE(els.empty()) << file;
        EXPECT_EQ(upper(els[0].name), "WINDOW") << file;
        EXPECT_EQ(els[0].attrs["BGCOLOR"], "212B3BFF") << file;
    }
    for (const Want& w : want) {
        const Element* e = byId(files[w.file], w.id);
        ASSERT_NE(e, nullptr) << w.file << " id " << w.id;
        EXPECT_EQ(upper(e->name), w.kind) << w.file << " id " << w.id;
        if (w.value) {
            EXPECT_EQ(e->attrs.at("VALUE"), w.value) << w.file << " id " << w.id;
        }
    }
    const auto& cfg = files["cfg.xml"];
    EXPECT_EQ(byId(cfg, 115)->attrs.at("GID"), byId(cfg, 116)->attrs.at("GID"));
    EXPECT_EQ(byId(cfg, 115)->attrs.at("GID"), byId(cfg, 117)->attrs.at("GID"));
}

// The widget parser drops a widget with an attribute it does not know, a
// style or font reference to a later element, and a font without a usable
// encoding; the named faces must be in the data and open in FreeType under the
// name the font widgets select.
TEST_F(Data, DialogFilesUseOnlyKnownAttributesAndLoadableFonts) {
    const std::set<std::string> generic = {
        "WIDTH",    "HEIGHT", "X",    "Y",      "TITLE",   "ID",         "FULLSCREEN", "BGCOLOR",
        "BGFILTER", "BG",     "SRC",  "ASPECT", "FGCOLOR", "X2",         "Y2",         "DEPTH",
        "OCOLOR",   "COLOR",  "NAME", "SIZE",   "BOLD",    "ITALIC",     "FONTID",     "ENCODING",
        "FONTNAME", "WID",    "GID",  "STYLE",  "VALUE",   "RESIZEABLE", "DND"};
    const std::set<std::string> style = {"BAC",
                                         "BTC",
                                         "BBC",
                                         "BLC",
                                         "BRC",
                                         "FC",
                                         "BC",
                                         "TC",
                                         "OC",
                                         "FONT-SIZE",
                                         "FONT-BOLD",
                                         "FONT-ITALIC",
                                         "FONT-ENCODING",
                                         "FONT-PATH",
                                         "TEXT-VALIGN",
                                         "TEXT-HALIGN",
                                         "BACKGROUND",
                                         "BORDER",
                                         "ONMOUSE",
                                         "ID",
                                         "NAME"};
    const std::set<std::string> encodings = {"UNICODE",  "UTF8",       "ISO-8859-1",
                                             "ISO88591", "ISO-8859-2", "ISO88592"};
    FT_Library ft;
    ASSERT_EQ(FT_Init_FreeType(&ft), 0);
    std::set<std::string> faces;
    for (const char* file : {"cfg.xml", "msgbox.xml"}) {
        std::vector<Element> els = readDialog(file);
        std::set<int> seen;
        for (const Element& e : els) {
            std::string kind = upper(e.name);
            for (const auto& [k, v] : e.attrs)
                EXPECT_TRUE((kind == "STYLE" ? style : generic).count(k))
                    << file << " " << kind << " " << k;
            for (const char* ref : {"STYLE", "FONTID"}) {
                if (e.attrs.count(ref)) {
                    EXPECT_TRUE(seen.count(std::atoi(e.attrs.at(ref).c_str())))
                        << file << " " << kind << " " << ref;
                }
            }
            if (kind == "FONT") {
                EXPECT_EQ(e.attrs.at("NAME"), e.attrs.at("FONTNAME")) << file;
                EXPECT_TRUE(encodings.count(e.attrs.at("ENCODING"))) << file;
                faces.insert(e.attrs.at("FONTNAME"));
            }
            if (kind == "STYLE" && e.attrs.count("FONT-PATH")) {
                EXPECT_TRUE(encodings.count(e.attrs.at("FONT-ENCODING"))) << file;
                faces.insert(e.attrs.at("FONT-PATH"));
            }
            if (e.attrs.count("ID")) seen.insert(std::atoi(e.attrs.at("ID").c_str()));
        }
    }
    EXPECT_FALSE(faces.empty());
    for (const std::string& f : faces) {
        std::string data = entry(f);
        FT_Face face = nullptr;
        EXPECT_EQ(
            FT_New_Memory_Face(ft, (const FT_Byte*)data.data(), (FT_Long)data.size(), 0, &face), 0)
            << f;
        if (face) {
            EXPECT_NE(FT_Get_Char_Index(face, 'A'), 0u) << f;
            FT_Done_Face(face);
        }
    }
    FT_Done_FreeType(ft);
}

// ---- Music
// ----------------------------------------------------------------------------------------------

struct Mem {
    std::string data;
    size_t pos = 0;
};
size_t memRead(void* ptr, size_t size, size_t n, void* src) {
    Mem* m = (Mem*)src;
    size_t k = std::min(size * n, m->data.size() - m->pos);
    std::memcpy(ptr, m->data.data() + m->pos, k);
    m->pos += k;
    return size ? k / size : 0;
}
int memSeek(void* src, ogg_int64_t off, int whence) {
    Mem* m = (Mem*)src;
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? (ogg_int64_t)m->pos
                                            : (ogg_int64_t)m->data.size();
    if (base + off < 0 || base + off > (ogg_int64_t)m->data.size()) return -1;
    m->pos = (size_t)(base + off);
    return 0;
}
long memTell(void* src) {
    return (long)((Mem*)src)->pos;
}

class Music : public Data {
  protected:
    static std::vector<float> mono; // decoded, channels averaged
    static int channels, rate;
    static double seconds;
    static void SetUpTestSuite() {
        if (!mountPack() || !mono.empty()) return;
        Mem m;
        if (!readEntry("music.ogg", m.data)) return;
        OggVorbis_File vf;
        ov_callbacks cb{memRead, memSeek, nullptr, memTell};
        if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) return;
        vorbis_info* vi = ov_info(&vf, -1);
        channels = vi->channels;
        rate = (int)vi->rate;
        seconds = ov_time_total(&vf, -1);
        float** pcm;
        int section;
        long n;
        while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0)
            for (long i = 0; i < n; i++) {
                float s = 0;
                for (int c = 0; c < channels; c++)
                    s += pcm[c][i];
                mono.push_back(s / channels);
            }
        ov_clear(&vf);
    }
    // RMS level in dB of full scale over [a, b) seconds of music time.
    static double level(double a, double b) {
        size_t i0 = (size_t)std::max(0.0, a * rate), i1 = std::min(mono.size(), (size_t)(b * rate));
        double s = 0;
        for (size_t i = i0; i < i1; i++)
            s += (double)mono[i] * mono[i];
        return i1 > i0 ? 10 * std::log10(s / (i1 - i0) + 1e-20) : -200;
    }
};
std::vector<float> Music::mono;
int Music::channels = 0, Music::rate = 0;
double Music::seconds = 0;

TEST_F(Music, OpensAsStereo44100AndLastsTheWholeShow) {
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 44100);
    EXPECT_GE(seconds, 206.25);
    EXPECT_GE(mono.size(), (size_t)(206.25 * 44100));
}

// The music runs at demo time - 3.75 s; pattern p covers demo time 7.5 p to
// 7.5 (p + 1) s.
TEST_F(Music, NoPatternOfTheShowIsSilent) {
    ASSERT_FALSE(mono.empty());
    for (int p = 0; p < 28; p++) {
        double a = std::max(0.0, 7.5 * p - 3.75), b = std::min(206.25, 7.5 * (p + 1) - 3.75);
        EXPECT_GT(level(a, b), -40.0) << "pattern " << p;
    }
}

// Pattern starts are marked by a hit: the first 150 ms after a pattern start
// are louder than the 150 ms before it (the end's fade included).
TEST_F(Music, EveryPatternStartsWithAHit) {
    ASSERT_FALSE(mono.empty());
    for (int p = 1; p < 28; p++) {
        double t = 7.5 * p - 3.75;
        EXPECT_GT(level(t, t + 0.15), level(t - 0.15, t) + 1.0) << "pattern " << p;
    }
}

TEST_F(Music, EndsInAFade) {
    ASSERT_FALSE(mono.empty());
    double full = level(7.5 * 23 - 3.75, 7.5 * 25 - 3.75);
    EXPECT_LT(level(204.25, 206.25), full - 20.0);
    EXPECT_LT(level(206.25, seconds), -60.0);
}

} // namespace
