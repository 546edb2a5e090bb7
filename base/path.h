// Standard paths: the program directory, the home base, the configuration
// and temporary directories, directory creation and absolute names.
#pragma once

// Path kinds of SYS_PathGet.
enum {
    SYS_PATH_PROGRAM = 1, // the program's own directory
    SYS_PATH_HOME = 2,    // home / base
    SYS_PATH_CONFIG = 3,  // home / base / config
    SYS_PATH_DESKTOP = 4, // the desktop directory
    SYS_PATH_TEMP = 5,    // the temporary directory
};

// A new tracked string with a full path for name in the directory of a path
// kind (SYS_PATH_*).
char* SYS_PathGet(int type, const char* name);
// Sets the home base (default ".zelta"); the pointer is kept, not copied.
const char* SYS_PathSetHomeBase(const char* base);
// Creates a directory and missing parents: 0 created, 1 failed (or exists).
int SYS_MkDir(const char* path);
// name made absolute against the current working directory (a tracked copy).
char* SYS_PathAbsolute(const char* name);
