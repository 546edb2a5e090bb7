// The walker (patterns 6 to 9): see scenes.h.
#include "app/scene_util.h"
#include "gl/gl.h"

void SceneWalker(int T, int, int) {
    Flash(0);
    Draw(IFE_TEST, 500);
    Draw(IFE_PORG, (float)(T % 1000));
    Draw(IFE_RESEARCH, 0);
    Flash((float)(T - 45000));
}
