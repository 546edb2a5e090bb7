// System description (early version).
#include "base/info.h"

int SYS_DetectSystem() { SYS_GetCPU(); return 0; }
const char* SYS_GetString(int) { errClear(); errSetLastError(SYS_ERR_ARGUMENT); return nullptr; }
void SYS_InfoDone() {}
