// LABEL: a line of text on its own background colour. Its text image is as
// large as the widget (256 x 32 by default); the text is rendered in the
// text colour, made a texture when the label is shown and replaced when the
// text changes, and drawn with the colour-keyed blend of all text quads.
#define WDG_SOURCE "widget-label"
#define VARLINGS_GL_FRAMEWORK
#include <cstring>

#include "gl/gl.h"
#include "tm/tm.h"
#include "widget/widget_internal.h"

namespace {

// Fills the image with the background colour and renders the text over it.
void Render(WdgWidget* w) {
    if (!w->image) return;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(w->style.background[i] * 255.0f);
    if (txOptions(TX_OPT_GET_ORDER, 0) != 1)
        std::swap(bytes[0], bytes[3]), std::swap(bytes[1], bytes[2]);
    uint8_t* p = w->image->data[0];
    for (int i = 0; i < w->image->width * w->image->height; ++i, p += 4)
        std::memcpy(p, bytes, 4);
    if (w->style.font) ftSetColor(w->style.font, wdgPackColor(w->style.text));
    wdg_RenderInto(w);
}

int widget_init(WdgWidget* w, int count, char** names, char** values) {
    w->number = WDG_LABEL;
    wdg_DefaultStyle(w, WDG_LABEL);
    w->width = 256;
    w->height = 32;
    w->depth = 1.0f;
    if (wdgProcessParams(w, count, names, values, 1) != 0) return -1;
    if (w->font_id) {
        FtFont* font = wdg_FindFont(w, w->font_id);
        if (!font) {
            WDG_LOG("[widget][label]", " ! font id not found.\n");
            errSetLastError(SYS_ERR_ARGUMENT);
            return -1;
        }
        w->style.font = font;
    }
    wdg_NameFromSerial(w, "label-%d");
    // The text image is the label's size, so the size is what the budget
    // bounds.
    if (wdg_NewTextImage(w, w->width, w->height) != 0) return -1;
    WDG_LOG("[widget][label]",
            " - new widget: %s (%d) : %d, %d, %d %dx%d title: '%s'\n   - texture id: %s\n", "LABEL",
            WDG_LABEL, w->x, w->y, w->serial, w->text_width, w->text_height, w->text ? w->text : "",
            w->name);
    return 0;
}

int widget_event(WdgWidget* w, WmEvent* e) {
    switch (e->kind) {
    case WDG_EV_SHOW:
        Render(w);
        if (w->image) tmLoadFromBitmap(w->name, w->image, TM_FILTER_LINEAR);
        w->dirty = 0;
        return 0;
    case WDG_EV_UPDATE:
        Render(w); // uploaded at the next draw, in the label's own context
        return 0;
    case WDG_EV_DRAW:
        if (!w->visible) return 0;
        wdg_TextQuad(w, w->x, wdg_WindowHeight(w) - w->y, 0);
        return 1;
    default:
        return wdg_DefaultEvent(w, e);
    }
}

} // namespace

const WdgKind wdg_KindLabel = {"LABEL", WDG_LABEL, widget_init, widget_event};
