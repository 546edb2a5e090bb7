// System description and processor identification on the machine the tests
// run on, checked against what the kernel reports independently
// (/proc/cpuinfo, uname, os-release).

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/sys.h"

namespace {

// The fields of the first processor in /proc/cpuinfo.
std::map<std::string, std::string> CpuInfo() {
    std::map<std::string, std::string> fields;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) break;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
        fields[key] = value;
    }
    return fields;
}

bool HasFlag(const std::string& flags, const std::string& flag) {
    std::istringstream in(flags);
    std::string f;
    while (in >> f)
        if (f == flag) return true;
    return false;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

#if defined(__i386__) || defined(__x86_64__)

TEST(Cpu, DescribesThisMachine) {
    auto info = CpuInfo();
    ASSERT_TRUE(info.count("vendor_id")) << "no x86 /proc/cpuinfo";
    SYS_CPU_t* cpu = SYS_GetCPU();
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(errGetLastError(), 0);

    EXPECT_EQ(std::string(cpu->vendor), info["vendor_id"]);
    // The kernel shows the family and model with the extended fields folded in.
    int family = cpu->family + (cpu->family == 15 ? cpu->ext_family : 0);
    int model = cpu->model | ((cpu->family == 6 || cpu->family == 15) ? cpu->ext_model << 4 : 0);
    EXPECT_EQ(family, std::stoi(info["cpu family"]));
    EXPECT_EQ(model, std::stoi(info["model"]));
    if (info.count("stepping")) {
        EXPECT_EQ(cpu->stepping, std::stoi(info["stepping"]));
    }

    const std::string& flags = info["flags"];
    EXPECT_EQ(cpu->mmx, HasFlag(flags, "mmx"));
    EXPECT_EQ(cpu->sse, HasFlag(flags, "sse"));
    EXPECT_EQ(cpu->sse2, HasFlag(flags, "sse2"));
    EXPECT_EQ(cpu->sse3, HasFlag(flags, "pni"));
    EXPECT_EQ(cpu->mmxext, HasFlag(flags, "mmxext"));
    EXPECT_EQ(cpu->now3d, HasFlag(flags, "3dnow"));
    EXPECT_EQ(cpu->now3dext, HasFlag(flags, "3dnowext"));

    // Any processor of the last decades runs well above 200 MHz.
    EXPECT_GT(cpu->mhz, 200.0f);
    EXPECT_LT(cpu->mhz, 10000.0f);

    // Current Intel and AMD processors are named, not described as unknown.
    std::string name = cpu->name;
    char rate[64];
    snprintf(rate, sizeof(rate), " %.2f MHz", cpu->mhz);
    EXPECT_TRUE(name.size() > strlen(rate) &&
                name.compare(name.size() - strlen(rate), strlen(rate), rate) == 0)
        << name;
    if (info["vendor_id"] == "AuthenticAMD") {
        EXPECT_EQ(name.rfind("AMD ", 0), 0u) << name;
    }
    if (info["vendor_id"] == "GenuineIntel") {
        EXPECT_EQ(name.rfind("Intel ", 0), 0u) << name;
    }
    EXPECT_EQ(name.find("unknown"), std::string::npos) << name;

    // Identified once: the same record with the same measured rate.
    float mhz = cpu->mhz;
    EXPECT_EQ(SYS_GetCPU(), cpu);
    EXPECT_EQ(SYS_GetCPU()->mhz, mhz);
}

// Child of DisableSwitches: starts the base library with one switch and
// exits with 42 when that flag is off and the other four kept their sum.
void StartWithSwitch(const char* word, int SYS_CPU_t::*flag, int expected_sum) {
    char program[] = "test";
    char* argv[] = {program, (char*)word};
    SYS_CPU_t* cpu = nullptr;
    SYS_BaseInit(nullptr, 2, argv, &cpu);
    int sum = cpu->sse2 + cpu->mmx + cpu->sse3 + cpu->mmxext + cpu->sse;
    _exit(cpu->*flag == 0 && sum == expected_sum ? 42 : 1);
}

// The "disable-" switches clear a flag whatever the processor offers and
// leave the others alone. Each run needs a fresh process, because the
// description is made once.
TEST(Cpu, DisableSwitches) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto info = CpuInfo();
    const std::string& flags = info["flags"];
    struct {
        const char* word;
        int SYS_CPU_t::*flag;
        const char* kernel_flag;
    } switches[] = {
        {"-disable-sse2", &SYS_CPU_t::sse2, "sse2"},
        {"-DISABLE-MMX", &SYS_CPU_t::mmx, "mmx"},
        {"/disable-sse3", &SYS_CPU_t::sse3, "pni"},
        {"-disable-mmxext", &SYS_CPU_t::mmxext, "mmxext"},
        {"-disable-sse", &SYS_CPU_t::sse, "sse"},
    };
    for (auto& s : switches) {
        int expected_sum = HasFlag(flags, "sse2") + HasFlag(flags, "mmx") + HasFlag(flags, "pni") +
                           HasFlag(flags, "mmxext") + HasFlag(flags, "sse") -
                           HasFlag(flags, s.kernel_flag);
        EXPECT_EXIT(StartWithSwitch(s.word, s.flag, expected_sum), testing::ExitedWithCode(42), "")
            << s.word;
    }
}

