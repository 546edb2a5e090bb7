// Memory manager: tracked blocks, the allocation report and the check of
// every release.
//
// Every block from _SYS_MemGet carries a hidden allocation record in front of
// it (guard, size, list links, "[file:line] info" text). Live records form one
// list, newest first, so a release of a block that is not live is detected and
// reported instead of corrupting the heap, and whatever is still allocated at
// shut-down can be written to a report and reclaimed.
#pragma once

#include <cstddef>

// A zero-filled block of `size` bytes, or null for size 0 or when the system
// allocator fails. User blocks are 16-byte aligned.
void* _SYS_MemGet(int size, const char* file, int line, const char* info);
// A tracked block exactly like _SYS_MemGet's whose contents are not cleared,
// for buffers the caller overwrites entirely at once (a file read whole).
void* _SYS_MemGetNoClear(int size, const char* file, int line, const char* info);
// Releases *pointer and sets it to null; a null argument or variable is a
// no-op. A block that is not live is reported and left alone. Returns 0.
int _SYS_MemFree(void** pointer, const char* file, int line);
// Resizes *pointer (allocates when null, releases when size is 0); returns
// the new block or null (the old block then stays untouched).
void* _SYS_MemRealloc(void** pointer, int size, const char* file, int line, const char* info);
// A tracked copy of text ("StrDup: %s"), null for null.
char* _SYS_StrDup(const char* text, const char* file, int line);
// The size recorded for a block; -1 and error 10 for null.
int SYS_MemSize(void* block);
// Physical memory of the machine, in bytes.
unsigned long long SYS_MemTotal();
unsigned long long SYS_MemAvail();
// Writes the allocation report to path (null: "debug.memleaks"); 0, or -1 and error 9.
int SYS_MemInfo(const char* path);
// Writes one block's bytes to "<info>.memdump"; 0, or -1 and error 9.
int SYS_MemDump(void* block);

#define SYS_MemGet(size, info) _SYS_MemGet((int)(size), __FILE__, __LINE__, (info))
#define SYS_MemGetNoClear(size, info) _SYS_MemGetNoClear((int)(size), __FILE__, __LINE__, (info))
#define SYS_MemFree(pointer) _SYS_MemFree((void**)(pointer), __FILE__, __LINE__)
#define SYS_MemRealloc(pointer, size, info)                                                        \
    _SYS_MemRealloc((void**)(pointer), (int)(size), __FILE__, __LINE__, (info))
#define SYS_StrDup(text) _SYS_StrDup((text), __FILE__, __LINE__)

// The show's own data (layer files, the demo's buffers) is tracked under the
// file tag "[pas]" with line 0 and an info text, so the memory report shows
// it apart from the framework's blocks.
void* PasMemGet(int size, const char* info);
void PasMemFree(void** pointer);

// Memory-manager start-up (reads its switches) and shut-down (report, reclaim).
void SYS_MemInit();
void SYS_MemDone();

// How a fatal bad release ("debug-dfree") is shown before the process ends
// with code 1. The default prints caption and text to standard error; the
// window layer installs its message box here. Null restores the default;
// returns the box that was installed before (null for the default).
typedef void (*SYS_MessageBox_t)(const char* text, const char* caption);
SYS_MessageBox_t SYS_SetMessageBox(SYS_MessageBox_t box);
