// Virtual file system: the handler table, the open-file list and the
// SYS_File* entry points. (Being filled in; every call fails cleanly for now.)
#include "base/file.h"

#include "base/mem.h"

int SYS_FilePackOpen(const char*) { errClear(); errSetLastError(SYS_ERR_UNSUPPORTED); return -1; }
void* SYS_FindPack(const char*) { return nullptr; }
SYS_File_t* SYS_FileOpen(const char* name, unsigned) { errClear(); errSetLastErrorEx(SYS_ERR_UNSUPPORTED, name); return nullptr; }
int SYS_FileSeek(SYS_File_t*, int) { errSetLastError(SYS_ERR_ARGUMENT); return -1; }
int SYS_FileRead(SYS_File_t*, void*, int) { errSetLastError(SYS_ERR_ARGUMENT); return -1; }
int SYS_FileWrite(SYS_File_t*, const void*, int) { errSetLastError(SYS_ERR_ARGUMENT); return -1; }
char* SYS_FileGetStr(SYS_File_t*, char*, int) { errSetLastError(SYS_ERR_ARGUMENT); return nullptr; }
int SYS_FilePutStr(SYS_File_t*, const char*, ...) { errSetLastError(SYS_ERR_ARGUMENT); return -1; }
int SYS_FileTell(SYS_File_t*) { errSetLastError(SYS_ERR_ARGUMENT); return -1; }
int SYS_FileClose(SYS_File_t*) { errSetLastError(SYS_ERR_ARGUMENT); return -1; }
int SYS_FileExist(const char*) { errClear(); errSetLastError(SYS_ERR_NOT_FOUND); return -1; }
int SYS_FileSize(const char*) { errClear(); errSetLastError(SYS_ERR_NOT_FOUND); return -1; }
int SYS_Glob(const char*, SYS_Glob_t** result) { if (result) *result = nullptr; errSetLastError(SYS_ERR_ARGUMENT); return -1; }
int SYS_GlobFree(SYS_Glob_t**) { errSetLastError(SYS_ERR_ARGUMENT); return -1; }
int SYS_ZSetCompLevel(int) { errSetLastError(SYS_ERR_RANGE); return -1; }
int SYS_ZCompress(const void*, int, void**, int*) { errSetLastError(SYS_ERR_COMPRESS); return -1; }
int SYS_ZUncompress(const void*, void**, int*) { errSetLastError(SYS_ERR_COMPRESS); return -1; }
int SYS_ZUncompressSized(const void*, int, void**, int*) { errSetLastError(SYS_ERR_COMPRESS); return -1; }
long SYS_ZCrc32(const void*, int) { errSetLastError(SYS_ERR_ARGUMENT); return -1; }
long SYS_ZAdler(const void*, int) { errSetLastError(SYS_ERR_ARGUMENT); return -1; }
int SYS_PackWrite(const char*, const SYS_PackItem_t*, int) { errSetLastError(SYS_ERR_UNSUPPORTED); return -1; }
void SYS_FileDone() {}
