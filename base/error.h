// Last error and fatal failures: one process-wide error slot with the
// application's callback, the message a fatal report shows for an error, and
// the hook through which the framework's fatal failures reach the
// application.
#pragma once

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
// for the file codes 1, 2, 3 and 11, "Damaged data: ..." for a damaged
// compressed block (8) and "Out of memory while reading ..." (5) with a
// text, the text itself otherwise, "Unknown error." without a text. Written into buffer (cut to
// size), which is returned.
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
