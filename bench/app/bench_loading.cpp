// Loading the show's real data (build/bin/data.dat) without the loading
// screen's draws and sleeps: the time of one full load and the process's
// peak memory after it. Needs an X display (a virtual one will do) and the
// data built by varlings-data.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "app/demo.h"
#include "app/loading.h"
#include "app/registry.h"
#include "app/tables.h"
#include "app/scenes/scenes.h"
#include "base/sys.h"
#include "gl/gl.h"
#include "texcache/texcache.h"
#include "tl/tl.h"
#include "wm/wm.h"

static void BM_LoadRealData(benchmark::State& state) {
    static WmWindow* window = nullptr;
    if (!window) {
        char* argv0 = (char*)"bench_loading";
        PasBaseInit(1, &argv0);
        if (wmInit() != 0) {
            state.SkipWithError("no X display");
            return;
        }
        window = wmNewWindow(0, 0, 1280, 720);
        wmShowWindow(window);
        GL_LoadAll();
        GL_CheckExtensions();
        txInit(nullptr);
        txOptions(TX_OPT_ORDER, 1);
        std::string pack = std::string(VARLINGS_BINARY_DIR) + "/bin/data.dat";
        if (SYS_FilePackOpen(pack.c_str()) != 0) {
            state.SkipWithError("no data.dat (build varlings-data first)");
            return;
        }
        g_demo.width = 1280;
        g_demo.height = 720;
        LoadingSetQuiet(true);
    }
    for (auto _ : state) {
        InitTextures();
        LoadAssets();
        PrepareScenes();
        glFinish();
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = (double)usage.ru_maxrss / 1024.0;
    state.counters["steps"] = LoadingSteps();
}
// One load per run: the tables and the file buffers are kept for the process.
BENCHMARK(BM_LoadRealData)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
