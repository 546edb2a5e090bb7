// Window manager internals shared by the platform-neutral part (wm.cpp,
// dm.cpp) and the platform files (x11_*.cpp, glx_*.cpp). Nothing here
// includes a system header: the platform files keep their own types.
#pragma once

#include "wm/wm.h"

// ---- Module state (wm.cpp) ------------------------------------------------------

struct WmDesktop {
    int width, height, bits, hz; // read once by dmInit
};

SYS_List_t* wm_Windows(); // live window records, newest first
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

int wmx_Open(void); // 0, or -1 when no display can be opened; once open, stays open
int wmx_CreateWindow(WmWindow* window); // needs the chosen GL config; 0 / -1
void wmx_DestroyWindow(WmWindow* window);
void wmx_ShowWindow(WmWindow* window); // map, raise, focus
void wmx_HideWindow(WmWindow* window);
void wmx_SetTitle(WmWindow* window);
void wmx_ApplyStyle(WmWindow* window); // decorations and size hints from style
void wmx_MoveResize(WmWindow* window);
void wmx_ApplyCursor(int visible); // all windows of the module
void wmx_SetFullscreen(WmWindow* window);
void wmx_Pump(void);

// ---- Platform: GL context (glx_context.cpp) --------------------------------------------

int glxInit(void); // 0, or 1 when libGL cannot be loaded
void glxDone(void);
int glxChooseConfig(WmWindow* window);  // 0, or 1
int glxContextCreate(WmWindow* window); // 0, or 1
void glxContextDestroy(WmWindow* window);
void glxSwapBuffers(WmWindow* window);
void glxMakeCurrent(WmWindow* window);
void glxLogContext(void);

// ---- Platform: display modes (x11_dm.cpp) --------------------------------------------

void dmx_ReadDesktop(WmDesktop* desktop, float* rate);
// Appends every mode of the primary output; returns how many.
int dmx_ListModes(void (*add)(void* list, int width, int height, int bits, float hz), void* list);
// Switches the primary output; hz 0 = any rate. 0, or -1 when refused.
int dmx_Switch(int width, int height, int bits, int hz);
// Puts the saved desktop mode back. Safe to call more than once.
void dmx_Restore(void);
// Current size of the primary output (the display mode in use); 0 when unknown.
int dmx_OutputSize(int* width, int* height);

// ---- Process-exit guard (x11_restore.cpp) ----------------------------------------------
// Display settings changed for the show (mode, monitor power-off) would
// outlive the process on X; these actions run at exit and on SIGINT, SIGTERM,
// SIGHUP and SIGQUIT, on a connection of their own.

typedef void (*WmRestoreAction)(void* display);
void wmx_GuardArm(int slot, WmRestoreAction action); // slot 0 mode, 1 power-off
void wmx_GuardDisarm(int slot);
void wmx_GuardFire(int slot); // runs one slot's action now and disarms it
void wmx_GuardRun(void);      // runs every armed action (exit, signals)
// The signal being handled while a restore action runs from a signal, else 0:
// such an action must not take the log's lock and reports with write(2).
int wmx_InSignal(void);
