// Configuration: the command line as configuration variables, and
// configuration files bound to a table of program variables.
#pragma once

// Configuration table entry; a table ends with an entry whose name is null.
typedef struct SYS_CFG_s {
    const char* name; // variable name as written in the file
    void* address;    // where the value lives (type 4: a void(*)(const char*))
    int type;         // 0 boolean, 1 string, 2 int, 3 float, 4 callback
    int* condition;   // when not null and *condition is 0, the entry is not saved
} SYS_CFG_t;

enum {
    SYS_CFG_BOOL = 0,
    SYS_CFG_STRING = 1,
    SYS_CFG_INT = 2,
    SYS_CFG_FLOAT = 3,
    SYS_CFG_CALLBACK = 4
};
typedef void (*SYS_CfgCallback_t)(const char* value);

// Appends a copy of word to the argument list; 0, or -1 and error 5.
int SYS_CfgAdd(const char* word);
// Looks a switch up ("-name" or "/name", case ignored). Type 0 presence,
// 1 the following word (pointer into the list), 2 int, 3 float truncated to int.
// Returns an intptr-sized value: cast to const char* for type 1.
long SYS_CfgGet(const char* name, int type);
// Convenience for type 1.
inline const char* SYS_CfgGetString(const char* name) {
    return (const char*)SYS_CfgGet(name, 1);
}
// The argument list (program path first) and its count.
int SYS_CfgArgCount();
const char* SYS_CfgArg(int index);

// Reads / writes a configuration file bound to table; 0, or -1 with the file error.
int SYS_CfgLoad(const char* path, SYS_CFG_t* table);
int SYS_CfgSave(const char* path, SYS_CFG_t* table);
