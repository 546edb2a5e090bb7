// IMG: a picture from a texture file (SRC), drawn blended in the foreground
// colour. Its size comes from the image when it is shown: with only a WIDTH
// the height keeps the image's proportions times ASPECT, with neither the
// image's own size. Mouse events inside it reach the callback with the
// position made relative to the image (each widget gets its own copy of the
// event, so this never changes what later widgets see).
#define WDG_SOURCE "widget-img"
#define VARLINGS_GL_FRAMEWORK
#include "gl/gl.h"
#include "tm/tm.h"
#include "widget/widget_internal.h"

namespace {

int widget_init(WdgWidget* w, int count, char** names, char** values) {
    w->number = WDG_IMG;
    wdg_DefaultStyle(w, WDG_IMG);
    w->aspect = 1.0f;
    if (wdgProcessParams(w, count, names, values, 1) != 0) return -1;
    if (!w->source) WDG_LOG("[widget][img]", " ! widget_img: texture is not defined.\n");
    WDG_LOG("[widget][img]", " - new widget: %s (%d) : %s %d, %d, %d %dx%d %d\n", "IMG", WDG_IMG,
            w->source ? w->source : "(null)", w->x, w->y, w->serial, w->width, w->height,
            w->filter);
    return 0;
}

void Show(WdgWidget* w) {
    if (!w->visible || !w->source) return;
    if (tmLoad(w->source, w->filter) < 0) {
        errClear();
        return;
    }
    const txBitmap* image = tmGetBitmap(w->source);
    if (!image || image->width <= 0) return;
    if (w->width && !w->height)
        w->height = static_cast<int>(static_cast<float>(w->width) / image->width * image->height *
                                     w->aspect);
    else if (!w->width) {
        w->width = image->width;
        if (!w->height) w->height = image->height;
    }
}

void Draw(WdgWidget* w) {
    if (!w->visible || !w->source || tmBind(w->source) != 0) {
        errClear();
        return;
    }
    const float top = wdg_WindowHeight(w) - w->y;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    wdg_Color(w->style.foreground);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(w->x, top);
    glTexCoord2f(1, 0);
    glVertex2f(w->x + w->width, top);
    glTexCoord2f(1, 1);
    glVertex2f(w->x + w->width, top - w->height);
    glTexCoord2f(0, 1);
    glVertex2f(w->x, top - w->height);
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

int widget_event(WdgWidget* w, WmEvent* e) {
    switch (e->kind) {
    case WDG_EV_SHOW:
        Show(w);
        return 0;
    case WDG_EV_DRAW:
        Draw(w);
        return 0;
    case WMEV_MOUSE:
        if (!wdg_HitTest(w, e)) return 0;
        e->mouse_x = e->mouse_x - w->x - 1;
        e->mouse_y = e->mouse_y - w->y - 1;
        wdg_Notify(w, e);
        return 1;
    case WDG_EV_DESTROY:
        if (w->source) tmUnload(w->source);
        return wdg_DefaultEvent(w, e);
    default:
        return wdg_DefaultEvent(w, e);
    }
}

} // namespace

const WdgKind wdg_KindImg = {"IMG", WDG_IMG, widget_init, widget_event};
