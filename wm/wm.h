// Window manager: windows with a double-buffered OpenGL context, their
// events, display modes, screen saver and power-off, and the display probe.
//
// Everything between the program and the desktop goes through here. wmInit
// loads the GL library (through the GL binding), reads the desktop mode,
// switches the screen saver and monitor power-off off and connects to the
// display. A window is a plain record (WmWindow) made by wmNewWindow; it gets
// its system window and a current GL context from wmShowWindow. Once per frame
// wmProcessMessages takes every pending system event, turns it into a WmEvent
// on the stack and hands it to the window's callback. The record is the
// module's until wmDeleteWindow; the owner keeps a pointer to it.
//
// The shared logic (records, options, the cursor counter, event translation
// rules) is written once; the system side lives behind a few functions in the
// platform files (x11_*, glx_*). All functions run on the main thread.
//
// Results follow the framework's rule: errClear on entry, 0 or a pointer on
// success, -1 or null with the last error set (codes below) on failure.
#pragma once

#include <stdint.h>

#include "base/list.h"

// ---- Error codes ---------------------------------------------------------------

enum {
    WM_ERR_GL = 3001,        // GL library, GL table or GL context
    WM_ERR_CREATE = 3005,    // the system window cannot be created
    WM_ERR_NO_WINDOW = 3006, // option that needs a window, called without one
    WM_ERR_MODE = 3007,      // the display refused the requested mode
    WM_ERR_CLASS = 3008,     // display connection / window class
};

// ---- Records -------------------------------------------------------------------

typedef struct WmEvent_s WmEvent;
// Called for every translated event; the result is ignored.
typedef int (*WmEventCallback)(WmEvent* event);

// Style bits kept in WmWindow.style (the framework's own values; the X side maps
// them onto window-manager hints).
enum {
    WM_STYLE_DEFAULT =
        0x90CE0000, // popup, visible, caption, system menu, sizing frame, minimize box
    WM_STYLE_SIZEFRAME = 0x00040000,
};

typedef struct WmWindow_s {
    unsigned long hwnd;                               // X window id; 0 until wmShowWindow
    int32_t x, y;                                     // client area position, as requested
    int32_t width, height;                            // client area size; follows the server
    int32_t fullscreen;                               // WMOPT_FULLSCREEN
    int32_t borderless;                               // WMOPT_BORDERLESS
    int32_t resizable;                                // WMOPT_RESIZABLE; 0 by default
    uint32_t style;                                   // WM_STYLE_* bits
    int32_t cursor_hidden;                            // WMOPT_HIDE_CURSOR
    int32_t last_mouse_x, last_mouse_y;               // previous mouse event, for the deltas
    int32_t button_left, button_middle, button_right; // 1 while held
    void* pixel_format_descriptor;                    // the chosen GLXFBConfig
    unsigned long dc;                                 // GLX drawable while a context exists
    int32_t pixel_format;                             // GLX_FBCONFIG_ID of the chosen config
    void* gl_context;                                 // GLXContext, null when none
    WmEventCallback callback;                         // may be null
    char* title;                                      // owned copy (WMOPT_TITLE)
    void* user_data;                                  // owner's slot (WMOPT_SET_USER_DATA)
    void* platform;                                   // the platform layer's own per-window data
} WmWindow;

enum { WMEV_KEY = 0, WMEV_MOUSE = 1, WMEV_WINDOW = 2 };
enum {
    WM_MOUSE_MOVE = 0,
    WM_MOUSE_LEFT_DOWN = 1,
    WM_MOUSE_RIGHT_DOWN = 2,
    WM_MOUSE_MIDDLE_DOWN = 3,
    WM_MOUSE_LEFT_UP = 4,
    WM_MOUSE_RIGHT_UP = 5,
    WM_MOUSE_MIDDLE_UP = 6,
};
enum { WM_KEY_DOWN = 6, WM_KEY_UP = 7 };
enum { WM_WINDOW_CLOSE = 5, WM_WINDOW_SIZE = 12 };

