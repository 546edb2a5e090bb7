// Log and last error: switches, header and end line, levels, time stamps,
// echo to standard output, the file name, cutting of long entries, entries
// from several threads, the error slot with its callback, the message for
// an error and the fatal hook.

#include "test_core_util.h"

#include <thread>

using testcore::CoreTest;
using testcore::digitsMasked;
using testcore::fileExists;
using testcore::readFile;
using testcore::writeFile;

namespace {

class LogTest : public CoreTest {
  protected:
    // debug.log in the scratch folder is where entries land when no "-debug-log" name is given, as
    // NamedLogFile and BareDebugLog check.
    std::string log() { return readFile(path("debug.log")); }
};

TEST_F(LogTest, HeaderEntriesAndEndLine) {
    startLog({"/opt/demo/prog", "-v"});
    // "-v" alone yields exactly SYS_DBG_ON, with no echo or stamp bits.
    EXPECT_EQ(SYS_DbgGetFlag(), SYS_DBG_ON);
    EXPECT_EQ(std::string(SYS_DbgGetLogFile()), path("debug.log"));
    SYS_DbgMessage(SYS_DBG_LEVEL_INFO, "entry %d\n", 7);
    // SYS_DbgLog writes its text as given, so "%d" stays literal even with no argument passed.
    SYS_DbgLog("raw %d text\n");
    SYS_DbgDone();
    EXPECT_EQ(SYS_DbgGetFlag(), 0);
    std::string expected = "\n\n--- zelta!kolbrand application framework 0.85\n"
                           "--- started : 20260101 120000\n"
                           "--- application : /opt/demo/prog\n\n"
                           "entry 7\n"
                           "raw %d text\n"
                           "\n--- End of log.\n\n";
    // Digits are masked on both sides, so the start time in the header matches whatever the clock
    // said.
    EXPECT_EQ(digitsMasked(log()), digitsMasked(expected));
}

TEST_F(LogTest, WithoutVOrCNothingIsCreatedOrDeleted) {
    // Module switches alone do not start logging; without "-v" or "-c" nothing is written, and an
    // existing log file is neither deleted nor changed.
    startLog({"prog", "-debug-all"});
    SYS_DbgMessage(SYS_DBG_LEVEL_INFO, "lost\n");
    SYS_DbgDone();
    EXPECT_FALSE(fileExists(path("debug.log")));

    ASSERT_TRUE(writeFile(path("debug.log"), "old run\n"));
    startLog({"prog"});
    SYS_DbgMessage(SYS_DBG_LEVEL_ERROR, "lost\n");
    SYS_DbgDone();
    EXPECT_EQ(log(), "old run\n");
}

TEST_F(LogTest, StartDeletesTheOldFileUnlessAppending) {
    ASSERT_TRUE(writeFile(path("debug.log"), "old run\n"));
    startLog({"prog", "-v", "-debug-append"});
    SYS_DbgDone();
    EXPECT_EQ(log().rfind("old run\n\n\n--- zelta!", 0), 0u) << log();

    startLog({"prog", "-v"});
    SYS_DbgDone();
    EXPECT_EQ(log().find("old run"), std::string::npos);
}

TEST_F(LogTest, LevelsAndPrefixes) {
    struct Case {
        const char* debugAll; // extra switch, or null
        int level;
        const char* expected; // the line written, or "" for none
    } cases[] = {
        {nullptr, 0, ""},           {nullptr, 1, "[wrn]msg\n"}, {nullptr, 2, "msg\n"},
        {nullptr, 3, "[err]msg\n"}, {"-debug-all", 0, "msg\n"}, {"-debug-all", 3, "[err]msg\n"},
    };
    for (const Case& c : cases) {
        // The file is removed before each case, so the header length measured next covers only the
        // new header.
        unlink(path("debug.log").c_str());
        if (c.debugAll)
            startLog({"prog", "-v", c.debugAll});
        else
            startLog({"prog", "-v"});
        size_t header = log().size();
        SYS_DbgMessage(c.level, "msg\n");
        EXPECT_EQ(log().substr(header), c.expected) << "level " << c.level;
        SYS_DbgDone();
    }
}

TEST_F(LogTest, EchoAndTimeStamps) {
    startLog({"prog", "-c", "-debug-ts"});
    // "-c" sets SYS_DBG_ON as well as the echo bit, and "-debug-ts" adds the stamp bit.
    EXPECT_EQ(SYS_DbgGetFlag(), SYS_DBG_ON | SYS_DBG_STDOUT | SYS_DBG_STAMP);
    size_t header = log().size();
    testing::internal::CaptureStdout();
    SYS_DbgMessage(SYS_DBG_LEVEL_INFO, "stamped\n");
    // The first argument of SYS_DbgPrintf picks the form: 0 writes plain text and 1 prefixes the
    // time stamp.
    SYS_DbgPrintf(0, "plain\n");
    SYS_DbgPrintf(1, "printf stamped\n");
    std::string out = testing::internal::GetCapturedStdout();
    std::string expected = digitsMasked("20260101 120000 stamped\nplain\n"
                                        "20260101 120000 printf stamped\n");
    EXPECT_EQ(digitsMasked(out), expected);
    EXPECT_EQ(digitsMasked(log().substr(header)), expected);
}

TEST_F(LogTest, VWritesOnlyTheFileWithoutStamps) {
    startLog({"prog", "-V"}); // switches ignore letter case
    size_t header = log().size();
    testing::internal::CaptureStdout();
    SYS_DbgMessage(SYS_DBG_LEVEL_INFO, "file only\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(log().substr(header), "file only\n");
}

TEST_F(LogTest, ModuleMessageCarriesTagSourceAndFunction) {
    startLog({"prog", "-v", "-debug-file"});
    size_t header = log().size();
    EXPECT_EQ(SYS_DbgModuleLevel(SYS_DBG_FILE), 2);
    EXPECT_EQ(SYS_DbgModuleLevel(SYS_DBG_XML), 0);
    SYS_LOG(SYS_DbgModuleLevel(SYS_DBG_FILE), "[file]", "open '%s'\n", "a.txt");
    // The prefix reports the line of the SYS_LOG call, so this line has to stay directly below
    // that call.
    int line = __LINE__ - 1;
    SYS_LOG(SYS_DbgModuleLevel(SYS_DBG_XML), "[xml]", "not shown\n");
    EXPECT_EQ(log().substr(header),
              "[file][test_log.cpp:" + std::to_string(line) + ":TestBody()] open 'a.txt'\n");
}

TEST_F(LogTest, EveryModuleSwitchIsRead) {
    struct Case {
        const char* word;
        int which;
    } cases[] = {{"-debug-all", SYS_DBG_ALL}, {"-debug-file", SYS_DBG_FILE},
                 {"-debug-dl", SYS_DBG_DL},   {"-debug-info", SYS_DBG_INFO},
                 {"-debug-cpu", SYS_DBG_CPU}, {"-debug-base", SYS_DBG_BASE},
                 {"/Debug-Xml", SYS_DBG_XML}};
    for (const Case& c : cases) {
        // Switches are read even with the log off. Each case expects only its own module set, and
        // "/Debug-Xml" shows that the '/' prefix and mixed case are accepted.
        startLog({"prog", c.word}); // read even with the log off
        for (int i = 0; i < SYS_DBG_COUNT; ++i)
            EXPECT_EQ(SYS_DbgSwitch(i), i == c.which ? 1 : 0) << c.word << " / " << i;
        SYS_DbgDone();
    }
}

TEST_F(LogTest, LongEntriesAreCutTo4095Characters) {
    startLog({"prog", "-v"});
    size_t header = log().size();
    std::string big(10000, 'x');
    SYS_DbgMessage(SYS_DBG_LEVEL_ERROR, "%s", big.c_str());
    std::string entry = log().substr(header);
    // 10000 characters are cut to 4095 in all, and the 5-character "[err]" prefix is counted
    // within that limit.
    EXPECT_EQ(entry.size(), 4095u);
    EXPECT_EQ(entry.substr(0, 5), "[err]");
}

TEST_F(LogTest, NamedLogFileIsAbsoluteAndSurvivesDirectoryChange) {
    ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
    startLog({"prog", "-v", "-debug-log", "mine.log"});
    // The relative name is made absolute against the working directory at start, so after chdir
    // the entries still reach the scratch folder.
    EXPECT_EQ(std::string(SYS_DbgGetLogFile()), path("mine.log"));
    ASSERT_EQ(chdir(path("sub").c_str()), 0);
    SYS_DbgMessage(SYS_DBG_LEVEL_INFO, "after chdir\n");
    SYS_DbgDone();
    EXPECT_NE(readFile(path("mine.log")).find("after chdir\n"), std::string::npos);
    EXPECT_FALSE(fileExists(path("sub/mine.log")));
    EXPECT_FALSE(fileExists(path("debug.log")));
}

TEST_F(LogTest, BareDebugLogFallsBackToDefault) {
    startLog({"prog", "-v", "-debug-log"});
    EXPECT_EQ(std::string(SYS_DbgGetLogFile()), path("debug.log"));
    // A bare "-debug-log" at the end of the words sets no error.
    EXPECT_EQ(errGetLastError(), 0);
}

TEST_F(LogTest, SetFlagAndLogFileDirectly) {
    // A null name is rejected with SYS_ERR_ARGUMENT. The file holds exactly "on\n": the message
    // written while the flag was off is lost, and no header is written.
    EXPECT_EQ(SYS_DbgLogFile(nullptr), -1);
    EXPECT_EQ(errGetLastError(), SYS_ERR_ARGUMENT);
    ASSERT_EQ(SYS_DbgLogFile("direct.log"), 0);
    SYS_DbgMessage(SYS_DBG_LEVEL_INFO, "off\n");
    SYS_DbgSetFlag(SYS_DBG_ON);
    SYS_DbgMessage(SYS_DBG_LEVEL_INFO, "on\n");
    SYS_DbgSetFlag(0);
    EXPECT_EQ(readFile(path("direct.log")), "on\n");
}

TEST_F(LogTest, EntriesFromThreadsStayWhole) {
    startLog({"prog", "-v"});
    size_t header = log().size();
    constexpr int kThreads = 4, kLines = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                SYS_DbgMessage(SYS_DBG_LEVEL_INFO, "thread %d line %03d %s\n", t, i,
                               "abcdefghijklmnopqrstuvwxyz");
        });
    for (auto& th : threads)
        th.join();
    std::string body = log().substr(header);
    int count = 0;
    // next[t] holds the index expected from thread t. Threads may interleave, but each thread's
    // own lines must appear in order.
    std::vector<int> next(kThreads, 0);
    for (size_t pos = 0; pos < body.size();) {
        size_t end = body.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        std::string line = body.substr(pos, end - pos);
        int t = -1, i = -1;
        char rest[64] = "";
        // All three fields have to be read, so a line split or mixed with another thread's text
        // fails here.
        ASSERT_EQ(sscanf(line.c_str(), "thread %d line %d %63s", &t, &i, rest), 3) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_STREQ(rest, "abcdefghijklmnopqrstuvwxyz") << line;
        EXPECT_EQ(i, next[t]) << "lines of one thread keep their order";
        next[t] = i + 1;
        ++count;
        pos = end + 1;
    }
    EXPECT_EQ(count, kThreads * kLines);
    EXPECT_EQ(body.size(), (size_t)count * 45);
}

