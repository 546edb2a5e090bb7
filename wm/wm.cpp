// Window manager, the part every platform shares: module start and end, the
// window records and their options, the show-cursor counter and the rules
// that turn what the platform reports into WmEvent records.
//
// A window's life: wmNewWindow makes the zero-filled record and puts it at
// the front of the window list; options may be set at any time and are
// stored in the record; wmShowWindow creates the system window from the
// record (style, title, cursor flag) and makes its GL context current;
// wmDeleteWindow takes everything down again. Events flow the other way:
// wmProcessMessages asks the platform layer to drain its queue, and the
// platform layer calls wm_Emit* with what it saw; those build the event on
// the stack and call the window's callback.
//
// Without an X display a program that only draws into files may ask for
// off-screen windows (WMOPT_OFFSCREEN): wmInit then starts EGL instead of
// connecting, and a window is a pbuffer with its context (egl_context.cpp);
// everything that would speak to the display is skipped, so the records,
// options and counters behave the same either way.
//
// The show-cursor counter behaves like the desktop counter of the platform
// the framework first ran on: hiding moves it down by two, showing up by two, and the
// pointer is visible over our windows while it is 0 or more.
#include "wm/wm_internal.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/sys.h"
#include "gl/gl.h"

namespace {

SYS_List_t* s_windows = nullptr;
int s_cursor = 0;
WmDesktop s_desktop = {0, 0, 0, 0};
char* s_driverName = nullptr;
int s_videoMemory = 0;
int s_stencilBits = 0;                     // asked of every window shown later (WMOPT_STENCIL_BITS)
int s_offscreenAsked = WM_OFFSCREEN_NEVER; // WMOPT_OFFSCREEN
bool s_offscreen = false;                  // wmInit chose EGL: no display is open
unsigned long s_offscreenIds = 0;          // stands in for the system window id
char s_problem[640] = "";                  // wmInitProblem

// Says why wmInit fails: `format` takes `detail`, then the command that runs
// this program under a virtual X server.
int Refuse(int code, const char* format, const char* detail) {
    char xvfbRun[160];
    std::snprintf(xvfbRun, sizeof xvfbRun, "xvfb-run -a -s \"-screen 0 1920x1080x24\" %s ...",
                  program_invocation_short_name);
    std::snprintf(s_problem, sizeof s_problem, format, detail, xvfbRun);
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " ! %s\n", s_problem);
    errSetLastError(code);
    return -1;
}

bool NoDisplaySet() {
    const char* display = std::getenv("DISPLAY");
    return !display || !*display;
}

// Starts EGL when the program asked for off-screen windows now; true when
// windows will be drawn off-screen.
bool StartOffscreen(bool noDisplay) {
    if (s_offscreenAsked == WM_OFFSCREEN_NEVER) return false;
    if (s_offscreenAsked == WM_OFFSCREEN_NO_DISPLAY && !noDisplay) return false;
    if (wmInitEGL() != 0) return false;
    s_offscreen = true;
    s_desktop = {0, 0, 24, 0};
    return true;
}

// Window style bits: the decorated window, and the sizing frame.
constexpr uint32_t kDecorated = WM_STYLE_DEFAULT;

void Dispatch(WmEvent& event) {
    if (event.window && event.window->callback) event.window->callback(&event);
}

