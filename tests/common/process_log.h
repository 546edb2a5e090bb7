// The base library started once per test process with its log in a file of
// the process's own. Death-test children run the program again; they find
// the parent's log file through an environment variable and append to it,
// so the parent can read what a child logged. Tests that read the log take
// a mark (its size) first and look only at what came after.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/sys.h"
#include "tests/common/scratch.h"

namespace testcommon {

// "/tmp/<stem>-<pid>.log", made empty, or the file named by `variable` when
// this process is a child that inherited it.
inline std::string ProcessLogPath(const char* variable, const std::string& stem) {
    const char* inherited = getenv(variable);
    if (inherited && *inherited) return inherited;
    std::string path = "/tmp/" + stem + "-" + std::to_string(getpid()) + ".log";
    std::remove(path.c_str());
    setenv(variable, path.c_str(), 1);
    return path;
}

// SYS_BaseInit with the command line `program -v -debug-log <log>
// -debug-append` and the further words; the words stay alive for the rest
// of the process, as the base library keeps them.
inline void StartBaseLogged(const std::string& program, const std::string& log,
                            const std::vector<std::string>& words) {
    static std::vector<std::string> storage;
    storage = {program, "-v", "-debug-log", log, "-debug-append"};
    storage.insert(storage.end(), words.begin(), words.end());
    static std::vector<char*> argv;
    argv.clear();
    for (std::string& s : storage)
        argv.push_back(s.data());
    SYS_CPU_t* cpu = nullptr;
    SYS_BaseInit(nullptr, static_cast<int>(argv.size()), argv.data(), &cpu);
}

// What the file holds after byte `mark`.
inline std::string ReadSince(const std::string& path, size_t mark) {
    std::string all = ReadFile(path);
    return mark < all.size() ? all.substr(mark) : std::string();
}

} // namespace testcommon
