// Start-up and shut-down of the base library.
//
// SYS_BaseInit is the first framework call of a program and SYS_BaseDone the
// last. The order matters: the command line must be in the argument list
// before the log and the memory manager read their switches, the log must be
// up before anything worth logging happens, and at the end the memory
// manager goes last, so that every earlier release still passes its guard
// test and the allocation report sees exactly what the program left behind.

#include "base/main.h"

#include "base/base_internal.h"
#include "base/cfg.h"
#include "base/dl.h"
#include "base/error.h"
#include "base/file.h"
#include "base/info.h"
#include "base/log.h"
#include "base/mem.h"
#include "base/net.h"
#include "base/path.h"
#include "base/thread.h"
#include "base/time.h"

int SYS_BaseInit(void* module, int argc, char** argv, SYS_CPU_t** cpu) {
    SYS_ThreadInit();
    for (int i = 0; argv && i < argc; ++i)
        if (argv[i]) SYS_CfgAdd(argv[i]);

    SYS_DbgInit();
    if (SYS_DbgGetFlag() & SYS_DBG_ON) SYS_DetectSystem();
    SYS_MemInit();
    errClear();

    SYS_SocketStartup();
    if (cpu) *cpu = SYS_GetCPU();
    SYS_TimerReset();
    if (module) SYS_DlAddLib(module, "Base");

    int level = SYS_DbgModuleLevel(SYS_DBG_BASE);
    char* home = SYS_PathGet(SYS_PATH_HOME, "");
    SYS_LOG(level, "[base]", "HOME: '%s'\n", home ? home : "");
    SYS_MemFree(&home);
    char* system = SYS_PathGet(SYS_PATH_PROGRAM, "");
    SYS_LOG(level, "[base]", "SYSTEM DIR: '%s'\n", system ? system : "");
    SYS_MemFree(&system);
    errClear();
    return 0;
}

void SYS_BaseDone() {
    errClear();
    SYS_ThreadDone();
    SYS_InfoDone();
    SYS_DlDone();
    SYS_SocketCleanup();
    SYS_CfgRelease();
    SYS_FileDone();
    SYS_DbgDone();
    SYS_MemDone();
}
