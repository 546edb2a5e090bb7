// The loader's default file access: whole files through the virtual file
// system, so textures come from loose files, mounted directories or the pack
// alike.
//
// At most one file is open at a time, between open and close of one load.
// The size is taken before the file is opened: a name nobody holds fails
// quietly with error 1 instead of reaching the application's error callback
// through SYS_FileOpen (the loader probes for alpha maps that usually do not
// exist). A read hands out a buffer twice the file's size whose first half
// holds the file.

#include "tl/tl_internal.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

SYS_File_t* s_file = nullptr;
char* s_fileName = nullptr;
int s_fileSize = 0;

void txIClose() {
    if (s_file) SYS_FileClose(s_file);
    s_file = nullptr;
    SYS_MemFree(&s_fileName);
    s_fileSize = 0;
}

int txIOpen(const char* name) {
    txIClose();
    int size = SYS_FileSize(name);
    if (size < 0) {
        errSetLastError(SYS_ERR_NOT_FOUND);
        return -1;
    }
    s_file = SYS_FileOpen(name, SYS_FILE_READ);
    if (!s_file) {
        errSetLastError(SYS_ERR_NOT_FOUND);
        return -1;
    }
    s_fileSize = size;
    s_fileName = SYS_StrDup(name);
    return 0;
}

void* txIRead() {
    if (!s_file) {
        errSetLastError(SYS_ERR_NOT_FOUND);
        return nullptr;
    }
    if (s_fileSize > INT_MAX / 2 - 16) {
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    // An empty file still gets a buffer; no codec will recognise it.
    int bytes = s_fileSize > 0 ? s_fileSize * 2 : 2;
    auto* buffer = (uint8_t*)SYS_MemGet(bytes, "txIRead");
    if (!buffer) {
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    int got = 0;
    while (got < s_fileSize) {
        int n = SYS_FileRead(s_file, buffer + got, s_fileSize - got);
        if (n <= 0) break;
        got += n;
    }
    if (got != s_fileSize) {
        printf("! %s\n", strerror(errno ? errno : EIO));
        SYS_MemFree(&buffer);
        errSetLastError(SYS_ERR_READ);
        return nullptr;
    }
    return buffer;
}

int txISize() {
    return s_fileSize;
}

int txIExist(const char* name) {
    return SYS_FileSize(name);
}

} // namespace

txFunctions tx_default_functions = {txIOpen, txIRead, txISize, txIClose, txIExist};
