// Effect projects: the input is a project file loaded by the effect player
// the way v3d loads one (a file read from the scratch folder, which lives in
// memory under /dev/shm), then played at the start, middle and end of every
// key window it holds, with the GL binding aimed at do-nothing stand-ins
// (with a stencil buffer, so the shadow passes run as well).
//
// A project names its scenes and layer files; the scratch folder holds one
// of each for it to find, so a project that names them reaches the scene
// cache, the operators' target checks and every operator of the player, and
// a project that names anything else is refused as a missing file. The
// scene is built in memory at start-up and written with the engine's own
// writer: a textured quad that casts shadows, a lens-flare triangle, a light
// with a track, a particle emitter at object 99 and empty objects up to 114,
// the numbers the procedural operators look for. Its textures and the layer
// file's come from the picture hook. The scene cache is emptied after each
// input, so no input sees what an earlier one changed.
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "fuzz/fuzz_pictures.h"
#include "fuzz/fuzz_util.h"

#include "engine3d/effect.h"
#include "engine3d/framecopy.h"
#include "engine3d/scene.h"
#include "engine3d/scene_file.h"

namespace {

constexpr size_t kMaxInput = 256 << 10;
// Plays per input: three per key window (start, middle, end) up to this.
constexpr int kMaxPlays = 48;

template <typename T> T* Table(int count) {
    return (T*)SYS_MemGet(sizeof(T) * count, "fuzz effect scene");
}

void Track(_3DV_KEYVECTOR** keys, int32_t* count, _3DV_VECTOR a, _3DV_VECTOR b) {
    *count = 2;
    *keys = Table<_3DV_KEYVECTOR>(2);
    (*keys)[0] = {0, a.x, a.y, a.z};
    (*keys)[1] = {100, b.x, b.y, b.z};
}

// One object of `faces` over `vertices`, with normals, uvs and neighbours.
void Mesh(_3DV_OBJECT* o, const char* name, int material, const std::vector<_3DV_VECTOR>& vertices,
          const std::vector<_3DV_FACE>& faces) {
    SetSceneString(&o->name, name);
    o->material = material;
    o->vertexcount = (int32_t)vertices.size();
    o->facecount = (int32_t)faces.size();
    o->vertices = Table<_3DV_VECTOR>(o->vertexcount);
    o->normals = Table<_3DV_VECTOR>(o->vertexcount);
    o->uvs = Table<_3DV_TEXTCOORD>(o->vertexcount);
    o->faces = Table<_3DV_FACE>(o->facecount);
    o->origfaces = Table<_3DV_FACE>(o->facecount);
    o->neighbours = Table<_3DV_TRIPLE>(o->facecount);
    for (int i = 0; i < o->vertexcount; ++i) {
        o->vertices[i] = vertices[i];
        o->normals[i] = {0, -1, 0};
        o->uvs[i] = {vertices[i].x, vertices[i].z};
    }
    for (int f = 0; f < o->facecount; ++f) {
        o->faces[f] = o->origfaces[f] = faces[f];
        o->neighbours[f] = {{-1, -1, -1}};
    }
    o->hasnormals = o->hasuv = o->visible = o->castshadow = 1;
}

std::string SceneBytes() {
    _3DV_SCENE s{};
    s.versionmajor = 1;
    s.versionminor = 2;
    SetSceneString(&s.name, "fuzz");
    s.camerafov = 0.8f;
    s.cameranear = 1;
    s.camerafar = 1000;
    s.drawdistance = 500;
    s.lightscale = 1;
    Track(&s.campositions, &s.campositioncount, {0, -10, 2}, {5, -10, 2});
    Track(&s.camtargets, &s.camtargetcount, {0, 0, 0}, {0, 0, 1});

    s.materialcount = 2;
    s.materials = Table<_3DV_MATERIAL>(2);
    _3DV_MATERIAL& textured = s.materials[0];
    SetSceneString(&textured.name, "textured");
    SetSceneString(&textured.texturename, "pic.tga");
    SetSceneString(&textured.envmaptexture, "pic.tga");
    textured.textured = textured.envmap = textured.receivelight = 1;
    textured.magtype = 3;
    textured.utile = textured.vtile = 1;
    textured.constantalpha = 1;
    textured.diffuse = {1, 1, 1};
    _3DV_MATERIAL& flare = s.materials[1];
    SetSceneString(&flare.name, "flare");
    flare.flaresize = 10;
    flare.blend = 1;
    flare.constantalpha = 1;

    s.objectcount = 115;
    s.objects = Table<_3DV_OBJECT>(s.objectcount);
    Mesh(&s.objects[0], "quad", 0, {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}},
         {{0, 1, 2}, {2, 3, 0}});
    s.objects[0].neighbours[0] = {{-1, 1, -1}};
    s.objects[0].neighbours[1] = {{-1, 0, -1}};
    Track(&s.objects[0].positionkeys, &s.objects[0].positionkeycount, {0, 0, 0}, {1, 2, 3});
    Mesh(&s.objects[1], "flare", 1, {{0, 0, 0}, {0.1f, 0, 0}, {0, 0, 0.1f}}, {{0, 1, 2}});
    _3DV_OBJECT& emitter = s.objects[99];
    SetSceneString(&emitter.name, "emitter");
    emitter.visible = 1;
    emitter.pivot = {0, 0, 1};
    emitter.particle.particleenabled = 1;
    SetSceneString(&emitter.particle.particletexture, "pic.tga");
    emitter.particle.newparticle = 20;
    emitter.particle.power = 10;
    emitter.particle.deltapower = 1;
    emitter.particle.size = 0.5f;
    emitter.particle.deltavector = {0, 0, 0.1f};
    emitter.particle.deltavectorspread = {0.1f, 0.1f, 0.1f};
    emitter.particle.color = {1, 0.5f, 0};
    for (int id : {105, 111, 114}) {
        s.objects[id].visible = 1;
        s.objects[id].particle = emitter.particle;
    }

