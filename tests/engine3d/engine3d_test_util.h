// Shared pieces of the scene-engine tests: the base library with a log of
// the test's own, a chunk builder that writes scene files straight from the
// byte layout (so reader tests never lean on the writer), scenes built in
// memory, the error callback captured, and for the drawing tests one real
// window with a GL context on the test X server.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "base/sys.h"
#include "engine3d/render.h"
#include "engine3d/scene.h"
#include "engine3d/scene_file.h"
#include "gl/gl.h"
#include "tl/tl.h"
#include "tests/common/process_log.h"
#include "tests/common/scratch.h"
#include "wm/wm.h"

namespace e3dtest {

inline std::string LogPath() {
    static const std::string path =
        testcommon::ProcessLogPath("VARLINGS_ENGINE3D_TEST_LOG", "varlings-engine3d-test");
    return path;
}

// The last error handed to the callback.
struct Reported {
    int code = 0;
    std::string text;
};
inline Reported& LastReport() {
    static Reported r;
    return r;
}
inline void Capture(int code, const char* text) {
    LastReport() = {code, text ? text : ""};
}

// Base library once per process, log on (file only), errors captured.
inline void StartBase() {
    static bool started = false;
    if (started) return;
    started = true;
    testcommon::StartBaseLogged("engine3d-test", LogPath(), {});
    errSetCallback(Capture);
}

inline size_t LogMark() {
    return testcommon::ReadFile(LogPath()).size();
}
inline std::string LogSince(size_t mark) {
    return testcommon::ReadSince(LogPath(), mark);
}

// ---- Chunk bytes ----------------------------------------------------------------

inline std::string I32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = (char)((uint32_t)v >> (8 * i));
    return s;
}
inline std::string F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return I32((int32_t)u);
}
inline std::string Vec(float x, float y, float z) {
    return F32(x) + F32(y) + F32(z);
}
inline std::string Str256(const std::string& text) {
    std::string s(256, '\0');
    s[0] = (char)text.size();
    std::memcpy(&s[1], text.data(), text.size());
    return s;
}
inline std::string Face(int a, int b, int c) {
    return I32(a) + I32(b) + I32(c);
}
inline std::string Key(int frame, float x, float y, float z) {
    return I32(frame) + Vec(x, y, z);
}

// One chunk; size = count x element size unless given.
inline std::string Chunk(int type, int id, int count, int index, const std::string& payload,
                         int size = -1, int packed = 0) {
    static const int kSize[] = {1, 1, 2, 4, 4, 8, 12, 16, 256, 12, 16, 20, 64, 1};
    std::string h = "Z!";
    h += (char)type;
    h += (char)id;
    h += I32(count) + I32(size >= 0 ? size : count * (type < 14 ? kSize[type] : 1)) + I32(packed) +
         I32(index);
    return h + payload;
}

// Header of a file with no materials and no objects (version 1.2).
inline std::string EmptySceneChunks(int minor = 2) {
    return Chunk(1, 1, 1, 0, std::string(1, '\1')) +
           Chunk(1, 2, 1, 0, std::string(1, (char)minor)) + Chunk(8, 3, 1, 0, Str256("empty")) +
           Chunk(3, 5, 1, 0, I32(0)) + Chunk(3, 6, 1, 0, I32(0));
}

