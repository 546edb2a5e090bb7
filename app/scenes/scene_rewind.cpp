// The rewind dots (the close of pattern 25): see scenes.h.
#include <vector>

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
    // A grey point and a black one beside it per dot, drawn in one call.
    static std::vector<float> xy, rgb;
    xy.clear(), rgb.clear();
    for (int d = 0; d < count; ++d) {
        Vec3 p = PathPoint(&t.dots[d], base - t.triples[d].x);
        xy.insert(xy.end(), {p.x + 1, p.y, p.x, p.y});
        rgb.insert(rgb.end(), {0.5f, 0.5f, 0.5f, 0, 0, 0});
    }
    if (xy.empty()) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy.data());
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, rgb.data());
    glDrawArrays(GL_POINTS, 0, (GLsizei)(xy.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glColor3f(0, 0, 0); // the colour the last dot left
}
