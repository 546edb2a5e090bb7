// The machine (patterns 15 and 16): see scenes.h.
//
// The machine turns on the spot, seen from one side in pattern 15 and from
// the other in pattern 16, wrapped in 32 translucent copies of its ring.
// Each copy is turned a little further about two axes than the one before
// (the rotations accumulate), and the angle grows with the time, so the
// copies fan out into a spinning shell. The rings add their colour
// (GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR) without writing depth, so none of
// them hides another.
#include "app/mesh.h"
#include "app/scenes/scene_steps.h"
#include "app/scenes/scene_util.h"
#include "app/timeline.h"
#include "gl/gl.h"

namespace {
constexpr int kRings = 32;
}

void SceneMachine(int T, int pattern, int) {
    const DemoAssets& a = Assets();
    glDisable(GL_CULL_FACE); // 1
    Flash(0);
    const float side = pattern == 15 ? 6.0f : -5.0f;
    SetCamera({90, 16.0f / 9.0f, 0.01f, 10000, {side, 0, 3}, {0, 0, 0}, {0, 0, 1}});
    glRotatef(T / 40.0f, 0, 0, 1);

    LitSolid(); // 2
    DrawMesh(&a.meshes[MESH_MACHONE]);

    glEnable(GL_BLEND); // 3
    glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
    glColor4f(0.5f, 0.5f, 0.5f, 0.05f);
    glDepthMask(GL_FALSE);
    const float r = (T - DemoPatternStart(15)) / 200.0f;
    for (int k = 0; k < kRings; ++k) {
        glRotatef(r, 1, 0, 0);
        glRotatef(0.7f * r, 0, 1, 0);
        DrawMesh(&a.meshes[MESH_RUNDUNG_1]);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);

    // 4: the frame copy taken here once is read by nothing before the next
    // scene that reads one makes its own, so it is not taken.
    PatternClose(T, pattern, IFE_RESTART);
}