TEST_F(LogTest, TimeStringIsTrackedLocalTime) {
    char* stamp = SYS_DbgTimeString();
    ASSERT_NE(stamp, nullptr);
    // Eight digits, a space and six digits make 15 characters; the 16-byte block holds one byte
    // more than that.
    EXPECT_EQ(digitsMasked(stamp), "99999999 999999");
    EXPECT_EQ(SYS_MemSize(stamp), 16);
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    // Only the year is compared, because later fields may change between the stamp and this clock
    // read.
    EXPECT_EQ(std::string(stamp, 4), std::to_string(t.tm_year + 1900));
    SYS_MemFree(&stamp);
}

// ---- Last error -------------------------------------------------------------

std::vector<std::pair<int, std::string>> g_calls;

TEST_F(LogTest, LastErrorIsReadAndCleared) {
    errSetLastError(12);
    EXPECT_EQ(errGetLastError(), 12);
    // Reading the slot clears it, so a second read gives 0.
    EXPECT_EQ(errGetLastError(), 0);
    errSetLastError(5);
    errClear();
    EXPECT_EQ(errGetLastError(), 0);
}

TEST_F(LogTest, CallbackGetsCodeAndTextOnlyWithText) {
    g_calls.clear();
    auto cb = [](int code, const char* text) { g_calls.emplace_back(code, text); };
    EXPECT_EQ(errSetCallback(cb), (errCallback_t)cb);
    // Only errSetLastErrorEx with non-null text reaches the callback. A null text or a plain
    // errSetLastError sets the code silently, and the last code set wins.
    errSetLastErrorEx(1, "missing.png");
    errSetLastErrorEx(10, nullptr);
    errSetLastError(9);
    EXPECT_EQ(errGetLastError(), 9);
    errSetCallback(nullptr);
    errSetLastErrorEx(2, "no callback");
    EXPECT_EQ(errGetLastError(), 2);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].first, 1);
    EXPECT_EQ(g_calls[0].second, "missing.png");
}

