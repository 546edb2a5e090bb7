// X11 windows and events for the window manager.
//
// One display connection serves every window of the module. A window is an
// ordinary top-level X window created with the visual of its GL
// configuration; the framework's style bits become window-manager hints
// (_MOTIF_WM_HINTS for the caption and frame, WM_NORMAL_HINTS for position
// and a fixed size), a close click arrives as WM_DELETE_WINDOW, full screen
// is asked for with _NET_WM_STATE_FULLSCREEN. Without a window manager (a
// virtual server in tests) the server honours position and size as given.
//
// wmPumpX11 drains the connection's queue and hands each event of one of our
// windows to the shared translation (wm_Emit*): keys by keysym through the
// key code table, buttons 1-3 as left, middle, right, buttons 4 and 5 as the
// wheel, ConfigureNotify as a size/position change. Key auto-repeat is
// reported as repeated presses without releases, like the desktop
// the framework first ran on.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/sys.h"
#include "wm/x11_internal.h"

namespace {

Display* s_display = nullptr;
Cursor s_invisible = 0;
unsigned int s_numLockMask = 0;
int s_trapDepth = 0;
int s_trapError = 0;

Atom s_wmProtocols, s_wmDelete, s_motifHints, s_netState, s_netFullscreen, s_netName, s_utf8;

int OnXError(Display*, XErrorEvent* error) {
    if (s_trapDepth > 0) {
        if (!s_trapError) s_trapError = error->error_code;
        return 0;
    }
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " ! X error %d (request %d.%d)\n", error->error_code,
            error->request_code, error->minor_code);
    return 0;
}

// The connection itself is gone (the server ended or dropped us): nothing
// more can be drawn or asked, so the program ends with code 1 after saying
// why. The exit guard still puts back what it can through its own
// connection; should that fail the same way, the second call leaves at once.
int OnXIOError(Display* display) {
    static volatile sig_atomic_t s_lost = 0;
    if (s_lost) _exit(1);
    s_lost = 1;
    std::fprintf(stderr, "[wm] the connection to the X server %s is lost; ending.\n",
                 DisplayString(display));
    SYS_LOG(SYS_DBG_LEVEL_ERROR, "[wm]", " ! the connection to the X server %s is lost.\n",
            DisplayString(display));
    std::exit(1);
}

void SleepMs(int ms) {
    timespec t = {0, ms * 1000000L};
    nanosleep(&t, nullptr);
}

unsigned int FindNumLockMask(Display* dpy) {
    unsigned int mask = 0;
    XModifierKeymap* map = XGetModifierMapping(dpy);
    if (!map) return 0;
    const KeyCode numLock = XKeysymToKeycode(dpy, XK_Num_Lock);
    for (int mod = 0; mod < 8 && numLock; ++mod)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[mod * map->max_keypermod + k] == numLock) mask = 1u << mod;
    XFreeModifiermap(map);
    return mask;
}

Cursor InvisibleCursor() {
    if (s_invisible || !s_display) return s_invisible;
    static const char kEmpty[1] = {0};
    Window root = DefaultRootWindow(s_display);
    Pixmap blank = XCreateBitmapFromData(s_display, root, kEmpty, 1, 1);
    XColor black;
    std::memset(&black, 0, sizeof black);
    s_invisible = XCreatePixmapCursor(s_display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(s_display, blank);
    return s_invisible;
}

bool IsKeypadDigit(KeySym sym) {
    return (sym >= XK_KP_0 && sym <= XK_KP_9) || sym == XK_KP_Decimal;
}

// The keypad gives its digits while Num Lock is on and its navigation keys
// otherwise, as the desktop the key table was made for does.
KeySym LookupKey(XKeyEvent* key) {
    KeySym sym = XLookupKeysym(key, 0);
    if (sym >= XK_KP_Space && sym <= XK_KP_Equal) {
        KeySym digit = XLookupKeysym(key, 1);
        if ((key->state & s_numLockMask) && IsKeypadDigit(digit)) sym = digit;
    }
    return sym;
}

// An X server without detectable auto-repeat sends a release directly
// followed by a press of the same key at the same time for every repeat.
bool IsRepeatRelease(XEvent& ev) {
    if (!XEventsQueued(s_display, QueuedAfterReading)) return false;
    XEvent next;
    XPeekEvent(s_display, &next);
    return next.type == KeyPress && next.xkey.window == ev.xkey.window &&
           next.xkey.time == ev.xkey.time && next.xkey.keycode == ev.xkey.keycode;
}

void Translate(XEvent& ev) {
    WmWindow* window = wm_FindWindow(ev.xany.window);
    if (!window) return;
    switch (ev.type) {
    case KeyPress:
        wm_EmitKey(window, 1, wmKeyCode(LookupKey(&ev.xkey)));
        break;
    case KeyRelease:
        if (IsRepeatRelease(ev)) break;
        wm_EmitKey(window, 0, wmKeyCode(LookupKey(&ev.xkey)));
        break;
    case ButtonPress:
    case ButtonRelease: {
        const bool down = ev.type == ButtonPress;
        const int x = ev.xbutton.x, y = ev.xbutton.y;
        switch (ev.xbutton.button) {
        case Button1:
            wm_EmitMouse(window, down ? WM_MOUSE_LEFT_DOWN : WM_MOUSE_LEFT_UP, 0, x, y);
            break;
        case Button2:
            wm_EmitMouse(window, down ? WM_MOUSE_MIDDLE_DOWN : WM_MOUSE_MIDDLE_UP, 0, x, y);
            break;
        case Button3:
            wm_EmitMouse(window, down ? WM_MOUSE_RIGHT_DOWN : WM_MOUSE_RIGHT_UP, 0, x, y);
            break;
        case Button4:
            if (down) wm_EmitMouse(window, WM_MOUSE_MOVE, 1, x, y);
            break;
        case Button5:
            if (down) wm_EmitMouse(window, WM_MOUSE_MOVE, -1, x, y);
            break;
        default:
            break;
        }
        break;
    }
    case MotionNotify:
        wm_EmitMouse(window, WM_MOUSE_MOVE, 0, ev.xmotion.x, ev.xmotion.y);
        break;
    case ClientMessage:
        if (ev.xclient.message_type == s_wmProtocols &&
            static_cast<Atom>(ev.xclient.data.l[0]) == s_wmDelete)
            wm_EmitWindow(window, WM_WINDOW_CLOSE, 0, 0, 0, 0);
        break;
    case DestroyNotify:
        if (ev.xdestroywindow.window == window->hwnd)
            wm_EmitWindow(window, WM_WINDOW_CLOSE, 0, 0, 0, 0);
        break;
    case ConfigureNotify:
        if (ev.xconfigure.window == window->hwnd)
            wm_EmitWindow(window, WM_WINDOW_SIZE, ev.xconfigure.x, ev.xconfigure.y,
                          ev.xconfigure.width, ev.xconfigure.height);
        break;
    default:
        break;
    }
}

} // namespace

