// The data directory: a program looks beside itself first, then in the
// installed share/varlings. The installed place is found from the program's
// own directory through the relative path the build recorded (normally
// "../share/varlings"), so an installation under any prefix, or one that was
// moved as a whole, finds its data without a fixed path compiled in.
#include "base/datadir.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/mem.h"
#include "base/path.h"
#include "varlings_build.h"

namespace {
bool HoldsPack(const std::string& dir) {
    return access((dir + "data.dat").c_str(), R_OK) == 0;
}

char* Keep(const std::string& dir) {
    auto* out = (char*)SYS_MemGet(dir.size() + 1, "SYS_DataDir");
    if (out) std::memcpy(out, dir.c_str(), dir.size() + 1);
    return out;
}
} // namespace

char* SYS_DataDir() {
    char* own = SYS_PathGet(SYS_PATH_PROGRAM, "");
    std::string beside = own ? own : "./";
    SYS_MemFree(&own);
    if (beside.empty() || beside.back() != '/') beside += '/';
    if (HoldsPack(beside)) return Keep(beside);
    std::string installed = beside + VARLINGS_DATA_FROM_BIN + "/";
    if (HoldsPack(installed)) {
        char resolved[PATH_MAX];
        if (realpath(installed.c_str(), resolved)) installed = std::string(resolved) + "/";
        return Keep(installed);
    }
    return Keep(beside);
}
