// Memory manager, log and last error: the three services every module of the
// framework leans on.
//
// Every block from _SYS_MemGet carries a hidden allocation record in front of
// it (guard, size, list links, "[file:line] info" text). Live records form one
// list, newest first, so a release of a block that is not live is detected and
// reported instead of corrupting the heap, and whatever is still allocated at
// shut-down can be written to a report and reclaimed.
//
// The log is a plain text file, off unless the command line holds "v" (file)
// or "c" (file and standard output). Module messages start with the module's
// tag and "[file:line:function()] "; use SYS_LOG for them.
#pragma once

#include <cstddef>

// ---- Memory manager --------------------------------------------------------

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
#define SYS_MemGetNoClear(size, info) \
    _SYS_MemGetNoClear((int)(size), __FILE__, __LINE__, (info))
#define SYS_MemFree(pointer) _SYS_MemFree((void**)(pointer), __FILE__, __LINE__)
#define SYS_MemRealloc(pointer, size, info) \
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

// ---- Log -------------------------------------------------------------------

enum {
    SYS_DBG_LEVEL_DEBUG = 0,
    SYS_DBG_LEVEL_WARNING = 1,
    SYS_DBG_LEVEL_INFO = 2,
    SYS_DBG_LEVEL_ERROR = 3,
};

// Flags word bits.
enum { SYS_DBG_ON = 1, SYS_DBG_STDOUT = 2, SYS_DBG_STAMP = 4 };

// Module switches of the base library, read at log start-up.
enum {
    SYS_DBG_ALL,   // "debug-all"
    SYS_DBG_FILE,  // "debug-file"
    SYS_DBG_DL,    // "debug-dl"
    SYS_DBG_INFO,  // "debug-info"
    SYS_DBG_CPU,   // "debug-cpu"
    SYS_DBG_BASE,  // "debug-base"
    SYS_DBG_XML,   // "debug-xml"
    SYS_DBG_COUNT
};

// Writes one entry with its level prefix ("", "[wrn]", "", "[err]").
void SYS_DbgMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes one entry without level; stamped only when stamp != 0 and the stamp bit is set.
void SYS_DbgPrintf(int stamp, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes text unformatted, with stamp.
void SYS_DbgLog(const char* text);
// One log line: the text and a line feed through SYS_DbgLog. The second form
// leaves the line feed out. Null writes an empty line (or nothing).
void SYS_LogLine(const char* text);
void SYS_LogText(const char* text);
// Replaces the flags word.
void SYS_DbgSetFlag(int flags);
// The flags word.
int SYS_DbgGetFlag();
// Replaces the log file name (made absolute); -1 and error 10 for null.
int SYS_DbgLogFile(const char* name);
// The absolute log file name in use, or null before the log has one.
const char* SYS_DbgGetLogFile();
// 1 when the module switch (SYS_DBG_*) was given, else 0.
int SYS_DbgSwitch(int which);
// Level for a module message: 2 when the module's switch is set, else 0.
inline int SYS_DbgModuleLevel(int which) { return SYS_DbgSwitch(which) ? 2 : 0; }
// A tracked "YYYYMMDD HHMMSS" local time string; the caller releases it.
char* SYS_DbgTimeString();

// Log start-up and end, called by SYS_BaseInit / SYS_BaseDone.
void SYS_DbgInit();
void SYS_DbgDone();

// The file part of a source path, for the "[tag][file:line:func()] " prefix.
constexpr const char* SYS_SourceName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

// A module message: SYS_LOG(level, "[mem]", "dump allocation list to '%s'.\n", path)
// writes "[mem][mem.cpp:123:SYS_MemInfo()] dump allocation list to '...'.".
#define SYS_LOG(level, tag, format, ...)                                                    \
    do {                                                                                    \
        if (SYS_DbgGetFlag() & SYS_DBG_ON)                                                  \
            SYS_DbgMessage((level), tag "[%s:%d:%s()] " format, SYS_SourceName(__FILE__), \
                           __LINE__, __func__, ##__VA_ARGS__);                              \
    } while (0)

// ---- Last error ------------------------------------------------------------

typedef void (*errCallback_t)(int code, const char* text);

void errClear();
void errSetLastError(int code);
// Stores the code; calls the callback with (code, text) when both are set.
void errSetLastErrorEx(int code, const char* text);
// Returns the code and resets it to 0.
int errGetLastError();
// Installs the callback and returns it.
errCallback_t errSetCallback(errCallback_t callback);
// The message a fatal report shows for an error: "File not found: TEXT."
// for the file codes 1, 2, 3 and 11, "Damaged data: TEXT cannot be read,
// its compressed data is damaged or cut short." for a file whose compressed
// data fails (8), the text itself otherwise, "Unknown error." without a
// text. Written into buffer (cut to size), which is returned.
const char* errMessage(int code, const char* text, char* buffer, int size);

// Failures that a framework module cannot go on from (an image the texture
// cache cannot load, a layer file it cannot read) end the program through
// errFatal. The application installs a hook that shows the message its own
// way and shuts down; without one the message goes to the log and standard
// error and the process ends with code 1. A hook that returns gets the same
// ending, so errFatal never returns. errSetFatalHook returns the hook that
// was installed before (null for the default); null restores the default.
typedef void (*errFatal_t)(const char* message);
errFatal_t errSetFatalHook(errFatal_t hook);
[[noreturn]] void errFatal(const char* message);

// Error codes of the base library.
enum {
    SYS_ERR_NONE = 0,
    SYS_ERR_NOT_FOUND = 1,
    SYS_ERR_CREATE = 2,
    SYS_ERR_READ = 3,
    SYS_ERR_MEMORY = 5,
    SYS_ERR_RANGE = 6,
    SYS_ERR_COMPRESS = 8,
    SYS_ERR_REPORT = 9,
    SYS_ERR_ARGUMENT = 10,
    SYS_ERR_UNSUPPORTED = 11,
    SYS_ERR_NOT_PACK = 12,
    SYS_ERR_NO_ITEM = 14,
    SYS_ERR_NOT_IMPLEMENTED = 16,
    SYS_ERR_CPUID = 100,
};
