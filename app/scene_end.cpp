// The end (patterns 26 and 27): see scenes.h.
#include "app/random.h"
#include "app/scene_util.h"
#include "gl/gl.h"

void SceneEnd(int T, int, int) {
    Draw(IFE_ENDSCREEN, (float)(T - 195000));
    if (T > 198750) {
        ife_interface* noise = Ife(IFE_NOISE);
        // Two draws every frame, key 0 first, even when the file has fewer
        // keys: the stream must advance the same way whatever the data.
        float x0 = (float)(DemoRandom(768) + 256);
        float x1 = (float)(DemoRandom(768) + 256);
        if (noise->layer_count > 0 && noise->layers[0].key_count >= 2) {
            noise->layers[0].keys[0].x = x0;
            noise->layers[0].keys[1].x = x1;
        }
        Draw(IFE_NOISE, (T - 198750) / 7.5f);
        Draw(IFE_BLACKFADEOUT, (T - 202500) / 7.5f);
    }
}
