// The metaballs (patterns 0 to 3): see scenes.h.
#include "app/scene_util.h"
#include "app/tables.h"
#include "gl/gl.h"

namespace {
// One card of fact.ife: layer 0's keys 0 to 2 placed for this card.
void FactCard(unsigned int texture, const CardPlacement& place, float alpha1, float time) {
    ife_interface* fact = Ife(IFE_FACT);
    // A file with no layer or fewer than three keys in layer 0 draws no card.
    if (fact->layer_count < 1 || fact->layers[0].key_count < 3) return;
    ife_layer& layer = fact->layers[0];
    layer.texture = (int32_t)texture;
    ife_keys* k = layer.keys;
    // Keys 0 and 1 sit at the card's place; key 2 is at (640, 360) with zero width and height.
    k[0].x = k[1].x = (float)place.x;
    k[0].y = k[1].y = (float)place.y;
    k[2].x = 640;
    k[2].y = 360;
    k[2].width = k[2].height = 0;
    // The angles step by b around a: for a = 30 and b = 10 they are 20, 30, 40.
    k[0].angle = (float)(place.a - place.b);
    k[1].angle = (float)place.a;
    k[2].angle = (float)(place.a + place.b);
    k[1].alpha = alpha1;
    ife_Draw(fact, time);
}
} // namespace

void SceneMetaballs(int T, int, int) {
    // k stays 1 until T = 25950, then falls linearly to 0 at 29400. At T = 27675, (1725 / 3450) =
    // 0.5, so k = 0.5 and eparty is drawn at time 500.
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
