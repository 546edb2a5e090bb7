// Virtual file system and pack files.
//
// A file is named by a string and three handlers are asked in a fixed order
// whether they hold it: loose files on disk, mounted directories, mounted
// pack files (newest mount first). Names inside a pack are byte-exact; on
// disk "\" in a name is turned into "/".
#pragma once

#include "base/mem.h"

typedef struct SYS_FileHandler_s SYS_FileHandler_t;

// An open file, made by SYS_FileOpen and released by SYS_FileClose.
typedef struct SYS_File_s {
    char* name;                 // owned copy of the name it was opened with
    unsigned flags;             // open flags
    void* handle;               // FILE* for disk files; the pack's SYS_File_t* for entries
    int size;                   // bytes; -1 when unknown
    SYS_FileHandler_t* handler; // handler used for every later call
    void* entry;                // pack entry being read
} SYS_File_t;

// Open flags.
enum { SYS_FILE_READ = 0, SYS_FILE_TEXT = 0x08, SYS_FILE_WRITE = 0x10, SYS_FILE_APPEND = 0x20 };

int SYS_FilePackOpen(const char* path);
// The mounted pack (opaque) whose catalog holds name, or null.
void* SYS_FindPack(const char* name);
SYS_File_t* SYS_FileOpen(const char* name, unsigned flags);
int SYS_FileSeek(SYS_File_t* file, int position);
int SYS_FileRead(SYS_File_t* file, void* buffer, int length);
int SYS_FileWrite(SYS_File_t* file, const void* data, int length);
char* SYS_FileGetStr(SYS_File_t* file, char* buffer, int size);
int SYS_FilePutStr(SYS_File_t* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
int SYS_FileTell(SYS_File_t* file);
int SYS_FileClose(SYS_File_t* file);
int SYS_FileExist(const char* name);
int SYS_FileSize(const char* name);

// Pack writer. Items are written in the order given; each is stored as a
// compressed block when that is smaller than its bytes, raw otherwise. The
// same items always give the same bytes. 0, or -1 with the last error set.
typedef struct SYS_PackItem_s {
    const char* name;
    const void* data;
    int size;
} SYS_PackItem_t;
int SYS_PackWrite(const char* path, const SYS_PackItem_t* items, int count);

// File-system shut-down (part of SYS_BaseDone): closes what is open, unmounts.
void SYS_FileDone();
