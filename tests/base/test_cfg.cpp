// Switches, configuration files, standard paths, directory creation, and the
// base library's start-up and shut-down.

#include "test_core_util.h"

#include <cmath>
#include <optional>
#include <cstring>

using testcore::CoreTest;
using testcore::fileExists;
using testcore::readFile;
using testcore::setArgs;
using testcore::writeFile;

namespace {

using CfgTest = CoreTest;

// ---- Switches ---------------------------------------------------------------

TEST_F(CfgTest, SwitchLookup) {
    // Switches start with "-" or "/". "plain" has neither, and "-last" has no word after it.
    setArgs({"prog", "-DEBUG-ALL", "/width", "640", "-scale", "-2.7", "-name", "-v", "plain",
             "-huge", "1e30", "-last"});
    // Type 0 reports whether the switch is present (1 or 0). Types 2 and 3 read the following
    // word, as a decimal int or as a number truncated toward zero and clamped to the int range. An
    // absent switch gives 0, a missing following word gives -1 with SYS_ERR_ARGUMENT, and an
    // unknown type gives 0.
    struct Case {
        const char* name;
        int type;
        long expected;
        int error;
    } cases[] = {
        {"debug-all", 0, 1, 0},     // case ignored
        {"Debug-All", 0, 1, 0},     //
        {"width", 0, 1, 0},         // "/" form
        {"width", 2, 640, 0},       //
        {"width", 3, 640, 0},       //
        {"scale", 3, -2, 0},        // truncated toward zero
        {"scale", 2, -2, 0},        // decimal int stops at the "."
        {"huge", 3, 2147483647, 0}, // clamped to the int range
        {"plain", 0, 0, 0},         // no dash or slash: not a switch
        {"missing", 0, 0, 0},       //
        {"missing", 2, 0, 0},       //
        {"last", 0, 1, 0},          // a switch as the last word
        {"last", 2, -1, SYS_ERR_ARGUMENT},
        {"last", 3, -1, SYS_ERR_ARGUMENT},
        {"width", 7, 0, 0}, // unknown type
    };
    for (const Case& c : cases) {
        // The error is set to 99 first, so each expected code, including 0, must come from the
        // lookup itself.
        errSetLastError(99);
        EXPECT_EQ(SYS_CfgGet(c.name, c.type), c.expected) << c.name << " type " << c.type;
        EXPECT_EQ(errGetLastError(), c.error) << c.name << " type " << c.type;
    }
}

TEST_F(CfgTest, StringSwitchPointsAtTheFollowingWord) {
    setArgs({"prog", "-name", "-v", "-debug-log"});
    // The result points into the argument list itself, as the pointer comparison with
    // SYS_CfgArg(2) shows, so it is not a copy to free.
    const char* value = SYS_CfgGetString("name");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "-v"); // taken whatever it looks like
    EXPECT_EQ(value, SYS_CfgArg(2));
    // "-debug-log" is the last word, so it has no value: the result is null with SYS_ERR_ARGUMENT.
    // An absent name gives null with error 0.
    EXPECT_EQ(SYS_CfgGetString("debug-log"), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    EXPECT_EQ(SYS_CfgGetString("absent"), nullptr);
    EXPECT_EQ(errGetLastError(), 0);
    EXPECT_EQ(SYS_CfgGet(nullptr, 0), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

TEST_F(CfgTest, FirstMatchDecides) {
    setArgs({"prog", "-level", "3", "/LEVEL", "9"});
    // The earlier "-level 3" wins over "/LEVEL 9". The count includes the program name, an index
    // equal to the count gives null, and a null add returns -1 without changing the count.
    EXPECT_EQ(SYS_CfgGet("level", 2), 3);
    EXPECT_EQ(SYS_CfgArgCount(), 5);
    EXPECT_STREQ(SYS_CfgArg(0), "prog");
    EXPECT_EQ(SYS_CfgArg(5), nullptr);
    EXPECT_EQ(SYS_CfgAdd(nullptr), -1);
    EXPECT_EQ(SYS_CfgArgCount(), 5);
}

// ---- Configuration files -----------------------------------------------------

struct Vars {
    // saveText is the condition for the "text" entry; its value of 1 lets the string be saved by
    // default.
    int flag = 0;
    char* text = nullptr;
    int width = 0;
    float ratio = 0;
    int saveText = 1;
};

// Collects the values passed to the "hook" callback. It is global because a captureless lambda is
// needed to convert it to a function pointer.
std::vector<std::string> g_callbackValues;

// Six entries and a null terminator bind one Vars instance. They are copied into a static array so
// the returned pointer outlives the call, and each call overwrites that array. The "width" entry
// appears twice so tests can see that both are handled.
SYS_CFG_t* table(Vars& v) {
    static SYS_CFG_t entries[7];
    SYS_CFG_t t[] = {
        {"flag", &v.flag, SYS_CFG_BOOL, nullptr},
        {"text", &v.text, SYS_CFG_STRING, &v.saveText},
        {"width", &v.width, SYS_CFG_INT, nullptr},
        {"ratio", &v.ratio, SYS_CFG_FLOAT, nullptr},
        {"hook", (void*)+[](const char* value) { g_callbackValues.push_back(value); },
         SYS_CFG_CALLBACK, nullptr},
        {"width", &v.width, SYS_CFG_INT, nullptr}, // the same name twice
        {nullptr, nullptr, 0, nullptr},
    };
    memcpy(entries, t, sizeof t);
    return entries;
}

TEST_F(CfgTest, SaveWritesEveryVariableAndLoadReadsItBack) {
    Vars out;
    out.flag = 1;
    out.text = SYS_StrDup("hello world");
    out.width = -640;
    out.ratio = 1.5f;
    ASSERT_EQ(SYS_CfgSave(path("out.cfg").c_str(), table(out)), 0);
    // Entries are written in table order, duplicate included; the callback entry writes nothing.
    // The float is printed with six decimals and the bool as "true".
    EXPECT_EQ(readFile(path("out.cfg")), "flag = \"true\"\n"
                                         "text = \"hello world\"\n"
                                         "width = \"-640\"\n"
                                         "ratio = \"1.500000\"\n"
                                         "width = \"-640\"\n");

    Vars in;
    g_callbackValues.clear();
    ASSERT_EQ(SYS_CfgLoad(path("out.cfg").c_str(), table(in)), 0);
    EXPECT_EQ(in.flag, 1);
    ASSERT_NE(in.text, nullptr);
    EXPECT_STREQ(in.text, "hello world");
    EXPECT_EQ(in.width, -640);
    EXPECT_FLOAT_EQ(in.ratio, 1.5f);
    // The file has no "hook" line, so loading never calls the callback.
    EXPECT_TRUE(g_callbackValues.empty());
    SYS_MemFree(&out.text);
    SYS_MemFree(&in.text);
}

TEST_F(CfgTest, ConditionAndNullStringSkipTheLine) {
    Vars v;
    v.text = SYS_StrDup("secret");
    v.saveText = 0;
    // A condition of 0 keeps the string out of the file. Once the string is freed, it is left out
    // even with the condition back at 1. Flag 0 is then written as "false" on the first line.
    ASSERT_EQ(SYS_CfgSave(path("a.cfg").c_str(), table(v)), 0);
    EXPECT_EQ(readFile(path("a.cfg")).find("text"), std::string::npos);
    SYS_MemFree(&v.text);
    v.saveText = 1;
    ASSERT_EQ(SYS_CfgSave(path("b.cfg").c_str(), table(v)), 0);
    EXPECT_EQ(readFile(path("b.cfg")).find("text"), std::string::npos);
    EXPECT_EQ(readFile(path("b.cfg")).rfind("flag = \"false\"\n", 0), 0u);
}

TEST_F(CfgTest, LineRules) {
    struct Case {
        const char* line;
        int width; // value after loading, starting from 5
    } cases[] = {
        {"width = \"640\"\n", 640},
        {"width=\"640\"\r\n", 640},         // CR LF and no blanks
        {"\t width\t=\t\"640\"\n", 640},    // tabs are blanks
        {"width = 640\n", 0},               // unquoted reads as empty
        {"# width = \"640\"\n", 5},         // comment
        {"width = \"640\" # note\n", 640},  // comment after the value
        {"width = \"6#40\"\n", 6},          // "#" cannot be in a value
        {"width = \"640\" = \"7\"\n", 640}, // only up to the second "="
        {"width = \"640\n", 640},           // missing closing quote: what is there
        {"Width = \"640\"\n", 5},           // names are case-sensitive
        {"width extra = \"640\"\n", 640},   // the name ends at its first blank
        {"widths = \"640\"\n", 5},          //
        {"\n", 5},                          //
        {"width\n", 0},                     // no "=": empty value
    };
    // Each case rewrites the file and starts from a fresh Vars with width 5, so an unchanged 5
    // means the line was ignored and 0 means it was read as empty.
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(path("l.cfg"), c.line));
        Vars v;
        v.width = 5;
        ASSERT_EQ(SYS_CfgLoad(path("l.cfg").c_str(), table(v)), 0) << c.line;
        EXPECT_EQ(v.width, c.width) << c.line;
    }
}

TEST_F(CfgTest, ValueRules) {
    struct Case {
        const char* line;
        int flag;
        float ratio;
    } cases[] = {
        {"flag = \"yes\"\nratio = \"0.25\"\n", 1, 0.25f},
        {"flag = \"true\"\nratio = \"-3\"\n", 1, -3.0f},
        {"flag = \"1\"\nratio = \"1e2\"\n", 1, 100.0f},
        {"flag = \"True\"\nratio = \"abc\"\n", 0, 0.0f}, // case matters for values
        {"flag = \"no\"\nratio = \"2,5\"\n", 0, 2.0f},   // "." is the only decimal separator
    };
    // Bools accept exactly "yes", "true" or "1", and anything else reads as 0. Floats take the
    // leading number, so "abc" gives 0 and "2,5" gives 2.
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(path("v.cfg"), c.line));
        Vars v;
        v.flag = 7;
        v.ratio = 9;
        ASSERT_EQ(SYS_CfgLoad(path("v.cfg").c_str(), table(v)), 0) << c.line;
        EXPECT_EQ(v.flag, c.flag) << c.line;
        EXPECT_FLOAT_EQ(v.ratio, c.ratio) << c.line;
    }
}

