// Replaying the random stream; see scenes.h.
#include "app/random.h"
#include "app/scenes/scenes.h"
#include "app/timeline.h"
#include "vcap/vcap.h"

namespace {
// The stream's place that every replay starts from; g_marked stays false until it is kept.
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
    // A rewind frame advances the scenes twice, first for T and then for the rewound time.
    if (now.pattern == DEMO_REWIND_PATTERN) {
        const DemoTime rewound = DemoTimeAt(RewindTime(T));
        AdvanceScenes(rewound.T, rewound.pattern);
    }
}

void ReplayGridFrames(const vcapOptions& grid, long long frames) {
    // Without an earlier mark, the current place becomes the start.
    if (!g_marked) ReplayMarkStart();
    DemoRandomGoTo(g_start);
    for (long long g = 0; g < frames; ++g)
        ReplayFrame(vcapGridTime(grid, g));
}