bool NeedsWindow(unsigned int option) {
    switch (option) {
    case WMOPT_EVENT_CALLBACK:
    case WMOPT_SET_RECT:
    case WMOPT_WIDTH:
    case WMOPT_HEIGHT:
    case WMOPT_X:
    case WMOPT_Y:
    case WMOPT_GET_RECT:
    case WMOPT_HIDE_CURSOR:
    case WMOPT_FULLSCREEN:
    case WMOPT_TITLE:
    case WMOPT_BORDERLESS:
    case WMOPT_SET_USER_DATA:
    case WMOPT_GET_USER_DATA:
    case WMOPT_RESIZABLE:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- Shared state --------------------------------------------------------------------

SYS_List_t* wm_Windows() {
    return s_windows;
}

bool wm_Offscreen() {
    return s_offscreen;
}

const char* wmInitProblem(void) {
    return s_problem;
}

WmWindow* wm_FindWindow(unsigned long hwnd) {
    if (!hwnd) return nullptr;
    for (SYS_List_t* node = s_windows; node; node = node->next) {
        WmWindow* window = static_cast<WmWindow*>(node->data);
        if (window && window->hwnd == hwnd) return window;
    }
    return nullptr;
}

WmDesktop& wm_Desktop() {
    return s_desktop;
}

int wmCursorCounter(void) {
    return s_cursor;
}

WmPixelRequest wm_PixelRequest(int desktop_bits) {
    WmPixelRequest r;
    r.colour_bits = desktop_bits > 16 ? 24 : desktop_bits;
    r.alpha_bits = desktop_bits >= 17 ? 8 : 0;
    r.depth_bits = 24;
    r.stencil_bits = s_stencilBits;
    r.double_buffer = 1;
    return r;
}

// ---- Event translation -----------------------------------------------------------------

void wm_EmitKey(WmWindow* window, int down, int code) {
    WmEvent event;
    std::memset(&event, 0, sizeof event);
    event.kind = WMEV_KEY;
    event.window = window;
    event.key_action = down ? WM_KEY_DOWN : WM_KEY_UP;
    event.key_code = code;
    Dispatch(event);
}

void wm_EmitMouse(WmWindow* window, int action, int wheel, int x, int y) {
    WmEvent event;
    std::memset(&event, 0, sizeof event);
    event.kind = WMEV_MOUSE;
    event.window = window;
    switch (action) {
    case WM_MOUSE_LEFT_DOWN:
        window->button_left = 1;
        break;
    case WM_MOUSE_RIGHT_DOWN:
        window->button_right = 1;
        break;
    case WM_MOUSE_MIDDLE_DOWN:
        window->button_middle = 1;
        break;
    case WM_MOUSE_LEFT_UP:
        window->button_left = 0;
        break;
    case WM_MOUSE_RIGHT_UP:
        window->button_right = 0;
        break;
    case WM_MOUSE_MIDDLE_UP:
        window->button_middle = 0;
        break;
    default:
        action = WM_MOUSE_MOVE;
        break;
    }
    event.mouse_action = wheel ? WM_MOUSE_MOVE : action;
    if (wheel > 0) event.wheel_up = 1;
    if (wheel < 0) event.wheel_down = 1;
    event.mouse_left = window->button_left;
    event.mouse_right = window->button_right;
    event.mouse_middle = window->button_middle;
    event.mouse_x = x;
    event.mouse_y = y;
    event.mouse_dx = x - window->last_mouse_x;
    event.mouse_dy = y - window->last_mouse_y;
    window->last_mouse_x = x;
    window->last_mouse_y = y;
    Dispatch(event);
}

void wm_EmitWindow(WmWindow* window, int action, int x, int y, int width, int height) {
    WmEvent event;
    std::memset(&event, 0, sizeof event);
    event.kind = WMEV_WINDOW;
    event.window = window;
    event.window_action = action;
    if (action == WM_WINDOW_SIZE) {
        window->width = width;
        window->height = height;
        event.window_x = x;
        event.window_y = y;
        event.window_width = width;
        event.window_height = height;
    }
    Dispatch(event);
}

// ---- Module -----------------------------------------------------------------------------

int wmInit(void) {
    errClear();
    s_problem[0] = '\0';
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", "  - initialize GLX subsystem...\n");
    if (wmInitGLX() != 0) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " ! FATAL ERROR in GLX initialization.\n");
        return Refuse(WM_ERR_GL, "%s cannot be loaded: no OpenGL driver is installed%.0s",
                      GL_GetLibraryName());
    }
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " ...done.\n");
    if (GL_FrameworkLoad() != 0) {
        SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " ! FATAL ERROR in OpenGL initialization.\n");
        return Refuse(WM_ERR_GL, "%s lacks OpenGL entry points%.0s", GL_GetLibraryName());
    }

    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", "  - initialize display probe...\n");
    if (ddInit() == 0) {
        SYS_MemFree(&s_driverName);
        s_driverName = ddGetDriverName();
        s_videoMemory = ddCheckVideoMemory();
    }
    SYS_LOG(SYS_DBG_LEVEL_INFO, "[wm]", " ...done.\n");

    const bool noDisplay = NoDisplaySet();
    if (StartOffscreen(noDisplay)) {
        errClear();
        return 0;
    }
    // The error box keeps 255 characters: EGL's own reason goes to the log.
    if (noDisplay && s_offscreenAsked != WM_OFFSCREEN_NEVER)
        return Refuse(WM_ERR_CLASS,
                      "no X display is set and EGL gives no off-screen context%.0s; run it under "
                      "a virtual X server: %s",
                      wmProblemEGL());
    if (noDisplay)
        return Refuse(WM_ERR_CLASS,
                      "no X display is set%s; a window needs one: start it on a desktop, or "
                      "under a virtual X server: %s",
                      "");
    // The display connection stands where the window class was registered:
    // without it no window can exist.
    if (wmOpenX11() != 0)
        return Refuse(WM_ERR_CLASS,
                      "the X display \"%s\" cannot be opened (is its server running?); "
                      "without a screen, run it under a virtual X server: %s",
                      std::getenv("DISPLAY"));
    dpmsInit();
    dpmsEnable(0);
    dmInit();
    errClear();
    return 0;
}

