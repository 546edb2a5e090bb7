// System description and processor identification.
#pragma once

// Processor description, filled once by SYS_GetCPU and kept.
typedef struct SYS_CPU_s {
    char vendor[13]; // the 12 CPUID vendor characters
    int family;
    int model;
    int stepping;
    int ext_family;
    int ext_model;
    int type;
    float mhz;      // clock rate
    char name[256]; // display name
    int mmx, mmxext, sse, sse2, sse3, now3d, now3dext;
} SYS_CPU_t;

// Builds the system strings and logs them, then identifies the processor.
int SYS_DetectSystem();
// 0 OS type, 1 distribution, 2 kernel version, 3 processor name, 4 "%.2f MHz",
// 5 the SYS_CPU_t itself (cast); other values: error 10, null.
const char* SYS_GetString(int what);
// Identifies the processor (once) and returns its description; error 100 without CPUID.
SYS_CPU_t* SYS_GetCPU();
// Releases the system strings (part of SYS_BaseDone).
void SYS_InfoDone();
