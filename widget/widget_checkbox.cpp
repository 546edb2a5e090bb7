// CHECKBOX: a small square box with its text to the right. Every mouse event
// inside it while the left button is held flips its value (a press, and each
// move with the button down), then the callback sees it. RADIOBUTTON draws
// and updates the same way; the shared steps live here.
#define WDG_SOURCE "widget-checkbox"
#define VARLINGS_GL_FRAMEWORK
#include "gl/gl.h"
#include "tm/tm.h"
#include "widget/widget_internal.h"

int wdg_ToggleInit(WdgWidget* w) {
    if (wdg_NewTextImage(w, 512, 64) != 0) return -1;
    wdg_RenderText(w);
    wdg_NameFromSerial(w, "label-%d");
    return 0;
}

void wdg_ToggleDraw(WdgWidget* w) {
    if (!w->visible) return;
    const int h = wdg_WindowHeight(w);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    wdg_Fill(w);
    wdg_Border(w);
    const int top = h - w->y - (w->height - 10) / 2;
    wdg_Color(w->style.foreground);
    wdg_Quad(w->x + 5, top, w->x + 15, top - 10);
    wdg_Color(w->style.background);
    wdg_Quad(w->x + 6, top - 1, w->x + 14, top - 9);
    if (w->int_value) {
        wdg_Color(w->style.foreground);
        wdg_Quad(w->x + 8, top - 8, w->x + 13, top - 3);
    }
    wdg_TextQuad(w, w->x + 20, h - w->y - (w->height - w->text_height) / 2 - 1, 1);
}

// The image stays the widget's own through the change; the next draw
// uploads it under the same name.
void wdg_ToggleUpdate(WdgWidget* w) {
    wdg_RenderText(w);
}

namespace {

int widget_init(WdgWidget* w, int count, char** names, char** values) {
    w->number = WDG_CHECKBOX;
    wdg_DefaultStyle(w, WDG_CHECKBOX);
    w->aspect = 1.0f;
    if (wdgProcessParams(w, count, names, values, 1) != 0) return -1;
    if (wdg_TakeFont(w, "[widget][checkbox]", WDG_SOURCE) != 0) return -1;
    if (wdg_ToggleInit(w) != 0) return -1;
    WDG_LOG("[widget][checkbox]",
            " - new widget: %s (%d) : %s %d, %d, %d %dx%d fontid: %d '%s' '%s' %dx%d\n", "CHECKBOX",
            WDG_CHECKBOX, w->background ? w->background : "(null)", w->x, w->y, w->serial, w->width,
            w->height, w->font_id, w->text ? w->text : "", w->name, w->text_width, w->text_height);
    return 0;
}

int widget_event(WdgWidget* w, WmEvent* e) {
    switch (e->kind) {
    case WDG_EV_DRAW:
        wdg_ToggleDraw(w);
        return 0;
    case WDG_EV_UPDATE:
        wdg_ToggleUpdate(w);
        return 0;
    case WMEV_MOUSE:
        if (!wdg_HitTest(w, e)) return 0;
        if (e->mouse_left) w->int_value = 1 - w->int_value;
        wdg_Notify(w, e);
        return 1;
    default:
        return wdg_DefaultEvent(w, e);
    }
}

} // namespace

const WdgKind wdg_KindCheckbox = {"CHECKBOX", WDG_CHECKBOX, widget_init, widget_event};
