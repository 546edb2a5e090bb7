// Regular file handler: loose files on disk, through stdio.
//
// This is the first handler asked for every name, so a file on disk always
// wins over a mounted directory or pack. Names arrive in the framework's form,
// which may separate folders with "\"; on disk every "\" becomes "/" before
// the file is stat'ed or opened. The open file's handle is the FILE*; its
// size is taken from the open stream when it is opened (-1 when that fails).
//
// The open flags map onto stdio modes: read "r", write "w+" (create or
// truncate, then read and write), append "a" (with "+" when the write bit is
// also set), text "t" instead of "b". The C library ignores "t"; it is kept so
// the mode reads the same in the log on every platform.
//
// The stat, open and remove helpers here are also what the directory and
// pack handlers use to reach the disk, so no other file of the file system
// includes a platform header.

#include "base/file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/error.h"
#include "base/file.h"
#include "base/file_handler.h"
#include "base/log.h"

namespace {

int debugLevel() {
    return SYS_DbgModuleLevel(SYS_DBG_FILE);
}

std::string diskName(const char* name) {
    std::string s(name);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

FILE* stream(SYS_File_t* file) {
    return (FILE*)file->handle;
}

void modeString(unsigned flags, char mode[5]) {
    int n = 0;
    mode[n++] = (flags & SYS_FILE_APPEND) ? 'a' : (flags & SYS_FILE_WRITE) ? 'w' : 'r';
    mode[n++] = (flags & SYS_FILE_TEXT) ? 't' : 'b';
    if (flags & SYS_FILE_WRITE) mode[n++] = '+';
    mode[n] = 0;
}

int regExist(const char* name) {
    return SYS_FileStat(name, nullptr, nullptr) != SYS_FS_NONE ? 0 : -1;
}

int regSize(const char* name) {
    long long size = -1;
    if (SYS_FileStat(name, &size, nullptr) == SYS_FS_NONE || size > 0x7fffffff) return -1;
    return (int)size;
}

int regOpen(SYS_File_t* file) {
    return SYS_FileRegularOpenPath(file, file->name);
}

} // namespace

int SYS_FileRegSeek(SYS_File_t* file, int position) {
    return fseek(stream(file), position, SEEK_SET) == 0 ? 0 : -1;
}

int SYS_FileRegRead(SYS_File_t* file, void* buffer, int length) {
    return (int)fread(buffer, 1, (size_t)length, stream(file));
}

int SYS_FileRegWrite(SYS_File_t* file, const void* data, int length) {
    return fwrite(data, 1, (size_t)length, stream(file)) == (size_t)length ? 0 : -1;
}

// One line without its line end: CR LF, LF alone and LF CR all come back bare.
char* SYS_FileRegGetStr(SYS_File_t* file, char* buffer, int size) {
    if (!fgets(buffer, size, stream(file))) return nullptr;
    size_t n = strlen(buffer);
    if (n && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) {
        buffer[--n] = 0;
        if (n && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) buffer[--n] = 0;
    }
    return buffer;
}

int SYS_FileRegPutStr(SYS_File_t* file, const char* text) {
    return fputs(text, stream(file)) >= 0 ? 0 : -1;
}

int SYS_FileRegTell(SYS_File_t* file) {
    long position = ftell(stream(file));
    return position > 0x7fffffff ? -1 : (int)position;
}

int SYS_FileRegClose(SYS_File_t* file) {
    int r = fclose(stream(file));
    file->handle = nullptr;
    return r == 0 ? 0 : -1;
}

SYS_FileHandler_t SYS_FileRegularHandler = {
    "Regular file handler",
    nullptr, // files on disk need no mount
    regOpen,
    SYS_FileRegSeek,
    SYS_FileRegRead,
    SYS_FileRegGetStr,
    SYS_FileRegPutStr,
    SYS_FileRegWrite,
    SYS_FileRegTell,
    SYS_FileRegClose,
    regExist,
    regSize,
};

int SYS_FileStat(const char* path, long long* size, unsigned long long identity[2]) {
    struct stat st;
    if (!path || stat(diskName(path).c_str(), &st) != 0) return SYS_FS_NONE;
    if (size) *size = (long long)st.st_size;
    if (identity) {
        identity[0] = (unsigned long long)st.st_dev;
        identity[1] = (unsigned long long)st.st_ino;
    }
    if (S_ISDIR(st.st_mode)) return SYS_FS_DIR;
    return S_ISREG(st.st_mode) ? SYS_FS_FILE : SYS_FS_OTHER;
}

// Opens path with the mode of file->flags. A failure sets error 1 for reading
// (nothing there to read) and 2 when the file could not be created.
int SYS_FileRegularOpenPath(SYS_File_t* file, const char* path) {
    std::string disk = diskName(path);
    SYS_LOG(debugLevel(), "[file-regularfile]", "[SYS_FileOpen_reg] open : %s -> %s\n", path,
            disk.c_str());
    char mode[5];
    modeString(file->flags, mode);
    FILE* fp = fopen(disk.c_str(), mode);
    if (!fp) {
        int e = errno;
        SYS_LOG(debugLevel(), "[file-regularfile]", "file open error: %s (%s) -> %s (%d)\n", path,
                mode, strerror(e), e);
        errSetLastError((file->flags & (SYS_FILE_WRITE | SYS_FILE_APPEND)) ? SYS_ERR_CREATE
                                                                           : SYS_ERR_NOT_FOUND);
        return -1;
    }
    file->handle = fp;
    // The size comes from the open stream itself: no second path lookup, and
    // it is the size of the file actually opened even if the name moved.
    struct stat st;
    file->size = (fstat(fileno(fp), &st) == 0 && st.st_size <= 0x7fffffff) ? (int)st.st_size : -1;
    return 0;
}

int SYS_FileRemove(const char* path) {
    return remove(diskName(path).c_str()) == 0 ? 0 : -1;
}
