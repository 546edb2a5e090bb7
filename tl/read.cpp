// The loader's default file access: whole files through the virtual file
// system, so textures come from loose files, mounted directories or the pack
// alike.
//
// At most one file is open at a time, between open and close of one load.
// Whether the name exists is asked before the file is opened: a name nobody
// holds fails quietly with error 1 instead of reaching the application's
// error callback through SYS_FileOpen (the loader probes for alpha maps that
// usually do not exist). The size is the one the opened file reports. A read hands out a buffer
// twice the file's size whose first half holds the file; the buffer is not cleared first, since the
// file overwrites all of it a reader may look at.
//
// The loader itself reads an open file in steps instead (txIReadHead, then
// txIReadRest or txIReadInto): the first bytes are enough to pick the codec,
// and a codec whose pixels lie in the file as stored can have them read
// straight into the image instead of into a file buffer and copied again.
// Every step refuses a short read the way read() does.

#include "tl/tl_internal.h"

#include <algorithm>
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
    if (SYS_FileExist(name) != 0) {
        errSetLastError(SYS_ERR_NOT_FOUND);
        return -1;
    }
    s_file = SYS_FileOpen(name, SYS_FILE_READ);
    if (!s_file) {
        errSetLastError(SYS_ERR_NOT_FOUND);
        return -1;
    }
    // The size of the file actually opened, as its handler took it; asked
    // again only from a handler that could not tell.
    int size = s_file->size >= 0 ? s_file->size : SYS_FileSize(name);
    if (size < 0) {
        txIClose();
        errSetLastError(SYS_ERR_NOT_FOUND);
        return -1;
    }
    s_fileSize = size;
    s_fileName = SYS_StrDup(name);
    return 0;
}

void* txIRead() {
    return txIReadRest(nullptr, 0);
}

int txISize() {
    return s_fileSize;
}

int txIExist(const char* name) {
    return SYS_FileSize(name);
}

} // namespace

txFunctions tx_default_functions = {txIOpen, txIRead, txISize, txIClose, txIExist};

bool txIReadInto(void* destination, long long bytes) {
    if (!s_file) {
        errSetLastError(SYS_ERR_NOT_FOUND);
        return false;
    }
    auto* p = (uint8_t*)destination;
    long long got = 0;
    errno = 0;
    while (got < bytes) {
        int n = SYS_FileRead(s_file, p + got, (int)std::min<long long>(bytes - got, INT_MAX));
        if (n <= 0) break;
        got += n;
    }
    if (got != bytes) {
        printf("! %s\n", strerror(errno ? errno : EIO));
        errSetLastError(SYS_ERR_READ);
        return false;
    }
    return true;
}

int txIReadHead(uint8_t head[TX_HEAD_BYTES]) {
    int bytes = std::min(s_fileSize, TX_HEAD_BYTES);
    return txIReadInto(head, bytes) ? bytes : -1;
}

void* txIReadRest(const uint8_t* head, int headCount) {
    if (!s_file) {
        errSetLastError(SYS_ERR_NOT_FOUND);
        return nullptr;
    }
    if (headCount < 0 || headCount > s_fileSize) {
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
    if (s_fileSize > INT_MAX / 2 - 16) {
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    // An empty file still gets a buffer; no codec will recognise it.
    int bytes = s_fileSize > 0 ? s_fileSize * 2 : 2;
    auto* buffer = (uint8_t*)SYS_MemGetNoClear(bytes, "txIRead");
    if (!buffer) {
        errSetLastError(SYS_ERR_MEMORY);
        return nullptr;
    }
    if (headCount > 0) memcpy(buffer, head, headCount);
    if (!txIReadInto(buffer + headCount, s_fileSize - headCount)) {
        SYS_MemFree(&buffer);
        return nullptr;
    }
    return buffer;
}

bool txUsesDefaultFiles(const txFunctions& functions) {
    return functions.open == tx_default_functions.open &&
           functions.read == tx_default_functions.read &&
           functions.size == tx_default_functions.size &&
           functions.close == tx_default_functions.close;
}