    _3DV_LIGHT& light = s.lights[0];
    SetSceneString(&light.name, "sun");
    light.enabled = 1;
    light.pos = {2, -5, 10};
    light.diffuse = {1, 1, 1};
    Track(&light.positionkeys, &light.positionkeycount, {2, -5, 10}, {-2, -5, 10});

    std::string bytes = SceneFileBytes(&s);
    FreeScene(&s);
    return bytes;
}

// Two layers: a picture turning and fading, and a plain rectangle.
const char kLayerFile[] = "2\n0\n"
                          "pic.tga\n\n\n2\n1\n"
                          "0 640 360 0 0 200 200 255 255 255 255\n"
                          "100 640 360 1 90 400 400 255 0 0 128\n"
                          "white.tga\n\n\n1\n3\n"
                          "50 100 100 2 0 50 50 0 255 0 255\n";

// The stand-in driver has a stencil buffer, so the shadow passes run, and a
// viewport of the player's size; other queries leave their answer as it was.
void GetIntegerv(GLenum what, GLint* out) {
    if (what == GL_STENCIL_BITS) *out = 8;
    if (what == GL_VIEWPORT) {
        const GLint viewport[4] = {0, 0, 64, 48};
        std::copy(viewport, viewport + 4, out);
    }
}

void Start() {
    fuzz::StartBase();
    fuzz::StartPictures();
    GL_Application.pglGetIntegerv = GetIntegerv;
    GL_Framework.pglGetIntegerv = GetIntegerv;
    const std::string data = fuzz::ScratchDir() + "/data";
    mkdir(data.c_str(), 0755);
    const std::string scene = SceneBytes();
    fuzz::WriteInput("data/one.3dv", (const uint8_t*)scene.data(), scene.size());
    fuzz::WriteInput("data/one.ife", (const uint8_t*)kLayerFile, sizeof kLayerFile - 1);
    CreateFrameCopies();
    SetEffectPaths(data.c_str(), "textures");
    InitEffectPlayer(64, 48);
}

// Times to play: the start, middle and end of each key window, in order of
// the operators and keys, at most kMaxPlays of them.
std::vector<float> PlayTimes(const ZEX_Project& p) {
    std::vector<float> times;
    for (int i = 0; i < p.operatorcount; ++i)
        for (int k = 0; k < p.operators[i].keycount; ++k) {
            const ZEX_Key& key = p.operators[i].keys[k];
            const float a = (float)key.start, b = (float)key.end;
            for (float t : {a, (a + b) / 2, b}) {
                if ((int)times.size() == kMaxPlays) return times;
                times.push_back(t);
            }
        }
    return times;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    fuzz::StartOnce([] { Start(); });
    const std::string path = fuzz::WriteInput("input.zex", data, size);
    ZEX_Project project{};
    if (LoadEffectProject(&project, path.c_str()) == 0) {
        for (float t : PlayTimes(project))
            PlayEffectProject(&project, t);
        FreeEffectProject(&project);
    }
    FreeEffectScenes();
    errClear();
    return 0;
}
