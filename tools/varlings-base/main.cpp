// varlings-base: starts the base library with the program's command line,
// writes a few lines to the log, shuts the library down again and prints
// where the log went. It shows that start-up, switches, paths, the timer and
// the log work on this machine before any window is opened.
//
//   varlings-base -v            log to debug.log in the current directory
//   varlings-base -c            the same, echoed to standard output
//   varlings-base -v -debug-log other.log -debug-base

#include "base/sys.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    SYS_CPU_t* cpu = nullptr;
    SYS_BaseInit(nullptr, argc, argv, &cpu);

    char* program = SYS_PathGet(1, "");
    char* config = SYS_PathGet(3, "");
    SYS_DbgPrintf(1, "[varlings-base] program directory: %s\n", program ? program : "?");
    SYS_DbgPrintf(1, "[varlings-base] configuration directory: %s\n", config ? config : "?");
    SYS_DbgPrintf(1, "[varlings-base] timer after start-up: %d ms\n", SYS_TimerGet());
    SYS_MemFree(&program);
    SYS_MemFree(&config);

    bool logging = (SYS_DbgGetFlag() & SYS_DBG_ON) != 0;
    const char* file = SYS_DbgGetLogFile();
    std::string log = file ? file : "";
    SYS_BaseDone();

    if (logging && !log.empty())
        printf("varlings-base: log written to %s\n", log.c_str());
    else
        printf("varlings-base: the log is off (start with -v or -c to write it)\n");
    return 0;
}