// A file with one material, one object of `faces` over `vertices`, and a
// two-key camera: the smallest scene that draws.
struct ObjectSpec {
    std::vector<float> vertices; // x, y, z per vertex
    std::vector<int> faces;      // a, b, c per face
};
inline std::string OneObjectFile(const ObjectSpec& o, int minor = 2, bool neighbours = true) {
    std::string f =
        Chunk(1, 1, 1, 0, std::string(1, '\1')) + Chunk(1, 2, 1, 0, std::string(1, (char)minor)) +
        Chunk(8, 3, 1, 0, Str256("one")) + Chunk(3, 5, 1, 0, I32(1)) + Chunk(3, 6, 1, 0, I32(1)) +
        Chunk(3, 10, 1, 0, I32(2)) + Chunk(3, 11, 1, 0, I32(2)) +
        Chunk(8, 12, 1, 0, Str256("mat")) + Chunk(8, 33, 1, 0, Str256("obj"));
    const int nv = (int)o.vertices.size() / 3, nf = (int)o.faces.size() / 3;
    std::string v, fc, nb;
    for (float x : o.vertices)
        v += F32(x);
    for (int i : o.faces)
        fc += I32(i);
    for (int i = 0; i < nf * 3; ++i)
        nb += I32(-1);
    f += Chunk(3, 34, 1, 0, I32(nv)) + Chunk(3, 35, 1, 0, I32(nf)) + Chunk(6, 51, nv, 0, v) +
         Chunk(9, 52, nf, 0, fc) + Chunk(9, 99, nf, 0, fc);
    if (neighbours) f += Chunk(9, 86, nf, 0, nb);
    f += Chunk(10, 70, 2, 0, Key(0, 0, -10, 0) + Key(60, 0, -10, 0)) +
         Chunk(10, 71, 2, 0, Key(0, 0, 0, 0) + Key(60, 0, 0, 0));
    return f;
}

inline ObjectSpec Quad() {
    return {{-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1}, {0, 1, 2, 2, 3, 0}};
}

// ---- Effect projects, written from the byte layout ------------------------------

// One operator: type, target, parameter bytes from byte 8 on, and keys.
struct Op {
    int32_t type, target;
    std::vector<uint8_t> params;
    std::vector<std::array<int32_t, 6>> keys; // start, end, easing, value0..2
    int32_t keycount = INT32_MIN;             // written count; INT32_MIN: keys.size()
};

inline constexpr int32_t kAsListed = INT32_MIN; // counts written as the lists hold

inline std::string ProjectFile(const std::vector<std::string>& scenes,
                               const std::vector<std::string>& interfaces,
                               const std::vector<Op>& ops, int32_t scenecount = kAsListed,
                               int32_t operatorcount = kAsListed) {
    std::string f = Str256("project") + I32(1) + I32(2) + I32(3) + I32(4);
    f += I32(scenecount != kAsListed ? scenecount : (int32_t)scenes.size());
    f += I32((int32_t)interfaces.size());
    f += I32(operatorcount != kAsListed ? operatorcount : (int32_t)ops.size());
    for (const auto& s : scenes)
        f += Str256(s);
    for (const auto& s : interfaces)
        f += Str256(s);
    for (const auto& op : ops) {
        std::string params(32, '\0');
        for (size_t i = 0; i < op.params.size(); ++i)
            params[i] = (char)op.params[i];
        f += I32(op.type) + I32(op.target) + params + I32(0x7f7f7f7f) +
             I32(op.keycount != INT32_MIN ? op.keycount : (int32_t)op.keys.size()) + Str256("op");
    }
    for (const auto& op : ops)
        for (const auto& k : op.keys)
            f += I32(k[0]) + I32(k[1]) + std::string(1, (char)k[2]) + std::string(3, '\x55') +
                 I32(k[3]) + I32(k[4]) + I32(k[5]);
    return f;
}

// ---- Scenes in memory -------------------------------------------------------------

template <typename T> T* Table(int count) {
    return count > 0 ? (T*)SYS_MemGet(sizeof(T) * count, "engine3d test") : nullptr;
}

// A scene with `materials` materials and `objects` objects, every table
// owned by the tracked allocator (FreeScene releases it).
inline void NewScene(_3DV_SCENE* s, int materials, int objects) {
    std::memset(s, 0, sizeof *s);
    s->versionmajor = 1;
    s->versionminor = 2;
    SetSceneString(&s->name, "test scene");
    s->materialcount = materials;
    s->objectcount = objects;
    s->materials = Table<_3DV_MATERIAL>(materials);
    s->objects = Table<_3DV_OBJECT>(objects);
    s->camerafov = 0.7854f;
    s->cameranear = 1;
    s->camerafar = 1000;
}