// One translated event; zeroed before every message, lives on the stack of
// wmProcessMessages for the duration of the callback.
struct WmEvent_s {
    int32_t kind; // WMEV_*
    WmWindow* window;
    int32_t mouse_action;                          // WM_MOUSE_*
    int32_t mouse_left, mouse_right, mouse_middle; // button states after this event
    int32_t wheel_up, wheel_down;
    int32_t mouse_x, mouse_y;   // client coordinates
    int32_t mouse_dx, mouse_dy; // against the previous mouse event of the window
    int32_t key_action;         // WM_KEY_DOWN (also auto-repeat) / WM_KEY_UP
    int32_t key_code;           // WMKEY_*, 0 for a key outside the table
    int32_t window_action;      // WM_WINDOW_CLOSE / WM_WINDOW_SIZE
    int32_t window_x, window_y, window_width, window_height;
};

// Rectangle record of WMOPT_SET_RECT / WMOPT_GET_RECT: x, y, width, height are
// its second to fifth int fields.
typedef struct WmRect_s {
    int32_t reserved;
    int32_t x, y, width, height;
} WmRect;

// A display mode (wmGetVideoModes).
typedef struct WmVideoMode_s {
    int32_t width;
    int32_t height;
    int32_t bits;
    float hz;
} WmVideoMode;

// ---- Key codes -----------------------------------------------------------------

// Framework key codes, following the physical keyboard rows. Codes 14, 92-94,
// 96, 97 and 103-105 are produced by no key.
enum {
    WMKEY_NONE = 0,
    WMKEY_ESCAPE = 1,
    WMKEY_F1 = 2,
    WMKEY_F2,
    WMKEY_F3,
    WMKEY_F4,
    WMKEY_F5,
    WMKEY_F6,
    WMKEY_F7,
    WMKEY_F8,
    WMKEY_F9,
    WMKEY_F10,
    WMKEY_F11,
    WMKEY_F12, // 2-13
    WMKEY_SCROLL_LOCK = 15,
    WMKEY_PAUSE = 16,
    WMKEY_GRAVE = 17,
    WMKEY_1 = 18,
    WMKEY_2,
    WMKEY_3,
    WMKEY_4,
    WMKEY_5,
    WMKEY_6,
    WMKEY_7,
    WMKEY_8,
    WMKEY_9, // 18-26
    WMKEY_0 = 27,
    WMKEY_MINUS = 28,
    WMKEY_EQUAL = 29,
    WMKEY_BACKSPACE = 30,
    WMKEY_INSERT = 31,
    WMKEY_HOME = 32,
    WMKEY_PAGE_UP = 33,
    WMKEY_NUM_LOCK = 34,
    WMKEY_KP_DIVIDE = 35,
    WMKEY_KP_MULTIPLY = 36,
    WMKEY_KP_SUBTRACT = 37,
    WMKEY_TAB = 38,
    WMKEY_Q = 39,
    WMKEY_W,
    WMKEY_E,
    WMKEY_R,
    WMKEY_T,
    WMKEY_Y,
    WMKEY_U,
    WMKEY_I,
    WMKEY_O,
    WMKEY_P, // 39-48
    WMKEY_LEFT_BRACKET = 49,
    WMKEY_RIGHT_BRACKET = 50,
    WMKEY_ENTER = 51,
    WMKEY_DELETE = 52,
    WMKEY_END = 53,
    WMKEY_PAGE_DOWN = 54,
    WMKEY_KP_7 = 55,
    WMKEY_KP_8,
    WMKEY_KP_9, // 55-57
    WMKEY_KP_ADD = 58,
    WMKEY_CAPS_LOCK = 59,
    WMKEY_A = 60,
    WMKEY_S,
    WMKEY_D,
    WMKEY_F,
    WMKEY_G,
    WMKEY_H,
    WMKEY_J,
    WMKEY_K,
    WMKEY_L, // 60-68
    WMKEY_SEMICOLON = 69,
    WMKEY_APOSTROPHE = 70,
    WMKEY_OEM_102 = 71,
    WMKEY_KP_4 = 72,
    WMKEY_KP_5,
    WMKEY_KP_6, // 72-74
    WMKEY_LEFT_SHIFT = 75,
    WMKEY_BACKSLASH = 76,
    WMKEY_Z = 77,
    WMKEY_X,
    WMKEY_C,
    WMKEY_V,
    WMKEY_B,
    WMKEY_N,
    WMKEY_M, // 77-83
    WMKEY_COMMA = 84,
    WMKEY_PERIOD = 85,
    WMKEY_SLASH = 86,
    WMKEY_RIGHT_SHIFT = 87,
    WMKEY_UP = 88,
    WMKEY_KP_1 = 89,
    WMKEY_KP_2,
    WMKEY_KP_3, // 89-91
    WMKEY_SPACE = 95,
    WMKEY_LEFT = 98,
    WMKEY_DOWN = 99,
    WMKEY_RIGHT = 100,
    WMKEY_KP_0 = 101,
    WMKEY_KP_DECIMAL = 102,
    WMKEY_SHIFT = 106,
    WMKEY_CTRL = 107,
    WMKEY_SUPER = 108,
    WMKEY_ALT = 109,
};