int wmDone(void) {
    errClear();
    ddDone();
    if (s_offscreen) wmDoneEGL();
    s_offscreen = false;
    wmDoneGLX();
    dpmsDone();
    dmDone();
    // The display connection stays open until the process ends: the GL
    // driver unloads itself when its connection closes, leaving its own
    // threads and allocations behind, and a later wmInit simply reuses it.
    SYS_MemFree(&s_driverName);
    s_videoMemory = 0;
    return 0;
}

// ---- Windows -----------------------------------------------------------------------------

WmWindow* wmNewWindow(int x, int y, int width, int height) {
    errClear();
    WmWindow* window = static_cast<WmWindow*>(SYS_MemGet(sizeof(WmWindow), "New Window"));
    if (!window) {
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    window->x = x;
    window->y = y;
    window->width = width;
    window->height = height;
    window->style = kDecorated;
    SYS_List_t* list = SYS_ListAddFirst(s_windows, window);
    if (!list) {
        SYS_MemFree(&window);
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    s_windows = list;
    return window;
}

namespace {
// An off-screen window: its pbuffer and context, made once; a window id of
// its own so that the record reads as shown.
int ShowOffscreen(WmWindow* window) {
    if (window->hwnd) {
        wmMakeCurrentEGL(window);
        return 0;
    }
    if (wmContextCreateEGL(window) != 0) {
        errSetLastError(WM_ERR_GL);
        return -1;
    }
    window->hwnd = ++s_offscreenIds;
    wmLogContextGLX();
    errClear();
    return 0;
}
} // namespace

int wmShowWindow(WmWindow* window) {
    errClear();
    if (!window) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    if (s_offscreen) return ShowOffscreen(window);
    if (window->hwnd) {
        // Already made: show it again rather than make a second one.
        wmShowWindowX11(window);
        wmMakeCurrentGLX(window);
        return 0;
    }
    wmOptions(window, WMOPT_RESIZABLE, window->resizable);
    // X needs the GL configuration before the window exists: its visual
    // decides the window's pixel layout.
    if (wmChooseConfigGLX(window) != 0) {
        errSetLastError(WM_ERR_GL);
        return -1;
    }
    if (wmCreateWindowX11(window) != 0) {
        errSetLastError(WM_ERR_CREATE);
        return -1;
    }
    wmOptions(window, WMOPT_HIDE_CURSOR, window->cursor_hidden);
    wmShowWindowX11(window);
    if (wmContextCreateGLX(window) != 0) {
        errSetLastError(WM_ERR_GL);
        return -1;
    }
    wmLogContextGLX();
    errClear();
    return 0;
}

int wmHideWindow(WmWindow* window) {
    errClear();
    if (!window) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    if (!s_offscreen) wmHideWindowX11(window);
    return 0;
}

int wmDeleteWindow(WmWindow* window) {
    errClear();
    if (!window) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    ++s_cursor;
    if (s_offscreen) {
        wmContextDestroyEGL(window);
    } else {
        wmHideWindowX11(window);
        wmApplyCursorX11(s_cursor >= 0);
        wmContextDestroyGLX(window);
        wmDestroyWindowX11(window);
    }
    s_windows = SYS_ListDelItem(s_windows, window);
    SYS_MemFree(&window->title);
    SYS_MemFree(&window);
    return 0;
}

namespace {

// The module and the desktop: the driver, video memory, the desktop mode and the stencil depth of
// windows made later. False when option is none of them; otherwise *result is what wmOptions
// returns.
bool ModuleOption(unsigned int option, intptr_t value, intptr_t* result) {
    switch (option) {
    case WMOPT_DRIVER_NAME:
        *result = reinterpret_cast<intptr_t>(s_driverName);
        return true;
    case WMOPT_VIDEO_MEMORY:
        *result = s_videoMemory;
        return true;
    case WMOPT_DESKTOP_WIDTH:
        *result = s_desktop.width;
        return true;
    case WMOPT_DESKTOP_HEIGHT:
        *result = s_desktop.height;
        return true;
    case WMOPT_DESKTOP_BITS:
        *result = s_desktop.bits;
        return true;
    case WMOPT_DESKTOP_HZ:
        *result = s_desktop.hz;
        return true;
    case WMOPT_OFFSCREEN: {
        const int previous = s_offscreenAsked;
        s_offscreenAsked = value == WM_OFFSCREEN_NO_DISPLAY || value == WM_OFFSCREEN_ALWAYS
                               ? (int)value
                               : WM_OFFSCREEN_NEVER;
        *result = previous;
        return true;
    }
    case WMOPT_IS_OFFSCREEN:
        *result = s_offscreen ? 1 : 0;
        return true;
    case WMOPT_STENCIL_BITS: {
        const int previous = s_stencilBits;
        s_stencilBits = value < 0 ? 0 : value > 8 ? 8 : (int)value;
        *result = previous;
        return true;
    }
    default:
        return false;
    }
}

// A window's place and size: set (moving a window that exists) or read. False when option is none
// of them; otherwise *result is what wmOptions returns.
bool GeometryOption(WmWindow* window, unsigned int option, intptr_t value, intptr_t* result) {
    switch (option) {
    case WMOPT_SET_RECT: {
        const WmRect* rect = reinterpret_cast<const WmRect*>(value);
        if (!rect) return true;
        window->x = rect->x;
        window->y = rect->y;
        window->width = rect->width;
        window->height = rect->height;
        if (window->hwnd && !s_offscreen) {
            wmMoveResizeX11(window);
            wmShowWindowX11(window);
        }
        return true;
    }
    case WMOPT_WIDTH:
        *result = window->width;
        return true;
    case WMOPT_HEIGHT:
        *result = window->height;
        return true;
    case WMOPT_X:
        *result = window->x;
        return true;
    case WMOPT_Y:
        *result = window->y;
        return true;
    case WMOPT_GET_RECT: {
        WmRect* rect = reinterpret_cast<WmRect*>(value);
        if (rect) {
            rect->x = window->x;
            rect->y = window->y;
            rect->width = window->width;
            rect->height = window->height;
        }
        return true;
    }
    default:
        return false;
    }
}

// How a window shows: cursor, full screen, title, border and frame. False
// when option is none of them; wmOptions answers 0 for each.
bool AppearanceOption(WmWindow* window, unsigned int option, intptr_t value) {
    switch (option) {
    case WMOPT_HIDE_CURSOR:
        window->cursor_hidden = value ? 1 : 0;
        s_cursor += value ? -2 : 2;
        if (!s_offscreen) wmApplyCursorX11(s_cursor >= 0);
        return true;
    case WMOPT_FULLSCREEN:
        window->fullscreen = value ? 1 : 0;
        if (window->hwnd && window->fullscreen && !s_offscreen) wmSetFullscreenX11(window);
        return true;
    case WMOPT_TITLE: {
        SYS_MemFree(&window->title);
        const char* title = reinterpret_cast<const char*>(value);
        window->title = title ? SYS_StrDup(title) : nullptr;
        if (window->hwnd && !s_offscreen) wmSetTitleX11(window);
        return true;
    }
    case WMOPT_BORDERLESS:
        window->borderless = value ? 1 : 0;
        if (value)
            window->style &= ~kDecorated;
        else
            window->style |= kDecorated;
        if (window->hwnd && !s_offscreen) {
            wmHideWindowX11(window);
            wmApplyStyleX11(window);
            wmShowWindowX11(window);
        }
        return true;
    case WMOPT_RESIZABLE:
        window->resizable = value ? 1 : 0;
        if (value)
            window->style |= WM_STYLE_SIZEFRAME;
        else
            window->style &= ~static_cast<uint32_t>(WM_STYLE_SIZEFRAME);
        if (window->hwnd && !s_offscreen) wmApplyStyleX11(window);
        return true;
    default:
        return false;
    }
}

// What the caller keeps with a window: its event callback and user data. False when option is none
// of them; otherwise *result is what wmOptions returns.
bool DataOption(WmWindow* window, unsigned int option, intptr_t value, intptr_t* result) {
    switch (option) {
    case WMOPT_EVENT_CALLBACK:
        window->callback = reinterpret_cast<WmEventCallback>(value);
        return true;
    case WMOPT_SET_USER_DATA:
        window->user_data = reinterpret_cast<void*>(value);
        return true;
    case WMOPT_GET_USER_DATA:
        *result = reinterpret_cast<intptr_t>(window->user_data);
        return true;
    default:
        return false;
    }
}

} // namespace

intptr_t wmOptions(WmWindow* window, unsigned int option, intptr_t value) {
    errClear();
    if (!window && NeedsWindow(option)) {
        errSetLastError(WM_ERR_NO_WINDOW);
        return -1;
    }
    // Every option answers 0 unless it returns something of its own.
    intptr_t result = 0;
    if (ModuleOption(option, value, &result) || GeometryOption(window, option, value, &result) ||
        AppearanceOption(window, option, value) || DataOption(window, option, value, &result))
        return result;
    return 0;
}

void wmProcessMessages(void) {
    if (!s_offscreen) wmPumpX11();
}

// A pbuffer has nothing to present.
void wmSwapBuffers(WmWindow* window) {
    if (window && !s_offscreen) wmSwapBuffersGLX(window);
}

void wmMakeCurrent(WmWindow* window) {
    if (!window) return;
    if (s_offscreen)
        wmMakeCurrentEGL(window);
    else
        wmMakeCurrentGLX(window);
}
