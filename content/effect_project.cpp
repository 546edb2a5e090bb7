// The sample effect project of the 3D scene engine: "reborn.zex", thirty
// seconds (900 frames at 30 frames per second) in four parts, played by
// v3d from the scenes directory.
//
//   frames   0-269  the forge: the robot turns on its table under a lamp
//                   that circles it and throws stencil shadows; lens flares
//                   crown four pylons and the lamp; sparks spray from three
//                   pylon tops at random and the glass core above the robot
//                   bursts into a particle plume; the caption RESTART.
//   frames 270-479  the showroom through a glow pass (frame copied into a
//                   buffer, the glow program over it) under the instrument
//                   overlay, with the forge replayed in a picture-in-picture
//                   inset that grows out of the lower left corner.
//   frames 480-689  the reboot: the forge re-assembles face by face inside a
//                   scrolling wire tunnel, with lightning from the pylons, a
//                   textured dial on the floor, a grid wall behind and stars
//                   around; the frame is blurred and glowed and laid back
//                   over itself; the spinning gauge in the corner.
//   frames 690-899  the finale: the camera cranes up over the forge, the
//                   sparks and the core burst again and leave trails (the
//                   previous frame added back at low strength), the caption
//                   READY, then a blur and a fade to black.
//
// Every operator type of the player appears at least once, and white flashes
// and a noise overlay mark the cuts. The procedural operators use fixed
// objects of scene 0: lightning leaves objects 1 to 4, object 99 is the core
// that turns into particles, objects 105, 111 and 114 spark; the forge is
// laid out so those indices are those things. The star field draws with the
// matrices of the scene drawn before it, so an empty scene with the forge's
// camera ("sky.3dv") is drawn first to give it the camera without covering
// anything.
//
// The project names its scenes and layer files as the design's tools wrote
// them (a path with "\"); the player keeps only the file names.
#include <algorithm>
#include <cmath>

#include "content/scene_builder.h"
#include "engine3d/effect.h"
#include "engine3d/effect_ops.h"
#include "engine3d/scene_file.h"