TEST(ErrorMessage, FileErrorsAndOthers) {
    struct Case {
        int code;
        const char* text;
        const char* message;
    } cases[] = {
        {1, "a.tga", "File not found: a.tga."},
        {2, "b.ife", "File not found: b.ife."},
        {3, "c.raw", "File not found: c.raw."},
        {11, "music.ogg", "File not found: music.ogg."},
        {12, "not a pack", "not a pack"},
        {7, nullptr, "Unknown error."},
        {2, nullptr, "File not found: Unknown error.."},
        {5, "big.tga", "Out of memory while reading big.tga."},
        {5, nullptr, "Unknown error."},
        {8, "noise.tga",
         "Damaged data: noise.tga cannot be read, its compressed data is damaged or cut short."},
        {8, nullptr, "Unknown error."},
    };
    // Codes 1, 2, 3 and 11 all read as file not found, and 12 returns its text unchanged. With
    // null text, code 2 puts "Unknown error." inside its sentence, while 5 and 8 fall back to
    // "Unknown error." alone.
    for (const Case& c : cases) {
        char buffer[256];
        EXPECT_STREQ(errMessage(c.code, c.text, buffer, sizeof buffer), c.message) << c.code;
    }
    char small[8];
    // An 8-byte buffer takes the first 7 characters plus the terminating zero.
    EXPECT_STREQ(errMessage(1, "long-name.tga", small, sizeof small), "File no");
}

