// The retro sequence (patterns 17 to 20): see scenes.h.
#include "app/scene_util.h"
#include "gl/gl.h"

void SceneRetro(int T, int pattern, int row) {
    static const float kRetroTimes[4] = {0, 200, 300, 400};
    Flash(0);
    Flash((float)(T - (127500 + 7500 * (pattern - 17))));
    if ((row / 2) % 2 == 0) Draw(IFE_RETRO, kRetroTimes[pattern - 17]);
}
