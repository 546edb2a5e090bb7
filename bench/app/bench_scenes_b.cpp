// Rows of the scene benchmark for the eye, objects, machine, retro,
// greetings, object row and end: the probe of a scene with computing of its
// own is its draw half, fed by its update half in the untimed prepare step
// (app/scenes/scene_steps.h); the machine, the retro sequence and the object row
// compute nothing ahead of their draws, so their probe is the scene itself.
#include "app/scenes/scene_steps.h"
#include "app/scenes/scenes.h"
#include "app/timeline.h"
#include "bench/app/bench_scenes.h"

namespace {
void MachineProbe(int T) {
    SceneMachine(T, T / DEMO_PATTERN_LENGTH, 0);
}
void RetroProbe(int T) {
    const DemoTime now = DemoTimeAt(T);
    SceneRetro(T, now.pattern, now.row);
}
void ObjectRowProbe(int T) {
    SceneObjectRow(T, T / DEMO_PATTERN_LENGTH, 0);
}
const bool added[] = {
    SceneBenchAdd({"eye", {83000, 86000, 89000, 91000, 93500, 96800}, EyeUpdate, EyeDraw}),
    SceneBenchAdd({"objects", {98000, 102000, 106000, 111000}, ObjectsUpdate, ObjectsDraw}),
    SceneBenchAdd({"machine", {113000, 119000, 121000, 126000}, nullptr, MachineProbe}),
    SceneBenchAdd({"retro", {128000, 136000, 143000, 151000}, nullptr, RetroProbe}),
    SceneBenchAdd({"greetings", {158000, 161000, 165000, 170000}, GreetingsUpdate, GreetingsDraw}),
    SceneBenchAdd({"object-row", {173000, 178000, 183000, 187000}, nullptr, ObjectRowProbe}),
    SceneBenchAdd({"end", {196000, 200000, 205000, 209000}, EndUpdate, EndDraw}),
};
} // namespace