// The framework key code of an X keysym (0 when the table has none).
int wmKeyCode(unsigned long keysym);

// ---- Options -------------------------------------------------------------------

enum {
    WMOPT_DRIVER_NAME = 0,    // no window: adapter description (null without a probe)
    WMOPT_VIDEO_MEMORY = 1,   // no window: video memory in MB (0 without a probe)
    WMOPT_EVENT_CALLBACK = 3, // stores the callback (value: WmEventCallback)
    WMOPT_SET_RECT = 4,       // value: WmRect*; moves and sizes a shown window
    WMOPT_DESKTOP_WIDTH = 5,
    WMOPT_DESKTOP_HEIGHT = 6,
    WMOPT_DESKTOP_BITS = 7,
    WMOPT_DESKTOP_HZ = 8,
    WMOPT_WIDTH = 9,
    WMOPT_HEIGHT = 10,
    WMOPT_X = 11,
    WMOPT_Y = 12,
    WMOPT_GET_RECT = 13,     // value: WmRect* (null: nothing)
    WMOPT_STENCIL_BITS = 14, // no window: stencil bits asked of windows shown later
                             // (0 by default); returns the previous request
    WMOPT_OFFSCREEN = 15,    // no window, before wmInit: may windows be drawn off-screen
                             // (EGL, no display needed)? WM_OFFSCREEN_*; returns the
                             // previous value
    WMOPT_IS_OFFSCREEN = 16, // no window: 1 when wmInit chose to draw off-screen
    WMOPT_HIDE_CURSOR = 100,
    WMOPT_FULLSCREEN = 101,
    WMOPT_TITLE = 102, // value: const char*
    WMOPT_BORDERLESS = 104,
    WMOPT_SET_USER_DATA = 105,
    WMOPT_GET_USER_DATA = 106,
    WMOPT_RESIZABLE = 108,
    WMOPT_VSYNC = 200, // accepted and ignored (the main loop applies vsync)
};

// Values of WMOPT_OFFSCREEN. A program that only draws into files asks for
// WM_OFFSCREEN_NO_DISPLAY (a capture) or WM_OFFSCREEN_ALWAYS (a tool that
// shows nothing at all); a window that someone looks at needs the display.
enum {
    WM_OFFSCREEN_NEVER = 0,      // windows are always on the X display (the default)
    WM_OFFSCREEN_NO_DISPLAY = 1, // off-screen when no X display is set
    WM_OFFSCREEN_ALWAYS = 2,     // off-screen whenever EGL can, else on the display
};

