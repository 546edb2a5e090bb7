// The eye (patterns 11 and 12): see scenes.h.
#include "app/scene_util.h"
#include "gl/gl.h"

void SceneEye(int T, int pattern, int) {
    Flash(0);
    Flash((float)(T - (pattern == 11 ? 82500 : 90000)));
    Draw(IFE_PORG, (float)(T % 1000));
    Draw(IFE_REDESIGN, 0);
}
