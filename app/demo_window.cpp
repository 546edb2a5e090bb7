// The demo window: start-table entries for the window manager and the GL
// units, the create-window and close-window procedures, the event handler
// and the error box. Everything runs on the main thread; the event handler
// runs inside wmProcessMessages.
//
// State: the demo window, the quit flag (0 or -1, only ever set), the last
// key code and the last mouse position, all written by the event handler and
// read by the main loop and the loading screen.
#include "app/demo_window.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/registry.h"
#include "base/sys.h"
#include "gl/gl.h"

namespace {

WmWindow* s_window = nullptr;
int s_quit = 0;
int s_lastKey = 0;
int s_lastPress = 0;
int s_mouseX = 0, s_mouseY = 0;
int s_batch = 0;
int s_inErrorBox = 0;
DemoFatalBox s_fatalBox = nullptr; // installed by the dialog engine
DemoSetupProc s_setup = DemoSetupDefaults;

void PrintToStderr(const char* text) {
    std::fprintf(stderr, "%s\n", text ? text : "");
    std::fflush(stderr);
}

void BaseMessageBox(const char* text, const char* caption) {
    DemoMessageBox(text, caption);
}

} // namespace

// ---- Start-table entries ---------------------------------------------------------------

// The design's message, and on the next line why (no display, no driver)
// and what to do about it.
void DemoWmInit(void) {
    if (wmInit() == 0) return;
    const std::string text = std::string("WM initialization error.\n") + wmInitProblem();
    DemoErrorBox(text.c_str());
}
void DemoWmUninit(void) {}

void DemoGLInit(void) {
    if (GL_UnitInit() != 0) DemoErrorBox("OpenGL lib not found.");
}
void DemoGLUninit(void) {
    GL_UnitDone();
}

void DemoGLUInit(void) {
    if (GLU_UnitInit() != 0)
        DemoErrorBox("Sorry, OpenGL Utils lib not loaded. Please check your configuraion.");
}
void DemoGLUUninit(void) {
    GLU_UnitDone();
}

void DemoWindowModuleStart(void) {
    DemoAddInit("Window manager ...", 1, DemoWmInit);
    DemoAddExit("Uninit window manager ...", 1, DemoWmUninit);
    SYS_SetMessageBox(BaseMessageBox);
}

void DemoGLModuleStart(void) {
    DemoAddInit("GL unit ...", 2, DemoGLInit);
    DemoAddExit("Uninit GL unit ...", 2, DemoGLUninit);
}

void DemoGLUModuleStart(void) {
    DemoAddInit("GLU unit ...", 3, DemoGLUInit);
    DemoAddExit("Uninit GLU unit ...", 3, DemoGLUUninit);
}

// ---- Set-up ------------------------------------------------------------------------------

int DemoSetupDefaults(int* width, int* height, int* fullscreen, int* vsync) {
    *width = 800;
    *height = 600;
    *fullscreen = -1;
    // The dialog's own rule: a window is always 1024 x 576.
    if (SYS_CfgGet("windowed", 0)) {
        *fullscreen = 0;
        *width = 1024;
        *height = 576;
    }
    if (vsync) *vsync = -1;
    return 0;
}

void DemoSetSetup(DemoSetupProc setup) {
    s_setup = setup ? setup : DemoSetupDefaults;
}

// ---- Window --------------------------------------------------------------------------------

void DemoWindowPosition(int desktopWidth, int desktopHeight, int width, int height, int fullscreen,
                        int* x, int* y) {
    if (fullscreen) {
        *x = 0;
        *y = 0;
    } else {
        *x = (desktopWidth - width) / 2;
        *y = (desktopHeight - height) / 2;
    }
}

