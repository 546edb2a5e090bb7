// Sample scenes of the 3D scene engine, built from the show's own meshes and
// textures and written with the engine's scene writer.
//
// The show itself never draws an engine scene; these files exist so the
// viewer (v3d) has something worth looking at and so the writer runs on
// every build. They go into their own directory (beside the tools, not into
// the pack), together with a copy of every texture they name and a config
// file that restyles the scene.
//
// "showroom.3dv" is a turntable with the robot on a tiled floor that fades
// into the dark: the robot carries a sphere-mapped chrome pass, a glass
// sphere is blended in a second pass, the emblem on the floor is
// alpha-tested, photo cards bob in a ring around the stage in fog, the machine floats above, and a
// glowing lamp circles the robot with the warm key light riding along. The
// camera orbits once in 300 frames (10 seconds at 30 frames per second).
// "showroom.cfg" turns the robot orange, hides the glass, cools the fill
// light and widens the lens.
//
// Meshes are read back from the files makeMeshes wrote, placed by their
// bounding boxes, and get their face tables, normals and, for the flat
// pieces made here, texture coordinates. Every record points into vectors
// owned by this file, so nothing is released through the engine.
#include "content/scene_builder.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/file.h"
#include "engine3d/scene_file.h"

namespace content {

MeshData loadMesh(Output& out, const std::string& name, float scale, _3DV_VECTOR at) {
    MeshData m;
    std::vector<uint8_t> face, vert, norm;
    if (SYS_FileReadWholeDisk(out.path(name + ".face").c_str(), &face) != 0 ||
        SYS_FileReadWholeDisk(out.path(name + ".vertex").c_str(), &vert) != 0 ||
        SYS_FileReadWholeDisk(out.path(name + ".vertexnormal").c_str(), &norm) != 0 ||
        vert.size() != norm.size()) {
        out.fail("varlings-data: cannot read back mesh " + name);
        return m;
    }
    m.v.resize(vert.size() / 12);
    m.n.resize(norm.size() / 12);
    m.f.resize(face.size() / 12);
    std::memcpy(m.v.data(), vert.data(), m.v.size() * 12);
    std::memcpy(m.n.data(), norm.data(), m.n.size() * 12);
    std::memcpy(m.f.data(), face.data(), m.f.size() * 12);
    _3DV_VECTOR lo, hi;
    meshBounds(m, &lo, &hi);
    const _3DV_VECTOR base = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z};
    for (_3DV_VECTOR& p : m.v)
        p = {(p.x - base.x) * scale + at.x, (p.y - base.y) * scale + at.y,
             (p.z - base.z) * scale + at.z};
    return m;
}

MeshData panel(_3DV_VECTOR corner, _3DV_VECTOR du, _3DV_VECTOR dv, _3DV_VECTOR normal, int nx,
               int ny) {
    MeshData m;
    for (int j = 0; j <= ny; j++)
        for (int i = 0; i <= nx; i++) {
            const float u = (float)i / nx, v = (float)j / ny;
            m.v.push_back({corner.x + du.x * u + dv.x * v, corner.y + du.y * u + dv.y * v,
                           corner.z + du.z * u + dv.z * v});
            m.n.push_back(normal);
            m.uv.push_back({u, 1 - v});
        }
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++) {
            const int a = j * (nx + 1) + i, b = a + 1, c = a + nx + 2, d = a + nx + 1;
            m.f.push_back({a, b, c});
            m.f.push_back({c, d, a});
        }
    return m;
}

void meshBounds(const MeshData& m, _3DV_VECTOR* lo, _3DV_VECTOR* hi) {
    *lo = m.v.empty() ? _3DV_VECTOR{0, 0, 0} : m.v[0];
    *hi = *lo;
    for (const _3DV_VECTOR& p : m.v) {
        *lo = {std::min(lo->x, p.x), std::min(lo->y, p.y), std::min(lo->z, p.z)};
        *hi = {std::max(hi->x, p.x), std::max(hi->y, p.y), std::max(hi->z, p.z)};
    }
}

void fog(_3DV_OBJECT& o, float start, float end) {
    o.fogenabled = 1;
    o.fogmode = 0;
    o.fog = {0.01f, start, end};
    o.fogcolor = {0, 0, 0, 1};
}