// Fills object i with a mesh; normals along -y, uvs from x and z.
inline void SetMesh(_3DV_OBJECT* o, const ObjectSpec& m) {
    o->vertexcount = (int)m.vertices.size() / 3;
    o->facecount = (int)m.faces.size() / 3;
    o->vertices = Table<_3DV_VECTOR>(o->vertexcount);
    o->normals = Table<_3DV_VECTOR>(o->vertexcount);
    o->uvs = Table<_3DV_TEXTCOORD>(o->vertexcount);
    o->faces = Table<_3DV_FACE>(o->facecount);
    o->origfaces = Table<_3DV_FACE>(o->facecount);
    for (int i = 0; i < o->vertexcount; ++i) {
        o->vertices[i] = {m.vertices[3 * i], m.vertices[3 * i + 1], m.vertices[3 * i + 2]};
        o->normals[i] = {0, -1, 0};
        o->uvs[i] = {m.vertices[3 * i] * 0.5f + 0.5f, m.vertices[3 * i + 2] * 0.5f + 0.5f};
    }
    for (int f = 0; f < o->facecount; ++f)
        o->faces[f] = o->origfaces[f] = {m.faces[3 * f], m.faces[3 * f + 1], m.faces[3 * f + 2]};
    o->hasnormals = o->hasuv = 1;
    o->visible = 1;
}

inline void SetKeys(_3DV_KEYVECTOR** keys, int32_t* count, std::vector<_3DV_KEYVECTOR> values) {
    SYS_MemFree(keys);
    *count = (int32_t)values.size();
    *keys = Table<_3DV_KEYVECTOR>(*count);
    for (size_t i = 0; i < values.size(); ++i)
        (*keys)[i] = values[i];
}

// Camera standing still at eye looking at target.
inline void SetCamera(_3DV_SCENE* s, _3DV_VECTOR eye, _3DV_VECTOR target) {
    SetKeys(&s->campositions, &s->campositioncount,
            {{0, eye.x, eye.y, eye.z}, {100, eye.x, eye.y, eye.z}});
    SetKeys(&s->camtargets, &s->camtargetcount,
            {{0, target.x, target.y, target.z}, {100, target.x, target.y, target.z}});
}

// Writes the scene, frees it, and loads it back from the file (so its GL
// buffers exist). The test fails when the load does.
inline void Reload(_3DV_SCENE* s, const std::string& path) {
    ASSERT_EQ(SaveScene(s, path.c_str()), 0);
    FreeScene(s);
    ASSERT_EQ(LoadScene(s, path.c_str()), 0) << LastReport().text;
}

// ---- GL --------------------------------------------------------------------------------

constexpr int kWidth = 160, kHeight = 120;

// One window and a current context for the process, with a stencil buffer
// unless asked for none (the first call decides).
inline void StartGL(int stencilBits = 8) {
    static bool started = false;
    StartBase();
    if (started) return;
    started = true;
    // Images reach GL in R,G,B order, as the demo and the tools set it.
    txInit(nullptr);
    txOptions(TX_OPT_ORDER, 1);
    ASSERT_EQ(wmInit(), 0) << "no display";
    wmOptions(nullptr, WMOPT_STENCIL_BITS, stencilBits);
    WmWindow* window = wmNewWindow(0, 0, kWidth, kHeight);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(wmShowWindow(window), 0);
    ASSERT_EQ(GL_LoadAll(), 0);
    glViewport(0, 0, kWidth, kHeight);
}

// A scratch folder, the window, fresh render state and one scene that is
// freed after each test: the frame for tests that draw a scene.
class SceneOnScreen : public testcommon::ScratchDirTest {
  protected:
    explicit SceneOnScreen(const char* name) : testcommon::ScratchDirTest(name) {}
    _3DV_SCENE scene{};
    void SetUp() override {
        testcommon::ScratchDirTest::SetUp();
        StartGL();
        ResetSceneRenderState();
    }
    void TearDown() override {
        FreeScene(&scene);
        testcommon::ScratchDirTest::TearDown();
    }
};

struct RGB {
    int r, g, b;
    bool operator==(const RGB&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const RGB& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The back buffer's pixel at (x, y), y counted from the bottom.
inline RGB Pixel(int x, int y) {
    glFinish();
    unsigned char p[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// The whole back buffer, rows from the bottom.
inline std::vector<RGB> WholeFrame() {
    glFinish();
    std::vector<unsigned char> p((size_t)kWidth * kHeight * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    std::vector<RGB> out;
    for (size_t i = 0; i < p.size(); i += 4)
        out.push_back({p[i], p[i + 1], p[i + 2]});
    return out;
}

} // namespace e3dtest
