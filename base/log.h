// Log: one plain text file, off unless the command line holds "v" (file) or
// "c" (file and standard output). Entries carry a level prefix; module
// messages start with the module's tag and "[file:line:function()] " (use
// SYS_LOG for them); the application's own lines go through SYS_LogLine.
#pragma once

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
    SYS_DBG_ALL,  // "debug-all"
    SYS_DBG_FILE, // "debug-file"
    SYS_DBG_DL,   // "debug-dl"
    SYS_DBG_INFO, // "debug-info"
    SYS_DBG_CPU,  // "debug-cpu"
    SYS_DBG_BASE, // "debug-base"
    SYS_DBG_XML,  // "debug-xml"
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
// Level for a module message: info when the module's switch is set, else debug.
inline int SYS_DbgModuleLevel(int which) {
    return SYS_DbgSwitch(which) ? SYS_DBG_LEVEL_INFO : SYS_DBG_LEVEL_DEBUG;
}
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
#define SYS_LOG(level, tag, format, ...)                                                           \
    SYS_LOG_AS(level, tag, SYS_SourceName(__FILE__), __func__, format, ##__VA_ARGS__)
// The same with the source and function names a module gives itself (the
// font renderer reports as "FR" and "ttf", the widget kinds as
// "widget-button" with "widget_init"), whatever the file is called.
#define SYS_LOG_AS(level, tag, source, function, format, ...)                                      \
    do {                                                                                           \
        if (SYS_DbgGetFlag() & SYS_DBG_ON)                                                         \
            SYS_DbgMessage((level), tag "[%s:%d:%s()] " format, (source), __LINE__, (function),    \
                           ##__VA_ARGS__);                                                         \
    } while (0)
