// Demo core figures: PathPoint per call, one Polygonise of a full metaball
// field (GL aimed at do-nothing functions, so only our CPU work counts), and
// building every random table in loading order.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/scenes/marching.h"
#include "app/paths.h"
#include "app/random.h"
#include "app/tables.h"
#include "gl/gl.h"
#include "tests/common/demo_tables.h"

static void BM_PathPoint(benchmark::State& state) {
    Path p{};
    p.n = 3;
    p.points[0] = {0, 0, 0};
    p.points[1] = {40, 90, 0};
    p.points[2] = {-500, 20, 0};
    PathTangents(&p);
    float s = 0.0f;
    for (auto _ : state) {
        Vec3 v = PathPoint(&p, s);
        benchmark::DoNotOptimize(v);
        s += 0.000123f;
        if (s > 2.5f) s = -0.5f;
    }
}
BENCHMARK(BM_PathPoint);

// The metaball scene's field at its busiest: 16 balls of full size.
static void FillField(std::vector<float>& field, float t) {
    // Resetting the random state before building the ball table gives the same balls on each call.
    DemoRandomReset();
    DemoTables& tables = *new DemoTables();
    BuildMetaballTable(tables);
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
            for (int z = 0; z < 32; ++z) {
                float v = 0;
                for (const Metaball& b : tables.balls) {
                    float c[3];
                    for (int k = 0; k < 3; ++k) {
                        float a = t / (float)b.period[k];
                        // For a ball of size 4 with sign 1, the centre swings 16 ± 8, from 8 to
                        // 24, inside the 0 to 31 grid.
                        c[k] =
                            (b.choice[k] ? std::cos(a) : std::sin(a)) * (12 - b.size) * b.sign[k] +
                            16;
                    }
                    float d = std::sqrt((x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) +
                                        (z - c[2]) * (z - c[2]));
                    v += std::max(0.0f, b.size - d);
                }
                // x runs fastest and z slowest: (1, 2, 3) lands at 1 + 64 + 3072 = 3137.
                field[x + 32 * y + 1024 * z] = v;
            }
    delete &tables;
}

static void BM_PolygoniseFullField(benchmark::State& state) {
    GL_StubAll();
    std::vector<float> field(32 * 32 * 32);
    FillField(field, 12345.0f);
    CornerTable corners = BuildCornerTable(32);
    for (auto _ : state) {
        Polygonise(field.data(), corners);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PolygoniseFullField)->Unit(benchmark::kMicrosecond);

static void BM_RandomTables(benchmark::State& state) {
    std::vector<uint8_t> bootmask(1024 * 512, 1), boot(18 + 3072 * 512, 128),
        tessival(1024 * 256, 255);
    // Offsets reach 239994, inside the 262144-byte buffer.
    for (int i = 0; i < 40000; ++i)
        tessival[i * 6] = 0;
    for (auto _ : state) {
        // The reset inside the loop gives each iteration the same random sequence.
        DemoRandomReset();
        DemoTables& t = *new DemoTables();
        testcommon::BuildDemoTables(t, bootmask.data(), boot.data(), tessival.data());
        benchmark::DoNotOptimize(t.dots.data());
        delete &t;
    }
}
BENCHMARK(BM_RandomTables)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