// ---- Connection ------------------------------------------------------------------------

Display* wmDisplayX11(void) {
    return s_display;
}

int wmOpenX11(void) {
    if (s_display) return 0;
    s_display = XOpenDisplay(nullptr);
    if (!s_display) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " ! unable to open display '%s'.\n",
                XDisplayName(nullptr));
        return -1;
    }
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
    s_wmProtocols = XInternAtom(s_display, "WM_PROTOCOLS", False);
    s_wmDelete = XInternAtom(s_display, "WM_DELETE_WINDOW", False);
    s_motifHints = XInternAtom(s_display, "_MOTIF_WM_HINTS", False);
    s_netState = XInternAtom(s_display, "_NET_WM_STATE", False);
    s_netFullscreen = XInternAtom(s_display, "_NET_WM_STATE_FULLSCREEN", False);
    s_netName = XInternAtom(s_display, "_NET_WM_NAME", False);
    s_utf8 = XInternAtom(s_display, "UTF8_STRING", False);
    Bool supported = False;
    XkbSetDetectableAutoRepeat(s_display, True, &supported);
    s_numLockMask = FindNumLockMask(s_display);
    return 0;
}

void wmTrapBeginX11(void) {
    if (s_trapDepth++ == 0) s_trapError = 0;
}

int wmTrapEndX11(void) {
    if (s_display) XSync(s_display, False);
    const int error = s_trapError;
    if (s_trapDepth > 0 && --s_trapDepth == 0) s_trapError = 0;
    return error;
}

X11Window* wmPlatformX11(WmWindow* window) {
    if (!window->platform) window->platform = SYS_MemGet(sizeof(X11Window), "X11 window");
    return static_cast<X11Window*>(window->platform);
}

// ---- Windows ----------------------------------------------------------------------------

