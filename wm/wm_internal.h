// Window manager internals shared by the platform-neutral part (wm.cpp,
// dm.cpp) and the platform files (x11_*.cpp, glx_*.cpp). Nothing here
// includes a system header: the platform files keep their own types.
// Functions a platform file supplies carry the platform as a suffix
// (wmOpenX11, wmMakeCurrentGLX), so none reads like the system's own calls.
#pragma once

#include "wm/wm.h"

// ---- Module state (wm.cpp) ------------------------------------------------------

struct WmDesktop {
    int width, height, bits, hz; // read once by dmInit
};

SYS_List_t* wm_Windows(); // live window records, newest first
// True while windows are drawn off-screen (EGL) and no display is open: the
// platform's window, mode and power calls are then not made.
bool wm_Offscreen();
WmWindow* wm_FindWindow(unsigned long hwnd);
WmDesktop& wm_Desktop();

// ---- Event translation (wm.cpp) -----------------------------------------------------
// The platform layer reports what happened in client coordinates; these build
// the zeroed WmEvent, keep the record's button states, size and last mouse
// position, and call the window's callback.

void wm_EmitKey(WmWindow* window, int down, int code);
// action: WM_MOUSE_*; wheel: +1 up, -1 down, 0 none (action then stays 0).
void wm_EmitMouse(WmWindow* window, int action, int wheel, int x, int y);
// action: WM_WINDOW_CLOSE or WM_WINDOW_SIZE (the latter stores width/height).
void wm_EmitWindow(WmWindow* window, int action, int x, int y, int width, int height);

// ---- Pixel format request (wm.cpp) -----------------------------------------------

struct WmPixelRequest {
    int colour_bits, alpha_bits, depth_bits, stencil_bits;
    int double_buffer;
};
// The request made for a desktop of the given bits per pixel.
WmPixelRequest wm_PixelRequest(int desktop_bits);

// ---- Platform: display connection and windows (x11_window.cpp) ----------------------

int wmOpenX11(void); // 0, or -1 when no display can be opened; once open, stays open
int wmCreateWindowX11(WmWindow* window); // needs the chosen GL config; 0 / -1
void wmDestroyWindowX11(WmWindow* window);
void wmShowWindowX11(WmWindow* window); // map, raise, focus
void wmHideWindowX11(WmWindow* window);
void wmSetTitleX11(WmWindow* window);
void wmApplyStyleX11(WmWindow* window); // decorations and size hints from style
void wmMoveResizeX11(WmWindow* window);
void wmApplyCursorX11(int visible); // all windows of the module
void wmSetFullscreenX11(WmWindow* window);
void wmPumpX11(void);

// ---- Platform: GL context (glx_context.cpp) --------------------------------------------

int wmInitGLX(void); // 0, or 1 when libGL cannot be loaded
void wmDoneGLX(void);
int wmChooseConfigGLX(WmWindow* window);  // 0, or 1
int wmContextCreateGLX(WmWindow* window); // 0, or 1
void wmContextDestroyGLX(WmWindow* window);
void wmSwapBuffersGLX(WmWindow* window);
void wmMakeCurrentGLX(WmWindow* window);
void wmLogContextGLX(void);

// ---- Platform: off-screen GL context without a display (egl_context.cpp) ---------------
// A window is a pbuffer of its size with a current context; there is no
// system window, no event and nothing to present.

int wmInitEGL(void); // 0, or 1 with the reason in wmProblemEGL
void wmDoneEGL(void);
const char* wmProblemEGL(void);           // why the last EGL step failed ("" when none did)
int wmContextCreateEGL(WmWindow* window); // 0, or 1
void wmContextDestroyEGL(WmWindow* window);
void wmMakeCurrentEGL(WmWindow* window);

// ---- Platform: display modes (x11_dm.cpp) --------------------------------------------

void dmReadDesktopX11(WmDesktop* desktop, float* rate);
// Appends every mode of the primary output; returns how many.
int dmListModesX11(void (*add)(void* list, int width, int height, int bits, float hz), void* list);
// Switches the primary output; hz 0 = any rate. 0, or -1 when refused.
int dmSwitchX11(int width, int height, int bits, int hz);
// Puts the saved desktop mode back. Safe to call more than once.
void dmRestoreX11(void);
// Current size of the primary output (the display mode in use); 0 when unknown.
int dmOutputSizeX11(int* width, int* height);

// ---- Process-exit guard (x11_restore.cpp) ----------------------------------------------
// Display settings changed for the show (mode, monitor power-off) would
// outlive the process on X; these actions run at exit and on SIGINT, SIGTERM,
// SIGHUP and SIGQUIT, on a connection of their own.

typedef void (*WmRestoreAction)(void* display);
void wmGuardArmX11(int slot, WmRestoreAction action); // slot 0 mode, 1 power-off
void wmGuardDisarmX11(int slot);
void wmGuardFireX11(int slot); // runs one slot's action now and disarms it
void wmGuardRunX11(void);      // runs every armed action (exit, signals)
// The signal being handled while a restore action runs from a signal, else 0:
// such an action must not take the log's lock and reports with write(2).
int wmInSignalX11(void);
