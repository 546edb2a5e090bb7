// The dialog engine, the set-up dialog and the message box.
//
// Both dialogs are widget sets read at run time: "cfg.xml" (the set-up
// dialog) and "msgbox.xml" (the message box), through the virtual file
// system. The engine is started once, by whichever dialog comes first: it
// loads the framework's GL tables, starts the font renderer and the texture
// manager and loads the message box, so that from then on a fatal error can
// be shown in it.
//
// The set-up dialog offers the resolutions the display has at 32 bits per
// pixel (ids 101 to 110; the others stay disabled and grey) and opens on
// one it can start (800 x 600, else the desktop's mode, else the largest
// offered; its button framed and focused), texture
// quality (radio buttons 115 to 117), no sound, vertical sync and windowed
// (check boxes 120 to 122), start (1000) and quit (23). Enter starts and
// Escape quits, each on the key's release; the close box and quit end the
// program with exit code 0 at once. The switch "default" takes the file's
// initial values without showing anything, and the switches "windowed" and
// "nosound" tick their boxes before the dialog is shown. A window is always
// 1024 x 576, whatever resolution was picked. The choices are logged as
// "[cfg]" lines and stay fixed for the run.
#pragma once

#include "base/list.h"

// What the set-up dialog decided.
typedef struct SetupResults_s {
    int state;          // 0 running, 1 start, 2 abort
    int width, height;  // display mode, or the window's size
    int fullscreen;     // -1 full screen, 0 windowed
    int vsync;          // non-zero: vertical sync on
    int soundOff;       // non-zero: no music
    int textureQuality; // 0 high, 1 medium, 2 low (texture loader option 2)
} SetupResults;

// Starts the dialog engine once; 0. A widget system that cannot start ends
// the program through the error box.
int DialogEngineStart(void);
// 1 once the dialog engine has started.
int DialogEngineStarted(void);

// Runs the set-up dialog (or takes its initial values under "default");
// returns 0 when the show is to start. Aborting ends the program (code 0).
int SetupDialog(void);
// The results (valid after SetupDialog).
const SetupResults* SetupGetResults(void);
// 1 once the set-up dialog was shown (not under "default", "batch" or a capture).
int SetupDialogShown(void);
// The create-window procedure's set-up step: SetupDialog, or under "batch"
// and in a capture the fixed defaults, which need no dialog files.
int SetupDialogProc(int* width, int* height, int* fullscreen, int* vsync);

// Shows the text in the message box until the viewer closes it; 0, or -1
// when the box cannot be shown (no engine, or "msgbox.xml" without window).
int DialogMessageBox(const char* text);

// Where the set-up dialog takes the display's modes from (null:
// wmGetVideoModes). The list is released by the dialog.
typedef SYS_List_t* (*SetupModeSource)(void);
void SetupSetModeSource(SetupModeSource source);
