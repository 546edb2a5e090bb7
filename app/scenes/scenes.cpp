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
struct SceneRange {
    int first, last;
    void (*draw)(int T, int pattern, int row);
};
const SceneRange kScenes[] = {
    {0, 3, SceneMetaballs},   {4, 4, SceneLogoZoom},    {5, 5, SceneLogoBreakup},
    {6, 9, SceneWalker},      {10, 10, SceneReboot},    {11, 12, SceneEye},
    {13, 14, SceneObjects},   {15, 16, SceneMachine},   {17, 20, SceneRetro},
    {21, 22, SceneGreetings}, {23, 24, SceneObjectRow}, {26, 27, SceneEnd},
};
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
    for (const SceneRange& s : kScenes) {
        if (pattern >= s.first && pattern <= s.last) {
            s.draw(T, pattern, row);
            return;
        }
    }
}
