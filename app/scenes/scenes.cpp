// The scene table and the scenes' preparation; see scenes.h. Each scene
// lives in its own file (app/scenes/scene_*.cpp).
//
// A scene function owns its pattern range completely. The 3D bodies of the
// scenes are drawn before their overlays; the overlays follow the order and
// layer times of the scene table, including the scenes that rewrite keys of
// a layer file before drawing it (the fact cards, the end screen's noise).
#include "app/scenes/scenes.h"

#include "app/loading.h"
#include "app/scenes/scene_steps.h"
#include "app/scenes/walker_rig.h"

namespace {
// A scene's range of patterns, its drawing, and the step of its update that
// takes from the random stream (the scene calls that step itself, before
// anything else draws from the stream in its frame).
struct SceneRange {
    int first, last;
    void (*draw)(int T, int pattern, int row);
    void (*random)(int T);
};
const SceneRange kScenes[] = {
    {0, 3, SceneMetaballs, nullptr},       {4, 4, SceneLogoZoom, LogoZoomUpdate},
    {5, 5, SceneLogoBreakup, nullptr},     {6, 9, SceneWalker, nullptr},
    {10, 10, SceneReboot, nullptr},        {11, 12, SceneEye, nullptr},
    {13, 14, SceneObjects, ObjectsUpdate}, {15, 16, SceneMachine, nullptr},
    {17, 20, SceneRetro, nullptr},         {21, 22, SceneGreetings, nullptr},
    {23, 24, SceneObjectRow, nullptr},     {26, 27, SceneEnd, EndUpdate},
};

const SceneRange* SceneOf(int pattern) {
    for (const SceneRange& s : kScenes)
        if (pattern >= s.first && pattern <= s.last) return &s;
    return nullptr;
}
} // namespace

void PrepareScenes() {
    PrepareMetaballs();
    DemoAssets& a = Assets();
    for (int part = 0; part < WALKER_PARTS; ++part)
        g_walkerMeshes[part] = &a.meshes[MESH_WALKER_BODY + part];
    PrepareEyeQuads();
    PrepareDigitRain();
    ReleaseWhole(a.szem); // read only by the eye's quads
}

void DrawScenes(int T, int pattern, int row) {
    if (const SceneRange* s = SceneOf(pattern)) s->draw(T, pattern, row);
}

void AdvanceScenes(int T, int pattern) {
    const SceneRange* s = SceneOf(pattern);
    if (s && s->random) s->random(T);
}
