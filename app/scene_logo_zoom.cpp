// The logo zoom (pattern 4): see scenes.h.
#include "app/scene_util.h"
#include "gl/gl.h"

void SceneLogoZoom(int T, int, int) {
    Flash(0);
    Flash((float)(T - 30000));
    if (T > 33750) Flash((float)(T - 33750));
}
