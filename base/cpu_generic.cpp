// Processor identification on architectures without CPUID: the description
// says "unknown", names the architecture and, where the kernel tells it, the
// clock rate; no instruction-set extension is claimed. SYS_GetCPU reports
// error 100 like an x86 processor without CPUID, but always hands out the
// description, so callers that only print it need no special case.

#if !defined(__i386__) && !defined(__x86_64__)

#include "base/error.h"
#include "base/info.h"
#include "base/log.h"

#include <sys/utsname.h>

#include <cstdio>
#include <mutex>

namespace {

SYS_CPU_t cpu;
std::once_flag identified;

// The highest clock rate the kernel reports for the first processor, in MHz; 0 if none.
float KernelMhz() {
    FILE* f = fopen("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "r");
    if (!f) return 0;
    long khz = 0;
    if (fscanf(f, "%ld", &khz) != 1) khz = 0;
    fclose(f);
    return (float)khz / 1000.0f;
}

void Identify() {
    struct utsname uts;
    const char* arch = uname(&uts) == 0 ? uts.machine : "unknown";
    snprintf(cpu.vendor, sizeof(cpu.vendor), "unknown");
    cpu.mhz = KernelMhz();
    if (cpu.mhz > 0)
        snprintf(cpu.name, sizeof(cpu.name), "unknown %s CPU %.2f MHz", arch, cpu.mhz);
    else
        snprintf(cpu.name, sizeof(cpu.name), "unknown %s CPU", arch);
}

} // namespace

// The processor description (kept for the process); error 100 always, since
// there is no CPUID to identify it with.
SYS_CPU_t* SYS_GetCPU() {
    errClear();
    std::call_once(identified, Identify);
    SYS_LOG(SYS_DbgModuleLevel(SYS_DBG_CPU), "[cpu]",
            "This processor dosent have CPUID instruction.\n");
    errSetLastError(SYS_ERR_CPUID);
    return &cpu;
}

#endif
