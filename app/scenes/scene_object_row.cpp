// The object row (patterns 23 and 24): see scenes.h.
//
// An endless zoom along a chain of the thirteen objects "01" to "13", each
// ten times smaller than the one before and set off to the side and
// upwards, so the camera seems to fly on into ever smaller objects. Every
// 1153 ms the chain moves up by one object: at that moment the camera is
// ten times closer to the next object than it was to the previous one at
// the start, and that object is ten times smaller, so the picture goes on
// without a jump. The chain reflects "robbanas.tga" over the flash. (A lit
// pass of the chain copied into the frame copy came first once; nothing
// reads that copy before a scene that reads one makes its own, so it is not
// drawn.)
#include <cmath>

#include "app/mesh.h"
#include "app/scenes/scene_steps.h"
#include "app/scenes/scene_util.h"
#include "app/timeline.h"
#include "gl/gl.h"
#include "layers/shader.h"

namespace {
constexpr int kStepTime = 1153; // ms per object
}

void DrawObjectChain(int T) {
    const DemoAssets& a = Assets();
    const float u = (T - DemoPatternStart(23)) / (float)kStepTime;
    const float f = u - std::floor(u);
    const int n = (int)std::trunc(u) - 1;
    SetCamera({90, 1.6f, 0.001f, 1000, {0, 27 * f - 30, 0}, {0, 0, 0}, {0, 0, 1}});
    glTranslatef(-10 * f, 0, -5 * f);
    if (n >= 0 && n < OBJECT_COUNT) DrawMesh(&a.objects[n]);
    for (int i = 1; i <= 12; ++i) {
        glTranslatef(10, 0, 5);
        glScalef(0.1f, 0.1f, 0.1f);
        // Every object behind the front one, the last ("13") included, so
        // the chain is whole when that one comes to the front.
        if (n + i >= 0 && n + i < OBJECT_COUNT) DrawMesh(&a.objects[n + i]);
    }
}

void SceneObjectRow(int T, int pattern, int) {
    const DemoAssets& a = Assets();
    Flash(100); // 3

    ShaderProgramBegin(a.program, a.robbanas); // 4: reflecting
    glColor3f(1, 1, 1);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    DrawObjectChain(T);
    ShaderProgramEnd();

    if (pattern == 23) Flash((float)(T - DemoPatternStart(23))); // 5
    Draw(IFE_PORG, (float)(T % 1000));
    Draw(IFE_READY, 0);
}
