// The machine (patterns 15 and 16): see scenes.h.
#include "app/scene_util.h"
#include "gl/gl.h"

void SceneMachine(int T, int pattern, int) {
    Flash(0);
    CopyFrameToTexture();
    Flash((float)(T - (pattern == 15 ? 112500 : 120000)));
    Draw(IFE_PORG, (float)(T % 1000));
    Draw(IFE_RESTART, 0);
}
