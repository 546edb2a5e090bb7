// Version: one text, taken from the build's generated header, and the one
// "--version" answer that every program gives. The switch is looked for
// among all words of the command line and wins over everything else, so
// "PROGRAM --version" never starts any work, whatever else is given.
#include "base/version.h"

#include <cstdio>
#include <cstring>

#include "varlings_build.h"

const char* SYS_Version() {
    return VARLINGS_VERSION;
}

int SYS_VersionSwitch(int argc, char** argv, const char* program) {
    for (int i = 1; i < argc; i++) {
        if (!argv[i] || std::strcmp(argv[i], "--version") != 0) continue;
        if (std::strcmp(program, "varlings") == 0)
            std::printf("varlings %s\n", VARLINGS_VERSION);
        else
            std::printf("%s (varlings) %s\n", program, VARLINGS_VERSION);
        std::fflush(stdout);
        return 1;
    }
    return 0;
}
