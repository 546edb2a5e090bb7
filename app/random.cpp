// The demo's random stream: one std::mt19937 with the standard seeding and
// seed 0, created on first use. See random.h for why there is only one.
#include "app/random.h"

#include <random>

namespace {
std::mt19937 g_stream(0);
uint64_t g_drawn = 0;
} // namespace

uint32_t DemoRandomRaw() {
    ++g_drawn;
    return (uint32_t)g_stream();
}

int DemoRandom(int n) {
    uint64_t x = DemoRandomRaw();
    if (n <= 0) return 0;
    return (int)((x * (uint64_t)n) >> 32);
}

void DemoRandomReset() {
    g_stream.seed(0);
    g_drawn = 0;
}

uint64_t DemoRandomDrawn() {
    return g_drawn;
}

DemoRandomPlace DemoRandomHere() {
    DemoRandomPlace place;
    place.generator = g_stream;
    place.drawn = g_drawn;
    return place;
}

void DemoRandomGoTo(const DemoRandomPlace& place) {
    g_stream = place.generator;
    g_drawn = place.drawn;
}
