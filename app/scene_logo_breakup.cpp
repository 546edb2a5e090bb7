// The logo break-up (pattern 5): see scenes.h.
#include "app/scene_util.h"
#include "gl/gl.h"

void SceneLogoBreakup(int T, int, int) {
    Flash(0);
    Flash((float)(T - 37500));
}
