// The steps the widget kinds are made of: the drawing steps (fill, border,
// text quad, focus ring), the text image each text-bearing kind renders its
// text into, the mouse hit test, and the destroy step every kind shares.
//
// A text-bearing widget owns its text image until the texture manager adopts
// it under the widget's texture name; from then on the texture node owns it
// and removing the node releases it. wdg_ReleaseTextImage knows which of the
// two holds it.
#define VARLINGS_GL_FRAMEWORK
#include <cstdio>
#include <cstring>

#include "gl/gl.h"
#include "tm/tm.h"
#include "widget/widget_internal.h"

// ---- Drawing -------------------------------------------------------------------

int wdg_WindowHeight(const WdgWidget* w) {
    WmWindow* window = w->parent ? w->parent : w->window;
    return window ? static_cast<int>(wmOptions(window, WMOPT_HEIGHT, 0)) : 0;
}

void wdg_Color(const float c[4]) {
    glColor4f(c[0], c[1], c[2], c[3]);
}

void wdg_Quad(float x1, float y1, float x2, float y2) {
    glBegin(GL_QUADS);
    glVertex2f(x1, y1);
    glVertex2f(x2, y1);
    glVertex2f(x2, y2);
    glVertex2f(x1, y2);
    glEnd();
}

void wdg_Fill(const WdgWidget* w) {
    const bool hovered = w->hover && !w->disabled;
    if (!w->style.fill && !(w->style.hover_fill && hovered)) return;
    const int top = wdg_WindowHeight(w) - w->y;
    wdg_Color(hovered ? w->style.hover : w->style.background);
    wdg_Quad(w->x, top, w->x + w->width, top - w->height);
}

// The right strip has a colour of its own (BRC). A strip whose colour is
// fully transparent is not drawn: blending is off here, and the default
// styles' zero border colours mean no border, not a black one.
void wdg_Border(const WdgWidget* w) {
    if (!w->style.border) return;
    const float top = wdg_WindowHeight(w) - w->y, x = w->x, wd = w->width, h = w->height;
    struct Strip {
        const float* color;
        float x1, y1, x2, y2;
    } strips[] = {
        {w->style.border_left, x, top, x + 1, top - h + 1},
        {w->style.border_top, x, top, x + wd, top - 1},
        {w->style.border_right, x + wd - 1, top, x + wd, top - h + 1},
        {w->style.border_bottom, x, top - h, x + wd, top - h + 1},
    };
    glBegin(GL_QUADS);
    for (const Strip& s : strips) {
        if (s.color[3] <= 0.0f) continue;
        wdg_Color(s.color);
        glVertex2f(s.x1, s.y1);
        glVertex2f(s.x2, s.y1);
        glVertex2f(s.x2, s.y2);
        glVertex2f(s.x1, s.y2);
    }
    glEnd();
}

void wdg_TextQuad(WdgWidget* w, int x, int y, int upload) {
    if (!w->image || !w->name) return;
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
    if (upload || w->dirty || !tmFind(w->name)) {
        tmLoadFromBitmap(w->name, w->image, TM_FILTER_LINEAR);
        w->dirty = 0;
    } else {
        tmBind(w->name);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    wdg_Color(w->style.text);
    const float s = static_cast<float>(w->text_width) / w->image->width;
    const float t = static_cast<float>(w->text_height) / w->image->height;
    const float x2 = x + w->text_width, y2 = y - w->text_height;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x, y);
    glTexCoord2f(s, 0);
    glVertex2f(x2, y);
    glTexCoord2f(s, t);
    glVertex2f(x2, y2);
    glTexCoord2f(0, t);
    glVertex2f(x, y2);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

void wdg_FocusRing(const WdgWidget* w) {
    if (!w->focused || !w->visible || w->disabled) return;
    const float top = wdg_WindowHeight(w) - w->y;
    const float x1 = w->x + 2, x2 = w->x + w->width - 2, y1 = top - 2, y2 = top - w->height + 2;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    wdg_Color(w->style.text);
    glBegin(GL_QUADS);
    const float strips[4][4] = {{x1, y1, x2, y1 - 1},  // top
                                {x1, y2 + 1, x2, y2},  // bottom
                                {x1, y1, x1 + 1, y2},  // left
                                {x2 - 1, y1, x2, y2}}; // right
    for (const auto& s : strips) {
        glVertex2f(s[0], s[1]);
        glVertex2f(s[2], s[1]);
        glVertex2f(s[2], s[3]);
        glVertex2f(s[0], s[3]);
    }
    glEnd();
}

// ---- Text image ----------------------------------------------------------------

int wdg_NewTextImage(WdgWidget* w, int width, int height) {
    if (wdg_ClaimImage(w, width, height) != 0) return -1;
    w->image = txCreateDummy(2, width, height);
    return w->image ? 0 : -1;
}

void wdg_RenderInto(WdgWidget* w) {
    if (!w->image || !w->style.font || !w->text) return;
    ftRender(w->style.font, w->image, w->text, &w->text_width, &w->text_height);
    w->dirty = 1;
}

void wdg_RenderText(WdgWidget* w) {
    if (!w->image) return;
    std::memset(w->image->data[0], 0, w->image->size[0]);
    if (w->style.font) ftSetColor(w->style.font, 0xFFFFFFFFu);
    wdg_RenderInto(w);
    w->dirty = 1;
}

void wdg_ReleaseTextImage(WdgWidget* w) {
    tmNode* node = w->name ? tmFind(w->name) : nullptr;
    if (node && node->image == w->image) w->image = nullptr; // the node releases it
    if (node) tmUnload(w->name);
    if (w->image) txFree(&w->image);
    errClear();
}

void wdg_NameFromSerial(WdgWidget* w, const char* format) {
    SYS_MemFree(&w->name);
    char name[32];
    std::snprintf(name, sizeof name, format, w->serial);
    w->name = SYS_StrDup(name);
}

// ---- Events --------------------------------------------------------------------

int wdg_HitTest(WdgWidget* w, const WmEvent* e) {
    if (!w->visible || w->disabled) return 0;
    w->hover = e->mouse_x > w->x && e->mouse_x < w->x + w->width && e->mouse_y > w->y &&
                       e->mouse_y < w->y + w->height
                   ? 1
                   : 0;
    return w->hover;
}

void wdg_Notify(WdgWidget* w, WmEvent* e) {
    if (w->callback) w->callback(w, e);
}

void wdg_ReleaseStrings(WdgWidget* w) {
    SYS_MemFree(&w->text);
    SYS_MemFree(&w->name);
    SYS_MemFree(&w->source);
    SYS_MemFree(&w->background);
    SYS_MemFree(&w->string_value);
    SYS_MemFree(&w->style.font_file);
}

// ---- Destroy -------------------------------------------------------------------

void wdg_Destroy(WdgWidget* w) {
    if (w->image) wdg_ReleaseTextImage(w);
    SYS_MemFree(&w->members);
    // FONT and STYLE own the font they made; the others only borrow one.
    if ((w->number == WDG_FONT || w->number == WDG_STYLE) && w->style.font)
        ftFreeFont(w->style.font);
    w->style.font = nullptr;
    if (w->window) wmDeleteWindow(w->window);
    w->window = nullptr;
    wdg_ReleaseStrings(w);
    errClear();
}

int wdg_DefaultEvent(WdgWidget* w, WmEvent* e) {
    if (e->kind == WDG_EV_DESTROY) wdg_Destroy(w);
    return 0;
}
