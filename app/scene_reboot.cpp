// The reboot (pattern 10): see scenes.h.
#include "app/scene_util.h"
#include "gl/gl.h"

void SceneReboot(int T, int, int) {
    Draw(IFE_REBOOTHATTER, 0);
    if (T > 81000) Draw(IFE_REBOOT, (T - 81000) / 1.4f);
    Draw(IFE_REBOOT2, (T - 75000) / 7.5f);
}
