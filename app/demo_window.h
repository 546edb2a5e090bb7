// The demo's own layer over the window manager: its three start-table
// entries (window manager, GL unit, GLU unit), the create-window and
// close-window procedures, the event handler that turns Escape and the close
// box into the quit flag, and the error box through which every fatal error
// of the demo ends the program.
//
// The create-window procedure asks the set-up procedure for the display
// mode (800 x 600 full screen, or a 1024 x 576 window with the switch
// "windowed", until the set-up dialog takes over), switches the display mode
// for full screen, opens the demo window with its GL context, runs the
// extension check and leaves both buffers black. The event handler keeps the
// quit flag, the last key and the last mouse position for the main loop and
// the loading screen, and resets the viewport when the window changes size.
//
// Message boxes wait for a person only in an interactive run. With the
// switch "batch" (also implied by a capture, DemoSetBatch) or without a
// display they only print their text on standard error; the error box then
// goes straight on to the exit table. The error box ends the process with
// exit code 1: a fatal error never reports success to the shell.
#pragma once

#include "wm/wm.h"

// ---- Start-table entries -------------------------------------------------------

// Enter slot 1 "Window manager ..." (wmInit; its failure shows "WM
// initialization error."), and install the message box as the base library's
// box for fatal memory errors.
void DemoWindowModuleStart(void);
// Enter slot 2 "GL unit ..." ("OpenGL lib not found." when libGL is missing).
void DemoGLModuleStart(void);
// Enter slot 3 "GLU unit ..." (the GLU message when libGLU is missing).
void DemoGLUModuleStart(void);

// The start and exit procedures themselves.
void DemoWmInit(void);
void DemoWmUninit(void);
void DemoGLInit(void);
void DemoGLUninit(void);
void DemoGLUInit(void);
void DemoGLUUninit(void);

// ---- Set-up ------------------------------------------------------------------------

// The set-up procedure: fills the display mode (full screen -1, windowed 0)
// and the vsync flag; returns 0, or non-zero when the viewer left it (the
// program then ends with code 0).
typedef int (*DemoSetupProc)(int* width, int* height, int* fullscreen, int* vsync);
// What the set-up dialog gives under "default": 800 x 600 full screen, or a
// 1024 x 576 window with the switch "windowed".
int DemoSetupDefaults(int* width, int* height, int* fullscreen, int* vsync);
// Replaces the set-up procedure (null: DemoSetupDefaults).
void DemoSetSetup(DemoSetupProc setup);

// ---- Window ------------------------------------------------------------------------

// The create-window procedure: runs the set-up, returns the chosen width,
// height and full-screen flag and opens the demo window. Fatal errors end
// the program through the error box.
void DemoCreateWindow(const char* title, int* width, int* height, int* fullscreen);
// The close-window procedure: hides and deletes the demo window (the display
// mode is left as it is).
void DemoCloseWindow(void);
// The demo window, null before DemoCreateWindow and after DemoCloseWindow.
WmWindow* DemoWindow(void);
// Where the create-window procedure places a window of that size on a
// desktop of that size: centred when windowed, (0, 0) in full screen.
void DemoWindowPosition(int desktopWidth, int desktopHeight, int width, int height, int fullscreen,
                        int* x, int* y);

// ---- Events ------------------------------------------------------------------------

// The demo window's event callback.
int DemoEventHandler(WmEvent* event);
// Quit flag: 0, or -1 once Escape was pressed or released or the window was
// closed. It never goes back to 0 by itself.
int DemoQuitFlag(void);
void DemoSetQuitFlag(int value);
// Key code of the last key event (press or release); the main loop clears it.
int DemoLastKey(void);
// Key code of the last key press (auto-repeat included) since the last
// clear; releases leave it alone.
int DemoLastKeyPress(void);
// Clears both.
void DemoClearLastKey(void);
// Position of the last mouse event.
void DemoLastMouse(int* x, int* y);

// ---- Message boxes -------------------------------------------------------------------

// 1 when no dialog may wait for a person: the switch "batch", or DemoSetBatch(1).
int DemoBatch(void);
void DemoSetBatch(int on);
// Prints the text on standard error and, in an interactive run with a
// display, shows it in a box with the caption and waits for OK.
void DemoMessageBox(const char* text, const char* caption);
// A fatal message: on standard error and, in an interactive run, in the
// fatal box once one is installed (the dialog engine installs its message
// box when it starts), else in the plain box captioned "Error!".
void DemoFatalMessage(const char* text);
// The fatal box: shows the text and waits for the viewer; 0 when shown,
// anything else sends the text to the plain box instead. Null (the start)
// leaves the plain box alone.
typedef int (*DemoFatalBox)(const char* text);
void DemoSetFatalBox(DemoFatalBox box);
// The error box: the message (at most 255 characters) in a box captioned
// "Error!", on standard error and in the log, then the exit table and exit
// code 1. Never returns.
[[noreturn]] void DemoErrorBox(const char* message);
