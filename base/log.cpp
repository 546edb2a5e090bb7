// Log.
//
// The log is one plain-text file, off unless the command line holds "v"
// (file) or "c" (file and standard output). SYS_DbgInit reads the switches,
// deletes the previous file (unless "debug-append") and writes the header;
// every entry then opens the file for appending, writes, flushes and closes
// it again, so the log is complete up to the last entry even after a crash.
// SYS_DbgDone writes the end line and turns the log off.
//
// An entry is formatted on the caller's stack (level prefix first, cut to
// 4095 characters) and written under the log lock, so entries from several
// threads never mix. The write path takes no tracked memory: the memory
// manager logs allocations under "debug-memalloc", and a log that allocated
// would feed itself.
//
// The log file name is made absolute when it is set, so a later change of
// the working directory cannot split the log over two files.

#include "base/log.h"

#include "base/cfg.h"
#include "base/error.h"
#include "base/mem.h"
#include "base/path.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include <unistd.h>

// ---- Module state -------------------------------------------------------------

namespace {

constexpr int kBufferSize = 4096;
constexpr size_t kStampSize = 32;

std::atomic<int> s_flags{0};
std::atomic<int> s_switch[SYS_DBG_COUNT];
char* s_logName = nullptr; // absolute, tracked; guarded by s_logLock
std::mutex s_logLock;

const struct {
    int which;
    const char* name;
} kSwitches[] = {
    {SYS_DBG_ALL, "debug-all"},   {SYS_DBG_FILE, "debug-file"}, {SYS_DBG_DL, "debug-dl"},
    {SYS_DBG_INFO, "debug-info"}, {SYS_DBG_CPU, "debug-cpu"},   {SYS_DBG_BASE, "debug-base"},
    {SYS_DBG_XML, "debug-xml"},
};

// ---- Internal helpers -----------------------------------------------------------

// "YYYYMMDD HHMMSS" of the local time.
void FormatStamp(char* out, size_t size) {
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    snprintf(out, size, "%d%02d%02d %02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec);
}

// Writes one formatted entry to standard output (with echo on) and the file.
void WriteEntry(bool stamp, const char* prefix, const char* format, va_list args) {
    char buffer[kBufferSize];
    size_t used = strlen(prefix);
    memcpy(buffer, prefix, used + 1);
    vsnprintf(buffer + used, sizeof buffer - used, format, args);
    size_t length = strlen(buffer);

    int flags = s_flags.load(std::memory_order_relaxed);
    char stampText[kStampSize] = "";
    if (stamp && (flags & SYS_DBG_STAMP)) {
        FormatStamp(stampText, sizeof stampText);
        strcat(stampText, " ");
    }

    std::lock_guard<std::mutex> lock(s_logLock);
    if (flags & SYS_DBG_STDOUT) {
        fputs(stampText, stdout);
        fwrite(buffer, 1, length, stdout);
        fflush(stdout);
    }
    if (!s_logName) return;
    FILE* f = fopen(s_logName, "a+");
    if (!f) return;
    fputs(stampText, f);
    fwrite(buffer, 1, length, f);
    fflush(f);
    fclose(f);
}

} // namespace

// ---- Log --------------------------------------------------------------------

void SYS_DbgMessage(int level, const char* format, ...) {
    if (!(s_flags.load(std::memory_order_relaxed) & SYS_DBG_ON)) return;
    if (level == SYS_DBG_LEVEL_DEBUG && !s_switch[SYS_DBG_ALL].load(std::memory_order_relaxed))
        return;
    if (!format) return;
    static const char* const prefixes[4] = {"", "[wrn]", "", "[err]"};
    va_list args;
    va_start(args, format);
    WriteEntry(true, level >= 0 && level < 4 ? prefixes[level] : "", format, args);
    va_end(args);
}

void SYS_DbgPrintf(int stamp, const char* format, ...) {
    if (!(s_flags.load(std::memory_order_relaxed) & SYS_DBG_ON)) return;
    if (!format) return;
    va_list args;
    va_start(args, format);
    WriteEntry(stamp != 0, "", format, args);
    va_end(args);
}

void SYS_DbgLog(const char* text) {
    if (text) SYS_DbgPrintf(1, "%s", text);
}

void SYS_DbgSetFlag(int flags) {
    s_flags.store(flags, std::memory_order_relaxed);
}

int SYS_DbgGetFlag() {
    return s_flags.load(std::memory_order_relaxed);
}

int SYS_DbgLogFile(const char* name) {
    errClear();
    if (!name) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    char* absolute = SYS_PathAbsolute(name);
    if (!absolute) {
        errSetLastError(SYS_ERR_MEMORY);
        return -1;
    }
    char* old;
    {
        std::lock_guard<std::mutex> lock(s_logLock);
        old = s_logName;
        s_logName = absolute;
    }
    SYS_MemFree(&old);
    return 0;
}

const char* SYS_DbgGetLogFile() {
    return s_logName;
}

int SYS_DbgSwitch(int which) {
    if (which < 0 || which >= SYS_DBG_COUNT) return 0;
    return s_switch[which].load(std::memory_order_relaxed);
}

char* SYS_DbgTimeString() {
    char text[kStampSize];
    FormatStamp(text, sizeof text);
    return SYS_StrDup(text);
}

void SYS_DbgInit() {
    errClear();
    for (const auto& sw : kSwitches)
        s_switch[sw.which] = SYS_CfgGet(sw.name, 0) != 0;

    if (SYS_CfgGet("v", 0)) s_flags = SYS_DBG_ON;
    if (SYS_CfgGet("c", 0)) s_flags = SYS_DBG_ON | SYS_DBG_STDOUT;
    if (!(s_flags & SYS_DBG_ON)) return;
    if (SYS_CfgGet("debug-ts", 0)) s_flags |= SYS_DBG_STAMP;

    if (!s_logName) {
        const char* name = SYS_CfgGetString("debug-log");
        SYS_DbgLogFile(name ? name : "debug.log");
    }
    errClear(); // a bare "-debug-log" falls back to the default name
    if (!SYS_CfgGet("debug-append", 0) && s_logName) unlink(s_logName);

    SYS_DbgPrintf(0, "\n\n");
    SYS_DbgPrintf(1, "--- zelta!kolbrand application framework 0.85\n");
    char stamp[kStampSize];
    FormatStamp(stamp, sizeof stamp);
    SYS_DbgPrintf(1, "--- started : %s\n", stamp);
    const char* program = SYS_CfgArg(0);
    SYS_DbgPrintf(1, "--- application : %s\n\n", program ? program : "");
    errClear();
}

void SYS_DbgDone() {
    errClear();
    SYS_DbgPrintf(1, "\n--- End of log.\n\n");
    s_flags = 0;
    for (auto& s : s_switch)
        s = 0;
    char* old;
    {
        std::lock_guard<std::mutex> lock(s_logLock);
        old = s_logName;
        s_logName = nullptr;
    }
    SYS_MemFree(&old);
}

// ---- Application log lines ----------------------------------------------------

void SYS_LogLine(const char* text) {
    std::string line = text ? text : "";
    line += '\n';
    SYS_DbgLog(line.c_str());
}

void SYS_LogText(const char* text) {
    SYS_DbgLog(text ? text : "");
}