// The fatal path: without a hook the message reaches the log and standard
// error and the process ends with 1; an installed hook gets the message and
// may end the process its own way; a hook that returns still ends it.
TEST_F(LogTest, FatalEndsTheProcessThroughTheHookOrTheDefault) {
    EXPECT_EXIT(
        {
            startLog({"prog", "-v"});
            errFatal("Texture table full.");
        },
        ::testing::ExitedWithCode(1), "Texture table full\\.");
    // The log is written by the child that EXPECT_EXIT ran and read here by the parent, so it must
    // be on disk by the time the child exits.
    EXPECT_NE(log().find("Texture table full.\n"), std::string::npos) << log();

    EXPECT_EXIT(
        {
            errSetFatalHook([](const char* message) {
                std::fprintf(stderr, "hook: %s\n", message);
                std::exit(3);
            });
            errFatal("bad layer");
        },
        ::testing::ExitedWithCode(3), "hook: bad layer");

    // A hook that returns does not stop the exit. The message still goes to standard error after
    // the hook's output, and the code is 1.
    EXPECT_EXIT(
        {
            errSetFatalHook([](const char* message) { std::fprintf(stderr, "saw %s\n", message); });
            errFatal("returned");
        },
        ::testing::ExitedWithCode(1), "saw returned\nreturned");
}

// Each install returns the previous hook; this test starts with none installed and ends by setting
// null again.
TEST(FatalHook, InstallingReturnsThePreviousHook) {
    errFatal_t first = [](const char*) {};
    errFatal_t second = [](const char*) {};
    EXPECT_EQ(errSetFatalHook(first), nullptr);
    EXPECT_EQ(errSetFatalHook(second), first);
    EXPECT_EQ(errSetFatalHook(nullptr), second);
}

} // namespace
