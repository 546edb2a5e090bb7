// Dynamic libraries (early version).
#include "base/info.h"

int SYS_DlAddLib(void*, const char*) { errClear(); return 0; }
void* SYS_DlOpen(const char*) { errClear(); errSetLastError(200); return nullptr; }
void* SYS_DlGetProc(void*, const char*) { errClear(); errSetLastError(202); return nullptr; }
int SYS_DlClose(void*) { errClear(); errSetLastError(202); return -1; }
SYS_List_t* SYS_DlGetList() { return nullptr; }
void* SYS_DlLookup(const char*) { return nullptr; }
