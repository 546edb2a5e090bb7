// BUTTON: a text button (a filled, bordered box with its text centred) or an
// image button (SRC: a picture of four equal bands stacked top to bottom for
// the normal, hovered, pressed and disabled look). Mouse events inside it
// update hover and pressed and reach the callback.
#define WDG_SOURCE "widget-button"
#define VARLINGS_GL_FRAMEWORK
#include "gl/gl.h"
#include "tm/tm.h"
#include "widget/widget_internal.h"

namespace {

// Sets the kind and default style before wdgProcessParams so that attributes override them.
// Returns -1 as soon as the params, the font or the text image fail.
int widget_init(WdgWidget* w, int count, char** names, char** values) {
    w->number = WDG_BUTTON;
    wdg_DefaultStyle(w, WDG_BUTTON);
    w->aspect = 1.0f;
    if (wdgProcessParams(w, count, names, values, 1) != 0) return -1;
    // An image button needs no font or text image. Only a text button renders its text into a 512
    // x 64 image and takes a "label-%d" name.
    if (w->source) {
        WDG_LOG("[widget][button]", " button texture: %s\n", w->source);
    } else {
        if (wdg_TakeFont(w, "[widget][button]", WDG_SOURCE) != 0) return -1;
        if (wdg_NewTextImage(w, 512, 64) != 0) return -1;
        wdg_RenderText(w);
        wdg_NameFromSerial(w, "label-%d");
    }
    WDG_LOG("[widget][button]",
            " - new widget: %s (%d) : %s %d, %d, %d %dx%d fontid: %d '%s' '%s' %dx%d\n", "BUTTON",
            WDG_BUTTON, w->background ? w->background : "(null)", w->x, w->y, w->serial, w->width,
            w->height, w->font_id, w->text ? w->text : "", w->name ? w->name : "(null)",
            w->text_width, w->text_height);
    return 0;
}

// On show, loads SRC and sizes the widget to one band: a 64 x 256 picture gives 64 x 64. A failed
// load clears the error and keeps the old size.
void Show(WdgWidget* w) {
    if (!w->visible || !w->source) return;
    if (tmLoad(w->source, TM_FILTER_LINEAR) < 0) {
        errClear();
        return;
    }
    const txBitmap* image = tmGetBitmap(w->source);
    if (!image) return;
    w->width = image->width;
    w->height = image->height / 4;
}

void Draw(WdgWidget* w) {
    if (!w->visible) return;
    // GL's y runs upward, so the widget's top edge is the window height minus y.
    const int top = wdg_WindowHeight(w) - w->y;
    if (w->source) {
        // Disabled wins over pressed and pressed over hover; the state picks the band.
        const int state = w->disabled ? 3 : w->pressed ? 2 : w->hover ? 1 : 0;
        if (tmBind(w->source) != 0) {
            errClear();
            return;
        }
        glDisable(GL_BLEND);
        wdg_Color(w->style.foreground);
        // Each band is a quarter of the texture height, so pressed (2) samples t from 0.5 to 0.75.
        const float t0 = state / 4.0f, t1 = t0 + 0.25f;
        glBegin(GL_QUADS);
        glTexCoord2f(0, t0);
        glVertex2f(w->x, top);
        glTexCoord2f(1, t0);
        glVertex2f(w->x + w->width, top);
        glTexCoord2f(1, t1);
        glVertex2f(w->x + w->width, top - w->height);
        glTexCoord2f(0, t1);
        glVertex2f(w->x, top - w->height);
        glEnd();
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    wdg_Fill(w);
    wdg_Border(w);
    // Centres the text: a 100-wide button with 60-wide text starts it at x + 20.
    wdg_TextQuad(w, w->x + (w->width - w->text_width) / 2, top - (w->height - w->text_height) / 2,
                 1);
}

int widget_event(WdgWidget* w, WmEvent* e) {
    switch (e->kind) {
    case WDG_EV_SHOW:
        Show(w);
        return 0;
    case WDG_EV_DRAW:
        Draw(w);
        return 0;
    case WDG_EV_UPDATE:
        if (!w->source) wdg_RenderText(w); // uploaded at the next draw
        return 0;
    case WMEV_MOUSE:
        // Outside the button, pressed is cleared so a press dragged off does not stay down, and 0
        // is returned. Inside, pressed follows the left button, the callback runs, and 1 is
        // returned.
        if (!wdg_HitTest(w, e)) {
            w->pressed = 0;
            return 0;
        }
        w->pressed = e->mouse_left;
        wdg_Notify(w, e);
        return 1;
    case WDG_EV_DESTROY:
        // The picture texture is the button's own to unload before the shared destroy step runs.
        if (w->source) tmUnload(w->source);
        return wdg_DefaultEvent(w, e);
    default:
        return wdg_DefaultEvent(w, e);
    }
}

} // namespace

const WdgKind wdg_KindButton = {"BUTTON", WDG_BUTTON, widget_init, widget_event};
