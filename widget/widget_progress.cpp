// PROGRESS: a bar filled to the fraction VALUE (0.0 to 1.0; more fills it,
// less than 0 leaves it empty) with the percentage written over it, which is
// rendered anew on every draw. Mouse events inside it reach the callback as
// a button's do.
#define WDG_SOURCE "widget-progress"
#define VARLINGS_GL_FRAMEWORK
#include <cstdio>

#include "gl/gl.h"
#include "tm/tm.h"
#include "widget/widget_internal.h"

namespace {

int widget_init(WdgWidget* w, int count, char** names, char** values) {
    w->number = WDG_PROGRESS;
    wdg_DefaultStyle(w, WDG_PROGRESS);
    wdg_NameFromSerial(w, "progress-%d"); // NAME may replace it
    w->depth = 1.0f;
    if (wdg_NewTextImage(w, 512, 64) != 0) return -1;
    if (wdgProcessParams(w, count, names, values, 1) != 0) return -1;
    WDG_LOG("[widget][progress]", " - new widget: %s (%d) : %d,%d %d,%d %f\n", "PROGRESS",
            WDG_PROGRESS, w->x, w->y, w->x2, w->y2, static_cast<double>(w->depth));
    return 0;
}

void Draw(WdgWidget* w) {
    if (!w->visible) return;
    const int top = wdg_WindowHeight(w) - w->y;
    glDisable(GL_TEXTURE_2D);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    wdg_Fill(w);
    wdg_Border(w);
    const float v = w->float_value < 0 ? 0.0f : w->float_value;
    const int inner = w->width - 3 > 0 ? w->width - 3 : 0;
    const int bar = v > 1 ? inner : static_cast<int>(inner * v);
    wdg_Color(w->style.foreground);
    wdg_Quad(w->x + 2, top - 2, w->x + 2 + bar, top - w->height + 2);
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * v);
    SYS_MemFree(&w->text);
    w->text = SYS_StrDup(text);
    wdg_RenderText(w);
    wdg_TextQuad(w, w->x + (w->width - w->text_width) / 2,
                 top - (w->height - w->text_height) / 2 - 2, 1);
}

int widget_event(WdgWidget* w, WmEvent* e) {
    switch (e->kind) {
    case WDG_EV_DRAW:
        Draw(w);
        return 0;
    case WMEV_MOUSE:
        if (!wdg_HitTest(w, e)) {
            w->pressed = 0;
            return 0;
        }
        w->pressed = e->mouse_left;
        wdg_Notify(w, e);
        return 1;
    default:
        return wdg_DefaultEvent(w, e);
    }
}

} // namespace

const WdgKind wdg_KindProgress = {"PROGRESS", WDG_PROGRESS, widget_init, widget_event};
