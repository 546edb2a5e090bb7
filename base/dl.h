// Dynamic libraries: modules loaded by name, registered with an open count,
// and the framework's function table handed to a plug-in's "dllInit".
#pragma once

#include "base/list.h"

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
    int opens; // SYS_DlOpen calls not yet matched by SYS_DlClose
} SYS_DlModule_t;
SYS_List_t* SYS_DlGetList();
// Forgets every registered module (part of SYS_BaseDone). The libraries
// stay loaded: code of the process may still run from them.
void SYS_DlDone();
// The lookup over the framework's public function table.
void* SYS_DlLookup(const char* name);
