// FRAME: a filled, bordered rectangle that groups other widgets on screen.
// With only a WIDTH its height follows from ASPECT when it is shown.
#define WDG_SOURCE "widget-frame"
#define VARLINGS_GL_FRAMEWORK
#include "gl/gl.h"
#include "widget/widget_internal.h"

namespace {

int widget_init(WdgWidget* w, int count, char** names, char** values) {
    w->number = WDG_FRAME;
    wdg_DefaultStyle(w, WDG_FRAME);
    w->aspect = 1.0f;
    if (wdgProcessParams(w, count, names, values, 1) != 0) return -1;
    WDG_LOG("[widget][frame]", " - new widget: %s (%d) : %d, %d, %d %dx%d\n", "FRAME", WDG_FRAME,
            w->x, w->y, w->serial, w->width, w->height);
    return 0;
}

int widget_event(WdgWidget* w, WmEvent* e) {
    switch (e->kind) {
    case WDG_EV_SHOW:
        if (w->width && !w->height) w->height = static_cast<int>(w->width * w->aspect);
        return 0;
    case WDG_EV_DRAW:
        if (!w->visible) return 0;
        glDisable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_COLOR, GL_DST_COLOR);
        wdg_Fill(w);
        wdg_Border(w);
        return 1;
    default:
        return wdg_DefaultEvent(w, e);
    }
}

} // namespace

const WdgKind wdg_KindFrame = {"FRAME", WDG_FRAME, widget_init, widget_event};
