// Processor identification (early version).
#include "base/info.h"

static SYS_CPU_t cpu;
SYS_CPU_t* SYS_GetCPU() { errClear(); return &cpu; }
