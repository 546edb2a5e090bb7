// System description, processor identification and dynamic libraries.
#pragma once

#include "base/str.h"

// Processor description, filled once by SYS_GetCPU and kept.
typedef struct SYS_CPU_s {
    char vendor[13];    // the 12 CPUID vendor characters
    int family;
    int model;
    int stepping;
    int ext_family;
    int ext_model;
    int type;
    float mhz;          // clock rate
    char name[256];     // display name
    int mmx, mmxext, sse, sse2, sse3, now3d, now3dext;
} SYS_CPU_t;

// Builds the system strings and logs them, then identifies the processor.
int SYS_DetectSystem();
// 0 OS type, 1 distribution, 2 kernel version, 3 processor name, 4 "%.2f MHz",
// 5 the SYS_CPU_t itself (cast); other values: error 10, null.
const char* SYS_GetString(int what);
// Identifies the processor (once) and returns its description; error 100 without CPUID.
SYS_CPU_t* SYS_GetCPU();
// Releases the system strings (part of SYS_BaseDone).
void SYS_InfoDone();

// Name -> function lookup handed to a plug-in's "dllInit".
typedef void* (*SYS_DlLookup_t)(const char* name);
typedef int (*SYS_DllInit_t)(SYS_DlLookup_t lookup);

// Registers an already loaded module under a name; 0, or -1 (10, 5).
int SYS_DlAddLib(void* handle, const char* name);
// Loads "Modules/<name>-linux.so" or the plain name; null with 10, 200 or 201.
void* SYS_DlOpen(const char* name);
// A symbol's address or null (202 null handle, 10 null name).
void* SYS_DlGetProc(void* handle, const char* name);
// Gives back one SYS_DlOpen of the library; the last one unregisters and
// frees it. 0, or -1 (202, 203).
int SYS_DlClose(void* handle);
// The module list (newest first); each node's data is a SYS_DlModule_t.
typedef struct SYS_DlModule_s {
    char* name;
    void* handle;
    int opens;  // SYS_DlOpen calls not yet matched by SYS_DlClose
} SYS_DlModule_t;
SYS_List_t* SYS_DlGetList();
// Forgets every registered module (part of SYS_BaseDone). The libraries
// stay loaded: code of the process may still run from them.
void SYS_DlDone();
// The lookup over the framework's public function table.
void* SYS_DlLookup(const char* name);