TEST_F(CfgTest, CallbackReceivesTheValue) {
    ASSERT_TRUE(writeFile(path("c.cfg"), "hook = \"one\"\nhook=\"two words\"\n"));
    Vars v;
    g_callbackValues.clear();
    ASSERT_EQ(SYS_CfgLoad(path("c.cfg").c_str(), table(v)), 0);
    // The callback runs once per matching line, in file order, with the unquoted value; blanks
    // inside the quotes are kept.
    EXPECT_EQ(g_callbackValues, (std::vector<std::string>{"one", "two words"}));
}

TEST_F(CfgTest, BadFilesLoadWhatTheyCan) {
    // An over-long line, binary bytes, an unterminated quote and a last line without a newline:
    // the loader skips what it cannot use and still applies the later lines.
    std::string content = std::string(5000, 'x') + " = \"1\"\n"; // longer than a line buffer
    content += std::string("\x01\xff\x00garbage\x80\n", 12);     // binary bytes
    content += "width = \"640\n";                                // unterminated quote
    content += "flag = \"yes\"";                                 // no final newline
    ASSERT_TRUE(writeFile(path("bad.cfg"), content));
    Vars v;
    ASSERT_EQ(SYS_CfgLoad(path("bad.cfg").c_str(), table(v)), 0);
    EXPECT_EQ(v.width, 640);
    EXPECT_EQ(v.flag, 1);
}

