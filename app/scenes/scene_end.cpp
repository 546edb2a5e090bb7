// The end (patterns 26 and 27): see scenes.h.
//
// The end screen plays on its own clock; from 198750 the noise file's first
// two keys jump to new places every frame, taken from the random stream
// (two draws, key 0 first, so every run shows the same noise for the same
// frames), and the black fade closes the show by 210000.
#include "app/random.h"
#include "app/scenes/scene_steps.h"
#include "app/scenes/scene_util.h"
#include "app/timeline.h"
#include "gl/gl.h"

namespace {
constexpr int kNoiseStart = DemoPatternStart(26) + DEMO_PATTERN_LENGTH / 2; // 198750
}

void EndUpdate(int T) {
    if (T <= kNoiseStart) return;
    // Two draws every frame, even when the file has fewer keys: the stream
    // must advance the same way whatever the data.
    const float x0 = (float)(DemoRandom(768) + 256);
    const float x1 = (float)(DemoRandom(768) + 256);
    ife_interface* noise = Ife(IFE_NOISE);
    if (noise->layer_count > 0 && noise->layers[0].key_count >= 2) {
        noise->layers[0].keys[0].x = x0;
        noise->layers[0].keys[1].x = x1;
    }
}

void EndDraw(int T) {
    Draw(IFE_ENDSCREEN, (float)(T - DemoPatternStart(26)));
    if (T <= kNoiseStart) return;
    Draw(IFE_NOISE, (T - kNoiseStart) / 7.5f);
    Draw(IFE_BLACKFADEOUT, (T - DemoPatternStart(27)) / 7.5f);
}

void SceneEnd(int T, int, int) {
    EndUpdate(T);
    EndDraw(T);
}
