// Rows of the scene benchmark for the metaballs, logo zoom, logo break-up,
// walker and reboot: the probe of each is the scene's draw half, fed by its
// update half in the untimed prepare step (app/scenes/scene_steps.h).
#include "app/scenes/scene_steps.h"
#include "bench/app/bench_scenes.h"

namespace {
void WalkerProbe(int T) {
    WalkerDraw(T, T / 7500);
}

const bool added[] = {
    SceneBenchAdd(
        {"metaballs", {5000, 12000, 20000, 26000, 27000, 29500}, MetaballsUpdate, MetaballsDraw}),
    SceneBenchAdd({"logo-zoom", {31000, 34500, 35500, 36500, 37400}, LogoZoomUpdate, LogoZoomDraw}),
    SceneBenchAdd(
        {"logo-breakup", {38000, 40000, 42000, 44500}, LogoBreakupUpdate, LogoBreakupDraw}),
    SceneBenchAdd({"walker", {46000, 53000, 61000, 68000}, nullptr, WalkerProbe}),
    SceneBenchAdd({"reboot", {75000, 77000, 79000, 81500}, RebootUpdate, RebootDraw}),
};
} // namespace
