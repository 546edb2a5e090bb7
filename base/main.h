// Start-up and shut-down of the base library.
#pragma once

#include "base/info.h"

// Starts the base library; returns 0. `module` is the caller's own module
// handle (registered as "Base"), or null.
int SYS_BaseInit(void* module, int argc, char** argv, SYS_CPU_t** cpu);
// Shuts the base library down; last of all framework calls.
void SYS_BaseDone();
