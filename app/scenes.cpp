// The scene table and each scene's overlay layer files; see scenes.h.
//
// A scene function owns its pattern range completely. The 3D bodies of the
// scenes are drawn before their overlays; the overlays follow the order and
// layer times of the scene table, including the scenes that rewrite keys of
// a layer file before drawing it (the fact cards, the end screen's noise).
#include "app/scenes.h"

#include <algorithm>

#include "app/loading.h"
#include "app/random.h"
#include "app/tables.h"
#include "gl/gl.h"
#include "layers/ife.h"

namespace {
// File-local twins of the scene_util.h helpers for the scene functions defined here.
ife_interface* Ife(IfeId id) {
    return &Assets().ife[id];
}
void Draw(IfeId id, float t) {
    ife_Draw(Ife(id), t);
}
float Clamp(float x, float a, float b) {
    return std::min(std::max(x, a), b);
}

// Inclusive pattern range and the function that draws it.
struct SceneRange {
    int first, last;
    void (*draw)(int T, int pattern, int row);
};
// Ranges do not overlap, so the first match is the only one. A pattern outside every range, such
// as 25, draws nothing in DrawScenes.
const SceneRange kScenes[] = {
    {0, 3, SceneMetaballs},   {4, 4, SceneLogoZoom},    {5, 5, SceneLogoBreakup},
    {6, 9, SceneWalker},      {10, 10, SceneReboot},    {11, 12, SceneEye},
    {13, 14, SceneObjects},   {15, 16, SceneMachine},   {17, 20, SceneRetro},
    {21, 22, SceneGreetings}, {23, 24, SceneObjectRow}, {26, 27, SceneEnd},
};

// One card of fact.ife: layer 0's keys 0 to 2 placed for this card.
void FactCard(unsigned int texture, const CardPlacement& place, float alpha1, float time) {
    ife_interface* fact = Ife(IFE_FACT);
    // A file with no layer or fewer than three keys in layer 0 draws no card.
    if (fact->layer_count < 1 || fact->layers[0].key_count < 3) return;
    ife_layer& layer = fact->layers[0];
    layer.texture = (int32_t)texture;
    ife_keys* k = layer.keys;
    k[0].x = k[1].x = (float)place.x;
    k[0].y = k[1].y = (float)place.y;
    k[2].x = 640;
    k[2].y = 360;
    k[2].width = k[2].height = 0;
    k[0].angle = (float)(place.a - place.b);
    k[1].angle = (float)place.a;
    k[2].angle = (float)(place.a + place.b);
    k[1].alpha = alpha1;
    ife_Draw(fact, time);
}
} // namespace

// Linear search; it stops at the first range containing pattern.
void DrawScenes(int T, int pattern, int row) {
    for (const SceneRange& s : kScenes) {
        if (pattern >= s.first && pattern <= s.last) {
            s.draw(T, pattern, row);
            return;
        }
    }
}

// The white flash layer file at layer time t; scenes call Flash(0) and then Flash(T - start) for
// the flash of their own start.
void Flash(float t) {
    Draw(IFE_WHITEFLASH, t);
}

// Switches to layer space and leaves the modelview matrix selected for the drawing that follows.
void Pass2D() {
    ife_LayerSpace();
    glMatrixMode(GL_MODELVIEW);
}

void SceneMetaballs(int T, int, int) {
    // k is 1 until 25950 and 0 from 29400; eparty is drawn only once k drops below 1, its time
    // going from 0 to 1000.
    const float k = 1.0f - Clamp((T - 25950) / 3450.0f, 0, 1);
    Draw(IFE_WHITE_FADEIN, (T - 3450) / 3.45f);
    if (k < 1) Draw(IFE_EPARTY, (1 - k) * 1000);
    Draw(IFE_TEST, 0);
    const DemoAssets& a = Assets();
    const DemoTables& t = Tables();
    for (int i = 0; i < CARD_COUNT; ++i)
        FactCard(a.photoCards[i], t.cards[i], 192, (T - 1475.0f * i - 3450) / 3.45f);
    for (int i = 0; i < CARD_COUNT; ++i)
        FactCard(a.numberCards[i], t.cards[13 + i], 64, (T - 1475.0f * i - 4190) / 3.45f);
}

void SceneLogoZoom(int T, int, int) {
    Flash(0);
    Flash((float)(T - 30000));
    // A second flash from 33750, half a pattern into the zoom.
    if (T > 33750) Flash((float)(T - 33750));
}

void SceneLogoBreakup(int T, int, int) {
    Flash(0);
    Flash((float)(T - 37500));
}

void SceneWalker(int T, int, int) {
    Flash(0);
    Draw(IFE_TEST, 500);
    Draw(IFE_PORG, (float)(T % 1000));
    Draw(IFE_RESEARCH, 0);
    Flash((float)(T - 45000));
}