// ---- Module --------------------------------------------------------------------

// Starts the module: GL library and framework GL table, display probe, screen
// saver and power-off off, desktop mode, display connection. 0, or -1 with
// 3001 (GL) or 3008 (no display); wmInitProblem then says why in words.
// Off-screen drawing (WMOPT_OFFSCREEN) replaces the display connection, the
// desktop mode (0 x 0) and the power settings, which are left alone.
int wmInit(void);
// Why the last wmInit failed, one or two sentences for the user that name
// what to do (no X display set: run under xvfb-run); "" after a success.
const char* wmInitProblem(void);
// Undoes wmInit: probe, GL library, screen saver, desktop mode. The display
// connection stays open for the rest of the process (a later wmInit reuses
// it). Returns 0.
int wmDone(void);

// ---- Windows -------------------------------------------------------------------

// A new window record (not yet on screen), or null with error 5.
WmWindow* wmNewWindow(int x, int y, int width, int height);
// Creates the system window and its current GL context; 0, or -1 (3005, 3001).
int wmShowWindow(WmWindow* window);
// Hides the system window; 0, or -1 with error 10 for null.
int wmHideWindow(WmWindow* window);
// Hides, shows the cursor once, drops the context, destroys the system window
// and releases the record; 0, or -1 with error 10 for null.
int wmDeleteWindow(WmWindow* window);
// Reads or writes one property (WMOPT_*); the result is an int, or a pointer
// for WMOPT_DRIVER_NAME and WMOPT_GET_USER_DATA. An option that needs a window
// called with null returns -1 with error 3006; unknown options return 0.
intptr_t wmOptions(WmWindow* window, unsigned int option, intptr_t value);
// Takes every pending event, translates and dispatches it; returns when the
// queue is empty. Allocates nothing.
void wmProcessMessages(void);
// Presents the back buffer of the window.
void wmSwapBuffers(WmWindow* window);
// Makes the window's GL context current.
void wmMakeCurrent(WmWindow* window);

// The show-cursor counter: WMOPT_HIDE_CURSOR moves it by two, wmShowWindow by
// two more in the stored direction, wmDeleteWindow up by one. The pointer is
// visible over our windows while the counter is 0 or more.
int wmCursorCounter(void);

// ---- Display modes ---------------------------------------------------------------

// Reads and logs the desktop mode. Returns 0.
int dmInit(void);
// The primary output's modes in the server's order; the caller owns the list
// and its records (release with SYS_MemFree and SYS_ListRemove); null when none.
SYS_List_t* wmGetVideoModes(void);
// Switches the primary output; the desktop's own mode does nothing. 0, or -1
// with 3007. hz 0 means any rate; other values are truncated to whole Hz.
int wmSetVideoMode(int width, int height, int bits, float hz);
// Puts the desktop mode back if wmSetVideoMode changed it. Also run at process
// exit and on SIGINT, SIGTERM, SIGHUP, SIGQUIT once a mode was changed.
void dmDone(void);
// 1 while a changed mode waits to be restored.
int dmModeChanged(void);

// ---- Screen saver and monitor power-off ------------------------------------------

int dpmsInit(void);
int dpmsEnable(int on);
int dpmsDone(void);

// ---- Message box ------------------------------------------------------------------

// A small window of its own on its own display connection: the caption, the
// text (several lines allowed) and an OK button; Enter, Escape, the button or
// the close box end it. Works with or without wmInit. Returns 0 once closed,
// -1 when no display can be opened (nothing is shown then).
int wmMessageBox(const char* text, const char* caption);

// ---- Display probe ---------------------------------------------------------------

// There is no adapter probe on X: ddInit fails (1), ddCheckVideoMemory gives
// 0 and ddGetDriverName a copy of "Unknown"; WMOPT_DRIVER_NAME is then null.
int ddInit(void);
void ddDone(void);
int ddCheckVideoMemory(void);
char* ddGetDriverName(void);
