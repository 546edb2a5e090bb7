// Scene engine figures on the sample scene "showroom.3dv":
//   - LoadScene: the whole load (read, checks, derived tables, GL buffers),
//     as time per load and bytes of scene file per second;
//   - RenderScene at 1280 x 720 with the scene's textures, against a probe
//     that draws the same buffers with the same camera, textures and one
//     indexed call per object but sets no other state, so the difference is
//     what the engine's passes and material states cost.
// Each frame ends with glFinish, so the time includes the driver's work
// (Mesa's software renderer on the test machines). A last figure draws with
// the GL binding stubbed: the engine's own CPU cost per frame.
#include <benchmark/benchmark.h>

#include <string>

#include "base/sys.h"
#include "engine3d/framecopy.h"
#include "engine3d/render.h"
#include "engine3d/scene_file.h"
#include "gl/gl.h"
#include "texcache/texcache.h"
#include "tl/tl.h"
#include "wm/wm.h"

namespace {

const std::string kDir = std::string(VARLINGS_BINARY_DIR) + "/bin/scenes";
const std::string kFile = kDir + "/showroom.3dv";
constexpr int kWidth = 1280, kHeight = 720;

bool StartGL() {
    static int started = -1;
    if (started >= 0) return started == 1;
    started = 0;
    SYS_CPU_t* cpu = nullptr;
    char name[] = "bench_engine3d";
    char* argv[] = {name, nullptr};
    SYS_BaseInit(nullptr, 1, argv, &cpu);
    txInit(nullptr);
    txOptions(TX_OPT_ORDER, 1);
    if (wmInit() != 0) return false;
    wmOptions(nullptr, WMOPT_STENCIL_BITS, 8);
    WmWindow* window = wmNewWindow(0, 0, kWidth, kHeight);
    if (!window || wmShowWindow(window) != 0 || GL_LoadAll() != 0) return false;
    InitTextures();
    glViewport(0, 0, kWidth, kHeight);
    started = 1;
    return true;
}

long FileSize(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    long n = std::ftell(f);
    std::fclose(f);
    return n;
}

void BM_LoadScene(benchmark::State& state) {
    if (!StartGL()) return state.SkipWithError("no display");
    const long bytes = FileSize(kFile);
    if (bytes <= 0) return state.SkipWithError("no sample scene; build the project first");
    for (auto _ : state) {
        _3DV_SCENE scene{};
        if (LoadScene(&scene, kFile.c_str()) != 0) return state.SkipWithError("load failed");
        glFinish();
        state.PauseTiming();
        FreeScene(&scene);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

struct Loaded {
    _3DV_SCENE scene{};
    bool ok = false;
    Loaded() {
        if (!StartGL() || LoadScene(&scene, kFile.c_str()) != 0) return;
        LoadSceneTextures(&scene, kDir.c_str());
        ok = true;
    }
};
Loaded& Showroom() {
    static Loaded* loaded = new Loaded();
    return *loaded;
}

void Clear() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void BM_RenderScene(benchmark::State& state) {
    Loaded& l = Showroom();
    if (!l.ok) return state.SkipWithError("no display or no sample scene");
    float t = 0;
    for (auto _ : state) {
        Clear();
        RenderScene(&l.scene, t);
        glFinish();
        t = t >= 300 ? 0 : t + 1;
    }
}
BENCHMARK(BM_RenderScene)->Unit(benchmark::kMillisecond);

// The same buffers, camera and textures, one indexed draw per object and no
// material state at all.
void BM_BareProbe(benchmark::State& state) {
    Loaded& l = Showroom();
    if (!l.ok) return state.SkipWithError("no display or no sample scene");
    _3DV_SCENE& s = l.scene;
    float t = 0;
    for (auto _ : state) {
        Clear();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(180.0 * s.camerafov / 3.14159265, (double)kWidth / kHeight, s.cameranear,
                       s.camerafar);
        EvaluateSceneCamera(&s, t);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(g_3dv.eye.x, g_3dv.eye.y, g_3dv.eye.z, g_3dv.lookat.x, g_3dv.lookat.y,
                  g_3dv.lookat.z, 0, 0, 1);
        glEnable(GL_DEPTH_TEST);
        glEnableClientState(GL_VERTEX_ARRAY);
        for (int i = 0; i < s.objectcount; ++i) {
            const _3DV_OBJECT& o = s.objects[i];
            const _3DV_MATERIAL& m = s.materials[o.material];
            if (m.textured) {
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, (GLuint)m.texture);
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                glBindBufferARB(GL_ARRAY_BUFFER_ARB, (GLuint)o.uvbuffer);
                glTexCoordPointer(2, GL_FLOAT, 8, nullptr);
            } else {
                glDisable(GL_TEXTURE_2D);
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
            glBindBufferARB(GL_ARRAY_BUFFER_ARB, (GLuint)o.vertexbuffer);
            glVertexPointer(3, GL_FLOAT, 12, nullptr);
            glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLuint)o.indexbuffer);
            glDrawElements(GL_TRIANGLES, o.facecount * 3, GL_UNSIGNED_INT, nullptr);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        glFinish();
        t = t >= 300 ? 0 : t + 1;
    }
}
BENCHMARK(BM_BareProbe)->Unit(benchmark::kMillisecond);

// The engine's own CPU work per frame: the same draw with every GL function
// aimed at a function that does nothing. Runs last, since the GL binding
// stays stubbed afterwards.
void BM_RenderSceneStubbedGL(benchmark::State& state) {
    Loaded& l = Showroom();
    if (!l.ok) return state.SkipWithError("no display or no sample scene");
    GL_StubAll();
    float t = 0;
    for (auto _ : state) {
        RenderScene(&l.scene, t);
        t = t >= 300 ? 0 : t + 1;
    }
}
BENCHMARK(BM_RenderSceneStubbedGL)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