#endif

TEST(SystemStrings, DescribeThisSystem) {
    struct utsname uts;
    ASSERT_EQ(uname(&uts), 0);

    EXPECT_STREQ(SYS_GetString(0), "Linux");

    std::string distrib = SYS_GetString(1);
    std::string release = ReadAll("/etc/os-release");
    std::istringstream lines(release);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        std::string pretty = line.substr(12);
        if (!pretty.empty() && pretty[0] == '"') pretty = pretty.substr(1, pretty.find('"', 1) - 1);
        EXPECT_EQ(distrib.rfind(pretty, 0), 0u) << distrib;
    }
    EXPECT_NE(distrib.find(uts.release), std::string::npos) << distrib;

    std::string kernel = SYS_GetString(2);
    EXPECT_EQ(kernel.rfind(uts.release, 0), 0u) << kernel;

    SYS_CPU_t* cpu = SYS_GetCPU();
    EXPECT_STREQ(SYS_GetString(3), cpu->name);
    EXPECT_EQ(fnmatch("[0-9]*[0-9].[0-9][0-9] MHz", SYS_GetString(4), 0), 0) << SYS_GetString(4);
    EXPECT_EQ(std::string(SYS_GetString(4)).find_first_not_of("0123456789. MHz"),
              std::string::npos);
    EXPECT_NEAR(std::stof(SYS_GetString(4)), cpu->mhz, 0.006);
    EXPECT_EQ(SYS_GetString(5), (const char*)cpu);

    for (int bad : {-1, 6, 1000}) {
        errClear();
        EXPECT_EQ(SYS_GetString(bad), nullptr) << bad;
        EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT) << bad;
    }

    // Released at shut-down and built again on the next request.
    SYS_InfoDone();
    EXPECT_STREQ(SYS_GetString(0), "Linux");
}

void StartAndStopLogging(const std::string& log) {
    std::vector<std::string> words = {"test", "-v", "-debug-info", "-debug-cpu", "-debug-log", log};
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    SYS_BaseInit(nullptr, (int)argv.size(), argv.data(), nullptr);
    SYS_BaseDone();
    _exit(0);
}

// The start-up with logging on writes the description under "[info]" and
// the processor under "[cpu]" when their switches are given.
TEST(SystemStrings, LoggedAtStartUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child is a fresh run of this program, so the name must not depend on the process.
    std::string log = std::string(VARLINGS_BINARY_DIR) + "/tests/base_test_info_startup.log";
    std::filesystem::remove(log);
    EXPECT_EXIT(StartAndStopLogging(log), testing::ExitedWithCode(0), "");
    std::string text = ReadAll(log);
    std::filesystem::remove(log);
    // One line of the log matches the shell pattern.
    auto has = [&](const char* pattern) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line))
            if (fnmatch(pattern, line.c_str(), 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(has("\\[info\\]\\[posix_info.cpp:[0-9]*:SYS_DetectSystem()\\] OS type: Linux"))
        << text;
    EXPECT_TRUE(has("\\[info\\]\\[*()\\] Distrib: ?*")) << text;
    EXPECT_TRUE(has("\\[info\\]\\[*()\\] Kernel version: ?*")) << text;
    EXPECT_TRUE(has("\\[info\\]\\[*()\\] Total memory: [1-9]*[0-9] KB")) << text;
    EXPECT_TRUE(has("\\[info\\]\\[*()\\] Free memory: [0-9]* KB")) << text;
#if defined(__i386__) || defined(__x86_64__)
    EXPECT_TRUE(has("\\[cpu\\]\\[cpu_x86.cpp:[0-9]*:SYS_GetCPU()\\] --- CPU")) << text;
    EXPECT_TRUE(has("\\[cpu\\]\\[*()\\] ?* MHz ([0-9]*:[0-9]*:[0-9]*)")) << text;
    EXPECT_TRUE(has("\\[cpu\\]\\[*()\\]  - \\[*\\] ")) << text;
#endif
}

} // namespace
