// The subsystem registry and the error callback: names cut to 32
// characters, replaced slots, removal by name, the "[init]" and "[exit]"
// lines in slot order, the exit code, and the fatal flag that keeps an error
// raised during the shut-down from starting a second one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/demo_window.h"
#include "app/error.h"
#include "app/registry.h"
#include "base/sys.h"

namespace {
std::string g_log;

std::vector<std::string> LogLines(const std::string& path, const std::string& prefix) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) {
        size_t at = l.find(prefix);
        if (at != std::string::npos) out.push_back(l.substr(at));
    }
    return out;
}

// Starts the base library with the log in a file of its own.
void StartWithLog(const std::string& path) {
    static std::vector<std::string> words;
    words = {"test_registry", "-v", "-debug-log", path, "-batch"};
    static std::vector<char*> argv;
    argv.clear();
    for (std::string& w : words)
        argv.push_back(w.data());
    SYS_CPU_t* cpu = nullptr;
    SYS_BaseInit(nullptr, (int)argv.size(), argv.data(), &cpu);
}

int g_calls[5];
void Proc1() {
    g_calls[1]++;
}
void Proc4() {
    g_calls[4]++;
}
void RaiseDuringExit() {
    // An error reported while the exit table runs: it must be ignored.
    DemoErrorCallback(3, "second.tga");
    std::fprintf(stderr, "second error ignored\n");
}

std::string TempLog(const char* name) {
    return "/tmp/varlings-registry-" + std::to_string(getpid()) + "-" + name + ".log";
}
} // namespace

TEST(Registry, NamesAreCutAndSlotsReplaced) {
    DemoAddInit("Window manager ...", 1, Proc1);
    DemoAddInit("0123456789abcdef0123456789ABCDEF-cut-here", 7, Proc4);
    const DemoRegistrySlot* s = DemoRegistryGet(0, 7);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "0123456789abcdef0123456789ABCDEF");
    EXPECT_EQ(s->active, -1);
    DemoAddInit("Texture loader ...", 7, Proc1); // the second registration wins
    EXPECT_STREQ(DemoRegistryGet(0, 7)->name, "Texture loader ...");
    EXPECT_EQ(DemoRegistryGet(0, 7)->procedure, &Proc1);
    // Removal compares the name cut to 32 characters and clears the first match.
    DemoAddExit("0123456789abcdef0123456789ABCDEF", 9, Proc4);
    DemoRemoveExit("0123456789abcdef0123456789ABCDEF and more");
    EXPECT_EQ(DemoRegistryGet(1, 9)->active, 0);
    DemoRemoveInit("no such name");
    EXPECT_EQ(DemoRegistryGet(0, 1)->active, -1);
    // Slots outside 0..31 are refused.
    DemoAddInit("outside", 32, Proc1);
    DemoAddInit("outside", -1, Proc1);
    EXPECT_EQ(DemoRegistryGet(0, 32), nullptr);
    DemoRemoveInit("Window manager ...");
    DemoRemoveInit("Texture loader ...");
}

TEST(Registry, StartAndExitTablesRunInOrderWithTheirLines) {
    const std::string log = TempLog("tables");
    EXPECT_EXIT(
        {
            StartWithLog(log);
            DemoAddInit("Window manager ...", 1, Proc1);
            DemoAddInit("Texture loader ...", 4, Proc4);
            DemoAddExit("Release base lib ...", 0, Proc1);
            DemoAddExit("Uninit texture loader ...", 4, Proc4);
            DemoRunInits();
            if (g_calls[1] != 1 || g_calls[4] != 1) std::_Exit(10);
            DemoRunExits(7);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(LogLines(log, "[init]"),
              (std::vector<std::string>{"[init] --- subsystems", "[init] -------------------------",
                                        "[init] call : Window manager ...",
                                        "[init] -------------------------",
                                        "[init] call : Texture loader ...", "[init] --- end"}));
    EXPECT_EQ(LogLines(log, "[exit]"),
              (std::vector<std::string>{"[exit] --- subsystems",
                                        "[exit] call : Uninit texture loader ...",
                                        "[exit] call : Release base lib ...", "[exit]"}));
    std::remove(log.c_str());
}

TEST(ErrorCallback, FileErrorEndsWithCodeOneAndASecondErrorIsIgnored) {
    const std::string log = TempLog("callback");
    EXPECT_EXIT(
        {
            StartWithLog(log);
            DemoSetBatch(1);
            DemoAddExit("Release base lib ...", 0, Proc1);
            DemoAddExit("Raise again ...", 5, RaiseDuringExit);
            errSetCallback(DemoErrorCallback);
            errSetLastErrorEx(2, "first.tga"); // what a failing file open reports
            std::_Exit(10);                    // never reached
        },
        ::testing::ExitedWithCode(1), "File not found: first.tga\\.(.|\n)*second error ignored");
    std::vector<std::string> exits = LogLines(log, "[exit]");
    EXPECT_EQ(exits,
              (std::vector<std::string>{"[exit] --- subsystems", "[exit] call : Raise again ...",
                                        "[exit] call : Release base lib ...", "[exit]"}));
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("second.tga"), std::string::npos);
    std::remove(log.c_str());
}
