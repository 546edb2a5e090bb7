// RADIOBUTTON: one choice of a group (GID). Selecting it, with the mouse or
// by a VALUE in the file, clears every other radio button of the same group
// in the set; of two selected in the file the later one wins. It looks like
// a check box.
#define WDG_SOURCE "widget-radiobutton"
#include "widget/widget_internal.h"

namespace {

// This one selected, the rest of its group cleared.
void Select(WdgWidget* w, WdgSet* set) {
    WDG_FOR_EACH(set, other) {
        if (other->number == WDG_RADIOBUTTON && other->group == w->group) other->int_value = 0;
    }
    w->int_value = 1;
}

int widget_init(WdgWidget* w, int count, char** names, char** values) {
    w->number = WDG_RADIOBUTTON;
    wdg_DefaultStyle(w, WDG_RADIOBUTTON);
    w->aspect = 1.0f;
    if (wdgProcessParams(w, count, names, values, 1) != 0) return -1;
    if (wdg_TakeFont(w, "[widget][radiobutton]", WDG_SOURCE) != 0) return -1;
    if (wdg_ToggleInit(w) != 0) return -1;
    if (w->int_value) Select(w, w->set); // the set holds the earlier ones only
    WDG_LOG("[widget][radiobutton]", " - new widget: %s (%d) : %d, %d, %d %dx%d '%s'\n",
            "RADIOBUTTON", WDG_RADIOBUTTON, w->x, w->y, w->serial, w->width, w->height,
            w->text ? w->text : "");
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
        if (e->mouse_left) Select(w, w->set);
        wdg_Notify(w, e);
        return 1;
    default:
        return wdg_DefaultEvent(w, e);
    }
}

} // namespace

const WdgKind wdg_KindRadiobutton = {"RADIOBUTTON", WDG_RADIOBUTTON, widget_init, widget_event};
