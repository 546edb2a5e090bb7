// The greetings (patterns 21 and 22): see scenes.h.
#include "app/scene_util.h"
#include "gl/gl.h"

void SceneGreetings(int T, int pattern, int) {
    Flash(0);
    Flash((float)(T - (pattern == 21 ? 157500 : 165000)));
    Draw(IFE_PORG, (float)(T % 1000));
    Draw(IFE_RESPECT, 0);
}
