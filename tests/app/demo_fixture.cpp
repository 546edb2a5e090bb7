// The small data set of demo_fixture.h.
#include "demo_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "app/loading.h"
#include "base/sys.h"
#include "tests/common/ogg_encode.h"

namespace {
using Bytes = std::vector<unsigned char>;

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Uncompressed TGA, bottom row first, B,G,R(,A).
Bytes Tga(int w, int h, int bits, unsigned char b, unsigned char g, unsigned char r) {
    // The 18-byte header follows the TGA layout: image type 2 (uncompressed true colour), width
    // and height as little-endian 16-bit values, bits per pixel, and for 32 bits a descriptor
    // giving 8 alpha bits.
    Bytes out(18, 0);
    out[2] = 2;
    out[12] = (unsigned char)(w & 255);
    out[13] = (unsigned char)(w >> 8);
    out[14] = (unsigned char)(h & 255);
    out[15] = (unsigned char)(h >> 8);
    out[16] = (unsigned char)bits;
    out[17] = bits == 32 ? 8 : 0;
    for (int i = 0; i < w * h; ++i) {
        out.push_back(b);
        out.push_back(g);
        out.push_back(r);
        // Only 32-bit pictures get alpha: pixels 0, 3, 6 and so on are fully transparent and the
        // rest opaque, so the alpha channel is not uniform.
        if (bits == 32) out.push_back((i % 3) ? 255 : 0);
    }
    return out;
}

// The fields are time, x, y, two fields always written as 0, width, height, one grey level
// repeated as red, green and blue, and alpha; %g writes 640.0 as "640".
std::string Key(int time, float x, float y, float w, float h, int rgb, int alpha) {
    char line[160];
    std::snprintf(line, sizeof line, "%d %g %g 0 0 %g %g %d %d %d %d\n", time, x, y, w, h, rgb, rgb,
                  rgb, alpha);
    return line;
}

// One layer of a layer file.
std::string Layer(const char* texture, int blend, const std::vector<std::string>& keys) {
    // A texture name, two filler lines, the key count, the blend mode, then one line per key.
    std::string s = std::string(texture) + "\nsecond\nthird\n" + std::to_string(keys.size()) +
                    "\n" + std::to_string(blend) + "\n";
    for (const std::string& k : keys)
        s += k;
    return s;
}

std::string IfeFile(const std::vector<std::string>& layers) {
    // The file opens with a comment line, the layer count and a 0 line.
    std::string s = "# made by the tests\n" + std::to_string(layers.size()) + "\n0\n";
    for (const std::string& l : layers)
        s += l;
    return s;
}

std::string IfeFor(const std::string& name) {
    // A white layer over all of layer space at alpha 0 under blend 2, which the renderer treats as
    // leaving the frame unchanged and skips.
    const std::string nothing = Layer("white.tga", 2, {Key(0, 640, 360, 1280, 720, 255, 0)});
    // Opaque white over the whole 1280 x 720 space at time 0, fading to alpha 0 by 500.
    if (name == "whiteflash.ife")
        return IfeFile({Layer(
            "white.tga", 2,
            {Key(0, 640, 360, 1280, 720, 255, 255), Key(500, 640, 360, 1280, 720, 255, 0)})});
    // A black, opaque 400 x 200 box in the centre.
    if (name == "research.ife" || name == "redesign.ife" || name == "recycle.ife" ||
        name == "restart.ife" || name == "respect.ife" || name == "ready.ife")
        return IfeFile({Layer("white.tga", 2, {Key(0, 640, 360, 400, 200, 0, 255)})});
    // A grey bar 40 high: width 0 at time 0, so it has no area, growing to full width centred at
    // 640 by 1000.
    if (name == "loading.ife")
        return IfeFile(
            {Layer("white.tga", 2,
                   {Key(0, 0, 360, 0, 40, 128, 255), Key(1000, 640, 360, 1280, 40, 128, 255)})});
    // The card stays at (100, 100) until 500, then moves to the centre while fading to alpha 0 by
    // 1000.
    if (name == "fact.ife")
        return IfeFile(
            {Layer("card.tga", 2,
                   {Key(0, 100, 100, 64, 64, 255, 255), Key(500, 100, 100, 64, 64, 255, 255),
                    Key(1000, 640, 360, 64, 64, 255, 0)})});
    // Under additive blend 1, a dark grey strip slides from x 300 to x 900.
    if (name == "noise.ife")
        return IfeFile(
            {Layer("card.tga", 1,
                   {Key(0, 300, 360, 64, 720, 40, 255), Key(1000, 900, 360, 64, 720, 40, 255)})});
    if (name == "reboot.ife")
        return IfeFile(
            {nothing, nothing, Layer("card.tga", 2, {Key(0, 640, 360, 10, 10, 255, 0)})});
    if (name == "vlglogo.ife" || name == "mainlogo.ife")
        return IfeFile({Layer("logo.tga", 2, {Key(0, 640, 360, 10, 10, 255, 0)})});
    // A frame copy at alpha 0 under blend 2 leaves the picture unchanged.
    if (name == "v_blur.ife" || name == "h_blur.ife" || name == "anaglyph.ife")
        return IfeFile({Layer("BUF0.JPG", 2, {Key(0, 640, 360, 1280, 720, 255, 0)})});
    return IfeFile({nothing});
}

// Kind 0 writes one triangle's indices 0, 1, 2; kind 1 writes three vertices and kind 2 three
// normals along +z. Each value is written as its 4 bytes in host order.
Bytes MeshFile(int kind) {
    Bytes b;
    auto put32 = [&b](const void* p) {
        const unsigned char* c = (const unsigned char*)p;
        b.insert(b.end(), c, c + 4);
    };
    if (kind == 0) { // faces
        for (uint32_t i : {0u, 1u, 2u})
            put32(&i);
    } else { // vertices or normals
        const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        const float n[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
        for (float f : kind == 1 ? v : n)
            put32(&f);
    }
    return b;
}

// One second of near silence, encoded with libvorbisenc.
Bytes Music() {
    Bytes out;
    // The tone's phase restarts every 1024 frames at amplitude 0.01; 22 * 1024 frames at 22050 Hz
    // is just over one second.
    testcommon::EncodeVorbis(
        1, 22050, 0.1f, 7, 22 * 1024,
        [](int frame, int) { return 0.01f * std::sin((frame % 1024) * 0.05f); },
        [&out](const unsigned char* bytes, long size) {
            out.insert(out.end(), bytes, bytes + size);
            return true;
        });
    return out;
}
} // namespace

std::map<std::string, Bytes> DemoFixtureFiles() {
    std::map<std::string, Bytes> files;
    for (const char* name : kIfeNames)
        files[name] = Text(IfeFor(name));
    const char* textures[] = {"envmap.tga",    "vlglogo128.tga", "techpadlo.tga", "robbanas.tga",
                              "lastframe.tga", "space.tga",      "logo.tga",      "card.tga"};
    // Each of these textures is a flat 4 x 4 picture of red 120, green 90, blue 60. This is the
    // 'L' colour the whiteflash test looks for.
    for (const char* t : textures)
        files[t] = Tga(4, 4, 24, 60, 90, 120);
    for (int i = 1; i <= 13; ++i) {
        // Red rises by 10 per number for "N.tga", blue for "fN.tga"; 13 * 10 still fits in a byte.
        files[std::to_string(i) + ".tga"] = Tga(4, 4, 24, 10, 10, (unsigned char)(i * 10));
        files["f" + std::to_string(i) + ".tga"] = Tga(4, 4, 24, (unsigned char)(i * 10), 10, 10);
    }
    for (char c = 'a'; c <= 'z'; ++c)
        files[std::string(1, c) + ".tga"] = Tga(4, 4, 24, 200, 200, 200);
    // Sizes match what the scenes read, for example Mainlogo.tga needs 18 + 2048 * 1024 * 3 bytes.
    files["szem.tga"] = Tga(512, 512, 32, 128, 128, 128);
    files["Mainlogo.tga"] = Tga(2048, 1024, 24, 255, 255, 255);
    files["boot.tga"] = Tga(1024, 512, 24, 30, 200, 30);
    Bytes tiles(320 * 180, 255);
    for (int i = 0; i < 320 * 180; i += 7)
        tiles[i] = 0;
    files["Mainlogo.raw"] = tiles;
    Bytes mask(1024 * 512, 0);
    for (int i = 0; i < 1024 * 512; i += 29)
        mask[i] = 1; // 18079 points
    files["bootmask.raw"] = mask;
    Bytes dots(1024 * 256, 255);
    for (int i = 0; i < 1024 * 256; i += 3)
        dots[i] = 0; // 87382 dots
    files["tessival.raw"] = dots;
    // The mesh names, plus "01" to "13"; a buffer of 4 holds two digits and the terminator.
    std::vector<std::string> meshes(kMeshNames, kMeshNames + MESH_COUNT);
    for (int i = 1; i <= 13; ++i) {
        char name[4];
        std::snprintf(name, sizeof name, "%02d", i);
        meshes.push_back(name);
    }
    for (const std::string& m : meshes) {
        files[m + ".face"] = MeshFile(0);
        files[m + ".vertex"] = MeshFile(1);
        files[m + ".vertexnormal"] = MeshFile(2);
    }
    // The fragment shader maps the eye-space normal's x and y from -1..1 to 0..1 and samples the
    // EnvMap uniform there.
    files["envmap.vs"] = Text("varying vec3 n;\nvoid main() {\n    n = "
                              "normalize(gl_NormalMatrix * gl_Normal);\n"
                              "    gl_Position = ftransform();\n}\n");
    files["envmap.ps"] = Text("uniform sampler2D EnvMap;\nvarying vec3 n;\nvoid main() {\n"
                              "    gl_FragColor = texture2D(EnvMap, n.xy * 0.5 + 0.5);\n}\n");
    files["music.ogg"] = Music();
    return files;
}

void WriteDemoFixture(const std::string& dir) {
    for (const auto& [name, bytes] : DemoFixtureFiles()) {
        std::ofstream out(dir + "/" + name, std::ios::binary);
        out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }
}

void WriteDemoFixturePack(const std::string& dir) {
    auto files = DemoFixtureFiles();
    std::vector<SYS_PackItem_t> items;
    // Items point into the map's keys and values. The map stays alive through SYS_PackWrite, and
    // map nodes never move, so the pointers stay valid.
    for (const auto& [name, bytes] : files)
        items.push_back({name.c_str(), bytes.data(), (int)bytes.size()});
    SYS_PackWrite((dir + "/data.dat").c_str(), items.data(), (int)items.size());
}
