// LINE: a straight line from (X, Y) to (X2, Y2) in the foreground colour,
// DEPTH pixels wide. It reacts to nothing but drawing.
#define WDG_SOURCE "widget-line"
#define VARLINGS_GL_FRAMEWORK
#include "gl/gl.h"
#include "widget/widget_internal.h"

namespace {

constexpr float kMaxDepth = 256.0f;

int widget_init(WdgWidget* w, int count, char** names, char** values) {
    w->number = WDG_LINE;
    wdg_DefaultStyle(w, WDG_LINE);
    if (wdgProcessParams(w, count, names, values, 1) != 0) return -1;
    // GL refuses a width of 0 or less on every draw; say it once, here.
    if (!(w->depth > 0.0f && w->depth <= kMaxDepth))
        return wdg_Refuse(w, "DEPTH %g is no line width (more than 0, at most %g)",
                          static_cast<double>(w->depth), static_cast<double>(kMaxDepth));
    WDG_LOG("[widget][line]", " - new widget: %s (%d) : %d, %d %d, %d %f\n", "LINE", WDG_LINE, w->x,
            w->y, w->x2, w->y2, static_cast<double>(w->depth));
    return 0;
}

int widget_event(WdgWidget* w, WmEvent* e) {
    if (e->kind != WDG_EV_DRAW) return wdg_DefaultEvent(w, e);
    if (!w->visible) return 0;
    const int h = wdg_WindowHeight(w);
    glDisable(GL_TEXTURE_2D);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glLineWidth(w->depth);
    wdg_Color(w->style.foreground);
    glBegin(GL_LINES);
    glVertex2f(w->x, h - w->y);
    glVertex2f(w->x2, h - w->y2);
    glEnd();
    glLineWidth(1.0f);
    return 1;
}

} // namespace

const WdgKind wdg_KindLine = {"LINE", WDG_LINE, widget_init, widget_event};
