// Start-up and shut-down of the base library, the command line as
// configuration variables, configuration files bound to a table of program
// variables, and standard paths.
#pragma once

#include "base/info.h"

// Configuration table entry; a table ends with an entry whose name is null.
typedef struct SYS_CFG_s {
    const char* name;  // variable name as written in the file
    void* address;     // where the value lives (type 4: a void(*)(const char*))
    int type;          // 0 boolean, 1 string, 2 int, 3 float, 4 callback
    int* condition;    // when not null and *condition is 0, the entry is not saved
} SYS_CFG_t;

enum { SYS_CFG_BOOL = 0, SYS_CFG_STRING = 1, SYS_CFG_INT = 2, SYS_CFG_FLOAT = 3, SYS_CFG_CALLBACK = 4 };
typedef void (*SYS_CfgCallback_t)(const char* value);

// Starts the base library; returns 0. `module` is the caller's own module
// handle (registered as "Base"), or null.
int SYS_BaseInit(void* module, int argc, char** argv, SYS_CPU_t** cpu);
// Shuts the base library down; last of all framework calls.
void SYS_BaseDone();

// Appends a copy of word to the argument list; 0, or -1 and error 5.
int SYS_CfgAdd(const char* word);
// Looks a switch up ("-name" or "/name", case ignored). Type 0 presence,
// 1 the following word (pointer into the list), 2 int, 3 float truncated to int.
// Returns an intptr-sized value: cast to const char* for type 1.
long SYS_CfgGet(const char* name, int type);
// Convenience for type 1.
inline const char* SYS_CfgGetString(const char* name) { return (const char*)SYS_CfgGet(name, 1); }
// The argument list (program path first) and its count.
int SYS_CfgArgCount();
const char* SYS_CfgArg(int index);

// Reads / writes a configuration file bound to table; 0, or -1 with the file error.
int SYS_CfgLoad(const char* path, SYS_CFG_t* table);
int SYS_CfgSave(const char* path, SYS_CFG_t* table);

// A new tracked string with a full path for name: 1 program directory,
// 2 home, 3 home/base/config, 4 desktop, 5 temporary directory.
char* SYS_PathGet(int type, const char* name);
// Sets the home base (default ".zelta"); the pointer is kept, not copied.
const char* SYS_PathSetHomeBase(const char* base);
// Creates a directory and missing parents: 0 created, 1 failed (or exists).
int SYS_MkDir(const char* path);
// name made absolute against the current working directory (a tracked copy).
char* SYS_PathAbsolute(const char* name);
