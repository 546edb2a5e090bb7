// The scene benchmark: every row of the table (bench_scenes.h) drawn at
// 1280 x 720 on the display from the show's real data (build/bin/data.dat),
// the whole scene against its bare probe in the same run.
//
//     build/bin/bench_scenes [--rounds=N] [--each] [NAME ...]
//     build/bin/bench_scenes --show=STEP [--profile]
//
// --each also prints every time of a row on its own line, so a slow moment
// of a scene stands out from the scene's average. --show draws the whole
// show once, a frame every STEP ms of demo time, and gives per scene its
// mean frame and what its stretch of the show costs at 30 frames per
// second: where a capture of the show spends its drawing time. --profile
// adds the draws of the show by the place in the program that made them,
// each finished on its own (gl_profile.cpp), the costliest first.
//
// Each frame ends with glFinish, so a figure is the time until the picture
// is complete, not the time to queue the calls. Rounds repeat every time of
// every row; the first round also makes what the scenes make once (arrays,
// buffers), so it is not counted when there is more than one.
#include "bench/app/bench_scenes.h"
#include "bench/app/gl_profile.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/demo.h"
#include "app/loading.h"
#include "app/registry.h"
#include "app/scenes/scenes.h"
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
    PrepareScenes();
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

// CPU time of every thread of the process, ms.
double CpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall and CPU milliseconds of a set of frames.
struct Cost {
    double wall = 0, cpu = 0;
};

// Times f(T) up to its finished picture into cost.
void Timed(void (*f)(int), int T, Cost* cost) {
    glFinish();
    const double w = Now(), c = CpuNow();
    f(T);
    glFinish();
    cost->wall += Now() - w;
    cost->cpu += CpuNow() - c;
}

void DrawSceneAt(int T) {
    const DemoTime now = DemoTimeAt(T);
    DrawScenes(now.T, now.pattern, now.row);
}

double Ratio(double a, double b) {
    return b > 0 ? a / b : 0.0;
}

void PrintLine(const char* label, int frames, const Cost& scene, const Cost& probe) {
    std::printf("%-14s %6d %9.2f %9.2f %6.2f %9.2f %9.2f %6.2f\n", label, frames,
                scene.wall / frames, probe.wall / frames, Ratio(scene.wall, probe.wall),
                scene.cpu / frames, probe.cpu / frames, Ratio(scene.cpu, probe.cpu));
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

namespace {
// The row of the pattern of T; rows with a frame function of their own
// only when `own` is set.
const SceneBenchRow* RowOfPattern(int T, bool own) {
    const int pattern = DemoTimeAt(T).pattern;
    for (const SceneBenchRow& row : Rows()) {
        if ((row.scene && !own) || row.times.empty()) continue;
        const int first = DemoTimeAt(row.times.front()).pattern;
        const int last = DemoTimeAt(row.times.back()).pattern;
        if (pattern >= first && pattern <= last) return &row;
    }
    return nullptr;
}

// The whole show drawn every `step` ms, summed per row.
void Show(int step, bool profile) {
    struct Sum {
        Cost cost;
        int frames = 0;
    };
    std::vector<Sum> sums(Rows().size());
    Cost total;
    int frames = 0;
    for (int T = DEMO_START; T < DEMO_END; T += step) {
        const SceneBenchRow* row = RowOfPattern(T, true);
        if (!row) continue;
        Cost c;
        if (profile) GlProfileRow(row->name);
        BeginFrame();
        Timed(row->scene ? row->scene : DrawSceneAt, T, &c);
        Sum& sum = sums[(size_t)(row - Rows().data())];
        sum.cost.wall += c.wall, sum.cost.cpu += c.cpu, ++sum.frames;
        total.wall += c.wall, total.cpu += c.cpu, ++frames;
    }
    std::printf("%-14s %6s %9s %9s %10s %10s\n", "scene", "frames", "wall ms", "cpu ms",
                "wall s@30", "cpu s@30");
    auto line = [step](const char* name, const Sum& s) {
        // Each sampled frame stands for step ms of the show, 30 frames a second.
        const double at30 = step * 30 / 1000.0 / 1000.0;
        std::printf("%-14s %6d %9.2f %9.2f %10.1f %10.1f\n", name, s.frames, s.cost.wall / s.frames,
                    s.cost.cpu / s.frames, s.cost.wall * at30, s.cost.cpu * at30);
    };
    for (size_t k = 0; k < Rows().size(); ++k)
        if (sums[k].frames) line(Rows()[k].name, sums[k]);
    line("whole show", Sum{total, frames});
    if (profile) GlProfilePrint(step * 30 / 1000.0 / 1000.0, 1.0);
}
} // namespace

const SceneBenchRow* SceneBenchRowAt(int T) {
    return RowOfPattern(T, false);
}

int main(int argc, char** argv) {
    int rounds = 3, show = 0;
    bool each = false, profile = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--show=", 7) == 0)
            show = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strcmp(argv[i], "--each") == 0)
            each = true;
        else if (std::strcmp(argv[i], "--profile") == 0)
            profile = true;
    }
    if (!Start()) return 1;
    if (show) {
        if (profile) GlProfileInstall();
        Show(show, profile);
        return 0;
    }

    std::printf("%-14s %6s %9s %9s %6s %9s %9s %6s\n", "scene", "frames", "scene ms", "probe ms",
                "ratio", "scene cpu", "probe cpu", "ratio");
    for (const SceneBenchRow& row : Rows()) {
        if (!Wanted(row.name, argc, argv)) continue;
        Cost scene, probe;
        int frames = 0;
        std::vector<Cost> sceneAt(row.times.size()), probeAt(row.times.size());
        for (int r = 0; r < rounds; ++r) {
            const bool counted = r > 0 || rounds == 1;
            for (size_t k = 0; k < row.times.size(); ++k) {
                const int T = row.times[k];
                Cost s, p;
                BeginFrame();
                Timed(row.scene ? row.scene : DrawSceneAt, T, &s);
                if (row.prepare) row.prepare(T);
                BeginFrame();
                Timed(row.probe, T, &p);
                if (!counted) continue;
                scene.wall += s.wall, scene.cpu += s.cpu;
                probe.wall += p.wall, probe.cpu += p.cpu;
                sceneAt[k].wall += s.wall, sceneAt[k].cpu += s.cpu;
                probeAt[k].wall += p.wall, probeAt[k].cpu += p.cpu;
                ++frames;
            }
        }
        if (each) {
            const int perTime = frames / (int)row.times.size();
            for (size_t k = 0; k < row.times.size(); ++k)
                PrintLine(("  T=" + std::to_string(row.times[k])).c_str(), perTime, sceneAt[k],
                          probeAt[k]);
        }
        PrintLine(row.name, frames, scene, probe);
        std::fflush(stdout);
    }
    return 0;
}
