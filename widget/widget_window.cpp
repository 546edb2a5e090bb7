// WINDOW: the set's window. It opens a window of the window manager with its
// own GL context, clears it in its background colour (or covers it with its
// background texture) and sets up the 2D projection in which every other
// widget draws: one unit per pixel, origin at the bottom left. It passes
// every window-manager event on to the application callback, and calls the
// callback after each draw and show as well.
#define WDG_SOURCE "widget-window"
#define VARLINGS_GL_FRAMEWORK
#include "gl/gl.h"
#include "tm/tm.h"
#include "widget/widget_internal.h"

namespace {

void Draw(WdgWidget* w) {
    WmWindow* window = w->window;
    wmMakeCurrent(window);
    const int width = static_cast<int>(wmOptions(window, WMOPT_WIDTH, 0));
    const int height = static_cast<int>(wmOptions(window, WMOPT_HEIGHT, 0));
    glViewport(0, 0, width, height);
    const float* bg = w->style.background;
    glClearColor(bg[0], bg[1], bg[2], bg[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glLineWidth(1.0f);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (w->background && tmBind(w->background) == 0) {
        wdg_Color(w->style.foreground);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(0, height);
        glTexCoord2f(1, 0);
        glVertex2f(width, height);
        glTexCoord2f(1, 1);
        glVertex2f(width, 0);
        glTexCoord2f(0, 1);
        glVertex2f(0, 0);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }
    errClear();
}

int widget_init(WdgWidget* w, int count, char** names, char** values) {
    w->number = WDG_WINDOW;
    const int desktopWidth = static_cast<int>(wmOptions(nullptr, WMOPT_DESKTOP_WIDTH, 0));
    const int desktopHeight = static_cast<int>(wmOptions(nullptr, WMOPT_DESKTOP_HEIGHT, 0));
    wdg_DefaultStyle(w, WDG_WINDOW);
    w->x = w->y = -1;
    w->width = 640;
    w->height = 480;
    if (wdgProcessParams(w, count, names, values, 1) != 0) return -1;
    // The window by the desktop: a larger one cannot be seen whole, and its
    // frame buffer alone could take gigabytes.
    const int maxWidth = desktopWidth > 0 ? desktopWidth : WDG_MAX_WINDOW_SIDE;
    const int maxHeight = desktopHeight > 0 ? desktopHeight : WDG_MAX_WINDOW_SIDE;
    if (w->width < 1 || w->height < 1 || w->width > maxWidth || w->height > maxHeight)
        return wdg_Refuse(w, "a window of %d x %d pixels; the desktop holds 1 x 1 to %d x %d",
                          w->width, w->height, maxWidth, maxHeight);
    if (w->x == -1) w->x = (desktopWidth - w->width) / 2;
    if (w->y == -1) w->y = (desktopHeight - w->height) / 2;
    w->window = wmNewWindow(w->x, w->y, w->width, w->height);
    if (!w->window) return -1;
    wmOptions(w->window, WMOPT_TITLE, reinterpret_cast<intptr_t>(w->text ? w->text : ""));
    wmOptions(w->window, WMOPT_EVENT_CALLBACK, reinterpret_cast<intptr_t>(wdg_Dispatcher()));
    wmOptions(w->window, WMOPT_RESIZABLE, w->resizable);
    wmOptions(w->window, 109, w->dnd);
    WDG_LOG("[widget][window]", " - new widget: WINDOW (%d) : %d, %d %dx%d (%d)\n", w->id, w->x,
            w->y, w->width, w->height, w->fullscreen);
    return 0;
}

int widget_event(WdgWidget* w, WmEvent* e) {
    switch (e->kind) {
    case WDG_EV_SHOW:
        if (!w->visible) return 0;
        WDG_LOG("[widget][window]", " - show window.\n");
        wmShowWindow(w->window);
        if (w->window->gl_context) wmMakeCurrent(w->window);
        WDG_LOG("[widget][window]", " - load texutre.\n");
        if (w->background) tmLoad(w->background, w->filter);
        Draw(w);
        wdg_Notify(w, e);
        return 1;
    case WDG_EV_DRAW:
        if (!w->visible) return 0;
        Draw(w);
        wdg_Notify(w, e);
        return 1;
    case WDG_EV_HIDE:
        WDG_LOG("[widget][window]", " ! hide window (%s).\n", w->text ? w->text : "");
        wmHideWindow(w->window);
        return 0;
    case WDG_EV_DESTROY:
        // The background texture goes while its window's context is there.
        if (w->background) tmUnload(w->background);
        return wdg_DefaultEvent(w, e);
    case WMEV_KEY:
    case WMEV_MOUSE:
    case WMEV_WINDOW:
        wdg_Notify(w, e);
        return 1;
    default:
        return 0;
    }
}

} // namespace

const WdgKind wdg_KindWindow = {"WINDOW", WDG_WINDOW, widget_init, widget_event};