void DemoCreateWindow(const char* title, int* width, int* height, int* fullscreen) {
    SYS_LogLine("creatwindow");
    int w = *width, h = *height, full = *fullscreen, vsync = 0;
    if (s_setup(&w, &h, &full, &vsync) != 0) DemoRunExits(0);
    SYS_LogLine("creatwindow2");
    *width = w;
    *height = h;
    *fullscreen = full;

    int x = 0, y = 0;
    DemoWindowPosition(static_cast<int>(wmOptions(nullptr, WMOPT_DESKTOP_WIDTH, 0)),
                       static_cast<int>(wmOptions(nullptr, WMOPT_DESKTOP_HEIGHT, 0)), w, h, full,
                       &x, &y);
    s_window = wmNewWindow(x, y, w, h);
    if (!s_window) DemoErrorBox("Unable to create window.");
    wmOptions(s_window, WMOPT_TITLE, reinterpret_cast<intptr_t>(title));
    wmOptions(s_window, WMOPT_EVENT_CALLBACK, reinterpret_cast<intptr_t>(&DemoEventHandler));
    SYS_LogLine(" - set view mode.");
    if (full) {
        wmOptions(s_window, WMOPT_HIDE_CURSOR, 1);
        wmSetVideoMode(w, h, 32, 0.0f);
    }
    // A refused mode or window leaves the show to go on as well as it can.
    wmShowWindow(s_window);
    GL_CheckExtensions();
    wmOptions(s_window, WMOPT_VSYNC, vsync);
    for (int i = 0; i < 4; ++i) {
        if (glClearColor) glClearColor(0, 0, 0, 0);
        if (glClear) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        wmSwapBuffers(s_window);
    }
    if (full) {
        wmOptions(s_window, WMOPT_BORDERLESS, 1);
        wmOptions(s_window, WMOPT_FULLSCREEN, 1);
    }
}

void DemoCloseWindow(void) {
    if (!s_window) return;
    wmHideWindow(s_window);
    wmDeleteWindow(s_window);
    s_window = nullptr;
}

WmWindow* DemoWindow(void) {
    return s_window;
}

// ---- Events ---------------------------------------------------------------------------------

int DemoEventHandler(WmEvent* event) {
    if (!event) return 0;
    switch (event->kind) {
    case WMEV_KEY:
        s_lastKey = event->key_code;
        if (event->key_action == WM_KEY_DOWN) s_lastPress = event->key_code;
        if (event->key_code == WMKEY_ESCAPE) s_quit = -1;
        break;
    case WMEV_MOUSE:
        s_mouseX = event->mouse_x;
        s_mouseY = event->mouse_y;
        break;
    case WMEV_WINDOW:
        if (event->window_action == WM_WINDOW_CLOSE) s_quit = -1;
        if (event->window_action == WM_WINDOW_SIZE) {
            wmMakeCurrent(event->window);
            if (glViewport) glViewport(0, 0, event->window_width, event->window_height);
        }
        break;
    default:
        break;
    }
    return 0;
}

int DemoQuitFlag(void) {
    return s_quit;
}
void DemoSetQuitFlag(int value) {
    s_quit = value;
}
int DemoLastKey(void) {
    return s_lastKey;
}
int DemoLastKeyPress(void) {
    return s_lastPress;
}
void DemoClearLastKey(void) {
    s_lastKey = 0;
    s_lastPress = 0;
}

void DemoLastMouse(int* x, int* y) {
    if (x) *x = s_mouseX;
    if (y) *y = s_mouseY;
}

// ---- Message boxes ----------------------------------------------------------------------------

int DemoBatch(void) {
    return s_batch || SYS_CfgGet("batch", 0) ? 1 : 0;
}
void DemoSetBatch(int on) {
    s_batch = on ? 1 : 0;
}

void DemoMessageBox(const char* text, const char* caption) {
    PrintToStderr(text);
    if (!DemoBatch()) wmMessageBox(text, caption);
}

void DemoSetFatalBox(DemoFatalBox box) {
    s_fatalBox = box;
}

void DemoFatalMessage(const char* text) {
    if (!DemoBatch() && s_fatalBox) {
        PrintToStderr(text);
        if (s_fatalBox(text) == 0) return;
        wmMessageBox(text, "Error!");
        return;
    }
    DemoMessageBox(text, "Error!");
}

void DemoErrorBox(const char* message) {
    char text[256];
    std::snprintf(text, sizeof text, "%s", message ? message : "");
    if (s_inErrorBox) {
        // A second fatal error while the exit table runs: say it and leave.
        PrintToStderr(text);
        std::exit(1);
    }
    s_inErrorBox = 1;
    DemoFatalMessage(text);
    SYS_LogLine(text);
    DemoRunExits(1);
}
