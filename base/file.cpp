// Virtual file system: the handler table, the open-file list and the
// SYS_File* entry points.
//
// Every file of the framework and of the demo is opened by name. Three
// handlers are asked, always in the same order, whether they hold the name:
// loose files on disk, mounted directories, mounted packs (newest mount
// first). So a file dropped beside the program overrides the packed copy of
// the same name, and a pack mounted later overrides an earlier one. Opening
// for writing a name nobody holds creates it on disk.
//
// The open file remembers the handler that opened it; every later seek, read,
// write and close goes straight to that handler. Open files are kept in a list
// so that a stray close is refused instead of freeing garbage, and so that the
// shut-down can close whatever the program left open before the mounts go.
//
// Whatever reads a file in one piece (layer files, shader sources, XML
// documents, the show's raw tables, scene files and projects) goes through
// SYS_FileReadWhole, or SYS_FileReadWholeDisk for the plain disk files that
// are never packed, so the loop, the size checks and the error codes are
// written once.
//
// Name-based calls clear the last error on entry. The per-file calls do not:
// the music thread reads its stream while the main thread works, and a read
// must not disturb the error slot or take its lock.

#include "base/file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <vector>

#include "base/error.h"
#include "base/file_handler.h"
#include "base/log.h"
#include "base/mem.h"

// ---- Module state ------------------------------------------------------------

namespace {

// Search order of every lookup.
SYS_FileHandler_t* const handlers[] = {&SYS_FileRegularHandler, &SYS_FileDirHandler,
                                       &SYS_FilePackHandler};

// Open files, oldest first (the newest is at the back).
std::vector<SYS_File_t*>& open_files = *new std::vector<SYS_File_t*>; // lives for the whole process

int debugLevel() {
    return SYS_DbgModuleLevel(SYS_DBG_FILE);
}

// The first handler holding name, or null.
SYS_FileHandler_t* findHandler(const char* name) {
    for (SYS_FileHandler_t* h : handlers)
        if (h->exist && h->exist(name) == 0) return h;
    return nullptr;
}

// A file record whose calls can be passed to its handler.
bool usable(const SYS_File_t* file) {
    return file && file->handle && file->handler;
}

} // namespace

// ---- Internal ----------------------------------------------------------------

SYS_File_t* SYS_FileOpenWith(SYS_FileHandler_t* handler, const char* name, unsigned flags) {
    SYS_File_t* file = (SYS_File_t*)SYS_MemGet(sizeof(SYS_File_t), "SYS_File_t");
    char* copy = file ? SYS_StrDup(name) : nullptr;
    if (!copy) {
        SYS_MemFree(&file);
        errSetLastErrorEx(SYS_ERR_MEMORY, name);
        return nullptr;
    }
    file->name = copy;
    file->flags = flags;
    file->handler = handler;
    file->size = -1;

    if (!handler->open || handler->open(file) != 0) {
        int code = errGetLastError();
        errSetLastErrorEx(code ? code : SYS_ERR_UNSUPPORTED, name);
        SYS_MemFree(&file->name);
        SYS_MemFree(&file);
        return nullptr;
    }
    try {
        open_files.push_back(file);
    } catch (...) {
        if (handler->close) handler->close(file);
        SYS_MemFree(&file->name);
        SYS_MemFree(&file);
        errSetLastErrorEx(SYS_ERR_MEMORY, name);
        return nullptr;
    }
    return file;
}

// ---- Public functions --------------------------------------------------------

// 0 when a directory or pack handler took path; -1 with the handler's error,
// or 11 when no handler would take it.
int SYS_FilePackOpen(const char* path) {
    errClear();
    if (!path) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    int code = 0;
    for (SYS_FileHandler_t* h : handlers) {
        if (!h->mount) continue;
        errClear();
        if (h->mount(path) == 0) {
            errClear();
            return 0;
        }
        int c = errGetLastError();
        if (c) {
            code = c;
            break; // the path was this handler's kind; it said why it failed
        }
    }
    errSetLastError(code ? code : SYS_ERR_UNSUPPORTED);
    return -1;
}

SYS_File_t* SYS_FileOpen(const char* name, unsigned flags) {
    errClear();
    if (!name) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    SYS_LOG(debugLevel(), "[file]", "opening %s...\n", name);

    SYS_FileHandler_t* handler = findHandler(name);
    if (!handler) {
        if (!(flags & SYS_FILE_WRITE)) {
            errSetLastErrorEx(SYS_ERR_UNSUPPORTED, name);
            return nullptr;
        }
        handler = &SYS_FileRegularHandler;
    }
    return SYS_FileOpenWith(handler, name, flags);
}

int SYS_FileSeek(SYS_File_t* file, int position) {
    if (!usable(file) || !file->handler->seek) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return file->handler->seek(file, position);
}

// Bytes read, 0 at the end; -1 for a bad file or buffer.
int SYS_FileRead(SYS_File_t* file, void* buffer, int length) {
    if (!usable(file) || !file->handler->read || length < 0 || (!buffer && length > 0)) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    if (length == 0) return 0;
    return file->handler->read(file, buffer, length);
}

// 0 when every byte was written.
int SYS_FileWrite(SYS_File_t* file, const void* data, int length) {
    if (!usable(file) || length < 0 || (!data && length > 0)) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    if (!file->handler->write) {
        errSetLastError(SYS_ERR_UNSUPPORTED);
        return -1;
    }
    return file->handler->write(file, data, length);
}

