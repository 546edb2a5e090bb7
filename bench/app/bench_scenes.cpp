// The scene benchmark: every row of the table (bench_scenes.h) drawn at
// 1280 x 720 on the display from the show's real data (build/bin/data.dat),
// the whole scene against its bare probe in the same run.
//
//     build/bin/bench_scenes [--rounds=N] [--each] [NAME ...]
//
// --each also prints every time of a row on its own line, so a slow moment
// of a scene stands out from the scene's average.
//
// Each frame ends with glFinish, so a figure is the time until the picture
// is complete, not the time to queue the calls. Rounds repeat every time of
// every row; the first round also makes what the scenes make once (arrays,
// buffers), so it is not counted when there is more than one.
#include "bench/app/bench_scenes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/demo.h"
#include "app/loading.h"
#include "app/registry.h"
#include "app/scenes.h"
#include "texcache/texcache.h"
#include "app/timeline.h"
#include "base/file.h"
#include "base/sys.h"
#include "gl/gl.h"
#include "tl/tl.h"
#include "wm/wm.h"

namespace {
std::vector<SceneBenchRow>& Rows() {
    static std::vector<SceneBenchRow> rows;
    return rows;
}

bool Start() {
    char* argv0 = (char*)"bench_scenes";
    PasBaseInit(1, &argv0);
    if (wmInit() != 0) {
        std::fprintf(stderr, "bench_scenes: no X display\n");
        return false;
    }
    WmWindow* window = wmNewWindow(0, 0, 1280, 720);
    wmShowWindow(window);
    GL_LoadAll();
    GL_CheckExtensions();
    txInit(nullptr);
    txOptions(TX_OPT_ORDER, 1);
    const std::string pack = std::string(VARLINGS_BINARY_DIR) + "/bin/data.dat";
    if (SYS_FilePackOpen(pack.c_str()) != 0) {
        std::fprintf(stderr, "bench_scenes: no %s (build varlings-data first)\n", pack.c_str());
        return false;
    }
    g_demo.width = 1280;
    g_demo.height = 720;
    LoadingSetQuiet(true);
    InitTextures();
    LoadAssets();
    return true;
}

// The start of a frame as the main loop makes it.
void BeginFrame() {
    glViewport(0, 0, 1280, 720);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
}

double Now() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool Wanted(const char* name, int argc, char** argv) {
    bool any = false;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        any = true;
        if (std::strcmp(argv[i], name) == 0) return true;
    }
    return !any;
}
} // namespace

bool SceneBenchAdd(const SceneBenchRow& row) {
    Rows().push_back(row);
    return true;
}

int main(int argc, char** argv) {
    int rounds = 3;
    bool each = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strcmp(argv[i], "--each") == 0)
            each = true;
    }
    if (!Start()) return 1;

    std::printf("%-14s %7s %12s %12s %7s\n", "scene", "frames", "scene ms", "probe ms", "ratio");
    for (const SceneBenchRow& row : Rows()) {
        if (!Wanted(row.name, argc, argv)) continue;
        double scene = 0, probe = 0;
        int frames = 0;
        std::vector<double> sceneAt(row.times.size()), probeAt(row.times.size());
        for (int r = 0; r < rounds; ++r) {
            const bool counted = r > 0 || rounds == 1;
            for (size_t k = 0; k < row.times.size(); ++k) {
                const int T = row.times[k];
                const DemoTime now = DemoTimeAt(T);
                BeginFrame();
                glFinish();
                double t0 = Now();
                if (getenv("IFE_TRACE")) fprintf(stderr, "%s T=%d\n", row.name, T);
                DrawScenes(now.T, now.pattern, now.row);
                if (getenv("IFE_TRACE")) fprintf(stderr, "--probe\n");
                glFinish();
                double t1 = Now();
                if (row.prepare) row.prepare(T);
                BeginFrame();
                glFinish();
                double t2 = Now();
                row.probe(T);
                glFinish();
                double t3 = Now();
                if (counted) {
                    scene += t1 - t0;
                    probe += t3 - t2;
                    sceneAt[k] += t1 - t0;
                    probeAt[k] += t3 - t2;
                    ++frames;
                }
            }
        }
        if (each) {
            const int perTime = frames / (int)row.times.size();
            for (size_t k = 0; k < row.times.size(); ++k)
                std::printf("  T=%-9d %7d %12.2f %12.2f %7.2f\n", row.times[k], perTime,
                            sceneAt[k] / perTime, probeAt[k] / perTime,
                            probeAt[k] > 0 ? sceneAt[k] / probeAt[k] : 0.0);
        }
        std::printf("%-14s %7d %12.2f %12.2f %7.2f\n", row.name, frames, scene / frames,
                    probe / frames, probe > 0 ? scene / probe : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
