// File handlers: the private contract between the virtual file system
// (file.cpp) and the places that hold files (posix_file.cpp for loose files on
// disk, file_dir.cpp for mounted directories, file_pack.cpp for mounted packs).
//
// A handler is a table of operations; a missing one is null. file.cpp asks the
// handlers in a fixed order whether they hold a name, then drives the chosen
// handler for every later call on the open file. Operations do not clear the
// last error and set it only when they fail; `exist` and `size` report "not
// here" silently so that asking the next handler leaves no stale code behind.
// Nothing outside the file system includes this header.
#pragma once

#include <cstdint>

#include "base/file.h"
#include "base/glob.h"

struct SYS_FileHandler_s {
    const char* name;
    // 0 when the handler took the path; -1 otherwise (with the last error set
    // when the path was its kind but could not be mounted).
    int (*mount)(const char* path);
    // Fills file->handle, file->size (and file->entry); 0, or -1 with the last error set.
    int (*open)(SYS_File_t* file);
    int (*seek)(SYS_File_t* file, int position);
    int (*read)(SYS_File_t* file, void* buffer, int length);
    char* (*getstr)(SYS_File_t* file, char* buffer, int size);
    int (*putstr)(SYS_File_t* file, const char* text);
    int (*write)(SYS_File_t* file, const void* data, int length);
    int (*tell)(SYS_File_t* file);
    int (*close)(SYS_File_t* file);
    // 0 when the handler holds name, -1 otherwise (last error untouched).
    int (*exist)(const char* name);
    // Size of the file the handler holds under name; -1 when it cannot tell.
    int (*size)(const char* name);
};

// The three handlers, in search order.
extern SYS_FileHandler_t SYS_FileRegularHandler;
extern SYS_FileHandler_t SYS_FileDirHandler;
extern SYS_FileHandler_t SYS_FilePackHandler;

// ---- file.cpp ----------------------------------------------------------------

// Opens name through a given handler, skipping the search (steps 4-5 of
// SYS_FileOpen: record, name copy, handler open, open-file list).
SYS_File_t* SYS_FileOpenWith(SYS_FileHandler_t* handler, const char* name, unsigned flags);

// ---- posix_file.cpp: the disk ------------------------------------------------

enum { SYS_FS_NONE = 0, SYS_FS_FILE = 1, SYS_FS_DIR = 2, SYS_FS_OTHER = 3 };
// What a path on disk is ("\" taken as "/"). Size and identity (device and
// inode, to notice a directory reached twice through links) are stored when
// the pointers are given.
int SYS_FileStat(const char* path, long long* size, unsigned long long identity[2]);
// The regular handler's open, for a disk path other than file->name.
int SYS_FileRegularOpenPath(SYS_File_t* file, const char* path);
// Removes a file from disk; 0 or -1.
int SYS_FileRemove(const char* path);
// The regular handler's operations on an open disk file, which the directory
// handler shares.
int SYS_FileRegSeek(SYS_File_t* file, int position);
int SYS_FileRegRead(SYS_File_t* file, void* buffer, int length);
char* SYS_FileRegGetStr(SYS_File_t* file, char* buffer, int size);
int SYS_FileRegPutStr(SYS_File_t* file, const char* text);
int SYS_FileRegWrite(SYS_File_t* file, const void* data, int length);
int SYS_FileRegTell(SYS_File_t* file);
int SYS_FileRegClose(SYS_File_t* file);

// ---- posix_glob.cpp ----------------------------------------------------------

// Every entry of a directory except "." and "..", as "dir/name", sorted, with
// no wildcard reading of the directory's own name. 0, or -1 with the last error
// set (error 1 when the directory cannot be listed, 5 out of memory).
int SYS_GlobDir(const char* dir, SYS_Glob_t** result);

// ---- zlib.cpp ----------------------------------------------------------------

// SYS_ZCompress without the refusal of empty data (an empty pack catalog is
// still one compressed block).
int SYS_ZCompressBlock(const void* data, int length, void** block, int* block_length);
// Whether a block whose zlib stream is `stream` bytes long can really inflate
// to `size` bytes: deflate never gives more than about 1032 bytes per stream
// byte, so a larger claim (or one beyond INT_MAX) is forged or damaged.
bool SYS_ZSizeFits(uint32_t size, uint32_t stream);
// The uncompressed size a block of block_length stored bytes claims, or -1
// with error 8 when its head does not fit.
int SYS_ZBlockSize(const void* block, int block_length);
// Inflates a block of block_length stored bytes into out, which holds
// capacity bytes and is not cleared first. The stream must fill exactly the
// size the head claims; the bytes written, or -1 with error 8 (5 out of memory).
int SYS_ZInflateInto(const void* block, int block_length, void* out, int capacity);

// ---- shut-down of the mounts (SYS_FileDone) ------------------------------------

void SYS_FileDirDone();
// Unmounts every pack and closes the pack files.
void SYS_FilePackDone();
// 1 when file is the open pack file of a mounted pack.
int SYS_FilePackOwns(const SYS_File_t* file);
