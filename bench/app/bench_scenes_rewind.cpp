// The rewind's row of the scene benchmark (pattern 25): the main loop draws
// the scene of the rewound time, copies the frame, lays the old film over
// the copy and closes with the flying dots of "tessival.raw". The probe is
// the rewound scene's own probe (its update half run untimed first), the
// same copy and film, and the dots drawn from arrays filled untimed: the
// rewind's primitives without its computing.
#include <vector>

#include "app/frame_copy.h"
#include "app/paths.h"
#include "app/scenes/scene_util.h"
#include "app/scenes/scenes.h"
#include "app/tables.h"
#include "app/timeline.h"
#include "bench/app/bench_scenes.h"

namespace {
// Step 6 of the main loop for a frame of pattern 25 at demo time T.
void RewindFrame(int T) {
    const DemoTime now = DemoTimeAt(RewindTime(T));
    DrawScenes(now.T, now.pattern, now.row);
    CopyFrameToTexture();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Draw(IFE_FILM, 0);
    DrawRewindDots(T);
}

// The dots of the frame, two points each (grey, then black one unit left).
std::vector<float> g_dotXY, g_dotRGB;

void RewindPrepare(int T) {
    const SceneBenchRow* row = SceneBenchRowAt(RewindTime(T));
    if (row && row->prepare) row->prepare(RewindTime(T));
    const DemoTables& t = Tables();
    const int count = std::min((int)t.dots.size(), (int)REWIND_DOTS);
    g_dotXY.assign(4 * (size_t)count, 0);
    g_dotRGB.assign(6 * (size_t)count, 0);
    const float base = (T - 187500) / 7500.0f * 3;
    for (int d = 0; d < count; ++d) {
        const Vec3 p = PathPoint(&t.dots[d], base - t.triples[d].x);
        float* v = &g_dotXY[4 * (size_t)d];
        v[0] = p.x + 1, v[1] = p.y, v[2] = p.x, v[3] = p.y;
        float* c = &g_dotRGB[6 * (size_t)d];
        c[0] = c[1] = c[2] = 0.5f;
    }
}

void RewindProbe(int T) {
    const SceneBenchRow* row = SceneBenchRowAt(RewindTime(T));
    if (row) row->probe(RewindTime(T));
    CopyFrameToTexture();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Draw(IFE_FILM, 0);
    Pass2D();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, g_dotXY.data());
    glColorPointer(3, GL_FLOAT, 0, g_dotRGB.data());
    glDrawArrays(GL_POINTS, 0, (GLsizei)(g_dotXY.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

// Rewound to 175000 (object row), 125000 (machine), 75000 (reboot), 12500
// (metaballs).
const bool added = SceneBenchAdd(
    {"rewind", {188000, 190000, 192000, 194500}, RewindPrepare, RewindProbe, RewindFrame});
} // namespace
