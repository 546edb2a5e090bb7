// A plug-in module for the dynamic-library tests. It links nothing of the
// base library: everything it uses of the framework comes through the
// lookup that "dllInit" receives, as it would for a real module.

#include <cstring>

#include "base/dl.h"
#include "base/mem.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int init_calls = 0;
char* greeting = nullptr;
int greeting_size = -1;
void* unknown = &init_calls;
} // namespace

PLUGIN_EXPORT int dllInit(SYS_DlLookup_t lookup) {
    ++init_calls;
    auto dup = (char* (*)(const char*, const char*, int))lookup("_SYS_StrDup");
    auto size = (int (*)(void*))lookup("SYS_MemSize");
    unknown = lookup("SYS_NoSuchFunction");
    if (dup) greeting = dup("hello from the plug-in", "dl_plugin.cpp", __LINE__);
    if (size && greeting) greeting_size = size(greeting);
    return 0;
}

PLUGIN_EXPORT int plugin_init_calls() {
    return init_calls;
}
PLUGIN_EXPORT char* plugin_greeting() {
    return greeting;
}
PLUGIN_EXPORT int plugin_greeting_size() {
    return greeting_size;
}
PLUGIN_EXPORT void* plugin_unknown_lookup() {
    return unknown;
}