int wmCreateWindowX11(WmWindow* window) {
    X11Window* p = wmPlatformX11(window);
    if (!s_display || !p || !p->visual) return -1;
    Window root = RootWindow(s_display, p->visual->screen);
    wmTrapBeginX11();
    p->colormap = XCreateColormap(s_display, root, p->visual->visual, AllocNone);
    XSetWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    attributes.colormap = p->colormap;
    attributes.background_pixel = BlackPixel(s_display, p->visual->screen);
    attributes.border_pixel = 0;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | StructureNotifyMask | FocusChangeMask |
                            ExposureMask;
    Window handle =
        XCreateWindow(s_display, root, window->x, window->y, window->width, window->height, 0,
                      p->visual->depth, InputOutput, p->visual->visual,
                      CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    if (wmTrapEndX11() != 0 || !handle) {
        if (p->colormap) XFreeColormap(s_display, p->colormap);
        p->colormap = 0;
        return -1;
    }
    window->hwnd = handle;
    XSetWMProtocols(s_display, handle, &s_wmDelete, 1);
    XClassHint hint;
    hint.res_name = const_cast<char*>("varlings");
    hint.res_class = const_cast<char*>("varlings");
    XSetClassHint(s_display, handle, &hint);
    wmSetTitleX11(window);
    wmApplyStyleX11(window);
    return 0;
}

void wmDestroyWindowX11(WmWindow* window) {
    X11Window* p = static_cast<X11Window*>(window->platform);
    if (s_display && window->hwnd) XDestroyWindow(s_display, window->hwnd);
    if (p) {
        if (s_display && p->colormap) XFreeColormap(s_display, p->colormap);
        if (p->visual) XFree(p->visual);
        SYS_MemFree(&window->platform);
    }
    window->hwnd = 0;
    // Gone from the screen when the call returns, not some time later.
    if (s_display) XSync(s_display, False);
}

void wmShowWindowX11(WmWindow* window) {
    X11Window* p = static_cast<X11Window*>(window->platform);
    if (!s_display || !window->hwnd || !p) return;
    if (!p->mapped) {
        XMapRaised(s_display, window->hwnd);
        XFlush(s_display);
        // Focus can only go to a viewable window; wait for the map, but never
        // for long (a window manager may keep it iconic).
        XEvent ev;
        for (int waited = 0; waited < 2000; ++waited) {
            if (XCheckTypedWindowEvent(s_display, window->hwnd, MapNotify, &ev)) {
                p->mapped = 1;
                break;
            }
            SleepMs(1);
        }
    } else {
        XRaiseWindow(s_display, window->hwnd);
    }
    if (p->mapped) {
        wmTrapBeginX11();
        XSetInputFocus(s_display, window->hwnd, RevertToParent, CurrentTime);
        wmTrapEndX11();
    }
}

void wmHideWindowX11(WmWindow* window) {
    X11Window* p = static_cast<X11Window*>(window->platform);
    if (!s_display || !window->hwnd || !p) return;
    XUnmapWindow(s_display, window->hwnd);
    XFlush(s_display);
    p->mapped = 0;
}

void wmSetTitleX11(WmWindow* window) {
    if (!s_display || !window->hwnd) return;
    const char* title = window->title ? window->title : "";
    XStoreName(s_display, window->hwnd, title);
    XChangeProperty(s_display, window->hwnd, s_netName, s_utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title),
                    static_cast<int>(std::strlen(title)));
    XSync(s_display, False); // other clients see it once we return
}

void wmApplyStyleX11(WmWindow* window) {
    if (!s_display || !window->hwnd) return;
    // Caption and frame come and go together with the caption bits of the style.
    struct {
        unsigned long flags, functions, decorations;
        long input_mode;
        unsigned long status;
    } motif = {2, 0, (window->style & 0x00C00000u) ? 1ul : 0ul, 0, 0};
    XChangeProperty(s_display, window->hwnd, s_motifHints, s_motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&motif), 5);
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = USPosition | USSize | PPosition | PSize;
        hints->x = window->x;
        hints->y = window->y;
        hints->width = window->width;
        hints->height = window->height;
        if (!(window->style & WM_STYLE_SIZEFRAME)) {
            hints->flags |= PMinSize | PMaxSize;
            hints->min_width = hints->max_width = window->width;
            hints->min_height = hints->max_height = window->height;
        }
        XSetWMNormalHints(s_display, window->hwnd, hints);
        XFree(hints);
    }
    XSync(s_display, False); // other clients see it once we return
}

void wmMoveResizeX11(WmWindow* window) {
    if (!s_display || !window->hwnd) return;
    wmApplyStyleX11(window);
    XMoveResizeWindow(s_display, window->hwnd, window->x, window->y, window->width, window->height);
    XFlush(s_display);
}

void wmApplyCursorX11(int visible) {
    if (!s_display) return;
    Cursor hidden = visible ? 0 : InvisibleCursor();
    for (SYS_List_t* node = wm_Windows(); node; node = node->next) {
        WmWindow* window = static_cast<WmWindow*>(node->data);
        if (!window || !window->hwnd) continue;
        if (visible)
            XUndefineCursor(s_display, window->hwnd);
        else
            XDefineCursor(s_display, window->hwnd, hidden);
    }
    XFlush(s_display);
}

void wmSetFullscreenX11(WmWindow* window) {
    if (!s_display || !window->hwnd) return;
    // Full screen means the window covers the display mode in use. When the
    // mode switch was refused the window keeps its own size, so a window
    // manager must not stretch it over the larger desktop.
    int width = 0, height = 0;
    if (!dmOutputSizeX11(&width, &height) || width != window->width || height != window->height) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " - full screen kept at %dx%d on a %dx%d display.\n",
                window->width, window->height, width, height);
        return;
    }
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window->hwnd;
    ev.xclient.message_type = s_netState;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 1; // add
    ev.xclient.data.l[1] = static_cast<long>(s_netFullscreen);
    ev.xclient.data.l[3] = 1; // normal application
    XSendEvent(s_display, DefaultRootWindow(s_display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(s_display);
}

void wmPumpX11(void) {
    if (!s_display) return;
    while (XPending(s_display)) {
        XEvent ev;
        XNextEvent(s_display, &ev);
        Translate(ev);
    }
}
