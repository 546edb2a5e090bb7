// The rewind dots (the close of pattern 25): see scenes.h.
#include "app/scenes/scene_steps.h"
#include "app/scenes/scene_util.h"
#include "app/tables.h"
#include "app/timeline.h"
#include "gl/gl.h"

void DrawRewindDots(int realTime) {
    const DemoTables& t = Tables();
    Pass2D();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    const float base = (realTime - DemoPatternStart(DEMO_REWIND_PATTERN)) / 7500.0f * 3;
    const int count = std::min((int)t.dots.size(), (int)REWIND_DOTS);
    glBegin(GL_POINTS);
    for (int d = 0; d < count; ++d) {
        Vec3 p = PathPoint(&t.dots[d], base - t.triples[d].x);
        glColor3f(0.5f, 0.5f, 0.5f);
        glVertex2f(p.x + 1, p.y);
        glColor3f(0, 0, 0);
        glVertex2f(p.x, p.y);
    }
    glEnd();
}