void SceneReboot(int T, int, int) {
    Draw(IFE_REBOOTHATTER, 0);
    // REBOOT's time starts at 81000 and runs 1 / 1.4 as fast: T = 82400 gives 1000.
    if (T > 81000) Draw(IFE_REBOOT, (T - 81000) / 1.4f);
    Draw(IFE_REBOOT2, (T - 75000) / 7.5f);
}

void SceneEye(int T, int pattern, int) {
    Flash(0);
    // Pattern 11 flashes from 82500, pattern 12 from 90000.
    Flash((float)(T - (pattern == 11 ? 82500 : 90000)));
    Draw(IFE_PORG, (float)(T % 1000));
    Draw(IFE_REDESIGN, 0);
}

void SceneObjects(int T, int pattern, int) {
    Flash(0);
    Draw(IFE_BLACKFADEOUT, 500);
    CopyFrameToTexture();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Draw(IFE_V_BLUR, 1000);
    CopyFrameToTexture();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Flash(0);
    Draw(IFE_BLACKFADEOUT, 400);
    Draw(IFE_H_BLUR, 1000);
    CopyFrameToTexture();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (pattern == 13)
        Draw(IFE_ANAGLYPH, (T - 97500) / 75.0f * 4);
    else
        Draw(IFE_ANAGLYPH, 400 - (T - 105000) / 75.0f * 4);
    // The flash restarts with each of the two patterns.
    Flash((float)(T - (pattern == 13 ? 97500 : 105000)));
    Draw(IFE_PORG, (float)(T % 1000));
    Draw(IFE_RECYCLE, 0);
}

void SceneMachine(int T, int pattern, int) {
    Flash(0);
    CopyFrameToTexture();
    Flash((float)(T - (pattern == 15 ? 112500 : 120000)));
    Draw(IFE_PORG, (float)(T % 1000));
    Draw(IFE_RESTART, 0);
}

void SceneRetro(int T, int pattern, int row) {
    static const float kRetroTimes[4] = {0, 200, 300, 400};
    Flash(0);
    // Pattern 17 flashes from 127500, and each later pattern 7500 after the one before; pattern
    // 19, for example, from 142500.
    Flash((float)(T - (127500 + 7500 * (pattern - 17))));
    // kRetroTimes is indexed by pattern - 17, so patterns 17 to 20 map to 0 to 3. The retro file
    // is drawn only when row / 2 is even: rows 0, 1, 4, 5 but not 2, 3.
    if ((row / 2) % 2 == 0) Draw(IFE_RETRO, kRetroTimes[pattern - 17]);
}

void SceneGreetings(int T, int pattern, int) {
    Flash(0);
    Flash((float)(T - (pattern == 21 ? 157500 : 165000)));
    Draw(IFE_PORG, (float)(T % 1000));
    Draw(IFE_RESPECT, 0);
}

void SceneObjectRow(int T, int pattern, int) {
    // Flash at fixed time 100 every frame; the moving flash comes only in pattern 23.
    Flash(100);
    if (pattern == 23) Flash((float)(T - 172500));
    Draw(IFE_PORG, (float)(T % 1000));
    Draw(IFE_READY, 0);
}

void SceneEnd(int T, int, int) {
    Draw(IFE_ENDSCREEN, (float)(T - 195000));
    if (T > 198750) {
        ife_interface* noise = Ife(IFE_NOISE);
        // Two draws every frame, key 0 first, even when the file has fewer
        // keys: the stream must advance the same way whatever the data.
        float x0 = (float)(DemoRandom(768) + 256);
        // Each x lies in 256..1023.
        float x1 = (float)(DemoRandom(768) + 256);
        if (noise->layer_count > 0 && noise->layers[0].key_count >= 2) {
            noise->layers[0].keys[0].x = x0;
            noise->layers[0].keys[1].x = x1;
        }
        // Noise time counts from 198750 at 7.5 per unit. The black fade starts at 202500 and
        // reaches 1000 at 210000.
        Draw(IFE_NOISE, (T - 198750) / 7.5f);
        Draw(IFE_BLACKFADEOUT, (T - 202500) / 7.5f);
    }
}

// base = (realTime - 187500) / 7500 * 3, so realTime 191250 gives 1.5. Each dot samples its path
// at base minus its triple's x.
void DrawRewindDots(int realTime) {
    const DemoTables& t = Tables();
    Pass2D();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    const float base = (realTime - 187500) / 7500.0f * 3;
    // Bounded by both the dots table and REWIND_DOTS.
    const int count = std::min((int)t.dots.size(), (int)REWIND_DOTS);
    glBegin(GL_POINTS);
    for (int d = 0; d < count; ++d) {
        Vec3 p = PathPoint(&t.dots[d], base - t.triples[d].x);
        glColor3f(0.5f, 0.5f, 0.5f);
        // Each dot is two points, a grey one shifted one unit right and a black one at its place.
        glVertex2f(p.x + 1, p.y);
        glColor3f(0, 0, 0);
        glVertex2f(p.x, p.y);
    }
    glEnd();
}
