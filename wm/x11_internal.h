// X11 side of the window manager, shared by the x11_* and glx_* files: the
// display connection, the per-window platform record and the X error trap.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "wm/wm_internal.h"

// What X needs per window beyond the shared record (WmWindow.platform).
struct X11Window {
    XVisualInfo* visual; // from the chosen GL configuration
    Colormap colormap;
    int mapped; // 1 once MapNotify was seen, 0 after an unmap
};

// The module's connection: null before the first wmInit, then open for good.
Display* wmDisplayX11(void);
// The platform record of a window, made on first use (null without memory).
X11Window* wmPlatformX11(WmWindow* window);

// X reports errors asynchronously; calls that may fail are bracketed by
// these. wmTrapEndX11 syncs and returns the first error code seen (0 none).
void wmTrapBeginX11(void);
int wmTrapEndX11(void);