namespace content {

namespace {

// ---- The forge scene --------------------------------------------------------------

// Object indices; the player's procedural operators reach into the
// lightning sources, the core and the three spark emitters by number.
enum {
    kFloor = 0,
    kFirstPylon = EFFECT_LIGHTNING_FIRST, // the four pylons: lightning sources
    kRobot = EFFECT_LIGHTNING_LAST + 1,
    kTurntable,
    kMachine,
    kCore = EFFECT_BURST_OBJECT,
    kFirstFlare, // four pylon tops, then the lamp
    kLampFlare = kFirstFlare + 4,
    kSparksA = EFFECT_SPARKS_A,
    kSparksB = EFFECT_SPARKS_B,
    kSparksC = EFFECT_SPARKS_C,
    kObjectCount,
};

constexpr float kFloorZ = -12;        // the player's dial lies at z = -10
constexpr float kPylonDistance = 165; // from the centre along x and y
constexpr float kPylonHeight = 78;    // above the floor
constexpr float kPillarRadius = 330;  // the ring of pillars
constexpr int kSceneFrames = 760;     // frames of the forge's own tracks

// A box of flat-shaded faces (four vertices per side, so each side keeps
// its own normal) with texture coordinates 0..1 on every side.
MeshData box(_3DV_VECTOR c, _3DV_VECTOR h) {
    MeshData m;
    const _3DV_VECTOR axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float half[3] = {h.x, h.y, h.z};
    for (int a = 0; a < 3; a++)
        for (int sign = -1; sign <= 1; sign += 2) {
            const _3DV_VECTOR n = {axes[a].x * sign, axes[a].y * sign, axes[a].z * sign};
            const _3DV_VECTOR& u = axes[(a + 1) % 3];
            const _3DV_VECTOR& v = axes[(a + 2) % 3];
            const float hu = half[(a + 1) % 3], hv = half[(a + 2) % 3];
            const _3DV_VECTOR centre = {c.x + n.x * half[a], c.y + n.y * half[a],
                                        c.z + n.z * half[a]};
            const int first = (int)m.v.size();
            for (int k = 0; k < 4; k++) {
                const float su = (k == 1 || k == 2) ? 1.0f : -1.0f, sv = k >= 2 ? 1.0f : -1.0f;
                m.v.push_back({centre.x + u.x * hu * su + v.x * hv * sv,
                               centre.y + u.y * hu * su + v.y * hv * sv,
                               centre.z + u.z * hu * su + v.z * hv * sv});
                m.n.push_back(n);
                m.uv.push_back({(su + 1) / 2, (sv + 1) / 2});
            }
            // Counter-clockwise seen from outside.
            if (sign > 0) {
                m.f.push_back({first, first + 1, first + 2});
                m.f.push_back({first + 2, first + 3, first});
            } else {
                m.f.push_back({first, first + 2, first + 1});
                m.f.push_back({first + 2, first, first + 3});
            }
        }
    return m;
}

_3DV_VECTOR pylonTop(int k) {
    const float sx = (k == 0 || k == 3) ? 1.0f : -1.0f, sy = k < 2 ? 1.0f : -1.0f;
    return {sx * kPylonDistance, sy * kPylonDistance, kFloorZ + kPylonHeight + 6};
}

// The lamp that lights the forge and throws its shadows: one turn around the
// robot every 240 frames, a key every 20.
std::vector<_3DV_KEYVECTOR> lampOrbit() {
    std::vector<_3DV_KEYVECTOR> keys;
    for (int f = 0; f <= kSceneFrames; f += 20) {
        const float a = 2 * kPi * f / 240 + 0.8f;
        keys.push_back({f, 105 * std::cos(a), 105 * std::sin(a), 92 + 10 * std::sin(3 * a)});
    }
    return keys;
}

// The forge's camera in three shots: an orbit (frames 0-300), a view into
// the tunnel (300-520) and a crane up and over (520-760).
void forgeCamera(std::vector<_3DV_KEYVECTOR>* eye, std::vector<_3DV_KEYVECTOR>* target) {
    for (int f = 0; f <= 300; f += 30) {
        const float u = f / 300.0f, a = -1.9f + 1.9f * u;
        const float r = 250 - 50 * u, z = 115 - 50 * u;
        eye->push_back({f, r * std::cos(a), r * std::sin(a), z});
        target->push_back({f, 0, 0, 28 - 6 * u});
    }
    for (int f = 330; f <= 520; f += 38) {
        const float u = (f - 330) / 190.0f, a = 1.25f + 0.5f * u;
        eye->push_back({f, 235 * std::cos(a), 235 * std::sin(a), 58 + 30 * u});
        target->push_back({f, 0, 0, 34 + 6 * u});
    }
    for (int f = 550; f <= kSceneFrames; f += 30) {
        const float u = (f - 550) / (float)(kSceneFrames - 550), a = 2.6f + 1.4f * u;
        const float r = 210 - 60 * u;
        eye->push_back({f, r * std::cos(a), r * std::sin(a), 40 + 300 * u * u});
        target->push_back({f, 0, 0, 30 - 20 * u});
    }
}

void particles(_3DV_OBJECT& o, int count, float life, _3DV_VECTOR velocity, _3DV_VECTOR spread,
               _3DV_RGB colour, uint8_t attrib, float size) {
    _3DV_PARTICLEDATA& p = o.particle;
    // Enabled in the file so the loader reads the sprite; the project's
    // operators switch the emitters on and off from its first frame.
    p.particleenabled = 1;
    SetSceneString(&p.particletexture, "robbanas.tga");
    p.newparticle = count;
    p.power = 1;
    p.deltapower = 1 / life;
    p.deltavector = velocity;
    p.deltavectorspread = spread;
    p.color = colour;
    p.colorattrib = attrib;
    p.size = size;
}

// Writes forge.3dv and sky.3dv (the forge's camera alone).
void makeForge(Output& out, Output& scenes) {
    Builder b;
    _3DV_SCENE& s = b.scene;
    b.begin("forge", 52, 2, 6000, 2000); // the star field reaches 5000 away
    // What lies in a shadow is drawn with a quarter of its diffuse light.
    s.lightscale = 0.25f;
    s.volumelength = 1000;

    const int floorMat =
        b.material("floor", "techpadlo.tga", {0.1f, 0.105f, 0.115f}, {0.5f, 0.5f, 0.53f});
    b.materials[floorMat].utile = b.materials[floorMat].vtile = 16;
    const int steel = b.material("steel", "", {0.16f, 0.17f, 0.19f}, {0.45f, 0.47f, 0.52f});
    const int chrome =
        b.mirror("chrome", {0.2f, 0.2f, 0.22f}, {0.6f, 0.61f, 0.66f}, {0.3f, 0.31f, 0.34f}, 90);
    const int accent = b.material("accent", "", {0.35f, 0.13f, 0.03f}, {0.95f, 0.42f, 0.1f});
    const int glow = b.material("glow", "", {0.95f, 0.42f, 0.1f}, {0.95f, 0.42f, 0.1f});
    b.materials[glow].receivelight = 0;
    const int glass =
        b.mirror("core", {0.3f, 0.5f, 0.7f}, {0.55f, 0.8f, 1.0f}, {0.5f, 0.55f, 0.6f}, 110);
    const int flare = b.material("flare", "robbanas.tga", {1, 0.78f, 0.55f}, {1, 1, 1});
    b.materials[flare].flaresize = 18;
    const int lampFlare = b.material("lamp", "robbanas.tga", {1, 0.7f, 0.42f}, {1, 1, 1});
    b.materials[lampFlare].flaresize = 30;

    // 0: the floor, with the dial of the reboot just above it.
    _3DV_OBJECT& floor = b.object(
        "floor", panel({-600, -600, kFloorZ}, {1200, 0, 0}, {0, 1200, 0}, {0, 0, 1}, 24, 24),
        floorMat);
    fog(floor, 260, 700);
    // 1-4: the pylons, posts with a glowing cap.
    for (int k = 0; k < 4; k++) {
        const _3DV_VECTOR top = pylonTop(k);
        MeshData post = box({top.x, top.y, kFloorZ + kPylonHeight / 2}, {5, 5, kPylonHeight / 2});
        b.object("pylon" + std::to_string(k + 1), post, steel);
    }
    // 5-7: the robot on its table, the machine floating behind.
    MeshData robot = loadMesh(out, "0000_ROBOT", 1.15f, {0, 0, kFloorZ + 7.2f});
    _3DV_VECTOR robotLo, robotHi;
    meshBounds(robot, &robotLo, &robotHi);
    b.object("robot", robot, chrome).castshadow = 1;
    // The table sits on the floor under the lamp: its shadow would hardly
    // show and its volume would cost as much as the robot's.
    b.object("turntable", loadMesh(out, "0000_Turn_Objec", 5.2f, {0, 0, kFloorZ}), steel);
    _3DV_OBJECT& machine =
        b.object("machine", loadMesh(out, "0000_Machone", 3.6f, {-80, -70, 80}), accent);
    machine.castshadow = 1;
    std::vector<_3DV_KEYVECTOR> hover;
    for (int f = 0; f <= kSceneFrames; f += 40)
        hover.push_back({f, 0, 0, 10 * std::sin(2 * kPi * f / 160)});
    b.moves(b.objects.back(), hover);

    // 8-98, 106-110, 112-113: a ring of pillars that rise and sink in a
    // slow wave; every seventh is the accent colour.
    auto pillar = [&](int n) {
        const float a = 2 * kPi * n / 98, h = 40 + 26 * std::sin(5.0f * a) * std::sin(2.0f * a);
        const _3DV_VECTOR c = {kPillarRadius * std::cos(a), kPillarRadius * std::sin(a),
                               kFloorZ + h / 2};
        _3DV_OBJECT& o = b.object("pillar" + std::to_string(n), box(c, {7, 7, h / 2}),
                                  n % 7 == 0 ? accent : steel);
        fog(o, 260, 700);
        std::vector<_3DV_KEYVECTOR> wave;
        for (int f = 0; f <= kSceneFrames; f += 40)
            wave.push_back({f, 0, 0, -h * 0.45f * (1 + std::sin(2 * kPi * f / 320 - 3 * a))});
        b.moves(o, wave);
    };
    int pillars = 0;
    while ((int)b.objects.size() < kCore)
        pillar(pillars++);

    // 99: the glass core over the robot; the player swaps it for its plume.
    const float coreZ = robotHi.z + 20;
    _3DV_OBJECT& core =
        b.object("core", loadMesh(out, "0001_Sphere002", 14.0f, {0, 0, coreZ - 12}), glass);
    particles(core, 30, 40, {0, 0, 0.4f}, {2.4f, 2.4f, 1.2f}, {1, 0.55f, 0.2f}, 1 | 8, 11);

    // 100-104: flares on the pylon tops and the lamp.
    for (int k = 0; k < 4; k++) {
        const _3DV_VECTOR t = pylonTop(k);
        b.object("flare" + std::to_string(k + 1), box(t, {1, 1, 1}), flare);
    }
    _3DV_OBJECT& lamp = b.object("lampflare", box({0, 0, 0}, {1, 1, 1}), lampFlare);
    lamp.positionkeycount = (int32_t)lampOrbit().size();
    lamp.positionkeys = b.track(lampOrbit());

    // 105-114: three spark emitters on pylon caps among more pillars.
    for (int index = kSparksA; index < kObjectCount; index++) {
        if (index != kSparksA && index != kSparksB && index != kSparksC) {
            pillar(pillars++);
            continue;
        }
        const int k = index == kSparksA ? 0 : index == kSparksB ? 1 : 2;
        const _3DV_VECTOR t = pylonTop(k);
        _3DV_OBJECT& e =
            b.object("sparks" + std::to_string(k + 1), box({t.x, t.y, t.z - 3}, {4, 4, 3}), glow);
        particles(e, 45, 22, {-t.x * 0.004f, -t.y * 0.004f, 1.1f}, {4.5f, 4.5f, 3.0f},
                  {1, 0.82f, 0.55f}, 1 | 2, 3.2f);
    }

    // Camera and lights: the warm lamp circles, a cool fill, a dim rim.
    std::vector<_3DV_KEYVECTOR> eye, target;
    forgeCamera(&eye, &target);
    b.camera(eye, target);
    b.lights(
        {{"lamp", {}, lampOrbit(), {0.06f, 0.05f, 0.04f}, {1.0f, 0.74f, 0.5f}, {1, 0.85f, 0.65f}},
         {"fill",
          {-160, 140, 260},
          {},
          {0.14f, 0.15f, 0.17f},
          {0.32f, 0.38f, 0.48f},
          {0.3f, 0.35f, 0.4f}},
         {"rim", {200, 260, 60}, {}, {}, {0.22f, 0.22f, 0.26f}, {}}});

    for (_3DV_OBJECT& o : b.objects)
        o.scalelight = 1;
    const _3DV_SCENE& done = b.finish();
    if (!out.ok() || !scenes.ok()) return;
    if ((int)done.objectcount != kObjectCount) {
        scenes.fail("varlings-data: the forge has " + std::to_string(done.objectcount) +
                    " objects, not " + std::to_string(kObjectCount));
        return;
    }
    if (SaveScene(&done, scenes.path("forge.3dv").c_str()) != 0) {
        scenes.fail("varlings-data: cannot write " + scenes.path("forge.3dv"));
        return;
    }
    scenes.added("forge.3dv");

    // The sky: no objects, the forge's camera and lens.
    _3DV_SCENE sky{};
    SetSceneString(&sky.name, "sky");
    sky.versionmajor = 1;
    sky.versionminor = 2;
    sky.camerafov = s.camerafov;
    sky.cameranear = s.cameranear;
    sky.camerafar = s.camerafar;
    sky.lightscale = 1;
    sky.campositioncount = s.campositioncount;
    sky.campositions = s.campositions;
    sky.camtargetcount = s.camtargetcount;
    sky.camtargets = s.camtargets;
    for (int l = 0; l < SCENE_LIGHTS; l++)
        SetSceneString(&sky.lights[l].name, "off" + std::to_string(l));
    if (SaveScene(&sky, scenes.path("sky.3dv").c_str()) != 0) {
        scenes.fail("varlings-data: cannot write " + scenes.path("sky.3dv"));
        return;
    }
    scenes.added("sky.3dv");
}

// ---- Captions ------------------------------------------------------------------------

// A title card for a dark picture: a pale band slides in from the left
// (layer time 0 to 150), the accent bar and the word follow, everything
// holds and leaves to the right from 850 to 1000.
std::string captionFile(const std::string& word) {
    struct Layer {
        const char* texture;
        const char* note;
        float y, w, h;
        int colour, alpha;
        float delay;
    };
    const Layer layers[] = {
        {"white.tga", "band", 92, 640, 120, 0xF4F4F2, 225, 0},
        {"white.tga", "accent bar", 92, 10, 84, 0xF26A1B, 255, 40},
        {nullptr, "title", 92, 512, 128, 0xFFFFFF, 255, 70},
    };
    const float xs[3] = {320, 66, 338};
    std::string text = "# caption " + word + " over a dark picture, 0 to 1000\n3\n0\n";
    for (int i = 0; i < 3; i++) {
        const Layer& l = layers[i];
        const std::string tex = l.texture ? l.texture : word + ".tga";
        text += tex + "\n" + l.note + "\n-\n5\n2\n";
        const int r = (l.colour >> 16) & 255, g = (l.colour >> 8) & 255, bl = l.colour & 255;
        const struct {
            float t, dx;
            int alpha;
        } keys[] = {{0, -700, 0},
                    {l.delay, -700, 0},
                    {150 + l.delay, 0, l.alpha},
                    {850, 0, l.alpha},
                    {1000, 700, 0}};
        for (const auto& k : keys) {
            char line[160];
            std::snprintf(line, sizeof line, "%d %g %g %d 0 %g %g %d %d %d %d\n", (int)k.t,
                          xs[i] + k.dx, l.y, k.t < 200 ? 1 : 2, l.w, l.h, r, g, bl, k.alpha);
            text += line;
        }
    }
    return text;
}

// ---- The project ---------------------------------------------------------------------

// A parameter by its name in the operator table.
struct Param {
    const char* name;
    int value;
};

struct Op {
    EffectOpType type;
    int32_t target;
    std::vector<Param> params; // the others keep their defaults
    std::vector<ZEX_Key> keys;
    const char* name;
};

// The value runs linearly from a at frame `start` to b at frame `end`.
ZEX_Key ramp(int start, int end, int a, int b) {
    return {start, end, 0, a, (a + b) / 2, b};
}
ZEX_Key hold(int start, int end, int v) {
    return {start, end, 0, v, v, v};
}
// From a up to b at the middle and back to c, with an easing.
ZEX_Key arc(int start, int end, int a, int b, int c, uint8_t easing = 0) {
    return {start, end, easing, a, b, c};
}
// A scene's own time running with the project from `first` on.
ZEX_Key clock(int start, int end, int first) {
    return ramp(start, end, first, first + (end - start));
}

// Parts of the project, in frames.
constexpr int kShowroomAt = 270, kRebootAt = 480, kFinaleAt = 690, kEnd = 899;

enum Scene { kForge = 0, kShowroom = 1, kSky = 2 };
enum Interface {
    kGauge = 0,
    kFlash = 1,
    kHud = 2,
    kBlast = 3,
    kFade = 4,
    kRestart = 5,
    kReady = 6
};

// Scene operator parameters; the player draws flares by its own setting, for
// every scene draw.
std::vector<Param> sceneDraw(bool particles, bool shadows) {
    return {{"particles", particles}, {"shadows", shadows}};
}

std::vector<Op> operators() {
    const int A = 0, B = kShowroomAt, C = kRebootAt, D = kFinaleAt;
    std::vector<Op> ops;
    // Settings first: background, lenses, turning, the core and the sparks.
    ops.push_back({EFFECT_OP_CLEAR,
                   0,
                   {{"red", 14}, {"green", 16}, {"blue", 21}, {"stencil", 1}},
                   {hold(A, kEnd, 1000)},
                   "background"});
    ops.push_back({EFFECT_OP_FIELD_OF_VIEW,
                   kForge,
                   {},
                   {arc(A, B - 1, 60, 50, 44, 1), hold(C, D - 1, 52), arc(D, kEnd, 44, 52, 64, 2)},
                   "forge lens"});
    ops.push_back(
        {EFFECT_OP_FIELD_OF_VIEW, kShowroom, {}, {arc(B, C - 1, 56, 42, 50, 1)}, "showroom lens"});
    for (int object : {kRobot, kTurntable})
        ops.push_back({EFFECT_OP_OBJECT_ROTATION,
                       kForge,
                       {{"object", object}, {"axis", EFFECT_AXIS_Z}},
                       {ramp(A, kEnd, 0, 2 * kEnd)},
                       object == kRobot ? "robot turns" : "table turns"});
    ops.push_back({EFFECT_OP_OBJECT_ROTATION,
                   kForge,
                   {{"object", kMachine}, {"axis", EFFECT_AXIS_X}},
                   {ramp(A, kEnd, 0, 540)},
                   "machine rolls"});
    ops.push_back({EFFECT_OP_PARTICLE_BURST,
                   0,
                   {},
                   {hold(A, 179, 0), hold(180, 262, 1000), hold(263, 779, 0), hold(780, 850, 1000),
                    hold(851, kEnd, 0)},
                   "core bursts"});
    ops.push_back({EFFECT_OP_RANDOM_SPARKS,
                   0,
                   {},
                   {hold(A, 59, 0), hold(60, 250, 1000), hold(251, D + 9, 0),
                    hold(D + 10, 880, 1000), hold(881, kEnd, 0)},
                   "sparks"});

    // The forge in the first part and the finale: shadows and particles.
    ops.push_back({EFFECT_OP_SCENE_RENDER,
                   kForge,
                   sceneDraw(true, true),
                   {clock(A, B - 1, 0), clock(D, kEnd, 550)},
                   "forge"});
    // The reboot: the empty sky with the forge's camera, stars, then the
    // forge over them.
    ops.push_back(
        {EFFECT_OP_SCENE_RENDER, kSky, sceneDraw(false, false), {clock(C, D - 1, 310)}, "sky"});
    ops.push_back({EFFECT_OP_STAR_FIELD, 0, {}, {hold(C, D - 1, 1000)}, "stars"});
    ops.push_back({EFFECT_OP_LAYER_RENDER, kFade, {}, {hold(C, D - 1, 600)}, "stars dimmed"});
    ops.push_back({EFFECT_OP_SCENE_RENDER,
                   kForge,
                   sceneDraw(true, true),
                   {clock(C, D - 1, 310)},
                   "forge rebooting"});
    ops.push_back({EFFECT_OP_TEXTURED_RING, 0, {}, {ramp(C, D - 1, 0, 1400)}, "dial"});
    ops.push_back({EFFECT_OP_FLOOR_GRID, 0, {}, {arc(C, D - 1, 0, 420, 260, 2)}, "grid wall"});
    std::vector<ZEX_Key> tunnel = {ramp(C, C + 59, 0, 1000)};
    for (int f = C + 60; f + 14 < D; f += 15)
        tunnel.push_back(ramp(f, f + 14, 1000, 2000));
    ops.push_back({EFFECT_OP_LINE_TUNNEL, 0, {}, tunnel, "tunnel"});
    ops.push_back(
        {EFFECT_OP_COPY_TO_BUFFER, 0, {{"buffer", 2}}, {hold(C, D - 1, 1000)}, "keep reboot"});
    ops.push_back(
        {EFFECT_OP_BLUR_GLOW_PASS, 0, {{"buffer", 2}}, {arc(C, D - 1, 500, 250, 400)}, "haze"});
    ops.push_back({EFFECT_OP_BUFFER_QUAD,
                   0,
                   {{"buffer", 2}, {"blend", EFFECT_BLEND_ADD}},
                   {hold(C, D - 1, 450)},
                   "sharp over haze"});

    // The showroom through the glow program, the overlay, the inset.
    ops.push_back({EFFECT_OP_SCENE_RENDER,
                   kShowroom,
                   sceneDraw(false, false),
                   {clock(B, C - 1, 30)},
                   "showroom"});
    ops.push_back(
        {EFFECT_OP_COPY_TO_BUFFER, 0, {{"buffer", 1}}, {hold(B, C - 1, 1000)}, "keep showroom"});
    ops.push_back({EFFECT_OP_GLOW_PASS,
                   0,
                   {{"buffer", 1}},
                   {arc(B, C - 1, 300, 900, 400, 1)},
                   "showroom glow"});
    ops.push_back({EFFECT_OP_LAYER_RENDER, kHud, {}, {ramp(B, C - 1, 0, 1000)}, "instruments"});
    ops.push_back({EFFECT_OP_VIEWPORT,
                   0,
                   {{"x", 24}, {"y", 24}},
                   {arc(360, C - 1, 0, 300, 300, 1)},
                   "inset"});
    ops.push_back({EFFECT_OP_LAYER_RENDER, kFade, {}, {hold(360, C - 1, 850)}, "inset backdrop"});
    ops.push_back({EFFECT_OP_CLEAR,
                   0,
                   {{"colour", 0}, {"depth", 1}, {"stencil", 1}},
                   {hold(360, C - 1, 1000)},
                   "inset depth"});
    ops.push_back({EFFECT_OP_SCENE_RENDER,
                   kForge,
                   sceneDraw(false, false),
                   {clock(360, C - 1, 60)},
                   "forge inset"});
    ops.push_back({EFFECT_OP_VIEWPORT, 0, {}, {hold(360, C - 1, 1000)}, "whole frame"});

    // The finale: trails of the previous frame, then the frame kept.
    ops.push_back({EFFECT_OP_BUFFER_QUAD,
                   0,
                   {{"green", 230}, {"blue", 200}, {"buffer", 3}, {"blend", EFFECT_BLEND_ADD}},
                   {arc(D, kEnd, 120, 300, 200)},
                   "trails"});
    ops.push_back(
        {EFFECT_OP_COPY_TO_BUFFER, 0, {{"buffer", 3}}, {hold(D, kEnd, 1000)}, "keep finale"});
    ops.push_back(
        {EFFECT_OP_BLUR_PASS, 0, {{"buffer", 3}}, {ramp(862, kEnd, 0, 1000)}, "blur out"});

    // Layers over everything: the blast, captions, gauge, flashes, noise.
    ops.push_back({EFFECT_OP_LAYER_RENDER,
                   kBlast,
                   {},
                   {ramp(178, 240, 0, 1000), ramp(778, 840, 0, 1000)},
                   "blast"});
    ops.push_back({EFFECT_OP_LAYER_RENDER, kRestart, {}, {ramp(24, 170, 0, 1000)}, "RESTART"});
    ops.push_back({EFFECT_OP_LAYER_RENDER, kReady, {}, {ramp(790, 885, 0, 1000)}, "READY"});
    std::vector<ZEX_Key> gauge;
    for (int f = C + 20; f + 29 < D; f += 30)
        gauge.push_back(ramp(f, f + 29, 0, 1000));
    ops.push_back({EFFECT_OP_LAYER_RENDER, kGauge, {}, gauge, "gauge"});
    ops.push_back({EFFECT_OP_LAYER_RENDER,
                   kFlash,
                   {},
                   {ramp(A, 18, 0, 500), ramp(B, B + 12, 150, 500), ramp(C, C + 12, 150, 500),
                    ramp(D, D + 12, 150, 500)},
                   "flashes"});
    ops.push_back(
        {EFFECT_OP_NOISE_OVERLAY,
         0,
         {},
         {arc(A, B - 4, 120, 60, 60), arc(B - 3, B + 3, 60, 400, 60), arc(B + 4, C - 4, 60, 40, 60),
          arc(C - 3, C + 3, 60, 400, 60), arc(C + 4, D - 4, 60, 90, 60),
          arc(D - 3, D + 3, 60, 400, 60), arc(D + 4, kEnd, 60, 40, 0)},
         "grain"});
    ops.push_back({EFFECT_OP_LAYER_RENDER, kFade, {}, {ramp(872, kEnd, 0, 1000)}, "fade out"});
    return ops;
}

void makeProject(Output& scenes) {
    const std::string sceneNames[] = {"C:\\vantor\\scenes\\forge.3dv",
                                      "C:\\vantor\\scenes\\showroom.3dv",
                                      "C:\\vantor\\scenes\\sky.3dv"};
    const std::string layerNames[] = {"data\\porg.ife",         "data\\whiteflash.ife",
                                      "data\\test.ife",         "data\\robb.ife",
                                      "data\\blackfadeout.ife", "data\\caption_restart.ife",
                                      "data\\caption_ready.ife"};
    const std::vector<Op> ops = operators();
    std::vector<ZEX_Operator> records(ops.size());
    for (size_t i = 0; i < ops.size(); i++) {
        ZEX_Operator& r = records[i];
        r.type = ops[i].type;
        r.target = ops[i].target;
        const EffectOpKind& kind = *EffectFindKind(r.type);
        EffectDefaultParams(&r, kind);
        for (const Param& named : ops[i].params) {
            const EffectParam* param = EffectFindParam(kind, named.name);
            if (!param || named.value < param->min || named.value > param->max) {
                scenes.fail(std::string("varlings-data: operator ") + ops[i].name + ": " +
                            kind.name + " has no " + named.name + " = " +
                            std::to_string(named.value));
                return;
            }
            EffectSetParam(&r, *param, named.value);
        }
        r.keys = const_cast<ZEX_Key*>(ops[i].keys.data());
        r.keycount = (int32_t)ops[i].keys.size();
        SetSceneString(&r.name, ops[i].name);
    }
    scenes.write("reborn.zex", EffectProjectBytes("reborn", sceneNames, 3, layerNames, 7,
                                                  records.data(), (int)records.size()));
}

} // namespace

void makeEffectProject(Output& out, Output& scenes) {
    makeForge(out, scenes);
    if (!scenes.ok()) return;
    scenes.write("caption_restart.ife", captionFile("restart"));
    scenes.write("caption_ready.ife", captionFile("ready"));
    makeProject(scenes);
}

} // namespace content
