// System description on Linux: operating-system type, distribution, kernel
// version and memory, written to the log at start-up and handed out by
// SYS_GetString.
//
// The three system strings are built once, either by SYS_DetectSystem (which
// the log start-up calls when logging is on) or by the first SYS_GetString
// that asks for one of them, and are released by SYS_InfoDone at shut-down.
// The distribution comes from os-release ("PRETTY_NAME", else "NAME" and
// "VERSION") followed by the kernel's release; the kernel version is uname's
// release and version. The processor part (names 3-5) belongs to the
// processor identification, which runs on first use and is kept.

#include "base/error.h"
#include "base/file.h"
#include "base/info.h"
#include "base/log.h"
#include "base/mem.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex info_mutex;
char* os_type = nullptr;
char* distribution = nullptr;
char* kernel_version = nullptr;
char rate_text[512];

// The value of KEY=value in an os-release file, without its quotes and
// backslash escapes; empty when the key is absent.
std::string OsReleaseValue(const std::string& file, const char* key) {
    std::string result;
    size_t key_len = strlen(key);
    size_t at = 0;
    while (at < file.size()) {
        size_t end = file.find('\n', at);
        if (end == std::string::npos) end = file.size();
        std::string line = file.substr(at, end - at);
        at = end + 1;
        if (line.compare(0, key_len, key) != 0 || line.size() <= key_len || line[key_len] != '=')
            continue;
        std::string value = line.substr(key_len + 1);
        char quote = 0;
        if (!value.empty() && (value[0] == '"' || value[0] == '\'')) quote = value[0];
        for (size_t i = quote ? 1 : 0; i < value.size(); ++i) {
            char c = value[i];
            if (quote && c == quote) break;
            if (c == '\\' && quote == '"' && i + 1 < value.size()) c = value[++i];
            result += c;
        }
        return result;
    }
    return result;
}

// The whole file as text; empty when it cannot be read.
std::string ReadSmallFile(const char* path) {
    std::vector<uint8_t> bytes;
    SYS_FileReadWholeDisk(path, &bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Builds the three system strings when they are not there yet.
void BuildStrings() {
    std::lock_guard<std::mutex> lock(info_mutex);
    if (os_type) return;

    struct utsname uts;
    bool have_uts = uname(&uts) == 0;

    std::string release = ReadSmallFile("/etc/os-release");
    if (release.empty()) release = ReadSmallFile("/usr/lib/os-release");
    std::string distrib = OsReleaseValue(release, "PRETTY_NAME");
    if (distrib.empty()) {
        distrib = OsReleaseValue(release, "NAME");
        std::string version = OsReleaseValue(release, "VERSION");
        if (!version.empty()) distrib += (distrib.empty() ? "" : " ") + version;
    }
    if (distrib.empty()) distrib = "unknown";
    if (have_uts) distrib += std::string(" (Kernel ") + uts.release + ")";

    std::string kernel = have_uts ? std::string(uts.release) + " " + uts.version : "unknown";

    os_type = SYS_StrDup("Linux");
    distribution = SYS_StrDup(distrib.c_str());
    kernel_version = SYS_StrDup(kernel.c_str());
}

} // namespace

// Builds and logs the system description, then identifies the processor; 0.
int SYS_DetectSystem() {
    errClear();
    BuildStrings();
    int level = SYS_DbgModuleLevel(SYS_DBG_INFO);
    SYS_LOG(level, "[info]", "OS type: %s\n", os_type ? os_type : "unknown");
    SYS_LOG(level, "[info]", "Distrib: %s\n", distribution ? distribution : "unknown");
    SYS_LOG(level, "[info]", "Kernel version: %s\n", kernel_version ? kernel_version : "unknown");
    SYS_LOG(level, "[info]", "Total memory: %u KB\n", (unsigned)(SYS_MemTotal() / 1024));
    SYS_LOG(level, "[info]", "Free memory: %u KB\n", (unsigned)(SYS_MemAvail() / 1024));
    SYS_GetCPU();
    errClear();
    return 0;
}

// One of the system strings; null and error 10 for an unknown index.
const char* SYS_GetString(int what) {
    errClear();
    switch (what) {
    case 0:
    case 1:
    case 2:
        BuildStrings();
        return what == 0 ? os_type : what == 1 ? distribution : kernel_version;
    case 3:
        return SYS_GetCPU()->name;
    case 4: {
        SYS_CPU_t* cpu = SYS_GetCPU();
        std::lock_guard<std::mutex> lock(info_mutex);
        snprintf(rate_text, sizeof(rate_text), "%.2f MHz", cpu->mhz);
        return rate_text;
    }
    case 5:
        return (const char*)SYS_GetCPU();
    default:
        errSetLastError(SYS_ERR_ARGUMENT);
        return nullptr;
    }
}

// Releases the system strings; a later SYS_GetString builds them again.
void SYS_InfoDone() {
    std::lock_guard<std::mutex> lock(info_mutex);
    SYS_MemFree(&os_type);
    SYS_MemFree(&distribution);
    SYS_MemFree(&kernel_version);
}
