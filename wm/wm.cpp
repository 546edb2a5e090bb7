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
// The show-cursor counter behaves like the desktop counter of the platform
// the framework first ran on: hiding moves it down by two, showing up by two, and the
// pointer is visible over our windows while it is 0 or more.
#include "wm/wm_internal.h"

#include <cstring>

#include "base/sys.h"
#include "gl/gl.h"

namespace {

SYS_List_t* s_windows = nullptr;
int s_cursor = 0;
WmDesktop s_desktop = {0, 0, 0, 0};
char* s_driverName = nullptr;
int s_videoMemory = 0;
int s_stencilBits = 0; // asked of every window shown later (WMOPT_STENCIL_BITS)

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
    SYS_LOG(2, "[wm]", "  - initialize GLX subsystem...\n");
    if (glxInit() != 0) {
        SYS_LOG(2, "[wm]", " ! FATAL ERROR in GLX initialization.\n");
        errSetLastError(WM_ERR_GL);
        return -1;
    }
    SYS_LOG(2, "[wm]", " ...done.\n");
    if (GL_FrameworkLoad() != 0) {
        SYS_LOG(2, "[wm]", " ! FATAL ERROR in OpenGL initialization.\n");
        errSetLastError(WM_ERR_GL);
        return -1;
    }

    SYS_LOG(2, "[wm]", "  - initialize display probe...\n");
    if (ddInit() == 0) {
        SYS_MemFree(&s_driverName);
        s_driverName = ddGetDriverName();
        s_videoMemory = ddCheckVideoMemory();
    }
    SYS_LOG(2, "[wm]", " ...done.\n");

    // The display connection stands where the window class was registered:
    // without it no window can exist.
    if (wmx_Open() != 0) {
        errSetLastError(WM_ERR_CLASS);
        return -1;
    }
    dpmsInit();
    dpmsEnable(0);
    dmInit();
    errClear();
    return 0;
}

int wmDone(void) {
    errClear();
    ddDone();
    glxDone();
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

int wmShowWindow(WmWindow* window) {
    errClear();
    if (!window) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    if (window->hwnd) {
        // Already made: show it again rather than make a second one.
        wmx_ShowWindow(window);
        glxMakeCurrent(window);
        return 0;
    }
    wmOptions(window, WMOPT_RESIZABLE, window->resizable);
    // X needs the GL configuration before the window exists: its visual
    // decides the window's pixel layout.
    if (glxChooseConfig(window) != 0) {
        errSetLastError(WM_ERR_GL);
        return -1;
    }
    if (wmx_CreateWindow(window) != 0) {
        errSetLastError(WM_ERR_CREATE);
        return -1;
    }
    wmOptions(window, WMOPT_HIDE_CURSOR, window->cursor_hidden);
    wmx_ShowWindow(window);
    if (glxContextCreate(window) != 0) {
        errSetLastError(WM_ERR_GL);
        return -1;
    }
    glxLogContext();
    errClear();
    return 0;
}

int wmHideWindow(WmWindow* window) {
    errClear();
    if (!window) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    wmx_HideWindow(window);
    return 0;
}

int wmDeleteWindow(WmWindow* window) {
    errClear();
    if (!window) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    wmx_HideWindow(window);
    ++s_cursor;
    wmx_ApplyCursor(s_cursor >= 0);
    glxContextDestroy(window);
    wmx_DestroyWindow(window);
    s_windows = SYS_ListDelItem(s_windows, window);
    SYS_MemFree(&window->title);
    SYS_MemFree(&window);
    return 0;
}

intptr_t wmOptions(WmWindow* window, unsigned int option, intptr_t value) {
    errClear();
    if (!window && NeedsWindow(option)) {
        errSetLastError(WM_ERR_NO_WINDOW);
        return -1;
    }
    switch (option) {
    case WMOPT_DRIVER_NAME:
        return reinterpret_cast<intptr_t>(s_driverName);
    case WMOPT_VIDEO_MEMORY:
        return s_videoMemory;
    case WMOPT_DESKTOP_WIDTH:
        return s_desktop.width;
    case WMOPT_DESKTOP_HEIGHT:
        return s_desktop.height;
    case WMOPT_DESKTOP_BITS:
        return s_desktop.bits;
    case WMOPT_DESKTOP_HZ:
        return s_desktop.hz;
    case WMOPT_STENCIL_BITS: {
        const int previous = s_stencilBits;
        s_stencilBits = value < 0 ? 0 : value > 8 ? 8 : (int)value;
        return previous;
    }
    case WMOPT_EVENT_CALLBACK:
        window->callback = reinterpret_cast<WmEventCallback>(value);
        return 0;
    case WMOPT_SET_RECT: {
        const WmRect* rect = reinterpret_cast<const WmRect*>(value);
        if (!rect) return 0;
        window->x = rect->x;
        window->y = rect->y;
        window->width = rect->width;
        window->height = rect->height;
        if (window->hwnd) {
            wmx_MoveResize(window);
            wmx_ShowWindow(window);
        }
        return 0;
    }
    case WMOPT_WIDTH:
        return window->width;
    case WMOPT_HEIGHT:
        return window->height;
    case WMOPT_X:
        return window->x;
    case WMOPT_Y:
        return window->y;
    case WMOPT_GET_RECT: {
        WmRect* rect = reinterpret_cast<WmRect*>(value);
        if (rect) {
            rect->x = window->x;
            rect->y = window->y;
            rect->width = window->width;
            rect->height = window->height;
        }
        return 0;
    }
    case WMOPT_HIDE_CURSOR:
        window->cursor_hidden = value ? 1 : 0;
        s_cursor += value ? -2 : 2;
        wmx_ApplyCursor(s_cursor >= 0);
        return 0;
    case WMOPT_FULLSCREEN:
        window->fullscreen = value ? 1 : 0;
        if (window->hwnd && window->fullscreen) wmx_SetFullscreen(window);
        return 0;
    case WMOPT_TITLE: {
        SYS_MemFree(&window->title);
        const char* title = reinterpret_cast<const char*>(value);
        window->title = title ? SYS_StrDup(title) : nullptr;
        if (window->hwnd) wmx_SetTitle(window);
        return 0;
    }
    case WMOPT_BORDERLESS:
        window->borderless = value ? 1 : 0;
        if (value)
            window->style &= ~kDecorated;
        else
            window->style |= kDecorated;
        if (window->hwnd) {
            wmx_HideWindow(window);
            wmx_ApplyStyle(window);
            wmx_ShowWindow(window);
        }
        return 0;
    case WMOPT_SET_USER_DATA:
        window->user_data = reinterpret_cast<void*>(value);
        return 0;
    case WMOPT_GET_USER_DATA:
        return reinterpret_cast<intptr_t>(window->user_data);
    case WMOPT_RESIZABLE:
        window->resizable = value ? 1 : 0;
        if (value)
            window->style |= WM_STYLE_SIZEFRAME;
        else
            window->style &= ~static_cast<uint32_t>(WM_STYLE_SIZEFRAME);
        if (window->hwnd) wmx_ApplyStyle(window);
        return 0;
    default:
        return 0;
    }
}

void wmProcessMessages(void) {
    wmx_Pump();
}

void wmSwapBuffers(WmWindow* window) {
    if (window) glxSwapBuffers(window);
}

void wmMakeCurrent(WmWindow* window) {
    if (window) glxMakeCurrent(window);
}
