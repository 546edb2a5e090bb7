// What every fuzz target shares: the base library started once, quietly, and
// the input handed to the reader the way the program hands it a file.
//
// Readers that open files by name get the input as a real file in a private
// scratch folder (under /dev/shm when it exists, so no disk is touched), so
// the bytes travel through the virtual file system exactly as a loose file
// would. The texture loader has its own file access hook, and the targets
// that use it install one that serves the input from memory.
//
// A target refuses inputs above its own size cap the way the program's
// readers are bounded: a cap keeps the fuzzer on shapes instead of sizes.
// Logging stays off (nothing is written per input) unless the environment
// variable VARLINGS_FUZZ_LOG names a log switch ("c" echoes to stdout).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/sys.h"

namespace fuzz {

// Starts the base library once for the process.
inline void StartBase() {
    static bool started = false;
    if (started) return;
    started = true;
    static char program[] = "varlings-fuzz";
    static char word[64];
    char* argv[2] = {program, nullptr};
    int argc = 1;
    if (const char* log = std::getenv("VARLINGS_FUZZ_LOG")) {
        std::snprintf(word, sizeof word, "-%s", log);
        argv[1] = word;
        argc = 2;
    }
    SYS_BaseInit(nullptr, argc, argv, nullptr);
}

// The process's scratch folder, made on first use and removed at exit.
struct Scratch {
    std::string dir;
    Scratch() {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        if (const char* t = std::getenv("TMPDIR")) base = t;
        dir = std::string(base) + "/varlings-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// Starts the base library and then the target's own set-up, both once for
// the process: fuzz::StartOnce([] { GL_StubAll(); });
template <class Setup> void StartOnce(Setup setup) {
    static bool started = false;
    if (started) return;
    started = true;
    StartBase();
    setup();
}

inline const std::string& ScratchDir() {
    static const Scratch scratch;
    return scratch.dir;
}

// Writes the input to ScratchDir()/name and returns the full path. The file
// is replaced on every call.
inline std::string WriteInput(const char* name, const uint8_t* data, size_t size) {
    std::string path = ScratchDir() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::abort(); // a harness that cannot write its input tests nothing
    }
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

} // namespace fuzz
