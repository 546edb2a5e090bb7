// The object row (patterns 23 and 24): see scenes.h.
#include "app/scene_util.h"
#include "gl/gl.h"

void SceneObjectRow(int T, int pattern, int) {
    Flash(100);
    if (pattern == 23) Flash((float)(T - 172500));
    Draw(IFE_PORG, (float)(T % 1000));
    Draw(IFE_READY, 0);
}
