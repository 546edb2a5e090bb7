// Glob: the names on disk that match a shell pattern, sorted.
#pragma once

// Glob result: owned names.
typedef struct SYS_Glob_s {
    int count;
    char** names;
} SYS_Glob_t;

int SYS_Glob(const char* pattern, SYS_Glob_t** result);
int SYS_GlobFree(SYS_Glob_t** result);