TEST_F(CfgTest, MissingFileKeepsTheVariables) {
    Vars v;
    v.width = 33;
    // A missing file returns -1 and leaves every variable as it was. A null path returns -1 with
    // SYS_ERR_ARGUMENT.
    EXPECT_EQ(SYS_CfgLoad(path("none.cfg").c_str(), table(v)), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_UNSUPPORTED)
        << "the file system's code for a name nobody holds";
    EXPECT_EQ(v.width, 33);
    EXPECT_EQ(SYS_CfgLoad(nullptr, table(v)), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

TEST_F(CfgTest, LoadAndSaveAreLogged) {
    // The "-v" switch turns on the debug log, which the test reads back.
    startLog({"prog", "-v"});
    Vars v;
    ASSERT_EQ(SYS_CfgSave(path("x.cfg").c_str(), table(v)), 0);
    ASSERT_EQ(SYS_CfgLoad(path("x.cfg").c_str(), table(v)), 0);
    std::string log = readFile(path("debug.log"));
    EXPECT_NE(log.find("save config file: " + path("x.cfg") + "...\n"), std::string::npos) << log;
    // The save reports 6, the number of table entries, even though the null string and the
    // callback write no lines. The load reports 4, the flag, width, ratio and width lines that the
    // file holds.
    EXPECT_NE(log.find("... saved 6 variable.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("load config file: " + path("x.cfg") + "...\n"), std::string::npos);
    EXPECT_NE(log.find("...4 variables loaded.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[cfg][cfg.cpp:"), std::string::npos);
}

// ---- Paths ------------------------------------------------------------------

class PathTest : public CoreTest {
  protected:
    // Records HOME, TMPDIR and XDG_CONFIG_HOME, with nullopt for an unset variable, so TearDown
    // can restore each value or unset it again.
    void SetUp() override {
        CoreTest::SetUp();
        for (const char* var : {"HOME", "TMPDIR", "XDG_CONFIG_HOME"}) {
            const char* value = getenv(var);
            saved.emplace_back(var, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (auto& [var, value] : saved)
            if (value)
                setenv(var.c_str(), value->c_str(), 1);
            else
                unsetenv(var.c_str());
        CoreTest::TearDown();
    }
    // Turns the result into a string, using "(null)" for a null result, and frees the returned
    // buffer.
    static std::string get(int type, const char* name) {
        char* p = SYS_PathGet(type, name);
        std::string s = p ? p : "(null)";
        SYS_MemFree(&p);
        return s;
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

std::string programDir() {
    char buffer[4096];
    // readlink does not add a terminator, so the string is built from its length n. A failure (-1)
    // gives an empty string, and the result drops the final "/" and the file name.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string exe(buffer, n > 0 ? (size_t)n : 0);
    return exe.substr(0, exe.rfind('/'));
}

TEST_F(PathTest, StandardPlaces) {
    setenv("HOME", "D:\\users\\me", 1);
    setenv("TMPDIR", "/var/tmp/x", 1);
    // XDG_CONFIG_HOME points at a directory that does not exist, so type 4 falls back to HOME plus
    // "/Desktop".
    setenv("XDG_CONFIG_HOME", path("nothing-here").c_str(), 1);
    struct Case {
        int type;
        const char* name;
        std::string expected;
    } cases[] = {
        {1, "data/data.dat", programDir() + "/data/data.dat"},
        {1, "data\\data.dat", programDir() + "/data/data.dat"},
        {2, "", "D:/users/me/"},
        {3, "cfg.xml", "D:/users/me/.zelta/config/cfg.xml"},
        {4, "a.txt", "D:/users/me/Desktop/a.txt"},
        {5, "t.bin", "/var/tmp/x/t.bin"},
    };
    // Backslashes become slashes in both the name and HOME. Type 2 ends in "/", type 3 adds the
    // home base and "config", and type 5 uses TMPDIR.
    for (const Case& c : cases)
        EXPECT_EQ(get(c.type, c.name), c.expected) << c.type;

    unsetenv("TMPDIR");
    EXPECT_EQ(get(5, "t.bin"), "/tmp/t.bin");
    // The new base applies to later type-3 paths. The call returns the base it was given, and
    // ".zelta" is restored for the other tests.
    SYS_PathSetHomeBase(".other");
    EXPECT_EQ(get(3, "x"), "D:/users/me/.other/config/x");
    EXPECT_STREQ(SYS_PathSetHomeBase(".zelta"), ".zelta");
}

TEST_F(PathTest, DesktopFromXdgUserDirs) {
    setenv("HOME", "/home/u", 1);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ASSERT_TRUE(writeFile(path("user-dirs.dirs"), "# comment\n"
                                                  "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                                                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));
    // XDG_DESKTOP_DIR is read from user-dirs.dirs under XDG_CONFIG_HOME, with "$HOME" replaced by
    // HOME. An absolute value is used as it stands.
    EXPECT_EQ(get(4, "n"), "/home/u/Schreibtisch/n");
    ASSERT_TRUE(writeFile(path("user-dirs.dirs"), "XDG_DESKTOP_DIR=\"/srv/desk\"\n"));
    EXPECT_EQ(get(4, "n"), "/srv/desk/n");
}

TEST_F(PathTest, HomeFallsBackToProgramDirectory) {
    unsetenv("HOME");
    setArgs({"/opt/demo/prog"});
    // Without HOME, the home path is the directory of argument 0.
    EXPECT_EQ(get(2, "x"), "/opt/demo/x");
}

TEST_F(PathTest, BadTypesAndNames) {
    for (int type : {0, -1, 6, 100}) {
        // Only types 1 to 5 are valid; any other type, or a null name, gives null with
        // SYS_ERR_ARGUMENT.
        EXPECT_EQ(SYS_PathGet(type, "x"), nullptr);
        EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT) << type;
    }
    EXPECT_EQ(SYS_PathGet(SYS_PATH_PROGRAM, nullptr), nullptr);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
}

TEST_F(PathTest, Absolute) {
    char* a = SYS_PathAbsolute("sub\\file.log");
    // A relative name is joined onto dir with backslashes turned into slashes; an absolute name
    // comes back unchanged.
    EXPECT_EQ(std::string(a), dir + "/sub/file.log");
    SYS_MemFree(&a);
    a = SYS_PathAbsolute("/etc/x");
    EXPECT_STREQ(a, "/etc/x");
    SYS_MemFree(&a);
}

TEST_F(PathTest, MkDirCreatesParents) {
    // Returns 0 after creating the directory and any missing parents. It returns 1 when the
    // directory already exists, when a parent is a plain file, or for a null path.
    EXPECT_EQ(SYS_MkDir(path("a/b/c").c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(path("a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(SYS_MkDir(path("a/b/c").c_str()), 1); // exists
    EXPECT_EQ(SYS_MkDir(path("a\\x").c_str()), 0);  // "\" is a separator
    EXPECT_TRUE(fileExists(path("a/x")));
    ASSERT_TRUE(writeFile(path("plain"), "x"));
    EXPECT_EQ(SYS_MkDir(path("plain/sub").c_str()), 1);
    EXPECT_EQ(SYS_MkDir(nullptr), 1);
}

// ---- Start-up and shut-down ------------------------------------------------------

TEST_F(CfgTest, BaseStartAndStop) {
    // "-mf" names the leak report file, which is read back as leaks.txt after shut-down.
    const char* argv[] = {"/opt/demo/prog", "-v",  "-debug-base",
                          "-debug-memleak", "-mf", "leaks.txt"};
    SYS_CPU_t* cpu = nullptr;
    ASSERT_EQ(SYS_BaseInit(nullptr, 6, (char**)argv, &cpu), 0);
    EXPECT_NE(cpu, nullptr);
    EXPECT_EQ(SYS_CfgArgCount(), 6);
    EXPECT_EQ(SYS_CfgGet("debug-base", 0), 1);
    SYS_Sleep(20);
    // The timer is reset during start-up, so after a 20 ms sleep it reads at least 15, leaving
    // slack for timer granularity.
    EXPECT_GE(SYS_TimerGet(), 15); // reset at start-up
    // The 5-byte block is left unfreed on purpose, so shut-down has a leak to report.
    void* leak = SYS_MemGet(5, "left over");
    (void)leak;
    SYS_BaseDone();

    // Shut-down clears the arguments and the debug flag.
    EXPECT_EQ(SYS_CfgArgCount(), 0);
    EXPECT_EQ(SYS_DbgGetFlag(), 0);
    std::string log = readFile(path("debug.log"));
    EXPECT_NE(log.find("--- application : /opt/demo/prog\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[base][main.cpp:"), std::string::npos) << log;
    EXPECT_NE(log.find("HOME: '"), std::string::npos) << log;
    EXPECT_NE(log.find("SYSTEM DIR: '" + programDir() + "/'\n"), std::string::npos) << log;
    // 18 is the length of "\n--- End of log.\n\n", so the log must end exactly with this marker.
    EXPECT_EQ(log.substr(log.size() - 18), "\n--- End of log.\n\n");
    std::string leaks = readFile(path("leaks.txt"));
    EXPECT_NE(leaks.find("] left over -> 5 bytes\n"), std::string::npos) << leaks;
    EXPECT_TRUE(testcore::memLines(dir).empty()) << "everything was reclaimed";
}

TEST_F(CfgTest, BaseStartWithoutArguments) {
    // Null arguments and a null CPU pointer are accepted. Without "-v", neither the debug log nor
    // the default leak file is written.
    ASSERT_EQ(SYS_BaseInit(nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(SYS_CfgArgCount(), 0);
    EXPECT_EQ(SYS_DbgGetFlag(), 0);
    SYS_BaseDone();
    EXPECT_FALSE(fileExists(path("debug.log")));
    EXPECT_FALSE(fileExists(path("debug.memleaks")));
}

} // namespace
