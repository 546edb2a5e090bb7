// Virtual file system and pack files.
//
// A file is named by a string and three handlers are asked in a fixed order
// whether they hold it: loose files on disk, mounted directories, mounted
// pack files (newest mount first). Names inside a pack are byte-exact; on
// disk "\" in a name is turned into "/".
#pragma once

#include <cstdint>
#include <vector>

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
// Frees what the pack reader keeps between opens to save allocations (the
// largest entry buffer given back so far and the buffer of stored bytes);
// later opens allocate afresh. For a program whose loading is done.
void SYS_FilePackTrim();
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

// Whole files. The one way a file is read in one piece.
//
// Through the file system (loose file, mounted directory or pack entry, in
// the usual search order), opened with `flags` (SYS_FILE_READ or
// SYS_FILE_TEXT), into a new tracked block of the caller's source position
// and info text with one zero byte behind the data, so a text can be used as
// a string. Returns the block (released with SYS_MemFree) and its size
// without the zero byte in *size; null with the last error set: the open's
// code (a name no handler holds is reported to the error callback, as every
// open reports it), 5 without memory for it, 3 when the file ends before the
// size it was opened with, 10 for a null argument.
void* _SYS_FileReadWhole(const char* name, unsigned flags, int* size, const char* file, int line,
                         const char* info);
#define SYS_FileReadWhole(name, flags, size, info)                                                 \
    _SYS_FileReadWhole((name), (flags), (size), __FILE__, __LINE__, (info))
// The same for a plain disk file named by its path, for what is read from the
// disk and never from a pack (scene files, scene configs, effect projects,
// the tools' inputs). 0 with the bytes in *bytes; -1 with *bytes empty and
// the last error set but nothing reported to the error callback, so the
// caller names the file its own way: 1 when it cannot be opened, 3 when it
// cannot be read to its end (a directory, say), 5 without memory, 10 for a
// null argument. errno keeps the system's reason.
int SYS_FileReadWholeDisk(const char* path, std::vector<uint8_t>* bytes);

// Pack writer. Items are written in the order given; each is stored as a
// compressed block when that is smaller than its bytes, raw otherwise. The
// same items always give the same bytes. 0, or -1 with the last error set.
typedef struct SYS_PackItem_s {
    const char* name;
    const void* data;
    int size;
} SYS_PackItem_t;
int SYS_PackWrite(const char* path, const SYS_PackItem_t* items, int count);

// Pack catalog reader, shared by the file system and the tools. The head is
// "ZTPK", u32 entry count, u32 catalog offset; the decompressed catalog holds
// one record per entry: u32 stored size, u32 offset, u8 flags, u16 name
// length, the name. All little-endian.
enum {
    SYS_PACK_HEAD = 12,      // bytes of the head
    SYS_PACK_RECORD = 11,    // bytes of a catalog record without its name
    SYS_PACK_COMPRESSED = 1, // flags: the entry is stored as a compressed block
};
// One catalog record as stored; name points into the catalog and is not
// terminated.
typedef struct SYS_PackRecord_s {
    unsigned stored;     // bytes the entry occupies in the pack file
    unsigned offset;     // where those bytes begin
    unsigned char flags; // SYS_PACK_COMPRESSED or 0
    const char* name;
    int name_length;
} SYS_PackRecord_t;
// Reads a head of SYS_PACK_HEAD bytes: 0 with the entry count and the
// catalog offset, -1 when it does not start with "ZTPK".
int SYS_PackReadHead(const void* head, unsigned* count, unsigned* catalog_offset);
// Reads the record at *at of a decompressed catalog of size bytes and moves
// *at past it. 0; SYS_PACK_SHORT when fewer than a record's bytes are left,
// SYS_PACK_NAME_CUT when the name runs past the catalog (*at unchanged).
enum { SYS_PACK_SHORT = 1, SYS_PACK_NAME_CUT = 2 };
int SYS_PackReadRecord(const void* catalog, size_t size, size_t* at, SYS_PackRecord_t* record);

// File-system shut-down (part of SYS_BaseDone): closes what is open, unmounts.
void SYS_FileDone();