namespace {

// The lamp's circle around the robot, one key every 25 frames.
std::vector<_3DV_KEYVECTOR> lampCircle() {
    std::vector<_3DV_KEYVECTOR> keys;
    for (int k = 0; k <= 12; k++) {
        const float a = 2 * kPi * k / 12;
        keys.push_back({k * 25, 42 * std::cos(a), 42 * std::sin(a), 46 + 8 * std::sin(2 * a)});
    }
    return keys;
}

void makeShowroom(Output& out, Output& scenes) {
    Builder b;
    b.begin("showroom", 50, 2, 1200, 400);

    const int floorMat =
        b.material("floor", "techpadlo.tga", {0.35f, 0.36f, 0.38f}, {0.8f, 0.8f, 0.82f});
    b.materials[floorMat].utile = b.materials[floorMat].vtile = 14;
    const int steel = b.material("steel", "", {0.18f, 0.19f, 0.21f}, {0.42f, 0.44f, 0.48f});
    const int chrome =
        b.mirror("chrome", {0.2f, 0.2f, 0.22f}, {0.55f, 0.56f, 0.6f}, {0.32f, 0.33f, 0.36f}, 90);
    const int glass = b.material("glass", "", {0.25f, 0.45f, 0.6f}, {0.45f, 0.7f, 0.95f});
    b.materials[glass].transparency = 0.6f;
    b.materials[glass].constantalpha = 0.38f;
    b.materials[glass].blend = 2;
    b.materials[glass].depthtest = 1;
    b.materials[glass].envmap = 1;
    SetSceneString(&b.materials[glass].envmaptexture, "envmap.tga");
    b.materials[glass].envblend = 1;
    b.materials[glass].envalpha = 0.35f;
    const int banner = b.material("emblem", "vlglogo.tga", {1, 1, 1}, {1, 1, 1});
    b.materials[banner].alphatest = 0.5f;
    b.materials[banner].bpp = 32;
    b.materials[banner].receivelight = 0;
    b.materials[banner].texturewrap = 1;
    const int lamp = b.material("lamp", "", {0.95f, 0.42f, 0.1f}, {0.95f, 0.42f, 0.1f});
    b.materials[lamp].receivelight = 0;
    const int accent = b.material("accent", "", {0.3f, 0.12f, 0.03f}, {0.95f, 0.42f, 0.1f});

    // Floor, turntable, robot, glass, banner.
    _3DV_OBJECT& floor = b.object(
        "floor", panel({-480, -480, 0}, {960, 0, 0}, {0, 960, 0}, {0, 0, 1}, 24, 24), floorMat);
    fog(floor, 140, 520);
    b.object("turntable", loadMesh(out, "0000_Turn_Objec", 4.5f, {0, 0, 0}), steel);
    b.object("robot", loadMesh(out, "0000_ROBOT", 1.0f, {0, 0, 6.3f}), chrome);
    _3DV_OBJECT& sphere =
        b.object("glass", loadMesh(out, "0001_Sphere002", 13.0f, {34, -16, 0}), glass);
    sphere.passno = 1;
    b.object("emblem", panel({-64, -64, 0.5f}, {128, 0, 0}, {0, 128, 0}, {0, 0, 1}, 1, 1), banner);

    // Photo cards standing in a ring, each bobbing on its own phase.
    for (int k = 0; k < 8; k++) {
        const float a = 2 * kPi * (k + 0.5f) / 8, r = 235;
        const _3DV_VECTOR c = {r * std::cos(a), r * std::sin(a), 6};
        const _3DV_VECTOR side = {-std::sin(a) * 42, std::cos(a) * 42, 0};
        const int m =
            b.material("photo" + std::to_string(k + 1), "f" + std::to_string(k + 1) + ".tga",
                       {0.55f, 0.55f, 0.55f}, {0.9f, 0.9f, 0.9f});
        _3DV_OBJECT& o =
            b.object("card" + std::to_string(k + 1),
                     // u runs to the right of someone in the middle looking out.
                     panel({c.x + side.x, c.y + side.y, c.z}, {-2 * side.x, -2 * side.y, 0},
                           {0, 0, 62}, {-std::cos(a), -std::sin(a), 0}, 1, 1),
                     m);
        o.backfacecull = 0;
        fog(o, 140, 520);
        std::vector<_3DV_KEYVECTOR> bob;
        for (int f = 0; f <= 300; f += 50)
            bob.push_back({f, 0, 0, 6 * std::sin(2 * kPi * f / 150 + k)});
        b.moves(o, bob);
    }

    // The machine floats over the back of the stage; the lamp circles.
    _3DV_OBJECT& machine =
        b.object("machine", loadMesh(out, "0000_Machone", 5.0f, {-40, 30, 70}), accent);
    b.moves(machine, {{0, 0, 0, 0}, {75, 0, 0, 8}, {150, 0, 0, 0}, {225, 0, 0, 8}, {300, 0, 0, 0}});
    _3DV_OBJECT& bulb = b.object("lamp", loadMesh(out, "0000_Lightspher", 2.5f, {0, 0, 0}), lamp);
    b.moves(bulb, lampCircle());

    // Camera: once around in 300 frames, rising and falling.
    std::vector<_3DV_KEYVECTOR> eye, target;
    for (int k = 0; k <= 8; k++) {
        const float a = -0.6f + 2 * kPi * k / 8;
        eye.push_back(
            {k * 300 / 8, 165 * std::cos(a), 165 * std::sin(a) - 10, 62 + 22 * std::sin(1.0f * k)});
        target.push_back({k * 300 / 8, 0, 0, 30 + 4 * std::cos(1.0f * k)});
    }
    b.camera(eye, target);

    // Lights: the warm key rides with the lamp, a cool fill, a dim rim.
    b.lights(
        {{"key", {}, lampCircle(), {0.05f, 0.04f, 0.03f}, {1.0f, 0.72f, 0.48f}, {1, 0.8f, 0.6f}},
         {"fill",
          {-120, -160, 200},
          {},
          {0.18f, 0.19f, 0.21f},
          {0.5f, 0.56f, 0.66f},
          {0.4f, 0.45f, 0.5f}},
         {"rim", {60, 220, 90}, {}, {}, {0.3f, 0.3f, 0.34f}, {}}});

    const _3DV_SCENE& done = b.finish();
    if (!out.ok() || !scenes.ok()) return;
    if (SaveScene(&done, scenes.path("showroom.3dv").c_str()) != 0) {
        scenes.fail("varlings-data: cannot write " + scenes.path("showroom.3dv"));
        return;
    }
    scenes.added("showroom.3dv");
    scenes.write("showroom.cfg",
                 "# showroom restyled: an orange robot, no glass, a cold fill, a wider lens\n"
                 "camerafov=1.0500\n"
                 "material(chrome).diffuse=0.9500,0.4200,0.1000\n"
                 "material(chrome).ambient=0.3500,0.1400,0.0400\n"
                 "material(chrome).envmap=0\n"
                 "object(glass).visible=0\n"
                 "light(fill).diffuse=0.2000,0.4500,1.0000\n"
                 "light(key).diffuse=1.0000,0.9500,0.8500\n");
}

} // namespace

void makeScenes3D(Output& out, Output& scenes) {
    if (!out.ok()) return;
    makeShowroom(out, scenes);
    makeEffectProject(out, scenes);
    // The textures the scenes name and the show's layer files the project
    // plays, copied beside them.
    for (const char* name :
         {"techpadlo.tga",   "envmap.tga",   "vlglogo.tga",    "f1.tga",   "f2.tga",
          "f3.tga",          "f4.tga",       "f5.tga",         "f6.tga",   "f7.tga",
          "f8.tga",          "robbanas.tga", "hud.tga",        "porg.tga", "restart.tga",
          "ready.tga",       "robb.ife",     "whiteflash.ife", "test.ife", "porg.ife",
          "blackfadeout.ife"}) {
        std::vector<uint8_t> bytes;
        if (SYS_FileReadWholeDisk(out.path(name).c_str(), &bytes) != 0) {
            scenes.fail("varlings-data: cannot read back " + out.path(name));
            return;
        }
        scenes.write(name, bytes.data(), bytes.size());
    }
}

} // namespace content
