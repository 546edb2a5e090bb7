// varlings-base: starts the base library with the program's command line,
// writes a few lines to the log, shuts the library down again and prints
// where the log went. It shows that start-up, switches, paths, the timer and
// the log work on this machine before any window is opened.
//
//   varlings-base -v            log to debug.log in the current directory
//   varlings-base -c            the same, echoed to standard output
//   varlings-base -v -debug-log other.log -debug-base

#include "base/sys.h"
#include "base/version.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
const char kUsage[] =
    "usage: varlings-base [-v | -c] [-debug-log FILE] [-debug-base] [-debug-all]\n"
    "       varlings-base --help | --version\n"
    "\n"
    "Starts and stops the framework's base library and says where the log went.\n"
    "  -v               write the log (debug.log in the current directory)\n"
    "  -c               the same, echoed to standard output\n"
    "  -debug-log FILE  write the log to FILE instead\n"
    "  -debug-base      the base library's own debug lines in the log\n"
    "  -debug-all       every module's debug lines in the log\n";
} // namespace

int main(int argc, char** argv) {
    if (SYS_VersionSwitch(argc, argv, "varlings-base")) return 0;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    SYS_CPU_t* cpu = nullptr;
    SYS_BaseInit(nullptr, argc, argv, &cpu);

    char* program = SYS_PathGet(SYS_PATH_PROGRAM, "");
    char* config = SYS_PathGet(SYS_PATH_CONFIG, "");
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
