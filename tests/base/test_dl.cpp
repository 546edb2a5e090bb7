// Dynamic libraries: plug-in file names, the plain-name fallback, the module
// list with its preloaded handles, the "dllInit" entry point with the
// framework's function table, and the error codes.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "base/sys.h"
#include "tests/common/scratch.h"

namespace {

// Path of the log that the base library writes its "[dl]" lines to. The environment sets it once,
// and LogText reads it back after loads and releases to check what was logged.
std::string log_path;

// The base library runs with the "[dl]" lines written to a log of our own.
class DlEnvironment : public testing::Environment {
  public:
    // The file name carries the process id, so two runs of the test binary at the same time write
    // to different logs. The "-debug-dl" and "-debug-log" words are passed as a command line, with
    // "test" standing as the program name.
    void SetUp() override {
        log_path = (std::filesystem::temp_directory_path() /
                    ("varlings-dl-" + std::to_string(getpid()) + ".log"))
                       .string();
        std::string words[] = {"test", "-v", "-debug-dl", "-debug-log", log_path};
        // The argv entries point into the strings' writable buffers. It is passed as an array of
        // char*, and the strings outlive the call.
        char* argv[5];
        for (int i = 0; i < 5; ++i)
            argv[i] = words[i].data();
        SYS_BaseInit(nullptr, 5, argv, nullptr);
    }
    // The log is removed only after SYS_BaseDone has run.
    void TearDown() override {
        SYS_BaseDone();
        std::filesystem::remove(log_path);
    }
};
// Registering at namespace scope makes gtest run DlEnvironment's SetUp before the first test and
// its TearDown after the last. gtest owns the object, and the pointer only forces the registration
// during static initialisation.
testing::Environment* const environment = testing::AddGlobalTestEnvironment(new DlEnvironment);

// Rereads the whole log from the start each time, so a search also sees lines written by every
// earlier test in the run.
std::string LogText() {
    std::ifstream in(log_path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Walks the list from SYS_DlGetList, reading each node's data as a SYS_DlModule_t, and counts the
// records whose name matches exactly. A result of 0 means not registered, and 1 means a single
// record.
int CountModules(const char* name) {
    int n = 0;
    for (SYS_List_t* node = SYS_DlGetList(); node; node = node->next)
        if (strcmp(((SYS_DlModule_t*)node->data)->name, name) == 0) ++n;
    return n;
}

// Runs a test body inside the plug-in folder and goes back afterwards.
class InPluginDir : public testing::Test {
  protected:
    // Moves into VARLINGS_PLUGIN_DIR, because the library looks for the relative
    // "Modules/<name>-linux.so" path, as the logged "Load lib" lines show.
    void SetUp() override {
        old_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(VARLINGS_PLUGIN_DIR);
    }
    void TearDown() override { std::filesystem::current_path(old_dir_); }
    std::filesystem::path old_dir_;
};

// Casts the address from SYS_DlGetProc to the function type the caller names. A null result stays
// null, so callers check it before calling.
template <typename F> F Proc(void* handle, const char* name) {
    return reinterpret_cast<F>(SYS_DlGetProc(handle, name));
}

TEST_F(InPluginDir, PluginEntryPointGetsAWorkingLookup) {
    void* h = SYS_DlOpen("testplug");
    ASSERT_NE(h, nullptr) << dlerror();
    EXPECT_EQ(errGetLastError(), 0);

    // The plug-in exports these helpers so the test can see what its init did and what its lookups
    // returned.
    auto init_calls = Proc<int (*)()>(h, "plugin_init_calls");
    auto greeting = Proc<char* (*)()>(h, "plugin_greeting");
    auto greeting_size = Proc<int (*)()>(h, "plugin_greeting_size");
    auto unknown = Proc<void* (*)()>(h, "plugin_unknown_lookup");
    ASSERT_TRUE(init_calls && greeting && greeting_size && unknown);

    // One call means the entry point ran exactly once for this open.
    EXPECT_EQ(init_calls(), 1);
    // The plug-in's copy comes from the program's own memory manager.
    char* text = greeting();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello from the plug-in");
    // SYS_MemSize reports the allocation as strlen plus one. For "hello from the plug-in" that is
    // 22 + 1 = 23, which the plug-in's own size report must match.
    EXPECT_EQ(SYS_MemSize(text), (int)strlen(text) + 1);
    EXPECT_EQ(greeting_size(), (int)strlen(text) + 1);
    // The plug-in's lookup of a name outside the function table came back null.
    EXPECT_EQ(unknown(), nullptr);
    SYS_MemFree(&text);

    std::string log = LogText();
    // The plug-in file name loaded at the first try, so the fallback line "failed,  try testplug."
    // must be absent.
    EXPECT_NE(log.find("] Load lib: Modules/testplug-linux.so\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("failed,  try testplug."), std::string::npos) << log;
    EXPECT_NE(log.find("] address: 0x"), std::string::npos) << log;

    // After the only close, the record is gone from the list and its release is logged.
    EXPECT_EQ(SYS_DlClose(h), 0);
    EXPECT_EQ(CountModules("testplug"), 0);
    EXPECT_NE(LogText().find("] release: testplug\n"), std::string::npos);
}

TEST_F(InPluginDir, SecondOpenReturnsThePreloadedHandle) {
    void* first = SYS_DlOpen("testplug");
    ASSERT_NE(first, nullptr);
    // The second open finds the registered record and returns the same handle without loading
    // again, so init still counts 1.
    void* second = SYS_DlOpen("testplug");
    EXPECT_EQ(second, first);
    EXPECT_EQ(CountModules("testplug"), 1);
    EXPECT_EQ(Proc<int (*)()>(first, "plugin_init_calls")(), 1);
    EXPECT_NE(LogText().find("] preloaded module: testplug\n"), std::string::npos);
    // The greeting is an allocation from the program's memory manager, so it is freed through
    // SYS_MemFree.
    char* text = Proc<char* (*)()>(first, "plugin_greeting")();
    SYS_MemFree(&text);

    // Each open is given back by one close; the library stays loaded and
    // registered until the last.
    EXPECT_EQ(SYS_DlClose(first), 0);
    EXPECT_EQ(CountModules("testplug"), 1);
    // Symbols still resolve through the handle after the first close, showing the library stayed
    // loaded.
    auto init_calls = Proc<int (*)()>(first, "plugin_init_calls");
    ASSERT_NE(init_calls, nullptr);
    EXPECT_EQ(init_calls(), 1);
    EXPECT_EQ(SYS_DlClose(second), 0);
    EXPECT_EQ(CountModules("testplug"), 0);
    // Given back completely, the handle is no longer known.
    EXPECT_EQ(SYS_DlClose(first), -1);
    // Code 202 also answers a null or unregistered handle in BadArguments.
    EXPECT_EQ(errGetLastError(), 202);
}

TEST_F(InPluginDir, ANameHoldingTheSuffixIsTheFileItself) {
    // A name already ending in "-linux.so" is loaded as the path given. The record is named by
    // that full path, not by "testplug".
    std::string path = std::string(VARLINGS_PLUGIN_DIR) + "/Modules/testplug-linux.so";
    void* h = SYS_DlOpen(path.c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(CountModules(path.c_str()), 1);
    EXPECT_NE(LogText().find("] Load lib: " + path + "\n"), std::string::npos);
    char* text = Proc<char* (*)()>(h, "plugin_greeting")();
    SYS_MemFree(&text);
    EXPECT_EQ(SYS_DlClose(h), 0);
}

// System libraries such as "libGL.so.1" are found under their plain name
// after the plug-in file name failed.
// A second start of the base library begins with an empty module list and
// loads libraries again (the first shut-down released the records).
TEST(Dl, RestartedBaseLibraryStartsWithAnEmptyModuleList) {
    // libz.so.1 is not in Modules, so it loads through the plain-name fallback.
    void* h = SYS_DlOpen("libz.so.1");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(CountModules("libz.so.1"), 1);
    // Shuts down while libz is still open, then restarts with the same words, so logging goes on
    // into log_path.
    SYS_BaseDone();
    std::string words[] = {"test", "-v", "-debug-dl", "-debug-log", log_path};
    char* argv[5];
    for (int i = 0; i < 5; ++i)
        argv[i] = words[i].data();
    SYS_BaseInit(nullptr, 5, argv, nullptr);
    // Right after the restart no record remains, although libz was never closed.
    EXPECT_EQ(SYS_DlGetList(), nullptr);
    void* again = SYS_DlOpen("libz.so.1");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CountModules("libz.so.1"), 1);
    EXPECT_EQ(SYS_DlClose(again), 0);
    // One open answered by one close leaves the list empty again.
    EXPECT_EQ(SYS_DlGetList(), nullptr);
}

TEST(Dl, PlainNameFallback) {
    void* h = SYS_DlOpen("libz.so.1");
    ASSERT_NE(h, nullptr);
    std::string log = LogText();
    // The plug-in path is tried first and logged, and its failure is followed by the plain name.
    EXPECT_NE(log.find("] Load lib: Modules/libz.so.1-linux.so\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] failed,  try libz.so.1.\n"), std::string::npos) << log;
    auto version = Proc<const char* (*)()>(h, "zlibVersion");
    ASSERT_NE(version, nullptr);
    // zlibVersion returns the library's version text, whose first character is '1', showing the
    // handle is the real zlib.
    EXPECT_EQ(version()[0], '1');
    // An unknown symbol gives null instead of an error.
    EXPECT_EQ(Proc<void*>(h, "no_such_symbol_here"), nullptr);
    EXPECT_EQ(SYS_DlClose(h), 0);
}

TEST(Dl, LoadFailures) {
    // A scratch folder holds Modules/broken-linux.so containing text. One name is then missing
    // altogether, while the other exists but cannot be loaded.
    testcommon::TempDir scratch("varlings-dl-broken");
    const std::filesystem::path dir = scratch.path;
    std::filesystem::create_directories(dir / "Modules");
    std::ofstream(dir / "Modules" / "broken-linux.so") << "this is not a shared object";
    auto old_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    struct {
        const char* name;
        int code;
        const char* logged;
    } cases[] = {
        {"no-such-module", 200, "] error: lib (no-such-module) not found.\n"},
        // Present but unloadable: not passed off as missing.
        {"broken", 201, "] error: unknown error ("},
    };
    for (auto& c : cases) {
        // Clearing first makes the code read afterwards come from this open alone.
        errClear();
        EXPECT_EQ(SYS_DlOpen(c.name), nullptr) << c.name;
        EXPECT_EQ(errGetLastError(), c.code) << c.name;
        EXPECT_NE(LogText().find(c.logged), std::string::npos) << c.name;
        // A failed open leaves no record behind.
        EXPECT_EQ(CountModules(c.name), 0);
    }
    std::filesystem::current_path(old_dir);
}

TEST(Dl, BadArguments) {
    // dlopen(nullptr) gives a real handle for the main program, but one never registered through
    // SYS_DlOpen or SYS_DlAddLib. Closing it through SYS_DlClose is therefore refused with 202.
    void* self = dlopen(nullptr, RTLD_LAZY);
    errClear();
    EXPECT_EQ(SYS_DlOpen(nullptr), nullptr);
    // A null name or symbol name gives 10. A null or unregistered handle gives 202.
    EXPECT_EQ(errGetLastError(), 10);
    EXPECT_EQ(SYS_DlGetProc(nullptr, "x"), nullptr);
    EXPECT_EQ(errGetLastError(), 202);
    EXPECT_EQ(SYS_DlGetProc(self, nullptr), nullptr);
    EXPECT_EQ(errGetLastError(), 10);
    EXPECT_EQ(SYS_DlClose(nullptr), -1);
    EXPECT_EQ(errGetLastError(), 202);
    EXPECT_EQ(SYS_DlClose(self), -1);
    EXPECT_EQ(errGetLastError(), 202);
    EXPECT_EQ(SYS_DlAddLib(nullptr, "x"), -1);
    EXPECT_EQ(errGetLastError(), 10);
    EXPECT_EQ(SYS_DlAddLib(self, nullptr), -1);
    EXPECT_EQ(errGetLastError(), 10);
    // The base library never took this handle, so it is released with dlclose.
    dlclose(self);
}

TEST(Dl, RegisteredModuleIsPreloaded) {
    void* self = dlopen(nullptr, RTLD_LAZY);
    // SYS_DlAddLib registers an already loaded handle under a name, and the new record sits at the
    // head of the list.
    ASSERT_EQ(SYS_DlAddLib(self, "Base"), 0);
    SYS_List_t* head = SYS_DlGetList();
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(((SYS_DlModule_t*)head->data)->name, "Base");
    // Opening the registered name returns that same handle and sets no error.
    EXPECT_EQ(SYS_DlOpen("Base"), self);
    EXPECT_EQ(errGetLastError(), 0);
    // The registration and the open are given back one by one.
    EXPECT_EQ(SYS_DlClose(self), 0);
    EXPECT_EQ(CountModules("Base"), 1);
    EXPECT_EQ(SYS_DlClose(self), 0);
    EXPECT_EQ(CountModules("Base"), 0);
}

// Every function a plug-in was promised resolves, each to a function of its own.
TEST(Dl, FunctionTable) {
    const char* promised[] = {
        "SYS_DbgSetFlag",     "SYS_DbgLogFile",    "SYS_DbgPrintf",
        "SYS_DbgLog",         "SYS_DetectSystem",  "errClear",
        "errSetCallback",     "errSetLastError",   "errSetLastErrorEx",
        "errGetLastError",    "SYS_DlOpen",        "SYS_DlGetProc",
        "SYS_DlClose",        "SYS_DlGetList",     "SYS_TimerGet",
        "SYS_TimerSetAdjust", "SYS_TimerReset",    "SYS_TimerPause",
        "SYS_Sleep",          "SYS_MemInfo",       "_SYS_MemFree",
        "SYS_MemDump",        "_SYS_MemGet",       "_SYS_MemRealloc",
        "SYS_MemSize",        "_SYS_StrDup",       "SYS_MemTotal",
        "SYS_MemAvail",       "SYS_GetCPU",        "SYS_CfgGet",
        "SYS_CfgAdd",         "SYS_CfgLoad",       "SYS_CfgSave",
        "SYS_FilePackOpen",   "SYS_FindPack",      "SYS_FileOpen",
        "SYS_FileSeek",       "SYS_FileRead",      "SYS_FileWrite",
        "SYS_FileGetStr",     "SYS_FilePutStr",    "SYS_FileClose",
        "SYS_FileExist",      "SYS_FileSize",      "SYS_PathSetHomeBase",
        "SYS_PathGet",        "SYS_MkDir",         "SYS_Glob",
        "SYS_GlobFree",       "SYS_ZSetCompLevel", "SYS_ZCompress",
        "SYS_ZUncompress",    "SYS_ZCrc32",        "SYS_ZAdler",
        "SYS_TrimLeft",       "SYS_StrSwap",       "SYS_StrRep",
        "SYS_StrLwr",         "SYS_StrUpr",        "SYS_Trim",
        "SYS_Items",          "SYS_Cut",           "SYS_Cuti",
        "SYS_Cutu",           "SYS_Cutf",          "SYS_Str2Uri",
        "SYS_Uri2Str",        "SYS_GetString",     "SYS_ThreadCreate",
        "SYS_ThreadKill",     "SYS_ThreadExit",    "SYS_ThreadSelf",
        "SYS_MutexCreate",    "SYS_MutexDestroy",  "SYS_MutexLock",
        "SYS_MutexUnlock",    "SYS_IConvToUCS",    "SYS_LangSetFile",
        "SYS_LangGetPhrase",  "SYS_LangDestroy",   "SYS_ListAddFirst",
        "SYS_ListAddLast",    "SYS_ListDelItem",   "SYS_ListRemove",
        "SYS_SocketResolve",  "SYS_SocketNew",     "SYS_SocketConnect",
        "SYS_SocketListen",   "SYS_SocketAccept",  "SYS_SocketClear",
        "SYS_SocketClose",    "SYS_SocketSend",    "SYS_SocketRead",
        "SYS_SocketFGets",    "SYS_XMLOpen",       "SYS_XMLClose",
        "SYS_XMLSetCB",       "SYS_XMLParse",
    };
    // insert reports false on a repeated address, which catches two names mapped to one function.
    std::set<void*> seen;
    for (const char* name : promised) {
        void* f = SYS_DlLookup(name);
        EXPECT_NE(f, nullptr) << name;
        EXPECT_TRUE(seen.insert(f).second) << name << " shares its address with another name";
    }
    // Spot checks that entries point at the framework's own functions, not at copies.
    EXPECT_EQ(SYS_DlLookup("errGetLastError"), reinterpret_cast<void*>(&errGetLastError));
    EXPECT_EQ(SYS_DlLookup("_SYS_MemGet"), reinterpret_cast<void*>(&_SYS_MemGet));
    EXPECT_EQ(SYS_DlLookup("SYS_XMLParse"), reinterpret_cast<void*>(&SYS_XMLParse));
    EXPECT_EQ(SYS_DlLookup("SYS_DlOpen"), reinterpret_cast<void*>(&SYS_DlOpen));
    // Unknown names and a null name give null. "sys_dlopen" fails too, so the lookup compares case
    // as written.
    EXPECT_EQ(SYS_DlLookup("SYS_NoSuchFunction"), nullptr);
    EXPECT_EQ(SYS_DlLookup("sys_dlopen"), nullptr);
    EXPECT_EQ(SYS_DlLookup(nullptr), nullptr);
}

} // namespace
