// The assets of docs/TUTORIAL.md, written into the sample scenes' folder
// under "tutorial/": a small textured model in a standard format (a
// lantern as Wavefront OBJ with its MTL file and a PNG texture), and a
// short song cut from the show's music, so the guide's first steps need
// nothing but the build.
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "content/content.h"
#include "content/scene_builder.h"

namespace content {

namespace {

// The lantern's picture: glowing amber panes in a dark frame, a band of the
// warm accent at the foot, 128 x 128, wrapped once around the body.
Canvas lanternTexture() {
    Canvas c(128, 128, rgb(0x2A2420));
    for (int pane = 0; pane < 2; ++pane) {
        const float x0 = 8 + pane * 64.0f, x1 = x0 + 48;
        c.shade([&](int x, int y) {
            if (x < x0 || x >= x1 || y < 14 || y >= 96) return Color{0, 0, 0, 0};
            const float u = (x - x0) / 48.0f - 0.5f, v = (y - 55) / 82.0f;
            const float glow = std::max(0.0f, 1.0f - 2.2f * std::sqrt(u * u + v * v));
            return Color{0.95f, 0.55f + 0.35f * glow, 0.15f + 0.5f * glow * glow, 1};
        });
        c.line(x0 + 24, 14, x0 + 24, 96, 2, rgb(0x2A2420));
        c.line(x0, 55, x1, 55, 2, rgb(0x2A2420));
    }
    c.rect(0, 104, 128, 120, rgb(kAccent));
    return c;
}

std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

// A six-sided lantern, Y up as OBJ files usually are: a foot, a body whose
// sides carry the texture once around, and a roof, with flat normals.
std::string lanternObj() {
    std::string v, vt, vn, f;
    int nv = 0, nt = 0, nn = 0;
    auto vertex = [&](float x, float y, float z) {
        v += "v " + number(x) + " " + number(y) + " " + number(z) + "\n";
        return ++nv;
    };
    auto uv = [&](float s, float t) {
        vt += "vt " + number(s) + " " + number(t) + "\n";
        return ++nt;
    };
    auto normal = [&](float x, float y, float z) {
        const float l = std::sqrt(x * x + y * y + z * z);
        vn += "vn " + number(x / l) + " " + number(y / l) + " " + number(z / l) + "\n";
        return ++nn;
    };
    auto face = [&](std::initializer_list<std::array<int, 3>> corners) {
        f += "f";
        for (const auto& c : corners)
            f += " " + std::to_string(c[0]) + "/" + std::to_string(c[1]) + "/" +
                 std::to_string(c[2]);
        f += "\n";
    };
    const int sides = 6;
    const float r = 0.5f, foot = 0.62f, roof = 0.7f;
    const float y0 = 0, y1 = 0.12f, y2 = 1.1f, y3 = 1.18f, top = 1.6f;
    const int dark = uv(0.5f, 0.1f); // the frame colour
    for (int i = 0; i < sides; ++i) {
        const float a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
        const float am = (a0 + a1) / 2;
        const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        // Foot: a wider slab.
        int n = normal(std::cos(am), 0, std::sin(am));
        int a = vertex(foot * c0, y0, foot * s0), b = vertex(foot * c1, y0, foot * s1);
        int c = vertex(foot * c1, y1, foot * s1), d = vertex(foot * c0, y1, foot * s0);
        face({{a, dark, n}, {d, dark, n}, {c, dark, n}, {b, dark, n}});
        // Body: the texture wrapped once around the six sides.
        const float s = (float)i / sides, e = (float)(i + 1) / sides;
        a = vertex(r * c0, y1, r * s0);
        b = vertex(r * c1, y1, r * s1);
        c = vertex(r * c1, y2, r * s1);
        d = vertex(r * c0, y2, r * s0);
        face({{a, uv(s, 0.2f), n}, {d, uv(s, 1.0f), n}, {c, uv(e, 1.0f), n}, {b, uv(e, 0.2f), n}});
        // Roof: a band, then a point.
        a = vertex(roof * c0, y2, roof * s0);
        b = vertex(roof * c1, y2, roof * s1);
        c = vertex(roof * c1, y3, roof * s1);
        d = vertex(roof * c0, y3, roof * s0);
        face({{a, dark, n}, {d, dark, n}, {c, dark, n}, {b, dark, n}});
        const int p = vertex(0, top, 0);
        n = normal(std::cos(am) * (top - y3), roof, std::sin(am) * (top - y3));
        face({{d, dark, n}, {p, dark, n}, {c, dark, n}});
    }
    // The foot's floor and the roof's underside.
    const int down = normal(0, -1, 0), up = normal(0, 1, 0);
    std::string floor = "f", under = "f";
    for (int i = sides - 1; i >= 0; --i) {
        const float a = 2 * kPi * i / sides;
        floor += " " + std::to_string(vertex(foot * std::cos(a), y0, foot * std::sin(a))) + "/" +
                 std::to_string(dark) + "/" + std::to_string(down);
    }
    for (int i = 0; i < sides; ++i) {
        const float a = 2 * kPi * i / sides;
        under += " " + std::to_string(vertex(foot * std::cos(a), y1, foot * std::sin(a))) + "/" +
                 std::to_string(dark) + "/" + std::to_string(up);
    }
    return "# A six-sided lantern (varlings-data), 1.6 units tall, Y up.\nmtllib lantern.mtl\n"
           "o lantern\n" +
           v + vt + vn + "usemtl lantern\n" + f + floor + "\n" + under + "\n";
}

} // namespace

void makeTutorial(Output& scenes, const std::vector<uint8_t>& song) {
    if (!scenes.ok()) return;
    struct stat st;
    const std::string dir = scenes.path("tutorial");
    if (stat(dir.c_str(), &st) != 0 && mkdir(dir.c_str(), 0755) != 0) {
        scenes.fail("varlings-data: cannot create " + dir + " (" + std::strerror(errno) + ")");
        return;
    }
    scenes.write("tutorial/lantern.obj", lanternObj());
    scenes.write("tutorial/lantern.mtl", "# The lantern's material.\nnewmtl lantern\n"
                                         "Ka 0.25 0.25 0.25\nKd 1 1 1\nKs 0.4 0.4 0.4\nNs 24\n"
                                         "map_Kd lantern.png\n");
    saveImage(scenes, "tutorial/lantern.png", lanternTexture(), false, 3);
    scenes.write("tutorial/song.ogg", song.data(), song.size());
}

} // namespace content
