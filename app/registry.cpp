// Subsystem registry and base-library bridge; see registry.h.
#include "app/registry.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/datadir.h"
#include "base/sys.h"

namespace {
// Index 0 is the start table and 1 the exit table. As a namespace-scope array it starts zeroed, so
// every slot begins empty: active 0, empty name, null procedure.
DemoRegistrySlot g_tables[2][DEMO_REGISTRY_SLOTS];
// Default until PasBaseInit replaces it through KeepPath, which keeps at most 255 characters plus
// the terminator.
char g_homePath[256] = "/tmp";
char g_systemDir[256] = "./";
SYS_CPU_t* g_cpu = nullptr;

// Out-of-range slots are ignored and a used slot is overwritten. "%.32s" cuts the name to fit the
// 33-byte name field, a null name becomes empty, and active -1 marks the slot registered.
void Store(int table, const char* name, int slot, DemoExitProc procedure) {
    if (slot < 0 || slot >= DEMO_REGISTRY_SLOTS) return;
    DemoRegistrySlot& s = g_tables[table][slot];
    std::snprintf(s.name, sizeof s.name, "%.32s", name ? name : "");
    s.procedure = procedure;
    s.active = -1;
}

// Cuts the name the same way Store does, so a name longer than 32 characters still matches what
// was kept. Only the first match is cleared and only its active flag changes; an unknown name does
// nothing.
void Remove(int table, const char* name) {
    char cut[DEMO_REGISTRY_NAME + 1];
    std::snprintf(cut, sizeof cut, "%.32s", name ? name : "");
    for (DemoRegistrySlot& s : g_tables[table]) {
        if (std::strcmp(s.name, cut) == 0) {
            s.active = 0;
            return;
        }
    }
}

// Takes the path returned by the base library, copies it into the 256-byte target and frees it. A
// null path leaves the target's default.
void KeepPath(char* target, char* path) {
    if (path) {
        std::snprintf(target, 256, "%s", path);
        SYS_MemFree(&path);
    }
}

void NoOp() {}
} // namespace

void DemoAddInit(const char* name, int slot, DemoExitProc procedure) {
    Store(0, name, slot, procedure);
}
void DemoAddExit(const char* name, int slot, DemoExitProc procedure) {
    Store(1, name, slot, procedure);
}
void DemoRemoveInit(const char* name) {
    Remove(0, name);
}
void DemoRemoveExit(const char* name) {
    Remove(1, name);
}

const DemoRegistrySlot* DemoRegistryGet(int table, int slot) {
    if (table < 0 || table > 1 || slot < 0 || slot >= DEMO_REGISTRY_SLOTS) return nullptr;
    return &g_tables[table][slot];
}

// Ascending slot order, so lower slots start first. An active slot with a null procedure still
// gets its log lines but no call.
void DemoRunInits() {
    SYS_LogLine("[init] --- subsystems");
    for (int slot = 0; slot < DEMO_REGISTRY_SLOTS; ++slot) {
        const DemoRegistrySlot& s = g_tables[0][slot];
        if (!s.active) continue;
        SYS_LogLine("[init] -------------------------");
        SYS_LogLine((std::string("[init] call : ") + s.name).c_str());
        if (s.procedure) s.procedure();
    }
    SYS_LogLine("[init] --- end");
}

void DemoRunExits(int code) {
    SYS_LogLine("[exit] --- subsystems");
    // Descending order runs the exits in reverse slot order, so slot 0, the base library entry,
    // comes last.
    for (int slot = DEMO_REGISTRY_SLOTS - 1; slot >= 0; --slot) {
        const DemoRegistrySlot& s = g_tables[1][slot];
        if (!s.active) continue;
        SYS_LogLine((std::string("[exit] call : ") + s.name).c_str());
        if (s.procedure) s.procedure();
    }
    SYS_LogLine("[exit]");
    // Output is flushed before SYS_BaseDone and exit so the "[exit]" lines are written first.
    std::fflush(stdout);
    SYS_BaseDone();
    std::exit(code);
}

void PasBaseInit(int argc, char** argv) {
    SYS_BaseInit(nullptr, argc, argv, &g_cpu);
    // The entry's procedure does nothing; the base library is shut down by SYS_BaseDone in
    // DemoRunExits, and this slot supplies the "[exit] call" line for it.
    DemoAddExit("Release base lib ...", 0, NoOp);
    KeepPath(g_homePath, SYS_PathGet(SYS_PATH_HOME, ""));
    // The system directory is where the data is: beside the program, or the
    // installed share/varlings.
    KeepPath(g_systemDir, SYS_DataDir());
    // On failure the current directory stays where the program started.
    if (chdir(g_systemDir) != 0) {
        // The program goes on in the starting directory; loose files are then
        // looked up there and the pack is still found by its full path.
    }
}

const char* PasHomePath() {
    return g_homePath;
}
const char* PasSystemDir() {
    return g_systemDir;
}
