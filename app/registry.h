// The subsystem registry and the application's bridge to the base library.
//
// Two fixed tables of 32 named procedures hold the program together: the
// start table, run once in slot order right after the module start-ups
// ("[init]" lines), and the exit table, run from slot 31 down to 0 on the
// fatal path only ("[exit]" lines), after which the base library shuts down
// and the process ends. Modules enter themselves during start-up; the tables
// are not changed afterwards. Slots in use: 0 base library (exit only),
// 1 window manager, 2 GL unit, 3 GLU unit, 4 texture loader.
//
// The bridge starts the base library, keeps the home path and the system
// directory (where the data is: the program's own directory, else the
// installed share/varlings; it becomes the current directory). The application's tracked
// allocations ("[pas]") and log lines are the base library's (PasMemGet, SYS_LogLine).
#pragma once

#include "base/sys.h"

typedef char DemoExitProcName[33]; // at most 32 characters
typedef void (*DemoExitProc)();

enum { DEMO_REGISTRY_SLOTS = 32, DEMO_REGISTRY_NAME = 32 };

struct DemoRegistrySlot {
    int active; // 0 empty, -1 registered
    DemoExitProcName name;
    DemoExitProc procedure;
};

// Store name (cut to 32 characters) and procedure in slot 0..31; a used slot
// is replaced. Slots outside 0..31 are ignored.
void DemoAddInit(const char* name, int slot, DemoExitProc procedure);
void DemoAddExit(const char* name, int slot, DemoExitProc procedure);
// Clear the first slot whose name equals name cut to 32 characters.
void DemoRemoveInit(const char* name);
void DemoRemoveExit(const char* name);
// Runs the start table in slot order with its "[init]" lines.
void DemoRunInits();
// Runs the exit table from slot 31 down to 0 with its "[exit]" lines, shuts
// the base library down and ends the process with code. Never returns.
[[noreturn]] void DemoRunExits(int code);
// Read access to the tables (table 0 start, 1 exit); null outside 0..31.
const DemoRegistrySlot* DemoRegistryGet(int table, int slot);

// Base-library bridge start-up: SYS_BaseInit, exit slot 0, home path and
// system directory, change into the system directory (a failure is ignored).
void PasBaseInit(int argc, char** argv);
// Home path ("/tmp" before start-up) and system directory ("./" before).
const char* PasHomePath();
const char* PasSystemDir();
