// Replaying the random stream; see replay.h.
#include "app/replay.h"

#include "app/random.h"
#include "app/scenes/scenes.h"
#include "app/timeline.h"

namespace {
// The stream's place that every replay starts from; g_marked stays false until ReplayMarkStart
// runs.
DemoRandomPlace g_start;
bool g_marked = false;
} // namespace

void ReplayMarkStart() {
    g_start = DemoRandomHere();
    g_marked = true;
}

void ReplayFrame(int T) {
    const DemoTime now = DemoTimeAt(T);
    AdvanceScenes(now.T, now.pattern);
    // A rewind frame advances the scenes twice, first for T and then for the rewound time, so a
    // replay consumes the stream as the frame would.
    if (now.pattern == DEMO_REWIND_PATTERN) {
        const DemoTime rewound = DemoTimeAt(RewindTime(T));
        AdvanceScenes(rewound.T, rewound.pattern);
    }
}

void ReplayGridFrames(const vcapOptions& grid, long long frames) {
    // Without an earlier mark, the stream's current place becomes the start.
    if (!g_marked) ReplayMarkStart();
    DemoRandomGoTo(g_start);
    for (long long g = 0; g < frames; ++g)
        ReplayFrame(vcapGridTime(grid, g));
}

vcapOptions ReplayPlayerGrid() {
    vcapOptions grid;
    grid.fps = 60;
    grid.fpsDen = 1;
    grid.origin = DEMO_START;
    grid.from = DEMO_START;
    grid.to = DEMO_END;
    return grid;
}

void ReplayTo(int T) {
    vcapOptions grid = ReplayPlayerGrid();
    // Times before DEMO_START clamp to it; the frame count is the number of grid frames before
    // from.
    grid.from = T < DEMO_START ? DEMO_START : T;
    ReplayGridFrames(grid, vcapFirstGridFrame(grid));
}