// The buffer holding the next line, or null at the end of the file.
char* SYS_FileGetStr(SYS_File_t* file, char* buffer, int size) {
    if (!usable(file) || !file->handler->getstr || !buffer || size <= 0) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    return file->handler->getstr(file, buffer, size);
}

// 0 when the formatted text (at most 2047 characters) was written.
int SYS_FilePutStr(SYS_File_t* file, const char* format, ...) {
    if (!usable(file) || !format) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    if (!file->handler->putstr) {
        errSetLastError(SYS_ERR_UNSUPPORTED);
        return -1;
    }
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return file->handler->putstr(file, text);
}

// The current position, or -1.
int SYS_FileTell(SYS_File_t* file) {
    if (!usable(file) || !file->handler->tell) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    return file->handler->tell(file);
}

// 0; -1 and error 10 for anything SYS_FileOpen did not return (or that is
// already closed), which is then left alone.
int SYS_FileClose(SYS_File_t* file) {
    auto it = std::find(open_files.begin(), open_files.end(), file);
    if (!file || it == open_files.end()) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    open_files.erase(it);
    int result = 0;
    if (file->handler && file->handler->close && file->handler->close(file) != 0) result = -1;
    SYS_MemFree(&file->name);
    SYS_MemFree(&file);
    return result;
}

// 0 when some handler holds name; else error 1 and -1.
int SYS_FileExist(const char* name) {
    errClear();
    if (!name) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    if (findHandler(name)) return 0;
    errSetLastError(SYS_ERR_NOT_FOUND);
    return -1;
}

// The size the first handler holding name reports; else error 1 and -1.
int SYS_FileSize(const char* name) {
    errClear();
    if (!name) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    SYS_FileHandler_t* h = findHandler(name);
    if (!h) {
        errSetLastError(SYS_ERR_NOT_FOUND);
        return -1;
    }
    return h->size ? h->size(name) : 1;
}

// ---- Whole files ---------------------------------------------------------------

// The size an open file was opened with is the first guess, and one spare
// byte beyond it lets the read that finds the end land without growing the
// block; a file whose size is unknown, or that has grown, is read on with a
// block twice as large each time.
void* _SYS_FileReadWhole(const char* name, unsigned flags, int* size, const char* file, int line,
                         const char* info) {
    errClear();
    if (!name || !size) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    *size = 0;
    SYS_File_t* in = SYS_FileOpen(name, flags & SYS_FILE_TEXT);
    if (!in) return nullptr;
    const long long known = in->size;
    long long capacity = (known >= 0 ? known : 0) + 2;
    char* data =
        capacity <= INT_MAX ? (char*)_SYS_MemGetNoClear((int)capacity, file, line, info) : nullptr;
    int used = 0, code = data ? 0 : SYS_ERR_MEMORY;
    while (!code) {
        if (used == capacity - 1) {
            const long long grown = std::min<long long>(capacity * 2, INT_MAX);
            if (grown == capacity ||
                !_SYS_MemRealloc((void**)&data, (int)grown, file, line, info)) {
                code = SYS_ERR_MEMORY;
                break;
            }
            capacity = grown;
        }
        const int got = SYS_FileRead(in, data + used, (int)(capacity - 1 - used));
        if (got <= 0) break;
        used += got;
    }
    SYS_FileClose(in);
    if (!code && used < known) code = SYS_ERR_READ;
    if (code) {
        _SYS_MemFree((void**)&data, file, line);
        errSetLastError(code);
        return nullptr;
    }
    data[used] = 0;
    *size = used;
    return data;
}

int SYS_FileReadWholeDisk(const char* path, std::vector<uint8_t>* bytes) {
    errClear();
    if (!path || !bytes) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return -1;
    }
    bytes->clear();
    FILE* in = std::fopen(path, "rb");
    if (!in) {
        const int reason = errno;
        errSetLastError(SYS_ERR_NOT_FOUND);
        errno = reason;
        return -1;
    }
    int code = 0;
    try {
        constexpr size_t kBlock = 1 << 16;
        for (;;) {
            const size_t used = bytes->size();
            bytes->resize(used + kBlock);
            const size_t got = std::fread(bytes->data() + used, 1, kBlock, in);
            bytes->resize(used + got);
            if (got < kBlock) break;
        }
        if (std::ferror(in)) code = SYS_ERR_READ;
    } catch (const std::bad_alloc&) {
        code = SYS_ERR_MEMORY;
        errno = ENOMEM;
    }
    const int reason = errno;
    std::fclose(in);
    if (!code) return 0;
    std::vector<uint8_t>().swap(*bytes);
    errSetLastError(code);
    errno = reason;
    return -1;
}

// Closes every file the program left open, then drops the mounts (packs close
// their own pack files). The file system can be used again afterwards.
void SYS_FileDone() {
    std::vector<SYS_File_t*> left;
    for (auto it = open_files.rbegin(); it != open_files.rend(); ++it)
        if (!SYS_FilePackOwns(*it)) left.push_back(*it);
    for (SYS_File_t* file : left)
        SYS_FileClose(file);
    SYS_FilePackDone();
    SYS_FileDirDone();
    // Anything still listed belonged to a pack that could not close it.
    while (!open_files.empty())
        SYS_FileClose(open_files.back());
    open_files.shrink_to_fit();
}
